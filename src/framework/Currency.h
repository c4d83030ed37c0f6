#pragma once

#include <cstdint>
#include <string>

namespace trondel {

// Money: a 64-bit count of ten-thousandths, exact in decimal.
class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency FromRaw(int64_t tenThousandths) {
        Currency c;
        c.FRaw = tenThousandths;
        return c;
    }
    static Currency FromDouble(double value);  // rounded half away from zero to 4 places
    // Decimal text with '.' (or ',') as separator and up to 4 decimals; throws std::invalid_argument.
    static Currency Parse(const std::string& text);

    constexpr int64_t Raw() const { return FRaw; }
    double ToDouble() const { return static_cast<double>(FRaw) / 10000.0; }
    // General form: no trailing zeros, '.' as separator ("1234.5", "0", "-0.05").
    std::string ToString() const;
    // Fixed number of decimals (0..4), rounded half away from zero, '.' as separator.
    std::string ToFixed(int decimals) const;

    friend constexpr Currency operator+(Currency a, Currency b) { return FromRaw(a.FRaw + b.FRaw); }
    friend constexpr Currency operator-(Currency a, Currency b) { return FromRaw(a.FRaw - b.FRaw); }
    friend constexpr Currency operator-(Currency a) { return FromRaw(-a.FRaw); }
    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    int64_t FRaw = 0;
};

}  // namespace trondel
