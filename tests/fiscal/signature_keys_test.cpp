/*
 * Tests TChavesAssinatura, which reads two signing keys from sistema_vek.ini in the program
 * folder. Without configuration it yields defaults of 22 and 15 characters, and configured values
 * are used when present. Section and setting names match in any letter case. A key of the wrong
 * length raises an error that names the section, the setting and the required length but not the
 * value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "framework/Exceptions.h"
#include "settings/ChavesAssinatura.h"
#include "settings/ProgramDir.h"

namespace trondel::test {
namespace {

// A program folder of the test's own holding the given sistema_vek.ini.
class PastaPrograma {
public:
    // The folder name carries the process id. Every instance in one process uses the same path, so
    // only one should exist at a time.
    explicit PastaPrograma(const std::string& ini) {
        FPasta = std::filesystem::temp_directory_path() / ("trondel_chaves_" + std::to_string(::getpid()));
        std::filesystem::create_directories(FPasta);
        // Binary mode writes the line endings exactly as the test gives them; SetProgramDir then
        // points the code at this folder.
        std::ofstream(FPasta / "sistema_vek.ini", std::ios::binary) << ini;
        SetProgramDir(FPasta.string());
    }
    ~PastaPrograma() {
        // The program folder is cleared before the files are removed, so no later read finds a
        // folder that is gone.
        SetProgramDir("");
        std::filesystem::remove_all(FPasta);
    }

private:
    std::filesystem::path FPasta;
};

TEST(SignatureKeys, DefaultsHaveTheirLengths) {
    // The ini has no Assinatura section, so both keys come from their defaults.
    PastaPrograma pasta("[FilialMatriz]\r\nCodLogica=1\r\n");
    EXPECT_EQ(TChavesAssinatura::TotalDiarioPagamento().size(), 22u);
    EXPECT_EQ(TChavesAssinatura::PafNotaFiscal().size(), 15u);
}

TEST(SignatureKeys, ConfiguredKeysAreUsed) {
    // The section and one setting are written in a different letter case from the error cases
    // below, and both are still read.
    PastaPrograma pasta("[Assinatura]\r\nchave_total_diario=abcdefghijklmnopqrstuv\r\n"
                        "CHAVE_PAF_NOTA_FISCAL=0123456789ABCDE\r\n");
    EXPECT_EQ(TChavesAssinatura::TotalDiarioPagamento(), "abcdefghijklmnopqrstuv");
    EXPECT_EQ(TChavesAssinatura::PafNotaFiscal(), "0123456789ABCDE");
}

TEST(SignatureKeys, WrongLengthIsAConfigurationErrorThatHidesTheKey) {
    struct Case {
        const char* ini;
        std::function<std::string()> read;
        const char* setting;
        const char* size;
    } cases[] = {
        {"[assinatura]\nchave_total_diario=segredo-curto\n", TChavesAssinatura::TotalDiarioPagamento,
         "chave_total_diario", "22"},
        {"[assinatura]\nchave_total_diario=\n", TChavesAssinatura::TotalDiarioPagamento, "chave_total_diario",
         "22"},
        {"[assinatura]\nchave_paf_nota_fiscal=segredo-longo-demais\n", TChavesAssinatura::PafNotaFiscal,
         "chave_paf_nota_fiscal", "15"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, destroyed at the end of the iteration, so no case sees
        // another's ini.
        PastaPrograma pasta(c.ini);
        try {
            c.read();
            ADD_FAILURE() << c.ini << ": no exception";
        } catch (const Exception& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(std::string("[assinatura] ") + c.setting), std::string::npos) << message;
            EXPECT_NE(message.find(std::string(c.size) + " caracteres"), std::string::npos) << message;
            // Every bad value contains "segredo", so its absence shows the value is not echoed,
            // whether it was too short, empty or too long.
            EXPECT_EQ(message.find("segredo"), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace trondel::test
