/*
 * Wraps the MySQL/MariaDB C client. A connection resolves the server name under the connect
 * time-out, then tries each address in turn, and turns failures into a SqlError or SqlTimeoutError
 * with an explanation in front. Statements without values go through the text protocol. Statements
 * with values go through PositionalSql, which turns each ':name' into '?', and then through
 * Statement, which prepares, binds and executes them from Variants. Stream returns a cursor over
 * the result, and Query and Scalar read through it. Execute and ExecuteScript read and drop every
 * pending result, so the connection can take the next command.
 */
#include "mysql/SqlConnection.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "framework/TextHelpers.h"
#include "mysql/SqlInternal.h"
#include "plataforma/Rede.h"

namespace trondel {

namespace sqldetail {

namespace {

// The client reports a time-out as a lost connection; only errno tells the two apart.
bool TimedOut(unsigned code, int err) {
    // Both conditions must hold: one of the listed lost or refused connection codes and errno
    // ETIMEDOUT. A stale ETIMEDOUT left by an earlier call would misclassify, which is why callers
    // clear errno before the client call.
    return err == ETIMEDOUT &&
           (code == CR_SERVER_LOST || code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST_EXTENDED ||
            code == CR_CONNECTION_ERROR || code == CR_CONN_HOST_ERROR);
}

[[noreturn]] void ThrowTimeout(const std::string& host, unsigned port, Wait wait, unsigned seconds,
                               unsigned code) {
    const char* what = wait == Wait::Connect ? "conexão" : wait == Wait::Write ? "escrita" : "leitura";
    throw SqlTimeoutError("Tempo esgotado esperando o servidor " + host + ":" + std::to_string(port) + " (" +
                              what + ", " + std::to_string(seconds) + " s).",
                          code);
}

// Reads back the time-out set on the handle for this kind of wait, so the message names the
// seconds that applied to it.
[[noreturn]] void ThrowTimeout(MYSQL* db, Wait wait, unsigned code) {
    unsigned seconds = 0;
    mysql_get_optionv(db,
                      wait == Wait::Connect ? MYSQL_OPT_CONNECT_TIMEOUT
                      : wait == Wait::Write ? MYSQL_OPT_WRITE_TIMEOUT
                                            : MYSQL_OPT_READ_TIMEOUT,
                      &seconds);
    // Before a successful connect the handle may not know its host, so a null host becomes an
    // empty string.
    ThrowTimeout(db->host ? db->host : "", db->port, wait, seconds, code);
}

} // namespace

void ThrowConnectionError(MYSQL* db, Wait wait) {
    // errno is taken first, before mysql_errno and mysql_error run, so that nothing called in
    // between can change it.
    const int err = errno;
    if (TimedOut(mysql_errno(db), err))
        ThrowTimeout(db, wait, mysql_errno(db));
    throw SqlError(mysql_error(db), mysql_errno(db));
}

void ThrowStatementError(MYSQL* db, MYSQL_STMT* stmt) {
    // The same test for a prepared statement; a time-out here is reported as a read wait, because
    // sending and waiting are not told apart.
    const int err = errno;
    if (TimedOut(mysql_stmt_errno(stmt), err))
        ThrowTimeout(db, Wait::Read, mysql_stmt_errno(stmt));
    throw SqlError(mysql_stmt_error(stmt), mysql_stmt_errno(stmt));
}

namespace {

// Currency holds four implied decimals. Raw -12345 gives magnitude 12345, giving "-1.2345"; raw 5
// gives "0.0005" after zero-padding the fraction. Negating in unsigned arithmetic keeps the most
// negative value from overflowing.
std::string CurrencyText(Currency c) {
    int64_t raw = c.Raw();
    uint64_t mag = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    std::string frac = std::to_string(mag % 10000);
    return (raw < 0 ? "-" : "") + std::to_string(mag / 10000) + "." + std::string(4 - frac.size(), '0') +
           frac;
}

} // namespace

// The placeholder count is checked before anything reaches the server. Every occurrence counts, so
// "a = :x OR b = :x" needs two values, not one. After preparing, each value is bound by its type
// and the statement runs at once.
Statement::Statement(MYSQL* db, const std::string& sql, const std::vector<Variant>& values) : FDb(db) {
    int count = 0;
    std::string text = PositionalSql(sql, &count);
    if (static_cast<size_t>(count) != values.size())
        throw SqlError("O comando tem " + std::to_string(count) + " parâmetro(s), mas recebeu " +
                       std::to_string(values.size()) + " valor(es)");
    FStmt = mysql_stmt_init(db);
    // A null handle comes from the client failing to allocate one, so the error is read from the
    // connection.
    if (!FStmt)
        ThrowConnectionError(db);
    // Fail closes the half-built statement, because a constructor that throws gets no destructor
    // call.
    if (mysql_stmt_prepare(FStmt, text.data(), text.size()) != 0)
        Fail();

    size_t n = values.size();
    // The vector zero-initialises each MYSQL_BIND, so fields left unset (is_null, length and the
    // rest) are zero.
    std::vector<MYSQL_BIND> binds(n);
    // Storage the binds point into; sized up front so nothing moves.
    std::vector<int64_t> ints(n);
    std::vector<double> reals(n);
    std::vector<MYSQL_TIME> times(n);
    std::vector<std::string> texts(n);
    for (size_t i = 0; i < n; ++i) {
        MYSQL_BIND& b = binds[i];
        const Variant::Storage& v = values[i].Raw();
        if (std::holds_alternative<std::monostate>(v)) {
            b.buffer_type = MYSQL_TYPE_NULL;
        } else if (const bool* flag = std::get_if<bool>(&v)) {
            // A boolean goes as the integer 0 or 1.
            ints[i] = *flag ? 1 : 0;
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &ints[i];
        } else if (const int64_t* number = std::get_if<int64_t>(&v)) {
            ints[i] = *number;
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &ints[i];
        } else if (const double* real = std::get_if<double>(&v)) {
            reals[i] = *real;
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &reals[i];
        } else if (const Currency* money = std::get_if<Currency>(&v)) {
            // Exact decimal text; the server converts it without going through a float.
            texts[i] = CurrencyText(*money);
            b.buffer_type = MYSQL_TYPE_NEWDECIMAL;
            b.buffer = texts[i].data();
            b.buffer_length = texts[i].size();
        } else if (const TDateTime* when = std::get_if<TDateTime>(&v)) {
            // A value with no fraction of a day is sent as a DATE, anything else as a DATETIME.
            // For example, 45000.0 binds as a date, and 45000.5 binds as a date-time at 12:00.
            double days = when->Value();
            bool dateOnly = days == static_cast<double>(static_cast<int64_t>(days));
            times[i] = ToMysqlTime(*when, dateOnly);
            b.buffer_type = dateOnly ? MYSQL_TYPE_DATE : MYSQL_TYPE_DATETIME;
            b.buffer = &times[i];
        } else {
            // The string is bound where it lies in the caller's values, which outlive execution
            // because the constructor finishes before returning. The const_cast only fits the
            // bind's void* buffer; the bytes are sent as they stand.
            const std::string& s = std::get<std::string>(v);
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = const_cast<char*>(s.data());
            b.buffer_length = s.size();
        }
    }
    // With no values there is nothing to bind; the count check above means the SQL has no
    // placeholders.
    if (n > 0 && mysql_stmt_bind_param(FStmt, binds.data()) != 0)
        Fail();
    // Cleared so that a time-out test after a failed execute sees only this call's errno.
    errno = 0;
    if (mysql_stmt_execute(FStmt) != 0)
        Fail();
}

// A constructor that throws gets no destructor call: close here.
void Statement::Fail() {
    // The guard's destructor runs while the exception unwinds, after ThrowStatementError has read
    // errno and the message from the still-open handle. Setting the handle to null afterwards
    // keeps it from being closed twice.
    struct Close {
        MYSQL_STMT*& stmt;
        ~Close() {
            mysql_stmt_close(stmt);
            stmt = nullptr;
        }
    } close{FStmt};
    ThrowStatementError(FDb, FStmt);
}

Statement::~Statement() {
    if (FStmt)
        mysql_stmt_close(FStmt);
}

} // namespace sqldetail

using namespace sqldetail;

// Owns the client handle. When the SqlConnection constructor throws, this member is still
// destroyed, so a handle from a failed connect is closed here too.
struct SqlConnection::Impl {
    MYSQL* db = nullptr;
    ~Impl() {
        if (db)
            mysql_close(db);
    }

    // Text protocol: sends the statement; the caller reads or discards what comes back.
    // Sending and waiting apart, so a time-out names the right one.
    void Send(const std::string& sql) {
        // Cleared before sending, so a failure in either call is classified by its own errno. The
        // send is reported as a write wait and the result as a read wait.
        errno = 0;
        if (mysql_send_query(db, sql.data(), sql.size()) != 0)
            ThrowConnectionError(db, Wait::Write);
        if (mysql_read_query_result(db) != 0)
            ThrowConnectionError(db, Wait::Read);
    }
    // Reads and drops every pending result of a text-protocol statement.
    void DiscardResults() {
        // mysql_next_result returns 0 when another result follows, -1 when none is left, and a
        // positive value on error. Every result must be consumed before the client accepts another
        // command on this connection.
        for (;;) {
            MYSQL_RES* res = mysql_store_result(db);
            if (res)
                mysql_free_result(res);
            else if (mysql_field_count(db) != 0)
                ThrowConnectionError(db);
            int more = mysql_next_result(db);
            if (more > 0)
                ThrowConnectionError(db);
            if (more < 0)
                return;
        }
    }
};

namespace {

// Only A-Z change, so bytes above 0x7F pass through untouched.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// Only the six listed names pass, in any letter case: "UTF8MB4" is accepted, while "utf16" or
// "latin2" are not.
bool IsByteSafeCharset(const std::string& charset) {
    const std::string name = LowerAscii(charset);
    for (const char* safe : {"latin1", "cp1252", "ascii", "utf8", "utf8mb3", "utf8mb4"})
        if (name == safe)
            return true;
    return false;
}

bool IsUtf8Charset(const std::string& charset) {
    const std::string name = LowerAscii(charset);
    return name == "utf8" || name == "utf8mb3" || name == "utf8mb4";
}

// Converts to UTF-8 only when IsUtf8 reports true; otherwise the bytes are returned unchanged.
std::string SqlConnection::FromCp1252(const std::string& text) const {
    return IsUtf8() ? Cp1252ParaUtf8(text) : text;
}

// A timed-out name look-up gets its own text, and any other time-out gets the generic one. Known
// client and server codes get specific advice. Every other code gives an empty string, which the
// constructor takes as "rethrow unchanged".
std::string ExplicacaoErroConexao(unsigned code, bool timedOut) {
    if (timedOut && code == CR_UNKNOWN_HOST)
        return "O nome do servidor do banco de dados não pôde ser resolvido dentro de TempoConexao: "
               "confira o DNS desta máquina e o servidor (DatabaseIP), ou aumente TempoConexao em "
               "connection.conf.";
    if (timedOut)
        return "O servidor do banco de dados não respondeu a tempo: confira a rede e o servidor, ou aumente "
               "TempoConexao em connection.conf.";
    switch (code) {
    case CR_CONNECTION_ERROR:  // 2002: the local socket
    case CR_CONN_HOST_ERROR:   // 2003
    case CR_SERVER_GONE_ERROR: // 2006
    case CR_SERVER_LOST:       // 2013
        return "O servidor do banco de dados está fora do ar ou não pode ser alcançado: confira se o MariaDB "
               "está no ar e o servidor (DatabaseIP) e a porta (Porta) de connection.conf.";
    case CR_UNKNOWN_HOST: // 2005
        return "O nome do servidor do banco de dados não foi encontrado: confira o servidor (DatabaseIP) de "
               "connection.conf e o DNS desta máquina.";
    case ER_ACCESS_DENIED_ERROR:             // 1045
    case ER_DBACCESS_DENIED_ERROR:           // 1044
    case ER_ACCESS_DENIED_NO_PASSWORD_ERROR: // 1698
        return "O servidor recusou o usuário ou a senha: confira o usuário e a senha de connection.conf e se "
               "esse usuário tem acesso ao banco.";
    case ER_BAD_DB_ERROR: // 1049
        return "O banco de dados não existe nesse servidor: confira o nome do banco (Databasename) de "
               "connection.conf.";
    default:
        return "";
    }
}

// The explanation goes in front and the client's own message follows after CR LF, and the code is
// kept. A SqlError with an unknown code is rethrown as it is.
SqlConnection::SqlConnection(const ConnectParams& params) : FParams(params), FImpl(std::make_unique<Impl>()) {
    try {
        Connect(params);
    } catch (const SqlTimeoutError& e) {
        throw SqlTimeoutError(ExplicacaoErroConexao(e.Code(), true) + "\r\n" + e.what(), e.Code());
    } catch (const SqlError& e) {
        const std::string explicacao = ExplicacaoErroConexao(e.Code(), false);
        if (explicacao.empty())
            throw;
        throw SqlError(explicacao + "\r\n" + e.what(), e.Code());
    }
}

namespace {

// Left to the client library: the local socket on Linux; on Windows it takes localhost over TCP, a name the
// system answers without asking a DNS server.
bool ServidorLocal(const std::string& host) {
    return host.empty() || host == "localhost";
}

// What is left until prazo, in whole seconds rounded up: the client's time-outs count in seconds.
unsigned SegundosAte(std::chrono::steady_clock::time_point prazo) {
    // Rounds up and never returns 0. For example, 2.3 s left gives 3; a deadline already past
    // gives 1, so the connect time-out is still set below instead of being skipped.
    const auto resta =
        std::chrono::ceil<std::chrono::seconds>(prazo - std::chrono::steady_clock::now()).count();
    return resta < 1 ? 1u : static_cast<unsigned>(resta);
}

} // namespace

void SqlConnection::Connect(const ConnectParams& params) {
    // An empty charset means latin1. A name outside the list is rejected before any network work
    // starts.
    std::string charset = params.charset.empty() ? "latin1" : params.charset;
    if (!IsByteSafeCharset(charset))
        throw SqlError("O conjunto de caracteres \"" + charset +
                       "\" não é aceito; use latin1, cp1252, ascii, utf8 ou utf8mb4.");
    if (LowerAscii(charset) == "cp1252") // the server's name for it
        charset = "latin1";

    // The client library looks the name up before its connect time-out starts, for as long as the system's
    // resolver takes (a DNS server that never answers held it 17 s). So the name is looked up here, under
    // TempoConexao, and the client is given the address with what is left of it. Going by address loses
    // nothing: no MYSQL_OPT_SSL_* option is set, so no certificate is checked against the name; with TLS
    // host-name verification turned on, this look-up would have to be skipped and the name passed on.
    // TempoConexao 0 waits forever: nothing to bound, the client looks the name up itself as before.
    std::vector<std::string> enderecos{params.host};
    // Set only when this look-up is bounded. Without it the connect loop uses the configured
    // seconds and hands the client the name itself.
    std::optional<std::chrono::steady_clock::time_point> prazo;
    if (params.connectTimeoutSeconds > 0 && !ServidorLocal(params.host)) {
        prazo = std::chrono::steady_clock::now() + std::chrono::seconds(params.connectTimeoutSeconds);
        TResolucao r = ResolveComPrazo(params.host, params.port, *prazo);
        // A look-up that succeeds but returns no address is treated as not found.
        if (r.falha == TResolucao::TFalha::Nenhuma && r.enderecos.empty())
            r.falha = TResolucao::TFalha::NaoEncontrado;
        // Every failure carries CR_UNKNOWN_HOST, so ExplicacaoErroConexao gives the
        // name-resolution advice. An expired deadline is raised as a time-out so it gets the
        // TempoConexao text.
        switch (r.falha) {
        case TResolucao::TFalha::Nenhuma:
            enderecos = std::move(r.enderecos);
            break;
        case TResolucao::TFalha::PrazoEsgotado:
            throw SqlTimeoutError("Tempo esgotado resolvendo o nome do servidor " + params.host +
                                      " (conexão, " + std::to_string(params.connectTimeoutSeconds) + " s).",
                                  CR_UNKNOWN_HOST);
        case TResolucao::TFalha::NaoEncontrado:
            throw SqlError("O nome do servidor " + params.host + " não foi encontrado (" + r.erro + ").",
                           CR_UNKNOWN_HOST);
        case TResolucao::TFalha::Outra:
            throw SqlError("O nome do servidor " + params.host + " não pôde ser resolvido (" + r.erro + ").",
                           CR_UNKNOWN_HOST);
        }
    }

    // The loop ends only by returning on a successful connect or by throwing. Each attempt gets a
    // fresh handle, because a failed one is closed before the retry.
    for (size_t i = 0;; ++i) {
        FImpl->db = mysql_init(nullptr);
        if (!FImpl->db)
            throw SqlError("Memória insuficiente para abrir a conexão");
        mysql_options(FImpl->db, MYSQL_SET_CHARSET_NAME, charset.c_str());
        // What remains of the deadline. With 10 s configured and 4.2 s spent on the look-up, 5.8 s
        // remain, and the client gets 6.
        const unsigned conexao = prazo ? SegundosAte(*prazo) : params.connectTimeoutSeconds;
        for (auto [option, seconds] : {std::pair{MYSQL_OPT_CONNECT_TIMEOUT, conexao},
                                       std::pair{MYSQL_OPT_READ_TIMEOUT, params.readTimeoutSeconds},
                                       std::pair{MYSQL_OPT_WRITE_TIMEOUT, params.writeTimeoutSeconds}})
            if (seconds > 0)
                mysql_options(FImpl->db, option, &seconds);
        // Matched rows count as affected: re-saving a row with the values it already has is "1 row".
        errno = 0;
        // An empty database name is passed as null, so the session starts with no default
        // database.
        if (mysql_real_connect(FImpl->db, enderecos[i].c_str(), params.user.c_str(), params.password.c_str(),
                               params.database.empty() ? nullptr : params.database.c_str(), params.port,
                               nullptr, CLIENT_FOUND_ROWS))
            return;
        // Both values are read straight after the failure, before later calls can change them.
        const unsigned code = mysql_errno(FImpl->db);
        const int err = errno;
        // A name with several addresses (IPv6 and IPv4, say): the next one while there is time, as the client
        // does when it is given the name.
        if (i + 1 < enderecos.size() && code == CR_CONN_HOST_ERROR && !TimedOut(code, err) &&
            (!prazo || std::chrono::steady_clock::now() < *prazo)) {
            // Retried only on a refused or unreachable address that did not time out, and only
            // while the deadline has not passed. Otherwise the last address's error is the one
            // raised.
            mysql_close(FImpl->db);
            FImpl->db = nullptr;
            continue;
        }
        // The handle does not know its server yet; FImpl closes it on the way out.
        if (TimedOut(code, err))
            ThrowTimeout(params.host, params.port, Wait::Connect, params.connectTimeoutSeconds, code);
        // Restored so that ThrowConnectionError classifies with the errno of the failed connect.
        errno = err;
        ThrowConnectionError(FImpl->db, Wait::Connect);
    }
}

// Defined here, where Impl is a complete type, as destroying its unique_ptr requires.
SqlConnection::~SqlConnection() = default;

// Without values, the text protocol runs: the result is the affected-row count for a command, or
// the row count for a statement that returns rows. With values, a prepared statement runs, and any
// result set is stored so it is drained before the statement closes at return.
int64_t SqlConnection::Execute(const std::string& sql, const std::vector<Variant>& values) {
    if (values.empty()) {
        FImpl->Send(sql);
        int64_t affected = 0;
        if (mysql_field_count(FImpl->db) == 0) {
            affected = static_cast<int64_t>(mysql_affected_rows(FImpl->db));
        } else if (MYSQL_RES* res = mysql_store_result(FImpl->db)) { // a SELECT: its row count
            affected = static_cast<int64_t>(mysql_num_rows(res));
            mysql_free_result(res);
        } else {
            ThrowConnectionError(FImpl->db);
        }
        // Moves to the second result and checks for an error there. DiscardResults then stores and
        // drops that result and any after it.
        if (mysql_more_results(FImpl->db)) {
            if (mysql_next_result(FImpl->db) > 0)
                ThrowConnectionError(FImpl->db);
            FImpl->DiscardResults();
        }
        return affected;
    }
    Statement st(FImpl->db, sql, values);
    if (mysql_stmt_field_count(st.Handle()) != 0 && mysql_stmt_store_result(st.Handle()) != 0)
        ThrowStatementError(FImpl->db, st.Handle());
    return static_cast<int64_t>(mysql_stmt_affected_rows(st.Handle()));
}

// The text path uses mysql_use_result, so rows come from the server as the cursor advances. Until
// the cursor is finished, the connection holds an unread result. With values, the cursor takes the
// statement handle from Release.
std::unique_ptr<SqlCursor> SqlConnection::Stream(const std::string& sql, const std::vector<Variant>& values) {
    if (values.empty()) {
        FImpl->Send(sql);
        MYSQL_RES* res = mysql_use_result(FImpl->db);
        if (!res && mysql_field_count(FImpl->db) != 0)
            ThrowConnectionError(FImpl->db);
        if (!res) { // a statement without a result: an empty stream
            // A statement without rows may still be followed by further results; they are dropped
            // before the empty cursor is returned.
            FImpl->DiscardResults();
            return std::make_unique<SqlCursor>(SqlCursor::Impl::FromText(FImpl->db, nullptr));
        }
        return std::make_unique<SqlCursor>(SqlCursor::Impl::FromText(FImpl->db, res));
    }
    Statement st(FImpl->db, sql, values);
    auto impl = SqlCursor::Impl::FromStatement(FImpl->db, st.Release());
    return std::make_unique<SqlCursor>(std::move(impl));
}

// Copies each field's value row by row into memory, then builds the data set from the cursor's
// columns and those rows.
std::unique_ptr<SqlDataSet> SqlConnection::Query(const std::string& sql, const std::vector<Variant>& values) {
    auto cursor = Stream(sql, values);
    std::vector<std::vector<Variant>> rows;
    for (; !cursor->Eof(); cursor->Next()) {
        std::vector<Variant> row;
        row.reserve(cursor->Columns().size());
        for (size_t i = 0; i < cursor->Columns().size(); ++i)
            row.push_back(cursor->Field(i).Value());
        rows.push_back(std::move(row));
    }
    return std::make_unique<SqlDataSet>(cursor->Columns(), std::move(rows));
}

// Returns a null Variant when there is no row or no column. Otherwise it returns the first column
// of the first row.
Variant SqlConnection::Scalar(const std::string& sql, const std::vector<Variant>& values) {
    auto cursor = Stream(sql, values);
    if (cursor->Eof() || cursor->Columns().empty())
        return Variant();
    Variant first = cursor->Field(0).Value();
    // The rest is drained when the cursor goes.
    return first;
}

// The value is per connection, so it must run on the connection that did the insert. A null gives
// 0 through AsInt64.
uint64_t SqlConnection::LastInsertId() {
    return static_cast<uint64_t>(Scalar("SELECT LAST_INSERT_ID()").AsInt64());
}

// A text of only whitespace returns without contacting the server. ':name' is not rewritten here;
// the script is sent as written.
void SqlConnection::ExecuteScript(const std::string& sql) {
    bool blank = true;
    for (unsigned char c : sql)
        blank = blank && std::isspace(c);
    if (blank)
        return;
    // Multi-statements are on only for this call. The guard turns them off when leaving, even on a
    // throw, and only after DiscardResults, so no result is still pending at that point.
    if (mysql_set_server_option(FImpl->db, MYSQL_OPTION_MULTI_STATEMENTS_ON) != 0)
        ThrowConnectionError(FImpl->db);
    struct Off {
        MYSQL* db;
        ~Off() { mysql_set_server_option(db, MYSQL_OPTION_MULTI_STATEMENTS_OFF); }
    } off{FImpl->db};
    if (mysql_real_query(FImpl->db, sql.data(), sql.size()) != 0) {
        if (mysql_errno(FImpl->db) == ER_EMPTY_QUERY) // a file of comments only
            return;
        ThrowConnectionError(FImpl->db);
    }
    FImpl->DiscardResults();
}

// ':name' -> '?'; skips quoted text, back-quoted names and comments.
std::string PositionalSql(const std::string& sql, int* placeholderCount) {
    std::string out;
    out.reserve(sql.size());
    // A literal '?' is counted as well, so SQL that mixes '?' and ':name' needs one value for each
    // of them.
    int count = 0;
    size_t n = sql.size();
    auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t i = 0; i < n;) {
        char c = sql[i];
        // Inside single or double quotes a backslash skips the next character; inside back-quotes
        // it does not. A doubled quote such as 'it''s' is read as two adjacent runs and copied
        // unchanged. An unclosed quote runs to the end of the text.
        if (c == '\'' || c == '"' || c == '`') {
            size_t j = i + 1;
            while (j < n && sql[j] != c) {
                if (sql[j] == '\\' && c != '`')
                    ++j;
                ++j;
            }
            j = std::min(j + 1, n);
            out.append(sql, i, j - i);
            i = j;
        } else if (c == '#' ||
                   (c == '-' && i + 2 < n && sql[i + 1] == '-' && std::isspace((unsigned char)sql[i + 2])) ||
                   (c == '-' && i + 2 == n && sql[i + 1] == '-')) {
            // '#' or "--" followed by whitespace, or "--" at the very end, runs to the newline,
            // which stays for the next pass. "x--1" is not a comment.
            size_t j = sql.find('\n', i);
            j = j == std::string::npos ? n : j;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            // An unclosed block comment runs to the end of the text.
            size_t j = sql.find("*/", i + 2);
            j = j == std::string::npos ? n : j + 2;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            // "::" is copied as two colons and never starts a placeholder.
            out += "::";
            i += 2;
        } else if (c == ':' && i + 1 < n && isName(sql[i + 1])) {
            // The name runs over letters, digits and '_'. For example, "id = :id AND n = :n1"
            // becomes "id = ? AND n = ?" with a count of 2, and ":1" is a placeholder too.
            size_t j = i + 1;
            while (j < n && isName(sql[j]))
                ++j;
            out += '?';
            ++count;
            i = j;
        } else {
            if (c == '?')
                ++count;
            out += c;
            ++i;
        }
    }
    // The count is written only when a pointer is given.
    if (placeholderCount)
        *placeholderCount = count;
    return out;
}

} // namespace trondel
