#include "settings/CaminhoWindows.h"

#include "settings/ConfigSistemaVEK.h"

namespace trondel {

std::string ConverteCaminhoWindows(const std::string& text) {
    std::string path = text;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (!drive)
        return path;
    const char letter = static_cast<char>(path[0] >= 'a' ? path[0] - 'a' + 'A' : path[0]);
    // Appending piece by piece: GCC 12 reports a false -Wrestrict on insert/operator+ at -O2.
    std::string result = TConfigSistemaVEK::PastaRaizDrives();
    if (result.empty() || result.back() != '/')
        result.push_back('/');
    result.push_back(letter);
    if (path.size() > 2 && path[2] != '/')
        result.push_back('/');
    result.append(path, 2, std::string::npos);
    return result;
}

} // namespace trondel
