/*
 * Declares the entity for one daily payment total, the entity for an operation that moves an
 * amount on such a total for a given printer, and two helpers used when writing totals. A
 * TTotalDiarioPagamento gets its values only from its constructor and exposes only getters, so
 * once built its key and value stay fixed. An operation holds a shared pointer to its total, a
 * printer id and an amount, and GravarTotalImpressora reads those three to update the per-printer
 * table.
 */
#pragma once

#include <string>

#include "fiscal/TotalDiario.h"
#include "framework/BaseClass.h"
#include "mysql/SqlConnection.h"

namespace trondel {

class TTotalDiarioPagamento : public TEntity<TTotalDiarioPagamento, TBaseClass, ITotalDiarioPagamento> {
public:
    static constexpr const char* ClassName = "TTotalDiarioPagamento";
    TTotalDiarioPagamento() = default;
    // The only way to give a total its values; the default constructor leaves the ids, kind and
    // value at their defaults.
    TTotalDiarioPagamento(TDateTime DataMov, int FilialId, std::string MeioPagamento, uint8_t TipoDocumento,
                          int TotalDiarioPagamentoId, Currency ValorTotal)
        : FDataMov(DataMov), FFilialId(FilialId), FMeioPagamento(std::move(MeioPagamento)),
          FTipoDocumento(TipoDocumento), FTotalDiarioPagamentoId(TotalDiarioPagamentoId),
          FValorTotal(ValorTotal) {}

    TDateTime GetDataMov() const override { return FDataMov; }
    int GetFilialId() const override { return FFilialId; }
    std::string GetMeioPagamento() const override { return FMeioPagamento; }
    uint8_t GetTipoDocumento() const override { return FTipoDocumento; }
    int GetTotalDiarioPagamentoId() const override { return FTotalDiarioPagamentoId; }
    Currency GetValorTotal() const override { return FValorTotal; }
    static void DefineProperties(TPropertyBuilder<TTotalDiarioPagamento>& p);

private:
    TDateTime FDataMov;
    int FFilialId = 0;
    std::string FMeioPagamento;
    uint8_t FTipoDocumento = 0;
    int FTotalDiarioPagamentoId = 0;
    Currency FValorTotal;
};

class TOperacaoTotalDiarioPagamento
    : public TEntity<TOperacaoTotalDiarioPagamento, TBaseClass, IOperacaoTotalDiarioPagamento> {
public:
    static constexpr const char* ClassName = "TOperacaoTotalDiarioPagamento";
    IOperacaoTotalDiarioPagamentoPtr Somar(Currency Valor) override;
    IOperacaoTotalDiarioPagamentoPtr Subtrair(Currency Valor) override;
    IOperacaoTotalDiarioPagamentoPtr Zerar() override;
    int GetImpressorasId() const override { return FImpressorasId; }
    ITotalDiarioPagamentoPtr GetTotalDiario() const override { return FTotalDiario; }
    void SetImpressorasId(int Value) override { FImpressorasId = Value; }
    // Must be set before GravarTotalImpressora runs, because that function calls through the
    // stored pointer without checking it.
    void SetTotalDiario(const ITotalDiarioPagamentoPtr& Value) override { FTotalDiario = Value; }
    Currency GetValor() const override { return FValor; }
    static void DefineProperties(TPropertyBuilder<TOperacaoTotalDiarioPagamento>& p);

private:
    IOperacaoTotalDiarioPagamentoPtr Eu();
    ITotalDiarioPagamentoPtr FTotalDiario;
    int FImpressorasId = 0;
    // No setter is declared, so only the class's own members can change the amount GetValor
    // reports.
    Currency FValor;
};

// Whether the server refused an insert because the key is already there.
bool ErroEntradaDuplicada(const SqlError& Erro);

// Applies an operation on a kind 1 or 2 total to its printer's total as well.
void GravarTotalImpressora(const IOperacaoTotalDiarioPagamentoPtr& Operacao);

} // namespace trondel
