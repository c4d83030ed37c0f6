/*
 * Moves an index over whatever list ListGetter returns, calling it again for each count, so the
 * position can end up outside a list that has shrunk in the meantime.
 */
#include "framework/Iterator.h"

#include "framework/BaseList.h"

namespace trondel {

int TIterator::Count() const {
    const auto list = ListGetter ? ListGetter() : nullptr;
    return list ? list->Count() : 0;
}

void TIterator::ResetToEnd() {
    FIndex = Count();
}

bool TIterator::Next() {
    // From Reset (-1) on a list of 3, Next moves to 0, 1 and 2, then returns false and leaves the
    // index at 2.
    if (ListGetter && FIndex < Count() - 1) {
        ++FIndex;
        return true;
    }
    return false;
}

bool TIterator::Prior() {
    // The second test refuses to step when the list shrank: with an index of 5 and a count of 3, 4
    // < 3 fails and the index stays where it is.
    if (ListGetter && FIndex > 0 && FIndex - 1 < Count()) {
        --FIndex;
        return true;
    }
    return false;
}

bool TIterator::HasItems() const {
    return Count() > 0;
}

std::shared_ptr<IInterface> TIterator::Get() const {
    const auto list = ListGetter ? ListGetter() : nullptr;
    if (!list || FIndex < 0 || FIndex >= list->Count())
        return nullptr;
    return list->Get(FIndex);
}

std::shared_ptr<IBaseIntf> TBaseIterator::Current() const {
    return IntfCast<IBaseIntf>(Get());
}

} // namespace trondel
