#pragma once

#include "export/ExportacaoXml.h"
#include "fiscal/FilialNFCe.h"
#include "fiscal/NotaFiscalExIntf.h"
#include "sefaz/ServicosNFCe.h"

namespace trondel {

// The missing cancellation XML of an own cancelled NF-e or NFC-e, asked of the tax authority and
// recorded: the document row, its stored XML and the follow-ups, then the backup copy of the XML.
// The NFC-e goes through the installation branch's service, the NF-e through its own lookup. Keys the
// authority's query limit holds back, and every key after a 656, are postponed, never queried.
class TRecuperaCancelamentoSefaz : public IRecuperaCancelamento {
public:
    TRecuperaCancelamentoSefaz(IServicosEmissaoDigitalPtr servicos, IFilialNFCePtr filialNFCe);

    void IniciaExportacao() override;
    std::optional<std::string> Adiada(const TLinhaRecuperacao& linha) override;
    // A lookup that raises (on the NFC-e path any component error; on both a missing certificate or a
    // database error) raises again with the document named.
    TRecuperacao RecuperaCancelamento(const TLinhaRecuperacao& linha) override;

private:
    bool ConsultaNFCe(const INotaFiscalExPtr& nota, std::string& protocolo, std::string& dataHora,
                      std::string& xml, int& status, std::string& retorno);

    IServicosEmissaoDigitalPtr FServicos;
    IFilialNFCePtr FFilialNFCe;
    bool FBloqueada = false; // a 656 came back in this export
};

} // namespace trondel
