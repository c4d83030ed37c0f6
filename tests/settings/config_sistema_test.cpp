/*
 * Tests the branch id to lojas_leram code conversion and the settings read from sistema_vek.ini:
 * the branch and its stored code, the homologation switch and reply type names, the technical note
 * date against today, and Windows paths mapped under a drive root. The tests that read settings
 * first write the ini into a fresh SettingsFolder and then call the static readers. That folder
 * points the program directory at a temporary directory and forgets the process-wide state before
 * and after.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

#include "SettingsFolder.h"
#include "framework/DateTime.h"
#include "settings/CaminhoWindows.h"
#include "settings/ConfigSistemaVEK.h"

using namespace trondel;
using trondel::test::SettingsFolder;

// Sampled ids with their expected codes, taken from both ends of the accepted range 0 to 79.
TEST(LojasLeramDaFilial, CoversTheWholeRangeAndRefusesTheRest) {
    struct Case {
        int id;
        const char* code;
    } cases[] = {{0, "0"},  {1, "*"},  {2, "2"},  {9, "9"},  {10, "A"}, {12, "C"}, {35, "Z"},
                 {36, "@"}, {44, ")"}, {45, "="}, {53, ":"}, {54, "a"}, {79, "z"}};
    for (const auto& c : cases)
        EXPECT_EQ(LojasLeramDaFilial(c.id), c.code) << c.id;
    std::set<std::string> codes;
    // Eighty distinct codes for ids 0 to 79 show the mapping is one to one, so no two branches
    // share a code.
    for (int id = 0; id < 80; ++id)
        codes.insert(LojasLeramDaFilial(id));
    EXPECT_EQ(codes.size(), 80u); // every branch has a code of its own

    // Ids above 79 or below 0 throw runtime_error naming the id; if the call returns instead,
    // ADD_FAILURE fails the test.
    for (int id : {80, 1000, -1}) {
        try {
            LojasLeramDaFilial(id);
            ADD_FAILURE() << id;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "O filial_id " + std::to_string(id) +
                                                 " não pode ser convertido para um \"lojas_leram\" válido");
        }
    }
}

TEST(ConfigSistemaVEK, BranchFromTheIniAndTheStoredCode) {
    SettingsFolder dir;
    dir.Write("sistema_vek.ini", "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=12\r\n");
    // CodLogica 12 is passed through as the branch text, and LojasLeram maps it through the same
    // table as LojasLeramDaFilial, giving C.
    EXPECT_EQ(TConfigSistemaVEK::CodigoFilial(), "12");
    EXPECT_EQ(TConfigSistemaVEK::CodLogicaTexto(), "12");
    EXPECT_EQ(TConfigSistemaVEK::LojasLeram(), "C");
    // With nothing stored, LojasLeramFilial falls back to the table, so id 1 gives *.
    EXPECT_EQ(TConfigSistemaVEK::LojasLeramFilial(1), "*");
    EXPECT_EQ(TConfigSistemaVEK::UsuarioId(), "0");

    // A stored code wins for any id, even 500, which the table alone would reject.
    TConfigSistemaVEK::DefineLojasLeram("Q");
    for (int id : {1, 12, 500})
        EXPECT_EQ(TConfigSistemaVEK::LojasLeramFilial(id), "Q") << id;
    TConfigSistemaVEK::DefineLojasLeram("  "); // blank: as if none were stored
    // Blank falls back to the table, so id 36 gives @.
    EXPECT_EQ(TConfigSistemaVEK::LojasLeramFilial(36), "@");

    // CodLogica that is no integer: passed on as written, the conversion fails where it is used.
    dir.Write("sistema_vek.ini", "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=doze\r\n");
    EXPECT_EQ(TConfigSistemaVEK::CodigoFilial(), "doze");
    // The two readers differ here: CodigoFilial keeps the raw text, while CodLogicaTexto shows 0.
    EXPECT_EQ(TConfigSistemaVEK::CodLogicaTexto(), "0");
    EXPECT_THROW(TConfigSistemaVEK::LojasLeram(), EConvertError);
}

TEST(ConfigSistemaVEK, SwitchesAndTextsOfTheFiscalServices) {
    SettingsFolder dir;
    EXPECT_FALSE(TConfigSistemaVEK::Homologacao()); // no file at all
    EXPECT_EQ(TConfigSistemaVEK::RetornoConsultaNFCe(), "");
    // The ini path is the SettingsFolder directory plus sistema_vek.ini, whether or not the file
    // exists.
    EXPECT_EQ(TConfigSistemaVEK::ArquivoIni(), dir.Path() + "/sistema_vek.ini");

    struct Case {
        const char* value;
        bool homologacao;
    } cases[] = {{"1", true}, {"2", true}, {"0", false}, {"abc", false}, {"", false}};
    for (const auto& c : cases) {
        // Every read opens the file anew, so each edit is seen at once.
        dir.Write("sistema_vek.ini", std::string("[VENDA]\nHomologacao=") + c.value +
                                         "\nretornoconsultanfce=TRetConsSitNFe\nretornoenvionfce= TRetEnvi \n"
                                         "retornoinutnfce=TRetInut\nretornocancnfce=TRetCanc\n");
        EXPECT_EQ(TConfigSistemaVEK::Homologacao(), c.homologacao) << c.value;
    }
    EXPECT_EQ(TConfigSistemaVEK::RetornoConsultaNFCe(), "TRetConsSitNFe");
    // Values come back trimmed, so " TRetEnvi " in the ini reads as TRetEnvi.
    EXPECT_EQ(TConfigSistemaVEK::RetornoEnvioNFCe(), "TRetEnvi");
    EXPECT_EQ(TConfigSistemaVEK::RetornoInutNFCe(), "TRetInut");
    EXPECT_EQ(TConfigSistemaVEK::RetornoCancNFCe(), "TRetCanc");
}

TEST(ConfigSistemaVEK, TechnicalNoteDateAgainstTodayWithoutNetworkTime) {
    SettingsFolder dir;
    // A time server nobody answers, given up quickly: today comes from the local clock.
    const std::string ntp = "[ntp]\nservidor=127.0.0.1\nporta=1\ntimeout=50\ntentativas=1\n";
    // Formatted as dd/mm/yyyy, the same form the ini's date uses, so the case with today's date
    // compares like for like.
    const std::string today = TDateTime::Today().Format("dd/mm/yyyy");
    struct Case {
        std::string line;
        bool vigente;
    } cases[] = {{"", true}, // the default date, 08/12/2015, has passed
                 {"data_nt_2015_002=01/01/2000\n", true},
                 {"data_nt_2015_002=" + today + "\n", true},
                 {"data_nt_2015_002=31/12/2999\n", false}};
    // A date equal to today already counts as in force, so the comparison includes the day itself.
    for (const auto& c : cases) {
        dir.Write("sistema_vek.ini", ntp + "[nfe]\n" + c.line);
        EXPECT_EQ(TConfigSistemaVEK::NT2015002Vigente(), c.vigente) << c.line;
    }
    // A date not written as dd/mm/yyyy makes the check throw EConvertError instead of answering
    // either way.
    dir.Write("sistema_vek.ini", ntp + "[nfe]\ndata_nt_2015_002=2015-12-08\n");
    EXPECT_THROW(TConfigSistemaVEK::NT2015002Vigente(), EConvertError);

    dir.Write("sistema_vek.ini", "");
    // With an empty ini, the time server settings fall to their defaults: pool.ntp.org, a timeout
    // of 5000 and 4 attempts.
    EXPECT_EQ(TConfigSistemaVEK::ServidorNTP(), "pool.ntp.org");
    EXPECT_EQ(TConfigSistemaVEK::TimeoutNTP(), 5000);
    EXPECT_EQ(TConfigSistemaVEK::TentativasNTP(), 4);
}

TEST(ConverteCaminhoWindows, DrivesGoUnderTheConfiguredRoot) {
    SettingsFolder dir;
    dir.Write("sistema_vek.ini", "[paths]\nraiz_drives=/srv/drives/\n");
    struct Case {
        const char* windows;
        const char* here;
    } cases[] = {
        {"C:\\NFCe", "/srv/drives/C/NFCe"},
        {"c:\\NFe\\Impressa\\", "/srv/drives/C/NFe/Impressa/"},
        {"D:", "/srv/drives/D"},
        {"E:relativo", "/srv/drives/E/relativo"},
        {"pasta\\arquivo.xml", "pasta/arquivo.xml"},
        {"/ja/posix", "/ja/posix"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConverteCaminhoWindows(c.windows), c.here) << c.windows;

    // Without raiz_drives the root falls back to HOME, so C:\NFCe becomes HOME/C/NFCe.
    dir.Write("sistema_vek.ini", "");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(ConverteCaminhoWindows("C:\\NFCe"), std::string(home) + "/C/NFCe");
}
