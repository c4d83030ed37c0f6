#include "framework/SqlMountHelper.h"

#include <charconv>

namespace trondel {

namespace {

// Quotes doubled as the statement form asks; backslashes and NUL escaped too, since the server
// reads a backslash inside quotes as an escape and a trailing one would end the literal early.
std::string QuotedText(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "''";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out + "'";
}

std::string Literal(const TSqlParam& p) {
    const Variant& v = p.Value;
    switch (p.DataType) {
    case FieldType::String:
    case FieldType::WideString:
        return QuotedText(v.AsString());
    case FieldType::Float:
    case FieldType::BCD: {
        // to_chars, not printf: a decimal comma from the user's locale would break the statement.
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.AsDouble(), std::chars_format::fixed, 2);
        return std::string(buf, r.ptr);
    }
    case FieldType::Currency:
        return v.AsCurrency().ToString();
    case FieldType::Date:
        return "\"" + v.AsDateTime().Format("yyyy-mm-dd") + "\"";
    case FieldType::DateTime:
        return "\"" + v.AsDateTime().Format("yyyy-mm-dd hh:nn:ss") + "\"";
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
        // A text under a numeric type must be a number; it is never spliced in as it stands.
        return v.IsNull() ? "" : std::to_string(v.AsInt64());
    default:
        return v.IsString() ? QuotedText(v.AsString()) : v.AsString();
    }
}

} // namespace

std::string TSQLMountHelper::ToLiteralSql(const TSqlMount& Mount) {
    TSqlMount literal(Mount.MountType(), Mount.TableName());
    for (const auto& p : Mount.ParamList())
        literal.AddLiteral(p.Name, Literal(p)); // a null number prints nothing, not ":name"
    const std::string where = Mount.MountType() == TSqlMount::mtInsert ? "" : Mount.Where();
    if (!where.empty())
        literal.SetWhere(where);
    return literal.GetSqlText();
}

} // namespace trondel
