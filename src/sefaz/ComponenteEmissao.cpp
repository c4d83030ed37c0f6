// Positions 8, 121, 128 and 129: the signed requests that change a document's state.
#include "sefaz/ComponenteInterno.h"

namespace trondel::componente {

namespace {
[[noreturn]] void AindaNao() {
    throw EComponenteFiscal("Operação ainda não disponível");
}
} // namespace

int InutilizaNumeracao(const std::string&, int, const std::string&, const std::string&, const std::string&,
                       const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&, const std::string&, const std::string&, std::string&, std::string&,
                       std::string&, std::string&) {
    AindaNao();
}
int CancelaNFe(const std::string&, int, const std::string&, const std::string&, const std::string&,
               const std::string&, const std::string&, const std::string&, std::string&, std::string&,
               std::string&, std::string&, std::string&, std::string&) {
    AindaNao();
}
int EnviaNFe(const std::string&, int, const std::string&, const std::string&, const std::string&,
             std::string&, std::string&, std::string&, std::string&, std::string&, std::string&) {
    AindaNao();
}
int EnviaLoteNFe(const std::string&, int, const std::string&, const std::string&, const std::string&,
                 std::string&, std::string&, std::string&, std::string&, std::string&, std::string&) {
    AindaNao();
}

} // namespace trondel::componente
