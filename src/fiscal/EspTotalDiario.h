/*
 * Declares the mirror payment total as a read-only interface with one value class behind it. A
 * factory builds the record from its six values, and a DAO of static methods reads, inserts and
 * adds to the rows. Callers only ever get records as shared pointers to the interface. Because the
 * value class has no setters, a changed amount is written with SomarValor rather than on the
 * object.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/BaseClass.h"
#include "framework/Currency.h"
#include "framework/DateTime.h"

namespace trondel {

// A row of esp_total_diario_pagamento, the unsigned mirror of a daily total (same branch and id).
class IEspTotalDiarioPagamento : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{60012E33-7154-4850-958B-34D526C3202C}"};
    virtual int GetFilialId() const = 0;
    virtual int GetTotalDiarioPagamentoId() const = 0;
    virtual TDateTime GetDataMov() const = 0;
    virtual std::string GetMeioPagamento() const = 0;
    virtual uint8_t GetTipoDocumento() const = 0;
    virtual Currency GetValorTotal() const = 0;
};
using IEspTotalDiarioPagamentoPtr = std::shared_ptr<IEspTotalDiarioPagamento>;

class TEspTotalDiarioPagamento
    : public TEntity<TEspTotalDiarioPagamento, TBaseClass, IEspTotalDiarioPagamento> {
public:
    static constexpr const char* ClassName = "TEspTotalDiarioPagamento";
    TEspTotalDiarioPagamento() = default;
    // The parameter order (amount before document type, payment method and date) differs from the
    // field order; the factory and the row mapper pass the values in this order.
    TEspTotalDiarioPagamento(int FilialId, int TotalDiarioPagamentoId, Currency ValorTotal,
                             uint8_t TipoDocumento, std::string MeioPagamento, TDateTime DataMov)
        : FFilialId(FilialId), FTotalDiarioPagamentoId(TotalDiarioPagamentoId), FDataMov(DataMov),
          FMeioPagamento(std::move(MeioPagamento)), FTipoDocumento(TipoDocumento), FValorTotal(ValorTotal) {}

    int GetFilialId() const override { return FFilialId; }
    int GetTotalDiarioPagamentoId() const override { return FTotalDiarioPagamentoId; }
    TDateTime GetDataMov() const override { return FDataMov; }
    std::string GetMeioPagamento() const override { return FMeioPagamento; }
    uint8_t GetTipoDocumento() const override { return FTipoDocumento; }
    Currency GetValorTotal() const override { return FValorTotal; }
    static void DefineProperties(TPropertyBuilder<TEspTotalDiarioPagamento>& p);

private:
    int FFilialId = 0;
    int FTotalDiarioPagamentoId = 0;
    TDateTime FDataMov;
    std::string FMeioPagamento;
    // One byte; the reader casts the stored integer down to it.
    uint8_t FTipoDocumento = 0;
    Currency FValorTotal;
};

class TEspTotalDiarioPagamentoFactory {
public:
    // Builds a TEspTotalDiarioPagamento and returns it as the interface pointer; this is how both
    // the reads and callers create records.
    static IEspTotalDiarioPagamentoPtr Criar(int FilialId, int TotalDiarioPagamentoId, Currency ValorTotal,
                                             uint8_t TipoDocumento, const std::string& MeioPagamento,
                                             TDateTime DataMov);
};

// The mirror rows, on the data module's second connection.
class TEspTotalDiarioPagamentoDao {
public:
    // GetPorId and GetPorChave return the first matching row; SomarValor treats a null result as a
    // missing row and returns false.
    static IEspTotalDiarioPagamentoPtr GetPorId(int FilialId, int TotalDiarioPagamentoId);
    static IEspTotalDiarioPagamentoPtr GetPorChave(int FilialId, const std::string& MeioPagamento,
                                                   uint8_t TipoDocumento, TDateTime DataMov);
    // True only when exactly one row was inserted.
    static bool Inserir(const IEspTotalDiarioPagamentoPtr& Espelho);
    // Adds Valor while nobody else changed the row in between (up to 15 tries); re-reads by id when
    // the record has one, else by key.
    static bool SomarValor(const IEspTotalDiarioPagamentoPtr& Espelho, Currency Valor);
};

} // namespace trondel
