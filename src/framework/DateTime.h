#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace trondel {

// The conversion error of dates, times and numbers read from text.
class EConvertError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Local date-time as days since 1899-12-30; the fraction is the time of day; 0 means "empty".
class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : FValue(days) {}

    constexpr double Value() const { return FValue; }
    constexpr bool IsEmpty() const { return FValue == 0.0; }

    // Throw EConvertError (std::invalid_argument) on an invalid date or time.
    static TDateTime EncodeDate(int year, int month, int day);
    static TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
    static TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                    int msec = 0);
    static bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                                  TDateTime& out);
    static TDateTime Now(); // local clock, millisecond precision
    static TDateTime Today();
    static TDateTime FromUnixSeconds(double secondsUtc); // converted to local time

    struct Parts {
        int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
    };
    Parts Decode() const; // rounded to the millisecond
    TDateTime DateOf() const;
    TDateTime TimeOf() const;

    // Delphi-style format: yyyy, yy, mm, dd, hh, nn, ss, zzz; other characters copied.
    std::string Format(const std::string& pattern) const;
    // "dd/mm/yyyy" parsing (the machine's short date format in this product); throws on bad text.
    static TDateTime ParseShortDate(const std::string& text);
    // Local UTC offset at this date-time, in minutes east of UTC.
    int UtcOffsetMinutes() const;

    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.FValue == b.FValue; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.FValue <=> b.FValue; }

private:
    double FValue = 0.0;
};

} // namespace trondel
