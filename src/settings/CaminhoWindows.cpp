/*
 * Maps a Windows path here, with drive folders under PastaRaizDrives.
 */
#include "settings/CaminhoWindows.h"

#include "plataforma/Caminhos.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

std::string ConverteCaminhoWindows(const std::string& text) {
    return CaminhoDoWindows(text, [] { return TConfigSistemaVEK::PastaRaizDrives(); });
}

} // namespace trondel
