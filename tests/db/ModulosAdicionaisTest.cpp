/*
 * Tests how the program starts its database modules: the mode read from the command line, the
 * retry question when the local database cannot be reached, reuse of a module already started, the
 * two logins each module holds, and which program names get the promotions module. Each test sets
 * the arguments with DefineArgumentos before starting any module. The fixture's user object
 * records every question shown and supplies the queued answers.
 */
#include "DbTestSupport.h"

namespace trondel {
namespace {

using test::ProgramFolderTest;

class ModulosTest : public ProgramFolderTest {};

// Every connection-failure question must begin with this text. The error explanation and the
// server's own message follow it.
const std::string Pergunta = "Não foi possível conectar no banco de dados local. Erro: ";

// Only args[2] decides the mode. 1 and 2 are taken as given. Anything else gives 0: a missing
// argument, 7, -1, text or an empty string. A fourth argument is ignored.
TEST_F(ModulosTest, ModeComesFromTheSecondArgument) {
    struct Case {
        std::vector<std::string> args;
        int mode;
    } cases[] = {
        {{"trondel"}, 0},           {{"trondel", "1"}, 0},      {{"trondel", "x", "1"}, 1},
        {{"trondel", "x", "2"}, 2}, {{"trondel", "x", "7"}, 0}, {{"trondel", "x", "-1"}, 0},
        {{"trondel", "x", "x"}, 0}, {{"trondel", "x", ""}, 0},  {{"trondel", "1", "1", "2"}, 1},
    };
    for (const auto& c : cases) {
        DefineArgumentos(c.args);
        EXPECT_EQ(ModoExecucao(), c.mode) << c.args.size();
    }
}

// The written configuration cannot connect, so each module asks once: two questions in every mode
// but 1, which asks none. Running with no mode argument also asks. The secret from the
// configuration must not appear in any text shown.
TEST_F(ModulosTest, ConnectFailureAskedPerModuleExceptInModeOne) {
    WriteConf(1, "Segredo-Xyz-731");
    struct Case {
        const char* mode;
        size_t questions;
    } cases[] = {{nullptr, 2}, {"1", 0}, {"0", 2}, {"2", 2}, {"7", 2}, {"x", 2}};
    for (const auto& c : cases) {
        std::vector<std::string> args{"/opt/trondel/trondel", "a"};
        // With no mode, pop_back also drops "a", so the program runs with its name alone.
        if (c.mode)
            args.push_back(c.mode);
        else
            args.pop_back();
        DefineArgumentos(args);
        // Cleared for each case, so the size check counts only this start's questions.
        user->shown.clear();
        IniciarModulos();
        ASSERT_NE(VolmeraDb(), nullptr);
        ASSERT_NE(PromoDb(), nullptr);
        EXPECT_FALSE(VolmeraDb()->Conectado());
        EXPECT_FALSE(PromoDb()->Conectado());
        ASSERT_EQ(user->shown.size(), c.questions) << (c.mode ? c.mode : "none");
        for (const auto& q : user->shown) {
            EXPECT_EQ(q.title, "Confirmação...");
            // rfind at position 0 checks a prefix: Pergunta, the explanation for error 2003, CRLF,
            // then the server's message.
            EXPECT_EQ(q.text.rfind(Pergunta + ExplicacaoErroConexao(2003, false) + "\r\nCan't connect", 0),
                      0u)
                << q.text;
            EXPECT_TRUE(q.text.ends_with(".\r\rDeseja tentar novamente?")) << q.text;
        }
        // Destroyed so that the next case starts new modules instead of reusing these.
        DestruirModulos();
    }
    ExpectNoSecretShown("Segredo-Xyz-731");
}

// Answers are used in order. Two yeses retry, and the third question gets no and stops, so three
// questions are shown. The fourth answer is never used.
TEST_F(ModulosTest, YesRetriesWithTheSameModule) {
    WriteConf(1, db.Params().password);
    user->answers = {true, true, false, false};
    IniciarModuloVolmera();
    TVolmeraDb* first = VolmeraDb();
    EXPECT_EQ(user->Count("question"), 3u);
    db.WriteConnectionConf(folder.string());
    Forget();
    user->answers = {true};
    // After the good configuration is written, the second start must connect without asking
    // anything.
    IniciarModuloVolmera(); // a second start reuses the module
    EXPECT_EQ(VolmeraDb(), first);
    EXPECT_TRUE(first->Conectado());
    EXPECT_EQ(user->Count("question"), 3u);
}

// Both modules and a separately built TdmGerente each hold two sessions, BancodeDados and DBLocal.
// Six distinct connection ids show that no session is shared.
TEST_F(ModulosTest, SuccessfulStartHoldsTwoLoginsPerModuleAndClosesThem) {
    IniciarModulos();
    TdmGerente dm;
    ASSERT_TRUE(dm.Conectar());
    EXPECT_TRUE(user->shown.empty());
    std::set<int64_t> ids;
    // The casts give the list one element type, so the derived modules and dm go through the same
    // loop.
    for (TdmGerente* m : {static_cast<TdmGerente*>(VolmeraDb()), static_cast<TdmGerente*>(PromoDb()), &dm}) {
        ASSERT_TRUE(m->Conectado());
        ids.insert(m->BancodeDados().Scalar("SELECT CONNECTION_ID()").AsInt64());
        ids.insert(m->DBLocal().Scalar("SELECT CONNECTION_ID()").AsInt64());
    }
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(VolmeraDb()->AbrirClientDataSet("SELECT DATABASE()")->Field(0).AsString(), db.Name());

    // Closing disconnects both logins but keeps the module objects, which then throw on queries.
    EncerrarModulos();
    EXPECT_FALSE(VolmeraDb()->Conectado());
    EXPECT_FALSE(VolmeraDb()->ConectadoLocal());
    EXPECT_FALSE(PromoDb()->Conectado());
    EXPECT_THROW(VolmeraDb()->AbrirClientDataSet("SELECT 1"), std::exception);
    EXPECT_NO_THROW(EncerrarModulos()); // twice is harmless
}

// Program names are compared without directory, ".exe" or case, so all three spellings get no
// promotions module. "pelvaro2", which only begins with the same word, still gets one.
TEST_F(ModulosTest, SiblingProgramHasNoPromotionsModule) {
    for (const char* name : {"/usr/lib/suite/Pelvaro.exe", "pelvaro", "./PELVARO"}) {
        DefineArgumentos(std::vector<std::string>{name});
        IniciarModulos();
        EXPECT_NE(VolmeraDb(), nullptr);
        EXPECT_EQ(PromoDb(), nullptr) << name;
        DestruirModulos();
    }
    DefineArgumentos(std::vector<std::string>{"/usr/lib/suite/pelvaro2"});
    IniciarModulos();
    EXPECT_NE(PromoDb(), nullptr);
}

} // namespace
} // namespace trondel
