/*
 * Reads one branch from the filial table into an IFilial entity. SelectFilial builds the column
 * list once from kColunas, so the query and the mapping share a single table. GetFilial fills each
 * published property by name, stripping "<" and ">" from the flagged text columns. It then
 * resolves the city: by cidade_id when one is stored, otherwise by state and name, and a match is
 * written straight back to the row. The city step runs after the loop because the lookup by name
 * needs the Uf and Cidade just read.
 */
#include "fiscal/FilialIntf.h"

#include "fiscal/BaseDao.h"
#include "fiscal/CidadeIBGE.h"
#include "fiscal/FilialMapeamento.h"
#include "fiscal/Uf.h"
#include "framework/BaseClass.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

struct TColunaFilial {
    const char* Coluna;
    // nullptr marks a column that is selected but not set as a property; GetFilial handles it on
    // its own after the loop.
    const char* Propriedade;
    bool SemSinais; // "<" and ">" removed on reading
};

// The branch row in the order it is selected; each column fills the property of the same meaning.
constexpr TColunaFilial kColunas[] = {
    {"filial_id", "FilialId", false},
    {"vender_lotes_recentes", "VenderLotes", false},
    {"vender_lotes_recentes_cont", "VenderLotesCont", false},
    {"lote_manualmente", "LoteManualmente", false},
    {"lote_manualmente_cont", "LoteManualmenteCont", false},
    {"nome", "Nome", true},
    {"ender", "Ender", true},
    {"numero", "Numero", false},
    {"bairro", "Bairro", true},
    {"cidade", "Cidade", true},
    {"uf", "Uf", false},
    {"cep", "Cep", false},
    {"cgc", "Cgc", false},
    {"inscr", "Inscr", false},
    {"telefone", "Telefone", false},
    {"fax", "Fax", false},
    {"cidade_id", nullptr, false}, // the city link, after the rest
    {"nfe_tp_amb", "NFeTipoAmb", false},
    {"versao_nfe", "VersaoNFe", false},
    {"nfe_amb_conting", "NFeAmbConting", false},
    {"aguardar_ret_nfe", "AguardarRetNFe", false},
    {"cod_regime_tribut", "RegimeTrib", false},
    {"aliq_pis", "AliqPis", false},
    {"aliq_cofins", "AliqCofins", false},
    {"imp_transf", "ImpTransf", false},
    {"tempo_aguardar_ret_nfe", "TempoAguardarRetNFe", false},
    {"imprimir_pmc_danfe", "ImprimirPmcDanfe", false},
    {"tipo_danfe", "TipoDanfe", false},
    {"inscr_municipal", "InscrMunicipal", false},
    {"ind_perfil", "IndPerfil", false},
    {"reduz", "Reduz", false},
    {"nome_cont", "NomeCont", false},
    {"cpf_cont", "CpfCont", false},
    {"crc_cont", "CrcCont", false},
    {"cnpj_cont", "CnpjCont", false},
    {"cep_cont", "CepCont", false},
    {"ender_cont", "EnderCont", false},
    {"numero_cont", "NumeroCont", false},
    {"bairro_cont", "BairroCont", false},
    {"telefone_cont", "TelefoneCont", false},
    {"fax_cont", "FaxCont", false},
    {"email_cont", "EmailCont", false},
    {"cidade_cont", "CidadeCont", false},
    {"uf_cont", "UfCont", false},
    {"cidade_cont_id", "CidadeContId", false},
    {"tipo_filial", "TipoFilial", false},
    {"codigo_ims", "CodigoIms", false},
    {"codigo_closeup", "CodigoCloseup", false},
    {"email_nfe", "EmailNFe", false},
    {"host_email_nfe", "HostEmailNFe", false},
    {"senha_email_nfe", "SenhaEmailNFe", false},
    {"porta_email_nfe", "PortaEmailNFe", false},
    {"utiliza_ssl_tls", "UtilizaSslTls", false},
    {"escritorio", "Escritorio", false},
    {"cod_inc_trib", "CodIncTrib", false},
    {"ind_apro_cred", "IndAproCred", false},
    {"ind_reg_cum", "IndRegCum", false},
    {"financeiro", "Financeiro", false},
    {"relreceberunificado", "RelReceberUnificado", false},
    {"tipo_receber", "TipoReceber", false},
    {"ext_juros", "ExtJuros", false},
    {"salto", "Salto", false},
    {"viasrecibo", "ViasRecibo", false},
    {"imp_recibo", "ImpRecibo", false},
    {"psi_nomest", "PsiNomEst", true},
};

// Built on the first call and kept in a function-local static. Its shape is " select filial_id,\n
// vender_lotes_recentes, …" followed by the live-row filter.
const std::string& SelectFilial() {
    static const std::string sql = [] {
        std::string s = " select ";
        bool primeira = true;
        for (const TColunaFilial& c : kColunas) {
            // The first column gets no separator; each later one is preceded by ",\n        ".
            s += std::string(primeira ? "" : ",\n        ") + c.Coluna;
            primeira = false;
        }
        // Any apagado other than "S" counts as live. The trailing space lets GetFilial append "
        // and filial_id = :fid".
        return s + "\n   from filial\n  where apagado <> \"S\" ";
    }();
    return sql;
}

// Takes the text by value and removes every "<" and ">". For example, "<Loja> Centro" becomes
// "Loja Centro".
std::string SemSinais(std::string texto) {
    std::erase_if(texto, [](char c) { return c == '<' || c == '>'; });
    return texto;
}

// The city of a branch stored without one, found by name; the link is written back at once.
void LigarCidadePorNome(IFilial& filial) {
    // On this path no city has been linked yet, so GetUf gives the stored uf. Its code and the
    // stored city name drive the search.
    auto cidade = BuscarCidadePorNome(TUf::GetCodigo(filial.GetUf()), filial.GetCidade());
    // Set even when the search finds nothing, so the entity then has no linked city.
    filial.SetCidadeIBGE(cidade);
    // Without a match nothing is written, so the search repeats on every read of that branch.
    if (!cidade)
        return;
    TSqlMount mount(TSqlMount::mtUpdate, "filial");
    mount.AddInteger("cidade_id", cidade->GetCidadeId());
    mount.AddString("lojas_leram", TConfigSistemaVEK::LojasLeram());
    // The id is an int, so the text built into the WHERE clause is only digits.
    mount.SetWhere("where filial_id = " + std::to_string(filial.GetFilialId()));
    dmGerente().ExecutarSqlMountLocal(mount);
}

} // namespace

// Returns none when no live row has the id; otherwise an entity whose city step may already have
// written to the row.
IFilialPtr TFilialDao::GetFilial(int FilialId) {
    return TBaseDao::Primeiro<IFilial>(
        SelectFilial() + " and filial_id = :fid", Parametro(FilialId), [](const SqlRowSource& row) {
            auto filial = TBaseDao::Criar<IFilial>("Filial");
            TBaseClass& objeto = ObjetoDaEntidade(filial);
            for (const TColunaFilial& c : kColunas) {
                if (c.Propriedade == nullptr)
                    continue;
                // Throws when the entity does not publish a writable property of that name.
                const TPropInfo& p = PropriedadeGravavel(objeto, c.Propriedade);
                const SqlField campo = row.FieldByName(c.Coluna);
                // Flagged columns are stripped and set as text; every other column goes through
                // AtribuirColuna by the property's kind.
                if (c.SemSinais)
                    p.Set(objeto, SemSinais(campo.AsString()));
                else
                    AtribuirColuna(objeto, p, campo);
            }
            // 0 means no city is linked; any other id is loaded through TCidadeIBGEDao.
            const int cidadeId = row.FieldByName("cidade_id").AsInteger();
            if (cidadeId != 0)
                filial->SetCidadeIBGE(TCidadeIBGEDao::GetPorId(cidadeId));
            else
                LigarCidadePorNome(*filial);
            return filial;
        });
}

} // namespace trondel
