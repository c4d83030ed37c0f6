#pragma once

#include <optional>
#include <string>

#include "plataforma/Arquivos.h"

namespace trondel {

// Full paths of the files (not folders, not hidden) in folder matching mask, each followed by
// CR LF, in the order the file system reports them. An empty mask means "*.*" (every file).
std::string ListaArquivos(const std::string& folder, const std::string& mask);
// Deletes what ListaArquivos(folder, "*.*") finds; a file that cannot be deleted stays, silently.
void ApagaArquivos(const std::string& folder);
// Deletes the folder with its files and sub-folders. Hidden entries stay, and so does every folder
// above them. Symbolic links are removed, never followed. Nothing is reported.
void ApagaPasta(const std::string& folder);

// What keeps the folder from taking new files (missing, not a folder, not writable, a file system
// that takes none such as /proc or a read-only mount), as a message naming it; nothing when it is
// usable. Tries a hidden file of its own there, removed at once.
std::optional<std::string> ProblemaPastaGravavel(const std::string& pasta);

// A file being written beside its destination under a unique hidden name (".<name>.parcial-XXXXXX"),
// held with a lock while it lives, so a later run can tell an abandoned one (and removes it) from one
// still being written. Publica syncs it and renames it into place; otherwise it is removed at the end.
class TArquivoTemporario {
public:
    explicit TArquivoTemporario(const std::string& destino); // throws std::runtime_error
    ~TArquivoTemporario();
    TArquivoTemporario(const TArquivoTemporario&) = delete;
    TArquivoTemporario& operator=(const TArquivoTemporario&) = delete;

    const std::string& Caminho() const { return FCaminho; }
    TArquivo& Arquivo() { return FArquivo; }
    // Throws std::runtime_error with the system's text, also when another run replaced the
    // destination meanwhile.
    void Publica();

private:
    std::string FDestino, FCaminho;
    TArquivo FArquivo;
    bool FPublicado = false;
};

// Puts a copy of origem at destino through a TArquivoTemporario, so destino is never half-written and
// two runs never share a temporary file. Throws std::runtime_error with the system's text.
void PublicaCopia(const std::string& origem, const std::string& destino);
// Moves origem to destino (a rename, synced and checked like PublicaCopia), copying only when they are
// on different file systems.
void PublicaArquivo(const std::string& origem, const std::string& destino);

} // namespace trondel
