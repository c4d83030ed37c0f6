#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "fiscal/FilialNFCe.h"
#include "framework/BaseIntf.h"
#include "framework/DateTime.h"
#include "sefaz/RetornoEmissaoFiscal.h"

namespace trondel {

// The NFC-e operations of the installation's branch, through one long-lived fiscal component.
// Documents are UTF-8 XML texts. An operation that reaches the authority and gets nothing usable
// back does not raise: its result carries the component's code (5001, 5006, 5105, 5017) and
// message. A missing certificate row raises.
class IServicosNFCe : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{62E68257-16E7-4CA2-80C1-4D0DE0B214DA}"};
    virtual IRetornoEmissaoFiscalGeracaoChaveAcessoPtr
    GerarChaveAcesso(int Modelo, int Serie, int Numero, int TipoEmissao, TDateTime DataEmissao) = 0;
    // Signs at "infNFe".
    virtual IRetornoEmissaoFiscalComponentePtr AssinarXml(const std::string& Xml) = 0;
    virtual IRetornoEmissaoFiscalComponentePtr RetornoSemAssinatura(int Codigo, const std::string& Mensagem,
                                                                    const std::string& Xml) = 0;
    // The NFC-e QR code (see position 169 of the component): IdToken and Csc come from the branch's
    // NFC-e configuration. Raises with the component's message unless it answers 5300.
    virtual std::string GerarTextoComToken(const std::string& Xml, int IdToken, const std::string& Csc,
                                           const std::string& VersaoQrCode, const std::string& UrlQrCode,
                                           bool InfNFeSupl) = 0;
    virtual IRetornoEmissaoFiscalEnvioDocumentoPtr EnviarNFCe(const std::string& Xml) = 0;
    virtual IRetornoEmissaoFiscalEnvioDocumentoPtr EnviarLoteNFCe(const std::string& Xml) = 0;
    // Xml: an envEvento request whose evento/infEvento holds tpAmb, chNFe, dhEvento, nProt, xJust.
    virtual IRetornoEmissaoFiscalCancDocumentoPtr CancelarNFCe(const std::string& Xml) = 0;
    // Xml: an inutNFe request (infInut with tpAmb, cUF, ano, CNPJ, mod, serie, nNFIni, nNFFin, xJust).
    virtual IRetornoEmissaoFiscalInutDocumentoPtr InutilizarNumeracao(const std::string& Xml) = 0;
    // Xml: a consSitNFe request (tpAmb, chNFe).
    virtual IRetornoEmissaoFiscalConsDocumentoPtr ConsultarSituacao(const std::string& Xml) = 0;
    // One query at a time.
    virtual IRetornoEmissaoFiscalConsStatServPtr ConsultarStatusServico() = 0;
    virtual IRetornoEmissaoFiscalContingenciaOffLinePtr EmitirContingenciaOffLine(const std::string& Xml) = 0;
    // The export's query: the cancellation event of the key, in the given environment (the
    // document's), checked as TNFeUtilHelper::ExtrairEventoCancelamento does. Component errors
    // propagate; a reply that proves no cancellation gives false with XmlEvento empty, Status the
    // reply's cStat and Retorno the reason.
    virtual bool ConsultarCancelamentoNFCe(uint8_t Ambiente, const std::string& Chave, std::string& Protocolo,
                                           std::string& DataHoraEvento, std::string& XmlEvento, int& Status,
                                           std::string& Retorno) = 0;
};
using IServicosNFCePtr = std::shared_ptr<IServicosNFCe>;

class IServicosEmissaoDigital : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{27646A72-6A33-4F7A-BC3D-A3C8835CF05C}"};
    // Made on the first call; the same object afterwards.
    virtual IServicosNFCePtr GetServicosNFCe() = 0;
};
using IServicosEmissaoDigitalPtr = std::shared_ptr<IServicosEmissaoDigital>;

// What a retConsSitNFe tells of the key asked in that environment: the authorisation
// (protNFe/infProt), replaced by the cancellation event's registration (nProt, dhRegEvento) when the
// reply proves the cancellation (TNFeUtilHelper::ExtrairEventoCancelamento).
struct TSituacaoNFe {
    int Status = 0; // the reply's cStat
    std::string Motivo, Protocolo, DataHora, DigestValue;
    bool Cancelada = false; // the cancellation is proved
    // Why the reply cannot be taken as it reads: of another key or environment, or a cancellation
    // (by its cStat or an event) that does not hold. Empty for a plain answer without cancellation.
    std::string Recusa;
};
// False when the text is no retConsSitNFe with a cStat.
bool LerSituacaoNFe(const std::string& RetConsSitNFe, const std::string& Chave, int Ambiente,
                    TSituacaoNFe& Situacao);

// A consSitNFe request for the key in that environment, as ConsultarSituacao takes it.
std::string PedidoConsultaSituacao(int Ambiente, const std::string& Chave);

// The procInutNFe of a range the authority had already voided (status 563): the request as sent
// (its inutNFe element) and then the reply; the reply alone when either is missing.
std::string ProcInutNFe(const std::string& Pedido, const std::string& Resposta);

// Milliseconds of a sending, never below 1; an end before the start counts as the start.
int64_t TempoEnvio(std::chrono::steady_clock::time_point Inicio, std::chrono::steady_clock::time_point Fim);

class TServicosEmissaoDigitalFactory {
public:
    // Raises when the configuration is none, its branch is missing or the branch's state has no
    // web-service row; a missing certificate row is accepted.
    static IServicosEmissaoDigitalPtr CriarServicos(const IFilialNFCePtr& FilialNFCe);
};

} // namespace trondel
