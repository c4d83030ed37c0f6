/*
 * Keeps two append-only tables of registrations, one for entities and one for lists, and searches
 * them front to back. Each lookup returns the first record whose name matches, ignoring letter
 * case.
 */
#include "framework/Factory.h"

#include <vector>

#include "framework/TextHelpers.h"

namespace trondel {

namespace {

// Created on first use, so registrations made during static initialisation find them.
std::vector<TClasseRec>& Entities() {
    static std::vector<TClasseRec> table;
    return table;
}

std::vector<TListRec>& Lists() {
    static std::vector<TListRec> table;
    return table;
}

} // namespace

void TFactory::RegisterEntity(const TClassInfo& EntityClass, const std::string& Name) {
    Entities().push_back({&EntityClass, Name});
}

void TFactory::RegisterList(const TListClassInfo& ListClass, const std::string& Name) {
    Lists().push_back({&ListClass, Name});
}

std::shared_ptr<IBaseIntf> TFactory::CreateEntity(const std::string& Name) {
    for (const TClasseRec& rec : Entities())
        if (SameText(rec.Name, Name) && rec.EntityClass->Create)
            return rec.EntityClass->Create();
    throw EUnregistredEntity(Name);
}

std::shared_ptr<IBaseList> TFactory::NewList() {
    // Always makes a plain TBaseList; registrations play no part here.
    return std::make_shared<TBaseList>();
}

std::shared_ptr<IBaseList> TFactory::CreateList(const std::string& Name) {
    for (const TListRec& rec : Lists())
        if (SameText(rec.Name, Name))
            return rec.ListClass->Create();
    throw EUnregistredEntity(Name);
}

std::string TFactory::EntityNameOf(const std::string& ClassName) {
    for (const TClasseRec& rec : Entities())
        if (rec.EntityClass->ClassName == ClassName)
            return rec.Name;
    return "";
}

} // namespace trondel
