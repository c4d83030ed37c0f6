/*
 * Builds the unregistered-name message around the name that was looked up.
 */
#include "framework/Exceptions.h"

namespace trondel {

EUnregistredEntity::EUnregistredEntity(const std::string& name)
    : Exception("Entidade \"" + name + "\" não Registrada na Factory!") {}

} // namespace trondel
