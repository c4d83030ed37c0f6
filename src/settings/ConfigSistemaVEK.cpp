/*
 * Reads installation settings from sistema_vek.ini. Each accessor opens a new TIniFile on the file
 * and falls back to its own default. LerCaminho, PastaRaizDrives and the NTP accessors add path
 * and time handling on top of the raw reads. One process-wide lojas_leram code, guarded by a
 * mutex, is set by DefineLojasLeram and takes precedence over the code derived from the branch id.
 */
#include "settings/ConfigSistemaVEK.h"

#include <mutex>
#include <stdexcept>

#include "framework/DateTime.h"
#include "framework/ServicoSincroniaDataNTP.h"
#include "framework/TextHelpers.h"
#include "settings/CaminhoWindows.h"
#include "settings/IdentificacaoServidor.h"
#include "settings/IniFile.h"
#include "settings/ProgramDir.h"
#include "plataforma/Caminhos.h"
#include "plataforma/Pastas.h"

namespace trondel {

namespace {

std::mutex& Guard() {
    static std::mutex m;
    return m;
}

std::string& StoredCode() {
    static std::string code;
    return code;
}

// An empty home folder is taken as "/", so drive roots derived from it stay absolute.
std::string HomeDir() {
    const std::string casa = PastaPessoal();
    return casa.empty() ? "/" : casa;
}

// Opens the file anew for each integer read, as the string and bool reads do.
int LerInteiro(const char* section, const char* key, int def) {
    return TIniFile(TConfigSistemaVEK::ArquivoIni()).ReadInteger(section, key, def);
}

} // namespace

std::string TConfigSistemaVEK::ArquivoIni() {
    return ProgramDir() + "sistema_vek.ini";
}

std::string TConfigSistemaVEK::LerString(const std::string& section, const std::string& key,
                                         const std::string& def) {
    return TIniFile(ArquivoIni()).ReadString(section, key, def);
}

bool TConfigSistemaVEK::LerBool(const std::string& section, const std::string& key, bool def) {
    return TIniFile(ArquivoIni()).ReadBool(section, key, def);
}

// The value is trimmed first; a blank value means unset. A relative result is taken from
// ProgramDir, so "dados\x" becomes ProgramDir() + "dados/x".
std::string TConfigSistemaVEK::LerCaminho(const std::string& section, const std::string& key) {
    const std::string valor = Trim(LerString(section, key, ""));
    if (valor.empty())
        return {};
    std::string caminho = ConverteCaminhoWindows(valor);
    if (!CaminhoAbsoluto(caminho))
        caminho = ProgramDir() + caminho;
    return caminho;
}

std::string TConfigSistemaVEK::CodigoFilial() {
    if (LerString("FilialMatriz", "usa_fislogica", "0") == "1")
        return LerString("FilialMatriz", "CodLogica", "0");
    return std::to_string(TIdentificacaoServidor::Instancia().FilialId());
}

std::string TConfigSistemaVEK::CodLogicaTexto() {
    // Normalises CodLogica to its integer form, with 0 when it is not a number.
    return std::to_string(StrToIntDef(LerString("FilialMatriz", "CodLogica", "0"), 0));
}

std::string TConfigSistemaVEK::LojasLeram() {
    {
        // A stored code answers for any branch: no need to read the settings again.
        std::lock_guard lock(Guard());
        // The lock is released before CodigoFilial runs, so reading the settings and loading the
        // server identification happen outside it. LojasLeramFilial checks the stored code again.
        if (!Trim(StoredCode()).empty())
            return StoredCode();
    }
    return LojasLeramFilial(StrToInt(CodigoFilial()));
}

std::string TConfigSistemaVEK::LojasLeramFilial(int filialId) {
    {
        std::lock_guard lock(Guard());
        if (!Trim(StoredCode()).empty())
            return StoredCode();
    }
    // Branch 1 gives "*" before the table lookup; LojasLeramDaFilial repeats this rule for direct
    // callers.
    if (filialId == 1)
        return "*";
    return LojasLeramDaFilial(filialId);
}

void TConfigSistemaVEK::DefineLojasLeram(const std::string& code) {
    std::lock_guard lock(Guard());
    StoredCode() = code;
}

std::string TConfigSistemaVEK::UsuarioId() {
    return "0";
}

bool TConfigSistemaVEK::Homologacao() {
    return LerBool("venda", "homologacao", false);
}
std::string TConfigSistemaVEK::RetornoConsultaNFCe() {
    return LerString("venda", "retornoconsultanfce", "");
}
std::string TConfigSistemaVEK::RetornoEnvioNFCe() {
    return LerString("venda", "retornoenvionfce", "");
}
std::string TConfigSistemaVEK::RetornoInutNFCe() {
    return LerString("venda", "retornoinutnfce", "");
}
std::string TConfigSistemaVEK::RetornoCancNFCe() {
    return LerString("venda", "retornocancnfce", "");
}

bool TConfigSistemaVEK::NT2015002Vigente() {
    // The default date applies only when the key is absent.
    const TDateTime vigencia = TDateTime::ParseShortDate(LerString("nfe", "data_nt_2015_002", "08/12/2015"));
    const TDateTime hoje =
        TServicoSincroniaDataNTP::DataHoraAtual(ServidorNTP(), PortaNTP(), TimeoutNTP(), TentativasNTP())
            .DateOf();
    return hoje >= vigencia;
}

std::string TConfigSistemaVEK::PastaRaizDrives() {
    std::string root = LerString("paths", "raiz_drives", "");
    if (root.empty())
        root = HomeDir();
    else if (root == "~" || root.rfind("~/", 0) == 0)
        root = HomeDir() + root.substr(1);
    // Trailing slashes are dropped, but a lone "/" is kept, so "/x/" gives "/x" and "/" stays "/".
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

std::string TConfigSistemaVEK::ServidorNTP() {
    const std::string host = LerString("ntp", "servidor", "");
    return host.empty() ? TServicoSincroniaDataNTP::ServidorPadrao : host;
}

int TConfigSistemaVEK::PortaNTP() {
    return LerInteiro("ntp", "porta", TDateTimeUTC::PortaPadrao);
}
int TConfigSistemaVEK::TimeoutNTP() {
    return LerInteiro("ntp", "timeout", TDateTimeUTC::TimeoutPadrao);
}
int TConfigSistemaVEK::TentativasNTP() {
    return LerInteiro("ntp", "tentativas", TDateTimeUTC::TentativasPadrao);
}

std::string TConfigSistemaVEK::ChaveCifra() {
    return LerString("cifra", "chave", "");
}

// Ids map to one character in ranges: 0–9 give '0'–'9' (id + 48), 10–35 give 'A'–'Z' (12 + 55 =
// 67, 'C'), 36–53 index simbolos, and 54–79 give 'a'–'z' (54 + 43 = 97, 'a'). Anything else
// throws.
std::string LojasLeramDaFilial(int filialId) {
    static const char simbolos[] = "@#$&+-!()={}[]<>;:";
    if (filialId == 1)
        return "*";
    // A negative id has no code either (it would give punctuation below '0').
    if (filialId >= 0 && filialId < 10)
        return std::string(1, static_cast<char>(filialId + 48));
    if (filialId >= 10 && filialId <= 35)
        return std::string(1, static_cast<char>(filialId + 55));
    if (filialId >= 36 && filialId <= 53)
        return std::string(1, simbolos[filialId - 36]);
    if (filialId >= 54 && filialId <= 79)
        return std::string(1, static_cast<char>(filialId + 43));
    throw std::runtime_error("O filial_id " + std::to_string(filialId) +
                             " não pode ser convertido para um \"lojas_leram\" válido");
}

} // namespace trondel
