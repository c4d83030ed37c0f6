/*
 * Converts Currency to and from decimal text, doing the digit work on integers rather than
 * floating point. ParseDecimal is the one parser: Parse runs it on caller text and FromDouble on
 * the fixed text of a double, so both round the same way. Digits renders a raw count with a chosen
 * number of decimals, and ToString trims while ToFixed rounds before calling it.
 */
#include "framework/Currency.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace trondel {

namespace {

// Exact decimal text to ten-thousandths; digits past the fourth decimal round half away from zero.
bool ParseDecimal(const std::string& text, int64_t& out) {
    size_t i = 0, n = text.size();
    // Only spaces and tabs are trimmed; a sign must come right before the first digit or
    // separator.
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        --n;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    constexpr int64_t limit = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    int digits = 0, decimals = 0;
    bool roundUp = false, separator = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c == '.' || c == ',') {
            if (separator)
                return false;
            separator = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        ++digits;
        // Digits past the fourth decimal are counted but not added, and only the fifth decides
        // rounding: "1.234549" gives 12345, "1.23455" gives 12346.
        if (separator && decimals >= 4) {
            if (decimals++ == 4)
                roundUp = c >= '5';
            continue;
        }
        // Checks value * 10 + digit stays within int64 before doing it.
        if (value > (limit - (c - '0')) / 10)
            return false;
        value = value * 10 + (c - '0');
        if (separator)
            ++decimals;
    }
    // Text with only a sign or separator, such as "-" or ".", has no digits and fails.
    if (digits == 0)
        return false;
    // Scales to exactly four decimals, e.g. "2.5" leaves value 25 with one decimal and becomes
    // 25000.
    for (; decimals < 4; ++decimals) {
        if (value > limit / 10)
            return false;
        value *= 10;
    }
    if (roundUp) {
        if (value == limit)
            return false;
        ++value;
    }
    // Negation cannot overflow, since value never exceeds the int64 maximum.
    out = negative ? -value : value;
    return true;
}

std::string Digits(int64_t raw, int decimals) {
    const bool negative = raw < 0;
    // Unsigned negation gives the int64 minimum a representable magnitude.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    std::string whole = std::to_string(magnitude / 10000);
    std::string frac = std::to_string(magnitude % 10000);
    // Left-pads then truncates, e.g. raw 50 gives "0050", and with two decimals "00".
    frac.insert(0, 4 - frac.size(), '0');
    frac.resize(static_cast<size_t>(decimals));
    std::string out = negative && magnitude != 0 ? "-" : "";
    out += whole;
    if (!frac.empty())
        out += "." + frac;
    return out;
}

} // namespace

Currency Currency::FromDouble(double value) {
    // The bound is about the int64 maximum divided by 10000, so anything below it fits once
    // scaled.
    if (!std::isfinite(value) || std::fabs(value) >= 922337203685477.0)
        throw std::out_of_range("Valor fora da faixa de moeda");
    // The shortest text that reads back as this double: 1.00005 rounds to 1.0001, not down.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    int64_t raw = 0;
    if (res.ec != std::errc() || !ParseDecimal(std::string(buf, res.ptr), raw))
        throw std::out_of_range("Valor fora da faixa de moeda");
    return FromRaw(raw);
}

Currency Currency::Parse(const std::string& text) {
    int64_t raw = 0;
    if (!ParseDecimal(text, raw))
        throw std::invalid_argument("'" + text + "' não é um valor válido");
    return FromRaw(raw);
}

std::string Currency::ToString() const {
    std::string s = Digits(FRaw, 4);
    // Zeros are stripped only while a separator remains, so the zeros of "100" survive.
    while (s.back() == '0' && s.find('.') != std::string::npos)
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string Currency::ToFixed(int decimals) const {
    if (decimals < 0 || decimals > 4)
        throw std::invalid_argument("Casas decimais fora de 0..4");
    int64_t step = 1;
    for (int k = decimals; k < 4; ++k)
        step *= 10;
    int64_t raw = FRaw;
    // The remainder takes FRaw's sign, so both branches round away from zero: FRaw -12350 with 2
    // decimals gives step 100, rest -50, raw -12300, then -12400.
    const int64_t rest = raw % step;
    raw -= rest;
    if (rest * 2 >= step)
        raw += step;
    else if (rest * 2 <= -step)
        raw -= step;
    return Digits(raw, decimals);
}

} // namespace trondel
