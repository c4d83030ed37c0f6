// sistema_vek.ini as the settings read it: the INI reader with Windows semantics, then every
// section's own reading ([sefaz], [email], [cifra], [trondel], [venda], [nfe], [ntp]) from the file.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Apoio.h"
#include "contador/EnvioEmail.h"
#include "fiscal/CifraTexto.h"
#include "sefaz/ClienteSoap.h"
#include "sefaz/Enderecos.h"
#include "settings/ConfigSistemaVEK.h"
#include "settings/IniFile.h"
#include "settings/ProgramDir.h"

using namespace trondel;

namespace {

std::string Pasta() {
    // In memory when there is /dev/shm: the file is rewritten for every input.
    static const std::string pasta = [] {
        char modelo[] = "/dev/shm/trondel-fuzz-ini-XXXXXX";
        char modeloTmp[] = "/tmp/trondel-fuzz-ini-XXXXXX";
        const char* p = mkdtemp(modelo);
        if (!p)
            p = mkdtemp(modeloTmp);
        if (!p)
            std::abort();
        static std::string r;
        r = std::string(p) + "/";
        std::atexit([] { std::filesystem::remove_all(r); });
        SetProgramDir(r);
        return r;
    }();
    return pasta;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    std::string texto = fuzz::Texto(dados, tamanho);
    // The first byte chooses the section read from the file: each reading opens the file again, so
    // reading them all for every input would make this the slowest target by far.
    const unsigned secao = fuzz::Escolha(texto, 6);
    const TIniFile ini("sistema_vek.ini", texto);
    for (const char* nome : {"sefaz", "email", "cifra", "trondel", "venda", "nfe", "ntp", ""})
        for (const char* chave : {"cadeia_ca", "tempo_limite_s", "limite_mb", "chave", "homologacao", "x"}) {
            (void)ini.SectionExists(nome);
            (void)ini.ReadString(nome, chave, "padrão");
            (void)ini.ReadInteger(nome, chave, -1);
            (void)ini.ReadBool(nome, chave, true);
        }

    {
        std::ofstream arquivo(Pasta() + "sistema_vek.ini", std::ios::binary | std::ios::trunc);
        arquivo.write(texto.data(), static_cast<std::streamsize>(texto.size()));
    }
    try {
        switch (secao) {
        case 0:
            (void)TConfigSoap::DoIni();
            (void)CaminhoConfigSefaz("enderecos");
            break;
        case 1:
            (void)TConfigEmail::DoIni();
            break;
        case 2:
            (void)DecifrarTexto(TConfigSistemaVEK::LerString("email", "senha", ""),
                                TConfigSistemaVEK::ChaveCifra());
            break;
        case 3:
            (void)TConfigSistemaVEK::LerBool("trondel", "sem_relatorio", false);
            (void)TConfigSistemaVEK::LerString("trondel", "espera_cancelamento_ms", "30000");
            break;
        case 4:
            (void)TConfigSistemaVEK::Homologacao();
            (void)TConfigSistemaVEK::RetornoConsultaNFCe();
            (void)TConfigSistemaVEK::LerCaminho("paths", "drives");
            break;
        default:
            (void)TConfigSistemaVEK::LerString("nfe", "data_nt_2015_002", ""); // its check asks an NTP server
            (void)TConfigSistemaVEK::PortaNTP();
            (void)TConfigSistemaVEK::TimeoutNTP();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
