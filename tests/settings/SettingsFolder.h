#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestDatabase.h"
#include "settings/ConfigSistemaVEK.h"
#include "settings/ConnectionInfo.h"
#include "settings/IdentificacaoServidor.h"
#include "settings/ProgramDir.h"

namespace trondel::test {

// A fresh program folder for one test: the settings read from it, and every process-wide
// settings state is forgotten on the way in and out.
class SettingsFolder {
public:
    SettingsFolder() {
        char pattern[] = "/tmp/trondel-settings-XXXXXX";
        FPath = mkdtemp(pattern);
        Forget();
        SetProgramDir(FPath);
    }
    ~SettingsFolder() {
        Forget();
        SetProgramDir("");
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    const std::string& Path() const { return FPath; }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(FPath + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    }
    void CopyFixture(const std::string& fixture, const std::string& name) const {
        // A path, not string +: GCC 12 takes that concatenation for an overflow (-Warray-bounds).
        std::filesystem::copy_file(std::filesystem::path(TRONDEL_TEST_DATA) / "settings" / fixture,
                                   FPath + "/" + name, std::filesystem::copy_options::overwrite_existing);
    }

    static std::string Hex(const std::string& text) { return HexOf(text); }

private:
    static void Forget() {
        TConnectionInfo::Reset();
        TIdentificacaoServidor::Reset();
        TConfigSistemaVEK::DefineLojasLeram("");
    }
    std::string FPath;
};

} // namespace trondel::test
