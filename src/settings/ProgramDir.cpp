#include "settings/ProgramDir.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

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

} // namespace

std::string ProgramDir() {
    {
        std::lock_guard lock(Guard());
        if (!Override().empty())
            return WithSlash(Override());
    }
    if (const char* env = std::getenv("TRONDEL_DIR"); env && *env)
        return WithSlash(env);
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return WithSlash(std::filesystem::current_path().string());
    return WithSlash(exe.parent_path().string());
}

void SetProgramDir(const std::string& folder) {
    std::lock_guard lock(Guard());
    Override() = folder;
}

} // namespace trondel
