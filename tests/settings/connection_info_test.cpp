/*
 * Tests TConnectionInfo, the process-wide settings loaded once from connection.conf in the program
 * folder, where every value is stored as hex. The cases cover decoding, defaults, Reset and
 * reloading, error messages that name the file and its problem without showing values, localhost
 * resolution, a failed connection, the shipped example, and rewriting a file with a new login.
 * Tests that read the folder use a fresh SettingsFolder, which resets the singleton, so Instance
 * reads the file the test just wrote. FromText and TextoComLogin work on text and do not touch the
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "SettingsFolder.h"
#include "framework/Exceptions.h"
#include "mysql/SqlConnection.h"
#include "settings/ConnectionInfo.h"

using namespace std::string_literals;

using namespace trondel;
using trondel::test::SettingsFolder;

namespace {
// Builds a connection.conf text: a [connection] header, then one key=value line per pair in the
// given order, each ended with CRLF. Values are written as given, so callers hex-encode them.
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
    // Key names in mixed case, such as databaseip and Databasename, are still found, so lookup
    // ignores case. Name is given raw mixed-case hex and decodes to JK, and an empty Senha decodes
    // to an empty password.
    dir.Write("connection.conf", Conf({{"MacAdress", H::Hex("00-1A-2B")},
                                       {"CodFisica", H::Hex("12")},
                                       {"databaseip", H::Hex("10.0.0.5")},
                                       {"Databasename", H::Hex("retaguarda")},
                                       {"Usuario", H::Hex("vek")},
                                       {"Senha", ""},
                                       {"Name", "4a4B"},
                                       {"Cnpj", H::Hex("12.345.678/0001-90")},
                                       {"Porta", H::Hex("3307")},
                                       {"Charset", H::Hex("cp1252")},
                                       {"TempoConexao", H::Hex("5")},
                                       {"TempoLeitura", H::Hex("1800")},
                                       {"TempoEscrita", H::Hex("0")}}));
    TConnectionInfo& info = TConnectionInfo::Instance();
    EXPECT_EQ(info.MacAdress(), "00-1A-2B");
    EXPECT_EQ(info.CodFisica(), 12);
    EXPECT_EQ(info.DatabaseIP(), "10.0.0.5");
    EXPECT_EQ(info.Databasename(), "retaguarda");
    EXPECT_EQ(info.Usuario(), "vek");
    EXPECT_EQ(info.Senha(), "");
    EXPECT_EQ(info.Name(), "JK");
    EXPECT_EQ(info.Cnpj(), "12.345.678/0001-90");
    EXPECT_EQ(info.Porta(), 3307u);
    EXPECT_EQ(info.Charset(), "cp1252");
    // UsuarioPadrao is absent from the file, so it takes the default root.
    EXPECT_EQ(info.UsuarioPadrao(), "root");
    EXPECT_EQ(info.SenhaPadrao(), "730291xqv");
    // The three time-outs pass into Params as written; TempoEscrita 0 stays 0 and is not replaced
    // by a default.
    const ConnectParams p = info.Params();
    EXPECT_EQ(p.connectTimeoutSeconds, 5u);
    EXPECT_EQ(p.readTimeoutSeconds, 1800u);
    EXPECT_EQ(p.writeTimeoutSeconds, 0u);

    // Read once per run: a later edit is not seen until the singleton is forgotten.
    dir.Write("connection.conf",
              Conf({{"DatabaseIP", H::Hex("10.0.0.6")}, {"Databasename", H::Hex("outra")}}));
    // The rewritten file is not seen until Reset, because Instance keeps the first load.
    EXPECT_EQ(TConnectionInfo::Instance().Databasename(), "retaguarda");
    TConnectionInfo::Reset();
    TConnectionInfo& again = TConnectionInfo::Instance();
    EXPECT_EQ(again.Databasename(), "outra");
    // Keys missing from the new file fall to defaults: CodFisica 0, port 3306, charset latin1, and
    // time-outs of 10, 600 and 60 seconds.
    EXPECT_EQ(again.CodFisica(), 0);
    EXPECT_EQ(again.Porta(), 3306u);
    EXPECT_EQ(again.Charset(), "latin1");
    EXPECT_EQ(again.Params().connectTimeoutSeconds, 10u);
    EXPECT_EQ(again.Params().readTimeoutSeconds, 600u);
    EXPECT_EQ(again.Params().writeTimeoutSeconds, 60u);
}

// A file the program cannot use is named with what is wrong with it before anything connects; it
// never falls back to a server nobody configured, and never shows a value (the password least of all).
TEST(ConnectionInfo, AnUnusableFileIsNamedBeforeAnyConnection) {
    using H = SettingsFolder;
    // A minimal valid line, added to each bad file so that only the named key is at fault.
    const std::string server = "DatabaseIP=" + H::Hex("127.0.0.1") + "\r\n";
    struct Case {
        const char* what;
        std::string conf; // empty: no file at all
        std::string problem;
    } cases[] = {
        {"no file", "", "não existe."},
        {"garbled", "fixture", "é inválido: não informa o servidor (DatabaseIP)."},
        {"empty", "\r\n", "é inválido: não informa o servidor (DatabaseIP)."},
        {"not hex", "[connection]\r\nDatabaseIP=localhost\r\n",
         "é inválido: o valor de DatabaseIP não é hexadecimal."},
        {"password not hex", "[connection]\r\n" + server + "Senha=segredo-xyz\r\n",
         "é inválido: o valor de Senha não é hexadecimal."},
        {"odd digits", "[connection]\r\n" + server + "Senha=" + H::Hex("segredo-xyz") + "7\r\n",
         "é inválido: o valor de Senha tem um número ímpar de dígitos hexadecimais."},
        {"port", "[connection]\r\n" + server + "Porta=" + H::Hex("33o6") + "\r\n",
         "é inválido: o valor de Porta não é uma porta (1 a 65535)."},
        {"time-out", "[connection]\r\n" + server + "TempoLeitura=" + H::Hex("-1") + "\r\n",
         "é inválido: o valor de TempoLeitura não é um número de segundos (0 a 86400)."},
        {"charset", "[connection]\r\n" + server + "Charset=" + H::Hex("gbk") + "\r\n",
         "é inválido: o conjunto de caracteres \"gbk\" de Charset não é aceito; use latin1, cp1252, ascii, "
         "utf8 "
         "ou utf8mb4."},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so both the file and the forgotten singleton start fresh.
        SettingsFolder dir;
        // The "fixture" case copies a prepared garbled file instead of writing text.
        if (c.conf == "fixture")
            dir.CopyFixture("connection-garbled.conf", "connection.conf");
        else if (!c.conf.empty())
            dir.Write("connection.conf", c.conf);
        const std::string expected =
            "O arquivo de configuração \"" + dir.Path() + "/connection.conf\" " + c.problem;
        for (int attempt = 0; attempt < 2; ++attempt) { // nothing is kept: the second call reads again
            try {
                TConnectionInfo::Instance();
                ADD_FAILURE() << c.what << ": loaded";
            } catch (const Exception& e) {
                EXPECT_EQ(e.what(), expected) << c.what;
                // Only the password cases hold segredo, and it must never reach the message.
                EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos) << e.what();
            }
        }
        // Once a usable file replaces the bad one, Instance loads it, showing the failures left
        // nothing cached.
        dir.Write("connection.conf", "[connection]\r\n" + server);
        EXPECT_EQ(TConnectionInfo::Instance().DatabaseIP(), "127.0.0.1") << c.what;
    }
}

TEST(ConnectionInfo, AFolderThatIsNoneOrAFileThatCannotBeReadIsNamed) {
    SettingsFolder dir;
    std::filesystem::create_directory(dir.Path() + "/connection.conf"); // opens, but reads nothing
    try {
        TConnectionInfo::Instance();
        ADD_FAILURE() << "loaded a folder";
    } catch (const Exception& e) {
        // Only the prefix is checked, with rfind at position 0, because the reason inside the
        // parentheses comes from the system.
        EXPECT_EQ(std::string(e.what()).rfind("O arquivo de configuração \"" + dir.Path() +
                                                  "/connection.conf\" não pôde ser lido (",
                                              0),
                  0u)
            << e.what();
    }
    // A program folder that does not exist gives the same "não existe." message as a missing file;
    // the SettingsFolder destructor resets the folder afterwards.
    SetProgramDir(dir.Path() + "/nao-existe");
    try {
        TConnectionInfo::Instance();
        ADD_FAILURE() << "loaded from a folder that does not exist";
    } catch (const Exception& e) {
        EXPECT_EQ(e.what(),
                  "O arquivo de configuração \"" + dir.Path() + "/nao-existe/connection.conf\" não existe.");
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
        // Writing the file alone does not reload the singleton, so each case resets it.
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
    // Two attempts, so a call after a failure also throws SqlError and also keeps the password out
    // of the message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            TConnectionInfo::Instance().Connection();
            ADD_FAILURE() << "connected to a closed port";
        } catch (const SqlError& e) {
            EXPECT_EQ(std::string(e.what()).find("segredo-123"), std::string::npos) << e.what();
        }
    }
}

// The example shipped with the package says in each comment what the value below it decodes to.
TEST(ConnectionInfo, TheShippedExampleDecodesToWhatItsCommentsSay) {
    const std::string file = std::string(TRONDEL_SOURCE_DIR) + "/packaging/connection.conf.exemplo";
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The example is parsed from its text with FromText, so Instance and the program folder are
    // not involved.
    const auto info = TConnectionInfo::FromText(file, text);
    EXPECT_EQ(info->DatabaseIP(), "192.168.0.10");
    EXPECT_EQ(info->Usuario(), "trondel");
    EXPECT_EQ(info->UsuarioPadrao(), "trondel");
    EXPECT_EQ(info->Params().readTimeoutSeconds, 600u);
    // Every "; Key: value" comment against the key's decoded value.
    std::istringstream linhas(text);
    std::string comentario;
    int conferidas = 0;
    // A "; " line holding ": " is kept as the pending claim. The next line with "=" must be the
    // key it names, and its decoded value must equal the claim up to any " (" remark; lines
    // without "=", such as headers, leave the claim pending.
    for (std::string linha; std::getline(linhas, linha);) {
        if (linha.rfind("; ", 0) == 0 && linha.find(": ") != std::string::npos) {
            comentario = linha.substr(2);
        } else if (!comentario.empty() && linha.find('=') != std::string::npos) {
            const std::string chave = linha.substr(0, linha.find('='));
            ASSERT_EQ(comentario.rfind(chave + ": ", 0), 0u) << linha;
            std::string dito = comentario.substr(chave.size() + 2);
            // With no " (" in the claim, find gives npos and substr keeps the whole text.
            dito = dito.substr(0, dito.find(" ("));
            EXPECT_EQ(TConnectionInfo::HexDecode(linha.substr(linha.find('=') + 1)), dito) << chave;
            ++conferidas;
            comentario.clear();
        }
    }
    // Exactly ten pairs must be checked, so a comment dropped from the example fails here.
    EXPECT_EQ(conferidas, 10);
}

// The login goes in hex; every other line of the file, of any section, stays as it was.
TEST(ConnectionInfo, ALoginRewritesOnlyItsOwnKeys) {
    // Host, port, database, user and password, in the order the rewritten lines show them.
    const TConnectionInfo::TLogin login{"10.1.1.1", 3307, "loja", "vek", "s=1;"};
    const std::string atual = "; feito à mão\r\n[Connection]\r\nDATABASEIP=3130\r\nCharset=75746638\r\n"
                              "UsuarioPadrao=726F6F74\r\nTempoLeitura=31\r\n[outra]\r\nSenha=x\r\n";
    const std::string novo = TConnectionInfo::TextoComLogin(atual, login);
    // DATABASEIP and UsuarioPadrao are dropped from [Connection] wherever they stood, with case
    // ignored. The new keys go at the end of that section, before [outra], in a fixed order.
    // Charset and TempoLeitura keep their place, and [outra]'s Senha is untouched. UsuarioPadrao
    // is rewritten as the non-root user.
    EXPECT_EQ(novo, "; feito à mão\r\n[Connection]\r\nCharset=75746638\r\nTempoLeitura=31\r\n"
                    "DatabaseIP=31302E312E312E31\r\nPorta=33333037\r\nDatabasename=6C6F6A61\r\n"
                    "Usuario=76656B\r\nSenha=733D313B\r\nUsuarioPadrao=76656B\r\n[outra]\r\nSenha=x\r\n");
    const auto info = TConnectionInfo::FromText("x", novo);
    // Read back, the password keeps its = and ;, and the untouched Charset and TempoLeitura still
    // read as utf8 and 1.
    EXPECT_EQ(info->Senha(), "s=1;");
    EXPECT_EQ(info->Charset(), "utf8");
    EXPECT_EQ(info->Params().readTimeoutSeconds, 1u);
    // No file yet; root needs no UsuarioPadrao.
    EXPECT_EQ(TConnectionInfo::TextoComLogin("", {"h", 3306, "b", "root", ""}),
              "[connection]\r\nDatabaseIP=68\r\nPorta=33333036\r\nDatabasename=62\r\nUsuario=726F6F74\r\n"
              "Senha=\r\n");
}

// Whatever way a line is written, if the reader takes it for a login key, the new login replaces it.
TEST(ConnectionInfo, ALoginReplacesEveryLineTheReaderWouldTake) {
    const TConnectionInfo::TLogin login{"10.1.1.1", 3307, "loja", "vek", "nova"};
    // Each text hides a login key from a plain line match: a form feed or vertical tab around the
    // key, a note after the header, a byte order mark, or the section repeated after another.
    // After rewriting, FromText must see only the new password, user and database.
    for (const std::string& atual :
         {std::string("[connection]\n\fSenha=7878\n"),                 // a form feed before the key
          std::string("[connection] ; principal\r\nUsuario=7878\r\n"), // a note after the header
          std::string("\xEF\xBB\xBF[connection]\r\nSenha=7878\r\n"),   // a byte order mark
          std::string("[connection]\r\n[outra] x\r\n[connection]\r\nSenha=7878"), // repeated sections
          std::string("[connection]\r\n\vDatabaseName\f=7878\r\n")}) {
        const auto info = TConnectionInfo::FromText("x", TConnectionInfo::TextoComLogin(atual, login));
        EXPECT_EQ(info->Senha(), "nova") << atual;
        EXPECT_EQ(info->Usuario(), "vek") << atual;
        EXPECT_EQ(info->Databasename(), "loja") << atual;
    }
}
