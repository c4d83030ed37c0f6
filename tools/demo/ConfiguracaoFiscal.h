#pragma once

#include <string>

#include "Modelo.h"
#include "mysql/SqlConnection.h"

namespace trondel::demo {

// The demo's key of the stored-text cipher; scripts/demo-lib.sh writes the same one as
// [cifra] chave into the demo's sistema_vek.ini.
extern const char* const kChaveCifraDemo;

// The back office's enciphering direction (the program only deciphers): a random seed as the
// first pair, then per character (previous pair + code) mod 255 XOR the next key character.
std::string CifrarTexto(const std::string& texto, const std::string& chave);

std::string Base64(const std::string& bytes);

// The demo branch's certificate row: our own self-signed test certificate (certificado-demo.pfx
// beside this file), its password enciphered with the demo key.
void GravaCertificadoDemo(SqlConnection& conexao, const Filial& filial, const std::string& lojasLeram);
// Another PKCS#12 in the branch's certificate row (the stand-in's test client certificate), its password
// enciphered with the demo key; its expiry is read from the certificate itself.
void TrocaCertificado(SqlConnection& conexao, int filialId, const std::string& arquivo,
                      const std::string& senha);

} // namespace trondel::demo
