#pragma once

#include <string>

namespace trondel::test {

// Signs `xml` (one element whose child `assinado` has an Id, e.g. NFe/infNFe) as the authorities
// expect: enveloped, C14N, RSA-SHA1, the certificate of the PKCS#12 in KeyInfo, the key of the test
// PKI. Gives the signed element without XML declaration.
std::string Assinar(const std::string& xml, const std::string& assinado, const std::string& p12);

} // namespace trondel::test
