#pragma once

#include <cstdint>
#include <string>

namespace trondel {

// Paths without a final '/'; empty when the system cannot tell.

// The running program's own file (/proc/self/exe; GetModuleFileNameW).
std::string ArquivoExecutavel();
// The user's home folder ($HOME, else the password database; %USERPROFILE%, else the profile folder).
std::string PastaPessoal();
// The user's settings folder for this program: $XDG_CONFIG_HOME/trondel (~/.config/trondel when unset
// or relative); on Windows %APPDATA%/Trondel (the roaming application data). Not made here.
std::string PastaConfiguracaoUsuario();
// The user's desktop: XDG_DESKTOP_DIR of the XDG user directories, else ~/Desktop; on Windows the
// known folder.
std::string PastaAreaDeTrabalho();

// A folder itself, not a link to one (a symbolic link; on Windows also a junction). The C++ library on
// Windows cannot tell links apart: what must never be followed asks here.
bool EhPastaSemLink(const std::string& caminho);

// Makes every missing folder of caminho private to the user (0700; on Windows an ACL for the user, SYSTEM
// and Administrators). Folders that exist keep what they have; failures are left to whoever uses them.
void CriaPastasPrivadas(const std::string& caminho);

// A new folder under a unique name, private to the user, held while the object lives so that another
// process can tell it from one left by a process that died (Abandonada). Linux locks the folder itself;
// Windows, which cannot lock a folder, a file ".trava" inside it, gone with the process.
class TPastaTravada {
public:
    // modelo ends in "XXXXXX". Throws std::system_error.
    explicit TPastaTravada(const std::string& modelo);
    ~TPastaTravada(); // lets go of the folder, which stays
    TPastaTravada(const TPastaTravada&) = delete;
    TPastaTravada& operator=(const TPastaTravada&) = delete;

    const std::string& Caminho() const { return FCaminho; }
    // Removes the folder with everything in it (nothing is reported) and lets go of it.
    void Remove();

    // Nobody holds the folder (a symbolic link is never taken for one).
    static bool Abandonada(const std::string& pasta);

private:
    std::string FCaminho;
    intptr_t FTrava = -1;
};

// Keeps other processes (and other objects of this one) that ask for the same folder waiting while it
// lives: changes of a folder that must be seen together. Linux locks the folder; Windows holds a named
// mutex of the folder's full path. Throws std::system_error.
class TTravaPasta {
public:
    explicit TTravaPasta(const std::string& pasta);
    ~TTravaPasta();
    TTravaPasta(const TTravaPasta&) = delete;
    TTravaPasta& operator=(const TTravaPasta&) = delete;

private:
    intptr_t FTrava = -1;
};

} // namespace trondel
