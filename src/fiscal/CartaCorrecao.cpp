/*
 * Maps the correction-letter entity to named properties and loads one from the nota_fiscal_cce
 * table. DefineProperties ties each property name to its getter and setter, declaring the event
 * XML as a WideString property. GetCartaCorrecao runs a parameterised select for one branch and
 * document. It builds the entity through the factory name "CartaCorrecao" and fills it from the
 * row by column position. Rows whose apagado is "S" are never returned.
 */
#include "fiscal/CartaCorrecao.h"

namespace trondel {

void TCartaCorrecao::DefineProperties(TPropertyBuilder<TCartaCorrecao>& p) {
    using T = TCartaCorrecao;
    p.Integer("NotaFiscalCCeID", &T::GetNotaFiscalCCeID, &T::SetNotaFiscalCCeID);
    p.Integer("FilialID", &T::GetFilialID, &T::SetFilialID);
    p.Integer("NotaFiscalID", &T::GetNotaFiscalID, &T::SetNotaFiscalID);
    p.String("TextoCorrecao", &T::GetTextoCorrecao, &T::SetTextoCorrecao);
    // The event XML stays bytes, as stored.
    p.String("Xml", &T::GetXml, &T::SetXml, "WideString");
    p.Integer("NumCorrecao", &T::GetNumCorrecao, &T::SetNumCorrecao);
    p.DateTime("DataHoraCorrecao", &T::GetDataHoraCorrecao, &T::SetDataHoraCorrecao);
    p.String("NumProtocolo", &T::GetNumProtocolo, &T::SetNumProtocolo);
    p.DateTime("DataHoraProtocolo", &T::GetDataHoraProtocolo, &T::SetDataHoraProtocolo);
}

ICartaCorrecaoPtr TCartaCorrecaoDao::GetCartaCorrecao(int FilialId, int NotaFiscalId) {
    // The mapper below reads columns by index, so the order of this select list is what it depends
    // on: inserting a column shifts every later Field index. There is no order by, so when several
    // live letters exist, the database decides which one comes first.
    const std::string sql = " select "
                            "  nota_fiscal_cce_id, "
                            "  filial_id, "
                            "  nota_fiscal_id, "
                            "  texto_correcao, "
                            "  xml, "
                            "  num_correcao, "
                            "  data_hora_correcao, "
                            "  num_protocolo, "
                            "  data_hora_protocolo "
                            " from "
                            "  nota_fiscal_cce "
                            " where "
                            "  filial_id = :fid "
                            "  and nota_fiscal_id = :nfid "
                            "  and apagado <> \"S\" ";
    // FilialId and NotaFiscalId are given in the order in which :fid and :nfid appear in the text.
    return Primeiro<ICartaCorrecao>(sql, {FilialId, NotaFiscalId}, [](const SqlRowSource& row) {
        auto carta = Criar<ICartaCorrecao>("CartaCorrecao");
        carta->SetNotaFiscalCCeID(row.Field(0).AsInteger());
        carta->SetFilialID(row.Field(1).AsInteger());
        carta->SetNotaFiscalID(row.Field(2).AsInteger());
        carta->SetTextoCorrecao(row.Field(3).AsString());
        carta->SetXml(row.Field(4).AsString());
        carta->SetNumCorrecao(row.Field(5).AsInteger());
        carta->SetDataHoraCorrecao(row.Field(6).AsDateTime());
        carta->SetNumProtocolo(row.Field(7).AsString());
        carta->SetDataHoraProtocolo(row.Field(8).AsDateTime());
        return carta;
    });
}

} // namespace trondel
