/*
 * Each entity derives from TEntity with its own class and interfaces, and publishes its properties
 * through a static DefineProperties that hands getters and setters to a TPropertyBuilder.
 * RegisterSamples puts four entity classes and one list class into TFactory under short names,
 * once per process, so tests may call it as often as they like. TAvulsa and TCoisa are left out of
 * the registry. NovaFilha builds a filled TFilha.
 */
#pragma once

// Small entities for the framework's tests: one property of every kind, a nested entity and lists.

#include <memory>
#include <mutex>
#include <string>

#include "framework/BaseClass.h"
#include "framework/BaseList.h"
#include "framework/Factory.h"

namespace trondel::test {

class IFilha : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{6B1D7C2E-0F4A-4C1B-9E55-2D7A11C0A001}"};
    virtual std::string GetNome() const = 0;
    virtual void SetNome(const std::string& v) = 0;
};

// Codigo is published through member-function pointers but is not part of IFilha; only Nome is
// reachable through the interface.
class TFilha : public TEntity<TFilha, TBaseClass, IFilha> {
public:
    static constexpr const char* ClassName = "TFilha";
    int GetCodigo() const { return FCodigo; }
    void SetCodigo(int v) { FCodigo = v; }
    std::string GetNome() const override { return FNome; }
    void SetNome(const std::string& v) override { FNome = v; }
    static void DefineProperties(TPropertyBuilder<TFilha>& p) {
        p.Integer("Codigo", &TFilha::GetCodigo, &TFilha::SetCodigo);
        p.String("Nome", &TFilha::GetNome, &TFilha::SetNome);
    }

private:
    int FCodigo = 0;
    std::string FNome;
};

// Registered, but without IFilha: a property declared IFilha must not take it.
class TEstranha : public TEntity<TEstranha, TBaseClass> {
public:
    static constexpr const char* ClassName = "TEstranha";
};

enum class TSituacao { Aberta, Fechada, Cancelada };

class IAmostra : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{6B1D7C2E-0F4A-4C1B-9E55-2D7A11C0A002}"};
};

class TAmostra : public TEntity<TAmostra, TBaseClass, IAmostra> {
public:
    static constexpr const char* ClassName = "TAmostra";
    // Both lists come from TFactory::NewList, so neither is null on a new object.
    TAmostra() : FItens(TFactory::NewList()), FExtras(TFactory::NewList()) {}

    int Id = 0;
    int64_t Total = 0;
    double Preco = 0;
    TDateTime Emissao;
    TDateTime Dia;
    Currency Valor;
    bool Ativo = false;
    TSituacao Situacao = TSituacao::Aberta;
    std::string Nome;
    std::wstring Descricao;
    int64_t Opcoes = 0; // bit 0 "opEntrega", bit 1 "opBrinde", bit 2 "opUrgente"
    std::shared_ptr<IFilha> Filha;
    std::string Somente = "fixo"; // published read-only

    std::shared_ptr<IBaseList> GetItens() const { return FItens; } // owned, read-only
    std::shared_ptr<IBaseList> GetExtras() const { return FExtras; }
    // Extras can be replaced through this setter, whereas Itens has no setter.
    void SetExtras(const std::shared_ptr<IBaseList>& v) { FExtras = v; }

    static void DefineProperties(TPropertyBuilder<TAmostra>& p) {
        p.Integer(
            "Id", [](const TAmostra& o) { return o.Id; }, [](TAmostra& o, int v) { o.Id = v; });
        p.Int64(
            "Total", [](const TAmostra& o) { return o.Total; }, [](TAmostra& o, int64_t v) { o.Total = v; });
        p.Float(
            "Preco", [](const TAmostra& o) { return o.Preco; }, [](TAmostra& o, double v) { o.Preco = v; });
        p.DateTime(
            "Emissao", [](const TAmostra& o) { return o.Emissao; },
            [](TAmostra& o, TDateTime v) { o.Emissao = v; });
        p.DateTime(
            "Dia", [](const TAmostra& o) { return o.Dia; }, [](TAmostra& o, TDateTime v) { o.Dia = v; },
            "TDate");
        p.Money(
            "Valor", [](const TAmostra& o) { return o.Valor; }, [](TAmostra& o, Currency v) { o.Valor = v; });
        p.Boolean(
            "Ativo", [](const TAmostra& o) { return o.Ativo; }, [](TAmostra& o, bool v) { o.Ativo = v; });
        // The names are listed in enumerator order, so each name's position matches its TSituacao
        // value.
        p.Enumeration(
            "Situacao", "TSituacao", {"Aberta", "Fechada", "Cancelada"},
            [](const TAmostra& o) { return o.Situacao; }, [](TAmostra& o, TSituacao v) { o.Situacao = v; });
        p.String(
            "Nome", [](const TAmostra& o) { return o.Nome; },
            [](TAmostra& o, const std::string& v) { o.Nome = v; });
        p.WideString(
            "Descricao", [](const TAmostra& o) { return o.Descricao; },
            [](TAmostra& o, const std::wstring& v) { o.Descricao = v; });
        // Name positions match the bit numbers given for Opcoes: opEntrega bit 0, opBrinde bit 1,
        // opUrgente bit 2.
        p.Set(
            "Opcoes", "TOpcoes", {"opEntrega", "opBrinde", "opUrgente"},
            [](const TAmostra& o) { return o.Opcoes; }, [](TAmostra& o, int64_t v) { o.Opcoes = v; });
        p.Interface(
            "Filha", "IFilha", [](const TAmostra& o) { return o.Filha; },
            [](TAmostra& o, const std::shared_ptr<IFilha>& v) { o.Filha = v; });
        // Registered with a getter only, so the list can be filled but not swapped.
        p.List("Itens", &TAmostra::GetItens);
        p.List("Extras", &TAmostra::GetExtras, &TAmostra::SetExtras);
        // No setter, so Somente is published read-only.
        p.String("Somente", [](const TAmostra& o) { return o.Somente; });
    }

private:
    std::shared_ptr<IBaseList> FItens;
    std::shared_ptr<IBaseList> FExtras;
};

// Only texts and an interface: a fresh one writes nothing but IsPersistent.
class TVazia : public TEntity<TVazia, TBaseClass> {
public:
    static constexpr const char* ClassName = "TVazia";
    std::string Texto;
    std::shared_ptr<IFilha> Filha;
    static void DefineProperties(TPropertyBuilder<TVazia>& p) {
        p.String(
            "Texto", [](const TVazia& o) { return o.Texto; },
            [](TVazia& o, const std::string& v) { o.Texto = v; });
        p.Interface(
            "Filha", "IFilha", [](const TVazia& o) { return o.Filha; },
            [](TVazia& o, const std::shared_ptr<IFilha>& v) { o.Filha = v; });
    }
};

// Never registered.
class TAvulsa : public TEntity<TAvulsa, TBaseClass> {
public:
    static constexpr const char* ClassName = "TAvulsa";
};

// A list class of its own, registered by name.
class TFilhaList : public TBaseList {
public:
    static constexpr const char* ClassName = "TFilhaList";
    // Instances report TFilhaList, while the factory registers the class under "FilhaList".
    std::string GetClassName() const override { return ClassName; }
};

// An item that is no entity.
class TCoisa : public virtual IInterface {};

inline void RegisterSamples() {
    // The static flag makes every later call a no-op, even from other threads.
    static std::once_flag once;
    std::call_once(once, [] {
        TFactory::RegisterEntity<TFilha>("Filha");
        TFactory::RegisterEntity<TEstranha>("Estranha");
        TFactory::RegisterEntity<TAmostra>("Amostra");
        TFactory::RegisterEntity<TVazia>("Vazia");
        TFactory::RegisterList<TFilhaList>("FilhaList");
    });
}

// The shared_ptr<TFilha> converts to shared_ptr<IFilha>, as the Filha properties take.
inline std::shared_ptr<TFilha> NovaFilha(int codigo, const std::string& nome) {
    auto f = std::make_shared<TFilha>();
    f->SetCodigo(codigo);
    f->SetNome(nome);
    return f;
}

} // namespace trondel::test
