#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "framework/BaseIntf.h"
#include "framework/Currency.h"
#include "framework/DateTime.h"

namespace trondel {

class TBaseClass;

// Kinds of published property the XML form knows. Boolean is an enumeration of False, True.
enum class TPropKind {
    Integer,
    Int64,
    Float,
    DateTime,
    Currency,
    Enumeration,
    String,
    WideString,
    Set,
    Interface
};

// A property value on its way in or out: integers, enumerations (ordinal) and sets (bit mask) as
// int64_t; interfaces (entities and lists) as the root interface.
using TPropValue = std::variant<int64_t, double, Currency, TDateTime, std::string, std::wstring,
                                std::shared_ptr<IInterface>>;

struct TPropInfo {
    std::string Name;
    std::string TypeName; // the declared type's name: "Integer", "TDateTime", "IFilial"...
    TPropKind Kind = TPropKind::Integer;
    std::vector<std::string> Identifiers; // enumeration values / set members, by ordinal
    std::function<TPropValue(const TBaseClass&)> Get;
    // Empty for read-only properties. Answers false when the value does not fit (an entity that
    // lacks the declared interface), leaving the property unchanged.
    std::function<bool(TBaseClass&, const TPropValue&)> Set;

    bool HasSetter() const { return static_cast<bool>(Set); }
};

// The published properties of one class, its ancestors' first, in declaration order.
class TPropertyTable {
public:
    const std::vector<TPropInfo>& Items() const { return FItems; }
    // Names are looked up ignoring letter case.
    const TPropInfo* Find(const std::string& name) const;
    void Add(TPropInfo info) { FItems.push_back(std::move(info)); }

private:
    std::vector<TPropInfo> FItems;
};

// Fills a class's table. Getters and setters are member functions (or callables taking the object).
//   static void DefineProperties(TPropertyBuilder<TFoo>& p) {
//       p.Integer("Id", &TFoo::GetId, &TFoo::SetId);
//       p.List("Itens", &TFoo::GetItens);  // read-only list: loaded by filling the list it returns
//   }
template <class Self> class TPropertyBuilder {
public:
    explicit TPropertyBuilder(TPropertyTable& table) : FTable(table) {}

    template <class G, class S = std::nullptr_t>
    void Integer(std::string name, G get, S set = nullptr, std::string typeName = "Integer") {
        Add<int64_t>(TPropKind::Integer, std::move(name), std::move(typeName), {}, get, set);
    }
    template <class G, class S = std::nullptr_t> void Int64(std::string name, G get, S set = nullptr) {
        Add<int64_t>(TPropKind::Int64, std::move(name), "Int64", {}, get, set);
    }
    template <class G, class S = std::nullptr_t>
    void Float(std::string name, G get, S set = nullptr, std::string typeName = "Double") {
        Add<double>(TPropKind::Float, std::move(name), std::move(typeName), {}, get, set);
    }
    // typeName "TDateTime" or "TDate".
    template <class G, class S = std::nullptr_t>
    void DateTime(std::string name, G get, S set = nullptr, std::string typeName = "TDateTime") {
        Add<TDateTime>(TPropKind::DateTime, std::move(name), std::move(typeName), {}, get, set);
    }
    template <class G, class S = std::nullptr_t> void Money(std::string name, G get, S set = nullptr) {
        Add<trondel::Currency>(TPropKind::Currency, std::move(name), "Currency", {}, get, set);
    }
    template <class G, class S = std::nullptr_t> void Boolean(std::string name, G get, S set = nullptr) {
        Add<int64_t>(TPropKind::Enumeration, std::move(name), "Boolean", {"False", "True"}, get, set);
    }
    // identifiers[i] names the value with ordinal i.
    template <class G, class S = std::nullptr_t>
    void Enumeration(std::string name, std::string typeName, std::vector<std::string> identifiers, G get,
                     S set = nullptr) {
        Add<int64_t>(TPropKind::Enumeration, std::move(name), std::move(typeName), std::move(identifiers),
                     get, set);
    }
    template <class G, class S = std::nullptr_t>
    void String(std::string name, G get, S set = nullptr, std::string typeName = "String") {
        Add<std::string>(TPropKind::String, std::move(name), std::move(typeName), {}, get, set);
    }
    template <class G, class S = std::nullptr_t> void WideString(std::string name, G get, S set = nullptr) {
        Add<std::wstring>(TPropKind::WideString, std::move(name), "WideString", {}, get, set);
    }
    // A set as a bit mask: bit i is member identifiers[i].
    template <class G, class S = std::nullptr_t>
    void Set(std::string name, std::string typeName, std::vector<std::string> identifiers, G get,
             S set = nullptr) {
        Add<int64_t>(TPropKind::Set, std::move(name), std::move(typeName), std::move(identifiers), get, set);
    }
    // An interface-valued property (another entity, a list); typeName is the declared interface.
    template <class G, class S = std::nullptr_t>
    void Interface(std::string name, std::string typeName, G get, S set = nullptr) {
        using R = std::remove_cvref_t<std::invoke_result_t<G, const Self&>>;
        using I = typename R::element_type;
        TPropInfo p{std::move(name), std::move(typeName), TPropKind::Interface, {}, {}, {}};
        p.Get = [get](const TBaseClass& o) -> TPropValue {
            return std::shared_ptr<IInterface>(std::invoke(get, static_cast<const Self&>(o)));
        };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.Set = [set](TBaseClass& o, const TPropValue& v) {
                const auto& value = std::get<std::shared_ptr<IInterface>>(v);
                auto typed = std::dynamic_pointer_cast<I>(value);
                if (value && !typed)
                    return false;
                std::invoke(set, static_cast<Self&>(o), typed);
                return true;
            };
        }
        FTable.Add(std::move(p));
    }
    template <class G, class S = std::nullptr_t> void List(std::string name, G get, S set = nullptr) {
        Interface(std::move(name), "IBaseList", get, set);
    }

private:
    template <class V, class G, class S>
    void Add(TPropKind kind, std::string name, std::string typeName, std::vector<std::string> identifiers,
             G get, S set) {
        TPropInfo p{std::move(name), std::move(typeName), kind, std::move(identifiers), {}, {}};
        p.Get = [get](const TBaseClass& o) -> TPropValue {
            return TPropValue(static_cast<V>(std::invoke(get, static_cast<const Self&>(o))));
        };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.Set = [set](TBaseClass& o, const TPropValue& v) {
                SetAs<V>(set, static_cast<Self&>(o), std::get<V>(v));
                return true;
            };
        }
        FTable.Add(std::move(p));
    }

    // Calls the setter with its own parameter type; enumerations need the explicit cast.
    template <class V, class S> static void SetAs(S set, Self& self, const V& value) {
        if constexpr (std::is_invocable_v<S, Self&, const V&>)
            std::invoke(set, self, value);
        else
            std::invoke(set, self, static_cast<typename SetterArg<S>::type>(value));
    }

    // The setter's value parameter: member functions, and callables taking (object, value).
    template <class S> struct SetterArg : SetterArg<decltype(&S::operator())> {};
    template <class C, class A> struct SetterArg<void (C::*)(A)> { using type = std::remove_cvref_t<A>; };
    template <class L, class O, class A> struct SetterArg<void (L::*)(O, A) const> {
        using type = std::remove_cvref_t<A>;
    };

    TPropertyTable& FTable;
};

} // namespace trondel
