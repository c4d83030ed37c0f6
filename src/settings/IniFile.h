#pragma once

#include <map>
#include <string>
#include <vector>

namespace trondel {

// One line of an INI text as TIniFile reads it: a section header with its name, a key (its name, and
// the value's text as it stands), or neither. Names are in lower case. Whoever rewrites such a file
// must see its lines as the reader does.
struct TLinhaIni {
    enum class Tipo { Nada, Secao, Chave } tipo = Tipo::Nada;
    std::string nome;
    std::string valor;
};
TLinhaIni LeLinhaIni(const std::string& linha);

// Read-only INI file that answers like the Windows profile functions: section and key names
// ignore letter case, values are trimmed (and lose one pair of enclosing quotes), the first of
// duplicated sections or keys wins, lines that are not "[section]" or "key=value" are skipped,
// and a missing file, section or key gives the default. Text is 8-bit, never transcoded.
class TIniFile {
public:
    explicit TIniFile(const std::string& fileName); // reads the whole file at once
    // The text given, read by the caller from fileName (for callers that report a file they cannot read).
    TIniFile(const std::string& fileName, const std::string& text);

    const std::string& FileName() const { return FFileName; }
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal (or $hex / 0x hex) integer; anything else gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // An integer, nonzero is true; anything else gives the default.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

private:
    void Parse(std::string text);
    const std::string* Find(const std::string& section, const std::string& key) const;

    std::string FFileName;
    // Lower-cased section -> lower-cased key -> value.
    std::map<std::string, std::map<std::string, std::string>> FData;
};

} // namespace trondel
