/*
 * Registers the published properties of the document entity, loads one document, and writes its
 * add-on status back. GetDocumento runs a single joined query on the add-on's module, copies every
 * column into a new TVolmeraDocumentoFiscal and returns it, or nothing when no row comes back.
 * Gravar writes back only in part: it stores the add-on row's status and web-service fields. The
 * document data and XML, which GetDocumento reads from other tables, are left untouched.
 */
#include "fiscal/VolmeraDocumentoFiscal.h"

#include "db/DmGerente.h"
#include "db/ModulosAdicionais.h"
#include "framework/Exceptions.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

// Every entry gives both a getter and a setter, so each of these properties can be set by name and
// loaded back from the XML form; none is read-only.
void TVolmeraDocumentoFiscal::DefineProperties(TPropertyBuilder<TVolmeraDocumentoFiscal>& p) {
    using T = TVolmeraDocumentoFiscal;
    p.String("Chave", &T::GetChave, &T::SetChave);
    p.String("CnpjDest", &T::GetCnpjDest, &T::SetCnpjDest);
    p.String("CnpjEmit", &T::GetCnpjEmit, &T::SetCnpjEmit);
    p.DateTime("DataEmissao", &T::GetDataEmissao, &T::SetDataEmissao);
    p.Integer("NotaFiscalId", &T::GetNotaFiscalId, &T::SetNotaFiscalId);
    p.Integer("FilialId", &T::GetFilialId, &T::SetFilialId);
    p.Integer("Modelo", &T::GetModelo, &T::SetModelo);
    p.Integer("NumNota", &T::GetNumNota, &T::SetNumNota);
    p.String("RazaoDest", &T::GetRazaoDest, &T::SetRazaoDest);
    p.String("Serie", &T::GetSerie, &T::SetSerie);
    p.Integer("SituacaoAssinatura", &T::GetSituacaoAssinatura, &T::SetSituacaoAssinatura, "ShortInt");
    p.Integer("SituacaoEnvio", &T::GetSituacaoEnvio, &T::SetSituacaoEnvio, "ShortInt");
    p.Integer("SituacaoManifestacao", &T::GetSituacaoManifestacao, &T::SetSituacaoManifestacao, "ShortInt");
    p.Integer("TipoChamada", &T::GetTipoChamada, &T::SetTipoChamada, "ShortInt");
    p.Money("TotalNota", &T::GetTotalNota, &T::SetTotalNota);
    p.String("Xml", &T::GetXml, &T::SetXml);
    p.String("WsCodigoRetorno", &T::GetWsCodigoRetorno, &T::SetWsCodigoRetorno);
    p.String("WsMsgRetorno", &T::GetWsMsgRetorno, &T::SetWsMsgRetorno);
}

namespace {

// Only the exact texts "55" and "65" map to their numbers; anything else, including padded text
// such as " 55" or an empty value, gives 0.
int ModeloDe(const std::string& texto) {
    if (texto == "55")
        return 55;
    if (texto == "65")
        return 65;
    return 0;
}

} // namespace

IVolmeraDocumentoFiscalPtr VolmeraDocumentoFiscalDao::GetDocumento(int FilialId, int NotaFiscalId) {
    TVolmeraDb* modulo = VolmeraDb();
    // A missing module is reported by throwing, unlike a missing document, which gives null.
    if (!modulo)
        throw Exception("O módulo de armazenamento de documentos não foi iniciado.");
    // The two ids are numbers formatted here, never text from outside. The XML comes as stored bytes,
    // whatever the connection's character set.
    const std::string sql =
        "SELECT nota_fiscal.filial_id      , nota_fiscal.nota_fiscal_id      , nota_fiscal.data_emissao"
        "      , nota_fiscal.chave      , nota_fiscal.cnpj_dest      , nota_fiscal.cnpj_emit"
        "      , nota_fiscal.razao_dest      , nota_fiscal.num_nota      , nota_fiscal.serie"
        "      , nota_fiscal.modelo      , nota_fiscal.total_nota      , "
        "volmera_doc_fiscal.situacao_assinatura"
        "      , volmera_doc_fiscal.situacao_envio      , volmera_doc_fiscal.situacao_manifestacao"
        "      , volmera_doc_fiscal.tipo_chamada      , volmera_doc_fiscal.ws_codigo_retorno"
        "      , volmera_doc_fiscal.ws_msg_retorno      , cast(xml_nfe.xml as binary) as xml FROM "
        "volmera_doc_fiscal   JOIN "
        "nota_fiscal"
        "     ON nota_fiscal.filial_id = volmera_doc_fiscal.filial_id"
        "    AND nota_fiscal.nota_fiscal_id = volmera_doc_fiscal.nota_fiscal_id    AND nota_fiscal.apagado = "
        "\"N\""
        "   JOIN xml_nfe     ON xml_nfe.filial_id = volmera_doc_fiscal.filial_id"
        "    AND xml_nfe.nota_fiscal_id = volmera_doc_fiscal.nota_fiscal_id    AND xml_nfe.apagado = \"N\""
        " WHERE volmera_doc_fiscal.apagado = \"N\"  AND volmera_doc_fiscal.filial_id = " +
        std::to_string(FilialId) + " AND volmera_doc_fiscal.nota_fiscal_id = " + std::to_string(NotaFiscalId);
    // Runs on the add-on module's connection, not on dmGerente; only the first row returned is
    // read.
    auto dados = modulo->AbrirClientDataSet(sql);
    if (!dados->Active() || dados->IsEmpty())
        return nullptr;
    dados->First();
    auto campo = [&](const char* nome) { return dados->FieldByName(nome); };
    auto doc = std::make_shared<TVolmeraDocumentoFiscal>();
    doc->SetFilialId(campo("filial_id").AsInteger());
    doc->SetNotaFiscalId(campo("nota_fiscal_id").AsInteger());
    doc->SetDataEmissao(campo("data_emissao").AsDateTime());
    doc->SetChave(campo("chave").AsString());
    doc->SetCnpjDest(campo("cnpj_dest").AsString());
    doc->SetCnpjEmit(campo("cnpj_emit").AsString());
    doc->SetRazaoDest(campo("razao_dest").AsString());
    doc->SetNumNota(campo("num_nota").AsInteger());
    doc->SetSerie(campo("serie").AsString());
    doc->SetModelo(ModeloDe(campo("modelo").AsString()));
    doc->SetTotalNota(campo("total_nota").AsCurrency());
    // The status columns are narrowed to int8_t, so a stored value outside -128..127 wraps; for
    // example, 200 becomes -56.
    doc->SetSituacaoAssinatura(static_cast<int8_t>(campo("situacao_assinatura").AsInteger()));
    doc->SetSituacaoEnvio(static_cast<int8_t>(campo("situacao_envio").AsInteger()));
    doc->SetSituacaoManifestacao(static_cast<int8_t>(campo("situacao_manifestacao").AsInteger()));
    doc->SetTipoChamada(static_cast<int8_t>(campo("tipo_chamada").AsInteger()));
    doc->SetWsCodigoRetorno(campo("ws_codigo_retorno").AsString());
    doc->SetWsMsgRetorno(campo("ws_msg_retorno").AsString());
    doc->SetXml(campo("xml").AsString());
    return doc;
}

// Writes only the add-on's own columns plus lojas_leram. The document fields and XML held by the
// object are not stored here, so changing them before Gravar does not reach the database.
bool VolmeraDocumentoFiscalDao::Gravar(const IVolmeraDocumentoFiscalPtr& Documento) {
    TSqlMount mount(TSqlMount::mtReplace, "volmera_doc_fiscal");
    mount.AddInt64("filial_id", Documento->GetFilialId());
    mount.AddInt64("nota_fiscal_id", Documento->GetNotaFiscalId());
    mount.AddInt64("situacao_assinatura", Documento->GetSituacaoAssinatura());
    mount.AddInt64("situacao_envio", Documento->GetSituacaoEnvio());
    mount.AddInt64("situacao_manifestacao", Documento->GetSituacaoManifestacao());
    mount.AddInt64("tipo_chamada", Documento->GetTipoChamada());
    mount.AddString("ws_codigo_retorno", Documento->GetWsCodigoRetorno());
    mount.AddString("ws_msg_retorno", Documento->GetWsMsgRetorno());
    mount.AddString("lojas_leram", TConfigSistemaVEK::LojasLeram());
    // Checks for more than zero rather than exactly one, since MySQL counts a replace that
    // overwrites an existing row as two affected rows.
    return dmGerente().ExecutarSqlMount(mount) > 0;
}

} // namespace trondel
