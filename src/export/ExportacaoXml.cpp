#include "export/ExportacaoXml.h"

#include <algorithm>
#include <system_error>
#include <set>
#include <stdexcept>

#include "contador/ContatoFilial.h"
#include "export/ArquivosHelper.h"
#include "export/PastaExecucao.h"
#include "export/PosCancelamentoPendente.h"
#include "framework/UserInteraction.h"
#include "mysql/SqlDataSet.h"
#include "plataforma/Pastas.h"
#include "settings/ConfigSistemaVEK.h"
#include "settings/ProgramDir.h"
#include "zip/EscritorZip.h"

namespace trondel {

namespace {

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

// The archive being built while the rows stream. The stored bytes go straight to the compressing
// workers; no file is written for them. Each entry is handed, on its worker, to the accountant's package.
class TMontagemZip {
public:
    TMontagemZip(const std::string& arquivo, IPacoteContador& pacote)
        : FZip(arquivo), FAgora(std::time(nullptr)), FPacote(pacote) {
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
    void Grava(const std::string& xml, TArquivoPacote info) {
        std::string conteudo;
        conteudo.reserve(xml.size() + 2);
        conteudo.append(xml).append("\r\n");
        std::string nome = NomeEntrada(info.pasta, info.chave);
        FCompactador->Envia(
            std::move(nome), std::move(conteudo), FAgora,
            [this, info = std::move(info)](std::string& dados) { FPacote.Arquivo(info, dados); });
    }
    // Waits for every entry; then the package's own files, and the archive is closed.
    void Conclui(TPacoteContador& pacote, const TVisitaEmitidos& emitidos) {
        FCompactador->Termina();
        pacote.Conclui(FZip, FAgora, emitidos);
        FZip.Fecha();
    }

private:
    TEscritorZip FZip;
    std::time_t FAgora;
    IPacoteContador& FPacote;
    std::unique_ptr<TCompactadorParalelo> FCompactador;
};

// The numbers the back office issued for a model and series of the branch, whether or not their XML
// is stored: they are no gaps.
TVisitaEmitidos EmitidosNoBanco(TPesquisaDocumentos& pesquisa) {
    return [&pesquisa](const std::string& modelo, const std::string& serie, int64_t de, int64_t ate,
                       const std::function<void(int64_t)>& numero) {
        const std::vector<Variant> valores = {Variant(pesquisa.FilialId()), Variant(serie), Variant(de),
                                              Variant(ate)};
        std::unique_ptr<SqlCursor> linhas;
        if (modelo == "59")
            linhas = pesquisa.Conexao().Stream(
                "select num_cfe from sat_cfe where filial_id = ? and num_serie_sat = ? "
                "and num_cfe between ? and ? and apagado = \"N\"",
                valores);
        else
            linhas = pesquisa.Conexao().Stream(
                "select num_nota from nota_fiscal where filial_id = ? and serie + 0 "
                "= ? + 0 and num_nota between ? "
                "and ? and modelo = ? and entrada_saida = \"S\" and apagado = \"N\"",
                {valores[0], valores[1], valores[2], valores[3], Variant(modelo)});
        for (; !linhas->Eof(); linhas->Next())
            numero(linhas->Field(0).AsInt64());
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

void IFrenteExportacao::InformaAchados(const std::vector<TProblemaRelatorio>& achados, int64_t total,
                                       bool noRelatorio) {
    std::string texto = "Foram encontrados " + std::to_string(total) + " problema(s) nos arquivos exportados";
    if (noRelatorio) {
        MensagemAlerta(texto + "; a lista está em Relatorio.html, dentro do arquivo zip.");
        return;
    }
    // No report to point at: the first ones in the box.
    const size_t mostrados = std::min<size_t>(achados.size(), 15);
    texto += ":";
    for (size_t i = 0; i < mostrados; ++i)
        texto += "\r\n" + achados[i].texto;
    if (static_cast<int64_t>(mostrados) < total)
        texto += "\r\n... e mais " + std::to_string(total - static_cast<int64_t>(mostrados)) + ".";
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

// One run of GeraZip: where it works and writes, what it has written, and what it will tell the user.
struct TExportacaoXml::TRodada : IDestinoDocumentos {
    TRodada(bool somenteMarcados_, const Opcoes& o_) : somenteMarcados(somenteMarcados_), o(o_) {}

    bool ChaveAceita(const std::string& chave) override {
        if (NomeArquivoSeguro(chave))
            return true;
        if (jaRecusadas.insert(chave).second)
            recusadas.push_back(chave);
        return false;
    }
    void GravaArquivo(const std::string& xml, const TArquivoPacote& arquivo) override {
        montagem->Grava(xml, arquivo);
        ++saida.arquivos;
        if (!arquivo.autorizado)
            ++saida.cancelamentos;
    }
    void Documento(const TDocumentoPacote& documento) override {
        pacote->Documento(documento);
        saida.documentos += documento.exportado;
    }
    void Problema(TTipoProblema tipo, TProblemaRelatorio problema) override {
        pacote->Problema(tipo, std::move(problema));
    }
    void NotasSemRegistro(const std::vector<TNotaSemRegistro>& notas) override {
        pacote->NotasSemRegistro(notas);
        saida.semRegistro += static_cast<int64_t>(notas.size());
        for (const auto& n : notas)
            saida.semRegistroComXml += n.comXml;
    }

    const bool somenteMarcados;
    const Opcoes& o;
    TSaidaExportacao saida;
    std::string pastaTrabalho, nomeZip, arquivoZip;
    std::optional<std::string> pastaConhecida;
    std::unique_ptr<TPastaExecucao> pasta;
    std::unique_ptr<TArquivoTemporario> noDestino;
    TDadosRelatorio cabecalho;
    std::unique_ptr<TPacoteContador> pacote;
    std::unique_ptr<TMontagemZip> montagem;
    std::vector<std::string> recusadas; // in the order met
    std::set<std::string> jaRecusadas;
    std::set<std::string> recuperadas; // keys whose cancellation XML the lookups wrote
    int esperaMs = 0;                  // before each lookup
};

// An own cancelled row whose cancellation XML is to be looked up.
struct TExportacaoXml::TCandidata {
    TLinhaRecuperacao linha;
    std::string entradaSaida;
    int dia = 0;
};

TSaidaExportacao TExportacaoXml::GeraZip(bool somenteMarcados, const Opcoes& o) {
    TRodada r(somenteMarcados, o);
    if (!Prepara(r))
        return std::move(r.saida);
    FFrente.ExibeProgresso("Em processamento... Exportando XMLs");
    try {
        Abre(r);
        RecuperaCancelamentos(r);
        GravaDocumentos(r);
        GravaFontes(r);
        Fecha(r);
    } catch (...) {
        FFrente.OcultaProgresso();
        throw;
    }
    FFrente.OcultaProgresso();
    AvisaRecusadas(r);
    if (r.saida.arquivos > 0 && !Publica(r))
        return std::move(r.saida);
    PrestaContas(r);
    return std::move(r.saida);
}

// What is needed before the first row: the listing, the private folder, the archive's name and place,
// and the report's header (read now, while the connection is free).
bool TExportacaoXml::Prepara(TRodada& r) {
    auto& saida = r.saida;
    if (r.somenteMarcados && FPesquisa.QtdeMarcados() == 0) {
        MensagemAlerta("Não existem notas marcadas.");
        saida.resultado = TResultadoExportacao::SemMarcados;
        return false;
    }
    if (!FPesquisa.TemListagem())
        throw std::logic_error("Não há pesquisa para exportar.");
    saida.posCancelamentosConcluidos = ConcluiPosCancelamentosPendentes();
    for (const auto& p : saida.posCancelamentosConcluidos)
        if (!p.Concluido)
            saida.pendencias.push_back(Pendencia(p.NumNota, p.Chave, p.Motivo));

    // No file is written for the XMLs (their bytes go straight into the archive), so the layout exists
    // only as the archive's folder entries; the private folder holds the spools.
    r.pastaTrabalho = PastaTrabalho(r.o);
    try {
        r.pasta = std::make_unique<TPastaExecucao>(r.pastaTrabalho);
    } catch (const std::system_error& e) {
        MensagemErro("Não foi possível criar os diretórios de trabalho em \"" + r.pastaTrabalho +
                     "\"\r\nErro original: " + e.code().message());
        return false;
    }
    r.nomeZip = NomeArquivoZip(r.o);
    // Under a temporary name beside its target when the front end knows the folder beforehand (nothing
    // to copy at the end), otherwise in the private folder.
    r.pastaConhecida = FFrente.PastaDestino();
    if (r.pastaConhecida) {
        try {
            r.noDestino = std::make_unique<TArquivoTemporario>(ComBarra(*r.pastaConhecida) + r.nomeZip);
        } catch (const std::exception& e) {
            ErroCopia(e);
            return false;
        }
    }
    r.arquivoZip = r.noDestino ? r.noDestino->Caminho() : r.pasta->Caminho() + r.nomeZip;
    r.esperaMs = r.o.esperaCancelamentoMs >= 0 ? r.o.esperaCancelamentoMs : EsperaCancelamentoMs();

    TDadosRelatorio& c = r.cabecalho;
    c.inicio = r.o.dataInicio.Format("dd/mm/yyyy");
    c.fim = r.o.dataFim.Format("dd/mm/yyyy");
    c.geradoEm = TDateTime::Now().Format("dd/mm/yyyy hh:nn");
    c.versao = TRONDEL_VERSION;
    try {
        const TContatoFilial filial = LeContatoFilial(FPesquisa.Conexao(), FPesquisa.FilialId());
        c.filialNome = filial.nome;
        c.filialCnpj = filial.cnpj;
        c.contadorNome = filial.nomeContador;
        c.contadorCrc = filial.crcContador;
        c.contadorEmail = filial.emailContador;
    } catch (const std::runtime_error&) {
        // A branch deleted since the search: the archive is still made, its header says less.
    }
    return true;
}

void TExportacaoXml::Abre(TRodada& r) {
    r.pacote =
        std::make_unique<TPacoteContador>(std::move(r.cabecalho), r.pasta->Caminho(), !r.o.semRelatorio);
    r.montagem = std::make_unique<TMontagemZip>(r.arquivoZip, *r.pacote);
}

// The lookups need the connection, which a row stream keeps busy: the candidates are streamed first
// (without the authorised XML) and kept (small: their cancellation XML is blank). "Own" is compared on
// the server, whatever character set the connection uses.
std::vector<TExportacaoXml::TCandidata> TExportacaoXml::Candidatas(const TRodada& r) {
    std::vector<TCandidata> candidatas;
    auto linhas = FPesquisa.Conexao().Stream(
        "select chave, nota_fiscal_id, modelo, entrada_saida, cancelada, "
        "upper(tipo_emissao) = upper(_latin1\"Pr\xF3pria\") as propria, xml_cancelado, numnota, "
        "cast(date_format(dtemissao, \"%Y%m%d\") as unsigned) as dia "
        "from tmp_trondel where cancelada = \"S\" and modelo in (\"55\", \"65\")" +
        (r.somenteMarcados ? std::string(" and binary marcado = \"S\"") : std::string()) + " order by " +
        FPesquisa.Ordem());
    for (; !linhas->Eof(); linhas->Next()) {
        const std::string& modelo = Texto(*linhas, 2);
        if (Texto(*linhas, 4) == "S" && linhas->Field(5).AsInt64() == 1 && SoBrancos(Texto(*linhas, 6)) &&
            (modelo == "55" || modelo == "65"))
            candidatas.push_back({{linhas->Field(1).AsInt64(), FPesquisa.FilialId(), modelo,
                                   Texto(*linhas, 0), linhas->Field(7).AsInt64()},
                                  Texto(*linhas, 3),
                                  static_cast<int>(linhas->Field(8).AsInt64())});
    }
    return candidatas;
}

// One lookup, after the courtesy wait; none when the export skips them or the document may not be asked.
TRecuperacao TExportacaoXml::Consulta(const TRodada& r, const TLinhaRecuperacao& linha, size_t i,
                                      size_t total) {
    if (r.o.semConsulta)
        return {std::nullopt, kMotivoSemConsulta, TDesfechoRecuperacao::SemConsulta};
    // A query that does not go out costs no wait.
    if (auto semConsulta = FRecupera->SemConsulta(linha))
        return std::move(*semConsulta);
    FFrente.Situacao("Aguardando " + Segundos(r.esperaMs) + " para consultar o cancelamento da nota " +
                     std::to_string(linha.numero) + " (" + std::to_string(i + 1) + " de " +
                     std::to_string(total) + ")");
    UserInteraction().Wait(r.esperaMs);
    return FRecupera->RecuperaCancelamento(linha);
}

// Missing cancellation XMLs first, in the listing's order: each found one goes into the archive.
void TExportacaoXml::RecuperaCancelamentos(TRodada& r) {
    auto& saida = r.saida;
    const std::vector<TCandidata> candidatas = Candidatas(r);
    if (!r.o.semConsulta && !candidatas.empty())
        FRecupera->IniciaExportacao();
    for (size_t i = 0; i < candidatas.size(); ++i) {
        const TLinhaRecuperacao& linha = candidatas[i].linha;
        if (!r.ChaveAceita(linha.chave))
            continue;
        TRecuperacao rec = Consulta(r, linha, i, candidatas.size());
        const bool obtido = rec.xml && !rec.xml->empty();
        if (obtido) {
            const std::string& es = candidatas[i].entradaSaida;
            r.GravaArquivo(*rec.xml,
                           {PastaDoArquivo(true, es, linha.modelo), TipoDocumento(es, linha.modelo),
                            TSituacaoDocumento::Cancelada, false, linha.chave, linha.modelo,
                            SerieDocumento(linha.chave, linha.modelo), linha.numero, candidatas[i].dia});
            r.recuperadas.insert(linha.chave);
            if (!rec.aviso.empty())
                saida.pendencias.push_back(Pendencia(linha.numero, linha.chave, rec.aviso));
        } else {
            if (rec.motivo.empty())
                rec.motivo = "não encontrado na SEFAZ";
            if (rec.desfecho == TDesfechoRecuperacao::Recuperada)
                rec.desfecho = TDesfechoRecuperacao::NaoEncontrada;
            saida.cancelamentosFaltantes.push_back(
                {linha.numero, SerieDaChave(linha.chave), linha.chave, rec.motivo});
        }
        saida.recuperacoes.push_back({linha.numero, linha.chave, linha.modelo,
                                      obtido ? TDesfechoRecuperacao::Recuperada : rec.desfecho,
                                      obtido ? std::string() : rec.motivo});
        FFrente.Andamento(0, saida.arquivos);
    }
}

// Every stored XML, one row at a time. The row order shows nowhere in the result (a folder tree; the
// lookups above kept the listing's order), so the server is spared sorting the bodies.
void TExportacaoXml::GravaDocumentos(TRodada& r) {
    const int64_t total = r.somenteMarcados
                              ? FPesquisa.QtdeMarcados()
                              : FPesquisa.Conexao().Scalar("select count(*) from tmp_trondel").AsInt64();
    FFrente.Situacao("Gravando XMLs: 0 de " + Milhares(total));
    auto cursor = FPesquisa.Conexao().Stream(
        "select chave, modelo, entrada_saida, xml_autorizado, xml_cancelado, numnota, "
        "cast(date_format(dtemissao, \"%Y%m%d\") as unsigned) as dia, cancelada from tmp_trondel" +
        std::string(r.somenteMarcados ? " where binary marcado = \"S\"" : ""));
    int64_t linhas = 0;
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
        const int dia = static_cast<int>(cursor->Field(6).AsInt64());
        const bool exportado = (temAut || temCanc) && r.ChaveAceita(chave);
        const TSituacaoDocumento situacao = Texto(*cursor, 7) != "S" ? TSituacaoDocumento::Autorizada
                                            : temCanc || r.recuperadas.count(chave)
                                                ? TSituacaoDocumento::Cancelada
                                                : TSituacaoDocumento::CancelamentoAusente;
        r.Documento({tipo, situacao, modelo, serie, numero, dia, exportado});
        if (exportado && temAut)
            r.GravaArquivo(aut, {PastaDoArquivo(false, es, modelo), tipo, situacao, true, chave, modelo,
                                 serie, numero, dia});
        if (exportado && temCanc) {
            const TPastaArquivo pasta = PastaDoArquivo(true, es, modelo);
            r.GravaArquivo(canc, {pasta, tipo, situacao, false, chave, modelo, serie, numero, dia});
            // The numbering counts it as exported, yet the accountant has no document to book.
            if (!temAut)
                r.Problema(TTipoProblema::SemAutorizado,
                           {chave, NomeEntrada(pasta, chave) + ": nota " + std::to_string(numero) +
                                       " sem o XML autorizado; só o do cancelamento está guardado"});
        }
        FFrente.Andamento(linhas, r.saida.arquivos);
        if (linhas % 200 == 0 || linhas == total)
            FFrente.Situacao("Gravando XMLs: " + Milhares(linhas) + " de " + Milhares(total));
    }
}

void TExportacaoXml::GravaFontes(TRodada& r) {
    for (const auto& fonte : FFontes)
        fonte->Grava(r, FFrente);
}

// What did not reach the archive goes into the report; then the report, the manifest and the archive
// are closed.
void TExportacaoXml::Fecha(TRodada& r) {
    auto& saida = r.saida;
    // Marked rows are the user's choice; a merged document could not have been marked.
    if (!r.somenteMarcados)
        saida.documentosUnidos = FPesquisa.Perdas().unidas + FPesquisa.Perdas().cortadas;
    for (const auto& chave : r.recusadas)
        r.Problema(TTipoProblema::ChaveInvalida,
                   {ChaveLegivel(chave), "chave de acesso que não serve como nome de arquivo; "
                                         "a nota não foi exportada"});
    if (saida.documentosUnidos > 0)
        r.Problema(TTipoProblema::ListagemIncompleta, {"", AvisoPerdas(FPesquisa.Perdas())});
    for (const auto& f : saida.cancelamentosFaltantes)
        r.Problema(TTipoProblema::CancelamentoFaltante,
                   {ChaveLegivel(f.chave), "nota " + std::to_string(f.numero) +
                                               " cancelada sem o XML do cancelamento: " + f.motivo});
    for (const auto& p : saida.pendencias)
        r.Problema(TTipoProblema::Pendencia, {"", p});
    try {
        r.montagem->Conclui(*r.pacote, r.o.semRelatorio ? TVisitaEmitidos() : EmitidosNoBanco(FPesquisa));
    } catch (const std::exception& e) {
        throw std::runtime_error("Erro ao compactar arquivo no diretório " + r.pastaTrabalho +
                                 ".\r\nErro original: " + e.what());
    }
    saida.achados = r.pacote->AchadosDeArquivo();
    saida.totalAchados = r.pacote->TotalAchadosDeArquivo();
    saida.problemas = r.pacote->Dados().TotalProblemas();
    saida.resumo = ResumoRelatorio(r.pacote->Dados());
    saida.linhasRecusadas = static_cast<int64_t>(r.recusadas.size());
}

// The keys left out, before the archive is placed.
void TExportacaoXml::AvisaRecusadas(const TRodada& r) {
    if (r.recusadas.empty())
        return;
    std::string texto;
    for (const auto& chave : r.recusadas)
        texto += (texto.empty() ? "" : "\r\n") + std::string("A chave de acesso \"") + ChaveLegivel(chave) +
                 "\" não serve como nome de arquivo; a nota não foi exportada.";
    MensagemErro(texto);
}

// The archive to the folder of the file the user chose (cancelling asks again).
bool TExportacaoXml::Publica(TRodada& r) {
    std::optional<std::string> escolhido;
    while (!(escolhido = FFrente.EscolheArquivoZip(r.nomeZip, FFrente.PastaDesktop())))
        ;
    const std::string destino = Pasta(*escolhido) + r.nomeZip;
    try {
        if (r.noDestino && Pasta(*escolhido) == ComBarra(*r.pastaConhecida))
            r.noDestino->Publica();
        else
            PublicaArquivo(r.arquivoZip, destino);
    } catch (const std::exception& e) {
        ErroCopia(e);
        return false;
    }
    r.saida.resultado = TResultadoExportacao::ArquivoGerado;
    r.saida.destino = destino;
    return true;
}

std::string TExportacaoXml::MensagemFinal(const TRodada& r) {
    const auto& saida = r.saida;
    const int64_t n = saida.arquivos;
    std::string m =
        "Existem " + std::to_string(n) + " xml exportados para o arquivo \"" + saida.destino + "\"";
    if (r.o.contaDocumentos)
        m += "\r\nDocumentos: " + std::to_string(saida.documentos) + " (" +
             std::to_string(n - saida.cancelamentos) +
             (n - saida.cancelamentos == 1 ? " XML autorizado e " : " XML autorizados e ") +
             std::to_string(saida.cancelamentos) + " XML de cancelamento).";
    if (!r.recusadas.empty())
        m += "\r\n" + std::to_string(r.recusadas.size()) +
             " nota(s) não exportada(s) por chave de acesso inválida.";
    if (saida.documentosUnidos > 0)
        m += "\r\n" + std::to_string(saida.documentosUnidos) +
             " documento(s) não exportado(s) por chave de acesso repetida ou cortada na listagem.";
    if (saida.semRegistro > 0)
        m += "\r\n" + std::to_string(saida.semRegistro) + " NF-e de terceiros sem registro no sistema (" +
             std::to_string(saida.semRegistroComXml) + " com XML no arquivo).";
    if (r.o.contaRecuperados && !saida.recuperacoes.empty())
        m += "\r\n" + std::to_string(saida.Recuperados()) + " de " +
             std::to_string(saida.recuperacoes.size()) + " cancelamento(s) sem XML recuperado(s) da SEFAZ.";
    if (const auto concluidos =
            std::count_if(saida.posCancelamentosConcluidos.begin(), saida.posCancelamentosConcluidos.end(),
                          [](const auto& p) { return p.Concluido; }))
        m += "\r\n" + std::to_string(concluidos) +
             " cancelamento(s) gravado(s) em parte por uma execução interrompida: atualizações concluídas.";
    return m;
}

// The closing information, then what the user should know, then the search again.
void TExportacaoXml::PrestaContas(TRodada& r) {
    auto& saida = r.saida;
    if (saida.arquivos < 1) {
        FFrente.InformaFinal("Não existem notas para gerar o arquivo zip.", false);
        saida.resultado = TResultadoExportacao::SemNotas;
    } else {
        saida.mensagemFinal = MensagemFinal(r);
        FFrente.InformaFinal(saida.mensagemFinal, true);
        if (saida.totalAchados > 0)
            FFrente.InformaAchados(saida.achados, saida.totalAchados, !r.o.semRelatorio);
    }
    if (!saida.cancelamentosFaltantes.empty())
        MensagemAlerta(AvisoCancelamentosFaltantes(saida.cancelamentosFaltantes));
    if (!saida.pendencias.empty())
        MensagemAlerta(AvisoPendencias(saida.pendencias));
    FFrente.RefazPesquisa();
}

} // namespace trondel
