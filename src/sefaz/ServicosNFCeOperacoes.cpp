// The NFC-e service's operations that talk to the authority, and the documents they read or build.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <pugixml.hpp>

#include "framework/BaseHelper.h"
#include "framework/Exceptions.h"
#include "framework/TextHelpers.h"
#include "sefaz/LimiteConsultas.h"
#include "sefaz/NFeUtilHelper.h"
#include "sefaz/ServicosNFCe.h"
#include "sefaz/ServicosNFCeFlexDocs.h"

namespace trondel {

namespace {

// The same layout value as in ServicosNFCeFlexDocs.cpp, kept as a separate constant here.
const char* const kLeiaute = "3.10";
// The namespace written on the lot, consSitNFe and procInutNFe documents built below.
const char* const kNFe = "http://www.portalfiscal.inf.br/nfe";

// Element names are matched without their prefix: replies come with and without one.
std::string Local(const char* nome) {
    // Keeps what follows the first colon, so "nfe:cStat" gives "cStat" and a name without a colon
    // is kept whole.
    const char* p = std::strchr(nome, ':');
    return p ? p + 1 : nome;
}

// Returns the first element child with that local name, skipping text and other nodes. It returns
// a null node when there is none, and a null pai gives a null node too, so lookups can be chained
// without checks.
pugi::xml_node Filho(pugi::xml_node pai, const char* local) {
    for (auto n : pai.children())
        if (n.type() == pugi::node_element && Local(n.name()) == local)
            return n;
    return {};
}

pugi::xml_node Caminho(pugi::xml_node no, std::initializer_list<const char*> locais) {
    // Each step searches direct children only; once a step finds nothing, the node stays null to
    // the end.
    for (const char* local : locais)
        no = Filho(no, local);
    return no;
}

pugi::xml_node Descendente(pugi::xml_node no, const char* local) {
    // Searches every element below no in document order and returns the first match, however deep.
    return no.find_node(
        [local](pugi::xml_node n) { return n.type() == pugi::node_element && Local(n.name()) == local; });
}

std::string Texto(pugi::xml_node pai, const char* local) {
    // A missing element, or a null parent, gives an empty string, so callers test for emptiness
    // rather than for presence.
    return Filho(pai, local).child_value();
}

bool Carregar(pugi::xml_document& doc, const std::string& xml) {
    // Parses with pugixml's default options; the parse result converts to true only on success.
    return doc.load_buffer(xml.data(), xml.size());
}

// The request the caller gave, whose root must be `raiz`: anything else is the caller's mistake.
pugi::xml_node Pedido(pugi::xml_document& doc, const std::string& xml, const char* raiz) {
    // An unreadable text and a wrong root raise the same exception. The root's prefix is ignored,
    // as for every element here.
    if (!Carregar(doc, xml) || Local(doc.document_element().name()) != raiz)
        throw Exception(std::string("Pedido inválido: esperado um documento ") + raiz + " legível.");
    return doc.document_element();
}

int Ambiente(const std::string& tpAmb) {
    // Anything but 1 or 2 is refused by the component as not sent.
    return StrToIntDef(tpAmb, 0);
}

// enviNFe "3.10" around the document from its first "<NFe" on; idLote "21" (NFC-e) or "11", the
// series in 3 digits and the number in 9, read from the document.
std::string LoteNFCe(const std::string& Xml, bool Sincrono) {
    pugi::xml_document doc;
    // When the text is unreadable, ide stays null and the three fields below come out empty, so
    // the check further down raises.
    const pugi::xml_node ide = Carregar(doc, Xml) ? Descendente(doc, "ide") : pugi::xml_node();
    const std::string modelo = Texto(ide, "mod"), serie = Texto(ide, "serie"), numero = Texto(ide, "nNF");
    // A plain text search: everything before the first "<NFe", an enclosing enviNFe start tag
    // included, is dropped.
    const size_t inicio = Xml.find("<NFe");
    auto digitos = [](const std::string& s, size_t max) {
        // True only for 1 to max characters that are all digits, which also keeps std::stoi and
        // std::stoll below from throwing.
        return !s.empty() && s.size() <= max && SomenteNumeros(s) == s;
    };
    if (inicio == std::string::npos || !digitos(serie, 3) || !digitos(numero, 9))
        throw Exception("Documento inválido para o lote: sem NFe com série e número legíveis.");
    std::string nfe = Xml.substr(inicio);
    const std::string fechamento = "</enviNFe>";
    // Removes every enviNFe closing tag, so a document that was already wrapped does not end up
    // closed twice inside the new wrapper.
    for (size_t p; (p = nfe.find(fechamento)) != std::string::npos;)
        nfe.erase(p, fechamento.size());
    char idLote[32];
    // For mod "65", serie "1" and nNF "123" this gives "21" + "001" + "000000123" =
    // "21001000000123". The longest id is 14 characters, well within the buffer.
    std::snprintf(idLote, sizeof idLote, "%s%03d%09lld", modelo == "65" ? "21" : "11", std::stoi(serie),
                  std::stoll(numero));
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?><enviNFe xmlns=\"") + kNFe +
           "\" versao=\"3.10\"><idLote>" + idLote + "</idLote><indSinc>" + (Sincrono ? "1" : "0") +
           "</indSinc>" + nfe + "</enviNFe>";
}

} // namespace

int64_t TempoEnvio(std::chrono::steady_clock::time_point Inicio, std::chrono::steady_clock::time_point Fim) {
    using namespace std::chrono;
    // An end before the start (a clock set back) counts as the start itself.
    if (Fim < Inicio)
        Fim = Inicio;
    // duration_cast truncates, so 0.4 ms gives 0 and then 1 after the max, while 250.7 ms gives
    // 250.
    return std::max<int64_t>(duration_cast<milliseconds>(Fim - Inicio).count(), 1);
}

std::string PedidoConsultaSituacao(int Ambiente, const std::string& Chave) {
    // Only the key is escaped; the environment is written as a plain integer. This request says
    // versao 4.00, while the documents built elsewhere here say 3.10.
    return std::string("<consSitNFe xmlns=\"") + kNFe + "\" versao=\"4.00\"><tpAmb>" +
           std::to_string(Ambiente) + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" +
           TBaseHelper::EscapeXML(Chave) + "</chNFe></consSitNFe>";
}

bool LerSituacaoNFe(const std::string& RetConsSitNFe, const std::string& Chave, int Ambiente,
                    TSituacaoNFe& Situacao) {
    pugi::xml_document doc;
    // An unreadable text leaves Situacao untouched and gives false.
    if (!Carregar(doc, RetConsSitNFe))
        return false;
    const pugi::xml_node raiz = doc.document_element();
    const std::string cStat = Texto(raiz, "cStat");
    // The cStat must be 1 to 4 digits, so std::stoi below can neither throw nor overflow.
    if (Local(raiz.name()) != "retConsSitNFe" || cStat.empty() || cStat.size() > 4 ||
        SomenteNumeros(cStat) != cStat)
        return false;
    // Cleared so that nothing from a previous reading survives into this one.
    Situacao = {};
    Situacao.Status = std::stoi(cStat);
    Situacao.Motivo = Texto(raiz, "xMotivo");
    // protNFe/infProt must sit directly under the root; when it is absent, the protocol, date and
    // digest stay empty.
    const pugi::xml_node infProt = Caminho(raiz, {"protNFe", "infProt"});
    Situacao.Protocolo = Texto(infProt, "nProt");
    Situacao.DataHora = Texto(infProt, "dhRecbto");
    Situacao.DigestValue = Texto(infProt, "digVal");
    std::string evento, nProt, dhRegEvento, motivo;
    // The helper parses the whole reply again and checks it against the key and environment asked.
    Situacao.Cancelada = TNFeUtilHelper::ExtrairEventoCancelamento(RetConsSitNFe, Chave, Ambiente, evento,
                                                                   nProt, dhRegEvento, motivo);
    if (Situacao.Cancelada) {
        Situacao.Protocolo = nProt;
        Situacao.DataHora = dhRegEvento;
    } else if (motivo != TNFeUtilHelper::SemEventoCancelamento || Situacao.Status == 101 ||
               Situacao.Status == 151 || Situacao.Status == 155) {
        Situacao.Recusa = motivo;
    }
    return true;
}

std::string ProcInutNFe(const std::string& Pedido, const std::string& Resposta) {
    size_t ini = Pedido.find("<inutNFe");
    // Accepts a match only when a space or '>' follows the eight characters of "<inutNFe", so a
    // longer element name starting the same way is skipped.
    while (ini != std::string::npos && Pedido.find_first_of(" >", ini) != ini + 8)
        ini = Pedido.find("<inutNFe", ini + 1);
    const std::string fechamento = "</inutNFe>";
    // The closing tag is searched only after the accepted start; without a start the end stays
    // npos.
    const size_t fim = ini == std::string::npos ? ini : Pedido.find(fechamento, ini);
    // The reply as a child: without its declaration.
    std::string resposta = Resposta;
    // Three marker bytes at the very start are dropped, so the declaration test below sees "<?xml"
    // first.
    if (resposta.rfind("\xEF\xBB\xBF", 0) == 0)
        resposta.erase(0, 3);
    if (resposta.rfind("<?xml", 0) == 0) {
        const size_t p = resposta.find("?>");
        // An unterminated declaration erases the whole reply, which then falls back to returning
        // Resposta unchanged.
        resposta.erase(0, p == std::string::npos ? resposta.size() : p + 2);
    }
    // Drops anything before the first '<', such as whitespace; a reply with no '<' at all becomes
    // empty.
    resposta.erase(0, std::min(resposta.find('<'), resposta.size()));
    // Without a complete inutNFe in the request, or with nothing left of the reply, the original
    // reply is returned as it came, declaration included.
    if (fim == std::string::npos || resposta.empty())
        return Resposta;
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procInutNFe xmlns=\"") + kNFe +
           "\" versao=\"3.10\">" + Pedido.substr(ini, fim + fechamento.size() - ini) + resposta +
           "</procInutNFe>";
}

IRetornoEmissaoFiscalEnvioDocumentoPtr TServicosNFCeFlexDocs::Enviar(const std::string& Documento,
                                                                     bool Lote) {
    // The certificate and environment are read before the timer starts and outside the try, so a
    // missing configuration raises instead of becoming a result.
    const std::string certificado = Configuracao().GetCertificado();
    const int ambiente = AmbienteConfigurado();
    int status = 0;
    std::string dados, resposta, mensagem, protocolo, dhRecbto, proc;
    const auto inicio = std::chrono::steady_clock::now();
    try {
        status =
            Lote ? FComponente->EnviaLoteNFe(Configuracao().GetSiglaWS(), ambiente, certificado, kLeiaute,
                                             Documento, dados, resposta, mensagem, protocolo, dhRecbto, proc)
                 : FComponente->EnviaNFe(Configuracao().GetSiglaWS(), ambiente, certificado, kLeiaute,
                                         Documento, dados, resposta, mensagem, protocolo, dhRecbto, proc);
    } catch (const EComponenteFiscal& e) {
        status = e.Codigo();
        mensagem = e.what();
    }
    const auto fim = std::chrono::steady_clock::now();
    // Only a batch with status 104 is re-read. If infProt has no cStat of 1 to 4 digits, the
    // status stays 104 with the component's message.
    if (Lote && status == 104) {
        // A processed batch: what counts is the document's own answer.
        pugi::xml_document doc;
        const pugi::xml_node infProt =
            Carregar(doc, resposta) ? Descendente(doc, "infProt") : pugi::xml_node();
        const std::string cStat = Texto(infProt, "cStat");
        if (!cStat.empty() && cStat.size() <= 4 && SomenteNumeros(cStat) == cStat) {
            status = std::stoi(cStat);
            mensagem = Texto(infProt, "xMotivo");
        }
    }
    // The processed document is returned only when the final status is 100 and the component
    // produced one. For example, a batch 104 whose infProt says 100 returns proc; any other case
    // returns the raw reply.
    const std::string xmlRetorno = status == 100 && !proc.empty() ? proc : resposta;
    IRetornoEmissaoFiscalEnvioDocumentoPtr r;
    TRetornoEmissaoFiscalFactory::CriarRetornoEnvioDocumento(status, mensagem, xmlRetorno, Documento,
                                                             xmlRetorno, protocolo, dhRecbto, resposta,
                                                             TempoEnvio(inicio, fim), false, r);
    return r;
}

IRetornoEmissaoFiscalEnvioDocumentoPtr TServicosNFCeFlexDocs::EnviarNFCe(const std::string& Xml) {
    // The document is sent as given, with no lot wrapper.
    return Enviar(Xml, false);
}

IRetornoEmissaoFiscalEnvioDocumentoPtr TServicosNFCeFlexDocs::EnviarLoteNFCe(const std::string& Xml) {
    // LoteNFCe raises before anything is sent when the document has no readable series and number.
    // The lot is always built as synchronous.
    return Enviar(LoteNFCe(Xml, true), true);
}

IRetornoEmissaoFiscalCancDocumentoPtr TServicosNFCeFlexDocs::CancelarNFCe(const std::string& Xml) {
    pugi::xml_document doc;
    const pugi::xml_node infEvento = Caminho(Pedido(doc, Xml, "envEvento"), {"evento", "infEvento"});
    if (!infEvento)
        throw Exception("Pedido inválido: envEvento sem evento/infEvento.");
    const int ambiente = Ambiente(Texto(infEvento, "tpAmb"));
    const std::string chave = Texto(infEvento, "chNFe"), dhEvento = Texto(infEvento, "dhEvento");
    // nProt and xJust are searched at any depth below infEvento, while tpAmb, chNFe and dhEvento
    // must be its direct children.
    const std::string nProt = Descendente(infEvento, "nProt").child_value();
    const std::string xJust = Descendente(infEvento, "xJust").child_value();
    const std::string certificado = Configuracao().GetCertificado();

    int status = 0;
    std::string dados, resposta, mensagem, protocolo, dhRegEvento, evento;
    try {
        status = FComponente->CancelaNFe(Configuracao().GetSiglaWS(), ambiente, certificado, kLeiaute, chave,
                                         nProt, xJust, dhEvento, dados, resposta, mensagem, protocolo,
                                         dhRegEvento, evento);
        // Only an event-less answer triggers the lookup, which goes through the same component. An
        // EComponenteFiscal it raises lands in the catch below.
        if (evento.empty()) {
            // No event came back (already cancelled, say): the authority's record tells.
            std::string p, d, x, m;
            int s = 0;
            // When the lookup proves nothing, CancelaNFe's own status, message and empty event
            // stay as they were. tpAmb 1 or 2 fits uint8_t unchanged.
            if (ConsultarCancelamentoNFCe(static_cast<uint8_t>(ambiente), chave, p, d, x, s, m)) {
                status = s;
                mensagem = m;
                protocolo = p;
                dhRegEvento = d;
                evento = x;
            }
        }
    } catch (const EComponenteFiscal& e) {
        status = e.Codigo();
        mensagem = e.what();
        // The outputs are cleared so that no partial event data from before the failure reaches
        // the result.
        protocolo.clear();
        dhRegEvento.clear();
        evento.clear();
    }
    IRetornoEmissaoFiscalCancDocumentoPtr r;
    TRetornoEmissaoFiscalFactory::CriarRetornoCancDocumento(
        status, mensagem, evento.empty() ? resposta : evento, protocolo, dhRegEvento, evento, false, r);
    return r;
}

IRetornoEmissaoFiscalInutDocumentoPtr TServicosNFCeFlexDocs::InutilizarNumeracao(const std::string& Xml) {
    pugi::xml_document doc;
    // infInut must be a direct child of the root; its fields are passed to the component as text,
    // and a missing one is passed empty.
    const pugi::xml_node inf = Filho(Pedido(doc, Xml, "inutNFe"), "infInut");
    if (!inf)
        throw Exception("Pedido inválido: inutNFe sem infInut.");
    const std::string certificado = Configuracao().GetCertificado();

    int status = 0;
    std::string dados, resposta, mensagem, proc;
    try {
        status = FComponente->InutilizaNumeracao(
            Configuracao().GetSiglaWS(), Ambiente(Texto(inf, "tpAmb")), certificado, kLeiaute,
            Texto(inf, "cUF"), Texto(inf, "ano"), Texto(inf, "CNPJ"), Texto(inf, "mod"), Texto(inf, "serie"),
            Texto(inf, "nNFIni"), Texto(inf, "nNFFin"), Texto(inf, "xJust"), dados, resposta, mensagem, proc);
    } catch (const EComponenteFiscal& e) {
        IRetornoEmissaoFiscalInutDocumentoPtr r;
        // Returns at once with the error code, its message and whatever reply had been written,
        // with no protocol or date.
        TRetornoEmissaoFiscalFactory::CriarRetornoInutDocumento(e.Codigo(), e.what(), resposta, "", "", false,
                                                                r);
        return r;
    }
    // 563: the range was voided before; the request as sent and this reply make its record.
    const std::string documento = status == 102 && !proc.empty() ? proc
                                  : status == 563                ? ProcInutNFe(dados, resposta)
                                                                 : resposta;
    pugi::xml_document lido;
    // retInutNFe is searched at any depth, so the protocol is found whether documento is a
    // procInutNFe or the bare reply.
    pugi::xml_node retInut = Carregar(lido, documento) ? Descendente(lido, "retInutNFe") : pugi::xml_node();
    const pugi::xml_node infInut = Filho(retInut, "infInut");
    IRetornoEmissaoFiscalInutDocumentoPtr r;
    TRetornoEmissaoFiscalFactory::CriarRetornoInutDocumento(
        status, mensagem, documento, Texto(infInut, "nProt"), Texto(infInut, "dhRecbto"), false, r);
    return r;
}

IRetornoEmissaoFiscalConsDocumentoPtr TServicosNFCeFlexDocs::ConsultarSituacao(const std::string& Xml) {
    pugi::xml_document doc;
    // chNFe and tpAmb are read as direct children of the consSitNFe root.
    const pugi::xml_node raiz = Pedido(doc, Xml, "consSitNFe");
    const std::string chave = Texto(raiz, "chNFe");
    const int ambiente = Ambiente(Texto(raiz, "tpAmb"));
    const std::string certificado = Configuracao().GetCertificado();

    int status = 0;
    std::string dados, resposta, mensagem;
    TSituacaoNFe situacao;
    try {
        // A query the limit holds back (EConsultaAdiada) was not sent: it is raised.
        status = FComponente->ConsultaNFe(Configuracao().GetSiglaWS(), ambiente, certificado, kLeiaute, dados,
                                          resposta, mensagem, chave, "", "", "");
        // When the reply cannot be read, situacao keeps its empty fields, and the result then
        // carries only the component's status, message and reply.
        LerSituacaoNFe(resposta, chave, ambiente, situacao);
    } catch (const EComponenteFiscal& e) {
        status = e.Codigo();
        mensagem = e.what();
    }
    IRetornoEmissaoFiscalConsDocumentoPtr r;
    // The status reported is the component's return value, not the reply's cStat stored in
    // situacao.
    TRetornoEmissaoFiscalFactory::CriarRetornoConsDocumento(status, mensagem, resposta, chave,
                                                            situacao.Protocolo, situacao.DataHora,
                                                            situacao.DigestValue, false, r);
    return r;
}

} // namespace trondel
