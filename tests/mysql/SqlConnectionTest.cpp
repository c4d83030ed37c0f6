/*
 * Integration tests of SqlConnection against a live test server. Each fixture test gets its own
 * TestDatabase and one connection to it. They check that values round-trip through the plain text
 * path and the prepared-statement path, and cover affected-row counts, per-connection state, error
 * texts, parameter binding and streaming. The standalone tests build ConnectParams from
 * test::TestServer() and change one field at a time to check the Portuguese login-failure
 * explanations, the accepted character sets, and the connect and read time-outs; the time-out
 * tests use a local socket that accepts but never answers. PositionalSql is checked on its own, as
 * a pure text rewrite.
 */
#include <gtest/gtest.h>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestDatabase.h"
#include "mysql/Dao.h"
#include "mysql/SqlConnection.h"

namespace trondel {
namespace {

using test::TestDatabase;

// gtest builds a new fixture object for every test, so each test gets its own TestDatabase and a
// connection opened with its Params().
class SqlConnectionTest : public ::testing::Test {
protected:
    TestDatabase db;
    // Members initialize in declaration order, so db must stay declared above conn, which reads
    // db.Params() while it is built.
    SqlConnection conn{db.Params()};
};

// One column per type the program stores; read back through both protocols.
TEST_F(SqlConnectionTest, EveryTypeRoundTripsThroughBothProtocols) {
    // Twelve columns, in the same order as the twelve entries of values below, so values[i] is
    // compared against Field(i).
    conn.Execute("CREATE TABLE tipos (id INT PRIMARY KEY, i INT, b BIGINT, m DECIMAL(15,4), f DOUBLE, "
                 "largo DECIMAL(20,6), t VARCHAR(60), d DATE, dt DATETIME, dtm DATETIME(3), x LONGTEXT, "
                 "n INT NULL) ENGINE=MyISAM");
    // One text value holds non-ASCII bytes, both quote kinds, a backslash, a colon label and a
    // question mark. If binding, escaping or label rewriting touched any of them, the LENGTH and
    // round-trip checks below would fail.
    const std::string accented = "Jo\xE3o \xC1gua \xC7 \"aspas\" 'simples' \\ :rotulo ?";
    // The BIGINT value is 2^53 + 1, which a double cannot hold, so any path through floating point
    // shows up. The DATETIME(3) carries 250 ms, and the last entry is a null Variant for column n.
    const std::vector<Variant> values = {
        Variant(1),
        Variant(-2147483647),
        Variant(int64_t{9007199254740993}),
        Variant(Currency::FromRaw(-123456789)),
        Variant(0.1),
        Variant(1.5),
        Variant(accented),
        Variant(TDateTime::EncodeDate(2024, 2, 29)),
        Variant(TDateTime::EncodeDateTime(1999, 12, 31, 23, 59, 58)),
        Variant(TDateTime::EncodeDateTime(2023, 7, 1, 8, 5, 3, 250)),
        Variant(std::string("<xml a=\"1\">\r\n\xE9</xml>")),
        Variant(),
    };
    // Twelve markers for twelve values; one row inserted.
    EXPECT_EQ(conn.Execute("INSERT INTO tipos VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", values), 1);

    // The server holds the very bytes, not a re-encoded copy.
    EXPECT_EQ(conn.Scalar("SELECT LENGTH(t) FROM tipos"), Variant(int64_t(accented.size())));

    // A bound parameter sends this through a prepared statement, and the label :id is bound by
    // position just like a question mark.
    auto prepared = conn.Query("SELECT * FROM tipos WHERE id = :id", {Variant(1)});
    auto plain = conn.Query("SELECT * FROM tipos");
    // The same checks run over both result sets, so the decoding of each protocol must produce
    // identical Variants.
    for (auto* set : {prepared.get(), plain.get()}) {
        ASSERT_EQ(set->RecordCount(), 1u);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(set->Field(i).Value(), values[i]) << "column " << set->Columns()[i].name;
        // Column n is found by the name "N", so this lookup ignores letter case.
        EXPECT_TRUE(set->FieldByName("N").IsNull());
        // Both columns are DECIMAL, but the one with 20 digits and 6 places reads as Float while
        // DECIMAL(15,4) reads as BCD. That is why 1.5 and the Currency value above compare equal.
        EXPECT_EQ(set->FieldByName("largo").Type(), FieldType::Float);
        EXPECT_EQ(set->FieldByName("m").Type(), FieldType::BCD);
        EXPECT_EQ(set->FieldByName("d").Type(), FieldType::Date);
    }
}

// Bytes go into a latin1 column both through a bound parameter and as a literal in the statement
// text. They are read back by HEX, so no conversion on the client side can hide a change.
TEST_F(SqlConnectionTest, AccentedTextKeepsItsLatin1Bytes) {
    conn.Execute("CREATE TABLE t (s VARCHAR(20)) CHARACTER SET latin1");
    conn.Execute("INSERT INTO t VALUES (?)", {Variant(std::string("a\xE7\xE3o\x80"))});
    // Each stored byte shows as two hex digits, so the five input bytes give ten digits, each byte
    // unchanged.
    EXPECT_EQ(conn.Scalar("SELECT HEX(s) FROM t"), Variant(std::string("61E7E36F80")));
    // The same kind of byte, but carried inside the statement text rather than as a parameter.
    conn.Execute("INSERT INTO t VALUES ('\xC9')");
    EXPECT_EQ(conn.Scalar("SELECT s FROM t WHERE HEX(s) = 'C9'"), Variant(std::string("\xC9")));
}

TEST_F(SqlConnectionTest, FiveMegabyteLongTextIsByteExact) {
    conn.Execute("CREATE TABLE x (id INT, xml LONGTEXT)");
    // 5 MiB is 5,242,880 bytes. The i / 251 term shifts the i * 7 pattern, so the data does not
    // simply repeat every 256 bytes, and it includes zero bytes.
    std::string big(5 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    // The big value sits between two short literals, so one result must read small, huge, then
    // small again.
    conn.Execute("INSERT INTO x VALUES (1, 'curto'), (2, ?), (3, 'fim')", {Variant(big)});
    EXPECT_EQ(conn.Scalar("SELECT LENGTH(xml) FROM x WHERE id = 2"), Variant(int64_t(big.size())));

    // id >= 0 keeps all three rows while forcing the prepared path.
    auto prepared = conn.Query("SELECT id, xml FROM x WHERE id >= ? ORDER BY id", {Variant(0)});
    auto plain = conn.Query("SELECT id, xml FROM x ORDER BY id");
    for (auto* set : {prepared.get(), plain.get()}) {
        ASSERT_EQ(set->RecordCount(), 3u);
        EXPECT_EQ(set->Row(0)[1], Variant("curto"));
        // With EXPECT_TRUE a failure prints no operands, where EXPECT_EQ would print the 5 MiB
        // value.
        EXPECT_TRUE(set->Row(1)[1] == Variant(big));
        EXPECT_EQ(set->Row(2)[1], Variant("fim")); // the grown buffer still reads short values right
    }
}

TEST_F(SqlConnectionTest, AffectedRowsCountMatchedRows) {
    conn.Execute("CREATE TABLE k (id INT PRIMARY KEY, v VARCHAR(10))");
    EXPECT_EQ(conn.Execute("INSERT INTO k VALUES (1, 'a')"), 1);
    // REPLACE over an existing key deletes and reinserts, which counts as 2; over a new key (next
    // line) it counts as 1.
    EXPECT_EQ(conn.Execute("REPLACE INTO k VALUES (?, ?)", {Variant(1), Variant("b")}), 2);
    EXPECT_EQ(conn.Execute("REPLACE INTO k VALUES (?, ?)", {Variant(2), Variant("c")}), 1);
    // Same values again: still one row, so "exactly one row" checks succeed on a re-save.
    EXPECT_EQ(conn.Execute("UPDATE k SET v = ? WHERE id = ?", {Variant("b"), Variant(1)}), 1);
    // The same unchanged update through the plain text path also reports 1.
    EXPECT_EQ(conn.Execute("UPDATE k SET v = 'b' WHERE id = 1"), 1);
    // No row matches, which gives 0 rather than an error.
    EXPECT_EQ(conn.Execute("UPDATE k SET v = 'z' WHERE id = 99"), 0);
    EXPECT_EQ(conn.Execute("SELECT * FROM k"), 2); // a SELECT run as a statement: its rows
    // The prepared SELECT also reports its row count: only id 2 is above 1.
    EXPECT_EQ(conn.Execute("SELECT * FROM k WHERE id > ?", {Variant(1)}), 1);
}

TEST_F(SqlConnectionTest, TemporaryTablesAndInsertIdsBelongToTheirConnection) {
    SqlConnection other(db.Params());
    // The temporary table exists only in conn's session.
    conn.Execute("CREATE TEMPORARY TABLE tmp_x (id INT) ENGINE=MyISAM");
    conn.Execute("INSERT INTO tmp_x VALUES (1)");
    EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM tmp_x"), Variant(1));
    try {
        other.Scalar("SELECT COUNT(*) FROM tmp_x");
        FAIL() << "the other connection saw the temporary table";
    } catch (const SqlError& e) {
        // 1146 is the code that comes with the server's "doesn't exist" message, as the error test
        // below also shows.
        EXPECT_EQ(e.Code(), 1146u);
    }

    conn.Execute("CREATE TABLE seq (id INT AUTO_INCREMENT PRIMARY KEY, v INT)");
    conn.Execute("INSERT INTO seq (v) VALUES (?)", {Variant(10)});
    conn.Execute("INSERT INTO seq (v) VALUES (?)", {Variant(11)});
    other.Execute("INSERT INTO seq (v) VALUES (12)");
    // conn's last insert got id 2 and other's later insert got 3, yet each connection reports only
    // its own.
    EXPECT_EQ(conn.LastInsertId(), 2u);
    EXPECT_EQ(other.LastInsertId(), 3u);
    SqlConnection third(db.Params());
    // A connection that has inserted nothing reports 0.
    EXPECT_EQ(third.LastInsertId(), 0u);
}

TEST_F(SqlConnectionTest, ErrorsCarryTheServerMessage) {
    try {
        // The statement fails while being prepared, so the prepared path must also carry the
        // server's code and message.
        conn.Query("SELECT * FROM nao_existe WHERE id = ?", {Variant(1)});
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_EQ(e.Code(), 1146u);
        EXPECT_NE(std::string(e.what()).find("nao_existe' doesn't exist"), std::string::npos) << e.what();
    }
    try {
        conn.Execute("SELEC 1");
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_EQ(e.Code(), 1064u);
        EXPECT_NE(std::string(e.what()).find("SQL syntax"), std::string::npos) << e.what();
    }
    // The connection is still usable after a failed statement.
    EXPECT_EQ(conn.Scalar("SELECT 41 + 1"), Variant(42));
}

TEST_F(SqlConnectionTest, ParameterCountMustMatchAndNothingRunsOtherwise) {
    conn.Execute("CREATE TABLE p (a INT, b INT)");
    // Two labels but one value: refused.
    EXPECT_THROW(conn.Execute("INSERT INTO p VALUES (:a, :b)", {Variant(1)}), SqlError);
    // Three values for two markers: refused as well.
    EXPECT_THROW(conn.Execute("INSERT INTO p VALUES (?, ?)", {Variant(1), Variant(2), Variant(3)}), SqlError);
    // Neither refused statement reached the table.
    EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM p"), Variant(0));
    // A label repeated is two parameters: positional, in order of appearance.
    EXPECT_EQ(conn.Scalar("SELECT :x - :x", {Variant(5), Variant(3)}).AsInt64(), 2);
}

TEST_F(SqlConnectionTest, PlainStatementsRunOneAtATime) {
    conn.Execute("CREATE TABLE s (a INT)");
    // Execute refuses text holding two statements. The count of 0 shows the INSERT before the
    // semicolon did not run, and the table still answers, so the DROP did not run either.
    EXPECT_THROW(conn.Execute("INSERT INTO s VALUES (1); DROP TABLE s"), SqlError);
    EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM s"), Variant(0));
    // ExecuteScript splits at statement ends and skips the comment line, so both INSERTs run.
    conn.ExecuteScript("INSERT INTO s VALUES (1);\n-- comentário\nINSERT INTO s VALUES (2);\n");
    // SUM over an INT column comes back as a decimal read as Currency: 1 + 2 = 3, which is raw
    // 30000 with four implied decimal places.
    EXPECT_EQ(conn.Scalar("SELECT SUM(a) FROM s"), Variant(Currency::FromRaw(30000)));
    EXPECT_THROW(conn.ExecuteScript("INSERT INTO s VALUES (3); INSERT INTO nada VALUES (1);"), SqlError);
    // The script failed at its second statement, but the first one stayed. Rows 1, 2 and 3 make
    // the count 3, so earlier statements are not undone.
    EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM s"), Variant(3));
    // A script made only of a comment runs nothing and raises nothing.
    EXPECT_NO_THROW(conn.ExecuteScript("-- só comentário\n"));
}

TEST_F(SqlConnectionTest, ScalarIsNullWithoutRows) {
    // A query that returns no row yields a null Variant, whether plain or prepared.
    EXPECT_TRUE(conn.Scalar("SELECT 1 FROM DUAL WHERE 1 = 0").IsNull());
    EXPECT_TRUE(conn.Scalar("SELECT 1 FROM DUAL WHERE 1 = ?", {Variant(0)}).IsNull());
    // A row holding NULL is null as well, while an empty string (next line) is not.
    EXPECT_TRUE(conn.Scalar("SELECT NULL").IsNull());
    EXPECT_EQ(conn.Scalar("SELECT ''"), Variant(""));
}

TEST_F(SqlConnectionTest, StreamsManyRowsAndFreesTheConnectionWhenDropped) {
    conn.Execute("CREATE TABLE xmls (id INT PRIMARY KEY, xml LONGTEXT)");
    // seq_1_to_20000 gives one row per number from 1 to 20000. Each xml holds 3000 to 11999 x's,
    // roughly 150 MB in all.
    conn.Execute(
        "INSERT INTO xmls SELECT seq, CONCAT('<nfe id=\"', seq, '\">', REPEAT('x', 3000 + seq % 9000), "
        "'</nfe>') FROM seq_1_to_20000");
    // Both passes must read every row one at a time; bound = true takes the prepared path.
    for (bool bound : {false, true}) {
        auto cursor = bound ? conn.Stream("SELECT id, xml FROM xmls WHERE id > ? ORDER BY id", {Variant(0)})
                            : conn.Stream("SELECT id, xml FROM xmls ORDER BY id");
        int64_t rows = 0, bytes = 0;
        for (; !cursor->Eof(); cursor->Next()) {
            ++rows;
            ASSERT_EQ(cursor->FieldByName("id").AsInt64(), rows);
            const std::string xml = cursor->FieldByName("xml").AsString();
            // 17 is the fixed markup: 9 bytes before the id, 2 after it and 6 for the closing tag.
            // Row 1 gives 3000 + 1 + 17 + 1 = 3019.
            ASSERT_EQ(xml.size(), 3000 + rows % 9000 + 17 + std::to_string(rows).size());
            bytes += static_cast<int64_t>(xml.size());
        }
        EXPECT_EQ(rows, 20000);
        // CAST AS SIGNED turns the decimal SUM into an integer, so it compares with the int64
        // Variant.
        EXPECT_EQ(Variant(bytes), conn.Scalar("SELECT CAST(SUM(LENGTH(xml)) AS SIGNED) FROM xmls"));
    }
    // A stream left half-read is drained when it goes; the connection works on.
    for (bool bound : {false, true}) {
        {
            auto cursor = bound ? conn.Stream("SELECT id FROM xmls WHERE id > ?", {Variant(0)})
                                : conn.Stream("SELECT id FROM xmls");
            // Reads one row and abandons the rest; leaving the block destroys the cursor while
            // rows are still pending.
            cursor->Next();
            EXPECT_FALSE(cursor->Eof());
        }
        // Runs on the same connection right after the abandoned cursor, so it passes only if that
        // leftover result no longer blocks the connection.
        EXPECT_EQ(conn.Scalar("SELECT COUNT(*) FROM xmls WHERE id <= ?", {Variant(10)}), Variant(10));
    }
}

// The usual login failures, told in Portuguese with the next step, the server's own text after them.
TEST(SqlConnectFailure, TheUsualFailuresAreExplainedBeforeTheServersText) {
    // The second argument selects the time-out wording: 2013 with true gives the text for no
    // answer in time, and 2005 with true gives the one for a name lookup that ran out of time.
    const std::string fora = ExplicacaoErroConexao(2003, false),
                      recusado = ExplicacaoErroConexao(1045, false),
                      semBanco = ExplicacaoErroConexao(1049, false),
                      tempo = ExplicacaoErroConexao(2013, true), semNome = ExplicacaoErroConexao(2005, false),
                      nomeDemorou = ExplicacaoErroConexao(2005, true);
    // rfind(x, 0) == 0 tests that the text starts with x.
    EXPECT_EQ(fora.rfind("O servidor do banco de dados está fora do ar", 0), 0u) << fora;
    EXPECT_EQ(recusado.rfind("O servidor recusou o usuário ou a senha", 0), 0u) << recusado;
    EXPECT_EQ(semBanco.rfind("O banco de dados não existe nesse servidor", 0), 0u) << semBanco;
    EXPECT_EQ(tempo.rfind("O servidor do banco de dados não respondeu a tempo", 0), 0u) << tempo;
    EXPECT_EQ(semNome.rfind("O nome do servidor do banco de dados não foi encontrado", 0), 0u) << semNome;
    EXPECT_EQ(nomeDemorou.rfind("O nome do servidor do banco de dados não pôde ser resolvido dentro de "
                                "TempoConexao",
                                0),
              0u)
        << nomeDemorou;
    // Holding a reference rather than a copy lets the loop tell, by address, which expected texts
    // are the time-out ones.
    struct Codigo {
        unsigned code;
        const std::string& explicacao;
    };
    // Several codes share one explanation, and 2003 and 2005 appear once for each value of the
    // flag. Codes without an explanation, 0 included, map to an empty string.
    for (const auto& c : {Codigo{2002, fora}, Codigo{2003, fora}, Codigo{2005, semNome}, Codigo{2006, fora},
                          Codigo{2013, fora}, Codigo{1045, recusado}, Codigo{1044, recusado},
                          Codigo{1698, recusado}, Codigo{1049, semBanco}, Codigo{2003, tempo},
                          Codigo{2005, nomeDemorou}, Codigo{1146, ""}, Codigo{1064, ""}, Codigo{0, ""}})
        EXPECT_EQ(ExplicacaoErroConexao(c.code, &c.explicacao == &tempo || &c.explicacao == &nomeDemorou),
                  c.explicacao)
            << c.code;

    // Against the server: the explanation on its own line, the server's text kept, never the password.
    struct Caso {
        // Changes one field of parameters that would otherwise connect.
        std::function<void(ConnectParams&)> muda;
        const std::string& explicacao;
        const char* servidor;
    };
    // The .invalid suffix is reserved and never resolves, so the last case fails at name lookup.
    // Its expected text comes from the client and names the host.
    const Caso casos[] = {
        {[](ConnectParams& p) { p.password = "senha-errada-123"; }, recusado, "Access denied"},
        {[](ConnectParams& p) { p.port = 1; }, fora, "Can't connect"}, // nothing listens there
        {[](ConnectParams& p) { p.database = "nao_existe_xyz"; }, semBanco, "Unknown database"},
        {[](ConnectParams& p) { p.host = "nao-existe.invalid"; }, semNome,
         "O nome do servidor nao-existe.invalid não foi encontrado ("}};
    for (const auto& c : casos) {
        ConnectParams p = test::TestServer();
        c.muda(p);
        try {
            SqlConnection conn(p);
            ADD_FAILURE() << c.servidor;
        } catch (const SqlError& e) {
            const std::string texto = e.what();
            // The explanation followed by CRLF opens the message, and the other text comes after
            // it.
            EXPECT_EQ(texto.rfind(c.explicacao + "\r\n", 0), 0u) << texto;
            EXPECT_NE(texto.find(c.servidor), std::string::npos) << texto;
            // The wrong password from the first case must not appear in any message.
            EXPECT_EQ(texto.find("senha-errada-123"), std::string::npos);
        }
    }
}

// In these a backslash or a quote byte can end a multi-byte character, and escaping would let a text
// close its own literal; only the byte-safe sets connect (cp1252 under the server's name latin1).
TEST(SqlConnectCharset, OnlyByteSafeCharacterSetsConnect) {
    // CP1252 is accepted and reported as latin1, and utf8 as utf8mb3. The trailing space in the
    // last entry shows that a name must match exactly.
    struct Case {
        const char* charset;
        const char* server; // what the session reports; null: refused before connecting
    } cases[] = {{"latin1", "latin1"},   {"CP1252", "latin1"},   {"ascii", "ascii"}, {"utf8", "utf8mb3"},
                 {"utf8mb3", "utf8mb3"}, {"utf8mb4", "utf8mb4"}, {"gbk", nullptr},   {"big5", nullptr},
                 {"sjis", nullptr},      {"cp932", nullptr},     {"utf16", nullptr}, {"latin1 ", nullptr}};
    for (const auto& c : cases) {
        ConnectParams p = test::TestServer();
        p.charset = c.charset;
        if (c.server) {
            SqlConnection conn(p);
            EXPECT_EQ(conn.Scalar("SELECT @@character_set_client"), Variant(std::string(c.server)))
                << c.charset;
            continue;
        }
        try {
            SqlConnection conn(p);
            ADD_FAILURE() << "connected with " << c.charset;
        } catch (const SqlError& e) {
            // A refusal starts with the requested name in quotes.
            EXPECT_EQ(
                std::string(e.what()).rfind("O conjunto de caracteres \"" + std::string(c.charset) + "\"", 0),
                0u)
                << e.what();
        }
    }
}

// A port that accepts the TCP connection and never says a word, as a hung server does.
class SilentServer {
public:
    // sin_port is left at 0, so bind lets the kernel pick a free loopback port, which getsockname
    // then reads back.
    SilentServer() {
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        // listen is enough: the kernel completes the TCP handshake for queued connections without
        // accept, so the client connects and then waits for a greeting that never comes.
        if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
            listen(FSocket, 4) != 0 || getsockname(FSocket, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
            throw std::runtime_error("no listening socket");
        FPort = ntohs(addr.sin_port);
    }
    // Closes the listening socket and releases the port.
    ~SilentServer() { close(FSocket); }
    unsigned Port() const { return FPort; }

private:
    int FSocket = -1;
    unsigned FPort = 0;
};

TEST(SqlTimeouts, ASilentServerIsATimeOutOfTheConnection) {
    SilentServer silent;
    ConnectParams p = test::TestServer();
    p.port = silent.Port();
    // One second keeps the test short, and the expected message quotes that limit.
    p.connectTimeoutSeconds = 1;
    try {
        SqlConnection conn(p);
        FAIL() << "connected to a server that never answered";
    } catch (const SqlTimeoutError& e) {
        // The expected message is the time-out explanation for code 0, then CRLF, then host:port
        // with the phase and the limit.
        EXPECT_EQ(std::string(e.what()), ExplicacaoErroConexao(0, true) +
                                             "\r\nTempo esgotado esperando o servidor 127.0.0.1:" +
                                             std::to_string(silent.Port()) + " (conexão, 1 s).");
    }
}

// The name is looked up before connecting, under the connect time-out, and the connection goes to the
// address over TCP ("LOCALHOST" is in the hosts file as any letter case, but only "localhost" is the
// client's local socket). A silent server at that name still times out under the name given.
TEST(SqlTimeouts, AServerNameIsLookedUpAndConnectedToOverTcp) {
    ConnectParams p = test::TestServer();
    p.host = "LOCALHOST";
    SqlConnection conn(p);
    const std::string ondeVeio =
        conn.Scalar("SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID()").AsString();
    EXPECT_EQ(ondeVeio.rfind("127.0.0.1:", 0), 0u) << ondeVeio;

    SilentServer silent;
    p.port = silent.Port();
    p.connectTimeoutSeconds = 1;
    try {
        SqlConnection mudo(p);
        ADD_FAILURE() << "connected to a server that never answered";
    } catch (const SqlTimeoutError& e) {
        // The message names the host as given, LOCALHOST, not the resolved address.
        EXPECT_EQ(std::string(e.what()), ExplicacaoErroConexao(0, true) +
                                             "\r\nTempo esgotado esperando o servidor LOCALHOST:" +
                                             std::to_string(silent.Port()) + " (conexão, 1 s).");
    }

    // "localhost" and no name at all are never looked up: they are the client's local socket. A user no
    // server knows keeps whatever listens there out of it; over TCP the test server would name 127.0.0.1.
    for (const char* local : {"localhost", ""}) {
        // Resetting the parameters drops the silent port and the short time-out set above.
        p = test::TestServer();
        p.host = local;
        p.user = "ninguem_trondel";
        try {
            SqlConnection conn(p);
            ADD_FAILURE() << "logged in as a user no server has";
        } catch (const SqlError& e) {
            EXPECT_NE(e.Code(), 2005u) << e.what();
            EXPECT_EQ(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
        }
    }
}

TEST(SqlTimeouts, AStatementOutlastingTheReadTimeOutIsReportedAsSuch) {
    ConnectParams p = test::TestServer();
    // A one-second read limit against a five-second SLEEP.
    p.readTimeoutSeconds = 1;
    const std::string expected =
        "Tempo esgotado esperando o servidor 127.0.0.1:" + std::to_string(p.port) + " (leitura, 1 s).";
    // Plain text protocol, then a prepared statement.
    for (const std::vector<Variant>& values : {std::vector<Variant>{}, std::vector<Variant>{Variant(5)}}) {
        // A new connection on each pass keeps the prepared case apart from the timed-out text
        // case.
        SqlConnection conn(p);
        try {
            conn.Scalar(values.empty() ? "SELECT SLEEP(5)" : "SELECT SLEEP(?)", values);
            ADD_FAILURE() << "the statement outlasted the time-out without an error";
        } catch (const SqlTimeoutError& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
    // A quick statement under the same time-out is no time-out, and a lost connection is no time-out either.
    SqlConnection conn(p);
    // SLEEP(0) returns 0 at once, well inside the limit.
    EXPECT_EQ(conn.Scalar("SELECT SLEEP(0)"), Variant(0));
    SqlConnection admin(test::TestServer());
    // KILL from a second session ends conn's session on the server; the id comes from conn itself.
    admin.Execute("KILL " + conn.Scalar("SELECT CONNECTION_ID()").AsString());
    try {
        // This must fail as an ordinary SqlError; a SqlTimeoutError is caught first and fails the
        // test.
        conn.Scalar("SELECT 1");
        ADD_FAILURE() << "a killed connection answered";
    } catch (const SqlTimeoutError& e) {
        ADD_FAILURE() << e.what();
    } catch (const SqlError&) {
    }
}

// Labels become question marks, and existing question marks count as parameters too. Text in
// quotes, backticks and comments is left alone, as are := and ::. An unterminated quote leaves the
// rest unchanged, with a count of 0.
TEST(PositionalSql, LabelsBecomeQuestionMarksOutsideQuotesAndComments) {
    struct Case {
        const char* in;
        const char* out;
        int count;
    } cases[] = {
        {"select * from t where a = :p1 and b = :p2", "select * from t where a = ? and b = ?", 2},
        {"where x = ? and y = :y", "where x = ? and y = ?", 2},
        {"select ':nao', \":nao\", `:nao` from t", "select ':nao', \":nao\", `:nao` from t", 0},
        {"select 'it''s :x', 'a\\':x' , :y", "select 'it''s :x', 'a\\':x' , ?", 1},
        {"select 1 -- :x\n, :y # :z\n/* :w */ from t", "select 1 -- :x\n, ? # :z\n/* :w */ from t", 1},
        {"set @a := 1, b::c", "set @a := 1, b::c", 0},
        {"select '?' , :_id9", "select '?' , ?", 1},
        {"select 'sem fim :x", "select 'sem fim :x", 0},
    };
    for (const auto& c : cases) {
        // Starting at -1 makes a count that is never written fail the check.
        int n = -1;
        EXPECT_EQ(PositionalSql(c.in, &n), c.out) << c.in;
        EXPECT_EQ(n, c.count) << c.in;
    }
}

} // namespace
} // namespace trondel
