#pragma once

namespace trondel {

// Registers the tax-authority layer's classes with the registry. Called once at start-up by each
// front end, after the fiscal layer's; later calls do nothing.
void RegistrarEntidadesSefaz();

} // namespace trondel
