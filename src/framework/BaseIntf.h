#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/Exceptions.h"

namespace trondel {

// Interface identity: the registry-wide GUID text, always written in upper case with braces.
struct TGUID {
    std::string_view Text;
    friend constexpr bool operator==(const TGUID& a, const TGUID& b) { return a.Text == b.Text; }
};

// Root of every interface. Objects live in std::shared_ptr; the reference count is the
// shared_ptr's, so an object frees itself with its last interface reference.
class IInterface : public std::enable_shared_from_this<IInterface> {
public:
    virtual ~IInterface() = default;
};

class IBaseIntf;

// What the registry needs of a class: its name and its parameterless constructor.
struct TClassInfo {
    std::string ClassName;
    std::function<std::shared_ptr<IBaseIntf>()> Create; // empty for abstract classes
};

// Base interface of every domain object.
class IBaseIntf : public virtual IInterface {
public:
    static constexpr TGUID IID{"{8054BA86-05B4-4253-8EC1-818330E589BE}"};

    virtual bool Supports(const TGUID& IID) const = 0;
    virtual const TClassInfo& GetClassType() const = 0;
    virtual std::string GetEntityName() const = 0;
    virtual std::shared_ptr<IBaseIntf> Clone() const = 0;
    virtual void Validate() = 0;
    virtual bool IsKeyValid() const = 0;
    virtual std::string ToXML(const IBaseIntf* Owner = nullptr) const = 0;
    virtual void FromXML(const std::string& Xml) = 0;
    virtual bool GetIsPersistent() const = 0;
    virtual void SetIsPersistent(bool Value) = 0;
    virtual void ClearLists() = 0;
};

using IBaseIntfPtr = std::shared_ptr<IBaseIntf>;

// Whether the object behind an interface reference also implements I.
template <class I, class P> bool Supports(const std::shared_ptr<P>& value) {
    return value && dynamic_cast<I*>(value.get()) != nullptr;
}

// The same object seen through interface I; an empty reference when it does not implement it.
template <class I, class P> std::shared_ptr<I> TryIntfCast(const std::shared_ptr<P>& value) {
    return std::dynamic_pointer_cast<I>(value);
}

// The same object seen through interface I; EIntfCastError when it does not implement it.
// An empty reference stays empty (as a cast of nil does).
template <class I, class P> std::shared_ptr<I> IntfCast(const std::shared_ptr<P>& value) {
    if (!value)
        return nullptr;
    auto result = std::dynamic_pointer_cast<I>(value);
    if (!result)
        throw EIntfCastError();
    return result;
}

} // namespace trondel
