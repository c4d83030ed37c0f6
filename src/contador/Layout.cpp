/*
 * Maps archive folders and document kinds to the text that the archive and report use.
 * PastasLayout lists the folders in the order of TPastaArquivo, so NomeEntrada indexes it by the
 * enum's value.
 */
#include "contador/Layout.h"

namespace trondel {

const std::vector<std::string>& PastasLayout() {
    static const std::vector<std::string> pastas = {"Emissao Terceiros/NFe (entrada fornecedor)/",
                                                    "Emissao Propria/NFC-e/Autorizados/",
                                                    "Emissao Propria/CF-e-SAT/Autorizados/",
                                                    "Emissao Propria/NFe/Autorizados/",
                                                    "Emissao Propria/NFC-e/Cancelados/",
                                                    "Emissao Propria/CF-e-SAT/Cancelados/",
                                                    "Emissao Propria/NFe/Cancelados/"};
    return pastas;
}

std::string NomeEntrada(TPastaArquivo pasta, const std::string& chave) {
    // NFCeAutorizados is value 1, so key K becomes "Emissao Propria/NFC-e/Autorizados/K.xml";
    // reordering the list or the enum alone moves every file.
    return PastasLayout()[static_cast<size_t>(pasta)] + chave + ".xml";
}

const char* NomeTipo(TTipoDocumento tipo) {
    switch (tipo) {
    case TTipoDocumento::NFePropria:
        return "NF-e própria";
    case TTipoDocumento::NFCe:
        return "NFC-e";
    case TTipoDocumento::CFeSat:
        return "CF-e-SAT";
    case TTipoDocumento::NFeRecebida:
        return "NF-e recebida";
    }
    // Reached only for a value outside the enum; the result is empty, never null.
    return "";
}

const char* NomeSituacao(TSituacaoDocumento situacao) {
    switch (situacao) {
    case TSituacaoDocumento::Autorizada:
        return "autorizada";
    case TSituacaoDocumento::Cancelada:
        return "cancelada";
    case TSituacaoDocumento::CancelamentoAusente:
        return "cancelamento ausente";
    }
    return "";
}

} // namespace trondel
