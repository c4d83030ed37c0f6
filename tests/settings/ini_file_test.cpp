#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "SettingsFolder.h"
#include "settings/IniFile.h"

using namespace trondel;
using trondel::test::SettingsFolder;

TEST(IniFile, ReadsAGarbledFileTheWayWindowsDoes) {
    const TIniFile ini(
        (std::filesystem::path(TRONDEL_TEST_DATA) / "settings/sistema_vek-garbled.ini").string());
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"filialmatriz", "usa_fislogica", "1"},        // names ignore case, values are trimmed
        {"FilialMatriz", "CodLogica", "12"},           // the first of repeated keys
        {"FilialMatriz", "somente_aqui", "<default>"}, // a repeated section is not looked at
        {"FilialMatriz", "junk before any section", "<default>"},
        {"FilialMatriz", "this line has no equals sign", "<default>"},
        {"venda", "retornoenvionfce", "TRetornoEnvio"}, // one pair of enclosing quotes goes
        {"venda", "retornocancnfce", ""},               // present but empty is not the default
        {"venda", "retornoinutnfce", "<default>"},
        {"nfe", "caminhoImpressao", "C:\\NFe\\Impressa ; not a comment"},
        {"nfe", "data_nt_2015_002", "01/01/2000"}, // a bare LF ends a line too
        {"ausente", "x", "<default>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;
    EXPECT_TRUE(ini.SectionExists("VENDA"));
    EXPECT_FALSE(ini.ValueExists("venda", "retornoinutnfce"));
}

TEST(IniFile, NumbersAndSwitchesFallBackToTheDefault) {
    SettingsFolder dir;
    dir.Write("t.ini",
              "[s]\nzero=0\num=1\ndois= 2 \nhex=$1F\nhex2=0x10\nneg=-5\ntexto=abc\nvazio=\nsim=yes\n");
    const TIniFile ini(dir.Path() + "/t.ini");
    struct Case {
        const char* key;
        int asInteger; // with default 7
        bool asBool;   // with default false
    } cases[] = {
        {"zero", 0, false}, {"um", 1, true},     {"dois", 2, true},   {"hex", 31, true}, {"hex2", 16, true},
        {"neg", -5, true},  {"texto", 7, false}, {"vazio", 7, false}, {"sim", 7, false}, {"falta", 7, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.ReadInteger("s", c.key, 7), c.asInteger) << c.key;
        EXPECT_EQ(ini.ReadBool("s", c.key, false), c.asBool) << c.key;
    }
    EXPECT_TRUE(ini.ReadBool("s", "texto", true)); // not a number: the default, whatever it is

    const TIniFile missing(dir.Path() + "/nao-existe.ini");
    EXPECT_EQ(missing.ReadString("s", "k", "d"), "d");
}
