#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "framework/BaseIntf.h"
#include "framework/PropertyTable.h"
#include "framework/Variant.h"

namespace trondel {

// A tagged value for CreateWith. Pointers stand for the kinds no property can take.
struct TVarRec {
    using Storage = std::variant<int64_t, bool, char, double, trondel::Currency, std::string, std::wstring,
                                 std::shared_ptr<IInterface>, trondel::Variant, const void*>;
    TVarRec(int v) : Value(static_cast<int64_t>(v)) {}
    TVarRec(int64_t v) : Value(v) {}
    TVarRec(bool v) : Value(v) {}
    TVarRec(char v) : Value(v) {}
    TVarRec(double v) : Value(v) {}
    TVarRec(TDateTime v) : Value(v.Value()) {}
    TVarRec(trondel::Currency v) : Value(v) {}
    TVarRec(const char* v) : Value(std::string(v)) {}
    TVarRec(std::string v) : Value(std::move(v)) {}
    TVarRec(std::wstring v) : Value(std::move(v)) {}
    template <class I> TVarRec(std::shared_ptr<I> v) : Value(std::shared_ptr<IInterface>(std::move(v))) {}
    TVarRec(trondel::Variant v) : Value(std::move(v)) {}
    TVarRec(const void* v) : Value(v) {}
    Storage Value;
};

// Base of every domain object. Entity classes derive through TEntity below, which supplies the
// class identity, the interface list and the property table.
class TBaseClass : public virtual IBaseIntf {
public:
    static constexpr const char* ClassName = "TBaseClass";

    TBaseClass() = default;
    ~TBaseClass() override = default;

    virtual bool GetIsPersistent() const override { return FIsPersistent; }
    virtual void SetIsPersistent(bool Value) override { FIsPersistent = Value; }
    virtual std::shared_ptr<IBaseIntf> CreateEntity(const std::string& Name) const;
    // Loads the property PropName from the XML of an entity (TypeName its registered name) or of a
    // plain list (TypeName "TBaseList").
    virtual void ReadInterfaceProperty(const std::string& TypeName, const std::string& Xml,
                                       const std::string& PropName);
    virtual void WriteInterfaceProperty(const std::shared_ptr<IInterface>& Value, const std::string& PropName,
                                        std::string& Xml, std::string& TypeName) const;
    std::string GetEntityName() const override;
    std::shared_ptr<IBaseIntf> Clone() const override;
    void Validate() override;         // EAbstractError unless the class overrides it
    bool IsKeyValid() const override; // EAbstractError unless the class overrides it
    std::string ToXML(const IBaseIntf* Owner = nullptr) const override;
    void FromXML(const std::string& Xml) override;
    void ClearLists() override;

    bool Supports(const TGUID& IID) const override { return IID == IBaseIntf::IID; }
    const TClassInfo& GetClassType() const override { return ClassType(); }
    virtual const TPropertyTable& GetProperties() const { return Properties(); }

    static const TClassInfo& ClassType();
    static const TPropertyTable& Properties();
    static void DefineProperties(TPropertyBuilder<TBaseClass>& p);

    // A new T with the named properties set, each from its value. A value that cannot go into its
    // property (or a name with no property) raises "Não foi possível configurar a propriedade".
    template <class T>
    static std::shared_ptr<T> CreateWith(const std::vector<std::string>& Names,
                                         const std::vector<TVarRec>& Values) {
        auto object = std::make_shared<T>();
        object->SetProperties(Names, Values);
        return object;
    }

protected:
    void SetProperties(const std::vector<std::string>& Names, const std::vector<TVarRec>& Values);

private:
    bool FIsPersistent = false;
};

// Entity classes:
//   class TFoo : public TEntity<TFoo, TBaseClass, IFoo> {
//   public:
//       static constexpr const char* ClassName = "TFoo";
//       static void DefineProperties(TPropertyBuilder<TFoo>& p);  // optional
//   };
// Supports answers for the listed interfaces (by their IID) and the ancestors' ones.
template <class Self, class Base, class... Intfs> class TEntity : public Base, public Intfs... {
public:
    using Base::Base;

    bool Supports(const TGUID& IID) const override {
        return ((IID == Intfs::IID) || ...) || Base::Supports(IID);
    }
    const TClassInfo& GetClassType() const override { return ClassType(); }
    const TPropertyTable& GetProperties() const override { return Properties(); }

    static const TClassInfo& ClassType() {
        static_assert(std::string_view(Self::ClassName) != std::string_view(Base::ClassName),
                      "each entity class declares its own ClassName");
        static const TClassInfo info{Self::ClassName, []() -> std::shared_ptr<IBaseIntf> {
                                         if constexpr (std::is_abstract_v<Self>)
                                             return nullptr;
                                         else
                                             return std::make_shared<Self>();
                                     }};
        return info;
    }

    static const TPropertyTable& Properties() {
        static const TPropertyTable table = [] {
            TPropertyTable t = Base::Properties();
            TPropertyBuilder<Self> builder(t);
            if constexpr (requires { Self::DefineProperties(builder); })
                Self::DefineProperties(builder);
            return t;
        }();
        return table;
    }
};

} // namespace trondel
