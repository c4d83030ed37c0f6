#include "Documento.h"

#include <libxml/parser.h>

#include "sefaz/esquemas/LeituraXml.h"

#include <climits>
#include <cstring>

namespace standin {

namespace {

bool Nome(xmlNodePtr no, const char* nome) {
    return no && no->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(no->name), nome) == 0;
}

// As deep as the document, which libxml2 keeps within 256 levels (no XML_PARSE_HUGE).
xmlNodePtr Procurar(xmlNodePtr no, const char* nome) {
    for (; no; no = no->next) {
        if (Nome(no, nome))
            return no;
        if (xmlNodePtr achado = Procurar(no->children, nome))
            return achado;
    }
    return nullptr;
}

struct LiberarParser {
    void operator()(xmlParserCtxtPtr p) const { xmlFreeParserCtxt(p); }
};

void Calar(void*, xmlErrorPtr) {}

} // namespace

Doc LerXml(const std::string& texto) {
    if (texto.size() > static_cast<size_t>(INT_MAX))
        return nullptr;
    std::unique_ptr<xmlParserCtxt, LiberarParser> parser(xmlNewParserCtxt());
    if (!parser)
        return nullptr;
    parser->sax->serror = Calar; // malformed text is answered or refused, not printed
    // No entity is expanded and no DTD read: SOAP 1.2 and the fiscal documents have no DOCTYPE.
    trondel::RecusaDoctype(parser.get());
    return Doc(xmlCtxtReadMemory(parser.get(), texto.data(), static_cast<int>(texto.size()), nullptr, nullptr,
                                 XML_PARSE_NONET));
}

std::optional<Mensagem> MensagemDoCorpo(const std::string& corpo) {
    Doc envelope = LerXml(corpo);
    if (!envelope)
        return std::nullopt;
    xmlNodePtr dados = Procurar(xmlDocGetRootElement(envelope.get()), "nfeDadosMsg");
    xmlNodePtr raiz = dados ? dados->children : nullptr;
    while (raiz && raiz->type != XML_ELEMENT_NODE)
        raiz = raiz->next;
    if (!raiz)
        return std::nullopt;
    Mensagem m;
    m.doc.reset(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr copia = xmlDocCopyNode(raiz, m.doc.get(), 1);
    if (!copia)
        return std::nullopt;
    xmlDocSetRootElement(m.doc.get(), copia);
    xmlChar* texto = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(m.doc.get(), &texto, &tamanho, "UTF-8");
    if (!texto)
        return std::nullopt;
    m.texto.assign(reinterpret_cast<char*>(texto), static_cast<size_t>(tamanho));
    xmlFree(texto);
    return m;
}

xmlNodePtr Filho(xmlNodePtr pai, const char* nome) {
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (Nome(n, nome))
            return n;
    return nullptr;
}

std::vector<xmlNodePtr> Filhos(xmlNodePtr pai, const char* nome) {
    std::vector<xmlNodePtr> v;
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (Nome(n, nome))
            v.push_back(n);
    return v;
}

std::string Texto(xmlNodePtr no) {
    if (!no)
        return {};
    xmlChar* t = xmlNodeGetContent(no);
    std::string s = t ? reinterpret_cast<char*>(t) : "";
    xmlFree(t);
    return s;
}

std::string TextoDe(xmlNodePtr pai, const char* nome) {
    return Texto(Filho(pai, nome));
}

std::string Atributo(xmlNodePtr no, const char* nome) {
    if (!no)
        return {};
    xmlChar* v = xmlGetProp(no, BAD_CAST nome);
    std::string s = v ? reinterpret_cast<char*>(v) : "";
    xmlFree(v);
    return s;
}

std::string XmlDe(xmlNodePtr no) {
    Doc doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr copia = xmlDocCopyNode(no, doc.get(), 1);
    if (!copia)
        return {};
    xmlDocSetRootElement(doc.get(), copia);
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, doc.get(), copia, 0, 0);
    std::string s(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                  static_cast<size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return s;
}

std::string Escapar(const std::string& texto) {
    std::string s;
    for (char c : texto) {
        switch (c) {
        case '<':
            s += "&lt;";
            break;
        case '>':
            s += "&gt;";
            break;
        case '&':
            s += "&amp;";
            break;
        case '"':
            s += "&quot;";
            break;
        default:
            s += c;
        }
    }
    return s;
}

} // namespace standin
