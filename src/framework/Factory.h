#pragma once

#include <string>

#include "framework/BaseIntf.h"
#include "framework/BaseList.h"

namespace trondel {

struct TClasseRec {
    const TClassInfo* EntityClass;
    std::string Name;
};

struct TListRec {
    const TListClassInfo* ListClass;
    std::string Name;
};

// Creates objects by registered name. Registration appends (duplicates are kept, the first wins)
// and happens at start-up, before anything is created; there is no lock.
class TFactory {
public:
    static void RegisterEntity(const TClassInfo& EntityClass, const std::string& Name);
    template <class T> static void RegisterEntity(const std::string& Name) {
        RegisterEntity(T::ClassType(), Name);
    }
    static void RegisterList(const TListClassInfo& ListClass, const std::string& Name);
    template <class L> static void RegisterList(const std::string& Name) {
        static const TListClassInfo info{L::ClassName,
                                         [] { return std::shared_ptr<IBaseList>(std::make_shared<L>()); }};
        RegisterList(info, Name);
    }

    // Names are compared ignoring letter case; EUnregistredEntity for a name nobody registered.
    static std::shared_ptr<IBaseIntf> CreateEntity(const std::string& Name);
    static std::shared_ptr<IBaseList> NewList();
    static std::shared_ptr<IBaseList> CreateList(const std::string& Name);
    // The registered name of a class, by its exact class name; empty when none.
    static std::string EntityNameOf(const std::string& ClassName);
};

} // namespace trondel
