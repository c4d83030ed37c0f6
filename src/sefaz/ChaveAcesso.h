#pragma once

// The 44-digit access key of a document being issued (position 23).

#include <cstdint>
#include <functional>
#include <string>

namespace trondel {

// An eight-digit cNF from sorteio (values 0..99999999), drawn again while it equals the number's
// last eight digits: the authority rejects a code equal to nNF.
std::string SorteiaCodigoNumerico(const std::string& Numero, const std::function<std::uint32_t()>& sorteio);

// sorteio of the process's random source.
std::uint32_t SorteioAleatorio();

// The key from its parts (checked by the caller) and the code: the 43 digits and the check digit.
std::string MontaChaveAcesso(const std::string& CodigoUF, const std::string& AnoMes, const std::string& CNPJ,
                             const std::string& Modelo, const std::string& Serie, const std::string& Numero,
                             const std::string& TipoEmissao, const std::string& CodigoNumerico);

} // namespace trondel
