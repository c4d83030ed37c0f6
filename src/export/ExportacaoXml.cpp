#include "export/ExportacaoXml.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <system_error>
#include <set>
#include <stdexcept>

#include "export/ArquivosHelper.h"
#include "export/EscritorZip.h"
#include "export/ContatoFilial.h"
#include "export/Integridade.h"
#include "export/Relatorio.h"
#include "export/PastaExecucao.h"
#include "export/PosCancelamentoPendente.h"
#include "framework/UserInteraction.h"
#include "mysql/SqlDataSet.h"
#include "plataforma/Pastas.h"
#include "settings/ConfigSistemaVEK.h"
#include "settings/ProgramDir.h"

namespace trondel {

namespace {

const char* const kPastaTerceiros = "Emissao Terceiros/NFe (entrada fornecedor)/";
const char* const kMotivoSemConsulta = "não consultada na SEFAZ (exportação sem consulta)";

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

// Serie of a listed document: NF-e/NFC-e key digits 23-25 without leading zeros, or the SAT's serial
// number (digits 23-31) of a CF-e key.
std::string SerieDocumento(const std::string& chave, const std::string& modelo) {
    if (modelo != "59")
        return SerieDaChave(chave);
    const std::string digitos =
        chave.size() == 47 && chave.compare(0, 3, "CFe") == 0 ? chave.substr(3) : chave;
    if (digitos.size() != 44 || digitos.find_first_not_of("0123456789") != std::string::npos)
        return "";
    return digitos.substr(22, 9);
}

TTipoDocumento TipoDocumento(const std::string& entradaSaida, const std::string& modelo) {
    if (entradaSaida != "S")
        return TTipoDocumento::NFeRecebida;
    return modelo == "65"   ? TTipoDocumento::NFCe
           : modelo == "59" ? TTipoDocumento::CFeSat
                            : TTipoDocumento::NFePropria;
}

// What the report says of one exported file, handed to the worker that hashes and checks it.
struct TInfoArquivo {
    TPastaArquivo pasta;
    TTipoDocumento tipo;
    TSituacaoDocumento situacao;
    bool autorizado; // the document's authorised XML (the one its value is read from)
    std::string chave, modelo, serie;
    int64_t numero;
    int data;
};

// State of one run of GeraZip: the archive being built while the rows stream. The stored bytes go
// straight to the compressing workers; no file is written for them. The workers also hash and check
// each file and write its report and manifest lines to spool files, so no per-document record stays
// in memory.
class TExecucao {
public:
    TExecucao(const std::string& arquivo, const std::string& pastaSpool, bool comRelatorio)
        : FZip(arquivo), FAgora(std::time(nullptr)), FComRelatorio(comRelatorio) {
        if (FComRelatorio) {
            FCsv = std::make_unique<TEntradaDiferida>(pastaSpool + "relatorio.csv");
            FManifesto = std::make_unique<TEntradaDiferida>(pastaSpool + "manifesto");
            AcrescentaCsv(CabecalhoCsv());
        }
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
    void GravaXml(const std::string& xml, TInfoArquivo info) {
        std::string conteudo;
        conteudo.reserve(xml.size() + 2);
        conteudo.append(xml).append("\r\n");
        std::string nome = NomeEntrada(info.pasta, info.chave);
        FCompactador->Envia(std::move(nome), std::move(conteudo), FAgora,
                            [this, info = std::move(info)](std::string& dados) { Verifica(dados, info); });
    }

    // Waits for every XML entry; the values read by the workers go into the report's totals.
    void TerminaXmls(TDadosRelatorio& dados) {
        FCompactador->Termina();
        for (size_t t = 0; t < FValores.size(); ++t)
            for (size_t s = 0; s < FValores[t].size(); ++s) {
                dados.totais[t][s].valorCentavos += FValores[t][s].valorCentavos;
                dados.totais[t][s].semValor += FValores[t][s].semValor;
            }
        for (const auto& [dia, valor] : FValorDia)
            dados.porDia[dia].valorCentavos += valor;
    }
    // The workers' findings ("file: problem"), in file order.
    std::vector<TProblemaRelatorio> Achados() {
        std::sort(FAchados.begin(), FAchados.end(),
                  [](const auto& a, const auto& b) { return a.texto < b.texto; });
        return FAchados;
    }

    // Relatorio.html, Relatorio.csv and SHA256SUMS (of every file in the archive, as sha256sum -c
    // reads it); then the archive is closed. The table and the manifest were deflated into their spool
    // files as the workers wrote them: they grow with the month, memory does not, and only their copy
    // into the archive is left for the end.
    void Conclui(const TDadosRelatorio* dados) {
        if (FComRelatorio && dados) {
            const std::string html = RelatorioHtml(*dados);
            Manifesta(Sha256(html), "Relatorio.html");
            TCompressor compressor;
            FZip.Adiciona("Relatorio.html", compressor.Comprime(html), FAgora);
            FZip.AdicionaDiferida("Relatorio.csv", *FCsv, FAgora);
            Manifesta(FShaCsv.Final(), "Relatorio.csv");
            FZip.AdicionaDiferida("SHA256SUMS", *FManifesto, FAgora);
        }
        FZip.Fecha();
    }

private:
    static std::string NomeEntrada(TPastaArquivo pasta, const std::string& chave) {
        return PastasLayout()[static_cast<size_t>(pasta)] + chave + ".xml";
    }

    void Manifesta(const std::array<uint8_t, 32>& sha, const std::string& nome) {
        FManifesto->Acrescenta(LinhaManifesto(sha, nome));
    }
    void AcrescentaCsv(const std::string& linha) {
        FCsv->Acrescenta(linha);
        FShaCsv.Atualiza(linha);
    }

    // On a worker, after the entry is compressed: check, and with the report the hash and the lines.
    void Verifica(std::string& dados, const TInfoArquivo& info) {
        // Hashed before the check, which parses the bytes in place.
        const auto sha = FComRelatorio ? Sha256(dados) : std::array<uint8_t, 32>{};
        auto v = VerificaArquivo(dados, info.pasta, info.chave);
        std::string csv, manifesto;
        if (FComRelatorio) {
            TLinhaArquivo l;
            l.pasta = info.pasta;
            l.chave = info.chave;
            l.modelo = info.modelo;
            l.serie = info.serie;
            l.numero = info.numero;
            l.data = info.data;
            if (info.autorizado)
                l.valorCentavos = v.valorCentavos;
            l.situacao = info.situacao;
            l.sha256 = sha;
            csv = LinhaCsv(l);
            manifesto = LinhaManifesto(sha, NomeEntrada(info.pasta, info.chave));
        }
        std::lock_guard<std::mutex> lock(FMutex);
        if (FComRelatorio) {
            AcrescentaCsv(csv);
            FManifesto->Acrescenta(manifesto);
        }
        if (info.autorizado) {
            TTotais& t = FValores[static_cast<size_t>(info.tipo)][static_cast<size_t>(info.situacao)];
            if (v.valorCentavos) {
                t.valorCentavos += *v.valorCentavos;
                if (info.situacao == TSituacaoDocumento::Autorizada)
                    FValorDia[info.data] += *v.valorCentavos;
            } else {
                ++t.semValor;
            }
        }
        for (auto& a : v.achados)
            FAchados.push_back({info.chave, NomeEntrada(info.pasta, info.chave) + ": " + a});
    }

    TEscritorZip FZip;
    std::time_t FAgora;
    bool FComRelatorio;
    // Report table and manifest, deflated as the lines come (under FMutex while the workers run).
    std::unique_ptr<TEntradaDiferida> FCsv, FManifesto;
    TSha256 FShaCsv;
    std::unique_ptr<TCompactadorParalelo> FCompactador;
    // Under FMutex: what the workers add.
    std::mutex FMutex;
    std::array<std::array<TTotais, 3>, 4> FValores{};
    std::map<int, int64_t> FValorDia;
    std::vector<TProblemaRelatorio> FAchados;
};

// The numbers the back office issued for a model and series of the branch, whether or not their XML
// is stored: they are no gaps.
TConsultaEmitidos EmitidosNoBanco(TPesquisaDocumentos& pesquisa) {
    return [&pesquisa](const std::string& modelo, const std::string& serie, int64_t de, int64_t ate) {
        std::vector<int64_t> numeros;
        const std::vector<Variant> valores = {Variant(pesquisa.FilialId()), Variant(serie), Variant(de),
                                              Variant(ate)};
        std::unique_ptr<SqlDataSet> ds;
        if (modelo == "59")
            ds = pesquisa.Conexao().Query(
                "select num_cfe from sat_cfe where filial_id = ? and num_serie_sat = ? "
                "and num_cfe between ? and ? and apagado = \"N\"",
                valores);
        else
            ds =
                pesquisa.Conexao().Query("select num_nota from nota_fiscal where filial_id = ? and serie + 0 "
                                         "= ? + 0 and num_nota between ? "
                                         "and ? and modelo = ? and entrada_saida = \"S\" and apagado = \"N\"",
                                         {valores[0], valores[1], valores[2], valores[3], Variant(modelo)});
        for (; !ds->Eof(); ds->Next())
            numeros.push_back(ds->Field(0).AsInt64());
        return numeros;
    };
}

// One line of what a recorded cancellation left undone.
std::string Pendencia(int64_t numero, const std::string& chave, const std::string& motivo) {
    return "Nota " + std::to_string(numero) + ", chave " + ChaveLegivel(chave) + ": " + motivo;
}

} // namespace

std::string AvisoCancelamentosFaltantes(const std::vector<TCancelamentoFaltante>& faltantes) {
    if (faltantes.empty())
        return "";
    std::string texto =
        std::to_string(faltantes.size()) + " nota(s) cancelada(s) exportada(s) sem o XML do cancelamento:";
    for (const auto& f : faltantes)
        texto += "\r\nNota " + std::to_string(f.numero) + (f.serie.empty() ? "" : ", série " + f.serie) +
                 ", chave " + ChaveLegivel(f.chave) + ": " + f.motivo;
    // What to do about the ones never asked, once for all of them.
    if (std::any_of(faltantes.begin(), faltantes.end(), [](const TCancelamentoFaltante& f) {
            return f.motivo.rfind(kPrefixoNaoConsultada, 0) == 0;
        }))
        texto += "\r\nExporte de novo, com a consulta à SEFAZ, para buscá-los.";
    return texto;
}

std::string AvisoPendencias(const std::vector<std::string>& pendencias) {
    std::string texto =
        std::to_string(pendencias.size()) + " cancelamento(s) gravado(s) com atualizações pendentes:";
    for (const auto& p : pendencias)
        texto += "\r\n" + p;
    return texto;
}

void IFrenteExportacao::InformaFinal(const std::string& texto, bool) {
    MensagemInformacao(texto);
}

void IFrenteExportacao::InformaAchados(const std::vector<TProblemaRelatorio>& achados, bool noRelatorio) {
    std::string texto =
        "Foram encontrados " + std::to_string(achados.size()) + " problema(s) nos arquivos exportados";
    if (noRelatorio) {
        MensagemAlerta(texto + "; a lista está em Relatorio.html, dentro do arquivo zip.");
        return;
    }
    // No report to point at: the first ones in the box.
    const size_t mostrados = std::min<size_t>(achados.size(), 15);
    texto += ":";
    for (size_t i = 0; i < mostrados; ++i)
        texto += "\r\n" + achados[i].texto;
    if (mostrados < achados.size())
        texto += "\r\n... e mais " + std::to_string(achados.size() - mostrados) + ".";
    MensagemAlerta(texto);
}

std::string IFrenteExportacao::PastaDesktop() {
    return PastaAreaDeTrabalho();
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

TPastaArquivo PastaDoArquivo(bool cancelamento, const std::string& entradaSaida, const std::string& modelo) {
    if (entradaSaida != "S")
        return TPastaArquivo::Terceiros;
    if (modelo == "65")
        return cancelamento ? TPastaArquivo::NFCeCancelados : TPastaArquivo::NFCeAutorizados;
    if (modelo == "59")
        return cancelamento ? TPastaArquivo::SatCancelados : TPastaArquivo::SatAutorizados;
    return cancelamento ? TPastaArquivo::NFeCancelados : TPastaArquivo::NFeAutorizados;
}

std::string PastaDestinoXml(bool cancelamento, const std::string& entradaSaida, const std::string& modelo) {
    return PastasLayout()[static_cast<size_t>(PastaDoArquivo(cancelamento, entradaSaida, modelo))];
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
    saida.posCancelamentosConcluidos = ConcluiPosCancelamentosPendentes();
    for (const auto& p : saida.posCancelamentosConcluidos)
        if (!p.Concluido)
            saida.pendencias.push_back(Pendencia(p.NumNota, p.Chave, p.Motivo));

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

    // The report's header now, while the connection is free; its figures as the rows stream.
    struct {
        TDadosRelatorio relatorio;
        TNumerosListados numeros;
    } dados;
    dados.relatorio.inicio = o.dataInicio.Format("dd/mm/yyyy");
    dados.relatorio.fim = o.dataFim.Format("dd/mm/yyyy");
    dados.relatorio.geradoEm = TDateTime::Now().Format("dd/mm/yyyy hh:nn");
    dados.relatorio.versao = TRONDEL_VERSION;
    try {
        const TContatoFilial filial = LeContatoFilial(FPesquisa.Conexao(), FPesquisa.FilialId());
        dados.relatorio.filialNome = filial.nome;
        dados.relatorio.filialCnpj = filial.cnpj;
        dados.relatorio.contadorNome = filial.nomeContador;
        dados.relatorio.contadorCrc = filial.crcContador;
        dados.relatorio.contadorEmail = filial.emailContador;
    } catch (const std::runtime_error&) {
        // A branch deleted since the search: the archive is still made, its header says less.
    }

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
        auto execucao = std::make_unique<TExecucao>(arquivoZip, pasta->Caminho(), !o.semRelatorio);
        std::set<std::string> recuperadas;

        // Missing cancellation XMLs first. The lookup needs the connection, which a row stream keeps
        // busy, so the candidate rows are streamed first (without the authorised XML), the qualifying
        // ones kept (small: their cancellation XML is blank), and looked up once the stream is closed.
        // "Own" is compared on the server, whatever character set the connection uses.
        std::vector<TLinhaRecuperacao> recuperar;
        std::vector<std::string> saidas;
        std::vector<int> dias;
        {
            auto candidatas = FPesquisa.Conexao().Stream(
                "select chave, nota_fiscal_id, modelo, entrada_saida, cancelada, "
                "upper(tipo_emissao) = upper(_latin1\"Pr\xF3pria\") as propria, xml_cancelado, numnota, "
                "cast(date_format(dtemissao, \"%Y%m%d\") as unsigned) as dia "
                "from tmp_trondel where cancelada = \"S\" and modelo in (\"55\", \"65\")" +
                (somenteMarcados ? std::string(" and binary marcado = \"S\"") : std::string()) + ordem);
            for (; !candidatas->Eof(); candidatas->Next()) {
                const std::string& modelo = Texto(*candidatas, 2);
                if (Texto(*candidatas, 4) == "S" && candidatas->Field(5).AsInt64() == 1 &&
                    SoBrancos(Texto(*candidatas, 6)) && (modelo == "55" || modelo == "65")) {
                    recuperar.push_back({candidatas->Field(1).AsInt64(), FPesquisa.FilialId(), modelo,
                                         Texto(*candidatas, 0), candidatas->Field(7).AsInt64()});
                    saidas.push_back(Texto(*candidatas, 3));
                    dias.push_back(static_cast<int>(candidatas->Field(8).AsInt64()));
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
            } else if (auto semConsulta = FRecupera->SemConsulta(linha)) {
                // A query that does not go out costs no wait.
                r = std::move(*semConsulta);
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
                execucao->GravaXml(*r.xml,
                                   {PastaDoArquivo(true, saidas[i], linha.modelo),
                                    TipoDocumento(saidas[i], linha.modelo), TSituacaoDocumento::Cancelada,
                                    false, linha.chave, linha.modelo,
                                    SerieDocumento(linha.chave, linha.modelo), linha.numero, dias[i]});
                recuperadas.insert(linha.chave);
                ++n;
                ++saida.cancelamentos;
                if (!r.aviso.empty())
                    saida.pendencias.push_back(Pendencia(linha.numero, linha.chave, r.aviso));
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
        std::vector<TProblemaRelatorio> semAutorizado;
        const int64_t total = somenteMarcados
                                  ? FPesquisa.QtdeMarcados()
                                  : FPesquisa.Conexao().Scalar("select count(*) from tmp_trondel").AsInt64();
        FFrente.Situacao("Gravando XMLs: 0 de " + Milhares(total));
        {
            auto cursor = FPesquisa.Conexao().Stream(
                "select chave, modelo, entrada_saida, xml_autorizado, xml_cancelado, numnota, "
                "cast(date_format(dtemissao, \"%Y%m%d\") as unsigned) as dia, cancelada from tmp_trondel" +
                filtro);
            for (; !cursor->Eof(); cursor->Next()) {
                ++linhas;
                const std::string& chave = Texto(*cursor, 0);
                const std::string& modelo = Texto(*cursor, 1);
                const std::string& es = Texto(*cursor, 2);
                const std::string& aut = Texto(*cursor, 3);
                const std::string& canc = Texto(*cursor, 4);
                const bool temAut = !SoBrancos(aut), temCanc = !SoBrancos(canc);
                const TTipoDocumento tipo = TipoDocumento(es, modelo);
                const int64_t numero = cursor->Field(5).AsInt64();
                const std::string serie = SerieDocumento(chave, modelo);
                if (tipo != TTipoDocumento::NFeRecebida)
                    dados.numeros[{modelo, serie}].push_back(numero);
                if ((temAut || temCanc) && chaveAceita(chave)) {
                    const TSituacaoDocumento situacao =
                        Texto(*cursor, 7) != "S"              ? TSituacaoDocumento::Autorizada
                        : temCanc || recuperadas.count(chave) ? TSituacaoDocumento::Cancelada
                                                              : TSituacaoDocumento::CancelamentoAusente;
                    const int dia = static_cast<int>(cursor->Field(6).AsInt64());
                    ++dados.relatorio.totais[static_cast<size_t>(tipo)][static_cast<size_t>(situacao)]
                          .quantidade;
                    ++dados.relatorio.porDia[dia].quantidade;
                    ++saida.documentos;
                    if (temAut) {
                        execucao->GravaXml(aut, {PastaDoArquivo(false, es, modelo), tipo, situacao, true,
                                                 chave, modelo, serie, numero, dia});
                        ++n;
                    }
                    if (temCanc) {
                        execucao->GravaXml(canc, {PastaDoArquivo(true, es, modelo), tipo, situacao, false,
                                                  chave, modelo, serie, numero, dia});
                        ++n;
                        ++saida.cancelamentos;
                        // The numbering counts it as exported, yet the accountant has no document to book.
                        if (!temAut)
                            semAutorizado.push_back(
                                {chave,
                                 PastasLayout()[static_cast<size_t>(PastaDoArquivo(true, es, modelo))] +
                                     chave + ".xml: nota " + std::to_string(numero) +
                                     " sem o XML autorizado; só o do cancelamento está guardado"});
                    }
                }
                FFrente.Andamento(linhas, n);
                if (linhas % 200 == 0 || linhas == total)
                    FFrente.Situacao("Gravando XMLs: " + Milhares(linhas) + " de " + Milhares(total));
            }
        }

        try {
            execucao->TerminaXmls(dados.relatorio);
            saida.achados = execucao->Achados();
            if (!semAutorizado.empty()) {
                saida.achados.insert(saida.achados.end(), semAutorizado.begin(), semAutorizado.end());
                std::sort(saida.achados.begin(), saida.achados.end(),
                          [](const auto& a, const auto& b) { return a.texto < b.texto; });
            }
            // The report's problem list: what did not reach the archive, then what the checks found.
            // Marked rows are the user's choice; a merged document could not have been marked.
            if (!somenteMarcados)
                saida.documentosUnidos = FPesquisa.Perdas().unidas + FPesquisa.Perdas().cortadas;
            auto& problemas = dados.relatorio.problemas;
            for (const auto& chave : recusadas)
                problemas.push_back({ChaveLegivel(chave),
                                     "chave de acesso que não serve como nome de arquivo; "
                                     "a nota não foi exportada"});
            if (saida.documentosUnidos > 0)
                problemas.push_back({"", AvisoPerdas(FPesquisa.Perdas())});
            for (const auto& f : saida.cancelamentosFaltantes)
                problemas.push_back(
                    {ChaveLegivel(f.chave), "nota " + std::to_string(f.numero) +
                                                " cancelada sem o XML do cancelamento: " + f.motivo});
            for (const auto& p : saida.pendencias)
                problemas.push_back({"", p});
            problemas.insert(problemas.end(), saida.achados.begin(), saida.achados.end());
            dados.relatorio.arquivosXml = n;
            if (!o.semRelatorio)
                dados.relatorio.numeracao = CalculaNumeracao(dados.numeros, EmitidosNoBanco(FPesquisa));
            execucao->Conclui(&dados.relatorio);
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
    saida.problemas = static_cast<int64_t>(dados.relatorio.problemas.size());
    saida.resumo = ResumoRelatorio(dados.relatorio);
    saida.linhasRecusadas = static_cast<int64_t>(recusadas.size());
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
        if (!saida.pendencias.empty())
            MensagemAlerta(AvisoPendencias(saida.pendencias));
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
    if (o.contaDocumentos)
        saida.mensagemFinal += "\r\nDocumentos: " + std::to_string(saida.documentos) + " (" +
                               std::to_string(n - saida.cancelamentos) +
                               (n - saida.cancelamentos == 1 ? " XML autorizado e " : " XML autorizados e ") +
                               std::to_string(saida.cancelamentos) + " XML de cancelamento).";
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
    if (const auto concluidos =
            std::count_if(saida.posCancelamentosConcluidos.begin(), saida.posCancelamentosConcluidos.end(),
                          [](const auto& p) { return p.Concluido; }))
        saida.mensagemFinal += "\r\n" + std::to_string(concluidos) +
                               " cancelamento(s) gravado(s) em parte por uma execução interrompida: "
                               "atualizações concluídas.";
    FFrente.InformaFinal(saida.mensagemFinal, true);
    if (!saida.achados.empty())
        FFrente.InformaAchados(saida.achados, !o.semRelatorio);
    if (!saida.cancelamentosFaltantes.empty())
        MensagemAlerta(AvisoCancelamentosFaltantes(saida.cancelamentosFaltantes));
    if (!saida.pendencias.empty())
        MensagemAlerta(AvisoPendencias(saida.pendencias));
    FFrente.RefazPesquisa();
    return saida;
}

} // namespace trondel
