/*
 * Converts a Variant's held value to text, integer, float, Currency, date or boolean. Each As
 * method visits the stored alternative with an Overload holding one lambda per type. Null gives
 * zero, an empty text or an empty date. Text is parsed by local helpers that trim it and accept a
 * leading "+", and failures raise EConvertError through NotA.
 */
#include "framework/Variant.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace trondel {

namespace {

// Merges the lambdas into one callable whose overloads std::visit chooses by the held type. The
// deduction guide lets Overload{...} be written without template arguments.
template <class... Ts> struct Overload : Ts... { using Ts::operator()...; };
template <class... Ts> Overload(Ts...) -> Overload<Ts...>;

// Uses std::isspace, so unlike the framework's Trim it also strips vertical tab and form feed.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Marked noreturn so a lambda that ends in NotA needs no return after it.
[[noreturn]] void NotA(const std::string& text, const char* what) {
    throw EConvertError("'" + text + "' não é " + what + " válido");
}

bool TryInt(const std::string& text, int64_t& out) {
    const std::string t = Trim(text);
    const char* b = t.data();
    const char* e = b + t.size();
    // from_chars does not take "+", so one is skipped: " +12 " gives 12.
    if (b != e && *b == '+')
        ++b;
    auto r = std::from_chars(b, e, out);
    return b != e && r.ec == std::errc() && r.ptr == e;
}

bool TryFloat(const std::string& text, double& out) {
    std::string t = Trim(text);
    // A decimal comma is read as a point, so "1,5" gives 1.5, but "1.234,5" becomes "1.234.5" and
    // fails.
    for (char& c : t)
        if (c == ',')
            c = '.';
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+')
        ++b;
    auto r = std::from_chars(b, e, out);
    return b != e && r.ec == std::errc() && r.ptr == e;
}

// Reads "dd/mm/yyyy[ hh:nn[:ss]]" or "yyyy-mm-dd[ hh:nn:ss]" (the database's form).
bool TryDateTime(const std::string& text, TDateTime& out) {
    const std::string t = Trim(text);
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, used = 0;
    // Year-first is tried before day-first. On "12/05/2024" the first scan reads one field and
    // stops at "/", so the second scan takes it.
    if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &used) == 3 ||
        (std::sscanf(t.c_str(), "%2d/%2d/%4d%n", &d, &m, &y, &used) == 3)) {
        std::string rest = Trim(t.substr(static_cast<size_t>(used)));
        if (!rest.empty()) {
            int consumed = 0;
            // consumed is set after the minutes and again after the seconds. So "hh:nn" and
            // "hh:nn:ss" both match the whole rest, while "10:30:" leaves one character and fails.
            int got = std::sscanf(rest.c_str(), "%2d:%2d%n:%2d%n", &h, &n, &consumed, &s, &consumed);
            if (got < 2 || static_cast<size_t>(consumed) != rest.size())
                return false;
        }
        return TDateTime::TryEncodeDateTime(y, m, d, h, n, s, 0, out);
    }
    return false;
}

// Always with a point: this text ends up in SQL and files, whatever the user's locale.
std::string FloatText(double v) {
    char buf[64];
    // Precision 15 in general format: 0.1 prints "0.1", and 1e20 prints "1e+20".
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return std::string(buf, r.ptr);
}

} // namespace

std::string Variant::AsString() const {
    return std::visit(Overload{
                          [](std::monostate) { return std::string(); },
                          [](bool v) { return std::string(v ? "True" : "False"); },
                          [](int64_t v) { return std::to_string(v); },
                          [](double v) { return FloatText(v); },
                          [](Currency v) { return v.ToString(); },
                          [](TDateTime v) {
                              // A date with no time of day prints without the time part.
                              return v.TimeOf().Value() == 0.0 ? v.Format("dd/mm/yyyy")
                                                               : v.Format("dd/mm/yyyy hh:nn:ss");
                          },
                          [](const std::string& v) { return v; },
                      },
                      FValue);
}

int64_t Variant::AsInt64() const {
    return std::visit(Overload{
                          [](std::monostate) -> int64_t { return 0; },
                          [](bool v) -> int64_t { return v ? 1 : 0; },
                          [](int64_t v) { return v; },
                          [](double v) { return static_cast<int64_t>(std::nearbyint(v)); },
                          [](Currency v) { return static_cast<int64_t>(std::nearbyint(v.ToDouble())); },
                          [](TDateTime v) { return static_cast<int64_t>(std::nearbyint(v.Value())); },
                          [](const std::string& v) {
                              int64_t i = 0;
                              double d = 0;
                              // Integer text is read first so large values keep full precision.
                              // "2,6" then goes through TryFloat and gives 3, while "inf" is
                              // refused by the isfinite check.
                              if (TryInt(v, i))
                                  return i;
                              if (TryFloat(v, d) && std::isfinite(d))
                                  return static_cast<int64_t>(std::nearbyint(d));
                              NotA(v, "um número inteiro");
                          },
                      },
                      FValue);
}

double Variant::AsDouble() const {
    return std::visit(Overload{
                          [](std::monostate) { return 0.0; },
                          [](bool v) { return v ? 1.0 : 0.0; },
                          [](int64_t v) { return static_cast<double>(v); },
                          [](double v) { return v; },
                          [](Currency v) { return v.ToDouble(); },
                          [](TDateTime v) { return v.Value(); },
                          [](const std::string& v) {
                              double d = 0;
                              if (!TryFloat(v, d))
                                  NotA(v, "um número");
                              return d;
                          },
                      },
                      FValue);
}

Currency Variant::AsCurrency() const {
    return std::visit(Overload{
                          [](std::monostate) { return Currency(); },
                          [](bool v) { return Currency::FromRaw(v ? 10000 : 0); },
                          [](int64_t v) { return Currency::FromRaw(v * 10000); },
                          [](double v) { return Currency::FromDouble(v); },
                          [](Currency v) { return v; },
                          [](TDateTime v) { return Currency::FromDouble(v.Value()); },
                          [](const std::string& v) {
                              try {
                                  return Currency::Parse(v);
                              } catch (const std::invalid_argument&) {
                                  NotA(v, "um valor");
                              }
                          },
                      },
                      FValue);
}

TDateTime Variant::AsDateTime() const {
    return std::visit(Overload{
                          [](std::monostate) { return TDateTime(); },
                          [](bool v) { return TDateTime(v ? 1.0 : 0.0); },
                          [](int64_t v) { return TDateTime(static_cast<double>(v)); },
                          [](double v) { return TDateTime(v); },
                          [](Currency v) { return TDateTime(v.ToDouble()); },
                          [](TDateTime v) { return v; },
                          [](const std::string& v) {
                              TDateTime out;
                              if (!TryDateTime(v, out))
                                  NotA(v, "uma data");
                              return out;
                          },
                      },
                      FValue);
}

bool Variant::AsBoolean() const {
    // Text is matched against "true" and "false", ignoring case and blanks, before it is read as a
    // number: " TRUE " gives true, "0,0" gives false and "2" gives true.
    if (const auto* s = std::get_if<std::string>(&FValue)) {
        std::string t = Trim(*s);
        for (char& c : t)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (t == "true")
            return true;
        if (t == "false")
            return false;
        double d = 0;
        if (!TryFloat(t, d))
            NotA(*s, "um valor lógico");
        return d != 0;
    }
    // Every other type goes through AsDouble, so null is false and any nonzero number, Currency or
    // date is true.
    return AsDouble() != 0;
}

} // namespace trondel
