#include "framework/Factory.h"

namespace trondel {

void RegistrarNotaFiscal() {}

} // namespace trondel
