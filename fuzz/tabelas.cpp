// The tables settings may override: the web-service addresses and the NFC-e QR-code addresses
// (tab-separated text; a bad line is refused naming it).
#include <string>

#include "Apoio.h"
#include "sefaz/Enderecos.h"
#include "sefaz/QrCodeNFCe.h"

using namespace trondel;

namespace {

// An address goes to libcurl as a C string: a control byte in it would cut or bend it.
bool EnderecoInteiro(const std::string& url) {
    for (const unsigned char c : url)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    std::string texto = fuzz::Texto(dados, tamanho);
    const bool qrCode = fuzz::Escolha(texto, 2);
    (void)CamposTsv(texto);
    (void)TEnderecos::NormalizaAutorizador(texto);
    (void)SiglaDaUF(texto);
    try {
        if (qrCode) {
            for (const auto& e : TEnderecosQrCode::LerTabela(texto, "qrcode.tsv"))
                if ((e.Ambiente != 1 && e.Ambiente != 2) || !EnderecoInteiro(e.QrCode) ||
                    !EnderecoInteiro(e.UrlChave))
                    __builtin_trap(); // only the two environments, and addresses that stay whole
        } else {
            for (const auto& e : TEnderecos::LerTabela(texto, "enderecos.tsv"))
                if ((e.Ambiente != 1 && e.Ambiente != 2) || e.Url.empty() || !EnderecoInteiro(e.Url))
                    __builtin_trap();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
