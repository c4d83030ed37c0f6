#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Variant.h"
#include "mysql/SqlDataSet.h"

namespace trondel {

// A server or client-library failure; what() is the server's own message.
class SqlError : public std::runtime_error {
public:
    SqlError(const std::string& message, unsigned code = 0) : std::runtime_error(message), FCode(code) {}
    unsigned Code() const { return FCode; }

private:
    unsigned FCode;
};

// The server did not answer within one of the connection's time-outs; the connection is lost.
class SqlTimeoutError : public SqlError {
public:
    using SqlError::SqlError;
};

struct ConnectParams {
    std::string host = "localhost";
    unsigned port = 3306;
    std::string database;
    std::string user;
    std::string password; // never logged nor put in messages
    std::string charset = "latin1";
    // Seconds; 0 waits forever. The read time-out is per wait for the server, so it must outlast
    // the longest statement (the fills of a big month), not the whole result.
    unsigned connectTimeoutSeconds = 10;
    unsigned readTimeoutSeconds = 600;
    unsigned writeTimeoutSeconds = 60;
};

// True for the character sets in which no byte of a multi-byte character is a quote or a backslash
// (latin1, cp1252, ascii, utf8, utf8mb3, utf8mb4; any letter case). In the others (gbk, big5, sjis...)
// escaping can be made to swallow a closing quote.
bool IsByteSafeCharset(const std::string& charset);
// What a failed login means and what to do next, in Portuguese, for the usual failures: the server
// down or unreachable, its name not found (CR_UNKNOWN_HOST) or not resolved in time (CR_UNKNOWN_HOST
// timed out), the user or password refused, the database missing, no answer in time. Empty for any
// other error. The connection's own error puts it on a line before the server's text.
std::string ExplicacaoErroConexao(unsigned code, bool timedOut);

// True for the UTF-8 sets (utf8, utf8mb3, utf8mb4; any letter case).
bool IsUtf8Charset(const std::string& charset);

class SqlCursor;

// One login to the server (RAII; auto-commit; matched rows count as affected, CLIENT_FOUND_ROWS).
// SQL texts may use '?' or ':name' placeholders; both are positional, bound in order of appearance.
// A server that does not answer in time raises SqlTimeoutError naming the server and the time-out; the
// connect time-out covers looking the server's name up as well.
class SqlConnection {
public:
    // Connects at once; throws SqlError, also for a character set IsByteSafeCharset refuses.
    explicit SqlConnection(const ConnectParams& params);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    const ConnectParams& Params() const { return FParams; }
    // Texts travel as UTF-8 on this connection (utf8/utf8mb4), not one byte per character.
    bool IsUtf8() const { return IsUtf8Charset(FParams.charset); }
    // A Windows-1252 text of ours as the server takes it on this connection: to compare it with
    // the back office's texts, which the server converts to the connection's character set.
    std::string FromCp1252(const std::string& text) const;

    // Rows affected. Without values the text goes as a plain statement.
    int64_t Execute(const std::string& sql, const std::vector<Variant>& values = {});
    // Whole result in memory (a disconnected copy).
    std::unique_ptr<SqlDataSet> Query(const std::string& sql, const std::vector<Variant>& values = {});
    // Forward-only stream of a large result; the connection is busy until the cursor is gone.
    std::unique_ptr<SqlCursor> Stream(const std::string& sql, const std::vector<Variant>& values = {});
    // First column of the first row; null when there is no row.
    Variant Scalar(const std::string& sql, const std::vector<Variant>& values = {});
    uint64_t LastInsertId();
    // Several statements separated by ';' (schema scripts); results are discarded.
    void ExecuteScript(const std::string& sql);

    struct Impl;

private:
    void Connect(const ConnectParams& params);

    ConnectParams FParams;
    std::unique_ptr<Impl> FImpl;
};

// Rewrites ':name' labels outside quotes and comments into '?'; "::" and ":=" stay as they are.
std::string PositionalSql(const std::string& sql, int* placeholderCount = nullptr);

} // namespace trondel
