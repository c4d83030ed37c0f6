#pragma once

#include <string>

namespace trondel {

// The folder the settings files live in, ending with '/'. In order: the folder given to
// SetProgramDir (the front ends pass --dir), the environment variable TRONDEL_DIR, the folder
// of the running executable when it holds connection.conf, else UserProgramDir() (an installed
// program cannot write beside itself).
std::string ProgramDir();
// An empty text goes back to the environment / executable folder.
void SetProgramDir(const std::string& folder);

// The choice ProgramDir makes for an executable living in exeFolder.
std::string ProgramDirFor(const std::string& exeFolder);
// $XDG_CONFIG_HOME/trondel/ (~/.config/trondel/ by default; %APPDATA%/Trondel/ on Windows), made
// private when missing. A folder that cannot be made is still returned: reading connection.conf from it
// names it.
std::string UserProgramDir();

} // namespace trondel
