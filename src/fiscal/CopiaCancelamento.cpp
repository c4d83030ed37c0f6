/*
 * Writes the cancellation XML of NF-e and NFC-e documents to disk and reads the branch's NFC-e
 * value limits. Both save helpers build a file name from the document number and a
 * letters-and-digits key and place it under the "Canc" subfolder of their base folder.
 * CriarDiretorio makes that folder one level at a time. GravarCopiaXml then rewrites line ends and
 * writes through GravaAtomico. Paths stay in Windows form and are converted only when the file
 * system is touched.
 */
#include "fiscal/CopiaCancelamento.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "db/DmGerente.h"
#include "fiscal/NotaFiscalExIntf.h"
#include "framework/Exceptions.h"
#include "plataforma/Arquivos.h"
#include "plataforma/Caminhos.h"
#include "settings/CaminhoWindows.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

// A filesystem error, such as a missing permission, reads as not existing instead of throwing.
bool PastaExiste(const std::string& caminhoWindows) {
    std::error_code erro;
    return std::filesystem::is_directory(Caminho(ConverteCaminhoWindows(caminhoWindows)), erro);
}

// One folder whose parent must exist, as the Windows call that made it did.
bool CriarUmNivel(const std::string& caminhoWindows) {
    // A share's server name is no folder to make; an empty level is the root of no drive.
    if (caminhoWindows.empty() || caminhoWindows.rfind("\\\\", 0) == 0)
        return false;
    // The existence check comes first because create_directory reports false for a folder that is
    // already there.
    if (PastaExiste(caminhoWindows))
        return true;
    std::error_code erro;
    return std::filesystem::create_directory(Caminho(ConverteCaminhoWindows(caminhoWindows)), erro);
}

// Joins one level with a single backslash and drops a trailing one. "C:\" + "NFe" gives "C:\NFe",
// and an empty level from a doubled backslash leaves "C:\NFe" as it was.
void AcrescentarNivel(std::string& prefixo, const std::string& nivel) {
    if (!prefixo.empty() && prefixo.back() != '\\')
        prefixo += '\\';
    prefixo += nivel;
    if (!prefixo.empty() && prefixo.back() == '\\')
        prefixo.pop_back();
}

// The name part of a copy must stay a name: the key may hold only letters and digits.
std::string NomeCopia(const char* tipo, const INotaFiscalEx& nota) {
    // Any character other than a letter or digit raises.
    const std::string chave = nota.GetChave().Chave;
    for (unsigned char c : chave)
        if (!std::isalnum(c))
            throw Exception("Chave de acesso inválida para o nome da cópia do cancelamento da nota " +
                            std::to_string(nota.GetNumNota()) + ".");
    return std::string(tipo) + std::to_string(nota.GetNumNota()) + "_" + chave + "_Canc.xml";
}

std::string PastaCanc(const std::string& base) {
    std::string pasta = base + "\\Canc";
    // The result always ends with a backslash, so a file name can be appended: "C:\NFe\Impressa"
    // gives "C:\NFe\Impressa\Canc\".
    if (pasta.back() != '\\')
        pasta += '\\';
    return pasta;
}

// Lines split at CR, LF or CR LF, each written back with CR LF; a final break adds no empty line.
std::string LinhasCrLf(const std::string& xml) {
    std::string saida;
    saida.reserve(xml.size() + xml.size() / 40 + 2);
    size_t i = 0;
    while (i < xml.size()) {
        // Each CR or LF ends a line, so "a\r\rb" gives an empty line between a and b; only a CR
        // directly followed by LF counts as one break.
        const size_t fim = xml.find_first_of("\r\n", i);
        if (fim == std::string::npos) {
            saida.append(xml, i, std::string::npos);
            saida += "\r\n";
            break;
        }
        saida.append(xml, i, fim - i);
        saida += "\r\n";
        i = fim + 1;
        if (xml[fim] == '\r' && i < xml.size() && xml[i] == '\n')
            ++i;
    }
    return saida;
}

} // namespace

bool CriarDiretorio(const std::string& Path) {
    if (PastaExiste(Path))
        return true;
    // The prefix is the drive ("C:\") or the double backslash of a share; a path with neither is
    // walked from its first level.
    std::string prefixo;
    if (const size_t drive = Path.find(":\\"); drive != std::string::npos)
        prefixo = Path.substr(0, drive + 2);
    else if (const size_t rede = Path.find("\\\\"); rede != std::string::npos)
        prefixo = Path.substr(0, rede + 2);
    // Each occurrence of the prefix is removed, so the loop sees only the levels: "C:\NFe\Canc\"
    // leaves "NFe\Canc\".
    std::string resto = Path;
    if (!prefixo.empty())
        for (size_t p = resto.find(prefixo); p != std::string::npos; p = resto.find(prefixo, p))
            resto.erase(p, prefixo.size());
    if (prefixo.size() >= 3 && prefixo.compare(prefixo.size() - 2, 2, ":\\") == 0) {
        // A drive always exists on Windows; here it is a folder that may still be missing.
        std::error_code erro;
        std::filesystem::create_directories(Caminho(ConverteCaminhoWindows(prefixo)), erro);
    }
    // Each level is made only after its parent, stopping at the first failure. For a share, the
    // first level is the server name, which CriarUmNivel refuses.
    for (size_t barra = resto.find('\\'); barra != std::string::npos; barra = resto.find('\\')) {
        AcrescentarNivel(prefixo, resto.substr(0, barra));
        resto.erase(0, barra + 1);
        if (!CriarUmNivel(prefixo))
            return false;
    }
    if (!resto.empty()) {
        AcrescentarNivel(prefixo, resto);
        return CriarUmNivel(prefixo);
    }
    return true;
}

std::string TDiretorioCopiaSegurancaNFCeHelper::GetPastaCancelamentos(const std::string& Pasta) {
    try {
        const std::string pasta = PastaCanc(Pasta);
        // Any exception while building or making the folder gives the empty result, which the
        // caller takes as no folder.
        if (PastaExiste(pasta) || CriarDiretorio(pasta))
            return pasta;
    } catch (const std::exception&) {
    }
    return "";
}

void TNotaFiscalVendaConsumidorHelper::SalvarCopiaCancelamento(const INotaFiscalExPtr& NotaFiscal,
                                                               const std::string& Pasta) {
    if (!NotaFiscal)
        return;
    const std::string xml = NotaFiscal->GetXmlCancNfe();
    if (xml.empty())
        return;
    // The name is checked before the folder is made, so a bad key raises without creating
    // anything.
    const std::string nome = NomeCopia("NFCe_", *NotaFiscal);
    const std::string pasta = TDiretorioCopiaSegurancaNFCeHelper::GetPastaCancelamentos(Pasta);
    if (pasta.empty())
        return;
    GravarCopiaXml(pasta + nome, xml);
}

Currency TNotaFiscalVendaConsumidorHelper::ValorMaximoConsumidorIdentificado() {
    // The filial_id parameter is the installation's CodLogicaTexto, and the scalar is read as
    // Currency.
    return dmGerente()
        .ExecutarScalarLocalParams(" select   val_max_nfce_cons_identif  from   filial_config_fiscais  where"
                                   "   filial_id = :fid ",
                                   Variant(Currency::FromRaw(200000LL * 10000)),
                                   {Variant(TConfigSistemaVEK::CodLogicaTexto())})
        .AsCurrency();
}

Currency TNotaFiscalVendaConsumidorHelper::ValorMaximoConsumidorNaoIdentificado() {
    return dmGerente()
        .ExecutarScalarLocalParams(
            " select   val_max_cons_nfce_nao_identif  from   filial_config_fiscais  where"
            "   filial_id = :fid ",
            Variant(Currency::FromRaw(10000LL * 10000)), {Variant(TConfigSistemaVEK::CodLogicaTexto())})
        .AsCurrency();
}

void TNotaFiscalExHelper::SalvarCopiaCancelamento(const INotaFiscalExPtr& NotaFiscal) {
    const std::string xml = NotaFiscal->GetXmlCancNfe();
    if (xml.empty())
        return;
    const std::string nome = NomeCopia("NFe_", *NotaFiscal);
    const std::string pasta =
        PastaCanc(TConfigSistemaVEK::LerString("nfe", "caminhoImpressao", "C:\\NFe\\Impressa"));
    if (!PastaExiste(pasta))
        CriarDiretorio(pasta); // a failure shows when the file cannot be written
    GravarCopiaXml(pasta + nome, xml);
}

void GravarCopiaXml(const std::string& Arquivo, const std::string& Xml) {
    try {
        // Only std::system_error is rewrapped, with the path and the system message; other
        // exceptions pass through unchanged.
        GravaAtomico(ConverteCaminhoWindows(Arquivo), LinhasCrLf(Xml), EModoArquivo::Comum);
    } catch (const std::system_error& e) {
        throw Exception("Não foi possível gravar " + Arquivo + ": " + e.code().message());
    }
}

} // namespace trondel
