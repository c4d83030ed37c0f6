#pragma once

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct LiberarDoc {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, LiberarDoc>;

inline constexpr const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char* kNsDsig = "http://www.w3.org/2000/09/xmldsig#";

// The document a request carries inside nfeDadosMsg, as a document of its own (the namespaces it
// uses declared on its root, none of the envelope's), and its text for the schema check.
struct Mensagem {
    Doc doc;
    std::string texto;
    xmlNodePtr Raiz() const { return xmlDocGetRootElement(doc.get()); }
};
std::optional<Mensagem> MensagemDoCorpo(const std::string& corpo);

// Any text from outside as a document: no DOCTYPE (none is read), no network, errors kept quiet.
// Empty when it is no well-formed XML.
Doc LerXml(const std::string& texto);

// Children and text by local name, whatever the prefix.
xmlNodePtr Filho(xmlNodePtr pai, const char* nome);
std::vector<xmlNodePtr> Filhos(xmlNodePtr pai, const char* nome);
std::string Texto(xmlNodePtr no);
std::string TextoDe(xmlNodePtr pai, const char* nome); // "" when no such child
std::string Atributo(xmlNodePtr no, const char* nome);
// The element as a document of its own, without XML declaration.
std::string XmlDe(xmlNodePtr no);
std::string Escapar(const std::string& texto);

} // namespace standin
