/*
 * Converts UTF-8 text to latin1, formats cents as decimal money and pads numbers with zeros. It
 * also draws integers, chances, digit strings and base64-shaped strings from a caller-supplied
 * generator.
 */
#include "TextoDemo.h"

#include <stdexcept>
#include <string_view>

namespace trondel::demo {

std::string Latin1(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // Only code points up to 0xFF are kept: C3 A9 becomes 0xE9. The second byte is not
            // checked to be a continuation byte.
            unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            out += cp <= 0xFF ? static_cast<char>(cp) : '?';
            i += 2;
        } else {
            // Three- and four-byte sequences are outside latin1.
            size_t len = (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
            out += '?';
            i += len;
        }
    }
    return out;
}

std::string Dinheiro(int64_t centavos) {
    bool negativo = centavos < 0;
    // Negating in unsigned also works for the most negative value. For example, -5 gives "-0.05".
    uint64_t v = negativo ? 0 - static_cast<uint64_t>(centavos) : static_cast<uint64_t>(centavos);
    std::string frac = std::to_string(v % 100);
    if (frac.size() < 2)
        frac = "0" + frac;
    return (negativo ? "-" : "") + std::to_string(v / 100) + "." + frac;
}

std::string Zeros(int64_t value, int width) {
    std::string s = std::to_string(value);
    // A value longer than width is returned whole.
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s;
}

int Sorteia(Rng& rng, int min, int max) {
    return std::uniform_int_distribution<int>(min, max)(rng);
}

double Uniforme(Rng& rng) {
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
}

bool Chance(Rng& rng, double p) {
    return Uniforme(rng) < p;
}

std::string Digitos(Rng& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('0' + Sorteia(rng, 0, 9));
    return s;
}

std::string Base64Aleatorio(Rng& rng, size_t n) {
    static const char alfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s(n, '=');
    // The last character always stays '='.
    for (size_t i = 0; i + 1 < n; ++i)
        s[i] = alfabeto[Sorteia(rng, 0, 63)];
    // before one '=' only 16 bits of the last group count: its last character has its low two bits
    // clear, or schemas (resNFe's digVal) refuse the value
    if (n >= 2)
        s[n - 2] = alfabeto[std::string_view(alfabeto).find(s[n - 2]) & ~size_t{3}];
    return s;
}

} // namespace trondel::demo
