#pragma once

#include <optional>
#include <string>

namespace trondel {

// Full paths of the files (not folders, not hidden) in folder matching mask, each followed by
// CR LF, in the order the file system reports them. An empty mask means "*.*" (every file).
std::string ListaArquivos(const std::string& folder, const std::string& mask);
// Deletes what ListaArquivos(folder, "*.*") finds; a file that cannot be deleted stays, silently.
void ApagaArquivos(const std::string& folder);
// Deletes the folder with its files and sub-folders. Hidden entries stay, and so does every folder
// above them. Symbolic links are removed, never followed. Nothing is reported.
void ApagaPasta(const std::string& folder);

// What keeps the folder from taking new files (missing, not a folder, not writable), as a message
// naming it; nothing when it is usable.
std::optional<std::string> ProblemaPastaGravavel(const std::string& pasta);

// Puts a copy of origem at destino: written under a unique temporary name beside it, synced and renamed
// into place, so destino is never half-written and two runs never share a temporary file. Throws
// std::runtime_error with the system's text, also when another run replaced destino meanwhile.
void PublicaCopia(const std::string& origem, const std::string& destino);

} // namespace trondel
