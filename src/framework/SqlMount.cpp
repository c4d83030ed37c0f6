/*
 * Builds one statement from columns added in order. FFields keeps every column name, FParams the
 * values to bind, and FExpressions the columns printed as given text. GetSql walks FFields and
 * prints each column through ValueOf, as ":name" or as its expression. Params walks the same list,
 * so the values line up with the ":name" slots. An update prints FWhere, set beforehand with
 * SetWhere, as its raw last line.
 */
#include "framework/SqlMount.h"

#include <stdexcept>

#include "framework/TextHelpers.h"

namespace trondel {

TSqlMount::TSqlMount(int MountType, const std::string& TableName)
    : FMountType(MountType), FTableName(TableName) {}

// Because the name goes into both lists, adding it twice lists the column twice, and both places
// bind the first parameter of that name.
void TSqlMount::AddParam(const std::string& Name, const Variant& Value, FieldType DataType) {
    FParams.push_back({Name, DataType, Value});
    FFields.push_back(Name);
}

void TSqlMount::AddString(const std::string& Name, const std::string& Value) {
    AddParam(Name, Value, FieldType::String);
}
void TSqlMount::AddInteger(const std::string& Name, int Value) {
    AddParam(Name, Value, FieldType::Integer);
}
void TSqlMount::AddInt64(const std::string& Name, int64_t Value) {
    AddParam(Name, Value, FieldType::Largeint);
}
void TSqlMount::AddCurrency(const std::string& Name, Currency Value) {
    AddParam(Name, Value, FieldType::Currency);
}
void TSqlMount::AddDate(const std::string& Name, TDateTime Value) {
    // The value reaches the server without its declared type, so the time of day goes here.
    AddParam(Name, Value.DateOf(), FieldType::Date);
}
void TSqlMount::AddDateTime(const std::string& Name, TDateTime Value) {
    AddParam(Name, Value, FieldType::DateTime);
}

// An empty Expression leaves the column counted as bound in Params, which gives it a null Variant
// unless a parameter of that name was also added.
void TSqlMount::AddExpression(const std::string& Name, const std::string& Expression) {
    FFields.push_back(Name);
    FExpressions.push_back({Name, Expression, false});
}

// Marked literal so that even an empty Text prints as nothing rather than ":Name". Only the friend
// TSQLMountHelper reaches this private member.
void TSqlMount::AddLiteral(const std::string& Name, const std::string& Text) {
    FFields.push_back(Name);
    FExpressions.push_back({Name, Text, true});
}

std::string TSqlMount::ValueOf(const std::string& Name) const {
    for (const auto& e : FExpressions)
        if (SameText(e.Name, Name))
            return e.Text.empty() && !e.Literal ? ":" + Name : e.Text;
    return ":" + Name;
}

void TSqlMount::CheckWhereAllowed() const {
    if (FMountType == mtInsert)
        throw std::runtime_error("SqlWhere nao permitido para insert.");
}

std::string TSqlMount::Where() const {
    CheckWhereAllowed();
    return FWhere;
}

void TSqlMount::SetWhere(const std::string& Where) {
    CheckWhereAllowed();
    FWhere = Where;
}

// Example: an update of table t with AddString("a", x), AddExpression("b", "now()") and the where
// "where id = 1" gives the lines " update t set ", "a = :a", ",b = now()", "where id = 1". Every
// column after the first is prefixed with a comma.
std::vector<std::string> TSqlMount::GetSql() const {
    if (FFields.empty())
        throw std::runtime_error("Nao ha campos para gerar a instrucao sql.");
    std::vector<std::string> lines;
    if (FMountType == mtUpdate) {
        lines.push_back(" update " + FTableName + " set ");
        for (size_t i = 0; i < FFields.size(); ++i)
            lines.push_back((i ? "," : "") + FFields[i] + " = " + ValueOf(FFields[i]));
        lines.push_back(FWhere);
    } else if (FMountType == mtInsert || FMountType == mtReplace) {
        lines.push_back((FMountType == mtInsert ? "insert into " : "replace into ") + FTableName + " ( ");
        for (size_t i = 0; i < FFields.size(); ++i)
            lines.push_back((i ? "," : "") + FFields[i]);
        lines.push_back(" ) ");
        lines.push_back(" values ( ");
        for (size_t i = 0; i < FFields.size(); ++i)
            lines.push_back((i ? "," : "") + ValueOf(FFields[i]));
        lines.push_back(" ) ");
    } else {
        throw std::runtime_error("SQLMountType inválido.");
    }
    return lines;
}

std::string TSqlMount::GetSqlText() const {
    std::string text;
    for (const auto& line : GetSql())
        text += line + "\r\n";
    return text;
}

const TSqlParam* TSqlMount::FindParam(const std::string& Name) const {
    for (const auto& p : FParams)
        if (SameText(p.Name, Name))
            return &p;
    return nullptr;
}

std::vector<Variant> TSqlMount::Params() const {
    std::vector<Variant> values;
    for (const auto& field : FFields) {
        // A column counts as bound only when ValueOf prints exactly ":" + field. For example,
        // AddExpression("b", "now()") prints "now()" and adds no value, which keeps the values
        // aligned with the placeholders.
        if (ValueOf(field) != ":" + field)
            continue; // a literal expression binds nothing
        const TSqlParam* p = FindParam(field);
        values.push_back(p ? p->Value : Variant());
    }
    return values;
}

const std::vector<Variant>& TSqlMount::DAParams() {
    // Kept in a member so the returned reference stays valid until the next call.
    FDAParams = Params();
    return FDAParams;
}

void TSqlMount::Clear() {
    FParams.clear();
    FExpressions.clear();
    FFields.clear();
}

} // namespace trondel
