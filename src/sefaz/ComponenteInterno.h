#pragma once

// What the component's operations share, and the operations kept in files of their own
// (ComponenteEmissao.cpp: positions 128, 129; ComponenteEventos.cpp: 8, 121;
// ComponenteDocumentos.cpp: 17, 23, 169).

#include <string>

#include <pugixml.hpp>

#include "sefaz/ClienteSoap.h"
#include "sefaz/ComponenteFiscal.h"

namespace trondel::componente {

inline constexpr const char* kNFe = "http://www.portalfiscal.inf.br/nfe";

bool Digitos(const std::string& s, std::size_t n); // exactly n decimal digits
// The certificate text as PKCS#12 bytes and password; EComponenteFiscal (5001) when unreadable.
// Messages never quote the text: it holds the password.
TCertificadoCliente LerCertificado(const std::string& Certificado);
// Base64 as stored by the back office or sent by the authority, line breaks allowed; false when
// broken or empty.
bool DecodificaBase64(const std::string& texto, std::string& bytes);
std::string Local(const char* nome); // the name without its prefix
pugi::xml_node FilhoLocal(pugi::xml_node pai, const char* local);
std::string NamespaceRaiz(pugi::xml_node raiz);
// cStat and xMotivo of a reply document whose root is raizEsperada of the NF-e namespace;
// EComponenteFiscal (5017) otherwise.
int LerStatus(const std::string& documento, const char* raizEsperada, const std::string& url,
              std::string& Msg);
// The root of a reply document, parsed into doc, when it is raizEsperada of the NF-e namespace;
// EComponenteFiscal (5017) otherwise.
pugi::xml_node RaizDoRetorno(pugi::xml_document& doc, const std::string& documento, const char* raizEsperada,
                             const std::string& url);
// cStat and xMotivo among the children of no; EComponenteFiscal (5017) without a cStat. onde names
// the element in the message.
int StatusDe(pugi::xml_node no, const std::string& onde, const std::string& url, std::string& Msg);
void ValidaAmbiente(int Ambiente); // 1 or 2, else EComponenteFiscal (5001)

// A reply, or a document cut out of one, within TClienteSoap::kTamanhoMaximo; EComponenteFiscal
// (5017) otherwise. onde names the URL in the message, " (url)".
void VerificaTamanho(const std::string& resposta, const std::string& onde);
// A reply parsed with pugi::parse_doctype holds no DOCTYPE and nests no deeper than
// TClienteSoap::kProfundidadeMaxima; EComponenteFiscal (5017) otherwise. Walks without recursion.
void VerificaEstrutura(const pugi::xml_document& doc, const std::string& onde);

// The bytes of elemento inside texto (the text its document was parsed from), with the namespace
// declarations it borrows from its ancestors added to its start tag, so it stands alone; empty
// when it cannot be cut out.
std::string ElementoIsolado(const std::string& texto, pugi::xml_node elemento);
// Where the start tag beginning at inicio ('<') ends, one past its '>'; npos when it does not.
std::size_t FimDaMarca(const std::string& s, std::size_t inicio);

// ---- what the sending operations share (ComponenteEmissao.cpp)

std::string NovoIdLote();                          // up to 15 digits, never the same twice in a run
std::string SemDeclaracao(const std::string& xml); // without byte order mark and XML declaration
// A request checked against its official schema before it leaves: EComponenteFiscal (5001) with
// the first errors when invalid. documento names it in the message.
void ValidaPedido(const std::string& xml, const char* esquema, const char* documento);
// xml signed at elemento (position 17), without XML declaration; EComponenteFiscal (5001) when it
// cannot be signed.
std::string Assinado(const std::string& xml, const char* elemento, const std::string& Certificado);
// Posts dados to the service with the certificate text; the reply document, as TClienteSoap::Chama.
std::string Envia(const std::string& url, const char* servico, const char* metodo, const std::string& dados,
                  const std::string& Certificado);

// ---- the replies of the sending operations, read apart from the sending (and fuzzed so)
// The authorisation reply to lote (whose parsed root is enviNFe): the batch's cStat, or the first
// protNFe's when statusDoProtocolo, with its protocol and the nfeProc of the NFe it answers.
int LeAutorizacao(const std::string& lote, pugi::xml_node enviNFe, const std::string& MsgRetWS,
                  const std::string& url, bool statusDoProtocolo, std::string& Msg, std::string& Protocolo,
                  std::string& DataHoraRecebimento, std::string& XmlProc);
// The event reply (retEnvEvento) to the signed envEvento MsgDados; the procEventoNFe when registered.
int LeRetornoEvento(const std::string& MsgDados, const std::string& MsgRetWS, const std::string& url,
                    std::string& Msg, std::string& ProtocoloEvento, std::string& DataHoraRegistro,
                    std::string& XmlEvento);
// The reply (retInutNFe) to the signed inutNFe MsgDados; the procInutNFe when granted (102).
int LeRetornoInutilizacao(const std::string& MsgDados, const std::string& MsgRetWS, const std::string& url,
                          std::string& Msg, std::string& XmlProc);
// ---- positions in files of their own, same arguments as IComponenteFiscal

int InutilizaNumeracao(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                       const std::string& Versao, const std::string& CodigoUF, const std::string& Ano,
                       const std::string& CNPJ, const std::string& Modelo, const std::string& Serie,
                       const std::string& NumeroInicial, const std::string& NumeroFinal,
                       const std::string& Justificativa, std::string& MsgDados, std::string& MsgRetWS,
                       std::string& Msg, std::string& XmlProc);
int AssinaXml(const std::string& Xml, const std::string& Elemento, const std::string& Certificado,
              std::string& XmlAssinado, std::string& Msg);
int GeraChave(const std::string& CodigoUF, const std::string& Ano, const std::string& Mes,
              const std::string& CNPJ, const std::string& Modelo, const std::string& Serie,
              const std::string& Numero, const std::string& TipoEmissao, const std::string& FraseSeguranca,
              std::string& CodigoNumerico, std::string& Chave, std::string& Msg);
int CancelaNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
               const std::string& Versao, const std::string& ChaveNFe, const std::string& Protocolo,
               const std::string& Justificativa, const std::string& DataHoraEvento, std::string& MsgDados,
               std::string& MsgRetWS, std::string& Msg, std::string& ProtocoloEvento,
               std::string& DataHoraRegistro, std::string& XmlEvento);
int EnviaNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
             const std::string& Versao, const std::string& Xml, std::string& MsgDados, std::string& MsgRetWS,
             std::string& Msg, std::string& Protocolo, std::string& DataHoraRecebimento,
             std::string& XmlProc);
int EnviaLoteNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                 const std::string& Versao, const std::string& Lote, std::string& MsgDados,
                 std::string& MsgRetWS, std::string& Msg, std::string& Protocolo,
                 std::string& DataHoraRecebimento, std::string& XmlProc);
int GeraTextoComToken(const std::string& Xml, const std::string& Certificado, const std::string& IdToken,
                      const std::string& Csc, const std::string& VersaoQrCode, const std::string& UrlQrCode,
                      const std::string& InfNFeSupl, std::string& Texto, std::string& Msg);

} // namespace trondel::componente
