#pragma once

namespace trondel {

// Registers every class of the fiscal layer with the registry under its name. Called once at
// start-up by each front end (a static library drops self-registering objects); later calls do nothing.
void RegistrarEntidadesFiscais();

} // namespace trondel
