/*
 * Registers TFilial's published properties. Fields that IFilial exposes are bound to TFilial's own
 * getters and setters. The rest have no accessors and are bound through Campo, which turns a
 * pointer to a data member into a pair of static get and set functions. Each property name is its
 * field name without the leading F, and its kind (String, Integer, Money, Boolean, Interface)
 * follows the field's C++ type.
 */
#include "fiscal/Filial.h"

namespace trondel {

namespace {

// Getter and setter of a field that IFilial does not carry.
template <auto M> struct Campo;
// This partial specialisation matches only pointers to TFilial data members and deduces the field
// type T from the pointer, so Campo<&TFilial::FSalto> has a Get returning int and a Set taking
// int. The primary template is never defined, so any other argument fails to compile.
template <class T, T TFilial::*M> struct Campo<M> {
    static T Get(const TFilial& o) { return o.*M; }
    static void Set(TFilial& o, T v) { o.*M = v; }
};

} // namespace

void TFilial::DefineProperties(TPropertyBuilder<TFilial>& p) {
// The member pointers are named here, inside a TFilial member, because the fields are private;
// Campo only uses the pointer it is given. The macro expands to the getter and setter pair that
// fills the builder's two accessor arguments.
#define TRONDEL_CAMPO(M) &Campo<&TFilial::M>::Get, &Campo<&TFilial::M>::Set
    p.Integer("FilialId", &TFilial::GetFilialId, &TFilial::SetFilialId);
    p.String("VenderLotes", TRONDEL_CAMPO(FVenderLotes));
    p.String("VenderLotesCont", TRONDEL_CAMPO(FVenderLotesCont));
    p.String("LoteManualmente", TRONDEL_CAMPO(FLoteManualmente));
    p.String("LoteManualmenteCont", TRONDEL_CAMPO(FLoteManualmenteCont));
    p.String("Nome", &TFilial::GetNome, &TFilial::SetNome);
    p.String("Ender", &TFilial::GetEnder, &TFilial::SetEnder);
    p.Integer("Numero", &TFilial::GetNumero, &TFilial::SetNumero);
    p.String("Bairro", &TFilial::GetBairro, &TFilial::SetBairro);
    p.String("Cidade", &TFilial::GetCidade, &TFilial::SetCidade);
    // Goes through GetUf, so the published value is the IBGE city's state when a city is set, and
    // FUf only otherwise; writing Uf changes FUf alone.
    p.String("Uf", &TFilial::GetUf, &TFilial::SetUf);
    p.String("Cep", &TFilial::GetCep, &TFilial::SetCep);
    p.String("Cgc", &TFilial::GetCgc, &TFilial::SetCgc);
    p.String("Inscr", &TFilial::GetInscr, &TFilial::SetInscr);
    p.String("Telefone", &TFilial::GetTelefone, &TFilial::SetTelefone);
    p.String("Fax", &TFilial::GetFax, &TFilial::SetFax);
    // "ICidadeIBGE" names the interface the property holds; the setter stores the shared pointer
    // it is given.
    p.Interface("CidadeIBGE", "ICidadeIBGE", &TFilial::GetCidadeIBGE, &TFilial::SetCidadeIBGE);
    p.Integer("NFeTipoAmb", &TFilial::GetNFeTipoAmb, &TFilial::SetNFeTipoAmb);
    p.String("VersaoNFe", &TFilial::GetVersaoNFe, &TFilial::SetVersaoNFe);
    p.String("NFeAmbConting", &TFilial::GetNFeAmbConting, &TFilial::SetNFeAmbConting);
    p.String("AguardarRetNFe", &TFilial::GetAguardarRetNFe, &TFilial::SetAguardarRetNFe);
    p.Integer("RegimeTrib", &TFilial::GetRegimeTrib, &TFilial::SetRegimeTrib);
    p.Money("AliqPis", &TFilial::GetAliqPis, &TFilial::SetAliqPis);
    p.Money("AliqCofins", &TFilial::GetAliqCofins, &TFilial::SetAliqCofins);
    p.String("ImpTransf", TRONDEL_CAMPO(FImpTransf));
    p.Integer("TempoAguardarRetNFe", TRONDEL_CAMPO(FTempoAguardarRetNFe));
    p.String("ImprimirPmcDanfe", TRONDEL_CAMPO(FImprimirPmcDanfe));
    p.Integer("TipoDanfe", TRONDEL_CAMPO(FTipoDanfe));
    p.String("InscrMunicipal", TRONDEL_CAMPO(FInscrMunicipal));
    p.String("IndPerfil", TRONDEL_CAMPO(FIndPerfil));
    p.String("Reduz", TRONDEL_CAMPO(FReduz));
    p.String("NomeCont", TRONDEL_CAMPO(FNomeCont));
    p.String("CpfCont", TRONDEL_CAMPO(FCpfCont));
    p.String("CrcCont", TRONDEL_CAMPO(FCrcCont));
    p.String("CnpjCont", TRONDEL_CAMPO(FCnpjCont));
    p.String("CepCont", TRONDEL_CAMPO(FCepCont));
    p.String("EnderCont", TRONDEL_CAMPO(FEnderCont));
    p.Integer("NumeroCont", TRONDEL_CAMPO(FNumeroCont));
    p.String("BairroCont", TRONDEL_CAMPO(FBairroCont));
    p.String("TelefoneCont", TRONDEL_CAMPO(FTelefoneCont));
    p.String("FaxCont", TRONDEL_CAMPO(FFaxCont));
    p.String("EmailCont", TRONDEL_CAMPO(FEmailCont));
    p.String("CidadeCont", TRONDEL_CAMPO(FCidadeCont));
    p.String("UfCont", TRONDEL_CAMPO(FUfCont));
    p.Integer("CidadeContId", TRONDEL_CAMPO(FCidadeContId));
    p.Integer("TipoFilial", TRONDEL_CAMPO(FTipoFilial));
    p.String("CodigoIms", TRONDEL_CAMPO(FCodigoIms));
    p.String("CodigoCloseup", TRONDEL_CAMPO(FCodigoCloseup));
    p.String("EmailNFe", TRONDEL_CAMPO(FEmailNFe));
    p.String("HostEmailNFe", TRONDEL_CAMPO(FHostEmailNFe));
    p.String("SenhaEmailNFe", TRONDEL_CAMPO(FSenhaEmailNFe));
    p.Integer("PortaEmailNFe", TRONDEL_CAMPO(FPortaEmailNFe));
    p.Boolean("UtilizaSslTls", TRONDEL_CAMPO(FUtilizaSslTls));
    p.String("Escritorio", TRONDEL_CAMPO(FEscritorio));
    p.Integer("CodIncTrib", TRONDEL_CAMPO(FCodIncTrib));
    p.Integer("IndAproCred", TRONDEL_CAMPO(FIndAproCred));
    p.Integer("IndRegCum", TRONDEL_CAMPO(FIndRegCum));
    p.Boolean("Financeiro", TRONDEL_CAMPO(FFinanceiro));
    p.String("RelReceberUnificado", TRONDEL_CAMPO(FRelReceberUnificado));
    p.Integer("TipoReceber", TRONDEL_CAMPO(FTipoReceber));
    p.Boolean("ExtJuros", TRONDEL_CAMPO(FExtJuros));
    p.Integer("Salto", TRONDEL_CAMPO(FSalto));
    p.Integer("ViasRecibo", TRONDEL_CAMPO(FViasRecibo));
    p.String("ImpRecibo", TRONDEL_CAMPO(FImpRecibo));
    // PsiNomEst has IFilial accessors of its own, so it is bound like the fields at the top rather
    // than through Campo.
    p.String("PsiNomEst", &TFilial::GetPsiNomEst, &TFilial::SetPsiNomEst);
#undef TRONDEL_CAMPO
}

} // namespace trondel
