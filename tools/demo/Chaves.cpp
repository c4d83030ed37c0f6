/*
 * Builds access keys and tax document numbers, each with its check digits. ChaveNFe and ChaveCFe
 * join fixed-width parts, require exactly 43 digits and append a modulo-11 digit. Cnpj and
 * CpfAleatorio append two check digits, where the second digit is computed over the first one too.
 * FormataCnpj only adds punctuation to a 14-digit string.
 */
#include "Chaves.h"

#include <stdexcept>

namespace trondel::demo {

// Example: "12" sums 2×2 + 1×3 = 7, the remainder is 7 and the digit is 4. A remainder of 0 or 1
// gives 0, so the result is always a single digit.
int DigitoModulo11(const std::string& digitos) {
    int soma = 0;
    int peso = 2;
    for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

// The part widths are 2+2+2+14+2+3+9+1+8 = 43, so a CNPJ or numeric code of the wrong length
// throws std::logic_error.
std::string ChaveNFe(int cUF, int ano, int mes, const std::string& cnpj, int modelo, int serie, int numero,
                     int tpEmis, const std::string& codigoNumerico8) {
    std::string base = Zeros(cUF, 2) + Zeros(ano % 100, 2) + Zeros(mes, 2) + cnpj + Zeros(modelo, 2) +
                       Zeros(serie, 3) + Zeros(numero, 9) + std::to_string(tpEmis) + codigoNumerico8;
    if (base.size() != 43)
        throw std::logic_error("chave NF-e com tamanho errado: " + base);
    return base + std::to_string(DigitoModulo11(base));
}

// The part widths are 2+2+2+14+2+9+6+6 = 43, with the model fixed at 59.
std::string ChaveCFe(int cUF, int ano, int mes, const std::string& cnpj, const std::string& serieSat9,
                     int numero, const std::string& codigoNumerico6) {
    std::string base = Zeros(cUF, 2) + Zeros(ano % 100, 2) + Zeros(mes, 2) + cnpj + "59" + serieSat9 +
                       Zeros(numero, 6) + codigoNumerico6;
    if (base.size() != 43)
        throw std::logic_error("chave CF-e com tamanho errado: " + base);
    return base + std::to_string(DigitoModulo11(base));
}

namespace {

// CNPJ/CPF check digit: weights cycle 2..limit from the right; remainders 0 and 1 give 0.
char DigitoDocumento(const std::string& digitos, int limite) {
    int soma = 0;
    int peso = 2;
    for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == limite ? 2 : peso + 1;
    }
    int resto = soma % 11;
    return static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

} // namespace

// Twelve digits, then two check digits with weights 2..9. The second digit also covers the first,
// so they must be appended in this order.
std::string Cnpj(const std::string& raiz8, int ordem) {
    std::string s = raiz8 + Zeros(ordem, 4);
    s += DigitoDocumento(s, 9);
    s += DigitoDocumento(s, 9);
    return s;
}

// The first digit is 1..9, so the root never starts with 0; the order is always 0001.
std::string CnpjAleatorio(Rng& rng) {
    return Cnpj(std::to_string(Sorteia(rng, 1, 9)) + Digitos(rng, 7), 1);
}

// Nine digits with a non-zero first digit, then two check digits with weights 2..11; the second
// covers the first.
std::string CpfAleatorio(Rng& rng) {
    std::string s = std::to_string(Sorteia(rng, 1, 9)) + Digitos(rng, 8);
    s += DigitoDocumento(s, 11);
    s += DigitoDocumento(s, 11);
    return s;
}

// Any string that is not exactly 14 characters long comes back unchanged.
std::string FormataCnpj(const std::string& c) {
    if (c.size() != 14)
        return c;
    return c.substr(0, 2) + "." + c.substr(2, 3) + "." + c.substr(5, 3) + "/" + c.substr(8, 4) + "-" +
           c.substr(12, 2);
}

} // namespace trondel::demo
