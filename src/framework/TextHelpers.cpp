#include "framework/TextHelpers.h"

#include <charconv>

#include "framework/DateTime.h"

namespace trondel {

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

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

bool SameText(const std::string& a, const std::string& b) {
    return LowerCase(a) == LowerCase(b);
}

bool TryStrToInt(const std::string& text, int& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    while (b != e && IsBlank(*b))
        ++b;
    if (b != e && *b == '+' && e - b > 1 && b[1] != '-')
        ++b;
    auto r = std::from_chars(b, e, out);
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

} // namespace trondel
