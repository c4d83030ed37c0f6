/*
 * Checks an XML document against one of the schemas built into the program and returns its errors
 * as text. A schema is compiled once per name and kept for the whole run, in a cache whose mutex
 * also serialises compilation. While compiling, a process-wide entity loader serves includes and
 * imports only from the built-in files, and the previous loader is put back afterwards. Each
 * document is parsed with DOCTYPE refused, then validated. Errors from parsing and validation go
 * into one Erros collector.
 */
#include "sefaz/esquemas/ValidacaoXml.h"

#include "sefaz/esquemas/EsquemasEmbutidos.h"
#include "sefaz/esquemas/LeituraXml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace trondel {

namespace {

// At most this many messages are kept in the text; the rest are only counted. For example, 8
// errors give 5 lines plus "(mais 3 erros)".
constexpr int kMaxErros = 5;

// Linear search by exact file name; nullptr when no built-in schema has that name.
const TEsquemaEmbutido* Embutido(const std::string& nome) {
    for (size_t i = 0; i < QtdeEsquemasEmbutidos; ++i)
        if (nome == EsquemasEmbutidos[i].Nome)
            return &EsquemasEmbutidos[i];
    return nullptr;
}

// While this thread parses a schema, includes and imports come from memory and nothing else loads.
thread_local bool tLendoEsquema = false;
// Atomic because it is stored while a schema compiles, but read by CarregarEmbutido on any thread
// that loads an external entity at any time.
std::atomic<xmlExternalEntityLoader> gCarregadorAnterior{nullptr};

// On a thread that is not compiling a schema, it defers to the previous loader, or refuses when
// there was none. Otherwise only the last path component is looked up, so "a/b/c.xsd" finds
// "c.xsd", and anything not built in gets nullptr.
xmlParserInputPtr CarregarEmbutido(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
    if (!tLendoEsquema) {
        xmlExternalEntityLoader anterior = gCarregadorAnterior.load();
        return anterior ? anterior(url, id, ctxt) : nullptr;
    }
    if (!url)
        return nullptr;
    // libxml2 may hand over the name made absolute; the includes all name a plain file
    const char* barra = std::strrchr(url, '/');
    const TEsquemaEmbutido* e = Embutido(barra ? barra + 1 : url);
    if (!e)
        return nullptr;
    xmlParserInputBufferPtr buf = xmlParserInputBufferCreateMem(
        reinterpret_cast<const char*>(e->Dados), static_cast<int>(e->Tamanho), XML_CHAR_ENCODING_NONE);
    if (!buf)
        return nullptr;
    xmlParserInputPtr entrada = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
    // The buffer is freed here because no input stream was made from it.
    if (!entrada) {
        xmlFreeParserInputBuffer(buf);
        return nullptr;
    }
    // The stream carries the built-in file name, so messages and later lookups see that name.
    entrada->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(e->Nome)));
    return entrada;
}

struct Erros {
    std::string texto;
    int quantos = 0;
};

// Warnings are neither counted nor kept. The count is raised before the limit test, so errors past
// kMaxErros are still counted for the "(mais N erros)" line. Trailing spaces and line breaks are
// cut before the message is added as "linha N: ...".
void Coletar(void* dados, xmlErrorPtr erro) {
    auto* erros = static_cast<Erros*>(dados);
    if (!erro || erro->level == XML_ERR_WARNING || ++erros->quantos > kMaxErros)
        return;
    std::string msg = erro->message ? erro->message : "erro desconhecido";
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' '))
        msg.pop_back();
    if (!erros->texto.empty())
        erros->texto += '\n';
    erros->texto += "linha " + std::to_string(erro->line) + ": " + msg;
}

// The document parser reports through its SAX handler, whose user data is the parser itself.
void ColetarDoParser(void* ctxt, xmlErrorPtr erro) {
    // _private holds the Erros set up in ErrosEsquema.
    Coletar(static_cast<xmlParserCtxtPtr>(ctxt)->_private, erro);
}

struct Cache {
    std::mutex mutex;
    std::map<std::string, xmlSchemaPtr> esquemas; // kept for the whole run
};

Cache& CacheEsquemas() {
    static Cache* c = new Cache; // never destroyed: threads may validate while the program ends
    return *c;
}

// Runs under the cache mutex, so one compilation at a time swaps and restores the global loader
// and the save/restore pairs never interleave. On failure it throws with the collected errors, and
// nothing is cached.
xmlSchemaPtr Compilar(const TEsquemaEmbutido& e) {
    xmlSchemaParserCtxtPtr pctxt =
        xmlSchemaNewMemParserCtxt(reinterpret_cast<const char*>(e.Dados), static_cast<int>(e.Tamanho));
    if (!pctxt)
        throw std::runtime_error("sem memória para o esquema " + std::string(e.Nome));
    Erros erros;
    xmlSchemaSetParserStructuredErrors(pctxt, Coletar, &erros);
    // the loader is process-wide: ours only while compiling, the previous one back right after
    gCarregadorAnterior = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(CarregarEmbutido);
    tLendoEsquema = true;
    xmlSchemaPtr esquema = xmlSchemaParse(pctxt);
    tLendoEsquema = false;
    xmlSetExternalEntityLoader(gCarregadorAnterior.load());
    xmlSchemaFreeParserCtxt(pctxt);
    if (!esquema)
        throw std::runtime_error("esquema embutido inválido " + std::string(e.Nome) + ":\n" + erros.texto);
    return esquema;
}

xmlSchemaPtr EsquemaCompilado(const std::string& nome) {
    static std::once_flag iniciado;
    // libxml2 is initialised once, before the first schema is used.
    std::call_once(iniciado, [] { xmlInitParser(); });
    const TEsquemaEmbutido* e = Embutido(nome);
    if (!e)
        throw std::invalid_argument("esquema desconhecido: " + nome);
    Cache& c = CacheEsquemas();
    // Lookup and compilation share the lock, so callers asking for a schema that is still
    // compiling wait for it. A failed compilation throws before emplace, so the next call tries
    // again.
    std::lock_guard lock(c.mutex);
    auto it = c.esquemas.find(nome);
    if (it == c.esquemas.end())
        it = c.esquemas.emplace(nome, Compilar(*e)).first;
    return it->second;
}

} // namespace

std::string ErrosEsquema(const std::string& Xml, const std::string& Nome) {
    xmlSchemaPtr esquema = EsquemaCompilado(Nome);
    // The authority takes at most 500 KB in a message: nothing checked here comes near this.
    constexpr size_t kTamanhoMaximo = size_t(4) << 20;
    if (Xml.size() > kTamanhoMaximo)
        return "linha 1: documento grande demais (" + std::to_string(Xml.size() >> 20) + " MiB, além de " +
               std::to_string(kTamanhoMaximo >> 20) + " MiB)";
    Erros erros;

    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(xmlNewParserCtxt(),
                                                                        xmlFreeParserCtxt);
    if (!parser)
        throw std::bad_alloc();
    // Parser errors reach the same collector as validation errors.
    parser->_private = &erros;
    parser->sax->serror = ColetarDoParser;
    RecusaDoctype(parser.get());
    // no network, no entity expansion, no DTD, line numbers past 65535
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlCtxtReadMemory(parser.get(), Xml.data(), static_cast<int>(Xml.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_BIG_LINES),
        xmlFreeDoc);
    // A refused DOCTYPE also yields no document, so it is told apart before the generic parse
    // error.
    if (!doc && DoctypeRecusado(parser.get()))
        return "declaração DOCTYPE, que nenhum documento fiscal tem";
    if (!doc)
        return erros.texto.empty() ? "linha 1: documento XML ilegível" : erros.texto;

    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> validacao(
        xmlSchemaNewValidCtxt(esquema), xmlSchemaFreeValidCtxt);
    if (!validacao)
        throw std::bad_alloc();
    xmlSchemaSetValidStructuredErrors(validacao.get(), Coletar, &erros);
    int r = xmlSchemaValidateDoc(validacao.get(), doc.get());
    // A failed validation can report no message. The caller still needs a non-empty text, because
    // empty means valid.
    if (r != 0 && erros.texto.empty())
        return "linha 1: documento não confere com " + Nome;
    if (erros.quantos > kMaxErros)
        erros.texto += "\n(mais " + std::to_string(erros.quantos - kMaxErros) + " erros)";
    return erros.texto;
}

} // namespace trondel
