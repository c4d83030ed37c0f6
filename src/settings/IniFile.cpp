/*
 * Parses INI text into a two-level map of lower-cased section and key names and answers lookups
 * from it. LeLinhaIni classifies a single line. Parse drops a leading three-byte prefix, runs each
 * line through LeLinhaIni and fills FData. Every read goes through Find, which normalizes the
 * requested names the same way the stored ones were. ReadBool is built on ReadInteger, which is
 * built on ReadString.
 */
#include "settings/IniFile.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "plataforma/Caminhos.h"

namespace trondel {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Names compare without regard to ASCII letter case; 8-bit letters compare as they are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Only matching outer quotes are removed: "\"abc\"" gives abc, while a lone quote or ends that
// differ stay as they are.
std::string Unquote(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

} // namespace

// For "  Porta = 3306 " the result is key "porta" with value " 3306"; the value keeps its spaces
// here and Parse trims them. Lines starting with ';', lines without '=' and an empty name before
// '=' all give Nada.
TLinhaIni LeLinhaIni(const std::string& linha) {
    const std::string line = Trim(linha);
    if (line.empty() || line[0] == ';')
        return {};
    if (line[0] == '[') {
        // A header without ']' takes the rest of the line as its name, and text after ']' is
        // dropped: "[ Connection ]x" names section "connection".
        const size_t close = line.find(']');
        return {TLinhaIni::Tipo::Secao,
                Lower(Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1))),
                {}};
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return {};
    std::string key = Lower(Trim(line.substr(0, eq)));
    if (key.empty())
        return {};
    return {TLinhaIni::Tipo::Chave, std::move(key), line.substr(eq + 1)};
}

TIniFile::TIniFile(const std::string& fileName) : FFileName(fileName) {
    // A file that cannot be opened leaves FData empty, so every read returns its default.
    std::ifstream in(Caminho(fileName), std::ios::binary);
    if (!in)
        return;
    std::stringstream buf;
    buf << in.rdbuf();
    Parse(buf.str());
}

TIniFile::TIniFile(const std::string& fileName, const std::string& text) : FFileName(fileName) {
    Parse(text);
}

void TIniFile::Parse(std::string text) {
    // Those three bytes are removed when present, so a first header saved with them is still
    // recognized.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);

    // Stays null until the first header, so keys above any section are discarded.
    std::map<std::string, std::string>* section = nullptr;
    // Keys of a repeated section are put here, so they never reach FData.
    std::map<std::string, std::string> ignored;
    std::istringstream lines(text);
    std::string raw;
    // getline splits only at '\n'; a '\r' left at a line's end is removed by Trim in LeLinhaIni.
    while (std::getline(lines, raw)) {
        TLinhaIni linha = LeLinhaIni(raw);
        if (linha.tipo == TLinhaIni::Tipo::Secao)
            // Like Windows, only the first of repeated sections is looked at.
            section = FData.count(linha.nome) ? &ignored : &FData[linha.nome];
        else if (linha.tipo == TLinhaIni::Tipo::Chave && section)
            // The first of repeated keys wins.
            section->emplace(std::move(linha.nome), Unquote(Trim(linha.valor)));
    }
}

const std::string* TIniFile::Find(const std::string& section, const std::string& key) const {
    // Requested names are trimmed and lower-cased like the stored ones, so Find("Connection ",
    // "PORTA") matches [connection] porta=.
    auto s = FData.find(Lower(Trim(section)));
    if (s == FData.end())
        return nullptr;
    auto k = s->second.find(Lower(Trim(key)));
    return k == s->second.end() ? nullptr : &k->second;
}

bool TIniFile::SectionExists(const std::string& section) const {
    return FData.count(Lower(Trim(section))) != 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return Find(section, key) != nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    const std::string* v = Find(section, key);
    return v ? *v : def;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    const std::string text = ReadString(section, key, "");
    const char* b = text.data();
    const char* e = b + text.size();
    bool negative = false;
    // The sign comes before the prefix, so "-$1F" and "-0x1F" both give -31.
    if (b != e && (*b == '-' || *b == '+'))
        negative = *b++ == '-';
    int base = 10;
    if (b != e && *b == '$') {
        base = 16, ++b;
    } else if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
        base = 16, b += 2;
    }
    long long value = 0;
    auto r = std::from_chars(b, e, value, base);
    // Empty text, any trailing character, or a value too large for long long gives the default.
    if (b == e || r.ec != std::errc() || r.ptr != e)
        return def;
    value = negative ? -value : value;
    // A value outside 32-bit range, such as "3000000000", gives the default instead of wrapping.
    if (value < INT32_MIN || value > INT32_MAX)
        return def;
    return static_cast<int>(value);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // Text such as "yes" is not an integer, so it gives def rather than true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

} // namespace trondel
