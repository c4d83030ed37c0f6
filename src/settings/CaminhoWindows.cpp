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
    std::string letter(1, static_cast<char>(path[0] >= 'a' ? path[0] - 'a' + 'A' : path[0]));
    std::string rest = path.substr(2);
    std::string root = TConfigSistemaVEK::PastaRaizDrives();
    if (root.back() != '/')
        root += '/';
    if (!rest.empty() && rest.front() != '/')
        rest.insert(0, "/");
    return root + letter + rest;
}

} // namespace trondel
