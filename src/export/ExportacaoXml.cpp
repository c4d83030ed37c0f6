#include "export/ExportacaoXml.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>

#include "export/ArquivosHelper.h"
#include "export/EscritorZip.h"
#include "export/PastaExecucao.h"
#include "framework/UserInteraction.h"
#include "mysql/SqlDataSet.h"
#include "settings/ConfigSistemaVEK.h"
#include "settings/ProgramDir.h"

namespace trondel {

namespace {

const char* const kPastaTerceiros = "Emissao Terceiros/NFe (entrada fornecedor)/";
const char* const kMotivoSemConsulta = "não consultado na SEFAZ (exportação sem consulta)";

// A key as it may appear in a UTF-8 message: printable ASCII kept, other bytes as \xNN.
std::string ChaveLegivel(const std::string& chave) {
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    for (char c : chave) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            r += c;
        } else {
            r += "\\x";
            r += hex[b >> 4];
            r += hex[b & 15];
        }
    }
    return r;
}

// 41200 -> "41 200", as the progress line shows counts.
std::string Milhares(int64_t n) {
    std::string d = std::to_string(n < 0 ? -n : n), r;
    for (size_t i = 0; i < d.size(); ++i) {
        if (i > 0 && (d.size() - i) % 3 == 0)
            r += ' ';
        r += d[i];
    }
    return (n < 0 ? "-" : "") + r;
}

// 30000 -> "30 s", 1500 -> "1,5 s", 20 -> "0,02 s".
std::string Segundos(int ms) {
    std::string s = std::to_string(ms / 1000);
    if (ms % 1000) {
        std::string fracao = std::to_string(1000 + ms % 1000).substr(1);
        fracao.erase(fracao.find_last_not_of('0') + 1);
        s += "," + fracao;
    }
    return s + " s";
}

// The series of an NF-e/NFC-e key (digits 23 to 25), without leading zeros.
std::string SerieDaChave(const std::string& chave) {
    if (chave.size() != 44 || chave.find_first_not_of("0123456789") != std::string::npos)
        return "";
    const auto serie = chave.substr(22, 3);
    const auto p = serie.find_first_not_of('0');
    return p == std::string::npos ? "0" : serie.substr(p);
}

const std::string& Texto(const SqlRowSource& linha, size_t i) {
    static const std::string vazio;
    const Variant& v = linha.Field(i).Value();
    return v.IsString() ? std::get<std::string>(v.Raw()) : vazio;
}

// The archive could not reach the chosen folder: the box, then the export is abandoned.
void ErroCopia(const std::exception& e) {
    MensagemErro("Não foi possível copiar o zip para o local indicado.\r\nErro original: " +
                 std::string(e.what()));
}

std::string ComBarra(const std::string& pasta) {
    return pasta.empty() || pasta.back() == '/' ? pasta : pasta + "/";
}

std::string Pasta(const std::string& caminho) {
    const auto barra = caminho.find_last_of('/');
    return barra == std::string::npos ? std::string() : caminho.substr(0, barra + 1);
}

// State of one run of GeraZip: the archive being built while the rows stream. The stored bytes go
// straight to the compressing workers; no file is written for them.
class TExecucao {
public:
    explicit TExecucao(const std::string& arquivo) : FZip(arquivo), FAgora(std::time(nullptr)) {
        // Folder entries first, as zip -r lists them; then the workers take the archive.
        std::set<std::string> pastas;
        for (const auto& p : PastasLayout())
            for (size_t i = p.find('/'); i != std::string::npos; i = p.find('/', i + 1))
                pastas.insert(p.substr(0, i + 1));
        for (const auto& p : pastas)
            FZip.AdicionaPasta(p, FAgora);
        FCompactador = std::make_unique<TCompactadorParalelo>(FZip);
    }

    // The entry folder + key + ".xml" with the stored bytes and CR LF. The listing table is keyed by
    // the key and every row gives at most one file per folder, so no entry name comes twice.
    void GravaXml(bool cancelamento, const std::string& xml, const std::string& chave,
                  const std::string& entradaSaida, const std::string& modelo) {
        std::string conteudo;
        conteudo.reserve(xml.size() + 2);
        conteudo.append(xml).append("\r\n");
        FCompactador->Envia(PastaDestinoXml(cancelamento, entradaSaida, modelo) + chave + ".xml",
                            std::move(conteudo), FAgora);
    }

    // Waits for every entry and completes the archive.
    void Conclui() {
        FCompactador->Termina();
        FZip.Fecha();
    }

private:
    TEscritorZip FZip;
    std::time_t FAgora;
    std::unique_ptr<TCompactadorParalelo> FCompactador;
};

} // namespace

std::string AvisoCancelamentosFaltantes(const std::vector<TCancelamentoFaltante>& faltantes) {
    if (faltantes.empty())
        return "";
    std::string texto =
        std::to_string(faltantes.size()) + " nota(s) cancelada(s) exportada(s) sem o XML do cancelamento:";
    for (const auto& f : faltantes)
        texto += "\r\nNota " + std::to_string(f.numero) + (f.serie.empty() ? "" : ", série " + f.serie) +
                 ", chave " + ChaveLegivel(f.chave) + ": " + f.motivo;
    return texto;
}

void IFrenteExportacao::InformaFinal(const std::string& texto, bool) {
    MensagemInformacao(texto);
}

std::string IFrenteExportacao::PastaDesktop() {
    // XDG user directories; the usual fallback is ~/Desktop.
    const char* home = std::getenv("HOME");
    const std::string casa = home ? home : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::ifstream dirs((config && *config ? std::string(config) : casa + "/.config") + "/user-dirs.dirs");
    for (std::string linha; std::getline(dirs, linha);) {
        const std::string chave = "XDG_DESKTOP_DIR=\"";
        if (linha.rfind(chave, 0) != 0 || linha.back() != '"')
            continue;
        std::string valor = linha.substr(chave.size(), linha.size() - chave.size() - 1);
        if (valor.rfind("$HOME", 0) == 0)
            valor = casa + valor.substr(5);
        return valor;
    }
    return casa + "/Desktop";
}

int EsperaCancelamentoMs() {
    const std::string texto = TConfigSistemaVEK::LerString("trondel", "espera_cancelamento_ms", "30000");
    try {
        size_t usado = 0;
        const int ms = std::stoi(texto, &usado);
        if (usado == texto.size() && ms >= 0)
            return ms;
    } catch (const std::exception&) {
    }
    return 30000;
}

std::string PastaDestinoXml(bool cancelamento, const std::string& entradaSaida, const std::string& modelo) {
    if (entradaSaida != "S")
        return kPastaTerceiros;
    const std::string tipo = modelo == "65" ? "NFC-e" : modelo == "59" ? "CF-e-SAT" : "NFe";
    return "Emissao Propria/" + tipo + (cancelamento ? "/Cancelados/" : "/Autorizados/");
}

const std::vector<std::string>& PastasLayout() {
    static const std::vector<std::string> pastas = {kPastaTerceiros,
                                                    "Emissao Propria/NFC-e/Autorizados/",
                                                    "Emissao Propria/CF-e-SAT/Autorizados/",
                                                    "Emissao Propria/NFe/Autorizados/",
                                                    "Emissao Propria/NFC-e/Cancelados/",
                                                    "Emissao Propria/CF-e-SAT/Cancelados/",
                                                    "Emissao Propria/NFe/Cancelados/"};
    return pastas;
}

bool NomeArquivoSeguro(const std::string& chave) {
    // What a real key is made of (44 digits; "CFe" and 44 digits): nothing a file system, a shell or an
    // unzip on Windows could read as anything but a name.
    if (chave.empty() || chave.size() > 100)
        return false;
    for (char c : chave)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    std::string maiusculo = chave;
    for (char& c : maiusculo)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    static const std::set<std::string> reservados = {"CON", "PRN", "AUX", "NUL"};
    if (reservados.count(maiusculo))
        return false;
    const bool porta =
        maiusculo.size() == 4 && (maiusculo.rfind("COM", 0) == 0 || maiusculo.rfind("LPT", 0) == 0);
    return !(porta && maiusculo[3] >= '0' && maiusculo[3] <= '9');
}

bool SoBrancos(const std::string& texto) {
    for (char c : texto)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

TExportacaoXml::TExportacaoXml(TPesquisaDocumentos& pesquisa, IFrenteExportacao& frente,
                               std::shared_ptr<IRecuperaCancelamento> recupera)
    : FPesquisa(pesquisa), FFrente(frente),
      FRecupera(recupera ? std::move(recupera) : std::make_shared<TRecuperaCancelamentoIndisponivel>()) {}

std::string TExportacaoXml::PastaTrabalho(const Opcoes& o) {
    std::string programa = o.pastaPrograma.empty() ? ProgramDir() : o.pastaPrograma;
    if (programa.back() != '/')
        programa += '/';
    return programa + "temp_Trondel/";
}

std::string TExportacaoXml::NomeArquivoZip(const Opcoes& o) {
    return "XMLs_" + CnpjFilial(FPesquisa.Conexao(), FPesquisa.FilialId()) + "_" +
           o.dataInicio.Format("ddmmyyyy") + "_" + o.dataFim.Format("ddmmyyyy") + ".zip";
}

TSaidaExportacao TExportacaoXml::GeraZip(bool somenteMarcados, const Opcoes& o) {
    TSaidaExportacao saida;
    if (somenteMarcados && FPesquisa.QtdeMarcados() == 0) {
        MensagemAlerta("Não existem notas marcadas.");
        saida.resultado = TResultadoExportacao::SemMarcados;
        return saida;
    }
    if (!FPesquisa.TemListagem())
        throw std::logic_error("Não há pesquisa para exportar.");

    // A private folder under the work folder. No file is written for the XMLs (their bytes go straight
    // into the archive), so the layout exists only as the archive's folder entries.
    const std::string w = PastaTrabalho(o);
    std::unique_ptr<TPastaExecucao> pasta;
    try {
        pasta = std::make_unique<TPastaExecucao>(w);
    } catch (const std::system_error& e) {
        MensagemErro("Não foi possível criar os diretórios de trabalho em \"" + w +
                     "\"\r\nErro original: " + e.code().message());
        return saida;
    }

    // The connection is free here; the row stream below holds it until the last row.
    const std::string nomeZip = NomeArquivoZip(o);
    // Where the archive is built: under a temporary name beside its target when the front end knows the
    // folder beforehand (nothing to copy at the end), otherwise in the private folder.
    const auto pastaConhecida = FFrente.PastaDestino();
    std::unique_ptr<TArquivoTemporario> noDestino;
    if (pastaConhecida) {
        try {
            noDestino = std::make_unique<TArquivoTemporario>(ComBarra(*pastaConhecida) + nomeZip);
        } catch (const std::exception& e) {
            ErroCopia(e);
            return saida;
        }
    }
    const std::string arquivoZip = noDestino ? noDestino->Caminho() : pasta->Caminho() + nomeZip;
    const int esperaMs = o.esperaCancelamentoMs >= 0 ? o.esperaCancelamentoMs : EsperaCancelamentoMs();
    const std::string filtro = somenteMarcados ? " where binary marcado = \"S\"" : "";
    const std::string ordem = " order by " + FPesquisa.Ordem();

    int64_t n = 0;
    std::vector<std::string> recusadas;
    std::set<std::string> jaRecusadas;
    auto chaveAceita = [&](const std::string& chave) {
        if (NomeArquivoSeguro(chave))
            return true;
        if (jaRecusadas.insert(chave).second)
            recusadas.push_back(chave);
        return false;
    };

    FFrente.ExibeProgresso("Em processamento... Exportando XMLs");
    try {
        auto execucao = std::make_unique<TExecucao>(arquivoZip);

        // Missing cancellation XMLs first. The lookup needs the connection, which a row stream keeps
        // busy, so the candidate rows are streamed first (without the authorised XML), the qualifying
        // ones kept (small: their cancellation XML is blank), and looked up once the stream is closed.
        // "Own" is compared on the server, whatever character set the connection uses.
        std::vector<TLinhaRecuperacao> recuperar;
        std::vector<std::string> saidas;
        {
            auto candidatas = FPesquisa.Conexao().Stream(
                "select chave, nota_fiscal_id, modelo, entrada_saida, cancelada, "
                "upper(tipo_emissao) = upper(_latin1\"Pr\xF3pria\") as propria, xml_cancelado, numnota "
                "from tmp_trondel where cancelada = \"S\" and modelo in (\"55\", \"65\")" +
                (somenteMarcados ? std::string(" and binary marcado = \"S\"") : std::string()) + ordem);
            for (; !candidatas->Eof(); candidatas->Next()) {
                const std::string& modelo = Texto(*candidatas, 2);
                if (Texto(*candidatas, 4) == "S" && candidatas->Field(5).AsInt64() == 1 &&
                    SoBrancos(Texto(*candidatas, 6)) && (modelo == "55" || modelo == "65")) {
                    recuperar.push_back({candidatas->Field(1).AsInt64(), FPesquisa.FilialId(), modelo,
                                         Texto(*candidatas, 0), candidatas->Field(7).AsInt64()});
                    saidas.push_back(Texto(*candidatas, 3));
                }
            }
        }
        if (!o.semConsulta && !recuperar.empty())
            FRecupera->IniciaExportacao();
        for (size_t i = 0; i < recuperar.size(); ++i) {
            const TLinhaRecuperacao& linha = recuperar[i];
            if (!chaveAceita(linha.chave))
                continue;
            TRecuperacao r;
            if (o.semConsulta) {
                r = {std::nullopt, kMotivoSemConsulta, TDesfechoRecuperacao::SemConsulta};
            } else if (auto adiada = FRecupera->Adiada(linha)) {
                // A postponed query costs no wait.
                r = {std::nullopt, std::move(*adiada), TDesfechoRecuperacao::Adiada};
            } else {
                FFrente.Situacao("Aguardando " + Segundos(esperaMs) +
                                 " para consultar o cancelamento da nota " + std::to_string(linha.numero) +
                                 " (" + std::to_string(i + 1) + " de " + std::to_string(recuperar.size()) +
                                 ")");
                UserInteraction().Wait(esperaMs);
                r = FRecupera->RecuperaCancelamento(linha);
            }
            const bool obtido = r.xml && !r.xml->empty();
            if (obtido) {
                execucao->GravaXml(true, *r.xml, linha.chave, saidas[i], linha.modelo);
                ++n;
            } else {
                if (r.motivo.empty())
                    r.motivo = "não encontrado na SEFAZ";
                if (r.desfecho == TDesfechoRecuperacao::Recuperada)
                    r.desfecho = TDesfechoRecuperacao::NaoEncontrada;
                saida.cancelamentosFaltantes.push_back(
                    {linha.numero, SerieDaChave(linha.chave), linha.chave, r.motivo});
            }
            saida.recuperacoes.push_back({linha.numero, linha.chave, linha.modelo,
                                          obtido ? TDesfechoRecuperacao::Recuperada : r.desfecho,
                                          obtido ? std::string() : r.motivo});
            FFrente.Andamento(0, n);
        }

        // Every stored XML, one row at a time. The row order shows nowhere in the result (a folder
        // tree; the lookups above kept the listing's order), so the server is spared sorting the bodies.
        int64_t linhas = 0;
        const int64_t total = somenteMarcados
                                  ? FPesquisa.QtdeMarcados()
                                  : FPesquisa.Conexao().Scalar("select count(*) from tmp_trondel").AsInt64();
        FFrente.Situacao("Gravando XMLs: 0 de " + Milhares(total));
        {
            auto cursor = FPesquisa.Conexao().Stream(
                "select chave, modelo, entrada_saida, xml_autorizado, xml_cancelado from tmp_trondel" +
                filtro);
            for (; !cursor->Eof(); cursor->Next()) {
                ++linhas;
                const std::string& chave = Texto(*cursor, 0);
                const std::string& aut = Texto(*cursor, 3);
                const std::string& canc = Texto(*cursor, 4);
                if ((!SoBrancos(aut) || !SoBrancos(canc)) && chaveAceita(chave)) {
                    if (!SoBrancos(aut)) {
                        execucao->GravaXml(false, aut, chave, Texto(*cursor, 2), Texto(*cursor, 1));
                        ++n;
                    }
                    if (!SoBrancos(canc)) {
                        execucao->GravaXml(true, canc, chave, Texto(*cursor, 2), Texto(*cursor, 1));
                        ++n;
                    }
                }
                FFrente.Andamento(linhas, n);
                if (linhas % 200 == 0 || linhas == total)
                    FFrente.Situacao("Gravando XMLs: " + Milhares(linhas) + " de " + Milhares(total));
            }
        }

        try {
            execucao->Conclui();
        } catch (const std::exception& e) {
            throw std::runtime_error("Erro ao compactar arquivo no diretório " + w +
                                     ".\r\nErro original: " + e.what());
        }
    } catch (...) {
        FFrente.OcultaProgresso();
        throw;
    }
    FFrente.OcultaProgresso();

    saida.arquivos = n;
    saida.linhasRecusadas = static_cast<int64_t>(recusadas.size());
    // Marked rows are the user's choice; a merged document could not have been marked.
    if (!somenteMarcados)
        saida.documentosUnidos = FPesquisa.Perdas().unidas + FPesquisa.Perdas().cortadas;
    if (!recusadas.empty()) {
        std::string texto;
        for (const auto& chave : recusadas)
            texto += (texto.empty() ? "" : "\r\n") + std::string("A chave de acesso \"") +
                     ChaveLegivel(chave) + "\" não serve como nome de arquivo; a nota não foi exportada.";
        MensagemErro(texto);
    }

    if (n < 1) {
        FFrente.InformaFinal("Não existem notas para gerar o arquivo zip.", false);
        if (!saida.cancelamentosFaltantes.empty())
            MensagemAlerta(AvisoCancelamentosFaltantes(saida.cancelamentosFaltantes));
        saida.resultado = TResultadoExportacao::SemNotas;
        FFrente.RefazPesquisa();
        return saida;
    }

    // Only the folder of the chosen file counts; cancelling asks again.
    std::optional<std::string> escolhido;
    while (!(escolhido = FFrente.EscolheArquivoZip(nomeZip, FFrente.PastaDesktop())))
        ;
    const std::string destino = Pasta(*escolhido) + nomeZip;
    try {
        if (noDestino && Pasta(*escolhido) == ComBarra(*pastaConhecida))
            noDestino->Publica();
        else
            PublicaArquivo(arquivoZip, destino);
    } catch (const std::exception& e) {
        ErroCopia(e);
        return saida;
    }

    saida.resultado = TResultadoExportacao::ArquivoGerado;
    saida.destino = destino;
    saida.mensagemFinal =
        "Existem " + std::to_string(n) + " xml exportados para o arquivo \"" + destino + "\"";
    if (!recusadas.empty())
        saida.mensagemFinal += "\r\n" + std::to_string(recusadas.size()) +
                               " nota(s) não exportada(s) por chave de acesso inválida.";
    if (saida.documentosUnidos > 0)
        saida.mensagemFinal += "\r\n" + std::to_string(saida.documentosUnidos) +
                               " documento(s) não exportado(s) por chave de acesso repetida ou cortada na "
                               "listagem.";
    if (o.contaRecuperados && !saida.recuperacoes.empty())
        saida.mensagemFinal += "\r\n" + std::to_string(saida.Recuperados()) + " de " +
                               std::to_string(saida.recuperacoes.size()) +
                               " cancelamento(s) sem XML recuperado(s) da SEFAZ.";
    FFrente.InformaFinal(saida.mensagemFinal, true);
    if (!saida.cancelamentosFaltantes.empty())
        MensagemAlerta(AvisoCancelamentosFaltantes(saida.cancelamentosFaltantes));
    FFrente.RefazPesquisa();
    return saida;
}

} // namespace trondel
