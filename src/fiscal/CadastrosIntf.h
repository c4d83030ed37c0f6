#pragma once

#include <memory>
#include <string>

#include "fiscal/NotaFiscalTipos.h"
#include "framework/BaseIntf.h"
#include "framework/Currency.h"
#include "framework/DateTime.h"

namespace trondel {

class ICidadeIBGE;

// Records a fiscal document refers to by key. Each is read with its key and the properties the
// document uses; the back office's other columns are left out.

class ICFOP : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{FEC762E2-EEB9-4F54-8A1D-63FB6973903B}"};
    virtual std::string GetCodigo() const = 0;
    virtual void SetCodigo(const std::string& Value) = 0;
    virtual std::string GetDescricao() const = 0;
    virtual void SetDescricao(const std::string& Value) = 0;
};

// The series of one kind of operation (table series).
class ISerie : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{E44CA480-ED7B-4211-9A24-9700DE955D53}"};
    virtual int GetSeriesId() const = 0;
    virtual void SetSeriesId(int Value) = 0;
    virtual std::string GetOperacaoNota() const = 0;
    virtual void SetOperacaoNota(const std::string& Value) = 0;
    virtual std::string GetSerie() const = 0;
    virtual void SetSerie(const std::string& Value) = 0;
    virtual std::string GetModelo() const = 0;
    virtual void SetModelo(const std::string& Value) = 0;
    virtual bool GetUtilizarNfe() const = 0;
    virtual void SetUtilizarNfe(bool Value) = 0;
};

class IProduto : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{DFE55145-A244-4D4D-858D-F07B356EF7BB}"};
    virtual int GetProduto_Id() const = 0;
    virtual void SetProduto_Id(int Value) = 0;
    virtual std::string GetDescricao() const = 0;
    virtual void SetDescricao(const std::string& Value) = 0;
    virtual std::string GetUnidade() const = 0;
    virtual void SetUnidade(const std::string& Value) = 0;
    virtual std::string GetSitTr() const = 0;
    virtual void SetSitTr(const std::string& Value) = 0;
    virtual std::string GetNcm() const = 0;
    virtual void SetNcm(const std::string& Value) = 0;
    virtual std::string GetGtin14() const = 0;
    virtual void SetGtin14(const std::string& Value) = 0;
    virtual std::string GetCstPis() const = 0;
    virtual void SetCstPis(const std::string& Value) = 0;
    virtual std::string GetCstCofins() const = 0;
    virtual void SetCstCofins(const std::string& Value) = 0;
    virtual std::string GetCstPisEnt() const = 0;
    virtual void SetCstPisEnt(const std::string& Value) = 0;
    virtual std::string GetCsosn() const = 0;
    virtual void SetCsosn(const std::string& Value) = 0;
    virtual TListaMedicamento GetLista() const = 0;
    virtual void SetLista(TListaMedicamento Value) = 0;
    virtual TTipoProduto GetTipo() const = 0;
    virtual void SetTipo(TTipoProduto Value) = 0;
};

// A lot of a product in a branch (lote_novo, keyed by lot id and fillogica_id).
class ILoteEx : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{C6C9480F-72F3-4574-8BBD-72050F71F883}"};
    virtual int GetLoteNovoId() const = 0;
    virtual void SetLoteNovoId(int Value) = 0;
    virtual int GetFilLogicaId() const = 0;
    virtual void SetFilLogicaId(int Value) = 0;
    virtual int GetProdutoId() const = 0;
    virtual void SetProdutoId(int Value) = 0;
    virtual std::string GetLote() const = 0;
    virtual void SetLote(const std::string& Value) = 0;
    virtual TDateTime GetFabricacao() const = 0;
    virtual void SetFabricacao(TDateTime Value) = 0;
    virtual TDateTime GetValidade() const = 0;
    virtual void SetValidade(TDateTime Value) = 0;
};

// A means of payment of the NFC-e; Descricao is what the daily totals are kept by.
class ITiposPgtoNFe : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{010BB412-7890-418B-86DB-B651B34FCD45}"};
    virtual int GetTiposPgtoNFeId() const = 0;
    virtual void SetTiposPgtoNFeId(int Value) = 0;
    virtual std::string GetCodMeioPgto() const = 0;
    virtual void SetCodMeioPgto(const std::string& Value) = 0;
    virtual std::string GetDescricao() const = 0;
    virtual void SetDescricao(const std::string& Value) = 0;
};

// What customers, suppliers and companies share as a document's counterpart.
class IContraparte {
public:
    virtual ~IContraparte() = default;
    virtual int GetId() const = 0;
    virtual std::string GetNome() const = 0;    // razao of suppliers and companies, nome of customers
    virtual std::string GetCnpjCpf() const = 0; // CNPJ of a legal person, else CPF
    virtual std::string GetInscr() const = 0;
    virtual std::string GetEnder() const = 0;
    virtual int GetNumero() const = 0;
    virtual std::string GetBairro() const = 0;
    virtual std::string GetCidade() const = 0;
    virtual std::shared_ptr<ICidadeIBGE> GetCidadeIBGE() const = 0; // none without cidade_id
    virtual std::string GetUf() const = 0;                          // the stored uf
    virtual std::string GetCep() const = 0;
    virtual std::string GetTelefone() const = 0;
};

class ICliente : public virtual IBaseIntf, public IContraparte {
public:
    static constexpr TGUID IID{"{F7BCBB26-5F99-4853-940A-AB6B404DD693}"};
    virtual std::string GetTipoPessoa() const = 0; // "F" or "J"
};

class IFornece : public virtual IBaseIntf, public IContraparte {
public:
    static constexpr TGUID IID{"{F83943FF-B3BF-4FAF-9DBD-ECBBD7054D27}"};
};

class IEmpresa : public virtual IBaseIntf, public IContraparte {
public:
    static constexpr TGUID IID{"{12028D3E-A2EC-4E1A-A7C9-A9428E232E5F}"};
};

class IOperacaoFiscal : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{F6806810-8B1C-4AC3-BCA7-6AF45D71BDAF}"};
    virtual int GetOperacoesFiscaisId() const = 0;
    virtual std::string GetDescricao() const = 0;
    virtual std::string GetEntradaSaida() const = 0;
};

// Look-ups by key; each gives the record or none (deleted rows are never returned).
class TCFOPDao {
public:
    static std::shared_ptr<ICFOP> GetCFOP(const std::string& Codigo);
};
class TSerieDao {
public:
    // None for tnEntrada; else the live series whose operacao_nota is the kind's letter
    // ("M" looked up as "E"; "I", "K", "L" and "O" as "O").
    static std::shared_ptr<ISerie> GetSerie(TTipoNota TipoNota);
};
class TProdutoDao {
public:
    static std::shared_ptr<IProduto> GetProduto(int ProdutoId);
};
class TLoteExDao {
public:
    static std::shared_ptr<ILoteEx> GetLote(int LoteNovoId, int FilLogicaId);
};
class TTiposPgtoNFeDao {
public:
    static std::shared_ptr<ITiposPgtoNFe> GetTipoPgto(int TiposPgtoNFeId);
};
class TClienteDao {
public:
    static std::shared_ptr<ICliente> GetCliente(int ClientesId);
};
class TForneceDao {
public:
    static std::shared_ptr<IFornece> GetFornece(int ForneceId);
};
class TEmpresaDao {
public:
    static std::shared_ptr<IEmpresa> GetEmpresa(int EmpresaId);
};
class TOperacaoFiscalDao {
public:
    static std::shared_ptr<IOperacaoFiscal> GetOperacaoFiscal(int OperacoesFiscaisId);
};

} // namespace trondel
