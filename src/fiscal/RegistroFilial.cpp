#include "framework/Factory.h"

namespace trondel {

void RegistrarFilial() {}

} // namespace trondel
