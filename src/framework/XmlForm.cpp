#include "framework/XmlForm.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "framework/Exceptions.h"
#include "framework/TextHelpers.h"

namespace trondel::xmlform {

namespace {

const char* Declaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>";

// Line ends stay as written (a string property holding CR LF comes back with CR LF), and a text
// made only of blanks is kept when it is an element's whole content.
constexpr unsigned ParseOptions = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;

std::string Pad(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// Windows-1252 characters 0x80-0x9F; 0 where the code page has none.
const char16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

struct Reader {
    const std::string& s;
    size_t i = 0;
    bool Digits(int count, int& out) {
        out = 0;
        for (int k = 0; k < count; ++k, ++i) {
            if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i])))
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    }
    bool Take(char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
};

} // namespace

void Parse(pugi::xml_document& doc, const std::string& xml) {
    const std::string text = Declaration + xml;
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), ParseOptions, pugi::encoding_utf8);
    if (!result) {
        const long offset =
            static_cast<long>(result.offset) - static_cast<long>(std::char_traits<char>::length(Declaration));
        throw EXmlParseError(std::string("XML mal formado: ") + result.description() + " (posição " +
                             std::to_string(offset < 0 ? 0 : offset) + ")");
    }
}

std::string ElementValue(const pugi::xml_node& element) {
    std::string text;
    for (const pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
        else
            return Markup(element);
    }
    return text;
}

std::string Markup(const pugi::xml_node& element) {
    std::ostringstream out;
    element.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

std::string FormatDateTime(TDateTime value) {
    std::string text = value.Format("yyyy-mm-dd'T'hh:nn:ss.zzz");
    const int offset = value.UtcOffsetMinutes();
    if (offset == 0)
        return text + "Z";
    const int magnitude = offset < 0 ? -offset : offset;
    return text + (offset < 0 ? "-" : "+") + Pad(magnitude / 60, 2) + ":" + Pad(magnitude % 60, 2);
}

TDateTime ParseDateTime(const std::string& raw) {
    const std::string text = Trim(raw);
    const auto bad = [&] { return EConvertError("\"" + raw + "\" não é uma data e hora XML válida"); };
    Reader r{text};
    int year, month, day, hour = 0, minute = 0, second = 0, msec = 0;
    if (!r.Digits(4, year) || !r.Take('-') || !r.Digits(2, month) || !r.Take('-') || !r.Digits(2, day))
        throw bad();
    if (r.Take('T')) {
        if (!r.Digits(2, hour) || !r.Take(':') || !r.Digits(2, minute))
            throw bad();
        if (r.Take(':') && !r.Digits(2, second))
            throw bad();
        if (r.Take('.')) {
            // Milliseconds from the first digits, rounded on the fourth.
            double fraction = 0, scale = 0.1;
            size_t start = r.i;
            for (; r.i < text.size() && std::isdigit(static_cast<unsigned char>(text[r.i]));
                 ++r.i, scale /= 10)
                fraction += (text[r.i] - '0') * scale;
            if (r.i == start)
                throw bad();
            msec = static_cast<int>(std::lround(fraction * 1000));
        }
    }
    bool hasZone = false;
    int zone = 0;
    if (r.Take('Z')) {
        hasZone = true;
    } else if (r.i < text.size() && (text[r.i] == '+' || text[r.i] == '-')) {
        const int sign = text[r.i++] == '-' ? -1 : 1;
        int zh, zm = 0;
        if (!r.Digits(2, zh))
            throw bad();
        if (r.Take(':') || r.i < text.size()) {
            if (!r.Digits(2, zm))
                throw bad();
        }
        hasZone = true;
        zone = sign * (zh * 60 + zm);
    }
    if (r.i != text.size())
        throw bad();

    if (msec == 1000)
        msec = 999; // a fraction that rounds up to the next second stays in this one
    TDateTime local;
    if (!TDateTime::TryEncodeDateTime(year, month, day, hour, minute, second, msec, local))
        throw bad();
    // Written here with this machine's offset: the fields are the local time as they stand, so the
    // value comes back exactly (also where the zone's offset is not a whole minute).
    if (!hasZone || zone == local.UtcOffsetMinutes())
        return local;
    const double unixDays = local.Value() - 25569.0; // 1970-01-01 in days since 1899-12-30
    return TDateTime::FromUnixSeconds(unixDays * 86400.0 - zone * 60.0);
}

namespace {
char ChosenSeparator = '\0';
} // namespace

void SetDecimalSeparator(char separator) {
    ChosenSeparator = separator;
}

// Not the C library's locale: Qt hands the user's to it, and a file written under a decimal comma
// would not read back elsewhere.
char DecimalSeparator() {
    return ChosenSeparator ? ChosenSeparator : '.';
}

std::string FormatFloat(double value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string text(buf, r.ptr);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') // 1.5E-07, INF, NAN
            c = static_cast<char>(c - 'a' + 'A');
    // The exponent as 1.5E-7 / 1E20, no plus sign and no leading zeros.
    const size_t e = text.find('E');
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        const bool negative = !exponent.empty() && exponent[0] == '-';
        if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+'))
            exponent.erase(0, 1);
        exponent.erase(0, exponent.find_first_not_of('0'));
        text = mantissa + "E" + (negative ? "-" : "") + (exponent.empty() ? "0" : exponent);
    }
    for (char& c : text)
        if (c == '.')
            c = DecimalSeparator();
    return text;
}

double ParseFloat(const std::string& raw) {
    std::string text = Trim(raw);
    const char separator = DecimalSeparator();
    for (char& c : text) {
        if (c == separator)
            c = '.';
        else if (c == '.')
            c = '\x01'; // the other separator is not a number's part here
    }
    if (!text.empty() && text[0] == '+')
        text.erase(0, 1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw EConvertError("\"" + raw + "\" não é um valor de ponto flutuante válido");
    return value;
}

std::string WideToAnsi(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t w : text) {
        const auto c = static_cast<uint32_t>(w);
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (Cp1252High[k] != 0 && Cp1252High[k] == c)
                mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

std::wstring AnsiToWide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 && c < 0xA0)
            out += static_cast<wchar_t>(Cp1252High[c - 0x80] ? Cp1252High[c - 0x80] : c);
        else
            out += static_cast<wchar_t>(c);
    }
    return out;
}

} // namespace trondel::xmlform
