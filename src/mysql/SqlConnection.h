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

struct ConnectParams {
    std::string host = "localhost";
    unsigned port = 3306;
    std::string database;
    std::string user;
    std::string password; // never logged nor put in messages
    std::string charset = "latin1";
    unsigned connectTimeoutSeconds = 10;
};

class SqlCursor;

// One login to the server (RAII; auto-commit; matched rows count as affected, CLIENT_FOUND_ROWS).
// SQL texts may use '?' or ':name' placeholders; both are positional, bound in order of appearance.
class SqlConnection {
public:
    explicit SqlConnection(const ConnectParams& params); // connects at once; throws SqlError
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    const ConnectParams& Params() const { return FParams; }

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
    ConnectParams FParams;
    std::unique_ptr<Impl> FImpl;
};

// Rewrites ':name' labels outside quotes and comments into '?'; "::" and ":=" stay as they are.
std::string PositionalSql(const std::string& sql, int* placeholderCount = nullptr);

} // namespace trondel
