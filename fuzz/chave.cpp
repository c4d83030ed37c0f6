// The access key: its check (digits, check digit, state, month), its parts, and the allow-list a key
// must pass before it names a file in the archive.
#include <string>

#include "Apoio.h"
#include "contador/Layout.h"
#include "export/ExportacaoXml.h"
#include "fiscal/ChaveNFe.h"
#include "framework/TextHelpers.h"

using namespace trondel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const std::string texto = fuzz::Texto(dados, tamanho);
    (void)PreencheNFeChave(texto);
    (void)DigitoModulo11(SomenteNumeros(texto));
    if (TChaveNFe::IsValid(texto)) {
        const auto chave = TChaveNFe::CreateFromKey(texto);
        // A valid key has 44 digits at least, and ends in the check digit of its first 43.
        const std::string d = chave->ChaveNFe();
        if (d.size() < 44 || DigitoModulo11(d.substr(0, 43)) != texto.substr(texto.size() - 1))
            __builtin_trap();
        (void)chave->GetChaveFormatada();
        (void)chave->CNPJ();
        (void)chave->NumeroNF();
    } else {
        try {
            (void)TChaveNFe::CreateFromKey(texto);
            __builtin_trap(); // an invalid key must not make a key object
        } catch (const std::exception&) {
        }
    }
    if (NomeArquivoSeguro(texto)) {
        // Only letters and digits reach a file name.
        for (const char c : texto)
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                __builtin_trap();
        const std::string nome = NomeEntrada(TPastaArquivo::NFeAutorizados, texto);
        if (nome.find("..") != std::string::npos || nome.find('\\') != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
