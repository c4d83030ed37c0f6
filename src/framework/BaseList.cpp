/*
 * Implements the lock-guarded interface list, its XML round trip, file saving and an in-place
 * quicksort. Every list operation takes the list's recursive mutex, so Last and Remove can call
 * Get or IndexOf while already holding it, and a caller holding Lock can call any of them. ToXML
 * and FromXML treat items as IBaseIntf: ToXML skips items that are not entities, and FromXML
 * builds each child through TFactory from its Type attribute. Sorting goes only through the
 * IInterfaceList interface, so every swap passes through Get and Put and their bounds checks.
 */
#include "framework/BaseList.h"

#include <system_error>

#include "framework/Exceptions.h"
#include "framework/Factory.h"
#include "framework/TextHelpers.h"
#include "framework/XmlForm.h"
#include "plataforma/Arquivos.h"

namespace trondel {

using Guard = std::lock_guard<std::recursive_mutex>;

// Limit is the count for reads and the count plus one for Insert, which may place an item just
// past the end.
void TBaseList::CheckIndex(int Index, int Limit) const {
    if (Index < 0 || Index >= Limit)
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

std::shared_ptr<IInterface> TBaseList::Get(int Index) const {
    Guard guard(FLock);
    CheckIndex(Index, static_cast<int>(FItems.size()));
    return FItems[static_cast<size_t>(Index)];
}

void TBaseList::Put(int Index, const std::shared_ptr<IInterface>& Item) {
    Guard guard(FLock);
    CheckIndex(Index, static_cast<int>(FItems.size()));
    FItems[static_cast<size_t>(Index)] = Item;
}

int TBaseList::Count() const {
    Guard guard(FLock);
    return static_cast<int>(FItems.size());
}

int TBaseList::Capacity() const {
    Guard guard(FLock);
    return static_cast<int>(FItems.capacity());
}

void TBaseList::SetCapacity(int Value) {
    Guard guard(FLock);
    if (Value > 0)
        FItems.reserve(static_cast<size_t>(Value));
}

void TBaseList::Clear() {
    Guard guard(FLock);
    FItems.clear();
}

void TBaseList::Delete(int Index) {
    Guard guard(FLock);
    CheckIndex(Index, static_cast<int>(FItems.size()));
    FItems.erase(FItems.begin() + Index);
}

void TBaseList::Exchange(int Index1, int Index2) {
    Guard guard(FLock);
    CheckIndex(Index1, static_cast<int>(FItems.size()));
    CheckIndex(Index2, static_cast<int>(FItems.size()));
    std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

std::shared_ptr<IInterface> TBaseList::Last() const {
    Guard guard(FLock);
    // On an empty list this asks Get for index -1, which raises EListError rather than returning
    // an empty reference.
    return Get(static_cast<int>(FItems.size()) - 1);
}

int TBaseList::IndexOf(const std::shared_ptr<IInterface>& Item) const {
    Guard guard(FLock);
    // Matches by raw pointer, so two distinct objects with equal values never match, and an empty
    // Item matches the first empty slot.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == Item.get())
            return static_cast<int>(i);
    return -1;
}

int TBaseList::Add(const std::shared_ptr<IInterface>& Item) {
    Guard guard(FLock);
    FItems.push_back(Item);
    return static_cast<int>(FItems.size()) - 1;
}

void TBaseList::Insert(int Index, const std::shared_ptr<IInterface>& Item) {
    Guard guard(FLock);
    CheckIndex(Index, static_cast<int>(FItems.size()) + 1);
    FItems.insert(FItems.begin() + Index, Item);
}

int TBaseList::Remove(const std::shared_ptr<IInterface>& Item) {
    Guard guard(FLock);
    // IndexOf re-enters the same recursive mutex, so the search and the erase happen under one
    // hold; of duplicates only the first goes.
    const int index = IndexOf(Item);
    if (index >= 0)
        FItems.erase(FItems.begin() + index);
    return index;
}

std::string TBaseList::ToXML(bool IncludeRoot) const {
    std::string result;
    // n is taken once, and each Get locks on its own unless the caller already holds Lock.
    for (int i = 0, n = Count(); i < n; ++i)
        if (const auto entity = std::dynamic_pointer_cast<IBaseIntf>(Get(i)))
            result += entity->ToXML(nullptr);
    if (IncludeRoot) {
        const std::string name = GetClassName();
        // The root element and its Type attribute both carry the class name, which FromXML checks,
        // e.g. <TBaseList Type="TBaseList">…</TBaseList>.
        result = "<" + name + " Type=\"" + name + "\">" + result + "</" + name + ">";
    }
    return result;
}

std::shared_ptr<IBaseIterator> TBaseList::GetIterator() {
    Guard guard(FLock);
    // Created once and cached, so every caller gets the same iterator and shares its position.
    if (!FIterator) {
        auto iterator = std::make_shared<TBaseIterator>();
        // The iterator must not keep its list alive: the list holds the iterator.
        std::weak_ptr<IInterface> self = weak_from_this();
        // Once the list is gone, or if it was never owned by a shared_ptr, lock yields empty and
        // the getter returns an empty list reference.
        iterator->ListGetter = [self]() { return std::dynamic_pointer_cast<IInterfaceList>(self.lock()); };
        FIterator = iterator;
    }
    return FIterator;
}

void TBaseList::AddAll(const std::shared_ptr<IBaseList>& Source) {
    if (!Source)
        return;
    const int count = Source->Count();
    const std::shared_ptr<IBaseIterator> iterator = Source->GetIterator();
    // Reset first, since the shared iterator may sit anywhere after an earlier walk.
    iterator->Reset();
    for (int added = 0; added < count && iterator->Next(); ++added)
        Add(iterator->Current());
}

void TBaseList::SaveToFile(const std::string& FileName) const {
    // A new file in one step: a failure or a reader never meets half a list.
    try {
        GravaAtomico(FileName, ToXML(true) + "\r\n", EModoArquivo::Comum);
    } catch (const std::system_error&) {
        throw Exception("Não foi possível gravar o arquivo \"" + FileName + "\"");
    }
}

void TBaseList::FromXML(const std::string& Xml) {
    // Blank or whitespace-only text leaves the list as it is, without parsing.
    if (Trim(Xml).empty())
        return;
    pugi::xml_document doc;
    xmlform::Parse(doc, Xml);
    const pugi::xml_node root = doc.document_element();
    // A root without a Type attribute reads as empty text and fails this check.
    if (std::string(root.attribute("Type").value()) != GetClassName())
        throw Exception("XML Inválido para a lista: " + GetClassName());
    for (const pugi::xml_node child : root.children()) {
        // Text, comments and other non-element nodes between items are skipped.
        if (child.type() != pugi::node_element)
            continue;
        // Each child's own Type selects the concrete class; items added before a child that fails
        // stay in the list.
        std::shared_ptr<IBaseIntf> entity = TFactory::CreateEntity(child.attribute("Type").value());
        entity->FromXML(xmlform::Markup(child));
        Add(entity);
    }
}

void TBaseList::Sort(const TCompare& Compare) {
    const int count = Count();
    // With count 0, High would be -1 and the pivot Get would raise.
    if (count > 0)
        TSorting::QuickSort(*this, 0, count - 1, Compare);
}

void TSorting::QuickSort(IInterfaceList& List, int Low, int High, const TCompare& Compare) {
    int i, j;
    do {
        i = Low;
        j = High;
        const std::shared_ptr<IInterface> pivot =
            List.Get(static_cast<int>(static_cast<unsigned>(Low + High) >> 1));
        do {
            // With a consistent Compare the scans need no bounds test: the pivot value, or an item
            // already swapped, stops each one.
            while (Compare(List.Get(i), pivot) < 0)
                ++i;
            while (Compare(List.Get(j), pivot) > 0)
                --j;
            if (i <= j) {
                const std::shared_ptr<IInterface> first = List.Get(i);
                const std::shared_ptr<IInterface> second = List.Get(j);
                List.Put(i, second);
                List.Put(j, first);
                ++i;
                --j;
            }
        } while (i <= j);
        // Only the left part recurses; the right part is handled by the outer loop, so only one
        // side adds stack depth.
        if (Low < j)
            QuickSort(List, Low, j, Compare);
        Low = i;
    } while (i < High);
}

} // namespace trondel
