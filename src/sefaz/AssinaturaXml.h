#pragma once

// XML-DSig of the authority's documents (libxmlsec1 over OpenSSL) and what else needs the
// certificate's private key.

#include <string>

#include "sefaz/ClienteSoap.h"

namespace trondel {

// Enveloped signature of the first element whose local name is Elemento and that has an Id:
// RSA-SHA1, C14N 1.0, one Reference "#Id" (enveloped-signature then C14N), the signer certificate
// alone in KeyInfo/X509Data. The Signature becomes the last child of the element's parent (one
// already there is replaced). The document keeps its bytes before the root element (the XML
// declaration as it was, or none) and gains no whitespace.
// Answers StatusComponente kAssinado with XmlAssinado, or kXmlIlegivel, kElementoAusente or
// kCertificadoInutil with Msg (never quoting the certificate or its password).
int AssinaElementoXml(const std::string& Xml, const std::string& Elemento,
                      const TCertificadoCliente& Certificado, std::string& XmlAssinado, std::string& Msg);

// RSA-SHA1 signature of texto with the certificate's private key, in Base64 (one line).
// False, with Msg, when the certificate does not open.
bool AssinaTextoRsaSha1(const std::string& texto, const TCertificadoCliente& Certificado, std::string& Base64,
                        std::string& Msg);

} // namespace trondel
