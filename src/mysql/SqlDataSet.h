#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Variant.h"

namespace trondel {

struct SqlColumn {
    std::string name;
    FieldType type = FieldType::Unknown;
};

// Read access to one field of the current row.
class SqlField {
public:
    SqlField(const SqlColumn* column, const Variant* value) : FColumn(column), FValue(value) {}
    const std::string& Name() const { return FColumn->name; }
    FieldType Type() const { return FColumn->type; }
    bool IsNull() const { return FValue->IsNull(); }
    const Variant& Value() const { return *FValue; }
    std::string AsString() const { return FValue->AsString(); }
    int AsInteger() const { return FValue->AsInteger(); }
    int64_t AsInt64() const { return FValue->AsInt64(); }
    double AsFloat() const { return FValue->AsDouble(); }
    Currency AsCurrency() const { return FValue->AsCurrency(); }
    TDateTime AsDateTime() const { return FValue->AsDateTime(); }

private:
    const SqlColumn* FColumn;
    const Variant* FValue;
};

// Shared shape of an in-memory result and a stream: a current row, moved with Next.
class SqlRowSource {
public:
    virtual ~SqlRowSource() = default;
    virtual const std::vector<SqlColumn>& Columns() const = 0;
    virtual bool Eof() const = 0;
    virtual void Next() = 0;
    // Field of the current row; name lookup ignores case; an unknown name throws SqlError.
    SqlField FieldByName(const std::string& name) const;
    SqlField Field(size_t index) const;
    int ColumnIndex(const std::string& name) const; // -1 when absent

protected:
    virtual const std::vector<Variant>& CurrentRow() const = 0;
};

// A disconnected copy of a whole result. A default-made one is closed: no columns, no rows.
class SqlDataSet : public SqlRowSource {
public:
    SqlDataSet() = default;
    SqlDataSet(std::vector<SqlColumn> columns, std::vector<std::vector<Variant>> rows);
    bool Active() const { return FActive; }
    const std::vector<SqlColumn>& Columns() const override { return FColumns; }
    size_t RecordCount() const { return FRows.size(); }
    bool IsEmpty() const { return FRows.empty(); }
    void First() { FPos = 0; }
    bool Eof() const override { return FPos >= FRows.size(); }
    void Next() override { ++FPos; }
    size_t RecNo() const { return FPos; }
    void MoveTo(size_t row) { FPos = row; }
    const std::vector<Variant>& Row(size_t row) const { return FRows.at(row); }

protected:
    const std::vector<Variant>& CurrentRow() const override;
    // Takes over another result (opening) or forgets the current one (closing).
    void Assign(SqlDataSet&& other);
    void Clear();

private:
    std::vector<SqlColumn> FColumns;
    std::vector<std::vector<Variant>> FRows;
    size_t FPos = 0;
    bool FActive = false;
};

// A forward-only stream; holds one row at a time.
class SqlCursor : public SqlRowSource {
public:
    struct Impl;
    explicit SqlCursor(std::unique_ptr<Impl> impl);
    ~SqlCursor() override;
    const std::vector<SqlColumn>& Columns() const override;
    bool Eof() const override;
    void Next() override;

protected:
    const std::vector<Variant>& CurrentRow() const override;

private:
    std::unique_ptr<Impl> FImpl;
};

} // namespace trondel
