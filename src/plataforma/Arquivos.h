#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace trondel {

// Failures come as std::system_error with a code of std::generic_category() (errno values; Windows
// errors are mapped onto them), whose what() is "<path>: <system text>".

enum class EModoArquivo {
    Privado, // the user's alone: 0600; on Windows an ACL for the user (and SYSTEM, Administrators)
    Comum    // what the umask gives (0666 & ~umask); on Windows the ACL the folder passes on
};

// Tells one file from another: the same value means the same file, whatever its name.
struct TIdentidadeArquivo {
    uint64_t dispositivo = 0, numero = 0;
    bool operator==(const TIdentidadeArquivo&) const = default;
};

// An open file, closed with the object. Locks are whole-file, exclusive, held by this object (another
// object of the same process is kept out as well), and go when it is closed or the process ends.
class TArquivo {
public:
    enum class EAbertura {
        Leitura,       // an existing file, read only
        LeituraEscrita // read and write; made private (EModoArquivo::Privado) when missing
    };
    // Throws std::system_error naming caminho. Without segueLink a symbolic link is not followed (on
    // Linux its opening fails).
    static TArquivo Abre(const std::string& caminho, EAbertura abertura, bool segueLink = true);
    // A new file under a unique name: modelo ends in "XXXXXX", which is replaced in it by what was
    // chosen. Private on Linux (0600; DefineModo widens it); on Windows it has the folder's ACL.
    static TArquivo CriaUnico(std::string& modelo);

    TArquivo() = default;
    ~TArquivo();
    TArquivo(TArquivo&& outro) noexcept;
    TArquivo& operator=(TArquivo&& outro) noexcept;
    TArquivo(const TArquivo&) = delete;
    TArquivo& operator=(const TArquivo&) = delete;

    bool Aberto() const;
    void Fecha();
    const std::string& Caminho() const { return FCaminho; }

    size_t Le(void* destino, size_t n); // 0 at the end
    std::string LeTudo();               // from the current position to the end
    void Escreve(std::string_view dados);
    void Posiciona(uint64_t deslocamento);
    void Trunca();                      // to nothing
    void Sincroniza();                  // the data reaches the disk
    void DefineModo(EModoArquivo modo); // nothing to do on Windows
    TIdentidadeArquivo Identidade() const;

    // The lock; an empty code once held. Without espera, a lock held elsewhere returns at once with
    // std::errc::resource_unavailable_try_again.
    std::error_code Trava(bool espera);

private:
    std::string FCaminho;
    intptr_t FDescritor = -1; // the descriptor, or on Windows the HANDLE (-1: none)
};

// The file at caminho (links followed); nothing when there is none or it cannot be asked.
std::optional<TIdentidadeArquivo> IdentidadeDe(const std::string& caminho);

// Puts temporario in the place of destino in one step (a reader sees the old file or the new one, never
// part of either), replacing destino when it exists: temporario's data is synced first and the folder
// after. Both in the same folder, or at least on the same file system: otherwise
// std::errc::cross_device_link, with nothing changed. Throws std::system_error naming destino.
void SubstituiAtomico(const std::string& temporario, const std::string& destino);

// Writes bytes as the whole content of caminho through a temporary file beside it (".<name>.XXXXXX")
// and SubstituiAtomico, so caminho is never half-written. The temporary is removed on failure.
void GravaAtomico(const std::string& caminho, std::string_view bytes, EModoArquivo modo);

// What keeps a folder from taking a new file, tried with a file made and removed there at once: empty
// when nothing does. Denied permission is std::errc::permission_denied, a full disk or quota
// std::errc::no_space_on_device.
std::error_code ProvaGravacao(const std::string& pasta);

// fopen of a UTF-8 path (on Windows the narrow fopen would read it in the ANSI code page).
std::FILE* AbreArquivoC(const std::string& caminho, const char* modo);
// tmpfile(), gone when closed (on Windows in the user's temporary folder, not in the root of the drive).
std::FILE* AbreTemporarioAnonimo();

} // namespace trondel
