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
// Codigo() is the component's own status for the failure, which the emission results classify:
// 5001 nothing reached the authority (bad arguments, certificate or CA bundle that does not open,
// unknown host, connection or TLS handshake refused); the other three mean the request may have
// reached it: 5006 no answer in time, 5105 nothing usable came back (connection lost after
// sending, empty body, HTTP error, SOAP fault), 5017 an answer that cannot be read (no SOAP, no
// reply document, no cStat, too big, too deep, DOCTYPE, an encoding it does not keep to).
class EComponenteFiscal : public std::runtime_error {
public:
    explicit EComponenteFiscal(const std::string& Mensagem, int Codigo = kNaoEnviado)
        : std::runtime_error(Mensagem), FCodigo(Codigo) {}
    int Codigo() const { return FCodigo; }

    static constexpr int kNaoEnviado = 5001;
    static constexpr int kTempoEsgotado = 5006;
    static constexpr int kSemResposta = 5105;
    static constexpr int kRespostaIlegivel = 5017;

private:
    int FCodigo;
};

// The component's own statuses of the operations that do not talk to the authority.
namespace StatusComponente {
inline constexpr int kAssinado = 5200;               // position 17: the document is signed
inline constexpr int kXmlIlegivel = 5201;            // position 17: the document does not parse
inline constexpr int kElementoAusente = 5202;        // position 17: no element of that name with an Id
inline constexpr int kCertificadoInutil = 5203;      // position 17/169: the certificate does not open
inline constexpr int kTextoGerado = 5300;            // position 169: the text is made
inline constexpr int kTextoNaoGerado = 5301;         // position 169: the document or arguments are unusable
inline constexpr int kChaveGerada = 5700;            // position 23: the key is made
inline constexpr int kArgumentoChaveInvalido = 5701; // position 23: an argument has the wrong shape
} // namespace StatusComponente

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

    // ---- emission (NFC-e service). Every operation that talks to the authority raises
    // EComponenteFiscal with its code when nothing usable came back; otherwise it answers the
    // authority's cStat as described. MsgDados is always the request document as sent (signed),
    // MsgRetWS the reply document as received, Msg the authority's xMotivo. Requests are layout
    // 4.00 and are validated against the official schemas before they leave (5001 when invalid).

    // Position 8: signs and sends inutNFe 4.00 (Id "ID" + cUF + ano + CNPJ + mod + serie(3) +
    // nNFIni(9) + nNFFin(9)) to NFeInutilizacao4. Answers retInutNFe/infInut/cStat; with 102 XmlProc
    // is procInutNFe 4.00 (the inutNFe sent, then the retInutNFe received, byte for byte), else empty.
    virtual int InutilizaNumeracao(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                                   const std::string& Versao, const std::string& CodigoUF,
                                   const std::string& Ano, const std::string& CNPJ, const std::string& Modelo,
                                   const std::string& Serie, const std::string& NumeroInicial,
                                   const std::string& NumeroFinal, const std::string& Justificativa,
                                   std::string& MsgDados, std::string& MsgRetWS, std::string& Msg,
                                   std::string& XmlProc) = 0;

    // Position 17: enveloped XML-DSig (RSA-SHA1, C14N 1.0, reference to the element's Id, the
    // certificate in KeyInfo/X509Data) of the first element named Elemento ("infNFe", "infEvento",
    // "infInut"); the Signature goes as the last child of that element's parent. kAssinado and
    // XmlAssinado, or one of the statuses above with Msg.
    virtual int AssinaXml(const std::string& Xml, const std::string& Elemento, const std::string& Certificado,
                          std::string& XmlAssinado, std::string& Msg) = 0;

    // Position 23: the 44-digit key from cUF (2 digits), year and month of emission ("yy", "MM"),
    // CNPJ (14 digits), model (2), series (up to 3), number (up to 9) and emission type (1 digit),
    // with a random eight-digit cNF never equal to the number's last 8 digits, and the check digit.
    // kChaveGerada with Chave and CodigoNumerico (8 digits), or kArgumentoChaveInvalido with Msg.
    // FraseSeguranca is taken for the callers' sake; the code is random whatever it says.
    virtual int GeraChave(const std::string& CodigoUF, const std::string& Ano, const std::string& Mes,
                          const std::string& CNPJ, const std::string& Modelo, const std::string& Serie,
                          const std::string& Numero, const std::string& TipoEmissao,
                          const std::string& FraseSeguranca, std::string& CodigoNumerico, std::string& Chave,
                          std::string& Msg) = 0;

    // Position 121: the cancellation event 110111 of ChaveNFe (nSeqEvento 1, author the key's CNPJ,
    // cOrgao the key's state) with the authorisation protocol and justification, dhEvento as given
    // (AAAA-MM-DDThh:mm:ssTZD), signed at infEvento, inside envEvento 1.00 to NFeRecepcaoEvento4.
    // Answers retEvento/infEvento/cStat, or retEnvEvento's cStat when no event came back. With 135,
    // 136 or 155 XmlEvento is procEventoNFe 1.00 (the evento sent, then the retEvento received,
    // byte for byte) and ProtocoloEvento / DataHoraRegistro its nProt / dhRegEvento.
    virtual int CancelaNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                           const std::string& Versao, const std::string& ChaveNFe,
                           const std::string& Protocolo, const std::string& Justificativa,
                           const std::string& DataHoraEvento, std::string& MsgDados, std::string& MsgRetWS,
                           std::string& Msg, std::string& ProtocoloEvento, std::string& DataHoraRegistro,
                           std::string& XmlEvento) = 0;

    // Position 128: one signed NFe (4.00, the text from its first "<NFe" to its "</NFe>") inside
    // enviNFe 4.00 with indSinc 1 to NFeAutorizacao4. Answers protNFe/infProt/cStat, or
    // retEnviNFe's cStat when no protNFe came back. Protocolo / DataHoraRecebimento are infProt's
    // nProt / dhRecbto; with 100 or 150 XmlProc is nfeProc 4.00 (the NFe sent and the protNFe
    // received, byte for byte), else empty.
    virtual int EnviaNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                         const std::string& Versao, const std::string& Xml, std::string& MsgDados,
                         std::string& MsgRetWS, std::string& Msg, std::string& Protocolo,
                         std::string& DataHoraRecebimento, std::string& XmlProc) = 0;

    // Position 129: a batch (an enviNFe of any versao holding idLote, indSinc and signed NFe) goes
    // as enviNFe 4.00 to NFeAutorizacao4, its idLote and indSinc kept. Answers retEnviNFe's cStat
    // (104 processed); the outputs are those of the first protNFe, as for position 128.
    virtual int EnviaLoteNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                             const std::string& Versao, const std::string& Lote, std::string& MsgDados,
                             std::string& MsgRetWS, std::string& Msg, std::string& Protocolo,
                             std::string& DataHoraRecebimento, std::string& XmlProc) = 0;

    // Position 169: the NFC-e QR code of a signed NFC-e (Xml), by the state's URL (data file of the
    // published list, or UrlQrCode when not empty) and the version VersaoQrCode ("2", "3", or empty:
    // what the state requires). IdToken is the CSC id as six digits; Csc the CSC (never logged or
    // quoted). InfNFeSupl "1": Texto is the whole infNFeSupl element (qrCode and urlChave), "0": the
    // qrCode text alone. kTextoGerado, or kTextoNaoGerado / kCertificadoInutil with Msg.
    virtual int GeraTextoComToken(const std::string& Xml, const std::string& Certificado,
                                  const std::string& IdToken, const std::string& Csc,
                                  const std::string& VersaoQrCode, const std::string& UrlQrCode,
                                  const std::string& InfNFeSupl, std::string& Texto, std::string& Msg) = 0;
};

// Certificate texts taken: "CERTIFICADO|" + Base64 PKCS#12 + "|" + password, or "ARQUIVO|" + path
// of a PKCS#12 whose password is in path + ".senha". The component reads sistema_vek.ini [sefaz]
// on every call: enderecos, cadeia_ca, tempo_limite_s, pasta_certificados.

// Creates a component instance (the COM object creation of the original). Raises EComponenteFiscal
// when it cannot be made.
std::unique_ptr<IComponenteFiscal> CriarComponenteFiscal();

} // namespace trondel
