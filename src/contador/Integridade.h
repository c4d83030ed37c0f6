#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contador/Relatorio.h"

struct evp_md_ctx_st;

namespace trondel {

// SHA-256 of a buffer.
std::array<uint8_t, 32> Sha256(std::string_view dados);

// SHA-256 of what is given piece by piece.
class TSha256 {
public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;
    void Atualiza(std::string_view dados);
    std::array<uint8_t, 32> Final();

private:
    ::evp_md_ctx_st* FContexto;
};

// One problem the check found, with its kind.
struct TAchado {
    TTipoProblema tipo;
    std::string texto; // UTF-8
};

// What the check of one exported file found.
struct TVerificacaoArquivo {
    std::optional<int64_t> valorCentavos; // vNF / vCFe, for an authorised document
    std::vector<TAchado> achados;         // one per problem; empty when the file is sound
};

// Checks an exported file against the folder it goes to and its row's key: it parses as XML; its root
// is what the folder holds (nfeProc or NFe, CFe, procEventoNFe, CFeCanc); the key inside equals the
// row's; an authorised NF-e/NFC-e carries a protNFe with cStat 100 or 150, the key, and the digVal
// of its signature; a cancellation event is 110111/110112 with a registered status (135, 136, 155).
// Parses in place: the buffer's bytes are changed. A file over 8 MiB is a finding and is not parsed.
TVerificacaoArquivo VerificaArquivo(std::string& dados, TPastaArquivo pasta, const std::string& chave);

// "123.45" -> 12345; nothing for anything but digits with an optional '.' and up to two decimals.
std::optional<int64_t> Centavos(std::string_view texto);

} // namespace trondel
