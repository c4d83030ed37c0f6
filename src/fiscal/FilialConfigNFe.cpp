/*
 * Builds a branch's NF-e settings from the older tables, and converts between their stored forms
 * and the enum values. GetConfigLegada reads one filial row, joined with its filial_config_fiscais
 * row when a live one exists. It maps the columns through the converters below and TBaseDao::Flag,
 * then forces three settings that have no column. DefineProperties publishes every setting, the
 * two enums by their value names.
 */
#include "fiscal/FilialConfigNFe.h"

#include "fiscal/BaseDao.h"
#include "fiscal/FilialMapeamento.h"
#include "framework/TextHelpers.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

void TFilialConfigNFe::DefineProperties(TPropertyBuilder<TFilialConfigNFe>& p) {
    p.Integer("FilialId", &TFilialConfigNFe::GetFilialId, &TFilialConfigNFe::SetFilialId);
    // Published as "Byte", matching the one-byte value that GetConfigLegada stores.
    p.Integer("AmbienteNFe", &TFilialConfigNFe::GetAmbienteNFe, &TFilialConfigNFe::SetAmbienteNFe, "Byte");
    p.Integer("NumNotaHomolog", &TFilialConfigNFe::GetNumNotaHomolog, &TFilialConfigNFe::SetNumNotaHomolog);
    p.Enumeration("VersaoNFe", "TVersaoNFe", {"ve200", "ve310"}, &TFilialConfigNFe::GetVersaoNFe,
                  &TFilialConfigNFe::SetVersaoNFe);
    p.Enumeration("TipoDanfe", "TTipoDanfe", {"tdRetrato", "tdPaisagem"}, &TFilialConfigNFe::GetTipoDanfe,
                  &TFilialConfigNFe::SetTipoDanfe);
    p.Boolean("AguardarRetNFe", &TFilialConfigNFe::GetAguardarRetNFe, &TFilialConfigNFe::SetAguardarRetNFe);
    p.Boolean("ImprimirPmcDanfe", &TFilialConfigNFe::GetImprimirPmcDanfe,
              &TFilialConfigNFe::SetImprimirPmcDanfe);
    p.Boolean("ContingenciaScan", &TFilialConfigNFe::GetContingenciaScan,
              &TFilialConfigNFe::SetContingenciaScan);
    p.Boolean("ContingenciaSvc", &TFilialConfigNFe::GetContingenciaSvc,
              &TFilialConfigNFe::SetContingenciaSvc);
    p.Integer("TempoAguardarRetNFe", &TFilialConfigNFe::GetTempoAguardarRetNFe,
              &TFilialConfigNFe::SetTempoAguardarRetNFe);
    p.String("FraseNFe", &TFilialConfigNFe::GetFraseNFe, &TFilialConfigNFe::SetFraseNFe);
    p.Boolean("HabilitarManifDest", &TFilialConfigNFe::GetHabilitarManifDest,
              &TFilialConfigNFe::SetHabilitarManifDest);
    p.Integer("TipoNomeFilial", &TFilialConfigNFe::GetTipoNomeFilial, &TFilialConfigNFe::SetTipoNomeFilial);
    p.Integer("QtdDiasAvisoVencCertif", &TFilialConfigNFe::GetQtdDiasAvisoVencCertif,
              &TFilialConfigNFe::SetQtdDiasAvisoVencCertif);
    p.Boolean("EnviarNFeModoSincrono", &TFilialConfigNFe::GetEnviarNFeModoSincrono,
              &TFilialConfigNFe::SetEnviarNFeModoSincrono);
    p.Boolean("ImpDanfeAlfabetica", &TFilialConfigNFe::GetImpDanfeAlfabetica,
              &TFilialConfigNFe::SetImpDanfeAlfabetica);
    p.Boolean("IdentContador", &TFilialConfigNFe::GetIdentContador, &TFilialConfigNFe::SetIdentContador);
    p.Boolean("EnviarCest", &TFilialConfigNFe::GetEnviarCest, &TFilialConfigNFe::SetEnviarCest);
    p.Boolean("BloqVndCnpjRemDestIgual", &TFilialConfigNFe::GetBloqVndCnpjRemDestIgual,
              &TFilialConfigNFe::SetBloqVndCnpjRemDestIgual);
}

TVersaoNFe VersaoNFeDoTexto(const std::string& Texto) {
    const std::string v = Trim(Texto);
    // Trims first, so " 2.00 " and "2" both give ve200; any other text, such as "3.10", "2.0" or
    // "4.00", gives ve310.
    return v == "2.00" || v == "2" ? ve200 : ve310;
}

std::string TextoDaVersaoNFe(TVersaoNFe Versao) {
    // Inverse for the two values: "2" read through VersaoNFeDoTexto comes back as "2.00".
    return Versao == ve200 ? "2.00" : "3.10";
}

TTipoDanfe TipoDanfeDoNumero(int Numero) {
    // Only 2 means tdPaisagem. 0, 1 or any other number gives tdRetrato, which NumeroDoTipoDanfe
    // then writes back as 1.
    return Numero == 2 ? tdPaisagem : tdRetrato;
}

int NumeroDoTipoDanfe(TTipoDanfe Tipo) {
    return Tipo == tdPaisagem ? 2 : 1;
}

IFilialConfigNFePtr TFilialConfigNFeHelper::GetConfigLegada(int FilialId) {
    // A FilialId of 0 means the branch named in the system settings, converted from text by
    // StrToInt.
    const int filial = FilialId != 0 ? FilialId : StrToInt(TConfigSistemaVEK::CodLogicaTexto());
    // The left join keeps a branch that has no live filial_config_fiscais row; num_nota_homolog,
    // habilitar_manif_dest and nfe_nome_filial then come back null. Branches whose apagado is "S"
    // are not found.
    auto config = TBaseDao::Primeiro<IFilialConfigNFe>(
        " select f.filial_id, f.nfe_tp_amb, fcf.num_nota_homolog, f.versao_nfe, f.tipo_danfe,"
        " f.aguardar_ret_nfe, f.imprimir_pmc_danfe, f.nfe_amb_conting, f.tempo_aguardar_ret_nfe,"
        " f.frase_nfe, fcf.habilitar_manif_dest, fcf.nfe_nome_filial, f.imp_danfe_alfabetica"
        "   from filial f"
        "   left join filial_config_fiscais fcf on fcf.filial_id = f.filial_id and fcf.apagado <> \"S\""
        "  where f.apagado <> \"S\" and f.filial_id = :fid",
        Parametro(filial), [](const SqlRowSource& row) {
            auto c = TBaseDao::Criar<IFilialConfigNFe>("FilialConfigNFe");
            c->SetFilialId(row.FieldByName("filial_id").AsInteger());
            // Keeps only the low byte of the stored number; for example, 258 becomes 2.
            c->SetAmbienteNFe(static_cast<uint8_t>(row.FieldByName("nfe_tp_amb").AsInt64() & 0xFF));
            c->SetNumNotaHomolog(row.FieldByName("num_nota_homolog").AsInteger());
            c->SetVersaoNFe(VersaoNFeDoTexto(row.FieldByName("versao_nfe").AsString()));
            c->SetTipoDanfe(TipoDanfeDoNumero(row.FieldByName("tipo_danfe").AsInteger()));
            c->SetAguardarRetNFe(TBaseDao::Flag(row, "aguardar_ret_nfe"));
            c->SetImprimirPmcDanfe(TBaseDao::Flag(row, "imprimir_pmc_danfe"));
            // The single nfe_amb_conting flag feeds ContingenciaScan; ContingenciaSvc is never
            // read from the row.
            c->SetContingenciaScan(TBaseDao::Flag(row, "nfe_amb_conting"));
            c->SetTempoAguardarRetNFe(row.FieldByName("tempo_aguardar_ret_nfe").AsInteger());
            c->SetFraseNFe(row.FieldByName("frase_nfe").AsString());
            // A branch without older fiscal settings: null reads as "N" and 0.
            c->SetHabilitarManifDest(TBaseDao::Flag(row, "habilitar_manif_dest"));
            c->SetTipoNomeFilial(row.FieldByName("nfe_nome_filial").AsInteger());
            c->SetImpDanfeAlfabetica(TBaseDao::Flag(row, "imp_danfe_alfabetica"));
            return c;
        });
    // With no live branch row, a default-built config is returned instead of null, with FilialId
    // and the other read fields as Criar leaves them.
    if (!config)
        config = TBaseDao::Criar<IFilialConfigNFe>("FilialConfigNFe");
    // These three are set after the read and apply to every branch, found or not: ContingenciaSvc
    // off, QtdDiasAvisoVencCertif 30 and EnviarNFeModoSincrono on. IdentContador, EnviarCest and
    // BloqVndCnpjRemDestIgual are neither read nor set here.
    config->SetContingenciaSvc(false);
    config->SetQtdDiasAvisoVencCertif(30);
    config->SetEnviarNFeModoSincrono(true);
    return config;
}

} // namespace trondel
