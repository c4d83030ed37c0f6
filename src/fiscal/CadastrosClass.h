/*
 * Concrete entity classes behind the fiscal record interfaces. Each keeps its values in private
 * fields, answers the interface's getters from them, and in DefineProperties registers each
 * property with a name, a kind and a getter/setter pair. TContraparte holds the identity and
 * address fields that customers, suppliers and companies share, and registers them once for
 * whichever final class it is given. TCliente calls that registration and then adds TipoPessoa.
 * The DAO look-ups create these objects by registered name and fill them through their setters.
 */
#pragma once

#include <memory>
#include <string>

#include "fiscal/CadastrosIntf.h"
#include "fiscal/FilialIntf.h"
#include "framework/BaseClass.h"

namespace trondel {

// A CFOP code and its description, both plain strings that start empty.
class TCFOP : public TEntity<TCFOP, TBaseClass, ICFOP> {
public:
    // The concrete class's own name; the DAOs create objects by a shorter registered name, such as
    // "CFOP", not by this one.
    static constexpr const char* ClassName = "TCFOP";
    std::string GetCodigo() const override { return FCodigo; }
    void SetCodigo(const std::string& Value) override { FCodigo = Value; }
    std::string GetDescricao() const override { return FDescricao; }
    void SetDescricao(const std::string& Value) override { FDescricao = Value; }
    // Defined with the DAOs; registers Codigo and Descricao with these accessors.
    static void DefineProperties(TPropertyBuilder<TCFOP>& p);

private:
    std::string FCodigo, FDescricao;
};

// One row of table series: its id, the operation letter it is filed under, the series, the model
// and the utilizar_nfe flag.
class TSerie : public TEntity<TSerie, TBaseClass, ISerie> {
public:
    static constexpr const char* ClassName = "TSerie";
    int GetSeriesId() const override { return FSeriesId; }
    void SetSeriesId(int Value) override { FSeriesId = Value; }
    std::string GetOperacaoNota() const override { return FOperacaoNota; }
    void SetOperacaoNota(const std::string& Value) override { FOperacaoNota = Value; }
    std::string GetSerie() const override { return FSerie; }
    void SetSerie(const std::string& Value) override { FSerie = Value; }
    std::string GetModelo() const override { return FModelo; }
    void SetModelo(const std::string& Value) override { FModelo = Value; }
    // UtilizarNfe is a bool here; the DAO makes it true only when the stored flag is exactly "S".
    bool GetUtilizarNfe() const override { return FUtilizarNfe; }
    void SetUtilizarNfe(bool Value) override { FUtilizarNfe = Value; }
    static void DefineProperties(TPropertyBuilder<TSerie>& p);

private:
    // Zero until a loaded row sets it from series_id.
    int FSeriesId = 0;
    std::string FOperacaoNota, FSerie, FModelo;
    bool FUtilizarNfe = false;
};

// The product columns a document uses; the id, Lista and Tipo are numeric, and every other field
// is text.
class TProduto : public TEntity<TProduto, TBaseClass, IProduto> {
public:
    static constexpr const char* ClassName = "TProduto";
    int GetProduto_Id() const override { return FProdutoId; }
    void SetProduto_Id(int Value) override { FProdutoId = Value; }
    std::string GetDescricao() const override { return FDescricao; }
    void SetDescricao(const std::string& Value) override { FDescricao = Value; }
    std::string GetUnidade() const override { return FUnidade; }
    void SetUnidade(const std::string& Value) override { FUnidade = Value; }
    std::string GetSitTr() const override { return FSitTr; }
    void SetSitTr(const std::string& Value) override { FSitTr = Value; }
    std::string GetNcm() const override { return FNcm; }
    void SetNcm(const std::string& Value) override { FNcm = Value; }
    std::string GetGtin14() const override { return FGtin14; }
    void SetGtin14(const std::string& Value) override { FGtin14 = Value; }
    std::string GetCstPis() const override { return FCstPis; }
    void SetCstPis(const std::string& Value) override { FCstPis = Value; }
    std::string GetCstCofins() const override { return FCstCofins; }
    void SetCstCofins(const std::string& Value) override { FCstCofins = Value; }
    std::string GetCstPisEnt() const override { return FCstPisEnt; }
    void SetCstPisEnt(const std::string& Value) override { FCstPisEnt = Value; }
    std::string GetCsosn() const override { return FCsosn; }
    void SetCsosn(const std::string& Value) override { FCsosn = Value; }
    TListaMedicamento GetLista() const override { return FLista; }
    // TListaMedicamento is set from a plain integer column and registered as an integer property.
    void SetLista(TListaMedicamento Value) override { FLista = Value; }
    TTipoProduto GetTipo() const override { return FTipo; }
    void SetTipo(TTipoProduto Value) override { FTipo = Value; }
    static void DefineProperties(TPropertyBuilder<TProduto>& p);

private:
    int FProdutoId = 0;
    std::string FDescricao, FUnidade, FSitTr, FNcm, FGtin14, FCstPis, FCstCofins, FCstPisEnt, FCsosn;
    TListaMedicamento FLista = 0;
    // tpProduto is the start value and also the DAO's fallback when a stored tipo is out of range.
    TTipoProduto FTipo = tpProduto;
};

// A lot row, found by LoteNovoId together with FilLogicaId; ProdutoId is read with it but is not
// part of the key.
class TLoteEx : public TEntity<TLoteEx, TBaseClass, ILoteEx> {
public:
    static constexpr const char* ClassName = "TLoteEx";
    int GetLoteNovoId() const override { return FLoteNovoId; }
    void SetLoteNovoId(int Value) override { FLoteNovoId = Value; }
    int GetFilLogicaId() const override { return FFilLogicaId; }
    void SetFilLogicaId(int Value) override { FFilLogicaId = Value; }
    int GetProdutoId() const override { return FProdutoId; }
    void SetProdutoId(int Value) override { FProdutoId = Value; }
    std::string GetLote() const override { return FLote; }
    void SetLote(const std::string& Value) override { FLote = Value; }
    TDateTime GetFabricacao() const override { return FFabricacao; }
    void SetFabricacao(TDateTime Value) override { FFabricacao = Value; }
    TDateTime GetValidade() const override { return FValidade; }
    void SetValidade(TDateTime Value) override { FValidade = Value; }
    static void DefineProperties(TPropertyBuilder<TLoteEx>& p);

private:
    int FLoteNovoId = 0, FFilLogicaId = 0, FProdutoId = 0;
    std::string FLote;
    // Both dates are stored as TDateTime but registered under the type name TDate.
    TDateTime FFabricacao, FValidade;
};

class TTiposPgtoNFe : public TEntity<TTiposPgtoNFe, TBaseClass, ITiposPgtoNFe> {
public:
    static constexpr const char* ClassName = "TTiposPgtoNFe";
    // The id lives in FId; only the accessor and property names say TiposPgtoNFeId.
    int GetTiposPgtoNFeId() const override { return FId; }
    void SetTiposPgtoNFeId(int Value) override { FId = Value; }
    std::string GetCodMeioPgto() const override { return FCodMeioPgto; }
    void SetCodMeioPgto(const std::string& Value) override { FCodMeioPgto = Value; }
    std::string GetDescricao() const override { return FDescricao; }
    void SetDescricao(const std::string& Value) override { FDescricao = Value; }
    static void DefineProperties(TPropertyBuilder<TTiposPgtoNFe>& p);

private:
    int FId = 0;
    std::string FCodMeioPgto, FDescricao;
};

// The fields customers, suppliers and companies share; Self is the final class.
template <class Self, class Intf> class TContraparte : public TEntity<Self, TBaseClass, Intf> {
public:
    int GetId() const override { return FId; }
    // These setters are not overrides because IContraparte declares getters only. Code that fills
    // a counterpart must therefore hold the concrete class, which is why the DAOs dynamic_cast to
    // it.
    void SetId(int Value) { FId = Value; }
    std::string GetNome() const override { return FNome; }
    void SetNome(const std::string& Value) { FNome = Value; }
    std::string GetCnpjCpf() const override { return FCnpjCpf; }
    void SetCnpjCpf(const std::string& Value) { FCnpjCpf = Value; }
    std::string GetInscr() const override { return FInscr; }
    void SetInscr(const std::string& Value) { FInscr = Value; }
    std::string GetEnder() const override { return FEnder; }
    void SetEnder(const std::string& Value) { FEnder = Value; }
    int GetNumero() const override { return FNumero; }
    void SetNumero(int Value) { FNumero = Value; }
    std::string GetBairro() const override { return FBairro; }
    void SetBairro(const std::string& Value) { FBairro = Value; }
    std::string GetCidade() const override { return FCidade; }
    void SetCidade(const std::string& Value) { FCidade = Value; }
    // Empty pointer unless the mapper found a nonzero cidade_id and looked the city up.
    ICidadeIBGEPtr GetCidadeIBGE() const override { return FCidadeIBGE; }
    void SetCidadeIBGE(const ICidadeIBGEPtr& Value) { FCidadeIBGE = Value; }
    std::string GetUf() const override { return FUf; }
    void SetUf(const std::string& Value) { FUf = Value; }
    std::string GetCep() const override { return FCep; }
    void SetCep(const std::string& Value) { FCep = Value; }
    std::string GetTelefone() const override { return FTelefone; }
    void SetTelefone(const std::string& Value) { FTelefone = Value; }

    // Registers the twelve shared properties on the final class's builder; a derived class that
    // adds its own properties calls this first, as TCliente does.
    static void DefineProperties(TPropertyBuilder<Self>& p) {
        p.Integer("Id", &Self::GetId, &Self::SetId);
        p.String("Nome", &Self::GetNome, &Self::SetNome);
        p.String("CnpjCpf", &Self::GetCnpjCpf, &Self::SetCnpjCpf);
        p.String("Inscr", &Self::GetInscr, &Self::SetInscr);
        p.String("Ender", &Self::GetEnder, &Self::SetEnder);
        p.Integer("Numero", &Self::GetNumero, &Self::SetNumero);
        p.String("Bairro", &Self::GetBairro, &Self::SetBairro);
        p.String("Cidade", &Self::GetCidade, &Self::SetCidade);
        // CidadeIBGE is registered as an interface property named by ICidadeIBGE, not as a scalar
        // value.
        p.Interface("CidadeIBGE", "ICidadeIBGE", &Self::GetCidadeIBGE, &Self::SetCidadeIBGE);
        p.String("Uf", &Self::GetUf, &Self::SetUf);
        p.String("Cep", &Self::GetCep, &Self::SetCep);
        p.String("Telefone", &Self::GetTelefone, &Self::SetTelefone);
    }

private:
    int FId = 0, FNumero = 0;
    std::string FNome, FCnpjCpf, FInscr, FEnder, FBairro, FCidade, FUf, FCep, FTelefone;
    // Copying an entity copies this shared pointer, not the city, so both copies refer to the same
    // city object.
    ICidadeIBGEPtr FCidadeIBGE;
};

// A customer, the only counterpart with a person type; when the record is loaded, that type
// decides whether CnpjCpf holds a CNPJ or a CPF.
class TCliente : public TContraparte<TCliente, ICliente> {
public:
    static constexpr const char* ClassName = "TCliente";
    std::string GetTipoPessoa() const override { return FTipoPessoa; }
    void SetTipoPessoa(const std::string& Value) { FTipoPessoa = Value; }
    static void DefineProperties(TPropertyBuilder<TCliente>& p) {
        // Base properties are registered first, so TipoPessoa comes last.
        TContraparte::DefineProperties(p);
        p.String("TipoPessoa", &TCliente::GetTipoPessoa, &TCliente::SetTipoPessoa);
    }

private:
    // Kept exactly as loaded; nothing here checks its value.
    std::string FTipoPessoa;
};

// Adds only its ClassName; fields, accessors and DefineProperties all come from TContraparte.
class TFornece : public TContraparte<TFornece, IFornece> {
public:
    static constexpr const char* ClassName = "TFornece";
};

// Same shape as TFornece; the two differ only in name and interface.
class TEmpresa : public TContraparte<TEmpresa, IEmpresa> {
public:
    static constexpr const char* ClassName = "TEmpresa";
};

// Its interface has getters only, so the non-virtual setters are reached through a cast to this
// class.
class TOperacaoFiscal : public TEntity<TOperacaoFiscal, TBaseClass, IOperacaoFiscal> {
public:
    static constexpr const char* ClassName = "TOperacaoFiscal";
    int GetOperacoesFiscaisId() const override { return FId; }
    void SetOperacoesFiscaisId(int Value) { FId = Value; }
    std::string GetDescricao() const override { return FDescricao; }
    void SetDescricao(const std::string& Value) { FDescricao = Value; }
    std::string GetEntradaSaida() const override { return FEntradaSaida; }
    void SetEntradaSaida(const std::string& Value) { FEntradaSaida = Value; }
    static void DefineProperties(TPropertyBuilder<TOperacaoFiscal>& p);

private:
    // FId backs OperacoesFiscaisId.
    int FId = 0;
    std::string FDescricao, FEntradaSaida;
};

} // namespace trondel
