#pragma once

#include <istream>
#include <ostream>

#include "cli/LinhaComando.h"

namespace trondel {

// `configurar`: asks for the database login (the values not given as options), tries it and only then
// writes connection.conf into the settings folder. Answers the exit code (CodigoSaida).
int ExecutaConfigurar(const TArgumentos& a, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace trondel
