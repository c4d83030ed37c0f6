#pragma once

#include <string>

namespace trondel {

// A Windows path from the database or the INI files as a path here: backslashes become '/',
// and a drive "X:" becomes the folder X under PastaRaizDrives (so C:\NFCe -> ~/C/NFCe).
std::string ConverteCaminhoWindows(const std::string& text);

} // namespace trondel
