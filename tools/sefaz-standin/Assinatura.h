#pragma once

#include <libxml/tree.h>
#include <openssl/x509.h>

#include <string>

namespace standin {

// Starts and ends libxmlsec1 with its OpenSSL engine, once for the program.
void IniciarAssinaturas();
void EncerrarAssinaturas();

struct Verificacao {
    int cStat = 0; // 0: the signature holds; else the authority's rejection
    std::string xMotivo;
    std::string digestValue; // of the reference, for protNFe's digVal
};

// Checks the Signature of `pai` (NFe, evento, inutNFe) as the authority does, minus ICP-Brasil: one
// reference, to the Id of the signed sibling (infNFe, infEvento, infInut); the key of the certificate
// in KeyInfo, which a CA of `cas` must have issued and which must be in its validity; the digest and
// the signature value. Registers that Id in the document.
Verificacao VerificarAssinatura(xmlNodePtr pai, const char* assinado, X509_STORE* cas);

} // namespace standin
