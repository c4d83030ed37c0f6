/*
 * Loads one state's web-service identifiers from nfe_util_uf_ws into a TNFeUtilUFWS by walking a
 * column-to-property table, and returns one of those identifiers for a given kind of request.
 */
#include "fiscal/NFeUtilUFWS.h"

#include "fiscal/BaseDao.h"
#include "fiscal/FilialMapeamento.h"

namespace trondel {

namespace {

// Each entry pairs a column with a property name registered in DefineProperties. A new column
// needs an entry here, a name there and a place in the SELECT, because every entry is read from
// the row by name.
constexpr TColunaPropriedade kColunas[] = {
    {"uf", "Uf"},
    {"ws_emissao_nfe", "WsEmissaoNFe"},
    {"ws_emissao_nfce", "WsEmissaoNFCe"},
    {"ws_contingencia_scan", "WsContingenciaScan"},
    {"ws_contingencia_svc", "WsContingenciaSvc"},
    {"ws_emissao_manif_dest", "WsEmissaoManifDest"},
    {"ws_emissao_cce", "WsEmissaoCCe"},
    {"ws_inutilizacao_numero_nfe", "WsInutilizacaoNumeroNFe"},
};

} // namespace

void TNFeUtilUFWS::DefineProperties(TPropertyBuilder<TNFeUtilUFWS>& p) {
    p.String("Uf", &TNFeUtilUFWS::GetUf, &TNFeUtilUFWS::SetUf);
    p.String("WsEmissaoNFe", &TNFeUtilUFWS::GetWsEmissaoNFe, &TNFeUtilUFWS::SetWsEmissaoNFe);
    p.String("WsEmissaoNFCe", &TNFeUtilUFWS::GetWsEmissaoNFCe, &TNFeUtilUFWS::SetWsEmissaoNFCe);
    p.String("WsContingenciaScan", &TNFeUtilUFWS::GetWsContingenciaScan,
             &TNFeUtilUFWS::SetWsContingenciaScan);
    p.String("WsContingenciaSvc", &TNFeUtilUFWS::GetWsContingenciaSvc, &TNFeUtilUFWS::SetWsContingenciaSvc);
    p.String("WsEmissaoManifDest", &TNFeUtilUFWS::GetWsEmissaoManifDest,
             &TNFeUtilUFWS::SetWsEmissaoManifDest);
    p.String("WsEmissaoCCe", &TNFeUtilUFWS::GetWsEmissaoCCe, &TNFeUtilUFWS::SetWsEmissaoCCe);
    p.String("WsInutilizacaoNumeroNFe", &TNFeUtilUFWS::GetWsInutilizacaoNumeroNFe,
             &TNFeUtilUFWS::SetWsInutilizacaoNumeroNFe);
}

std::string TNFeUtilUFWS::GetWS(TTipoWSNFe Tipo) const {
    switch (Tipo) {
    case twsEmissaoNFe:
        return FWsEmissaoNFe;
    case twsEmissaoNFCe:
        return FWsEmissaoNFCe;
    case twsContingenciaScan:
        return FWsContingenciaScan;
    case twsContingenciaSvc:
        return FWsContingenciaSvc;
    case twsManifDest:
        return FWsEmissaoManifDest;
    case twsCCe:
        return FWsEmissaoCCe;
    case twsInutilizacaoNFe:
        return FWsInutilizacaoNumeroNFe;
    }
    // Reached only for a number that is none of the seven kinds, for example a TTipoWSNFe cast
    // from 7.
    return "";
}

INFeUtilUFWSPtr TNFeUtilUFWSDao::GetPorUf(const std::string& Uf) {
    // Built once, on the first call. It reads only the live row of the state given.
    static const std::string sql =
        " SELECT   uf,   ws_emissao_nfe,   ws_emissao_nfce,   ws_emissao_manif_dest,"
        "   ws_emissao_cce,   ws_contingencia_scan,   ws_contingencia_svc,"
        "   ws_inutilizacao_numero_nfe  FROM   nfe_util_uf_ws  WHERE   apagado = \"N\" "
        " AND uf = :uf";
    // For each entry, finds the writable property by name on the new object and assigns the column
    // through it, instead of calling each setter in turn.
    return TBaseDao::Primeiro<INFeUtilUFWS>(sql, Parametro(Uf), [](const SqlRowSource& row) {
        auto ws = TBaseDao::Criar<INFeUtilUFWS>("NFeUtilUFWS");
        TBaseClass& objeto = ObjetoDaEntidade(ws);
        for (const TColunaPropriedade& c : kColunas)
            AtribuirColuna(objeto, PropriedadeGravavel(objeto, c.Propriedade), row.FieldByName(c.Coluna));
        return ws;
    });
}

} // namespace trondel
