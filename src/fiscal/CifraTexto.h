#pragma once

#include <string>

#include "fiscal/FilialCert.h"

namespace trondel {

// Deciphers a text stored by the back office's string cipher: hexadecimal pairs, the first one the
// seed. EConvertError when the text is not whole hexadecimal pairs or holds the seed alone.
std::string DecifrarTexto(const std::string& Texto, const std::string& Chave);
// The same with the installation's key ([cifra] chave in sistema_vek.ini); raises when it is unset.
std::string DecifrarTexto(const std::string& Texto);

// What the fiscal component takes as a certificate: "CERTIFICADO|" + Base64 + "|" + password.
std::string GetReferenciaCertificado(const IFilialCertPtr& Cert);

} // namespace trondel
