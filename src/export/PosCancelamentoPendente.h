#pragma once

#include <vector>

#include "fiscal/DiarioPosCancelamento.h"

namespace trondel {

// The first step of an export: the follow-ups of cancellations an earlier run recorded only in part
// (interrupted between its writes) are finished. Nothing to do without the shared data module, which
// every recording goes through. Database errors propagate and end the export.
std::vector<TPosCancelamentoConcluido> ConcluiPosCancelamentosPendentes();

} // namespace trondel
