/*
 * Picks the settings folder, always ending in '/', by a fixed order of choices. First comes the
 * override from SetProgramDir, kept in a static string under a mutex. Then TRONDEL_DIR, then the
 * executable's folder when connection.conf is there. Last is the per-user folder, created only
 * when missing.
 */
#include "settings/ProgramDir.h"

#include <filesystem>
#include <mutex>

#include "plataforma/Caminhos.h"
#include "plataforma/Pastas.h"
#include "plataforma/Processo.h"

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

std::string UserProgramDir() {
    const std::string folder = PastaConfiguracaoUsuario();
    std::error_code ec;
    if (!std::filesystem::is_directory(Caminho(folder),
                                       ec)) // asked on every settings read: no mkdir each time
        CriaPastasPrivadas(folder);
    return WithSlash(folder);
}

std::string ProgramDirFor(const std::string& exeFolder) {
    {
        std::lock_guard lock(Guard());
        // Only reading the override needs the lock; the later checks touch no shared state.
        if (!Override().empty())
            return WithSlash(Override());
    }
    // A TRONDEL_DIR that is set but empty counts as unset.
    if (const auto env = VariavelAmbiente("TRONDEL_DIR"); env && !env->empty())
        return WithSlash(NormalizaCaminho(*env));
    const std::string beside = WithSlash(exeFolder);
    std::error_code ec;
    if (std::filesystem::exists(Caminho(beside + "connection.conf"), ec))
        return beside;
    return UserProgramDir();
}

std::string ProgramDir() {
    const std::string exe = ArquivoExecutavel();
    // When the executable's path cannot be found, the current directory is used as its folder.
    if (exe.empty())
        return ProgramDirFor(TextoCaminho(std::filesystem::current_path()));
    return ProgramDirFor(TextoCaminho(Caminho(exe).parent_path()));
}

void SetProgramDir(const std::string& folder) {
    std::lock_guard lock(Guard());
    Override() = NormalizaCaminho(folder);
}

} // namespace trondel
