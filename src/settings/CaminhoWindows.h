#pragma once

#include <string>

namespace trondel {

// A Windows path from the database or the INI files as a path here: on Linux backslashes become '/',
// and a drive "X:" becomes the folder X under PastaRaizDrives (so C:\NFCe -> ~/C/NFCe); on Windows the
// path is native and only its backslashes become '/'.
std::string ConverteCaminhoWindows(const std::string& text);

} // namespace trondel
