#pragma once

// Pieces shared by the connection and the cursor; not for use outside src/mysql.

#include <mysql.h>

#include <memory>
#include <string>
#include <vector>

#include "mysql/SqlConnection.h"
#include "mysql/SqlDataSet.h"

namespace trondel::sqldetail {

// TDateTime (days since 1899-12-30, local time) <-> calendar parts.
MYSQL_TIME ToMysqlTime(TDateTime value, bool dateOnly);
TDateTime FromMysqlTime(const MYSQL_TIME& t);
bool IsZeroDate(const MYSQL_TIME& t);

// Column shape from the server's field metadata.
SqlColumn ColumnOf(const MYSQL_FIELD& field);
// A value sent as text (text protocol, or DECIMAL in either protocol) typed by its field.
Variant ValueFromText(const MYSQL_FIELD& field, const char* data, unsigned long length);

// What the connection was waiting for when a call failed: names the time-out that ran out.
enum class Wait { Connect, Read, Write };

// Call right after the failing client call (they look at errno): a time-out raises SqlTimeoutError
// naming the server and the time-out, anything else SqlError with the client's own message.
[[noreturn]] void ThrowConnectionError(MYSQL* db, Wait wait = Wait::Read);
[[noreturn]] void ThrowStatementError(MYSQL* db, MYSQL_STMT* stmt);

// One prepared statement with its bound parameters; closes itself.
class Statement {
public:
    Statement(MYSQL* db, const std::string& sql, const std::vector<Variant>& values);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    MYSQL_STMT* Handle() const { return FStmt; }
    MYSQL_STMT* Release() {
        MYSQL_STMT* s = FStmt;
        FStmt = nullptr;
        return s;
    }

private:
    [[noreturn]] void Fail();
    MYSQL* FDb;
    MYSQL_STMT* FStmt = nullptr;
};

} // namespace trondel::sqldetail

namespace trondel {

// The cursor reads either an unbuffered text result or an unbuffered prepared statement result.
struct SqlCursor::Impl {
    struct Column {
        MYSQL_FIELD field{};
        std::string buffer; // text and decimal columns; grows to the largest value seen
        int64_t integer = 0;
        double real = 0;
        MYSQL_TIME time{};
        unsigned long length = 0;
        my_bool isNull = 0;
        my_bool error = 0;
    };

    MYSQL* db = nullptr;
    MYSQL_RES* result = nullptr; // the result (text protocol) or the statement's metadata
    MYSQL_STMT* stmt = nullptr;  // null for the text protocol
    std::vector<SqlColumn> columns;
    std::vector<Column> binds; // prepared only
    std::vector<MYSQL_BIND> bindArray;
    std::vector<Variant> row;
    bool eof = false;
    bool rebind = false; // a buffer grew: bind the columns again before the next row

    ~Impl();
    static std::unique_ptr<Impl> FromText(MYSQL* db, MYSQL_RES* result);
    static std::unique_ptr<Impl> FromStatement(MYSQL* db, MYSQL_STMT* stmt);
    void Fetch();

private:
    void FetchText();
    void FetchStatement();
    void BindResult();
};

} // namespace trondel
