/*
 * Finds the NF-e that the local DF-e store holds for the last search's branch and period but that
 * are not registered, counts them, and feeds them into an export. NotasSemRegistro is the one
 * filter the other two go through. It returns nothing unless the configuration allows it, the
 * branch CNPJ has 14 digits, both period dates read, and the distribution was already queried.
 * Grava writes each note that has a stored XML as a received document, then passes every note to
 * the destination's report in a single call at the end.
 */
#include "export/FonteDfe.h"

#include <algorithm>
#include <string>

#include "contador/Integridade.h"
#include "dfe/BaixaDfe.h"

namespace trondel {

namespace {

// A key as the store keeps them: 44 digits (anything else there is no NF-e's).
bool ChaveNFe(const std::string& chave) {
    // Guards the fixed-offset slicing in Grava: Serie, Numero and the model substring assume that
    // positions up to 34 exist and hold digits.
    return chave.size() == 44 && chave.find_first_not_of("0123456789") == std::string::npos;
}

// The series (digits 23 to 25, no leading zeros) and the number (digits 26 to 34) of an NF-e key.
std::string Serie(const std::string& chave) {
    const auto serie = chave.substr(22, 3);
    // When all three digits are zero, find gives npos and the min keeps the last one: "001"
    // becomes "1" and "000" becomes "0".
    return serie.substr(std::min(serie.find_first_not_of('0'), serie.size() - 1));
}
int64_t Numero(const std::string& chave) {
    // Nine digits always fit in int64_t, and the 44-digit check before this is called makes
    // stoll's input all digits.
    return std::stoll(chave.substr(25, 9));
}

int Dia(const TDateTime& data) {
    if (data.IsEmpty())
        return 0;
    const auto p = data.Decode();
    // Packs the date as the integer yyyymmdd, so month 3, day 5 ends in 0305; an empty date gives
    // 0.
    return p.year * 10000 + p.month * 100 + p.day;
}

std::string ComEspacos(size_t n) {
    std::string d = std::to_string(n), r;
    for (size_t i = 0; i < d.size(); ++i) {
        // A space goes before each digit that has a multiple of three digits after it: for
        // 1234567, i=1 leaves 6 and i=4 leaves 3, giving "1 234 567".
        if (i > 0 && (d.size() - i) % 3 == 0)
            r += ' ';
        r += d[i];
    }
    return r;
}

} // namespace

std::optional<std::vector<TArmazemDfe::TNota>> NotasSemRegistro(TPesquisaDocumentos& pesquisa) {
    const TConfigDfe config = TConfigDfe::DoIni();
    if (!config.Ativo || !config.Exportar)
        return std::nullopt;
    SqlConnection& conexao = pesquisa.Conexao();
    const std::string cnpj = CnpjFilial(conexao, pesquisa.FilialId());
    const auto de = LeData(pesquisa.UltimosFiltros().dataInicio);
    const auto ate = LeData(pesquisa.UltimosFiltros().dataFim);
    if (cnpj.size() != 14 || !de || !ate || !TArmazemDfe::JaConsultado(conexao, cnpj))
        return std::nullopt;
    auto notas = TArmazemDfe(conexao).Notas(cnpj, pesquisa.FilialId(), *de, *ate);
    // Registered notes are dropped here, after the fetch, so the count and the export work from
    // the same list.
    std::erase_if(notas, [](const TArmazemDfe::TNota& n) { return n.Registrada; });
    return notas;
}

std::optional<TContagemSemRegistro> ContaNotasSemRegistro(TPesquisaDocumentos& pesquisa) {
    const auto notas = NotasSemRegistro(pesquisa);
    if (!notas)
        return std::nullopt;
    TContagemSemRegistro c;
    c.notas = static_cast<int64_t>(notas->size());
    for (const auto& n : *notas)
        c.comXml += n.TemXml;
    return c;
}

void TFonteDfe::Grava(IDestinoDocumentos& destino, IFrenteExportacao& frente) {
    // When the search left third-party documents out, no files and no report are written.
    if (!FPesquisa.UltimosFiltros().emissaoTerceiro)
        return;
    auto notas = NotasSemRegistro(FPesquisa);
    if (!notas)
        return;
    SqlConnection& conexao = FPesquisa.Conexao();
    const std::string cnpj = CnpjFilial(conexao, FPesquisa.FilialId());
    TArmazemDfe armazem(conexao);
    const std::string total = ComEspacos(notas->size());
    frente.Situacao("Gravando NF-e de terceiros sem registro: 0 de " + total);
    std::vector<TNotaSemRegistro> relatorio;
    relatorio.reserve(notas->size());
    for (auto& n : *notas) {
        TNotaSemRegistro r;
        r.data = Dia(n.DataEmissao);
        r.valorCentavos = Centavos(n.Valor);
        r.situacao = n.Situacao;
        // One whole document at a time: it goes on to the compressing workers.
        if (n.TemXml && ChaveNFe(n.Chave) && destino.ChaveAceita(n.Chave)) {
            const std::string xml = armazem.XmlDaNota(cnpj, n.Chave);
            // An empty body from the store means the note is only reported, with comXml left
            // false.
            if (!xml.empty()) {
                TArquivoPacote a;
                a.pasta = TPastaArquivo::Terceiros;
                a.tipo = TTipoDocumento::NFeRecebida;
                a.situacao =
                    n.Situacao == 'C' ? TSituacaoDocumento::Cancelada : TSituacaoDocumento::Autorizada;
                a.chave = n.Chave;
                // Digits 21 and 22 of the key are the model.
                a.modelo = n.Chave.substr(20, 2);
                a.serie = Serie(n.Chave);
                a.numero = Numero(n.Chave);
                a.data = r.data;
                a.semRegistro = true;
                destino.GravaArquivo(xml, a);
                r.comXml = true;
            }
        }
        // The key and issuer strings are moved into the report only after the archive entry copied
        // the key, so n's fields must not be read after this point.
        r.chave = std::move(n.Chave);
        r.cnpjEmitente = std::move(n.CnpjEmitente);
        r.nomeEmitente = std::move(n.NomeEmitente);
        relatorio.push_back(std::move(r));
        frente.Andamento(0, 0); // the window paints between documents
        // The status text changes every 200 notes and once at the last one, not for every note.
        if (relatorio.size() % 200 == 0 || relatorio.size() == notas->size())
            frente.Situacao("Gravando NF-e de terceiros sem registro: " + ComEspacos(relatorio.size()) +
                            " de " + total);
    }
    // The report receives every note, including those whose XML was skipped or not found.
    destino.NotasSemRegistro(relatorio);
}

} // namespace trondel
