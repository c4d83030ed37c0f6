// Positions 17, 23 and 169: what the component makes of documents without asking the authority.
#include "sefaz/ComponenteInterno.h"

#include "sefaz/AssinaturaXml.h"
#include "sefaz/ChaveAcesso.h"
#include "sefaz/QrCodeNFCe.h"

namespace trondel::componente {

// Any failure reading the certificate returns kCertificadoInutil with the exception's text in Msg
// and never reaches the signer. Otherwise AssinaElementoXml's status and message come back
// unchanged.
int AssinaXml(const std::string& Xml, const std::string& Elemento, const std::string& Certificado,
              std::string& XmlAssinado, std::string& Msg) {
    // Cleared first, so a call that stops at the certificate leaves no signed text from an earlier
    // call in the output.
    XmlAssinado.clear();
    TCertificadoCliente certificado;
    try {
        certificado = LerCertificado(Certificado);
    } catch (const EComponenteFiscal& e) {
        Msg = e.what();
        return StatusComponente::kCertificadoInutil;
    }
    return AssinaElementoXml(Xml, Elemento, certificado, XmlAssinado, Msg);
}
namespace {

// One to n decimal digits.
bool AteDigitos(const std::string& s, std::size_t n) {
    // Passing s.size() as the count makes Digitos judge the whole string. The empty check comes
    // first, so "" fails and "0" passes. With n = 3, "12" passes and "1234" fails.
    return !s.empty() && s.size() <= n && Digitos(s, s.size());
}

} // namespace

// The fields are checked in argument order and the first bad one returns kArgumentoChaveInvalido,
// with Msg naming the field, the value and the expected form. The outputs are cleared beforehand,
// so a refusal leaves them empty. FraseSeguranca is not read.
int GeraChave(const std::string& CodigoUF, const std::string& Ano, const std::string& Mes,
              const std::string& CNPJ, const std::string& Modelo, const std::string& Serie,
              const std::string& Numero, const std::string& TipoEmissao,
              const std::string& /*FraseSeguranca*/, std::string& CodigoNumerico, std::string& Chave,
              std::string& Msg) {
    CodigoNumerico.clear();
    Chave.clear();
    Msg.clear();
    const auto invalido = [&](const std::string& campo, const std::string& valor, const std::string& forma) {
        Msg = campo + " inválido para a chave de acesso: \"" + valor + "\" (" + forma + ")";
        return StatusComponente::kArgumentoChaveInvalido;
    };
    if (!Digitos(CodigoUF, 2))
        return invalido("Código da UF", CodigoUF, "2 dígitos");
    if (!Digitos(Ano, 2))
        return invalido("Ano", Ano, "2 dígitos");
    // Comparing the strings works because both sides are exactly two digits: "00" and "13" are
    // refused.
    if (!Digitos(Mes, 2) || Mes < "01" || Mes > "12")
        return invalido("Mês", Mes, "01 a 12");
    if (!Digitos(CNPJ, 14))
        return invalido("CNPJ", CNPJ, "14 dígitos");
    if (!Digitos(Modelo, 2))
        return invalido("Modelo", Modelo, "2 dígitos");
    if (!AteDigitos(Serie, 3))
        return invalido("Série", Serie, "até 3 dígitos");
    if (!AteDigitos(Numero, 9))
        return invalido("Número", Numero, "até 9 dígitos");
    if (!Digitos(TipoEmissao, 1))
        return invalido("Tipo de emissão", TipoEmissao, "1 dígito");
    // The numeric code is drawn anew on every call, from Numero and SorteioAleatorio, before the
    // key is built. Ano + Mes makes the four-digit AAMM, so Ano "24" with Mes "03" gives "2403".
    CodigoNumerico = SorteiaCodigoNumerico(Numero, SorteioAleatorio);
    Chave = MontaChaveAcesso(CodigoUF, Ano + Mes, CNPJ, Modelo, Serie, Numero, TipoEmissao, CodigoNumerico);
    return StatusComponente::kChaveGerada;
}

int GeraTextoComToken(const std::string& Xml, const std::string& Certificado, const std::string& IdToken,
                      const std::string& Csc, const std::string& VersaoQrCode, const std::string& UrlQrCode,
                      const std::string& InfNFeSupl, std::string& Texto, std::string& Msg) {
    // Everything is passed straight through to GeraQrCodeNFCe, with its status and outputs.
    return GeraQrCodeNFCe(Xml, Certificado, IdToken, Csc, VersaoQrCode, UrlQrCode, InfNFeSupl, Texto, Msg);
}

} // namespace trondel::componente
