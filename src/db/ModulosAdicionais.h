#pragma once

#include <string>
#include <vector>

#include "db/DmGerente.h"

namespace trondel {

// Database modules of two add-ons of the back office, each with two logins of its own:
// the document-storage add-on and the promotions add-on.
class TVolmeraDb : public TdmGerente {};
class TPromoDb : public TdmGerente {};

// The process-wide modules; null until created.
TVolmeraDb* VolmeraDb();
TPromoDb* PromoDb();

// The program's arguments as it got them (argv[0] is the program). The front end calls it once, first.
void DefineArgumentos(int argc, const char* const* argv);
void DefineArgumentos(const std::vector<std::string>& args);
// The second argument as an integer; 0 when missing, not an integer or outside 0..2.
// Mode 1 connects the add-on modules without asking anything on failure.
int ModoExecucao();
// The running program's file name without folder and extension ("trondel").
std::string NomePrograma();

// Connects the module's two logins and stores the branch code; errors propagate.
bool ConectarModulo(TdmGerente& module);
// Create (once) and connect; on failure ask "Confirmação..." whether to retry, unless in mode 1.
// A declined retry leaves the module created but unconnected.
void IniciarModuloVolmera();
void IniciarModuloPromo(); // does nothing at all under the sibling program "pelvaro"
// Closes the module's two connections, ignoring errors; a null module is left alone.
void EncerrarModulo(TdmGerente* module);
// Start and end of both, in their order.
void IniciarModulos();
void EncerrarModulos();
// Frees both modules (so the next start creates them anew).
void DestruirModulos();

} // namespace trondel
