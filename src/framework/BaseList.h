#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/BaseIntf.h"
#include "framework/Iterator.h"

namespace trondel {

// The interface list: interface references by index. Each operation takes the list's own lock;
// Lock/Unlock hold it across several.
class IInterfaceList : public virtual IInterface {
public:
    virtual std::shared_ptr<IInterface> Get(int Index) const = 0;
    virtual void Put(int Index, const std::shared_ptr<IInterface>& Item) = 0;
    virtual int Count() const = 0;
    virtual int Capacity() const = 0;
    virtual void SetCapacity(int Value) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int Index) = 0;
    virtual void Exchange(int Index1, int Index2) = 0;
    virtual std::shared_ptr<IInterface> First() const = 0;
    virtual std::shared_ptr<IInterface> Last() const = 0;
    virtual int IndexOf(const std::shared_ptr<IInterface>& Item) const = 0; // by identity, -1 when absent
    virtual int Add(const std::shared_ptr<IInterface>& Item) = 0;           // the new index
    virtual void Insert(int Index, const std::shared_ptr<IInterface>& Item) = 0;
    virtual int Remove(const std::shared_ptr<IInterface>& Item) = 0; // the old index, -1 when absent
    virtual void Lock() const = 0;
    virtual void Unlock() const = 0;
};

// Negative when Item belongs before Pivot, zero when equal, positive otherwise.
using TCompare =
    std::function<int(const std::shared_ptr<IInterface>& Item, const std::shared_ptr<IInterface>& Pivot)>;

class IBaseList : public virtual IInterfaceList {
public:
    static constexpr TGUID IID{"{D5E26079-B53B-426E-B18D-F84E20507FA3}"};
    virtual bool IsEmpty() const = 0;
    virtual std::string ToXML(bool IncludeRoot) const = 0;
    // The list's one iterator: every walker shares its position.
    virtual std::shared_ptr<IBaseIterator> GetIterator() = 0;
    virtual void AddAll(const std::shared_ptr<IBaseList>& Source) = 0;
    virtual void SaveToFile(const std::string& FileName) const = 0;
    virtual void FromXML(const std::string& Xml) = 0;
    virtual void Sort(const TCompare& Compare) = 0;
};

using IBaseListPtr = std::shared_ptr<IBaseList>;

// What the registry needs of a list class.
struct TListClassInfo {
    std::string ClassName;
    std::function<std::shared_ptr<IBaseList>()> Create;
};

// A list of interface references, normally entities. Subclasses registered with the factory
// declare their own ClassName and override GetClassName.
class TBaseList : public virtual IBaseList {
public:
    static constexpr const char* ClassName = "TBaseList";

    std::shared_ptr<IInterface> Get(int Index) const override;
    void Put(int Index, const std::shared_ptr<IInterface>& Item) override;
    int Count() const override;
    int Capacity() const override;
    void SetCapacity(int Value) override;
    void Clear() override;
    void Delete(int Index) override;
    void Exchange(int Index1, int Index2) override;
    std::shared_ptr<IInterface> First() const override { return Get(0); }
    std::shared_ptr<IInterface> Last() const override;
    int IndexOf(const std::shared_ptr<IInterface>& Item) const override;
    int Add(const std::shared_ptr<IInterface>& Item) override;
    void Insert(int Index, const std::shared_ptr<IInterface>& Item) override;
    int Remove(const std::shared_ptr<IInterface>& Item) override;
    void Lock() const override { FLock.lock(); }
    void Unlock() const override { FLock.unlock(); }

    bool IsEmpty() const override { return Count() < 1; }
    std::string ToXML(bool IncludeRoot) const override;
    std::shared_ptr<IBaseIterator> GetIterator() override;
    // Takes Source's count first, so adding a list to itself doubles it and ends.
    void AddAll(const std::shared_ptr<IBaseList>& Source) override;
    // ToXML(true) and a line break, no declaration; written under a temporary name first.
    void SaveToFile(const std::string& FileName) const override;
    // Appends the items of a ToXML(true) text; the root's Type must be this list's class name.
    void FromXML(const std::string& Xml) override;
    void Sort(const TCompare& Compare) override;

    virtual std::string GetClassName() const { return ClassName; }

private:
    void CheckIndex(int Index, int Limit) const;

    std::vector<std::shared_ptr<IInterface>> FItems;
    std::shared_ptr<IBaseIterator> FIterator;
    mutable std::recursive_mutex FLock;
};

class TSorting {
public:
    // Sorts List[Low..High] in place: two-index partition around the value at the midpoint.
    // Not stable; a Compare that raises leaves the items partly ordered.
    static void QuickSort(IInterfaceList& List, int Low, int High, const TCompare& Compare);
};

} // namespace trondel
