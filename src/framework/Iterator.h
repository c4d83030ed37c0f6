#pragma once

#include <functional>
#include <memory>

#include "framework/BaseIntf.h"

namespace trondel {

class IInterfaceList;

class IIterator : public virtual IInterface {
public:
    static constexpr TGUID IID{"{E8BA6200-D94D-44E4-8768-A0844D640F0D}"};
    virtual void Reset() = 0;      // before the first item (-1)
    virtual void ResetToEnd() = 0; // after the last item (the count)
    virtual bool Next() = 0;
    virtual bool Prior() = 0;
    virtual int GetIndex() const = 0;
    virtual bool HasItems() const = 0;
};

class IBaseIterator : public virtual IIterator {
public:
    static constexpr TGUID IID{"{1E9FCF0F-FABA-45C1-B6E3-BF2ABB2FE093}"};
    // The item at the position as IBaseIntf (EIntfCastError when it is none); empty outside the list.
    virtual std::shared_ptr<IBaseIntf> Current() const = 0;
};

// Walks the list ListGetter returns. A new iterator stands at index 0, not before the first item:
// walkers call Reset first.
class TIterator : public virtual IIterator {
public:
    using TListGetter = std::function<std::shared_ptr<IInterfaceList>()>;

    void Reset() override { FIndex = -1; }
    void ResetToEnd() override;
    bool Next() override;
    bool Prior() override;
    int GetIndex() const override { return FIndex; }
    bool HasItems() const override;
    // The item at the position, uncast; empty outside the list.
    std::shared_ptr<IInterface> Get() const;

    TListGetter ListGetter; // may be unset

protected:
    int Count() const;
    int FIndex = 0;
};

class TBaseIterator : public TIterator, public IBaseIterator {
public:
    std::shared_ptr<IBaseIntf> Current() const override;
};

} // namespace trondel
