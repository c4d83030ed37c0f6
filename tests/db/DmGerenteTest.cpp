/*
 * Exercises TdmGerente's two database connections: the plain methods run on one, the Local ones on
 * a second, separate login with its own session, temporary tables and last insert id. Each test
 * runs in a ProgramFolderTest folder whose connection.conf points at the test database and whose
 * ini sets CodLogica 12. Message boxes and questions go to a RecordingUser, which records each one
 * and answers questions from its answers list. This is how the tests check which failures show a
 * box, which return a default or -1, and which throw. The tests also cover the program-wide
 * instance, connect-time retries driven by those answers, and the read time-out from
 * connection.conf.
 */
#include "DbTestSupport.h"

#include "framework/SqlMount.h"

namespace trondel {
namespace {

using test::ProgramFolderTest;
using test::RecordingUser;

// Connects once per test after the base SetUp has written connection.conf and the ini; a box
// during connecting fails the setup.
class DmGerenteTest : public ProgramFolderTest {
protected:
    TdmGerente dm;
    void SetUp() override {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(dm.Conectar());
        ASSERT_TRUE(user->shown.empty());
    }
};

TEST_F(DmGerenteTest, ConnectsTwoSeparateLoginsAndStoresTheBranchCode) {
    EXPECT_TRUE(dm.Conectado());
    EXPECT_TRUE(dm.ConectadoLocal());
    EXPECT_EQ(TConfigSistemaVEK::LojasLeram(), "C"); // CodLogica 12
    // Different CONNECTION_ID values prove the two methods use two sessions, while DATABASE()
    // shows both reach the same schema.
    EXPECT_NE(dm.ExecutarScalarDef("SELECT CONNECTION_ID()", 0),
              dm.ExecutarScalarLocal("SELECT CONNECTION_ID()", 0));
    EXPECT_EQ(dm.ExecutarScalarDef("SELECT DATABASE()", ""), Variant(db.Name()));
    EXPECT_EQ(dm.ExecutarScalarLocal("SELECT DATABASE()", ""), Variant(db.Name()));

    // A temporary table lives only in the session that made it: the main connection counts 1, the
    // second returns the default -1. Its failing DELETE returns -1 without a box.
    dm.ExecutarSql("CREATE TEMPORARY TABLE tmp_trondel (id INT) ENGINE=MyISAM");
    dm.ExecutarSql("INSERT INTO tmp_trondel VALUES (1)");
    EXPECT_EQ(dm.ExecutarScalarDef("SELECT COUNT(*) FROM tmp_trondel", -1), Variant(1));
    EXPECT_EQ(dm.ExecutarScalarLocal("SELECT COUNT(*) FROM tmp_trondel", -1), Variant(-1));
    EXPECT_EQ(dm.ExecutarSqlLocal("DELETE FROM tmp_trondel"), -1);
    EXPECT_TRUE(user->shown.empty());
}

// Only an empty result or SQL NULL is replaced by the default; 0 and '' come back as they are, and
// with several rows and columns the first cell is taken.
TEST_F(DmGerenteTest, ScalarDefaultReplacesOnlyMissingOrNullValues) {
    struct Case {
        const char* sql;
        Variant expected;
    } cases[] = {
        {"SELECT 1 FROM DUAL WHERE 1 = 0", Variant("padrão")},
        {"SELECT NULL", Variant("padrão")},
        {"SELECT 0", Variant(0)},
        {"SELECT ''", Variant("")},
        {"SELECT 'a', 'b' UNION ALL SELECT 'c', 'd'", Variant("a")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dm.ExecutarScalarDef(c.sql, "padrão"), c.expected) << c.sql;
        // An empty parameter list with no placeholders behaves like the plain form.
        EXPECT_EQ(dm.ExecutarScalarParamsDef(c.sql, "padrão", {}), c.expected) << c.sql;
        EXPECT_EQ(dm.ExecutarScalarLocal(c.sql, "padrão"), c.expected) << c.sql;
    }
    // The form without a default gives a null Variant for NULL.
    EXPECT_TRUE(dm.ExecutarScalar("SELECT NULL").IsNull());
    // A positional ? bound to 41 yields 42.
    EXPECT_EQ(dm.ExecutarScalarLocalParams("SELECT ? + 1", 0, {Variant(41)}).AsInt64(), 42);
    EXPECT_TRUE(user->shown.empty());
}

// Errors on the second connection never show a box: a failing statement returns -1, a failing
// scalar the default. A placeholder without a value also gives the default, and the session keeps
// working (CREATE TABLE affects 0 rows).
TEST_F(DmGerenteTest, FaultyStatementsOnTheSecondConnectionAreQuiet) {
    EXPECT_EQ(dm.ExecutarSqlLocal("UPDATE nao_existe SET a = 1"), -1);
    EXPECT_EQ(dm.ExecutarScalarLocal("SELEC 1", "def"), Variant("def"));
    EXPECT_EQ(dm.ExecutarScalarLocalParams("SELECT ?", "def", {}), Variant("def"));
    EXPECT_TRUE(user->shown.empty());
    // and the connection still works afterwards
    EXPECT_EQ(dm.ExecutarSqlLocal("CREATE TABLE ok (a INT)"), 0);
}

// A scalar error on the main connection shows one error box titled "Erro..." and then rethrows as
// SqlError. The box holds the method name, the server message and then "\r\nComando: " with the
// statement.
TEST_F(DmGerenteTest, ScalarErrorShowsTheStatementThenRaises) {
    const std::string sql = "SELECT x FROM nao_existe";
    EXPECT_THROW(dm.ExecutarScalarDef(sql, 0), SqlError);
    ASSERT_EQ(user->shown.size(), 1u);
    const auto& box = user->shown[0];
    EXPECT_EQ(box.title, "Erro...");
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_EQ(box.text.rfind("Erro no método executescalar, erro: ", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("nao_existe' doesn't exist\r\nComando: " + sql), std::string::npos) << box.text;

    // The parameter forms raise without a box.
    EXPECT_THROW(dm.ExecutarScalarParams(sql, {}), SqlError);
    // Still one box: the parameter form threw without adding another.
    EXPECT_EQ(user->shown.size(), 1u);
}

TEST_F(DmGerenteTest, WritesCountRowsAndNeedOneValuePerParameter) {
    dm.ExecutarSql("CREATE TABLE t_xml_canc (nota_fiscal_id INT, filial_id INT, xml_canc LONGTEXT, "
                   "lojas_leram VARCHAR(80), PRIMARY KEY (nota_fiscal_id, filial_id))");
    // Writes the same primary key each time with REPLACE; lojas_leram comes from the code stored
    // at connect time, "C" for CodLogica 12.
    auto gravar = [&](const std::string& xml) {
        TSqlMount m(TSqlMount::mtReplace, "t_xml_canc");
        m.AddInteger("nota_fiscal_id", 7);
        m.AddInteger("filial_id", 12);
        m.AddString("xml_canc", xml);
        m.AddString("lojas_leram", TConfigSistemaVEK::LojasLeram());
        return dm.ExecutarSqlMount(m);
    };
    EXPECT_EQ(gravar("<a/>"), 1);
    // REPLACE over an existing row counts 2, as MySQL counts the delete plus the insert.
    EXPECT_EQ(gravar("<b/>"), 2); // overwritten

    TSqlMount upd(TSqlMount::mtUpdate, "t_xml_canc");
    upd.AddString("xml_canc", "<b/>");
    upd.SetWhere("where nota_fiscal_id = 7 and filial_id = 12");
    // Counts matched rows, not only changed ones, so setting the same value still returns 1.
    EXPECT_EQ(dm.ExecutarSqlMountLocal(upd), 1); // same value again still counts the row

    // Two named parameters with one value throws SqlError instead of running.
    EXPECT_THROW(dm.ExecutarSqlParams("UPDATE t_xml_canc SET xml_canc = :x WHERE nota_fiscal_id = :id",
                                      {Variant("z")}),
                 SqlError);
    EXPECT_EQ(dm.ExecutarScalarParams("SELECT xml_canc FROM t_xml_canc WHERE filial_id = :f", {Variant(12)}),
              Variant("<b/>"));
    // The stored "C" matches, so one row is deleted.
    EXPECT_EQ(dm.ExecutarSqlParams("DELETE FROM t_xml_canc WHERE lojas_leram = ?", {Variant("C")}), 1);
}

// UltimoIdInserido is 0 before any insert on the second connection. Its own insert makes it 1, and
// it stays 1 after two inserts on the main connection, whose LAST_INSERT_ID is 3.
TEST_F(DmGerenteTest, LastInsertIdBelongsToTheSecondConnection) {
    dm.ExecutarSql("CREATE TABLE t_total (id INT AUTO_INCREMENT PRIMARY KEY, valor DECIMAL(15,4))");
    EXPECT_EQ(dm.UltimoIdInserido(), 0);
    TSqlMount ins(TSqlMount::mtInsert, "t_total");
    ins.AddCurrency("valor", Currency::FromRaw(12345));
    EXPECT_EQ(dm.ExecutarSqlMountLocal(ins), 1);
    EXPECT_EQ(dm.UltimoIdInserido(), 1);
    dm.ExecutarSql("INSERT INTO t_total (valor) VALUES (2)");
    dm.ExecutarSql("INSERT INTO t_total (valor) VALUES (3)");
    EXPECT_EQ(dm.UltimoIdInserido(), 1);
    EXPECT_EQ(dm.ExecutarScalar("SELECT LAST_INSERT_ID()").AsInt64(), 3);
}

TEST_F(DmGerenteTest, DataSetsOpenCopiesAndNeverWriteBack) {
    dm.ExecutarSql("CREATE TABLE t_filial (filial_id INT, nome VARCHAR(30))");
    // Mixed integer and string values bind positionally; the non-ASCII bytes of the second name
    // must come back unchanged.
    dm.ExecutarSqlParams("INSERT INTO t_filial VALUES (?, ?), (?, ?)",
                         {1, "Matriz", 2, "Filial S\xE3o Jo\xE3o"});

    auto ds = dm.AbrirClientDataSetParams(
        "SELECT filial_id, nome FROM t_filial WHERE filial_id > :id ORDER BY 1", {Variant(0)});
    ASSERT_TRUE(ds->Active());
    ASSERT_EQ(ds->RecordCount(), 2u);
    ds->Next();
    // Field lookup ignores case: "NOME" finds the column selected as nome.
    EXPECT_EQ(ds->FieldByName("NOME").AsString(), "Filial S\xE3o Jo\xE3o");
    try {
        // Saving a data set's changes always throws this fixed message instead of writing to the
        // database.
        ds->ApplyUpdates();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Não é possivel salvar essas alterações para o banco de dados");
    }
    // Takes the pointer by reference, releases the data set and sets the caller's pointer to null.
    TdmGerente::LiberarClientDataSet(ds);
    EXPECT_EQ(ds, nullptr);

    EXPECT_EQ(dm.AbrirQuery("SELECT * FROM t_filial")->RecordCount(), 2u);
    EXPECT_EQ(dm.AbrirQueryLocalParams("SELECT * FROM t_filial WHERE filial_id = ?", {2})->RecordCount(), 1u);
    EXPECT_TRUE(dm.ExisteRegistro("SELECT 1 FROM t_filial WHERE filial_id = :f", {Variant(2)}));
    EXPECT_FALSE(dm.ExisteRegistro("SELECT 1 FROM t_filial WHERE filial_id = :f", {Variant(3)}));
    EXPECT_TRUE(user->shown.empty());
}

// Opening a data set on the main connection throws with the prefix and the server text, but shows
// no box.
TEST_F(DmGerenteTest, DataSetErrorsFollowEachOperationsOwnRule) {
    try {
        dm.AbrirClientDataSet("SELECT * FROM nada");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Erro ao abrir dataset. Erro: ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("nada' doesn't exist"), std::string::npos);
    }
    EXPECT_TRUE(user->shown.empty());

    // The parameter form instead shows the error in a box with no icon and returns a closed, empty
    // data set, not null.
    auto closed = dm.AbrirClientDataSetParams("SELECT * FROM nada WHERE a = ?", {Variant(1)});
    ASSERT_NE(closed, nullptr);
    EXPECT_FALSE(closed->Active());
    EXPECT_TRUE(closed->IsEmpty());
    ASSERT_EQ(user->shown.size(), 1u);
    EXPECT_EQ(user->shown[0].icon, MessageIcon::None);
    EXPECT_NE(user->shown[0].text.find("nada' doesn't exist"), std::string::npos);

    // These three throw SqlError and show nothing, leaving the box count at 1.
    EXPECT_THROW(dm.AbrirClientDataSetLocal("SELECT * FROM nada"), SqlError);
    EXPECT_THROW(dm.AbrirQuery("SELECT * FROM nada"), SqlError);
    EXPECT_THROW(dm.ExisteRegistro("SELECT * FROM nada"), SqlError);
    EXPECT_EQ(user->shown.size(), 1u);
}

// AntesOperacao runs once before each main-connection operation and AntesOperacaoLocal before each
// second-connection one. AposAbrirProvider receives the opened main-connection data set, here with
// 2 rows.
TEST_F(DmGerenteTest, CallbacksRunBeforeEachOperationOnTheirConnection) {
    int main = 0, local = 0, opened = 0;
    dm.AntesOperacao = [&] { ++main; };
    dm.AntesOperacaoLocal = [&] { ++local; };
    dm.AposAbrirProvider = [&](SqlDataSet& ds) { opened += static_cast<int>(ds.RecordCount()); };
    dm.ExecutarSql("DO 1");
    dm.ExecutarScalarDef("SELECT 1", 0);
    dm.AbrirClientDataSet("SELECT 1 UNION ALL SELECT 2");
    EXPECT_EQ(main, 3);
    EXPECT_EQ(local, 0);
    EXPECT_EQ(opened, 2);
    dm.ExecutarSqlLocal("DO 1");
    // Reading the last insert id counts as a second-connection operation, making three with the
    // two calls around it.
    dm.UltimoIdInserido();
    dm.AbrirClientDataSetLocal("SELECT 1");
    EXPECT_EQ(main, 3);
    EXPECT_EQ(local, 3);
    EXPECT_EQ(opened, 2);
}

// There is no instance before CriarDmGerente, so dmGerente() throws. Creating again returns the
// same object, and destroying it returns to the uncreated state.
TEST_F(DmGerenteTest, TheProgramInstanceIsMadeOnce) {
    EXPECT_FALSE(dmGerenteCriado());
    EXPECT_THROW(dmGerente(), std::exception);
    TdmGerente& a = CriarDmGerente();
    EXPECT_EQ(&a, &CriarDmGerente());
    EXPECT_EQ(&a, &dmGerente());
    DestruirDmGerente();
    EXPECT_FALSE(dmGerenteCriado());
}

// --- connecting ---

class ConectarTest : public ProgramFolderTest {};

TEST_F(ConectarTest, UnreachableServerAsksUntilNo) {
    // Port 1 refuses the connection; answering yes, yes, no gives three attempts and three
    // questions. AposConectar never runs, and the password in connection.conf appears in no text.
    WriteConf(1, "Segredo-Xyz-731");
    user->answers = {true, true, false};
    TdmGerente dm;
    int conectou = 0;
    dm.AposConectar = [&] { ++conectou; };
    EXPECT_FALSE(dm.Conectar());
    EXPECT_FALSE(dm.Conectado());
    EXPECT_EQ(conectou, 0);
    ASSERT_EQ(user->shown.size(), 3u);
    for (const auto& q : user->shown) {
        EXPECT_EQ(q.kind, "question");
        EXPECT_EQ(q.title, "Erro");
        EXPECT_EQ(q.icon, MessageIcon::Error);
        // The reason in Portuguese, then the server's own text.
        EXPECT_EQ(q.text.rfind("Não foi possível conectar no banco de dados local. Erro: " +
                                   ExplicacaoErroConexao(2003, false) + "\r\nCan't connect",
                               0),
                  0u)
            << q.text;
        EXPECT_TRUE(q.text.ends_with("\r\nDeseja tentar novamente?")) << q.text;
    }
    ExpectNoSecretShown("Segredo-Xyz-731");
}

TEST_F(ConectarTest, RetrySucceedsOnceTheServerAnswers) {
    // First attempt fails and the answer is no. Rewriting connection.conf alone is not enough:
    // Forget drops the cached connection settings so the next Conectar reads the file again.
    WriteConf(1, db.Params().password);
    TdmGerente dm;
    int conectou = 0;
    dm.AposConectar = [&] { ++conectou; };
    user->answers = {false};
    EXPECT_FALSE(dm.Conectar());
    db.WriteConnectionConf(folder.string()); // the server is back
    test::ProgramFolderTest::Forget();
    EXPECT_TRUE(dm.Conectar());
    EXPECT_TRUE(dm.ConectadoLocal());
    EXPECT_EQ(conectou, 1);
    EXPECT_EQ(user->Count("question"), 1u);
}

TEST_F(ConectarTest, WrongPasswordIsNamedButNeverShown) {
    // The right port with a wrong password gives one box with the server's "Access denied", still
    // without the password.
    WriteConf(db.Params().port, "Segredo-Xyz-731");
    TdmGerente dm;
    EXPECT_FALSE(dm.Conectar());
    ASSERT_EQ(user->shown.size(), 1u);
    EXPECT_NE(user->shown[0].text.find("Access denied"), std::string::npos) << user->shown[0].text;
    ExpectNoSecretShown("Segredo-Xyz-731");
}

// The second login failing after the first one got in: a retry must finish the second one too.
TEST_F(ConectarTest, RetryCompletesASecondLoginThatFailed) {
    // A login limited to one connection, appended hex-encoded as UsuarioPadrao; the main
    // connection gets in with it, and the second login is refused with max_user_connections.
    const std::string login = db.Name();
    const ConnectParams p = db.Params();
    db.Admin().Execute("CREATE USER '" + login + "'@'127.0.0.1' IDENTIFIED BY '" + p.password +
                       "' WITH MAX_USER_CONNECTIONS 1");
    db.Admin().Execute("GRANT ALL ON `" + p.database + "`.* TO '" + login + "'@'127.0.0.1'");
    std::ofstream(folder / "connection.conf", std::ios::app)
        << "UsuarioPadrao=" << test::HexOf(login) << "\r\n";
    Forget();

    // Records the question and then, before answering yes, raises the limit to 5, so the retry's
    // second login succeeds.
    struct RaisesLimit : RecordingUser {
        SqlConnection* admin;
        std::string login;
        bool AskYesNo(const std::string& t, const std::string& x, MessageIcon i, bool d) override {
            RecordingUser::AskYesNo(t, x, i, d);
            admin->Execute("ALTER USER '" + login + "'@'127.0.0.1' WITH MAX_USER_CONNECTIONS 5");
            return true;
        }
    };
    auto raiser = std::make_shared<RaisesLimit>();
    raiser->admin = &db.Admin();
    raiser->login = login;
    SetUserInteraction(raiser);

    TdmGerente dm;
    EXPECT_TRUE(dm.Conectar());
    ASSERT_EQ(raiser->shown.size(), 1u);
    EXPECT_NE(raiser->shown[0].text.find("max_user_connections"), std::string::npos) << raiser->shown[0].text;
    EXPECT_TRUE(dm.ConectadoLocal());
    EXPECT_EQ(dm.ExecutarScalarLocal("SELECT 1", 0), Variant(1));
    // The main connection is the limited login, and the second connection answers too: the retry
    // completed the login that had failed.
    EXPECT_EQ(dm.ExecutarScalarDef("SELECT CURRENT_USER()", "").AsString().rfind(login + "@", 0), 0u);
    // Disconnects before the login is dropped, so no session of it remains.
    dm.Desconectar();
    db.Admin().Execute("DROP USER '" + login + "'@'127.0.0.1'");
}

TEST_F(ConectarTest, BranchCodeErrorIsAskedButLeavesBothConnectionsOpen) {
    // CodLogica 80 cannot be turned into a lojas_leram code: each attempt asks, and yes then no
    // gives two identical questions and a false result. Both connections stay open all the same.
    WriteIni("[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=80\r\n");
    user->answers = {true, false};
    TdmGerente dm;
    EXPECT_FALSE(dm.Conectar());
    ASSERT_EQ(user->shown.size(), 2u);
    for (const auto& q : user->shown)
        EXPECT_EQ(q.text,
                  "Não foi possível conectar no banco de dados local. Erro: O filial_id 80 não pode ser "
                  "convertido para um \"lojas_leram\" válido\r\nDeseja tentar novamente?");
    EXPECT_TRUE(dm.Conectado());
    EXPECT_TRUE(dm.ConectadoLocal());
    EXPECT_EQ(TConfigSistemaVEK::LojasLeramFilial(5), "5"); // nothing stored
}

// Without its settings the module connects nowhere: not to the local server as root, as it once did.
TEST_F(ConectarTest, AMissingSettingsFileIsNamedAndNothingConnects) {
    // Without connection.conf, ConectarSemPerguntar throws a message naming the full path.
    // Conectar puts the same message in its retry question and stays disconnected.
    std::filesystem::remove(folder / "connection.conf");
    Forget();
    const std::string expected =
        "O arquivo de configuração \"" + (folder / "connection.conf").string() + "\" não existe.";
    TdmGerente dm;
    try {
        dm.ConectarSemPerguntar();
        ADD_FAILURE() << "connected without connection.conf";
    } catch (const std::exception& e) {
        EXPECT_EQ(e.what(), expected);
    }
    user->answers = {false};
    EXPECT_FALSE(dm.Conectar());
    EXPECT_FALSE(dm.Conectado());
    ASSERT_EQ(user->shown.size(), 1u);
    EXPECT_EQ(user->shown[0].text, "Não foi possível conectar no banco de dados local. Erro: " + expected +
                                       "\r\nDeseja tentar novamente?");
}

// Both logins wait no longer than connection.conf says, and say so when the server takes longer.
TEST_F(ConectarTest, BothConnectionsKeepTheReadTimeOut) {
    // TempoLeitura hex-encoded as 1 second; Forget makes the next Conectar read it.
    std::ofstream(folder / "connection.conf", std::ios::app) << "TempoLeitura=" << test::HexOf("1") << "\r\n";
    Forget();
    TdmGerente dm;
    ASSERT_TRUE(dm.Conectar());
    const std::string expected =
        "Tempo esgotado esperando o servidor 127.0.0.1:" + std::to_string(db.Params().port) +
        " (leitura, 1 s).";
    // The inner catch checks the message, host:port and the 1 s limit, and then rethrows, so
    // EXPECT_THROW still sees a SqlTimeoutError; the second block does the same on the other
    // connection.
    EXPECT_THROW(
        try { dm.ExecutarSql("SELECT SLEEP(3)"); } catch (const SqlTimeoutError& e) {
            EXPECT_EQ(e.what(), expected);
            throw;
        },
        SqlTimeoutError);
    EXPECT_THROW(
        try { dm.AbrirQueryLocal("SELECT SLEEP(3)"); } catch (const SqlTimeoutError& e) {
            EXPECT_EQ(e.what(), expected);
            throw;
        },
        SqlTimeoutError);
}

} // namespace
} // namespace trondel
