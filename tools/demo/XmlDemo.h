#pragma once

#include <string>

#include "Modelo.h"
#include "TextoDemo.h"

namespace trondel::demo {

// Compact single-line XML shaped like the real documents, with a signature of the right form
// (random digest and certificate: nothing here verifies). Own NF-e/NFC-e are stored as the back
// office keeps them, in latin1 under an ISO-8859-1 declaration; what came from outside (supplier
// NF-e, events, SAT coupons) stays UTF-8.
std::string XmlNfeProc(const Documento& d, Rng& rng);
std::string XmlEventoCancelamento(const Documento& d, Rng& rng); // by the emitter: the branch or the supplier
std::string XmlCFe(const Documento& d, Rng& rng);
std::string XmlCFeCancelamento(const Documento& d, const std::string& chaveCancelamento, Rng& rng);

// Characters of the certificate block; the benchmark sizes hinge on it.
constexpr size_t kTamanhoCertificado = 600;

} // namespace trondel::demo
