#pragma once

// What the component's operations share, and the operations kept in files of their own
// (ComponenteEmissao.cpp: positions 8, 121, 128, 129; ComponenteDocumentos.cpp: 17, 23, 169).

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
std::string Local(const char* nome); // the name without its prefix
pugi::xml_node FilhoLocal(pugi::xml_node pai, const char* local);
std::string NamespaceRaiz(pugi::xml_node raiz);
// cStat and xMotivo of a reply document whose root is raizEsperada of the NF-e namespace;
// EComponenteFiscal (5017) otherwise.
int LerStatus(const std::string& documento, const char* raizEsperada, const std::string& url,
              std::string& Msg);
void ValidaAmbiente(int Ambiente); // 1 or 2, else EComponenteFiscal (5001)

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
