#pragma once

#include <string>

namespace trondel {

// The 27 Brazilian states with their IBGE state codes.
class TUf {
public:
    // -1 when the letters are not a state (exact match: "sp" is not "SP").
    static int GetCodigo(const std::string& Sigla);
    // Empty when the code is no state's.
    static std::string GetSigla(int Codigo);
    static bool IsValida(const std::string& Sigla);
};

} // namespace trondel
