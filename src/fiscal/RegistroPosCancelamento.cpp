#include "framework/Factory.h"

namespace trondel {

void RegistrarPosCancelamento() {}

} // namespace trondel
