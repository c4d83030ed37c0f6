#pragma once

#include "mysql/SqlConnection.h"

namespace trondel {

// Points the shared data module's connections at the configured server, connects, and answers the
// main connection (the one that holds the listing table). Raises on failure.
SqlConnection& ConectaBancoDeDados();

} // namespace trondel
