#include "fiscal/FilialIntf.h"

// Placeholders so the layer links while the branch readers are written; replaced by them.
namespace trondel {

IFilialPtr TFilialDao::GetFilial(int) {
    return nullptr;
}
IFilialConfigNFePtr TFilialConfigNFeDao::GetConfig(int, bool) {
    return nullptr;
}
bool TFilialConfigNFeDao::Gravar(const IFilialConfigNFePtr&) {
    return false;
}

} // namespace trondel
