/*
 * The key is built in two calls: SorteiaCodigoNumerico draws the eight-digit code, then
 * MontaChaveAcesso joins it to the zero-padded parts and appends the digit DigitoModulo11 gives
 * for those 43 digits.
 */
#include "sefaz/ChaveAcesso.h"

#include <random>

#include "fiscal/ChaveNFe.h"

namespace trondel {

namespace {

// Left-pads with '0' up to n characters, and longer text comes back whole: Zeros("7", 3) is "007".
std::string Zeros(const std::string& digitos, std::size_t n) {
    return digitos.size() >= n ? digitos : std::string(n - digitos.size(), '0') + digitos;
}

} // namespace

std::string SorteiaCodigoNumerico(const std::string& Numero, const std::function<std::uint32_t()>& sorteio) {
    // Numero "123" gives "00000123", and a longer number keeps only its last eight digits.
    const std::string ultimos = Zeros(Numero, 8).substr(Zeros(Numero, 8).size() - 8);
    for (;;) {
        const std::string codigo = Zeros(std::to_string(sorteio() % 100000000u), 8);
        if (codigo != ultimos)
            return codigo;
    }
}

std::uint32_t SorteioAleatorio() {
    thread_local std::random_device fonte;
    std::uniform_int_distribution<std::uint32_t> faixa(0, 99999999);
    return faixa(fonte);
}

std::string MontaChaveAcesso(const std::string& CodigoUF, const std::string& AnoMes, const std::string& CNPJ,
                             const std::string& Modelo, const std::string& Serie, const std::string& Numero,
                             const std::string& TipoEmissao, const std::string& CodigoNumerico) {
    // Serie is padded to 3 digits and Numero to 9.
    const std::string base =
        CodigoUF + AnoMes + CNPJ + Modelo + Zeros(Serie, 3) + Zeros(Numero, 9) + TipoEmissao + CodigoNumerico;
    return base + DigitoModulo11(base);
}

} // namespace trondel
