// Positions 128 and 129: sending signed NF-e for authorisation; what every sending operation shares.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <sstream>

#include "sefaz/ComponenteInterno.h"

#include "framework/BaseHelper.h"
#include "sefaz/Enderecos.h"
#include "sefaz/esquemas/ValidacaoXml.h"

namespace trondel::componente {

std::string NovoIdLote() {
    // Microseconds of the clock, fifteen digits at most, and never the same twice in one run.
    static std::atomic<std::uint64_t> ultimo{0};
    // The wall clock in microseconds since the epoch is the starting candidate. Only the counter
    // below makes the values unique, not the clock.
    const auto agora = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // Taking the value modulo 10^15 keeps it within fifteen digits.
    const std::uint64_t limite = 1000000000000000ull;
    std::uint64_t candidato = static_cast<std::uint64_t>(agora) % limite;
    std::uint64_t anterior = ultimo.load();
    for (;;) {
        // When the clock repeats or goes back, the last value plus one is used instead. If two
        // calls land in the same microsecond and the first returned 1234, the second returns 1235.
        // A wrap to 0 is stored as 0 but handed out as "1".
        const std::uint64_t valor = candidato > anterior ? candidato : (anterior + 1) % limite;
        // On failure compare_exchange_weak reloads anterior, and it may also fail spuriously. The
        // loop then recomputes against the newer value, so concurrent callers never get the same
        // number.
        if (ultimo.compare_exchange_weak(anterior, valor))
            return std::to_string(valor == 0 ? 1 : valor);
    }
}

std::string SemDeclaracao(const std::string& xml) {
    // A UTF-8 byte order mark, then any leading whitespace, is skipped.
    std::size_t i = xml.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    i = xml.find_first_not_of(" \t\r\n", i);
    if (i != std::string::npos && xml.compare(i, 5, "<?xml") == 0) {
        const auto fim = xml.find("?>", i);
        // A declaration without "?>" leaves i at the end of the string, so the result is empty.
        // Whitespace after the declaration is dropped as well. For example, BOM + " <?xml
        // version=\"1.0\"?>\n<a/>" gives "<a/>".
        i = fim == std::string::npos ? xml.size() : xml.find_first_not_of(" \t\r\n", fim + 2);
    }
    // Input that is empty or only whitespace gives an empty string.
    return i == std::string::npos ? std::string() : xml.substr(i);
}

void ValidaPedido(const std::string& xml, const char* esquema, const char* documento) {
    // An empty error text means the document passed the schema, and nothing is thrown.
    const std::string erros = ErrosEsquema(xml, esquema);
    if (erros.empty())
        return;
    // The first lines say enough; each is cut short so no signature or certificate block follows.
    std::istringstream linhas(erros);
    std::string resumo;
    int n = 0;
    // Blank lines are skipped and not counted. The summary therefore holds up to three non-empty
    // lines, each cut to 200 characters plus "...".
    for (std::string linha; n < 3 && std::getline(linhas, linha);) {
        if (linha.empty())
            continue;
        if (linha.size() > 200)
            linha = linha.substr(0, 200) + "...";
        resumo += "\n" + linha;
        ++n;
    }
    // The exception is raised with kNaoEnviado, since the request never went out.
    throw EComponenteFiscal(std::string("O pedido ") + documento + " não segue o esquema " + esquema + ":" +
                                resumo,
                            EComponenteFiscal::kNaoEnviado);
}

std::string Assinado(const std::string& xml, const char* elemento, const std::string& Certificado) {
    std::string assinado, msg;
    // Any status other than kAssigned-to-kAssinado becomes an exception carrying the signer's
    // message.
    if (AssinaXml(xml, elemento, Certificado, assinado, msg) != StatusComponente::kAssinado)
        throw EComponenteFiscal("Não foi possível assinar " + std::string(elemento) + ": " + msg,
                                EComponenteFiscal::kNaoEnviado);
    // Chama takes its data without an XML declaration, so the one the signer emits is stripped
    // here.
    return SemDeclaracao(assinado);
}

std::string Envia(const std::string& url, const char* servico, const char* metodo, const std::string& dados,
                  const std::string& Certificado) {
    // The certificate is read and the transport settings are loaded from the ini on every send, so
    // a changed setting applies from the next request. A failure in LerCertificado propagates as
    // it is.
    const auto certificado = LerCertificado(Certificado);
    return TClienteSoap(TConfigSoap::DoIni()).Chama(url, servico, metodo, dados, certificado);
}

namespace {

const char* const kAutorizacao = "NFeAutorizacao4";
const char* const kMetodoAutorizacao = "nfeAutorizacaoLote";

// The access key of an NFe element, from its infNFe Id ("NFe" + 44 digits); empty without one.
std::string ChaveDaNFe(pugi::xml_node nfe) {
    // Only an Id of exactly 47 characters is used. Its first three characters are dropped, and the
    // remaining 44 must all be digits, otherwise the key is empty.
    const std::string id = FilhoLocal(nfe, "infNFe").attribute("Id").value();
    const std::string chave = id.size() == 47 ? id.substr(3) : "";
    return Digitos(chave, 44) ? chave : "";
}

// The model of the batch's first NFe, for the address: ide/mod, else the key's.
std::string ModeloDoLote(pugi::xml_node enviNFe) {
    const auto nfe = FilhoLocal(enviNFe, "NFe");
    // A missing path yields an empty value rather than failing, so the key is the fallback.
    const std::string mod = FilhoLocal(FilhoLocal(FilhoLocal(nfe, "infNFe"), "ide"), "mod").child_value();
    if (mod == "55" || mod == "65")
        return mod;
    const std::string chave = ChaveDaNFe(nfe);
    // The model sits at offset 20 of the key, after cUF (2), AAMM (4) and CNPJ (14).
    if (!chave.empty())
        return chave.substr(20, 2);
    throw EComponenteFiscal("NF-e sem modelo (ide/mod) no lote", EComponenteFiscal::kNaoEnviado);
}

// Sends the batch (an enviNFe 4.00 without XML declaration) and reads the reply: the batch's cStat,
// and the outputs of the first protNFe with the nfeProc of its NFe.
int Autoriza(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
             const std::string& lote, bool statusDoProtocolo, std::string& MsgDados, std::string& MsgRetWS,
             std::string& Msg, std::string& Protocolo, std::string& DataHoraRecebimento,
             std::string& XmlProc) {
    // MsgDados holds the batch before anything can throw, so the caller always sees what was
    // attempted. The other outputs are cleared.
    MsgDados = lote;
    MsgRetWS.clear();
    Msg.clear();
    Protocolo.clear();
    DataHoraRecebimento.clear();
    XmlProc.clear();

    pugi::xml_document pedido;
    // The batch is parsed only to pick the address and, later, to find the NFe. What is sent is
    // the original bytes of lote.
    if (!pedido.load_buffer(lote.data(), lote.size(), pugi::parse_default, pugi::encoding_utf8))
        throw EComponenteFiscal("O lote de NF-e não é XML válido", EComponenteFiscal::kNaoEnviado);
    const auto enviNFe = pedido.document_element();
    // The order is fixed: resolve the address, validate against the schema, and only then send. A
    // refusal at either of the first two steps means nothing went out.
    const std::string url = TEnderecos::Url(SiglaWS, ModeloDoLote(enviNFe), Ambiente, kAutorizacao);
    ValidaPedido(lote, "enviNFe_v4.00.xsd", "enviNFe");

    // MsgRetWS is assigned before the reply is interpreted, so the caller keeps the raw reply even
    // if LeAutorizacao throws.
    MsgRetWS = Envia(url, kAutorizacao, kMetodoAutorizacao, lote, Certificado);
    return LeAutorizacao(lote, enviNFe, MsgRetWS, url, statusDoProtocolo, Msg, Protocolo, DataHoraRecebimento,
                         XmlProc);
}

} // namespace

// The batch's cStat is the default result. If a protNFe is present, its infProt cStat replaces it
// only when statusDoProtocolo is set. Protocolo and the receipt time are filled in any case.
// XmlProc is built only for a protocol status of 100 or 150.
int LeAutorizacao(const std::string& lote, pugi::xml_node enviNFe, const std::string& MsgRetWS,
                  const std::string& url, bool statusDoProtocolo, std::string& Msg, std::string& Protocolo,
                  std::string& DataHoraRecebimento, std::string& XmlProc) {
    pugi::xml_document resposta;
    const auto ret = RaizDoRetorno(resposta, MsgRetWS, "retEnviNFe", url);
    int status = StatusDe(ret, "retEnviNFe", url, Msg);
    const auto protNFe = FilhoLocal(ret, "protNFe");
    if (!protNFe)
        return status;
    const auto infProt = FilhoLocal(protNFe, "infProt");
    std::string motivo;
    // The protocol's reason goes to its own variable, so Msg keeps the batch's reason when
    // statusDoProtocolo is false.
    const int statusNFe = StatusDe(infProt, "protNFe", url, motivo);
    if (statusDoProtocolo) {
        status = statusNFe;
        Msg = motivo;
    }
    Protocolo = FilhoLocal(infProt, "nProt").child_value();
    DataHoraRecebimento = FilhoLocal(infProt, "dhRecbto").child_value();
    if (statusNFe != 100 && statusNFe != 150)
        return status;

    // The NFe the protocol answers, by its key; a batch of one needs no key.
    const std::string chave = FilhoLocal(infProt, "chNFe").child_value();
    pugi::xml_node nfe, unica;
    int quantas = 0;
    // Every NFe child is counted, and the first one whose key equals chNFe is chosen.
    for (auto n : enviNFe.children())
        if (n.type() == pugi::node_element && Local(n.name()) == "NFe") {
            ++quantas;
            unica = n;
            if (!nfe && ChaveDaNFe(n) == chave)
                nfe = n;
        }
    // A batch of one is matched even when the keys differ or are absent, for example when infNFe
    // has no valid Id.
    if (!nfe && quantas == 1)
        nfe = unica;
    // With several NFe and none matching, the status is returned without XmlProc.
    if (!nfe)
        return status;
    const std::string nfeEnviada = ElementoIsolado(lote, nfe);
    const std::string protocolo = ElementoIsolado(MsgRetWS, protNFe);
    // An empty cut from either text means the reply cannot be read (kRespostaIlegivel), not that
    // the batch was refused.
    if (nfeEnviada.empty() || protocolo.empty())
        throw EComponenteFiscal("Não foi possível separar o protocolo da resposta da SEFAZ (" + url + ")",
                                EComponenteFiscal::kRespostaIlegivel);
    // nfeProc 4.00 holds the NFe as sent, followed by the protocol as received.
    XmlProc = std::string("<nfeProc xmlns=\"") + kNFe + "\" versao=\"4.00\">" + nfeEnviada + protocolo +
              "</nfeProc>";
    return status;
}

int EnviaNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
             const std::string& /*Versao*/, const std::string& Xml, std::string& MsgDados,
             std::string& MsgRetWS, std::string& Msg, std::string& Protocolo,
             std::string& DataHoraRecebimento, std::string& XmlProc) {
    // The environment is checked before the text is scanned.
    ValidaAmbiente(Ambiente);
    // The NFe is taken from its first "<NFe" to its last "</NFe>", whatever surrounds it.
    std::size_t inicio = Xml.find("<NFe");
    // Matches of "<NFe" followed by anything other than ">" or whitespace are skipped, so longer
    // names that start with NFe are passed over. A "<NFe" at the very end stops the loop.
    while (inicio != std::string::npos && inicio + 4 < Xml.size() && Xml[inicio + 4] != '>' &&
           Xml[inicio + 4] != ' ' && Xml[inicio + 4] != '\t' && Xml[inicio + 4] != '\r' &&
           Xml[inicio + 4] != '\n')
        inicio = Xml.find("<NFe", inicio + 4);
    const std::size_t fim = Xml.rfind("</NFe>");
    if (inicio == std::string::npos || fim == std::string::npos || fim < inicio)
        throw EComponenteFiscal("O documento não contém uma NFe", EComponenteFiscal::kNaoEnviado);
    // fim + 6 includes the closing "</NFe>" itself.
    const std::string nfe = Xml.substr(inicio, fim + 6 - inicio);
    // The NFe is wrapped in a new enviNFe 4.00 with a fresh idLote and indSinc 1. Autoriza is then
    // told to report the protocol's status.
    const std::string lote = std::string("<enviNFe xmlns=\"") + kNFe + "\" versao=\"4.00\"><idLote>" +
                             NovoIdLote() + "</idLote><indSinc>1</indSinc>" + nfe + "</enviNFe>";
    return Autoriza(SiglaWS, Ambiente, Certificado, lote, true, MsgDados, MsgRetWS, Msg, Protocolo,
                    DataHoraRecebimento, XmlProc);
}

int EnviaLoteNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                 const std::string& /*Versao*/, const std::string& Lote, std::string& MsgDados,
                 std::string& MsgRetWS, std::string& Msg, std::string& Protocolo,
                 std::string& DataHoraRecebimento, std::string& XmlProc) {
    ValidaAmbiente(Ambiente);
    pugi::xml_document doc;
    const auto raiz = doc.load_buffer(Lote.data(), Lote.size(), pugi::parse_default, pugi::encoding_utf8)
                          ? doc.document_element()
                          : pugi::xml_node();
    // The batch must parse, and its root must have the local name enviNFe in the NF-e namespace,
    // whatever prefix it uses.
    if (!raiz || Local(raiz.name()) != "enviNFe" || NamespaceRaiz(raiz) != kNFe)
        throw EComponenteFiscal("O lote não é um enviNFe da NF-e", EComponenteFiscal::kNaoEnviado);
    // Only the root's start tag is rewritten (its versao is the wire's 4.00); idLote, indSinc and the
    // signed NFe keep their bytes.
    const std::string inteiro = ElementoIsolado(Lote, raiz);
    const std::size_t fimMarca = FimDaMarca(inteiro, 0);
    // An empty cut is refused, and so is a root start tag ending in "/>", which can hold no NFe.
    if (inteiro.empty() || fimMarca == std::string::npos || inteiro[fimMarca - 2] == '/')
        throw EComponenteFiscal("O lote não é um enviNFe da NF-e", EComponenteFiscal::kNaoEnviado);
    // The root's name is kept as written, including any prefix. Its attributes, namespace
    // declarations among them, are copied in order with their values escaped.
    std::string marca = "<" + std::string(raiz.name());
    bool temVersao = false;
    for (auto a : raiz.attributes()) {
        const bool versao = std::string(a.name()) == "versao";
        temVersao = temVersao || versao;
        // versao is forced to 4.00, so versao="3.10" is sent as "4.00". A root without versao gets
        // one appended.
        marca +=
            " " + std::string(a.name()) + "=\"" + TBaseHelper::EscapeXML(versao ? "4.00" : a.value()) + "\"";
    }
    if (!temVersao)
        marca += " versao=\"4.00\"";
    marca += ">";
    // Only the rebuilt start tag is replaced; the rest of the root's bytes follow it unchanged.
    // false makes the result the batch's cStat.
    return Autoriza(SiglaWS, Ambiente, Certificado, marca + inteiro.substr(fimMarca), false, MsgDados,
                    MsgRetWS, Msg, Protocolo, DataHoraRecebimento, XmlProc);
}

} // namespace trondel::componente
