#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/BaseIntf.h"
#include "framework/Currency.h"
#include "framework/DateTime.h"

namespace trondel {

// The running sum of one branch's payments of a day, means of payment and document kind.
// Never changes once made.
class ITotalDiarioPagamento : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{055B7F4E-5593-421E-BEED-88C31D052373}"};
    virtual TDateTime GetDataMov() const = 0;
    virtual int GetFilialId() const = 0;
    virtual std::string GetMeioPagamento() const = 0;
    virtual uint8_t GetTipoDocumento() const = 0;
    virtual int GetTotalDiarioPagamentoId() const = 0; // 0 while not stored
    virtual Currency GetValorTotal() const = 0;
};
using ITotalDiarioPagamentoPtr = std::shared_ptr<ITotalDiarioPagamento>;

// A pending change of one daily total.
class IOperacaoTotalDiarioPagamento : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{4D3699F2-F555-4848-88DC-F54D01A0DD71}"};
    virtual std::shared_ptr<IOperacaoTotalDiarioPagamento> Somar(Currency Valor) = 0;
    virtual std::shared_ptr<IOperacaoTotalDiarioPagamento> Subtrair(Currency Valor) = 0;
    virtual std::shared_ptr<IOperacaoTotalDiarioPagamento> Zerar() = 0;
    virtual int GetImpressorasId() const = 0;
    virtual ITotalDiarioPagamentoPtr GetTotalDiario() const = 0;
    virtual void SetImpressorasId(int Value) = 0;
    virtual void SetTotalDiario(const ITotalDiarioPagamentoPtr& Value) = 0;
    virtual Currency GetValor() const = 0;
};
using IOperacaoTotalDiarioPagamentoPtr = std::shared_ptr<IOperacaoTotalDiarioPagamento>;

class TOperacaoTotalDiarioPagamentoFactory {
public:
    // An operation of value 0 on the stored total of that key, or on a new unstored one (id 0).
    static IOperacaoTotalDiarioPagamentoPtr GetOperacao(int FilialId, int ImpressorasId, TDateTime DataMov,
                                                        const std::string& MeioPagamento,
                                                        uint8_t TipoDocumento);
};

class TOperacaoTotalDiarioPagamentoDao {
public:
    // Adds the operation's value to its total, inserting the total when it is not stored yet.
    // True when the daily total was changed.
    static bool Gravar(const IOperacaoTotalDiarioPagamentoPtr& Operacao);
};

// Daily totals live on the data module's second connection.
class TTotalDiarioPagamentoDao {
public:
    // Called after each read of SomarValor, before its update; lets a test play another station.
    using TAposLeitura = std::function<void(int Tentativa)>;

    static ITotalDiarioPagamentoPtr GetTotal(int FilialId, const std::string& MeioPagamento,
                                             uint8_t TipoDocumento, TDateTime DataMov);
    static bool Inserir(const ITotalDiarioPagamentoPtr& Total);
    // Adds Valor to the stored total while nobody else changed it in between (up to 15 tries).
    static bool SomarValor(const ITotalDiarioPagamentoPtr& Total, Currency Valor,
                           const TAposLeitura& AposLeitura = {});
    static constexpr int MaxTentativas = 15;
};

// Amounts as written into statement texts: two decimals, always a point.
std::string ValorSql(Currency Valor);

} // namespace trondel
