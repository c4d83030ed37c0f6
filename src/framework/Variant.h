#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "framework/Currency.h"
#include "framework/DateTime.h"

namespace trondel {

// Declared data type of a parameter or a column.
enum class FieldType { Unknown, String, WideString, Smallint, Integer, Largeint, Boolean, Float, BCD, Currency, Date,
                       DateTime, Blob };

// A nullable value as it travels between the program and SQL. Text is 8-bit bytes, never transcoded.
class Variant {
public:
    Variant() = default;  // null
    Variant(std::nullptr_t) {}
    Variant(bool v) : FValue(v) {}
    Variant(int v) : FValue(static_cast<int64_t>(v)) {}
    Variant(int64_t v) : FValue(v) {}
    Variant(double v) : FValue(v) {}
    Variant(Currency v) : FValue(v) {}
    Variant(TDateTime v) : FValue(v) {}
    Variant(std::string v) : FValue(std::move(v)) {}
    Variant(const char* v) : FValue(std::string(v)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(FValue); }
    bool IsString() const { return std::holds_alternative<std::string>(FValue); }

    // Conversions in the spirit of the original variants; a null gives 0 / "" / empty date.
    // A text that is not a number throws std::invalid_argument.
    std::string AsString() const;
    int64_t AsInt64() const;
    int AsInteger() const { return static_cast<int>(AsInt64()); }
    double AsDouble() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;

    using Storage = std::variant<std::monostate, bool, int64_t, double, Currency, TDateTime, std::string>;
    const Storage& Raw() const { return FValue; }

    friend bool operator==(const Variant&, const Variant&) = default;

private:
    Storage FValue;
};

}  // namespace trondel
