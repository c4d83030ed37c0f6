#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace trondel {

// Inside the program a path is UTF-8 text in a std::string, with '/' between its parts on every system
// (Windows takes '/' as well as '\'). These convert it where it meets the system.

// The path of a UTF-8 text, for std::filesystem and the file streams (which take a path). On Linux the
// bytes as they are; on Windows the wide characters of the text (a plain std::string would go through
// the ANSI code page).
std::filesystem::path Caminho(const std::string& utf8);
// The text of a path: its bytes on Linux; UTF-8 with '/' separators on Windows.
std::string TextoCaminho(const std::filesystem::path& caminho);
// A path typed by the user or handed over by the system: on Windows every '\' becomes '/'; on Linux,
// where '\' may be part of a name, the text as it is.
std::string NormalizaCaminho(const std::string& texto);
// Rooted ("/x" on Linux; "C:/x", "//server/share" or "/x" on Windows): not to be put under a folder.
bool CaminhoAbsoluto(const std::string& caminho);

// A Windows path from the database or the INI files (C:\NFCe, \\server\share\x) as a path of this
// system. On Linux backslashes become '/' and a drive "X:" becomes the folder X under raizDrives(),
// asked only for such a path; on Windows the path is native and only its separators change.
std::string CaminhoDoWindows(const std::string& texto, const std::function<std::string()>& raizDrives);

// A file name against a Windows mask ('*' and '?'; case does not matter).
bool CombinaMascara(const std::string& nome, const std::string& mascara);

} // namespace trondel
