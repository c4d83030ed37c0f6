#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contador/Layout.h"

namespace trondel {

// The accountant's report that goes into the archive beside the XMLs: what was exported, its
// numbering and every problem found. All texts are UTF-8.

// One line of the CSV: an exported file and its document. Written by the workers as each file is hashed,
// so the report keeps no per-document record in memory.
struct TLinhaArquivo {
    TPastaArquivo pasta = TPastaArquivo::Terceiros;
    std::string_view chave;  // as listed (44 digits; "CFe" + 44 digits for some CF-e)
    std::string_view modelo; // "55", "65", "59"
    std::string_view serie;  // NF-e/NFC-e: key digits 23-25 without leading zeros; CF-e: the SAT's serial
                             // number (key digits 23-31); empty when the key has no such digits
    int64_t numero = 0;
    int data = 0;                         // emission date as yyyymmdd
    std::optional<int64_t> valorCentavos; // only on the authorised file's line, when readable
    TSituacaoDocumento situacao = TSituacaoDocumento::Autorizada; // the document's
    std::array<uint8_t, 32> sha256{}; // of the entry's bytes as stored in the archive
};

// The BOM and the header line (CR LF) of Relatorio.csv.
std::string CabecalhoCsv();
// One line of Relatorio.csv (CR LF ended): folder (as in the archive, no final '/'), key, model, series,
// number, date dd/mm/yyyy, value (comma decimals, no thousands separator; empty when none), status,
// SHA-256 in lower-case hex. The text fields (folder, key, model, series) are written as
// AcrescentaCelulaCsv writes them: no formula a spreadsheet would run, quoted when holding ';', '"', CR
// or LF.
std::string LinhaCsv(const TLinhaArquivo& linha);
// An NF-e issued against the branch that the back office does not hold: the national distribution gave
// it to us, the purchase import never recorded it.
struct TNotaSemRegistro {
    std::string chave;
    std::string cnpjEmitente;
    std::string nomeEmitente; // UTF-8, as the authority sent it
    int data = 0;             // emission date as yyyymmdd; 0 when unknown
    std::optional<int64_t> valorCentavos;
    char situacao = 'A'; // 'A' authorised, 'C' cancelled, 'D' denied
    bool comXml = false; // its whole XML went into the archive
};
// Its line of Relatorio.csv, after the nine columns of the files' lines: origin ("NF-e sem registro no
// sistema", where a file's line has its folder), key, model and series and number from the key, date,
// value, status (autorizada, cancelada, denegada), an empty SHA-256 (the file's own line has it), then
// the emitter's CNPJ and name and whether the XML is in the archive ("XML no arquivo" or "só resumo").
std::string LinhaCsvSemRegistro(const TNotaSemRegistro& nota);
// "Autorizada", "Cancelada", "Denegada".
const char* NomeSituacaoSefaz(char situacao);

// One line of SHA256SUMS ("<hex>  <name>\n"), as sha256sum -c reads it.
std::string LinhaManifesto(const std::array<uint8_t, 32>& sha256, std::string_view nome);

// Documents and value. The value sums vNF/vCFe of the documents whose value was read; the others are
// counted in quantidade and semValor.
struct TTotais {
    int64_t quantidade = 0;
    int64_t valorCentavos = 0;
    int64_t semValor = 0;
};

// One line of the problem list.
struct TProblemaRelatorio {
    std::string chave; // the document's key; empty when the problem concerns no single document
    std::string texto;
};

// The kinds of problem, in the report's order: first what kept documents out of the archive or
// incomplete there, then what the checks of the exported files found.
enum class TTipoProblema : uint8_t {
    ChaveInvalida,        // a key that is no plain file name: the document was left out
    ListagemIncompleta,   // documents the listing merged under one key or cut
    CancelamentoFaltante, // a cancelled document exported without its cancellation XML
    Pendencia,            // a recorded cancellation whose follow-ups were left undone
    SemAutorizado,        // only the cancellation XML is stored
    Codificacao,          // bytes that are not the declared encoding
    XmlInvalido,          // not well-formed, or with a DOCTYPE
    Estrutura,            // a root or a part that the folder's documents do not have
    ChaveDiferente,       // the key inside is not the listing's
    Protocolo,            // the authorisation protocol missing or not an authorisation
    Assinatura,           // the protocol's digest is not the signature's
    Evento,               // the cancellation event is no cancellation or was not registered
};
inline constexpr size_t kTiposProblema = static_cast<size_t>(TTipoProblema::Evento) + 1;
// The kind's heading in the report and its column in Problemas.csv.
const char* NomeProblema(TTipoProblema tipo);
// Whether the kind is found by the checks of the exported files (the front end lists those).
inline bool ProblemaDeArquivo(TTipoProblema tipo) {
    return tipo >= TTipoProblema::SemAutorizado;
}

// How many problems of one kind the report lists; the rest are counted, and Problemas.csv has them all.
inline constexpr size_t kProblemasListados = 100;

// The problems of one kind: how many, and the first ones.
struct TGrupoProblemas {
    TTipoProblema tipo = TTipoProblema::ChaveInvalida;
    int64_t quantidade = 0;
    std::vector<TProblemaRelatorio> primeiros; // at most kProblemasListados
};

// The BOM and the header line of Problemas.csv, and one of its lines: kind, key, problem (text cells,
// as in Relatorio.csv).
std::string CabecalhoCsvProblemas();
std::string LinhaCsvProblema(TTipoProblema tipo, const TProblemaRelatorio& problema);

// How many NF-e without a record the report lists; the rest are counted, and Relatorio.csv has them all.
inline constexpr size_t kNotasSemRegistroListadas = 100;

// The NF-e issued against the branch that the back office does not hold: how many, how many of them
// with their XML in the archive, and the first ones.
struct TSemRegistro {
    int64_t quantidade = 0;
    int64_t comXml = 0;
    std::vector<TNotaSemRegistro> primeiras; // at most kNotasSemRegistroListadas
};

// An inclusive range of document numbers.
using TFaixa = std::pair<int64_t, int64_t>;

// The numbering of one model and series of own documents in the period.
struct TNumeracao {
    std::string modelo, serie;
    int64_t primeiro = 0, ultimo = 0;
    int64_t quantidade = 0;      // documents of the listing
    std::vector<TFaixa> lacunas; // numbers between first and last neither issued nor in the listing
    std::vector<TFaixa> semXml;  // numbers issued (in the back office) but not in the listing
};

// Numbers issued in the back office for a model and series within [de, ate], in any order.
using TConsultaEmitidos = std::function<std::vector<int64_t>(
    const std::string& modelo, const std::string& serie, int64_t de, int64_t ate)>;
// The same numbers handed one at a time, so a month's worth of them is never held.
using TVisitaEmitidos = std::function<void(const std::string& modelo, const std::string& serie, int64_t de,
                                           int64_t ate, const std::function<void(int64_t)>& numero)>;

// The numbers of the listed own documents (not received NF-e), per model and series.
using TNumerosListados = std::map<std::pair<std::string, std::string>, std::vector<int64_t>>;

// The same numbers kept as sorted, disjoint ranges as they come in any order: a month's numbering is
// mostly runs, so memory follows its gaps, not its documents.
class TFaixasListadas {
public:
    void Acrescenta(const std::string& modelo, const std::string& serie, int64_t numero);
    // Per model and series, the sorted disjoint ranges.
    const std::map<std::pair<std::string, std::string>, std::vector<TFaixa>>& Faixas();

private:
    struct Grupo {
        std::vector<TFaixa> faixas;
        std::vector<int64_t> novos; // not yet merged into faixas
    };
    static void Junta(Grupo& g);
    std::map<std::pair<std::string, std::string>, Grupo> FGrupos;
    std::map<std::pair<std::string, std::string>, std::vector<TFaixa>> FFaixas;
};

// Numbering per model and series, ordered by model then series (numerically when digits). Numbers
// that emitidos gives are not gaps: they are listed as semXml instead. emitidos may be empty.
std::vector<TNumeracao> CalculaNumeracao(const TNumerosListados& numeros, const TConsultaEmitidos& emitidos);
std::vector<TNumeracao> CalculaNumeracao(TFaixasListadas& numeros, const TVisitaEmitidos& emitidos);

struct TDadosRelatorio {
    std::string filialNome; // the name alone
    std::string filialCnpj; // digits
    std::string contadorNome, contadorCrc, contadorEmail;
    std::string inicio, fim; // "01/05/2024", "31/05/2024"
    std::string geradoEm;    // "13/12/2026 20:15"
    std::string versao;      // the program's version
    int64_t arquivosXml = 0; // XML files in the archive
    // [type][status], in the enums' order.
    std::array<std::array<TTotais, 3>, 4> totais{};
    // Per emission day (yyyymmdd): every document counted; the value is of authorised documents.
    std::map<int, TTotais> porDia;
    std::vector<TNumeracao> numeracao;
    // Per kind found, in the kinds' order: the count and the first ones.
    std::vector<TGrupoProblemas> problemas;
    // Only when the export looked for them (the distribution on and fetched for the branch).
    std::optional<TSemRegistro> semRegistro;
    int64_t TotalProblemas() const;
};

// Relatorio.html: one self-contained page (inline CSS and SVG, no script), printable on A4.
std::string RelatorioHtml(const TDadosRelatorio& dados);
// The summary in plain text (LF lines, Portuguese), for the e-mail's body: branch, period, counts
// and totals per type and status, numbering gaps, and the number of problems.
std::string ResumoRelatorio(const TDadosRelatorio& dados);

// 123456 -> "1.234,56"; -5 -> "-0,05".
std::string ValorBrasileiro(int64_t centavos, bool milhares = true);
// 20240531 -> "31/05/2024".
std::string DataBrasileira(int aaaammdd);
// Lower-case hexadecimal of a digest.
std::string Hexadecimal(const std::array<uint8_t, 32>& sha256);

} // namespace trondel
