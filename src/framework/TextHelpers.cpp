/*
 * Text utilities: ASCII-only trimming and case folding, strict integer parsing, Windows-1252 to
 * UTF-8 conversion, UTF-8 validation, and the cleaning of outside text for display and CSV.
 * SequenciaUtf8 is the one UTF-8 decoder here. PrimeiroByteForaDeUtf8 uses it to find the first
 * bad byte, and SemControle uses it to replace broken sequences. AcrescentaCelulaCsv cleans its
 * text through SemControle before quoting it.
 */
#include "framework/TextHelpers.h"

#include <cstdint>
#include <cstring>

#include <charconv>

#include "framework/DateTime.h"

namespace trondel {

namespace {
// Only these four count as blanks, unlike std::isspace. So Trim keeps vertical tab and form feed,
// and TryStrToInt rejects them.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

// Example: "123.456-78" gives "12345678"; signs and separators are dropped.
std::string SomenteNumeros(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

std::string Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Only A-Z are folded, so "Cliente" and "CLIENTE" match, while "ÁGUA" and "água" differ.
bool SameText(const std::string& a, const std::string& b) {
    return LowerCase(a) == LowerCase(b);
}

bool TryStrToInt(const std::string& text, int& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    // Leading blanks are skipped but trailing ones are not, because the parse must end exactly at
    // the end of the text: " 42" gives 42, while "42 " fails.
    while (b != e && IsBlank(*b))
        ++b;
    // from_chars reads "-" but not "+", so one "+" is dropped only when something other than "-"
    // follows it: "+7" gives 7, while "+-7" and a lone "+" fail.
    if (b != e && *b == '+' && e - b > 1 && b[1] != '-')
        ++b;
    auto r = std::from_chars(b, e, out);
    // An empty or all-blank text fails, and so does a value beyond the range of int, through the
    // error code of from_chars.
    return b != e && r.ec == std::errc() && r.ptr == e;
}

int StrToInt(const std::string& text) {
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError("'" + text + "' não é um valor inteiro válido");
    return v;
}

int StrToIntDef(const std::string& text, int def) {
    int v = 0;
    return TryStrToInt(text, v) ? v : def;
}

char32_t CaractereCp1252(unsigned char byte) {
    // 0x80-0x9F of Windows-1252 (0 where the code page has no character).
    static const char16_t alto[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Only bytes 0x80 to 0x9F need the table; every other byte already equals its Unicode code
    // point.
    return byte >= 0x80 && byte < 0xA0 ? alto[byte - 0x80] : byte;
}

// Example: U+00E9 takes the two-byte branch and gives 0xC3 0xA9.
void AcrescentaUtf8(std::string& r, char32_t u) {
    if (u < 0x80) {
        r += static_cast<char>(u);
    } else if (u < 0x800) {
        r += static_cast<char>(0xC0 | (u >> 6));
        r += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        r += static_cast<char>(0xE0 | (u >> 12));
        r += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        r += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::string Cp1252ParaUtf8(const std::string& texto) {
    std::string r;
    r.reserve(texto.size());
    for (char c : texto) {
        const auto b = static_cast<unsigned char>(c);
        const char32_t u = CaractereCp1252(b);
        AcrescentaUtf8(r, u ? u : b); // an undefined byte passes as the control character of its value
    }
    return r;
}

namespace {
// The length of the well-formed UTF-8 sequence at b[i] (1 for ASCII), or 0 when none starts there; then
// parte is how many bytes the broken sequence spans (its longest start that could have been one,
// at least the first byte), so it is replaced once, not once per byte.
std::size_t SequenciaUtf8(const unsigned char* b, std::size_t n, std::size_t i, std::size_t& parte) {
    parte = 1;
    const unsigned char c = b[i];
    if (c < 0x80)
        return 1;
    std::size_t extra = 0;
    unsigned char min = 0x80, max = 0xBF; // bounds of the second byte
    // Lead bytes 0xC0 and 0xC1 fall to the final branch because they could only start overlong
    // forms. Continuation bytes and 0xF5 and above start nothing either.
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        // The narrowed second-byte bounds reject overlong three-byte forms after 0xE0 and
        // surrogates after 0xED.
        if (c == 0xE0)
            min = 0xA0;
        else if (c == 0xED)
            max = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        // Here the bounds reject overlong four-byte forms after 0xF0 and code points past U+10FFFF
        // after 0xF4.
        if (c == 0xF0)
            min = 0x90;
        else if (c == 0xF4)
            max = 0x8F;
    } else {
        return 0;
    }
    if (i + 1 >= n || b[i + 1] < min || b[i + 1] > max)
        return 0;
    // Example: 0xE2 0x82 0x41 passes the second-byte check and fails at k = 2, so parte becomes 2.
    // The two bytes become one replacement, and 0x41 is read next.
    for (std::size_t k = 2; k <= extra; ++k)
        if (i + k >= n || b[i + k] < 0x80 || b[i + k] > 0xBF) {
            parte = k;
            return 0;
        }
    return extra + 1;
}
} // namespace

std::size_t PrimeiroByteForaDeUtf8(std::string_view d) {
    const auto* b = reinterpret_cast<const unsigned char*>(d.data());
    const std::size_t n = d.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs eight bytes at a time: the check runs over every file of a month.
        if (i + 8 <= n) {
            uint64_t oito;
            std::memcpy(&oito, b + i, 8);
            // The mask tests the high bit of all eight bytes at once; memcpy reads them with no
            // alignment requirement.
            if ((oito & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        std::size_t parte = 0;
        const std::size_t tamanho = SequenciaUtf8(b, n, i, parte);
        if (tamanho == 0)
            return i;
        i += tamanho;
    }
    return std::string_view::npos;
}

std::string SemControle(std::string_view texto, bool quebras) {
    const auto* b = reinterpret_cast<const unsigned char*>(texto.data());
    const std::size_t n = texto.size();
    std::string r;
    r.reserve(n);
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            const bool mantida = quebras && (c == '\t' || c == '\n' || c == '\r');
            r += (c < 0x20 && !mantida) || c == 0x7F ? '?' : static_cast<char>(c);
            ++i;
            continue;
        }
        std::size_t parte = 0;
        const std::size_t tamanho = SequenciaUtf8(b, n, i, parte);
        if (tamanho == 0) {
            r += "\xEF\xBF\xBD"; // U+FFFD
            i += parte;
        } else if (c == 0xC2 && b[i + 1] < 0xA0) { // U+0080 to U+009F: the C1 controls
            r += '?';
            i += tamanho;
        } else {
            r.append(texto.substr(i, tamanho));
            i += tamanho;
        }
    }
    return r;
}

void AcrescentaCelulaCsv(std::string& linha, std::string_view texto, char separador) {
    // Most cells are short plain ASCII: they go in as they are.
    bool simples = true;
    for (char ch : texto) {
        const auto c = static_cast<unsigned char>(ch);
        // Any byte of 0x7F or above also leaves the fast path, so that SemControle can check the
        // non-ASCII text.
        if (c < 0x20 || c >= 0x7F || ch == separador || ch == '"') {
            simples = false;
            break;
        }
    }
    // Example: "-5" counts as a formula and is written with a leading apostrophe, while "a-5" goes
    // in as it is.
    const bool formula = !texto.empty() && (texto[0] == '=' || texto[0] == '+' || texto[0] == '-' ||
                                            texto[0] == '@' || texto[0] == '\t' || texto[0] == '\r');
    if (simples && !formula) {
        linha.append(texto);
        return;
    }
    std::string celula = SemControle(texto, true);
    if (formula)
        celula.insert(0, 1, '\'');
    // Only the separator, a quote or a line break force quotes, so a cleaned cell holding a tab
    // goes in unquoted unless tab is the separator.
    if (celula.find_first_of(std::string{separador, '"', '\r', '\n'}) == std::string::npos) {
        linha.append(celula);
        return;
    }
    linha += '"';
    for (char ch : celula) {
        if (ch == '"')
            linha += '"';
        linha += ch;
    }
    linha += '"';
}

std::string SemSegredo(std::string texto, const std::string& segredo) {
    if (segredo.empty())
        return texto;
    // The empty case returns above because find of an empty string matches at every position, and
    // this loop would never end.
    for (auto p = texto.find(segredo); p != std::string::npos; p = texto.find(segredo, p))
        texto.replace(p, segredo.size(), "***");
    return texto;
}

} // namespace trondel
