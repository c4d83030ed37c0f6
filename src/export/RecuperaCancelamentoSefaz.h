#pragma once

#include <functional>

#include "export/ExportacaoXml.h"
#include "fiscal/FilialNFCe.h"
#include "fiscal/NotaFiscalExIntf.h"
#include "sefaz/ServicosNFCe.h"

namespace trondel {

// The installation branch's NFC-e service and the configuration it was built from.
struct TServicoNFCe {
    IServicosEmissaoDigitalPtr servicos;
    IFilialNFCePtr filialNFCe;
};

// The missing cancellation XML of an own cancelled NF-e or NFC-e, asked of the tax authority and
// recorded: the document row, its stored XML and the follow-ups, then the backup copy of the XML.
// The NFC-e goes through the installation branch's service, the NF-e through its own lookup. Keys the
// authority's query limit holds back, and every key after a 656, are postponed, never queried.
class TRecuperaCancelamentoSefaz : public IRecuperaCancelamento {
public:
    // The service built already (the window builds it at start).
    TRecuperaCancelamentoSefaz(IServicosEmissaoDigitalPtr servicos, IFilialNFCePtr filialNFCe);
    // The service built at the first NFC-e that needs it, so that a branch without NFC-e configuration
    // still exports; when it cannot be built, each NFC-e is left unqueried with the reason.
    explicit TRecuperaCancelamentoSefaz(std::function<TServicoNFCe()> criaServico);

    void IniciaExportacao() override;
    std::optional<TRecuperacao> SemConsulta(const TLinhaRecuperacao& linha) override;
    // A lookup that raises after the request may have gone out (on the NFC-e path any component error;
    // on both a missing certificate or a database error) raises again with the document named.
    TRecuperacao RecuperaCancelamento(const TLinhaRecuperacao& linha) override;

private:
    IServicosNFCePtr ServicoNFCe();
    bool ConsultaNFCe(const INotaFiscalExPtr& nota, std::string& protocolo, std::string& dataHora,
                      std::string& xml, int& status, std::string& retorno);
    TRecuperacao Grava(const INotaFiscalExPtr& nota, bool nfce, const TLinhaRecuperacao& linha,
                       const std::string& protocolo, const std::string& dataHora, const std::string& xml);

    std::function<TServicoNFCe()> FCriaServico;
    TServicoNFCe FServico;
    std::string FErroServico; // why the service could not be built
    bool FBloqueada = false;  // a 656 came back in this export
};

} // namespace trondel
