/*
 * Reads a branch's NFC-e configuration from filial_config_nfce and publishes the TFilialNFCe
 * properties that the read fills. GetFilialNFCe creates the entity and sets each mapped column by
 * property name, skipping nulls except for Booleans. It then converts three columns by hand: the
 * counter-sale code letter, the backup folder with its default, and the contingency password. A
 * TFilialNFCe keeps that password enciphered and deciphers it each time it is asked for; any other
 * implementation receives it already deciphered. SenhaContingenciaConfere checks a typed password
 * against the deciphered value.
 */
#include "fiscal/FilialNFCe.h"

#include "fiscal/BaseDao.h"
#include "fiscal/CifraTexto.h"
#include "fiscal/FilialMapeamento.h"
#include "framework/TextHelpers.h"

namespace trondel {

namespace {

// validacao_venda_balcao, caminho_copia_seguranca and senha_contingencia are left out of kColunas
// but fetched by name later, so they must stay in this list.
const std::string kSelect = " SELECT\n"
                            "       filial_id,\n"
                            "       uf_perm_danfe_por_msg_eletr,\n"
                            "       uf_perm_danfe_sem_det_venda,\n"
                            "       opcoes_impressao_danfe,\n"
                            "       visualizar_danfe,\n"
                            "       permite_emis_nfce_conjugada,\n"
                            "       valor_maximo_nfce_sem_id_cons,\n"
                            "       valor_maximo_nfce,\n"
                            "       uf_exige_env_forma_pagamento,\n"
                            "       ident_ambiente,\n"
                            "       ident_csc,\n"
                            "       csc,\n"
                            "       ident_csc_homolog,\n"
                            "       csc_homolog,\n"
                            "       senha_contingencia,\n"
                            "       validacao_venda_balcao,\n"
                            "       quantidade_dias_notificacao,\n"
                            "       caminho_copia_seguranca,\n"
                            "       frase_seguranca,\n"
                            "       conting_por_tempo_limite,\n"
                            "       segundos_limite_conting,\n"
                            "       restaurar_online_automatic,\n"
                            "       minutos_restaurar_online,\n"
                            "       reimpressao_vinculado,\n"
                            "       uf_aceita_csosn400,\n"
                            "       uf_aceita_csosn900,\n"
                            "       imp_desconto_nfce\n"
                            "   FROM filial_config_nfce\n"
                            "  WHERE apagado = \"N\" ";

// Columns read as stored; the counter-sale code, the backup folder and the password are converted.
constexpr TColunaPropriedade kColunas[] = {
    {"filial_id", "FilialId"},
    {"uf_perm_danfe_por_msg_eletr", "UfPermDanfePorMsgEletr"},
    {"uf_perm_danfe_sem_det_venda", "UfPermDanfeSemDetVenda"},
    {"opcoes_impressao_danfe", "OpcoesImpressaoDanfe"},
    {"visualizar_danfe", "VisualizarDanfe"},
    {"permite_emis_nfce_conjugada", "PermiteEmisNFCeConjugada"},
    {"valor_maximo_nfce_sem_id_cons", "ValorMaximoNFCeSemIdCons"},
    {"valor_maximo_nfce", "ValorMaximoNFCe"},
    {"uf_exige_env_forma_pagamento", "UfExigeEnvFormaPagamento"},
    {"ident_ambiente", "IdentAmbiente"},
    {"ident_csc", "IdentCsc"},
    {"csc", "Csc"},
    {"ident_csc_homolog", "IdentCscHomolog"},
    {"csc_homolog", "CscHomolog"},
    {"quantidade_dias_notificacao", "QuantidadeDiasNotificacao"},
    {"frase_seguranca", "FraseSeguranca"},
    {"conting_por_tempo_limite", "ContingPorTempoLimite"},
    {"segundos_limite_conting", "SegundosLimiteConting"},
    {"restaurar_online_automatic", "RestaurarOnlineAutomatic"},
    {"minutos_restaurar_online", "MinutosRestaurarOnline"},
    {"reimpressao_vinculado", "ReimpressaoVinculado"},
    {"uf_aceita_csosn400", "UfAceitaCsosn400"},
    {"uf_aceita_csosn900", "UfAceitaCsosn900"},
    {"imp_desconto_nfce", "ImpDescontoNFCe"},
};

} // namespace

// Every name in kColunas must appear here with a setter, or PropriedadeGravavel throws during the
// read. The three hand-converted values are published too.
void TFilialNFCe::DefineProperties(TPropertyBuilder<TFilialNFCe>& p) {
    p.Integer("FilialId", &TFilialNFCe::GetFilialId, &TFilialNFCe::SetFilialId);
    p.Boolean("UfPermDanfePorMsgEletr", &TFilialNFCe::GetUfPermDanfePorMsgEletr,
              &TFilialNFCe::SetUfPermDanfePorMsgEletr);
    p.Boolean("UfPermDanfeSemDetVenda", &TFilialNFCe::GetUfPermDanfeSemDetVenda,
              &TFilialNFCe::SetUfPermDanfeSemDetVenda);
    // The "Byte" type name makes AtribuirColuna keep only the low 8 bits of the stored number.
    p.Integer("OpcoesImpressaoDanfe", &TFilialNFCe::GetOpcoesImpressaoDanfe,
              &TFilialNFCe::SetOpcoesImpressaoDanfe, "Byte");
    p.Boolean("VisualizarDanfe", &TFilialNFCe::GetVisualizarDanfe, &TFilialNFCe::SetVisualizarDanfe);
    p.Boolean("PermiteEmisNFCeConjugada", &TFilialNFCe::GetPermiteEmisNFCeConjugada,
              &TFilialNFCe::SetPermiteEmisNFCeConjugada);
    // Money properties are read with AsCurrency, not as integers.
    p.Money("ValorMaximoNFCeSemIdCons", &TFilialNFCe::GetValorMaximoNFCeSemIdCons,
            &TFilialNFCe::SetValorMaximoNFCeSemIdCons);
    p.Money("ValorMaximoNFCe", &TFilialNFCe::GetValorMaximoNFCe, &TFilialNFCe::SetValorMaximoNFCe);
    p.Boolean("UfExigeEnvFormaPagamento", &TFilialNFCe::GetUfExigeEnvFormaPagamento,
              &TFilialNFCe::SetUfExigeEnvFormaPagamento);
    p.Integer("IdentAmbiente", &TFilialNFCe::GetIdentAmbiente, &TFilialNFCe::SetIdentAmbiente, "Byte");
    p.Integer("IdentCsc", &TFilialNFCe::GetIdentCsc, &TFilialNFCe::SetIdentCsc);
    p.String("Csc", &TFilialNFCe::GetCsc, &TFilialNFCe::SetCsc);
    p.Integer("IdentCscHomolog", &TFilialNFCe::GetIdentCscHomolog, &TFilialNFCe::SetIdentCscHomolog);
    p.String("CscHomolog", &TFilialNFCe::GetCscHomolog, &TFilialNFCe::SetCscHomolog);
    // Reading this property runs GetSenhaContingencia, so it yields the deciphered text even when
    // the entity holds only the cipher.
    p.String("SenhaContingencia", &TFilialNFCe::GetSenhaContingencia, &TFilialNFCe::SetSenhaContingencia);
    p.Integer("ValidacaoVendaBalcao", &TFilialNFCe::GetValidacaoVendaBalcao,
              &TFilialNFCe::SetValidacaoVendaBalcao, "Byte");
    p.Integer("QuantidadeDiasNotificacao", &TFilialNFCe::GetQuantidadeDiasNotificacao,
              &TFilialNFCe::SetQuantidadeDiasNotificacao);
    p.String("CaminhoCopiaSeguranca", &TFilialNFCe::GetCaminhoCopiaSeguranca,
             &TFilialNFCe::SetCaminhoCopiaSeguranca);
    p.String("FraseSeguranca", &TFilialNFCe::GetFraseSeguranca, &TFilialNFCe::SetFraseSeguranca);
    p.Boolean("ContingPorTempoLimite", &TFilialNFCe::GetContingPorTempoLimite,
              &TFilialNFCe::SetContingPorTempoLimite);
    p.Integer("SegundosLimiteConting", &TFilialNFCe::GetSegundosLimiteConting,
              &TFilialNFCe::SetSegundosLimiteConting);
    p.Boolean("RestaurarOnlineAutomatic", &TFilialNFCe::GetRestaurarOnlineAutomatic,
              &TFilialNFCe::SetRestaurarOnlineAutomatic);
    p.Integer("MinutosRestaurarOnline", &TFilialNFCe::GetMinutosRestaurarOnline,
              &TFilialNFCe::SetMinutosRestaurarOnline);
    p.Boolean("ReimpressaoVinculado", &TFilialNFCe::GetReimpressaoVinculado,
              &TFilialNFCe::SetReimpressaoVinculado);
    p.Boolean("UfAceitaCsosn400", &TFilialNFCe::GetUfAceitaCsosn400, &TFilialNFCe::SetUfAceitaCsosn400);
    p.Boolean("UfAceitaCsosn900", &TFilialNFCe::GetUfAceitaCsosn900, &TFilialNFCe::SetUfAceitaCsosn900);
    p.Boolean("ImpDescontoNFCe", &TFilialNFCe::GetImpDescontoNFCe, &TFilialNFCe::SetImpDescontoNFCe);
}

// The cipher takes precedence and is deciphered on every call. The plain field is used only when
// no cipher is held.
std::string TFilialNFCe::GetSenhaContingencia() const {
    return FSenhaContingenciaCifrada.empty() ? FSenhaContingencia : DecifrarTexto(FSenhaContingenciaCifrada);
}

bool TFilialNFCe::SenhaContingenciaConfere(const std::string& Digitada) const {
    // Returns false before deciphering when nothing was typed or no password is held, so an empty
    // entry never matches an empty password.
    if (Digitada.empty() || (FSenhaContingencia.empty() && FSenhaContingenciaCifrada.empty()))
        return false;
    const std::string senha = GetSenhaContingencia();
    // A cipher that deciphers to empty text also fails the check.
    return !senha.empty() && SameText(Digitada, senha);
}

// "N" gives 2, "B" gives 1, and anything else, including an empty column, gives 0.
uint8_t ValidacaoVendaBalcao(const std::string& Codigo) {
    if (SameText(Codigo, "N"))
        return 2;
    if (SameText(Codigo, "B"))
        return 1;
    return 0;
}

std::string CaminhoCopiaSeguranca(const std::string& Caminho) {
    // An empty folder or "C:NFCe" becomes "C:\NFCe"; any other path, such as "D:\Backup", is kept
    // as it stands.
    return Caminho.empty() || SameText(Caminho, "C:NFCe") ? "C:\\NFCe" : Caminho;
}

// Only the first live row for the branch is mapped.
IFilialNFCePtr TFilialNFCeDao::GetFilialNFCe(int FilialId) {
    return TBaseDao::Primeiro<IFilialNFCe>(
        kSelect + " AND filial_id = :p1", Parametro(FilialId), [](const SqlRowSource& row) {
            auto config = TBaseDao::Criar<IFilialNFCe>("FilialNFCe");
            TBaseClass& objeto = ObjetoDaEntidade(config);
            // A null number keeps its default; a null flag is false, as every flag not "S".
            for (const TColunaPropriedade& c : kColunas) {
                const SqlField campo = row.FieldByName(c.Coluna);
                const TPropInfo& propriedade = PropriedadeGravavel(objeto, c.Propriedade);
                // Null is let through only for properties whose type name is "Boolean". For
                // example, a null visualizar_danfe becomes false, while a null valor_maximo_nfce
                // keeps its default.
                if (!campo.IsNull() || propriedade.TypeName == "Boolean")
                    AtribuirColuna(objeto, propriedade, campo);
            }
            config->SetValidacaoVendaBalcao(
                ValidacaoVendaBalcao(row.FieldByName("validacao_venda_balcao").AsString()));
            // A null folder reads as empty, which is the default folder too.
            config->SetCaminhoCopiaSeguranca(
                CaminhoCopiaSeguranca(row.FieldByName("caminho_copia_seguranca").AsString()));
            // Kept enciphered: deciphered when used.
            const std::string senha = row.FieldByName("senha_contingencia").AsString();
            // An empty column sets neither field, so the password stays unset and
            // SenhaContingenciaConfere returns false.
            if (const auto nossa = std::dynamic_pointer_cast<TFilialNFCe>(config); nossa && !senha.empty())
                nossa->SetSenhaContingenciaCifrada(senha);
            else if (!senha.empty())
                config->SetSenhaContingencia(DecifrarTexto(senha));
            return config;
        });
}

} // namespace trondel
