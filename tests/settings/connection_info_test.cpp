#include <gtest/gtest.h>

#include "SettingsFolder.h"
#include "mysql/SqlConnection.h"
#include "settings/ConnectionInfo.h"

using namespace std::string_literals;

using namespace trondel;
using trondel::test::SettingsFolder;

namespace {
std::string Conf(std::initializer_list<std::pair<const char*, std::string>> keys) {
    std::string text = "[connection]\r\n";
    for (const auto& [k, v] : keys)
        text += std::string(k) + "=" + v + "\r\n";
    return text;
}
} // namespace

TEST(ConnectionInfo, HexDecodesPairsAndEmptiesInvalidValues) {
    struct Case {
        const char* stored;
        std::string decoded;
    } cases[] = {
        {"616263", "abc"}, {"4A5", "J"}, {"4a4B", "JK"}, {"zz", ""},          {"61zz", ""},
        {"6g", ""},        {"", ""},     {"4", ""},      {"FF00", "\xFF\0"s}, {"2B", "+"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TConnectionInfo::HexDecode(c.stored), c.decoded) << c.stored;
}

TEST(ConnectionInfo, LoadsEveryKeyOnce) {
    SettingsFolder dir;
    using H = SettingsFolder;
    dir.Write("connection.conf", Conf({{"MacAdress", H::Hex("00-1A-2B")},
                                       {"CodFisica", H::Hex("12")},
                                       {"databaseip", H::Hex("10.0.0.5")},
                                       {"Databasename", H::Hex("retaguarda")},
                                       {"Usuario", H::Hex("vek")},
                                       {"Senha", "zz"}, // not hex: an empty password, silently
                                       {"Name", "4A5"},
                                       {"Cnpj", H::Hex("12.345.678/0001-90")},
                                       {"Porta", H::Hex("3307")},
                                       {"Charset", H::Hex("cp1250")}}));
    TConnectionInfo& info = TConnectionInfo::Instance();
    EXPECT_EQ(info.MacAdress(), "00-1A-2B");
    EXPECT_EQ(info.CodFisica(), 12);
    EXPECT_EQ(info.DatabaseIP(), "10.0.0.5");
    EXPECT_EQ(info.Databasename(), "retaguarda");
    EXPECT_EQ(info.Usuario(), "vek");
    EXPECT_EQ(info.Senha(), "");
    EXPECT_EQ(info.Name(), "J");
    EXPECT_EQ(info.Cnpj(), "12.345.678/0001-90");
    EXPECT_EQ(info.Porta(), 3307u);
    EXPECT_EQ(info.Charset(), "cp1250");
    EXPECT_EQ(info.UsuarioPadrao(), "root");
    EXPECT_EQ(info.SenhaPadrao(), "730291xqv");

    // Read once per run: a later edit is not seen until the singleton is forgotten.
    dir.Write("connection.conf", Conf({{"Databasename", H::Hex("outra")}}));
    EXPECT_EQ(TConnectionInfo::Instance().Databasename(), "retaguarda");
    TConnectionInfo::Reset();
    EXPECT_EQ(TConnectionInfo::Instance().Databasename(), "outra");
    EXPECT_EQ(TConnectionInfo::Instance().CodFisica(), 0);
}

TEST(ConnectionInfo, MissingOrGarbledFileGivesEmptyValuesAndDefaults) {
    for (bool garbled : {false, true}) {
        SettingsFolder dir;
        if (garbled)
            dir.CopyFixture("connection-garbled.conf", "connection.conf");
        TConnectionInfo& info = TConnectionInfo::Instance();
        EXPECT_EQ(info.Databasename(), "") << garbled;
        EXPECT_EQ(info.CodFisica(), 0) << garbled;
        EXPECT_EQ(info.Porta(), 3306u) << garbled;
        EXPECT_EQ(info.Charset(), "latin1") << garbled;
    }
}

TEST(ConnectionInfo, LocalhostMeansThisMachine) {
    SettingsFolder dir;
    const std::string local = TConnectionInfo::LocalIP();
    EXPECT_FALSE(local.empty());
    struct Case {
        const char* stored;
        std::string expected;
    } cases[] = {{"LOCALHOST", local},
                 {"LocalHost", local},
                 {"localhost", local},
                 {"127.0.0.1", "127.0.0.1"},
                 {"localhost2", "localhost2"}};
    for (const auto& c : cases) {
        dir.Write("connection.conf", Conf({{"DatabaseIP", SettingsFolder::Hex(c.stored)}}));
        TConnectionInfo::Reset();
        EXPECT_EQ(TConnectionInfo::Instance().DatabaseIP(), c.expected) << c.stored;
        EXPECT_EQ(TConnectionInfo::Instance().Params().host, c.expected) << c.stored;
    }
}

TEST(ConnectionInfo, AFailedConnectionKeepsNothingAndShowsNoPassword) {
    SettingsFolder dir;
    using H = SettingsFolder;
    // Port 1 on the loopback: nobody listens there.
    dir.Write("connection.conf", Conf({{"DatabaseIP", H::Hex("127.0.0.1")},
                                       {"Porta", H::Hex("1")},
                                       {"Usuario", H::Hex("vek")},
                                       {"Senha", H::Hex("segredo-123")}}));
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            TConnectionInfo::Instance().Connection();
            ADD_FAILURE() << "connected to a closed port";
        } catch (const SqlError& e) {
            EXPECT_EQ(std::string(e.what()).find("segredo-123"), std::string::npos) << e.what();
        }
    }
}
