#pragma once

#include <string>

namespace trondel {

// The folder the settings files live in, ending with '/'. In order: the folder given to
// SetProgramDir (the front ends pass --dir), the environment variable TRONDEL_DIR, the folder
// of the running executable.
std::string ProgramDir();
// An empty text goes back to the environment / executable folder.
void SetProgramDir(const std::string& folder);

} // namespace trondel
