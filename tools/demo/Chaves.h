#pragma once

#include <string>

#include "TextoDemo.h"

namespace trondel::demo {

// Check digit of an access key: modulo 11 with weights 2..9 from the right; remainders 0 and 1 give 0.
int DigitoModulo11(const std::string& digitos);

// 44-digit NF-e/NFC-e key: UF, YYMM, CNPJ, model, series, number, emission type, numeric code, check digit.
std::string ChaveNFe(int cUF, int ano, int mes, const std::string& cnpj, int modelo, int serie, int numero,
                     int tpEmis, const std::string& codigoNumerico8);
// 44-digit CF-e-SAT key: UF, YYMM, CNPJ, model 59, SAT serial number, coupon number, numeric code, check
// digit.
std::string ChaveCFe(int cUF, int ano, int mes, const std::string& cnpj, const std::string& serieSat9,
                     int numero, const std::string& codigoNumerico6);

// Valid CNPJ (14 digits) from an 8-digit root and a 4-digit order number; valid CPF (11 digits).
std::string Cnpj(const std::string& raiz8, int ordem);
std::string CnpjAleatorio(Rng& rng);
std::string CpfAleatorio(Rng& rng);
std::string FormataCnpj(const std::string& cnpj14); // 12.345.678/0001-95

} // namespace trondel::demo
