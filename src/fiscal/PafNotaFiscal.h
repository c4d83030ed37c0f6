#pragma once

#include <memory>
#include <string>

#include "framework/BaseClass.h"
#include "framework/DateTime.h"

namespace trondel {

// The fiscal-audit copy of a document (paf_nota_fiscal); only what a cancellation changes.
class IPafNotaFiscal : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{2A91A966-1E5C-4EAC-AA0A-481C61883F8D}"};
    virtual int GetNotaFiscalId() const = 0;
    virtual void SetNotaFiscalId(int Value) = 0;
    virtual int GetFilialId() const = 0;
    virtual void SetFilialId(int Value) = 0;
    virtual std::string GetIndCancelamento() const = 0; // "S" or "N"
    virtual void SetIndCancelamento(const std::string& Value) = 0;
    virtual std::string GetConferida() const = 0; // "S" or "N"
    virtual void SetConferida(const std::string& Value) = 0;
    virtual int GetAltUsuarioId() const = 0;
    virtual void SetAltUsuarioId(int Value) = 0;
    virtual TDateTime GetDtAlteracao() const = 0;
    virtual void SetDtAlteracao(TDateTime Value) = 0;
};
using IPafNotaFiscalPtr = std::shared_ptr<IPafNotaFiscal>;

class TPafNotaFiscal : public TEntity<TPafNotaFiscal, TBaseClass, IPafNotaFiscal> {
public:
    static constexpr const char* ClassName = "TPafNotaFiscal";
    int GetNotaFiscalId() const override { return FNotaFiscalId; }
    void SetNotaFiscalId(int Value) override { FNotaFiscalId = Value; }
    int GetFilialId() const override { return FFilialId; }
    void SetFilialId(int Value) override { FFilialId = Value; }
    std::string GetIndCancelamento() const override { return FIndCancelamento; }
    void SetIndCancelamento(const std::string& Value) override { FIndCancelamento = Value; }
    std::string GetConferida() const override { return FConferida; }
    void SetConferida(const std::string& Value) override { FConferida = Value; }
    int GetAltUsuarioId() const override { return FAltUsuarioId; }
    void SetAltUsuarioId(int Value) override { FAltUsuarioId = Value; }
    TDateTime GetDtAlteracao() const override { return FDtAlteracao; }
    void SetDtAlteracao(TDateTime Value) override { FDtAlteracao = Value; }
    static void DefineProperties(TPropertyBuilder<TPafNotaFiscal>& p);

private:
    int FNotaFiscalId = 0, FFilialId = 0, FAltUsuarioId = 0;
    std::string FIndCancelamento, FConferida;
    TDateTime FDtAlteracao;
};

class TPafNotaFiscalDao {
public:
    // Updates the row, has the server sign it again from what it now holds, and refreshes the
    // mirror from it. A document without an audit copy changes nothing.
    static void Gravar(const IPafNotaFiscalPtr& Paf);
};

} // namespace trondel
