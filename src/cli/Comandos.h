#pragma once

#include "cli/Opcoes.h"

namespace trondel {

// The commands, one file each, in the order of the usage.
const TComando& ComandoFiliais();
const TComando& ComandoListar();
const TComando& ComandoExportar();
const TComando& ComandoSefaz();
const TComando& ComandoConfigurar();
const TComando& ComandoDfe();

// The login's options belong to configurar: any other command would just ignore them.
void RecusaLogin(const TArgumentos& a);

} // namespace trondel
