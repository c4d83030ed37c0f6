/*
 * Registers the published properties of a recipient manifest and reads the newest live manifest of
 * one document from nota_fiscal_manif_dest. The two stored integer codes pass through
 * TMapTypesManifDest, so a stray code becomes a defined enum value.
 */
#include "fiscal/ManifestoDestinatario.h"

namespace trondel {

// Each call names a property and binds its getter and setter. The two enumerations list their
// value names from the first value to the last.
void TManifestoDestinatario::DefineProperties(TPropertyBuilder<TManifestoDestinatario>& p) {
    using T = TManifestoDestinatario;
    p.Integer("ManifDestID", &T::GetManifDestID, &T::SetManifDestID);
    p.Integer("FilialID", &T::GetFilialID, &T::SetFilialID);
    p.Integer("NotaFiscalID", &T::GetNotaFiscalID, &T::SetNotaFiscalID);
    p.Enumeration(
        "TipoManifesto", "TTipoManifesto",
        {"tmConfirmacaoOperacao", "tmCienciaOperacao", "tmDesconhecimentoOperacao", "tmOperacaoNaoRealizada"},
        &T::GetTipoManifesto, &T::SetTipoManifesto);
    p.String("Justificativa", &T::GetJustificativa, &T::SetJustificativa);
    p.Enumeration("TipoRetornoManifesto", "TTipoRetornoManifesto", {"trmVinculado", "trmNaoVinculado"},
                  &T::GetTipoRetornoManifesto, &T::SetTipoRetornoManifesto);
    // Passes the type name "WideString" for the XML text instead of using the plain string
    // registration.
    p.String("Xml", &T::GetXml, &T::SetXml, "WideString");
    p.String("NumProtocolo", &T::GetNumProtocolo, &T::SetNumProtocolo);
    p.DateTime("DataHoraProtocolo", &T::GetDataHoraProtocolo, &T::SetDataHoraProtocolo);
    p.DateTime("DataHoraEvento", &T::GetDataHoraEvento, &T::SetDataHoraEvento);
    p.Integer("UsuarioId", &T::GetUsuarioId, &T::SetUsuarioId);
}

TTipoManifesto TMapTypesManifDest::TipoManifestoFromInt(int Value) {
    // Accepts only numbers between the first and the last value, and the cast assumes the values
    // between them are consecutive. A number below tmConfirmacaoOperacao or above
    // tmOperacaoNaoRealizada gives tmConfirmacaoOperacao.
    return Value >= tmConfirmacaoOperacao && Value <= tmOperacaoNaoRealizada
               ? static_cast<TTipoManifesto>(Value)
               : tmConfirmacaoOperacao;
}

TTipoRetornoManifesto TMapTypesManifDest::TipoRetornoFromInt(int Value) {
    // Only trmNaoVinculado's own number maps to it. Every other number, in range or not, gives
    // trmVinculado.
    return Value == trmNaoVinculado ? trmNaoVinculado : trmVinculado;
}

IManifestoDestinatarioPtr TManifestoDestinatarioDao::GetManifesto(int FilialId, int NotaFiscalId) {
    // Rows whose apagado is not "N" are skipped. Among the rest the highest id wins, so a later
    // manifest for the same document hides an earlier one.
    const std::string sql = " select "
                            "  nota_fiscal_manif_dest_id, "
                            "  filial_id, "
                            "  nota_fiscal_id, "
                            "  tipo_manifesto, "
                            "  justificativa, "
                            "  tipo_retorno_manifesto, "
                            "  xml, "
                            "  data_hora_evento, "
                            "  num_protocolo, "
                            "  data_hora_protocolo, "
                            "  usuario_id "
                            " from "
                            "  nota_fiscal_manif_dest "
                            "WHERE filial_id = :fid "
                            "  AND nota_fiscal_id = :nid "
                            "  AND apagado = \"N\" "
                            "ORDER BY nota_fiscal_manif_dest_id DESC "
                            "LIMIT 1 ";
    // The two values bind to :fid and :nid in that order. The lambda builds the entity through the
    // factory name "ManifestoDestinatario" and copies each column by name.
    return Primeiro<IManifestoDestinatario>(sql, {FilialId, NotaFiscalId}, [](const SqlRowSource& row) {
        auto manifesto = Criar<IManifestoDestinatario>("ManifestoDestinatario");
        manifesto->SetManifDestID(row.FieldByName("nota_fiscal_manif_dest_id").AsInteger());
        manifesto->SetFilialID(row.FieldByName("filial_id").AsInteger());
        manifesto->SetNotaFiscalID(row.FieldByName("nota_fiscal_id").AsInteger());
        // The stored integers go through the mappers, so an unknown code lands on a valid enum
        // value instead of being cast directly.
        manifesto->SetTipoManifesto(
            TMapTypesManifDest::TipoManifestoFromInt(row.FieldByName("tipo_manifesto").AsInteger()));
        manifesto->SetJustificativa(row.FieldByName("justificativa").AsString());
        manifesto->SetTipoRetornoManifesto(
            TMapTypesManifDest::TipoRetornoFromInt(row.FieldByName("tipo_retorno_manifesto").AsInteger()));
        manifesto->SetXml(row.FieldByName("xml").AsString());
        manifesto->SetNumProtocolo(row.FieldByName("num_protocolo").AsString());
        manifesto->SetDataHoraProtocolo(row.FieldByName("data_hora_protocolo").AsDateTime());
        manifesto->SetDataHoraEvento(row.FieldByName("data_hora_evento").AsDateTime());
        manifesto->SetUsuarioId(row.FieldByName("usuario_id").AsInteger());
        return manifesto;
    });
}

} // namespace trondel
