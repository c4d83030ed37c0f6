/*
 * Turns the rows the MySQL client library returns into Variants for SqlCursor. It handles both
 * paths the library offers: a text-protocol MYSQL_RES whose values arrive as strings, and a
 * prepared statement whose values land in bound buffers. FromText and FromStatement build an Impl,
 * read column types through ColumnOf and fetch at once, so a new cursor is already on its first
 * row or at Eof; Next refills the same row vector. Both paths share the value rules: DECIMAL with
 * at most four decimals becomes Currency, zero dates become null, and BIT becomes a big-endian
 * integer. The destructor releases the result and statement so the connection can take commands
 * again.
 */
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mysql/SqlInternal.h"

namespace trondel {

namespace sqldetail {

namespace {

// Milliseconds in one day; a TIME value becomes this fraction of a TDateTime day.
constexpr int64_t MsPerDay = 86400000;

// Types the statement path reads as characters into a growable buffer; false means a native buffer
// (int64, double, MYSQL_TIME) or none. DECIMAL, BIT, strings and blobs fall to the default and
// count as textual.
bool IsTextual(enum_field_types t) {
    switch (t) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_NULL:
        return false;
    default:
        return true;
    }
}

// DECIMAL text with at most 4 decimals into Currency; false when it does not fit.
bool ParseCurrency(const char* s, unsigned long len, Currency& out) {
    // Works in ten-thousandths: whole digits times 10000 plus up to four decimals padded on the
    // right, so "-12.5" gives raw -125000. The bound on whole keeps whole*10000 plus four decimals
    // inside int64. A fifth decimal or any trailing character refuses the text; an empty text
    // passes as zero.
    unsigned long i = 0;
    bool neg = false;
    if (i < len && (s[i] == '-' || s[i] == '+'))
        neg = s[i++] == '-';
    int64_t whole = 0;
    for (; i < len && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (whole > (INT64_MAX / 10000 - 9) / 10)
            return false;
        whole = whole * 10 + (s[i] - '0');
    }
    int64_t frac = 0;
    int digits = 0;
    if (i < len && s[i] == '.') {
        for (++i; i < len && s[i] >= '0' && s[i] <= '9'; ++i) {
            if (digits == 4)
                return false;
            frac = frac * 10 + (s[i] - '0');
            ++digits;
        }
    }
    if (i != len)
        return false;
    for (; digits < 4; ++digits)
        frac *= 10;
    int64_t raw = whole * 10000 + frac;
    out = Currency::FromRaw(neg ? -raw : raw);
    return true;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS[.ffffff]" or "[-]HHH:MM:SS[.ffffff]".
MYSQL_TIME ParseTemporal(enum_field_types type, const char* s, unsigned long len) {
    MYSQL_TIME t{};
    std::string text(s, len);
    if (type == MYSQL_TYPE_TIME) {
        const char* p = text.c_str();
        // MYSQL_TIME fields are unsigned, so the sign goes into neg and the digits are read after
        // it.
        if (*p == '-') {
            t.neg = 1;
            ++p;
        }
        // Fields sscanf cannot read stay zero, so a date-only text keeps a 00:00:00 clock and an
        // all-zero date stays visible to IsZeroDate.
        std::sscanf(p, "%u:%u:%u", &t.hour, &t.minute, &t.second);
    } else {
        std::sscanf(text.c_str(), "%u-%u-%u %u:%u:%u", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                    &t.second);
    }
    // Fraction digits are cut or padded to six, so ".5" gives 500000 microseconds and ".1234567"
    // gives 123456.
    if (auto dot = text.find('.'); dot != std::string::npos) {
        std::string us = text.substr(dot + 1, 6);
        us.resize(6, '0');
        t.second_part = std::strtoul(us.c_str(), nullptr, 10);
    }
    // FromMysqlTime and IsZeroDate read the fields according to time_type.
    t.time_type = type == MYSQL_TYPE_TIME   ? MYSQL_TIMESTAMP_TIME
                  : type == MYSQL_TYPE_DATE ? MYSQL_TIMESTAMP_DATE
                                            : MYSQL_TIMESTAMP_DATETIME;
    return t;
}

// The server's number text, read with from_chars: strtod would follow the user's locale and stop
// at the point under a decimal comma.
template <class T> T Number(const char* data, unsigned long length) {
    T value{};
    const char* end = data + length;
    // from_chars refuses a leading '+', so it is skipped; text it cannot read leaves the value at
    // zero.
    if (data != end && *data == '+')
        ++data;
    std::from_chars(data, end, value);
    return value;
}

Variant TemporalValue(const MYSQL_TIME& t) {
    // An all-zero date reads as null instead of reaching TryEncodeDateTime, which would make
    // FromMysqlTime throw.
    if (IsZeroDate(t))
        return Variant();
    return Variant(FromMysqlTime(t));
}

} // namespace

MYSQL_TIME ToMysqlTime(TDateTime value, bool dateOnly) {
    const TDateTime::Parts p = value.Decode();
    MYSQL_TIME t{};
    t.year = static_cast<unsigned>(p.year);
    t.month = static_cast<unsigned>(p.month);
    t.day = static_cast<unsigned>(p.day);
    // A date-only value keeps the clock fields at zero.
    if (!dateOnly) {
        t.hour = static_cast<unsigned>(p.hour);
        t.minute = static_cast<unsigned>(p.minute);
        t.second = static_cast<unsigned>(p.second);
        // Milliseconds become microseconds: 250 ms gives second_part 250000.
        t.second_part = static_cast<unsigned long>(p.msec) * 1000;
    }
    t.time_type = dateOnly ? MYSQL_TIMESTAMP_DATE : MYSQL_TIMESTAMP_DATETIME;
    return t;
}

TDateTime FromMysqlTime(const MYSQL_TIME& t) {
    if (t.time_type == MYSQL_TIMESTAMP_TIME) {
        // A TIME becomes a signed day fraction, not a date: 12:00:00 gives 0.5, -06:00:00 gives
        // -0.25, and hours past 24 give more than one day.
        const int64_t ms = ((static_cast<int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 +
                           static_cast<int64_t>(std::llround(t.second_part / 1000.0));
        const double frac = static_cast<double>(ms) / MsPerDay;
        return TDateTime(t.neg ? -frac : frac);
    }
    // Microseconds round to milliseconds but stop at 999, so 999600 gives 999 instead of 1000,
    // which is not a valid millisecond.
    const int msec = std::min(999, static_cast<int>(std::llround(t.second_part / 1000.0)));
    TDateTime value;
    if (!TDateTime::TryEncodeDateTime(static_cast<int>(t.year), static_cast<int>(t.month),
                                      static_cast<int>(t.day), static_cast<int>(t.hour),
                                      static_cast<int>(t.minute), static_cast<int>(t.second), msec, value))
        throw SqlError("Data inválida vinda do servidor: " + std::to_string(t.year) + "-" +
                       std::to_string(t.month) + "-" + std::to_string(t.day));
    return value;
}

bool IsZeroDate(const MYSQL_TIME& t) {
    // TIME values are never zero dates, so 00:00:00 stays a real time.
    return t.time_type != MYSQL_TIMESTAMP_TIME && t.year == 0 && t.month == 0 && t.day == 0;
}

SqlColumn ColumnOf(const MYSQL_FIELD& f) {
    SqlColumn c;
    c.name = f.name ? std::string(f.name, f.name_length) : std::string();
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_YEAR:
        c.type = FieldType::Smallint;
        break;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        c.type = FieldType::Integer;
        break;
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_BIT:
        c.type = FieldType::Largeint;
        break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        // Four decimals is the Currency scale, matching what ValueFromText returns: DECIMAL(10,2)
        // is BCD, DECIMAL(10,6) is Float.
        c.type = f.decimals <= 4 ? FieldType::BCD : FieldType::Float;
        break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        c.type = FieldType::Float;
        break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        c.type = FieldType::Date;
        break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
    // TIME also reports DateTime, since its value is a TDateTime day fraction.
    case MYSQL_TYPE_TIME:
        c.type = FieldType::DateTime;
        break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        c.type = FieldType::Blob;
        break;
    case MYSQL_TYPE_NULL:
        c.type = FieldType::Unknown;
        break;
    default:
        c.type = FieldType::String;
        break;
    }
    return c;
}

// Parses one value from the server's text form. It serves every text-protocol field and the
// string-bound columns of the statement path.
Variant ValueFromText(const MYSQL_FIELD& f, const char* data, unsigned long length) {
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        if (f.flags & UNSIGNED_FLAG)
            return Variant(static_cast<int64_t>(Number<uint64_t>(data, length)));
        return Variant(Number<int64_t>(data, length));
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: {
        Currency c;
        // A DECIMAL that ParseCurrency refuses, such as one with too many digits, falls back to a
        // double.
        if (f.decimals <= 4 && ParseCurrency(data, length, c))
            return Variant(c);
        return Variant(Number<double>(data, length));
    }
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return Variant(Number<double>(data, length));
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIME:
        return TemporalValue(
            ParseTemporal(f.type == MYSQL_TYPE_NEWDATE ? MYSQL_TYPE_DATE : f.type, data, length));
    case MYSQL_TYPE_BIT: {
        uint64_t v = 0;
        // BIT arrives as raw bytes, most significant first: bytes 0x01 0x02 give 258.
        for (unsigned long i = 0; i < length; ++i)
            v = (v << 8) | static_cast<unsigned char>(data[i]);
        return Variant(static_cast<int64_t>(v));
    }
    case MYSQL_TYPE_NULL:
        return Variant();
    default:
        return Variant(std::string(data, length));
    }
}

} // namespace sqldetail

using namespace sqldetail;

SqlCursor::Impl::~Impl() {
    if (stmt) {
        // Closing reads and drops the rows not fetched yet.
        if (result)
            mysql_free_result(result);
        // On the statement path, result holds only the column metadata from
        // mysql_stmt_result_metadata.
        mysql_stmt_close(stmt);
        return;
    }
    if (result)
        mysql_free_result(result); // drains the unread rows of an unbuffered result
    // Further result sets, as a multi-statement text or a procedure call yields, are read and
    // dropped too; the connection takes no new command while they are pending.
    while (db && mysql_more_results(db) && mysql_next_result(db) == 0) {
        if (MYSQL_RES* r = mysql_store_result(db))
            mysql_free_result(r);
    }
}

std::unique_ptr<SqlCursor::Impl> SqlCursor::Impl::FromText(MYSQL* db, MYSQL_RES* result) {
    auto impl = std::make_unique<Impl>();
    impl->db = db;
    impl->result = result;
    // A null result means no result set, so the cursor starts at Eof with no columns.
    if (!result) {
        impl->eof = true;
        return impl;
    }
    unsigned n = mysql_num_fields(result);
    MYSQL_FIELD* fields = mysql_fetch_fields(result);
    for (unsigned i = 0; i < n; ++i)
        impl->columns.push_back(ColumnOf(fields[i]));
    impl->row.resize(n);
    // Fetches at once, so the cursor is on its first row as soon as it exists.
    impl->Fetch();
    return impl;
}

std::unique_ptr<SqlCursor::Impl> SqlCursor::Impl::FromStatement(MYSQL* db, MYSQL_STMT* stmt) {
    auto impl = std::make_unique<Impl>();
    impl->db = db;
    impl->stmt = stmt;
    impl->result = mysql_stmt_result_metadata(stmt);
    if (!impl->result) { // no result set
        impl->eof = true;
        return impl;
    }
    unsigned n = mysql_num_fields(impl->result);
    MYSQL_FIELD* fields = mysql_fetch_fields(impl->result);
    // binds holds each column's storage and bindArray the MYSQL_BIND structs that point into it;
    // both keep n entries so their indexes match the columns.
    impl->binds.resize(n);
    impl->bindArray.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        impl->columns.push_back(ColumnOf(fields[i]));
        Column& c = impl->binds[i];
        c.field = fields[i];
        if (IsTextual(c.field.type)) {
            // Small to start; grows on the first value that does not fit and stays grown.
            unsigned long hint = c.field.length < 4096 ? c.field.length + 1 : 4096;
            // A column whose field length is 10 gets 64 bytes; one whose length is 100000 gets
            // 4096.
            c.buffer.resize(hint < 64 ? 64 : hint);
        }
    }
    impl->row.resize(n);
    impl->BindResult();
    impl->Fetch();
    return impl;
}

// Points each MYSQL_BIND at its Column's storage. This is run again after a buffer grows, because
// the library uses the address and length registered here.
void SqlCursor::Impl::BindResult() {
    for (size_t i = 0; i < binds.size(); ++i) {
        Column& c = binds[i];
        MYSQL_BIND& b = bindArray[i];
        b = MYSQL_BIND{};
        b.is_null = &c.isNull;
        b.length = &c.length;
        b.error = &c.error;
        switch (c.field.type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR:
            // Every integer type is read into one int64 slot, flagged unsigned where the column
            // is.
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &c.integer;
            b.is_unsigned = (c.field.flags & UNSIGNED_FLAG) ? 1 : 0;
            break;
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &c.real;
            break;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIME:
            b.buffer_type = c.field.type == MYSQL_TYPE_NEWDATE ? MYSQL_TYPE_DATE : c.field.type;
            b.buffer = &c.time;
            b.buffer_length = sizeof(c.time);
            break;
        case MYSQL_TYPE_NULL:
            b.buffer_type = MYSQL_TYPE_NULL;
            break;
        default:
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = c.buffer.data();
            b.buffer_length = c.buffer.size();
            break;
        }
    }
    // A result with no columns binds nothing.
    if (!bindArray.empty() && mysql_stmt_bind_result(stmt, bindArray.data()) != 0)
        ThrowStatementError(db, stmt);
}

void SqlCursor::Impl::Fetch() {
    if (eof)
        return;
    errno = 0; // a time-out is told from a lost connection by errno
    if (stmt)
        FetchStatement();
    else
        FetchText();
}

void SqlCursor::Impl::FetchText() {
    MYSQL_ROW r = mysql_fetch_row(result);
    // mysql_fetch_row returns null both at the end and on a failure; only a nonzero mysql_errno
    // makes it an error.
    if (!r) {
        eof = true;
        if (mysql_errno(db) != 0)
            ThrowConnectionError(db);
        return;
    }
    unsigned long* lengths = mysql_fetch_lengths(result);
    MYSQL_FIELD* fields = mysql_fetch_fields(result);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = r[i] ? ValueFromText(fields[i], r[i], lengths[i]) : Variant();
}

void SqlCursor::Impl::FetchStatement() {
    // Buffers grown on the previous row are bound now, before the fetch that uses them.
    if (rebind) {
        BindResult();
        rebind = false;
    }
    int rc = mysql_stmt_fetch(stmt);
    if (rc == MYSQL_NO_DATA) {
        eof = true;
        return;
    }
    // A return of 1 is a failure; eof is set first, so a later Next does not fetch from the failed
    // statement.
    if (rc == 1) {
        eof = true;
        ThrowStatementError(db, stmt);
    }
    if (rc == MYSQL_DATA_TRUNCATED) {
        // A value larger than its buffer: grow the buffer and read that column again, whole. The new
        // buffers are bound before the next row, not now: binding again may clear what this row holds
        // (seen with Connector/C on Windows: the next column read empty).
        for (size_t i = 0; i < binds.size(); ++i) {
            Column& c = binds[i];
            // c.length is the value's whole length as sent, and only textual columns longer than
            // their buffer are read again. For example, a 300-byte text in a 64-byte buffer gets
            // 301 bytes and is fetched again from offset 0.
            if (c.isNull || !IsTextual(c.field.type) || c.length <= c.buffer.size())
                continue;
            c.buffer.resize(c.length + 1);
            MYSQL_BIND& b = bindArray[i];
            b.buffer = c.buffer.data();
            b.buffer_length = c.buffer.size();
            if (mysql_stmt_fetch_column(stmt, &b, static_cast<unsigned>(i), 0) != 0)
                ThrowStatementError(db, stmt);
            rebind = true;
        }
    }
    for (size_t i = 0; i < binds.size(); ++i) {
        Column& c = binds[i];
        if (c.isNull) {
            row[i] = Variant();
            continue;
        }
        // Dispatches on the bound type, not the column type. String-bound columns, DECIMAL and BIT
        // among them, go back through ValueFromText with their field, so they match the values the
        // text path gives.
        switch (bindArray[i].buffer_type) {
        case MYSQL_TYPE_LONGLONG:
            row[i] = Variant(c.integer);
            break;
        case MYSQL_TYPE_DOUBLE:
            row[i] = Variant(c.real);
            break;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIME:
            row[i] = TemporalValue(c.time);
            break;
        case MYSQL_TYPE_NULL:
            row[i] = Variant();
            break;
        default:
            row[i] = ValueFromText(c.field, c.buffer.data(), c.length);
            break;
        }
    }
}

SqlCursor::SqlCursor(std::unique_ptr<Impl> impl) : FImpl(std::move(impl)) {}
SqlCursor::~SqlCursor() = default;

const std::vector<SqlColumn>& SqlCursor::Columns() const {
    return FImpl->columns;
}

bool SqlCursor::Eof() const {
    return FImpl->eof;
}

void SqlCursor::Next() {
    FImpl->Fetch();
}

const std::vector<Variant>& SqlCursor::CurrentRow() const {
    // Reading at Eof throws instead of handing back the last row fetched.
    if (FImpl->eof)
        throw SqlError("Não há registro atual");
    return FImpl->row;
}

} // namespace trondel
