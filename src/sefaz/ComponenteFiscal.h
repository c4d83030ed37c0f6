#pragma once

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace trondel {

// A failing call of the fiscal component (what a failing HRESULT was): the service could not be
// reached, refused us, timed out, answered a SOAP fault or something that is no reply. Its
// message is Portuguese and never carries the certificate or its password.
class EComponenteFiscal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fiscal component's operations this system calls, by their position in the original
// component. Texts are UTF-8 bytes (the authority's XML as received). The status each answers is
// the authority's cStat, or the component's own code where the operation says so; callers hand it
// back without judging it.
class IComponenteFiscal {
public:
    virtual ~IComponenteFiscal() = default;

    // Position 3: the service status (NFeStatusServico4) of the authority SiglaWS for the state
    // CodigoUF ("43"), environment 1 or 2, model "55" or "65". MsgRetWS gets the reply document
    // (retConsStatServ), Msg the authority's xMotivo. Versao names what the caller understands.
    virtual int StatusServico(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                              const std::string& Versao, const std::string& CodigoUF,
                              const std::string& Modelo, std::string& MsgDados, std::string& MsgRetWS,
                              std::string& Msg) = 0;

    // Position 6: the state of a document by its access key (NFeConsultaProtocolo4). MsgDados gets
    // the request sent, MsgRetWS the reply document (retConsSitNFe, whose root holds one
    // procEventoNFe per event), Msg the authority's xMotivo. The model comes from the key.
    // The three trailing texts are always passed empty. A query the limit of TLimiteConsultas does
    // not let through is not sent: EConsultaAdiada (LimiteConsultas.h) with its reason.
    virtual int ConsultaNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                            const std::string& Versao, std::string& MsgDados, std::string& MsgRetWS,
                            std::string& Msg, const std::string& ChaveNFe, const std::string& Reservado1,
                            const std::string& Reservado2, const std::string& Reservado3) = 0;

    // Position 19: a certificate the component can use by itself. Status 0, 5401 or 5402: Certificado
    // now holds its identification (passed later as the certificate text).
    // Here: the first *.pfx / *.p12 (by name) in sistema_vek.ini [sefaz] pasta_certificados whose
    // password, in the file of the same name plus ".senha", opens it; status 0 and "ARQUIVO|" + its
    // path. None: status 5400 and Msg says why.
    virtual int SelecionaCertificado(std::string& Certificado, std::string& Msg) = 0;

    // Position 20: facts of a certificate. Status 6001 or 6003: Saidas[6] is its expiry as
    // "dd/mm/yyyy hh:nn:ss" (local time).
    // Here: 6001 still valid, 6003 expired, 6002 unreadable (wrong password, not PKCS#12). Saidas:
    // 0 holder (CN), 1 issuer (CN), 2 serial number (hex), 3 start of validity, 4 a sentence on the
    // outcome, 5 empty, 6 expiry.
    virtual int ValidadeCertificado(const std::string& Certificado, std::array<std::string, 7>& Saidas) = 0;
};

// Certificate texts taken: "CERTIFICADO|" + Base64 PKCS#12 + "|" + password, or "ARQUIVO|" + path
// of a PKCS#12 whose password is in path + ".senha". The component reads sistema_vek.ini [sefaz]
// on every call: enderecos, cadeia_ca, tempo_limite_s, pasta_certificados.

// Creates a component instance (the COM object creation of the original). Raises EComponenteFiscal
// when it cannot be made.
std::unique_ptr<IComponenteFiscal> CriarComponenteFiscal();

} // namespace trondel
