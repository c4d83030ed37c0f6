/*
 * Implements TDateTime as a day count held in a double, the whole part the date and the fraction
 * the time of day. Calendar dates go to and from days since 1970-01-01 through DaysFromCivil and
 * CivilFromDays, then are shifted by Epoch into the type's own base. Decode splits a value back
 * into parts and underlies DateOf, TimeOf, Format, ParseShortDate's century choice and
 * UtcOffsetMinutes. Now and FromUnixSeconds build their values from a std::tm returned by the
 * platform function HoraLocal, and the offset comes from DeslocamentoUtc.
 */
#include "framework/DateTime.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "plataforma/Relogio.h"

namespace trondel {

namespace {

constexpr double MsPerDay = 86400000.0;

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Leap years are divisible by 4 except centuries not divisible by 400 (2000 leap, 1900 not);
    // ValidDate tests m first, so from there the table is never read out of range.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts years from March so the leap day ends the year; eras are 400-year blocks of 146097
    // days.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    // The inverse of DaysFromCivil: mp 0 is March, so mp 10 and 11 map to January and February of
    // the following year.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// 1899-12-30 in days since 1970-01-01. Constant-initialised, so dates made by static objects of
// other files (before this file's dynamic initialisation) are right too.
constexpr int64_t Epoch = DaysFromCivil(1899, 12, 30);

bool ValidDate(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}
bool ValidTime(int h, int n, int s, int ms) {
    return h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60 && ms >= 0 && ms < 1000;
}

double DateValue(int y, int m, int d) {
    return static_cast<double>(DaysFromCivil(y, m, d) - Epoch);
}
double TimeValue(int h, int n, int s, int ms) {
    // Milliseconds over the day's total, e.g. 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    return (((h * 60 + n) * 60 + s) * 1000 + ms) / MsPerDay;
}

// Dates before the epoch keep the time as a positive fraction below the day (Delphi's convention).
double Combine(double date, double time) {
    // E.g. date -1 with time 0.25 gives -1.25, not -0.75.
    return date >= 0 ? date + time : date - time;
}

std::string Pad(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

TDateTime FromTm(const std::tm& t, int ms) {
    // std::tm counts years from 1900 and months from 0.
    return TDateTime(Combine(DateValue(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                             TimeValue(t.tm_hour, t.tm_min, t.tm_sec, ms)));
}

} // namespace

TDateTime TDateTime::EncodeDate(int year, int month, int day) {
    if (!ValidDate(year, month, day))
        throw EConvertError("Data inválida: " + Pad(year, 4) + "-" + Pad(month, 2) + "-" + Pad(day, 2));
    return TDateTime(DateValue(year, month, day));
}

TDateTime TDateTime::EncodeTime(int hour, int minute, int second, int msec) {
    if (!ValidTime(hour, minute, second, msec))
        throw EConvertError("Hora inválida: " + Pad(hour, 2) + ":" + Pad(minute, 2) + ":" + Pad(second, 2));
    return TDateTime(TimeValue(hour, minute, second, msec));
}

TDateTime TDateTime::EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                    int msec) {
    TDateTime out;
    // On failure out is never returned: one of the two calls below throws, since they repeat
    // exactly the checks TryEncodeDateTime made.
    if (!TryEncodeDateTime(year, month, day, hour, minute, second, msec, out)) {
        EncodeDate(year, month, day); // raises the date's own message when the date is the fault
        EncodeTime(hour, minute, second, msec);
    }
    return out;
}

bool TDateTime::TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                                  TDateTime& out) {
    if (!ValidDate(year, month, day) || !ValidTime(hour, minute, second, msec))
        return false;
    out = TDateTime(Combine(DateValue(year, month, day), TimeValue(hour, minute, second, msec)));
    return true;
}

TDateTime TDateTime::Now() {
    using namespace std::chrono;
    const auto agora = time_point_cast<milliseconds>(system_clock::now());
    const auto segundos = floor<seconds>(agora);
    // The whole seconds go through HoraLocal and the millisecond remainder is added back, e.g.
    // 12.345 s past a minute gives 345.
    return FromTm(HoraLocal(system_clock::to_time_t(segundos)), static_cast<int>((agora - segundos).count()));
}

TDateTime TDateTime::Today() {
    return Now().DateOf();
}

TDateTime TDateTime::FromUnixSeconds(double secondsUtc) {
    // Floor rather than trunc keeps ms non-negative before 1970, e.g. -1.25 s gives whole -2 and
    // ms 750; rounding up to 1000 carries into the next second.
    double whole = std::floor(secondsUtc);
    int ms = static_cast<int>(std::llround((secondsUtc - whole) * 1000.0));
    if (ms >= 1000) {
        whole += 1;
        ms -= 1000;
    }
    return FromTm(HoraLocal(static_cast<std::time_t>(whole)), ms);
}

TDateTime::Parts TDateTime::Decode() const {
    Parts p;
    // The date is the truncated whole part and the time the absolute fraction, matching Combine,
    // e.g. -1.25 gives day -1 and 06:00.
    double days = std::trunc(FValue);
    int64_t ms = std::llround(std::fabs(FValue - days) * MsPerDay);
    int64_t day = static_cast<int64_t>(days);
    if (ms >= static_cast<int64_t>(MsPerDay)) { // rounding reached midnight
        ms -= static_cast<int64_t>(MsPerDay);
        day += FValue >= 0 ? 1 : -1;
    }
    // Adds Epoch back to reach the 1970 base that CivilFromDays expects.
    CivilFromDays(day + Epoch, p.year, p.month, p.day);
    p.msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    p.second = static_cast<int>(ms % 60);
    ms /= 60;
    p.minute = static_cast<int>(ms % 60);
    p.hour = static_cast<int>(ms / 60);
    return p;
}

TDateTime TDateTime::DateOf() const {
    Parts p = Decode();
    return TDateTime(DateValue(p.year, p.month, p.day));
}

TDateTime TDateTime::TimeOf() const {
    Parts p = Decode();
    // Rebuilt from decoded parts, so the time of a date before the epoch comes back as a positive
    // fraction.
    return TDateTime(TimeValue(p.hour, p.minute, p.second, p.msec));
}

std::string TDateTime::Format(const std::string& pattern) const {
    const Parts p = Decode();
    std::string out;
    // Compares case-insensitively against lowercase tokens, so "YYYY" and "yyyy" both print the
    // year.
    auto at = [&](size_t i, const char* token) {
        for (size_t k = 0; token[k]; ++k)
            if (i + k >= pattern.size() ||
                std::tolower(static_cast<unsigned char>(pattern[i + k])) != token[k])
                return false;
        return true;
    };
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        // An unclosed quote copies the rest of the pattern.
        if (c == '"' || c == '\'') { // quoted text is copied as it stands
            size_t end = pattern.find(c, i + 1);
            if (end == std::string::npos)
                end = pattern.size();
            out += pattern.substr(i + 1, end - i - 1);
            i = end + 1;
        } else if (at(i, "yyyy")) {
            out += Pad(p.year, 4), i += 4;
        } else if (at(i, "yy")) {
            out += Pad(p.year % 100, 2), i += 2;
        } else if (at(i, "mm")) {
            out += Pad(p.month, 2), i += 2;
        } else if (at(i, "dd")) {
            out += Pad(p.day, 2), i += 2;
        } else if (at(i, "hh")) {
            out += Pad(p.hour, 2), i += 2;
        } else if (at(i, "nn")) {
            out += Pad(p.minute, 2), i += 2;
        } else if (at(i, "ss")) {
            out += Pad(p.second, 2), i += 2;
        } else if (at(i, "zzz")) {
            out += Pad(p.msec, 3), i += 3;
        } else {
            // Any other character, including a lone y or m, is copied as it stands.
            out += c, ++i;
        }
    }
    return out;
}

TDateTime TDateTime::ParseShortDate(const std::string& text) {
    const std::string bad = "'" + text + "' não é uma data válida";
    // Parts are day, month, year in that order, separated by '/'.
    int part[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    while (n > i && text[n - 1] == ' ')
        --n;
    for (int k = 0; k < 3; ++k) {
        // At most five digits per part are read, so an overlong part fails a later separator or
        // digit-count check instead of overflowing int.
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i])) && digits[k] < 5) {
            part[k] = part[k] * 10 + (text[i] - '0');
            ++digits[k], ++i;
        }
        if (digits[k] == 0)
            throw EConvertError(bad);
        if (k < 2) {
            if (i >= n || text[i] != '/')
                throw EConvertError(bad);
            ++i;
        }
    }
    // Day and month take one or two digits, the year up to four, with nothing left after it.
    if (i != n || digits[0] > 2 || digits[1] > 2 || digits[2] > 4)
        throw EConvertError(bad);
    int year = part[2];
    // The result lands in (now - 50, now + 50]: for a current year of 2030, "85" gives 2085, above
    // 2080, so 1985; "30" gives 2030.
    if (digits[2] <= 2) { // two-digit years fall within 50 years of now
        const int now = Today().Decode().year;
        year += now / 100 * 100;
        if (year > now + 50)
            year -= 100;
        else if (year <= now - 50)
            year += 100;
    }
    // Also rejects day 31 in a 30-day month and 29 February outside leap years.
    if (!ValidDate(year, part[1], part[0]))
        throw EConvertError(bad);
    return TDateTime(DateValue(year, part[1], part[0]));
}

int TDateTime::UtcOffsetMinutes() const {
    const Parts p = Decode();
    // mktime reads these fields as local time and decides daylight saving itself because tm_isdst
    // is -1; milliseconds are dropped.
    std::tm t{};
    t.tm_year = p.year - 1900;
    t.tm_mon = p.month - 1;
    t.tm_mday = p.day;
    t.tm_hour = p.hour;
    t.tm_min = p.minute;
    t.tm_sec = p.second;
    t.tm_isdst = -1;
    const std::time_t instante = mktime(&t);
    // When mktime cannot represent the time, the offset is reported as 0.
    if (instante == static_cast<std::time_t>(-1))
        return 0;
    return static_cast<int>(DeslocamentoUtc(instante) / 60);
}

} // namespace trondel
