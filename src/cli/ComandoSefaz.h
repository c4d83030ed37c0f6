#pragma once

#include <ostream>

#include "cli/LinhaComando.h"

namespace trondel {

// `sefaz status` and `sefaz consultar CHAVE`, with the database already connected. Answers the exit
// code (CodigoSaida).
int ExecutaSefaz(const TArgumentos& a, std::ostream& out, std::ostream& err);

} // namespace trondel
