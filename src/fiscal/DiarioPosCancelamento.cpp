/*
 * Keeps a journal table of cancelled documents whose follow-up writes are under way, and finishes
 * the ones an earlier run left open. Abre writes a row with REPLACE, so reopening the same branch
 * and document overwrites its flag and start time instead of failing. Fecha deletes the row. Abre
 * and Pendentes create the table first; Fecha does not. ConcluirPosCancelamentosPendentes takes
 * each open row and does one of three things: it skips the row, closes it because the document is
 * gone, or hands the document to TNotaFiscalExDao::ConcluirPosCancelamento.
 */
#include "fiscal/DiarioPosCancelamento.h"

#include "db/DmGerente.h"
#include "fiscal/NotaFiscalExDao.h"
#include "framework/EscritaIninterrupta.h"

namespace trondel {

namespace {

SqlConnection& Conexao() {
    return dmGerente().BancodeDados();
}

// Blank as the export sees it: nothing above a space.
bool SoBrancos(const std::string& texto) {
    // Compares as unsigned char, so bytes from 0x80 up, such as latin1 accented letters, count as
    // text rather than as negative values below the space; a string of only spaces or tabs is
    // blank.
    for (char c : texto)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

} // namespace

void TDiarioPosCancelamento::CriaTabela() {
    Conexao().Execute("CREATE TABLE IF NOT EXISTS trondel_pos_cancelamento ("
                      " filial_id INT NOT NULL,"
                      " nota_fiscal_id INT NOT NULL,"
                      " atualizar_total_diario CHAR(1) NOT NULL DEFAULT 'N',"
                      " inicio DATETIME NOT NULL,"
                      " PRIMARY KEY (filial_id, nota_fiscal_id)"
                      ") ENGINE=MyISAM DEFAULT CHARSET=latin1");
}

void TDiarioPosCancelamento::Abre(int FilialId, int NotaFiscalId, bool AtualizarTotalDiario) {
    CriaTabela();
    Conexao().Execute("REPLACE INTO trondel_pos_cancelamento (filial_id, nota_fiscal_id, "
                      "atualizar_total_diario, inicio) VALUES (:fid, :nid, :atualizar, NOW())",
                      {Variant(FilialId), Variant(NotaFiscalId), Variant(AtualizarTotalDiario ? "S" : "N")});
}

void TDiarioPosCancelamento::Fecha(int FilialId, int NotaFiscalId) {
    Conexao().Execute("DELETE FROM trondel_pos_cancelamento WHERE filial_id = :fid AND nota_fiscal_id = :nid",
                      {Variant(FilialId), Variant(NotaFiscalId)});
}

std::vector<TDiarioPosCancelamento::TPendente> TDiarioPosCancelamento::Pendentes() {
    CriaTabela();
    std::vector<TPendente> pendentes;
    auto linhas = Conexao().Query("SELECT filial_id, nota_fiscal_id, atualizar_total_diario "
                                  "FROM trondel_pos_cancelamento ORDER BY inicio, filial_id, nota_fiscal_id");
    // The flag is true only for exactly "S"; any other text reads as false. The ids are read as
    // 64-bit and narrowed to int.
    for (linhas->First(); !linhas->Eof(); linhas->Next())
        pendentes.push_back({static_cast<int>(linhas->Field(0).AsInt64()),
                             static_cast<int>(linhas->Field(1).AsInt64()),
                             linhas->Field(2).AsString() == "S"});
    return pendentes;
}

std::vector<TPosCancelamentoConcluido> ConcluirPosCancelamentosPendentes() {
    std::vector<TPosCancelamentoConcluido> concluidos;
    for (const auto& p : TDiarioPosCancelamento::Pendentes()) {
        // Stored means the recording went past its XML; before that, nothing of it is known here.
        const Variant xml = Conexao().Scalar("SELECT xml_canc FROM xml_nfe_canc "
                                             "WHERE filial_id = :fid AND nota_fiscal_id = :nid",
                                             {Variant(p.FilialId), Variant(p.NotaFiscalId)});
        // Anything that is not a string, or is only blanks, leaves the row open for a later run.
        if (!xml.IsString() || SoBrancos(xml.AsString()))
            continue;
        // Declared here so it lives to the end of this iteration, spanning both the Fecha below
        // and the ConcluirPosCancelamento call.
        TEscritaIninterrupta escrita;
        TPosCancelamentoConcluido c;
        c.FilialId = p.FilialId;
        c.NotaFiscalId = p.NotaFiscalId;
        const INotaFiscalExPtr nota = TNotaFiscalExDao::GetNotaFiscal(p.NotaFiscalId, p.FilialId);
        // The document is gone, so the journal row is closed and not retried. The entry is still
        // reported, with Concluido false and no number, model or key.
        if (!nota) {
            c.Motivo = "a nota não está mais no banco de dados";
            TDiarioPosCancelamento::Fecha(p.FilialId, p.NotaFiscalId);
            concluidos.push_back(c);
            continue;
        }
        // The identity is copied before the attempt, so the report names the document whether or
        // not it succeeds; ConcluirPosCancelamento fills Motivo.
        c.NumNota = nota->GetNumNota();
        c.Modelo = nota->GetModelo();
        c.Chave = nota->GetChave().Chave;
        c.Concluido = TNotaFiscalExDao::ConcluirPosCancelamento(nota, p.AtualizarTotalDiario, c.Motivo);
        concluidos.push_back(c);
    }
    return concluidos;
}

} // namespace trondel
