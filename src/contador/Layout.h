#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trondel {

// The archive's layout and the words the accountant reads about each document.

// The seven folders of the layout, in the order of PastasLayout().
enum class TPastaArquivo : uint8_t {
    Terceiros,
    NFCeAutorizados,
    SatAutorizados,
    NFeAutorizados,
    NFCeCancelados,
    SatCancelados,
    NFeCancelados,
};

// The seven folders' paths ("/"-separated, each ends with "/").
const std::vector<std::string>& PastasLayout();
// The entry of a document's file: its folder, the key and ".xml".
std::string NomeEntrada(TPastaArquivo pasta, const std::string& chave);

enum class TTipoDocumento : uint8_t { NFePropria, NFCe, CFeSat, NFeRecebida };
enum class TSituacaoDocumento : uint8_t { Autorizada, Cancelada, CancelamentoAusente };

// "NF-e própria", "NFC-e", "CF-e-SAT", "NF-e recebida".
const char* NomeTipo(TTipoDocumento tipo);
// "autorizada", "cancelada", "cancelamento ausente".
const char* NomeSituacao(TSituacaoDocumento situacao);

} // namespace trondel
