/*
 * Reads and writes a branch's NF-e configuration in filial_config_nfe. GetConfig takes the first
 * live row for the branch and builds the entity from it. It fills each property named in the
 * column table, then converts the version text and the DANFE number with the header's functions.
 * With no row, it falls back to the configuration built from the older columns and, when that
 * carries a branch id, stores it through Gravar so the next read finds a row. Gravar writes every
 * field keyed by filial_id, with flags as text, and reports only whether exactly one row was
 * written.
 */
#include "fiscal/FilialIntf.h"

#include "fiscal/BaseDao.h"
#include "fiscal/FilialConfigNFe.h"
#include "fiscal/FilialMapeamento.h"

namespace trondel {

namespace {

// Ends with a space after the live-row filter so a caller can append " AND filial_id = :p1".
// Fields are fetched by name, so column order does not matter, but versao_nfe and tipo_danfe must
// stay listed because they are read outside the column table.
const std::string kSelect = " SELECT\n"
                            "       filial_id,\n"
                            "       ambiente_nfe,\n"
                            "       num_nota_homolog,\n"
                            "       versao_nfe,\n"
                            "       tipo_danfe,\n"
                            "       aguardar_ret_nfe,\n"
                            "       imprimir_pmc_danfe,\n"
                            "       contingencia_scan,\n"
                            "       contingencia_svc,\n"
                            "       tempo_aguardar_ret_nfe,\n"
                            "       frase_nfe,\n"
                            "       habilitar_manif_dest,\n"
                            "       tipo_nome_filial,\n"
                            "       qtd_dias_aviso_venc_certif,\n"
                            "       enviar_nfe_modo_sincrono,\n"
                            "       imp_danfe_alfabetica,\n"
                            "       ident_contador,\n"
                            "       enviar_cest,\n"
                            "       bloq_vnd_cnpj_rem_dest_igual\n"
                            "   FROM filial_config_nfe\n"
                            "  WHERE apagado = \"N\" ";

// Columns read as stored; the version and the DANFE layout are converted.
constexpr TColunaPropriedade kColunas[] = {
    {"filial_id", "FilialId"},
    {"ambiente_nfe", "AmbienteNFe"},
    {"num_nota_homolog", "NumNotaHomolog"},
    {"aguardar_ret_nfe", "AguardarRetNFe"},
    {"imprimir_pmc_danfe", "ImprimirPmcDanfe"},
    {"contingencia_scan", "ContingenciaScan"},
    {"contingencia_svc", "ContingenciaSvc"},
    {"tempo_aguardar_ret_nfe", "TempoAguardarRetNFe"},
    {"frase_nfe", "FraseNFe"},
    {"habilitar_manif_dest", "HabilitarManifDest"},
    {"tipo_nome_filial", "TipoNomeFilial"},
    {"qtd_dias_aviso_venc_certif", "QtdDiasAvisoVencCertif"},
    {"enviar_nfe_modo_sincrono", "EnviarNFeModoSincrono"},
    {"imp_danfe_alfabetica", "ImpDanfeAlfabetica"},
    {"ident_contador", "IdentContador"},
    {"enviar_cest", "EnviarCest"},
    {"bloq_vnd_cnpj_rem_dest_igual", "BloqVndCnpjRemDestIgual"},
};

} // namespace

// With usarFilialInformada false the fallback asks for configuration 0 (the installation's),
// whatever FilialId was passed. For example, GetConfig(7, false) with no row for 7 yields, and
// stores, the installation's configuration under the id it carries, not 7.
IFilialConfigNFePtr TFilialConfigNFeDao::GetConfig(int FilialId, bool usarFilialInformada) {
    // Primeiro maps only the first matching row; an empty result leaves config null, which sends
    // the call to the fallback below.
    auto config = TBaseDao::Primeiro<IFilialConfigNFe>(
        kSelect + " AND filial_id = :p1", Parametro(FilialId), [](const SqlRowSource& row) {
            auto c = TBaseDao::Criar<IFilialConfigNFe>("FilialConfigNFe");
            TBaseClass& objeto = ObjetoDaEntidade(c);
            // A name in kColunas without a writable property throws, so one bad entry stops every
            // read.
            for (const TColunaPropriedade& coluna : kColunas)
                AtribuirColuna(objeto, PropriedadeGravavel(objeto, coluna.Propriedade),
                               row.FieldByName(coluna.Coluna));
            // Converted after the loop because the column holds text. For example, "2" and "2.00"
            // give ve200, while "3", "3.10" and "4.00" give ve310.
            c->SetVersaoNFe(VersaoNFeDoTexto(row.FieldByName("versao_nfe").AsString()));
            // 2 gives tdPaisagem; 1, 0 and any other number give tdRetrato.
            c->SetTipoDanfe(TipoDanfeDoNumero(row.FieldByName("tipo_danfe").AsInteger()));
            return c;
        });
    if (config)
        return config;
    // GetConfigLegada returns a configuration even without a live branch row (fixed values,
    // FilialId 0), so it is dereferenced without a check.
    config = TFilialConfigNFeHelper::GetConfigLegada(usarFilialInformada ? FilialId : 0);
    // Without a branch row there is nothing sensible to store.
    if (config->GetFilialId() != 0)
        Gravar(config);
    return config;
}

// Catches only std::exception, turning it into false; other exception types still propagate.
bool TFilialConfigNFeDao::Gravar(const IFilialConfigNFePtr& Config) {
    try {
        const auto gravadas = TBaseDao::Salvar(
            "filial_config_nfe", {{"filial_id", Config->GetFilialId()}}, [&Config](TSqlMount& m) {
                m.AddInteger("ambiente_nfe", Config->GetAmbienteNFe());
                m.AddInteger("num_nota_homolog", Config->GetNumNotaHomolog());
                // Written with TextoDaVersaoNFe so that VersaoNFeDoTexto reads the same version
                // back.
                m.AddString("versao_nfe", TextoDaVersaoNFe(Config->GetVersaoNFe()));
                m.AddInteger("tipo_danfe", NumeroDoTipoDanfe(Config->GetTipoDanfe()));
                // Booleans are written as FlagTexto text, the form TBaseDao::Flag reads back
                // through AtribuirColuna.
                m.AddString("aguardar_ret_nfe", TBaseDao::FlagTexto(Config->GetAguardarRetNFe()));
                m.AddString("imprimir_pmc_danfe", TBaseDao::FlagTexto(Config->GetImprimirPmcDanfe()));
                m.AddString("contingencia_scan", TBaseDao::FlagTexto(Config->GetContingenciaScan()));
                m.AddString("contingencia_svc", TBaseDao::FlagTexto(Config->GetContingenciaSvc()));
                m.AddInteger("tempo_aguardar_ret_nfe", Config->GetTempoAguardarRetNFe());
                m.AddString("frase_nfe", Config->GetFraseNFe());
                m.AddString("habilitar_manif_dest", TBaseDao::FlagTexto(Config->GetHabilitarManifDest()));
                m.AddInteger("tipo_nome_filial", Config->GetTipoNomeFilial());
                m.AddInteger("qtd_dias_aviso_venc_certif", Config->GetQtdDiasAvisoVencCertif());
                m.AddString("enviar_nfe_modo_sincrono",
                            TBaseDao::FlagTexto(Config->GetEnviarNFeModoSincrono()));
                m.AddString("imp_danfe_alfabetica", TBaseDao::FlagTexto(Config->GetImpDanfeAlfabetica()));
                m.AddString("ident_contador", TBaseDao::FlagTexto(Config->GetIdentContador()));
                TBaseDao::MarcarGravacao(m); // apagado "N" revives a deleted row
                m.AddString("enviar_cest", TBaseDao::FlagTexto(Config->GetEnviarCest()));
                m.AddString("bloq_vnd_cnpj_rem_dest_igual",
                            TBaseDao::FlagTexto(Config->GetBloqVndCnpjRemDestIgual()));
            });
        // Any other count, such as 0 when nothing was written, reports failure.
        return gravadas == 1;
    } catch (const std::exception&) {
        // The caller only asks whether it was stored.
        return false;
    }
}

} // namespace trondel
