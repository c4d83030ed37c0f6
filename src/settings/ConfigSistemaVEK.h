#pragma once

#include <string>

namespace trondel {

// Installation settings in sistema_vek.ini. The file is opened anew for every read, so edits made
// while the program runs are seen. Also keeps the branch code written into lojas_leram columns.
class TConfigSistemaVEK {
public:
    static std::string ArquivoIni();
    static std::string LerString(const std::string& section, const std::string& key, const std::string& def);
    static bool LerBool(const std::string& section, const std::string& key, bool def);
    // A path setting as a path here (Windows form converted, relative to the settings folder); empty
    // when unset.
    static std::string LerCaminho(const std::string& section, const std::string& key);

    // This installation's branch id as text: [FilialMatriz] CodLogica when usa_fislogica is "1",
    // else the server identification's FilialId (whose load may fail).
    static std::string CodigoFilial();
    // CodLogica as an integer (0 when it is not one), as text.
    static std::string CodLogicaTexto();
    static std::string LojasLeram();
    // The stored code when one is set, "*" for branch 1, otherwise LojasLeramDaFilial(id).
    static std::string LojasLeramFilial(int filialId);
    // Stores the code for the rest of the run; a blank code clears it.
    static void DefineLojasLeram(const std::string& code);
    static std::string UsuarioId(); // always "0" here

    static bool Homologacao();
    static std::string RetornoConsultaNFCe();
    static std::string RetornoEnvioNFCe();
    static std::string RetornoInutNFCe();
    static std::string RetornoCancNFCe();
    // Today (network time, else local clock) is on or after [nfe] data_nt_2015_002.
    static bool NT2015002Vigente();

    // [paths] raiz_drives: the folder drive letters of Windows paths map under ($HOME when unset). Linux
    // only: on Windows those paths are native and the setting is never read.
    static std::string PastaRaizDrives();
    // [ntp] servidor (pool.ntp.org), porta (123), timeout in ms (5000), tentativas (4).
    static std::string ServidorNTP();
    static int PortaNTP();
    static int TimeoutNTP();
    static int TentativasNTP();

    // [cifra] chave: the key of the back office's stored-text cipher. No default: empty when unset.
    static std::string ChaveCifra();
};

// The one-character code of a branch id; raises for 80 and above.
std::string LojasLeramDaFilial(int filialId);

} // namespace trondel
