/*
 * The POSIX side of the path helpers. Paths are already bytes with '/' between parts, so Caminho,
 * TextoCaminho and NormalizaCaminho pass text through unchanged. CaminhoDoWindows turns
 * backslashes into '/' and moves a drive letter under the caller's root, and CombinaMascara hands
 * the mask to fnmatch.
 */
#include "plataforma/Caminhos.h"

#include <fnmatch.h>

namespace trondel {

namespace fs = std::filesystem;

fs::path Caminho(const std::string& utf8) {
    return fs::path(utf8);
}

std::string TextoCaminho(const fs::path& caminho) {
    return caminho.string();
}

std::string NormalizaCaminho(const std::string& texto) {
    return texto;
}

bool CaminhoAbsoluto(const std::string& caminho) {
    return !caminho.empty() && caminho[0] == '/';
}

std::string CaminhoDoWindows(const std::string& texto, const std::function<std::string()>& raizDrives) {
    std::string path = texto;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (!drive)
        return path;
    // Example: with raizDrives() giving "/mnt", "c:\NFCe" becomes "c:/NFCe" and then
    // "/mnt/C/NFCe". "C:x" gets a '/' added and gives "/mnt/C/x", and a bare "C:" gives "/mnt/C".
    const char letter = static_cast<char>(path[0] >= 'a' ? path[0] - 'a' + 'A' : path[0]);
    // Appending piece by piece: GCC 12 reports a false -Wrestrict on insert/operator+ at -O2.
    std::string result = raizDrives();
    if (result.empty() || result.back() != '/')
        result.push_back('/');
    result.push_back(letter);
    if (path.size() > 2 && path[2] != '/')
        result.push_back('/');
    result.append(path, 2, std::string::npos);
    return result;
}

bool CombinaMascara(const std::string& nome, const std::string& mascara) {
    // FNM_CASEFOLD makes case not matter. With no other flags, '*' and '?' also match '/' and a
    // leading '.' like any other character.
    return ::fnmatch(mascara.c_str(), nome.c_str(), FNM_CASEFOLD) == 0;
}

} // namespace trondel
