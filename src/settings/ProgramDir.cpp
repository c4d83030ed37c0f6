#include "settings/ProgramDir.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trondel {

namespace {

std::mutex& Guard() {
    static std::mutex m;
    return m;
}

std::string& Override() {
    static std::string folder;
    return folder;
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return std::filesystem::current_path().string();
}

// Every missing folder on the way is made private, as the XDG base directories ask.
void MakePrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path sofar;
    for (const auto& part : folder) {
        sofar /= part;
        ::mkdir(sofar.c_str(), 0700); // an existing folder keeps its mode
    }
}

} // namespace

std::string UserProgramDir() {
    std::filesystem::path base;
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else
        base = std::filesystem::path(HomeFolder()) / ".config";
    const std::filesystem::path folder = base / "trondel";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) // asked on every settings read: no mkdir each time
        MakePrivateFolders(folder);
    return WithSlash(folder.string());
}

std::string ProgramDirFor(const std::string& exeFolder) {
    {
        std::lock_guard lock(Guard());
        if (!Override().empty())
            return WithSlash(Override());
    }
    if (const char* env = std::getenv("TRONDEL_DIR"); env && *env)
        return WithSlash(env);
    const std::string beside = WithSlash(exeFolder);
    std::error_code ec;
    if (std::filesystem::exists(beside + "connection.conf", ec))
        return beside;
    return UserProgramDir();
}

std::string ProgramDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return ProgramDirFor(std::filesystem::current_path().string());
    return ProgramDirFor(exe.parent_path().string());
}

void SetProgramDir(const std::string& folder) {
    std::lock_guard lock(Guard());
    Override() = folder;
}

} // namespace trondel
