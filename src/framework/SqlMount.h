#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Currency.h"
#include "framework/DateTime.h"
#include "framework/Variant.h"

namespace trondel {

// One input parameter of a built statement.
struct TSqlParam {
    std::string Name;
    FieldType DataType = FieldType::Unknown;
    Variant Value;
};

// Builds the INSERT, REPLACE or UPDATE text of one table from columns in order, each bound as
// the parameter ":column" or given as a literal SQL expression.
class TSqlMount {
public:
    static constexpr int mtUpdate = 0;
    static constexpr int mtInsert = 1;
    static constexpr int mtReplace = 2;

    TSqlMount(int MountType, const std::string& TableName);

    int MountType() const { return FMountType; }
    const std::string& TableName() const { return FTableName; }

    void AddParam(const std::string& Name, const Variant& Value, FieldType DataType);
    void AddString(const std::string& Name, const std::string& Value);
    void AddInteger(const std::string& Name, int Value);
    void AddInt64(const std::string& Name, int64_t Value);
    void AddCurrency(const std::string& Name, Currency Value);
    void AddDate(const std::string& Name, TDateTime Value);
    void AddDateTime(const std::string& Name, TDateTime Value);
    // The column gets Expression as written; no parameter. An empty expression prints ":Name".
    void AddExpression(const std::string& Name, const std::string& Expression);

    // The stored expression of Name (first match, ignoring case) when not empty, else ":" + Name.
    std::string ValueOf(const std::string& Name) const;

    // The raw last line of an update, "where" included. Refused on an insert; a replace keeps it unprinted.
    std::string Where() const;
    void SetWhere(const std::string& Where);

    // Raises when there is no column or the kind is not 0, 1 or 2.
    std::vector<std::string> GetSql() const;
    // The lines of GetSql, each followed by CR LF.
    std::string GetSqlText() const;

    // Values to bind, in the order the statement text refers to ":name" (the first parameter of that
    // name, ignoring case, as named binding would pick it; null when no parameter has that name).
    std::vector<Variant> Params() const;
    // The same values for the second connection; refilled on every call.
    const std::vector<Variant>& DAParams();
    // Every parameter as added: name, type, value.
    const std::vector<TSqlParam>& ParamList() const { return FParams; }
    const std::vector<std::string>& Fields() const { return FFields; }

    // Forgets columns, parameters and expressions; table, kind and WHERE stay.
    void Clear();

private:
    friend class TSQLMountHelper;
    struct Expression {
        std::string Name, Text;
        bool Literal = false; // printed as it stands, even when empty
    };
    void AddLiteral(const std::string& Name, const std::string& Text);
    void CheckWhereAllowed() const;
    const TSqlParam* FindParam(const std::string& Name) const;

    int FMountType;
    std::string FTableName;
    std::string FWhere;
    std::vector<std::string> FFields;
    std::vector<Expression> FExpressions;
    std::vector<TSqlParam> FParams;
    std::vector<Variant> FDAParams;
};

} // namespace trondel
