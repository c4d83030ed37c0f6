/*
 * Checks and splits the 44-digit access key of fiscal documents. IsValid works on
 * SomenteNumeros(Key) and requires four things: a modulo-11 check digit over the first 43 digits,
 * a listed state code, a month from 1 to 12 and a CNPJ whose two check digits agree. CreateFromKey
 * raises unless IsValid passes. The part getters slice the kept digits at fixed 1-based positions
 * through Slice, and GetChaveFormatada joins them with masks. PreencheNFeChave copies a stored key
 * into a plain record without checks.
 */
#include "fiscal/ChaveNFe.h"

#include <cctype>

#include "framework/TextHelpers.h"

namespace trondel {

namespace {

// The state codes of the tax authority, each between dots.
const std::string CodigosUF =
    ".11.12.13.14.15.16.17.21.22.23.24.25.26.27.28.29.31.32.33.35.41.42.43.50.51.52.53.90.91.";

// Both check digits follow one rule, with weights that count down to 2 and restart at 9. d1 is
// taken over the first 12 digits and d2 over the first 13, which include the stored first check
// digit.
bool CnpjValido(const std::string& cnpj) {
    if (cnpj.size() != 14)
        return false;
    static const int pesos1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int pesos2[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    const auto digito = [&](const int* pesos, int n) {
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += (cnpj[static_cast<size_t>(i)] - '0') * pesos[i];
        // Remainders 0 and 1 give 11 and 10, and both become 0; a remainder of 3 gives 8.
        const int d = 11 - soma % 11;
        return d > 9 ? 0 : d;
    };
    const int d1 = digito(pesos1, 12);
    const int d2 = digito(pesos2, 13);
    return (cnpj[12] - '0') * 10 + (cnpj[13] - '0') == d1 * 10 + d2;
}

// The mask's '9's take the digits in turn (a blank when they run out); other characters are copied.
std::string Mascara(const std::string& digitos, const std::string& mascara) {
    std::string out;
    size_t k = 0;
    for (const char c : mascara) {
        if (c == '9')
            out += k < digitos.size() ? digitos[k++] : ' ';
        else
            out += c;
    }
    return out;
}

} // namespace

TNFeChave PreencheNFeChave(const std::string& Chave) {
    TNFeChave r;
    r.Chave = Chave;
    // Takes positions 44 and 36-43 of the text as stored: a 40-character key gives a 5-character
    // code and no digit.
    r.DigitoVerificador = Chave.size() >= 44 ? Chave.substr(43, 1) : "";
    r.CodigoNumerico = Chave.size() > 35 ? Chave.substr(35, 8) : "";
    return r;
}

std::string DigitoModulo11(const std::string& Digitos) {
    int soma = 0;
    int peso = 2;
    for (auto it = Digitos.rbegin(); it != Digitos.rend(); ++it) {
        if (!std::isdigit(static_cast<unsigned char>(*it)))
            return "X";
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // Weights 2 to 9 repeat from the rightmost digit. For "12" the sum is 2*2 + 1*3 = 7, and 11 -
    // 7 gives "4"; remainders 0 and 1 give "0".
    const int resto = soma % 11;
    return resto <= 1 ? "0" : std::string(1, static_cast<char>('0' + 11 - resto));
}

bool TChaveNFe::IsValid(const std::string& Key) {
    const std::string d = SomenteNumeros(Key);
    // 44 digits at least: with 43, the last would be checked against a digit computed over itself.
    if (d.size() < 44)
        return false;
    const std::string base = d.substr(0, 43);
    const char ultimo = Key.back();
    if (!std::isdigit(static_cast<unsigned char>(ultimo)) || std::string(1, ultimo) != DigitoModulo11(base))
        return false;
    // The surrounding dots stop a pair from matching across two neighbouring codes.
    if (CodigosUF.find("." + d.substr(0, 2) + ".") == std::string::npos)
        return false;
    // Digits 5-6 are the month of AnoMes: "2403" gives 3.
    const int mes = (d[4] - '0') * 10 + (d[5] - '0');
    if (mes < 1 || mes > 12)
        return false;
    return CnpjValido(d.substr(6, 14));
}

std::shared_ptr<IChaveNFe> TChaveNFe::CreateFromKey(const std::string& Key) {
    if (!IsValid(Key))
        throw EInvalidOperationError("A chave de acesso \"" + Key + "\" da NFE não é valida.");
    auto chave = std::make_shared<TChaveNFe>();
    chave->FChave = SomenteNumeros(Key);
    return chave;
}

std::string TChaveNFe::Slice(size_t position, size_t count) const {
    // Position 0 wraps the unsigned subtraction and so yields empty; substr shortens a count that
    // runs past the end.
    return position - 1 < FChave.size() ? FChave.substr(position - 1, count) : "";
}

std::string TChaveNFe::GetChaveFormatada() const {
    return UF() + "-" + AnoMes() + "-" + Mascara(CNPJ(), "99.999.999/9999-99") + "-" + Modelo() + "-" +
           Serie() + "-" + Mascara(NumeroNF(), "999.999.999") + "-" + Mascara(CodigoNF(), "999.999.999") +
           "-" + DV();
}

void TChaveNFe::DefineProperties(TPropertyBuilder<TChaveNFe>& p) {
    p.String("UF", &TChaveNFe::UF);
    p.String("AnoMes", &TChaveNFe::AnoMes);
    p.String("CNPJ", &TChaveNFe::CNPJ);
    p.String("Modelo", &TChaveNFe::Modelo);
    p.String("Serie", &TChaveNFe::Serie);
    p.String("NumeroNF", &TChaveNFe::NumeroNF);
    p.String("CodigoNF", &TChaveNFe::CodigoNF);
    p.String("DV", &TChaveNFe::DV);
    p.String("ChaveNFe", &TChaveNFe::ChaveNFe);
}

} // namespace trondel
