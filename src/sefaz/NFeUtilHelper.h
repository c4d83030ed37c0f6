#pragma once

#include <string>
#include <vector>

#include "fiscal/FilialIntf.h"
#include "fiscal/NFeUtilUFWS.h"
#include "framework/DateTime.h"

namespace trondel {

// Routines of the tax-authority queries: the certificate, the web-service identifier, the event
// read out of a reply and the authority's date-time text.
class TNFeUtilHelper {
public:
    // Raises "Não foi possível obter o certificado digital." when none can be had; warns when the
    // certificate is close to its expiry.
    static std::string GetCertificado();
    static std::string GetCertificadoBanco();
    static std::string GetCertificadoComponente();
    static TDateTime GetValidadeCertificado(const std::string& Certificado);
    static TTipoWSNFe GetTipoWS(const IFilialConfigNFePtr& Config, TTipoWSNFe Tipo);
    static std::string GetSiglaWS(const IFilialConfigNFePtr& Config, TTipoWSNFe Tipo, const std::string& Uf);
    // The cancellation event (tpEvento 110111 or 110112) that the reply proves for the key asked in
    // that environment (1 production, 2 homologation), as a document of its own (UTF-8 bytes): the
    // reply is of that key and environment and holds the document cancelled (cStat 101, 151, 155);
    // the event, and its registration (retEvento), are of that key and environment, registered
    // (135, 136, 155), with nProt and dhRegEvento. The first event that passes; otherwise false with
    // the reason of the first that did not, or of the reply ("evento rejeitado (580)").
    static bool ExtrairEventoCancelamento(const std::string& Retorno, const std::string& Chave, int Ambiente,
                                          std::string& XmlEvento, std::string& NProt,
                                          std::string& DhRegEvento, std::string& Motivo);
    // The lookups' answer from a reply: true with the event, its protocol and registration time, and
    // Retorno the authority's message; false with Retorno the reason. Status is the reply's either way.
    static bool LerCancelamento(const std::string& Resposta, int StatusResposta, const std::string& Mensagem,
                                const std::string& Chave, int Ambiente, std::string& Protocolo,
                                std::string& DataHoraEvento, std::string& XmlEvento, int& Status,
                                std::string& Retorno);
    // The reason given when the reply holds no cancellation event at all.
    static constexpr const char* SemEventoCancelamento = "sem evento de cancelamento";
    // The same for the first event of one of the given tpEvento codes. The element keeps its bytes;
    // its start tag only gains the namespace declarations it inherited from the reply's root, so it
    // stands alone and its signature still verifies.
    static bool ExtrairEvento(const std::string& Retorno, const std::vector<std::string>& TiposEvento,
                              std::string& XmlEvento, std::string& NProt, std::string& DhRegEvento);
    // The authority's date-time text read by its digits (time-zone suffix dropped); 0 when unreadable.
    static TDateTime ConverterDataHora(const std::string& Texto);
};

} // namespace trondel
