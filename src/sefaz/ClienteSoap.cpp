/*
 * Sends a request to a tax-authority web service as SOAP 1.2 over HTTPS and gives back the
 * service's result element, cut out of the reply as text. Chama builds the envelope around the
 * caller's XML, checks the branch's PKCS#12 certificate, and has libcurl post it with that
 * certificate, trusting the system roots plus an optional configured PEM chain. Every failure
 * becomes an EComponenteFiscal whose category tells whether the request surely never left, timed
 * out, got no answer or got one that cannot be read. ConteudoResultado then caps the size,
 * converts the reply to UTF-8, parses it with pugixml, rejects DOCTYPE and deep nesting, and
 * follows forma.Retorno below the SOAP Body. The result's original bytes are then cut out, with
 * the namespace declarations it inherited added to its start tag. Process-wide state is limited to
 * a one-time libcurl initialisation and one-time loading of the OpenSSL providers.
 */
#include "sefaz/ClienteSoap.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <cctype>

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <pugixml.hpp>

#include "sefaz/ComponenteFiscal.h"
#include "sefaz/ComponenteInterno.h"
#include "sefaz/Enderecos.h"
#include "framework/TextHelpers.h"
#include "plataforma/Caminhos.h"
#include "plataforma/Processo.h"
#include "plataforma/Rede.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

// Replies are accepted in either SOAP version, while requests are always built as SOAP 1.2.
const char* const kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
const char* const kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

// ---- namespaces by hand: pugixml keeps qualified names as written

std::string Prefixo(const char* nome) {
    // "soap:Body" gives "soap", and a name with no colon gives "", which stands for the default
    // namespace.
    const char* p = std::strchr(nome, ':');
    return p ? std::string(nome, p) : std::string();
}

// "soap:Body" gives "Body".
std::string Local(const char* nome) {
    const char* p = std::strchr(nome, ':');
    return p ? p + 1 : nome;
}

// The URI the prefix ("" for the default namespace) has at node, from its declarations and its ancestors'.
std::string NamespaceEm(pugi::xml_node node, const std::string& prefixo) {
    // The nearest element that declares the prefix wins, so an inner redeclaration shadows an
    // outer one. The walk stops at the document node, and empty means the prefix is bound nowhere.
    const std::string atributo = prefixo.empty() ? "xmlns" : "xmlns:" + prefixo;
    for (; node && node.type() == pugi::node_element; node = node.parent())
        if (const auto a = node.attribute(atributo.c_str()))
            return a.value();
    return {};
}

std::string NamespaceDe(pugi::xml_node elemento) {
    return NamespaceEm(elemento, Prefixo(elemento.name()));
}

// Matching goes by local name and resolved URI, so "s:Body" and "soap12:Body" both match when
// their prefixes are bound to the same namespace.
bool E(pugi::xml_node n, const char* local, const std::string& ns) {
    return n.type() == pugi::node_element && Local(n.name()) == local && NamespaceDe(n) == ns;
}

// Gives pugixml's null node when there is no match, and a null parent has no children, so nested
// calls such as Filho(Filho(...)) stay null instead of failing.
pugi::xml_node Filho(pugi::xml_node pai, const char* local, const std::string& ns) {
    for (auto n : pai.children())
        if (E(n, local, ns))
            return n;
    return {};
}

pugi::xml_node PrimeiroElemento(pugi::xml_node pai) {
    for (auto n : pai.children())
        if (n.type() == pugi::node_element)
            return n;
    return {};
}

// Both the default declaration "xmlns" and prefixed ones "xmlns:p" count.
bool Declaracao(const char* nome) {
    return std::strcmp(nome, "xmlns") == 0 || std::strncmp(nome, "xmlns:", 6) == 0;
}

std::string PrefixoDeclarado(const char* nome) {
    // Called only on names that pass Declaracao, so nome[5] is either the terminator or ':':
    // "xmlns" gives "" and "xmlns:a" gives "a".
    return nome[5] == ':' ? nome + 6 : "";
}

// Prefixes used in the subtree of raiz whose declaration lies outside it, in order of first use.
// Walked without recursion and with the scope's declarations counted by prefix, so neither depth
// nor the number of declarations makes it costly.
std::vector<std::string> Emprestados(pugi::xml_node raiz) {
    // faltam keeps the order of first use, and jaFaltam keeps each prefix from being listed twice.
    std::vector<std::string> faltam;
    std::unordered_set<std::string> jaFaltam;
    // Declarations are counted per prefix rather than flagged, so a prefix declared on raiz and
    // again on a child stays in scope after the child is left (2 drops to 1).
    std::unordered_map<std::string, int> emEscopo;
    auto usa = [&](const std::string& p) {
        // The "xml" prefix is bound by the language itself and never needs a declaration.
        // operator[] creates a zero count for a prefix never seen.
        if (p != "xml" && emEscopo[p] == 0 && jaFaltam.insert(p).second)
            faltam.push_back(p);
    };
    // The element's own declarations are counted first, because they apply to its own name and
    // attributes. Unprefixed attributes belong to no namespace, so only prefixed ones are checked.
    auto entra = [&](pugi::xml_node n) {
        for (auto a : n.attributes())
            if (Declaracao(a.name()))
                ++emEscopo[PrefixoDeclarado(a.name())];
        usa(Prefixo(n.name()));
        for (auto a : n.attributes())
            if (!Declaracao(a.name()) && std::strchr(a.name(), ':'))
                usa(Prefixo(a.name()));
    };
    // Undoes the counts added by entra once the element's whole subtree has been walked.
    auto sai = [&](pugi::xml_node n) {
        for (auto a : n.attributes())
            if (Declaracao(a.name()))
                --emEscopo[PrefixoDeclarado(a.name())];
    };
    // Skips text, comments and processing instructions, which use no prefixes.
    auto elementoDesde = [](pugi::xml_node n) {
        while (n && n.type() != pugi::node_element)
            n = n.next_sibling();
        return n;
    };
    // Preorder walk: go down to the first element child, or else leave finished elements until one
    // has a next sibling. Reaching raiz again ends the walk, so elements after raiz are never
    // visited.
    pugi::xml_node n = raiz;
    entra(n);
    for (;;) {
        if (const auto filho = elementoDesde(n.first_child())) {
            n = filho;
            entra(n);
            continue;
        }
        for (;;) {
            sai(n);
            if (n == raiz)
                return faltam;
            if (const auto irmao = elementoDesde(n.next_sibling())) {
                n = irmao;
                entra(n);
                break;
            }
            n = n.parent();
        }
    }
}

// The value goes between double quotes, so only '&', '<' and '"' have to be escaped.
std::string EscapaAtributo(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
        case '&':
            r += "&amp;";
            break;
        case '<':
            r += "&lt;";
            break;
        case '"':
            r += "&quot;";
            break;
        default:
            r += c;
        }
    }
    return r;
}

// Where the element starting at inicio ('<') ends, one past its '>'. The text is well formed
// (pugixml read it), so tags, comments, CDATA and processing instructions are all there is.
std::size_t FimDoElemento(const std::string& s, std::size_t inicio) {
    // profundidade counts start tags not yet closed, so the first closing tag that brings it back
    // to 0 ends the element.
    int profundidade = 0;
    std::size_t i = inicio;
    // The end is looked for after the whole opener, as the parser does: "<!-->" opens a comment that
    // the next "-->" closes, not one already closed.
    auto pula = [&](const char* fim, std::size_t abertura) {
        // Example: at "<!-- x -->" the search for "-->" starts after "<!--", and i ends just past
        // the closing "-->".
        const auto f = s.find(fim, i + abertura);
        if (f == std::string::npos)
            throw std::runtime_error("marcação sem fim");
        i = f + std::strlen(fim);
    };
    while (i < s.size()) {
        if (s[i] != '<') {
            ++i;
        } else if (s.compare(i, 4, "<!--") == 0) {
            pula("-->", 4);
        } else if (s.compare(i, 9, "<![CDATA[") == 0) {
            pula("]]>", 9);
        } else if (s.compare(i, 2, "<?") == 0) {
            pula("?>", 2);
        } else if (s.compare(i, 2, "</") == 0) {
            // End tags have no attribute values, so the next '>' ends them.
            pula(">", 2);
            if (--profundidade == 0)
                return i;
        } else {
            // FimDaMarca skips quoted attribute values, so a '>' inside a value does not end the
            // tag.
            const std::size_t fim = componente::FimDaMarca(s, i);
            if (fim == std::string::npos)
                break;
            // An empty-element tag ends in "/>": for "<a/>" at 0, fim is 4 and s[2] is '/'.
            const bool vazio = s[fim - 2] == '/';
            i = fim;
            if (!vazio)
                ++profundidade;
            // Only happens when the element itself is an empty-element tag, which then ends right
            // after its own tag.
            if (profundidade == 0)
                return i;
        }
    }
    // Reached when the text ends first, or a tag has no closing '>'. ElementoIsolado turns this
    // into an empty result.
    throw std::runtime_error("elemento sem fim");
}

std::string TextoFalha(pugi::xml_node falha, const std::string& ns) {
    if (ns == kSoap12) {
        if (auto razao = Filho(falha, "Reason", ns))
            if (auto texto = Filho(razao, "Text", ns))
                return texto.child_value();
        return {};
    }
    return falha.child("faultstring").child_value();
}

// The fault text of a reply, empty when it holds no fault.
std::string TextoFalhaDe(const std::string& resposta) {
    // Used on HTTP error bodies. Text that does not parse gives an empty string, and the message
    // then carries the HTTP status alone.
    pugi::xml_document doc;
    if (!doc.load_buffer(resposta.data(), resposta.size(), pugi::parse_default, pugi::encoding_utf8))
        return {};
    const auto envelope = doc.document_element();
    const std::string ns = NamespaceDe(envelope);
    if (const auto falha = Filho(Filho(envelope, "Body", ns), "Fault", ns))
        return TextoFalha(falha, ns);
    return {};
}

// ---- what a reply is written in: the document goes on as UTF-8, whatever cuts events out of it

enum class Codificacao { Utf8, Latin1, Cp1252, Ascii, Outra };

// Compared in lower case, so "ISO-8859-1" and "iso-8859-1" match alike. Names not listed, UTF-16
// among them, fall to Outra.
Codificacao CodificacaoDe(std::string nome) {
    std::transform(nome.begin(), nome.end(), nome.begin(), [](unsigned char c) { return std::tolower(c); });
    if (nome == "utf-8" || nome == "utf8")
        return Codificacao::Utf8;
    if (nome == "iso-8859-1" || nome == "iso8859-1" || nome == "iso_8859-1" || nome == "latin1" ||
        nome == "latin-1")
        return Codificacao::Latin1;
    if (nome == "windows-1252" || nome == "cp1252")
        return Codificacao::Cp1252;
    if (nome == "us-ascii" || nome == "ascii")
        return Codificacao::Ascii;
    return Codificacao::Outra;
}

// Where the encoding named by the XML declaration at the text's start lies, [inicio, fim); both
// npos when there is no declaration or it names none.
void EncodingDeclarado(const std::string& s, std::size_t inicio, std::size_t& valor, std::size_t& fimValor) {
    // Requires "<?xml" followed by whitespace, so "<?xml-stylesheet" is not taken as a
    // declaration. For <?xml version="1.0" encoding='ISO-8859-1'?>, [valor, fimValor) spans
    // ISO-8859-1, and either quote is accepted as long as it closes before "?>".
    valor = fimValor = std::string::npos;
    if (s.compare(inicio, 5, "<?xml") != 0 || inicio + 5 >= s.size() ||
        !std::isspace(static_cast<unsigned char>(s[inicio + 5])))
        return;
    const std::size_t fim = s.find("?>", inicio);
    std::size_t p = s.find("encoding", inicio);
    if (fim == std::string::npos || p == std::string::npos || p > fim)
        return;
    p += 8;
    while (p < fim && std::isspace(static_cast<unsigned char>(s[p])))
        ++p;
    if (p >= fim || s[p] != '=')
        return;
    ++p;
    while (p < fim && std::isspace(static_cast<unsigned char>(s[p])))
        ++p;
    if (p >= fim || (s[p] != '"' && s[p] != '\''))
        return;
    const std::size_t f = s.find(s[p], p + 1);
    if (f == std::string::npos || f > fim)
        return;
    valor = p + 1;
    fimValor = f;
}

// The charset parameter of an HTTP Content-Type, empty when it has none.
std::string CharsetDe(const std::string& tipoConteudo) {
    std::string minusculo = tipoConteudo;
    std::transform(minusculo.begin(), minusculo.end(), minusculo.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The search runs on a lower-case copy, so the name returned is lower case as well.
    std::size_t p = minusculo.find("charset=");
    if (p == std::string::npos)
        return {};
    p += 8;
    std::size_t f = minusculo.find_first_of("; \t", p);
    std::string valor = minusculo.substr(p, f == std::string::npos ? std::string::npos : f - p);
    // Example: "text/xml; charset=\"ISO-8859-1\"" yields "\"iso-8859-1\"", and stripping the
    // quotes leaves iso-8859-1.
    if (valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\''))
        valor = valor.substr(1, valor.size() - 2);
    return valor;
}

// The reply as UTF-8. The encoding is the one its XML declaration names, else the HTTP
// Content-Type's charset, else UTF-8; a single-byte one we know is converted and the declaration
// made to say UTF-8. EComponenteFiscal (5017) for any other encoding and for bytes that are not
// what the encoding says.
std::string EmUtf8(const std::string& resposta, const std::string& tipoConteudo, const std::string& onde) {
    std::size_t inicio = 0;
    std::string nome;
    // A UTF-8 byte order mark fixes the encoding and moves the declaration search past its 3
    // bytes. The mark itself stays in the text returned.
    if (resposta.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        inicio = 3;
        nome = "UTF-8";
    } else if (resposta.compare(0, 2, "\xFE\xFF") == 0 || resposta.compare(0, 2, "\xFF\xFE") == 0) {
        // Named only so that CodificacaoDe rejects it as Outra.
        nome = "UTF-16";
    }
    std::size_t valor = 0, fimValor = 0;
    EncodingDeclarado(resposta, inicio, valor, fimValor);
    // Precedence is byte order mark, then the declaration, then the Content-Type charset.
    if (nome.empty())
        nome =
            valor != std::string::npos ? resposta.substr(valor, fimValor - valor) : CharsetDe(tipoConteudo);
    if (nome.empty())
        nome = "UTF-8";
    const Codificacao codificacao = CodificacaoDe(nome);
    if (codificacao == Codificacao::Outra)
        throw EComponenteFiscal("A resposta da SEFAZ está na codificação " + nome + ", que não é aceita" +
                                    onde,
                                EComponenteFiscal::kRespostaIlegivel);
    if (codificacao == Codificacao::Utf8) {
        // NUL is no XML character either.
        const std::size_t erro = std::min(PrimeiroByteForaDeUtf8(resposta), resposta.find('\0'));
        if (erro != std::string::npos)
            throw EComponenteFiscal("A resposta da SEFAZ não é UTF-8 válido (byte " + std::to_string(erro) +
                                        ")" + onde,
                                    EComponenteFiscal::kRespostaIlegivel);
        // Valid UTF-8 passes through unchanged, declaration and byte order mark included.
        return resposta;
    }

    std::string r;
    // Each byte at or above 0x80 grows into 2 or 3 UTF-8 bytes, so an eighth of extra room is
    // reserved up front.
    r.reserve(resposta.size() + resposta.size() / 8);
    for (std::size_t i = 0; i < resposta.size(); ++i) {
        const auto c = static_cast<unsigned char>(resposta[i]);
        // i jumps to fimValor - 1 so that ++i lands on the closing quote, which is copied as
        // usual. With no declaration valor is npos and never matches.
        if (i == valor) { // the declaration now tells the truth
            r += "UTF-8";
            i = fimValor - 1;
            continue;
        }
        // In Latin-1 the byte is its own code point: 0xE9 becomes U+00E9, written as C3 A9. In
        // ASCII anything at or above 0x80 is rejected, and in CP1252 a byte that CaractereCp1252
        // maps to 0 is rejected.
        char32_t cp = c;
        if (c == 0 || (c >= 0x80 && codificacao == Codificacao::Ascii) ||
            (codificacao == Codificacao::Cp1252 && (cp = CaractereCp1252(c)) == 0))
            throw EComponenteFiscal("A resposta da SEFAZ tem um byte que não é " + nome + " (byte " +
                                        std::to_string(i) + ")" + onde,
                                    EComponenteFiscal::kRespostaIlegivel);
        AcrescentaUtf8(r, cp);
    }
    return r;
}

} // namespace

// No DOCTYPE (the authority never sends one, and the entities it could declare would not survive
// the event being cut out as bytes) and no nesting deeper than any reply has. Walked without
// recursion.
void componente::VerificaEstrutura(const pugi::xml_document& doc, const std::string& onde) {
    // profundidade rises on each step down into a node's children, so top-level nodes sit at 0.
    // The walk covers every node type, not only elements.
    int profundidade = 0;
    for (pugi::xml_node n = doc.first_child(); n;) {
        if (n.type() == pugi::node_doctype)
            throw EComponenteFiscal("A resposta da SEFAZ traz uma declaração DOCTYPE, que a SEFAZ não usa" +
                                        onde,
                                    EComponenteFiscal::kRespostaIlegivel);
        if (const auto filho = n.first_child()) {
            if (++profundidade > TClienteSoap::kProfundidadeMaxima)
                throw EComponenteFiscal("A resposta da SEFAZ tem elementos aninhados em mais de " +
                                            std::to_string(TClienteSoap::kProfundidadeMaxima) + " níveis" +
                                            onde,
                                        EComponenteFiscal::kRespostaIlegivel);
            n = filho;
            continue;
        }
        // Climbs out of finished subtrees. Past the last top-level node n becomes null and the
        // walk ends, so the final decrements no longer matter.
        while (n && !n.next_sibling()) {
            n = n.parent();
            --profundidade;
        }
        if (n)
            n = n.next_sibling();
    }
}

// ConteudoResultado is also reached with text that never went through Acumula, so the cap is
// checked here on the raw bytes, before any conversion can enlarge them. The message turns the cap
// into MiB by shifting 20 bits: a cap of 8388608 reads as 8.
void componente::VerificaTamanho(const std::string& resposta, const std::string& onde) {
    if (resposta.size() > TClienteSoap::kTamanhoMaximo)
        throw EComponenteFiscal("A resposta da SEFAZ passa de " +
                                    std::to_string(TClienteSoap::kTamanhoMaximo >> 20) +
                                    " MiB e foi recusada" + onde,
                                EComponenteFiscal::kRespostaIlegivel);
}

namespace {

// ---- transport

std::once_flag curlIniciado;

// call_once makes curl_global_init run once per process even when several threads call Chama, and
// the providers are loaded before it.
void IniciaCurl() {
    std::call_once(curlIniciado, [] {
        CarregaProvedoresOpenSSL();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

// ok is false when the file does not open or cannot be read. An empty file also reads as failure,
// since inserting a stream buffer that yields no characters sets failbit.
std::string LerTudo(const std::string& caminho, bool& ok) {
    std::ifstream in(Caminho(caminho), std::ios::binary);
    std::ostringstream texto;
    ok = in && (texto << in.rdbuf());
    return ok ? texto.str() : std::string();
}

std::string ArquivoCaSistema() {
    // The environment variable named by OpenSSL (SSL_CERT_FILE) overrides the built-in default
    // path when it is set and not empty.
    if (const auto env = VariavelAmbiente(X509_get_default_cert_file_env()); env && !env->empty())
        return *env;
    return X509_get_default_cert_file();
}

struct TRecebido {
    std::string Texto;
    // Set when Acumula stops at the cap, so that Chama can tell that stop apart from curl's other
    // write errors.
    bool Excedeu = false;
};

// Stops the transfer once the reply passes the cap, so neither memory nor time follow its size.
std::size_t Acumula(char* dados, std::size_t tamanho, std::size_t n, void* destino) {
    auto& recebido = *static_cast<TRecebido*>(destino);
    // Returning fewer bytes than were offered makes libcurl abort the transfer. Example: with the
    // text 10 bytes under the cap, a 16 KiB chunk stops it.
    if (recebido.Texto.size() + tamanho * n > TClienteSoap::kTamanhoMaximo) {
        recebido.Excedeu = true;
        return 0;
    }
    recebido.Texto.append(dados, tamanho * n);
    return tamanho * n;
}

struct LiberaPkcs12 {
    void operator()(PKCS12* p) const { PKCS12_free(p); }
};

// The client certificate opened before curl gets it, so one that does not open is named for what
// it is rather than as a failed handshake. Nothing has gone out yet.
void VerificaCertificado(const TCertificadoCliente& c, const std::string& onde) {
    CarregaProvedoresOpenSSL();
    auto falha = [&](const std::string& causa) {
        ERR_clear_error();
        return EComponenteFiscal("O certificado digital da filial não pôde ser usado: " + causa + onde,
                                 EComponenteFiscal::kNaoEnviado);
    };
    // A read-only BIO over the certificate bytes. It is freed right after d2i_PKCS12_bio has read
    // the structure.
    BIO* bio = BIO_new_mem_buf(c.Pkcs12.data(), static_cast<int>(c.Pkcs12.size()));
    std::unique_ptr<PKCS12, LiberaPkcs12> p12(bio ? d2i_PKCS12_bio(bio, nullptr) : nullptr);
    BIO_free(bio);
    if (!p12)
        throw falha("o arquivo não é PKCS#12 (.pfx)");
    // An empty password may have been written as none at all.
    const char* senha = c.Senha.c_str();
    // PKCS#12 tells an empty password from an absent one. When "" fails the MAC check, a null
    // password is tried, and if it matches, null is also what PKCS12_parse gets.
    if (PKCS12_mac_present(p12.get())) {
        bool confere = PKCS12_verify_mac(p12.get(), senha, static_cast<int>(c.Senha.size())) == 1;
        if (!confere && c.Senha.empty() && PKCS12_verify_mac(p12.get(), nullptr, 0) == 1) {
            confere = true;
            senha = nullptr;
        }
        if (!confere)
            throw falha("senha do certificado inválida");
    }
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    // The error code is read before anything is freed, and the key, certificate and chain are
    // freed before any throw, so no exit path leaks them.
    const bool aberto = PKCS12_parse(p12.get(), senha, &chave, &cert, &cadeia) == 1;
    const unsigned long erro = ERR_peek_last_error();
    const bool completo = chave && cert;
    EVP_PKEY_free(chave);
    X509_free(cert);
    sk_X509_pop_free(cadeia, X509_free);
    if (!aberto) {
        const char* razao = erro ? ERR_reason_error_string(erro) : nullptr;
        throw falha(std::string("o arquivo não abre") + (razao ? " (" + std::string(razao) + ")" : ""));
    }
    if (!completo)
        throw falha("o arquivo não traz o certificado com a sua chave privada");
    // Leaves OpenSSL's per-thread error queue empty, so these checks do not show up as errors in
    // later TLS calls on this thread.
    ERR_clear_error();
}

// "host:porta" of the URL, for messages; empty when it cannot be read.
std::string HostPorta(const std::string& url) {
    std::string r;
    CURLU* u = curl_url();
    char* host = nullptr;
    char* porta = nullptr;
    // CURLU_DEFAULT_PORT fills in the scheme's port, so an https URL with no port gives
    // "host:443". If any step fails r stays empty, and the frees below accept null pointers.
    if (u && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &porta, CURLU_DEFAULT_PORT) == CURLUE_OK)
        r = std::string(host) + ":" + porta;
    curl_free(host);
    curl_free(porta);
    curl_url_cleanup(u);
    return r;
}

// Whether the failure came before any of the request could have left: then the authority never
// saw it. Past the connection and handshake, only a transfer that wrote nothing is sure of it.
bool NadaEnviado(CURLcode codigo, CURL* c) {
    // The listed codes all fail while resolving, connecting or in the TLS handshake, before the
    // request body is written.
    switch (codigo) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
        return true;
    // A timeout can strike at any stage, so it never claims that nothing was sent.
    case CURLE_OPERATION_TIMEDOUT:
        return false;
    default: {
        long enviado = 0;
        // For other codes, only a recorded request size of 0 shows that nothing left.
        return curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &enviado) == CURLE_OK && enviado == 0;
    }
    }
}

struct LiberaCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberaLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Whether curl's text tells of a TLS alert the server sent: with TLS 1.3 a refused client
// certificate arrives after the handshake, as a failed read or write.
bool AlertaTls(const std::string& detalhe) {
    // A plain substring test on curl's error text.
    return detalhe.find("alert") != std::string::npos;
}

// What went wrong, by curl's class of error: each says what happened, not what it resembles.
std::string ErroTransporte(CURLcode codigo, int erroSistema, const std::string& detalhe,
                           const std::string& url) {
    const std::string onde = " (" + url + ")";
    // curl's own detail text, appended after ": " when there is any.
    const std::string mais = detalhe.empty() ? "" : ": " + detalhe;
    const std::string hostPorta = HostPorta(url);
    switch (codigo) {
    case CURLE_OPERATION_TIMEDOUT:
        return "Tempo esgotado esperando a SEFAZ" + onde + mais;
    case CURLE_COULDNT_RESOLVE_HOST:
        // Only the host is named: "h:443" is cut at the last ':' to "h". An empty hostPorta stays
        // empty.
        return "Endereço da SEFAZ não encontrado: nome " + hostPorta.substr(0, hostPorta.rfind(':')) +
               " desconhecido" + onde;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Endereço do proxy não encontrado" + onde + mais;
    case CURLE_PROXY:
        return "O proxy não abriu o caminho até a SEFAZ" + onde + mais;
    case CURLE_COULDNT_CONNECT:
        // ConexaoRecusada decides from the OS error whether the host actively refused the
        // connection or could not be reached at all.
        if (ConexaoRecusada(erroSistema))
            return "Não foi possível conectar à SEFAZ: conexão recusada por " + hostPorta + onde;
        return "Não foi possível conectar à SEFAZ em " + hostPorta + onde + mais;
    case CURLE_INTERFACE_FAILED:
        return "Não foi possível conectar à SEFAZ em " + hostPorta + onde + mais;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "Endereço da SEFAZ sem HTTPS" + onde;
    case CURLE_URL_MALFORMAT:
        return "Endereço da SEFAZ inválido" + onde + mais;
    case CURLE_PEER_FAILED_VERIFICATION:
        // Points the user to the setting that adds the trust chain.
        return "O certificado do servidor da SEFAZ não é confiável" + onde + mais +
               " (a cadeia ICP-Brasil é indicada em [sefaz] cadeia_ca)";
    case CURLE_SSL_CERTPROBLEM:
        return "O certificado digital da filial não pôde ser usado (arquivo inválido ou senha incorreta)" +
               onde;
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
        return "A cadeia de certificados confiáveis não pôde ser lida" + onde + mais;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return "A SEFAZ recusou a conexão segura ou o certificado digital da filial" + onde + mais;
    case CURLE_SEND_ERROR:
    case CURLE_SEND_FAIL_REWIND:
        // Under TLS 1.3 a refused client certificate surfaces here, so an alert in curl's text
        // gets the TLS refusal message rather than a dropped-connection one.
        if (AlertaTls(detalhe))
            return "A SEFAZ recusou a conexão segura ou o certificado digital da filial" + onde + mais;
        return "A conexão com a SEFAZ caiu durante o envio do pedido" + onde + mais;
    case CURLE_GOT_NOTHING:
        return "A SEFAZ fechou a conexão sem responder" + onde + mais;
    case CURLE_RECV_ERROR:
        if (AlertaTls(detalhe))
            return "A SEFAZ recusou a conexão segura ou o certificado digital da filial" + onde + mais;
        return "A resposta da SEFAZ chegou quebrada ou interrompida" + onde + mais;
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return "A resposta da SEFAZ chegou quebrada ou interrompida" + onde + mais;
    case CURLE_OUT_OF_MEMORY:
        return "Memória insuficiente para falar com a SEFAZ" + onde;
    default:
        return "Falha na comunicação com a SEFAZ" + onde + mais;
    }
}

} // namespace

// The function-local static is built once, and thread-safely, on the first call. A provider that
// fails to load stays null and is simply not unloaded.
void CarregaProvedoresOpenSSL() {
    // Unloaded when the program ends, before OpenSSL's own clean-up, so nothing is left behind.
    struct Provedores {
        // Loading one provider by hand turns off the implicit default one, so both are named.
        OSSL_PROVIDER* Padrao = OSSL_PROVIDER_load(nullptr, "default");
        // The legacy provider holds older algorithms, such as RC2, that many .pfx files are
        // encrypted with.
        OSSL_PROVIDER* Legado = OSSL_PROVIDER_load(nullptr, "legacy");
        ~Provedores() {
            if (Legado)
                OSSL_PROVIDER_unload(Legado);
            if (Padrao)
                OSSL_PROVIDER_unload(Padrao);
        }
    };
    static const Provedores provedores;
}

std::string CadeiaConfiavel(const std::string& cadeiaCa, const std::string& ajuste) {
    bool ok = false;
    // An OS root store, when CertificadosRaizSistema gives one, replaces the CA file. A failed
    // read of that file leaves pem empty without raising.
    const auto loja = CertificadosRaizSistema();
    std::string pem = loja ? *loja : LerTudo(ArquivoCaSistema(), ok);
    // Keeps the next certificate block from starting on the same line as the last one.
    if (!pem.empty() && pem.back() != '\n')
        pem += '\n';
    if (!cadeiaCa.empty()) {
        const std::string onde = " (" + ajuste + " em sistema_vek.ini)";
        const std::string extra = LerTudo(cadeiaCa, ok);
        if (!ok)
            throw std::runtime_error("Não foi possível ler a cadeia de certificados " + cadeiaCa + onde);
        // The configured file must be readable and hold at least one PEM certificate. ajuste names
        // the setting in the message.
        if (extra.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
            throw std::runtime_error("A cadeia de certificados " + cadeiaCa + " não contém certificados PEM" +
                                     onde);
        pem += extra;
    }
    return pem;
}

TConfigSoap TConfigSoap::DoIni() {
    TConfigSoap c;
    c.CadeiaCa = CaminhoConfigSefaz("cadeia_ca");
    const std::string limite = TConfigSistemaVEK::LerString("sefaz", "tempo_limite_s", "");
    char* fim = nullptr;
    // Only a whole positive decimal is taken: "45" sets 45, while "45 ", "0" or "abc" keep the
    // default in TConfigSoap.
    const long s = std::strtol(limite.c_str(), &fim, 10);
    if (!limite.empty() && fim && *fim == '\0' && s > 0)
        c.TempoLimiteS = s;
    return c;
}

TClienteSoap::TClienteSoap(TConfigSoap config) : FConfig(std::move(config)) {}

std::string TClienteSoap::NamespaceServico(const std::string& servico) {
    // The service name is appended as written, so "X" gives ".../nfe/wsdl/X".
    return "http://www.portalfiscal.inf.br/nfe/wsdl/" + servico;
}

std::string TClienteSoap::Chama(const std::string& url, const std::string& servico, const std::string& metodo,
                                const std::string& dados, const TCertificadoCliente& certificado,
                                const TFormaSoap& forma) const {
    IniciaCurl();
    const std::string ns = NamespaceServico(servico);
    // With no Operacao, nfeDadosMsg itself declares the service namespace. Otherwise the operation
    // wrapper declares it and nfeDadosMsg inherits it. dados goes in verbatim, so it must be an
    // XML fragment with no declaration of its own.
    const std::string mensagem = forma.Operacao.empty()
                                     ? "<nfeDadosMsg xmlns=\"" + ns + "\">" + dados + "</nfeDadosMsg>"
                                     : "<" + forma.Operacao + " xmlns=\"" + ns + "\"><nfeDadosMsg>" + dados +
                                           "</nfeDadosMsg></" + forma.Operacao + ">";
    const std::string envelope = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
                                 "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                 "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"" +
                                 std::string(kSoap12) + "\"><soap12:Body>" + mensagem +
                                 "</soap12:Body></soap12:Envelope>";
    std::string cadeia;
    try {
        // Configuration errors arrive as runtime_error and are rethrown as EComponenteFiscal with
        // no category argument.
        cadeia = CadeiaConfiavel(FConfig.CadeiaCa, "[sefaz] cadeia_ca");
    } catch (const std::runtime_error& e) {
        throw EComponenteFiscal(e.what());
    }

    std::unique_ptr<CURL, LiberaCurl> curl(curl_easy_init());
    if (!curl)
        throw EComponenteFiscal("Não foi possível iniciar a comunicação com a SEFAZ (" + url + ")");
    std::unique_ptr<curl_slist, LiberaLista> cabecalhos;
    auto acrescenta = [&](const std::string& linha) {
        curl_slist* l = curl_slist_append(cabecalhos.get(), linha.c_str());
        if (!l)
            throw EComponenteFiscal("Memória insuficiente");
        // When the list already exists, append returns the same head, so reset alone would free
        // the list it is taking over. release first hands ownership across instead.
        cabecalhos.release();
        cabecalhos.reset(l);
    };
    acrescenta("Content-Type: application/soap+xml;charset=utf-8;action=\"" + ns + "/" + metodo + "\"");
    // An empty Expect header removes libcurl's "Expect: 100-continue", so the body is sent without
    // waiting for an interim reply.
    acrescenta("Expect:");

    // CURL_BLOB_COPY makes libcurl keep its own copy of the bytes given.
    curl_blob certBlob{const_cast<char*>(certificado.Pkcs12.data()), certificado.Pkcs12.size(),
                       CURL_BLOB_COPY};
    curl_blob caBlob{const_cast<char*>(cadeia.data()), cadeia.size(), CURL_BLOB_COPY};
    // Runs after the envelope is built but before any network activity, so a bad certificate is
    // reported as kNaoEnviado.
    VerificaCertificado(certificado, " (" + url + ")");
    TRecebido recebido;
    char erro[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only https is allowed, so any other scheme fails with CURLE_UNSUPPORTED_PROTOCOL ("sem
    // HTTPS").
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // No signals are used for timeouts, which would be unsafe in a multithreaded process.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Acumula);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &recebido);
    // Stops early when the server announces a larger size. Acumula covers replies that announce no
    // length.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(TClienteSoap::kTamanhoMaximo));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, FConfig.TempoLimiteS);
    // Covers name resolution too: libcurl resolves in a thread of its own (Debian's libcurl4 and the
    // Windows build alike: CURL_VERSION_ASYNCHDNS), so the limit holds without signals.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, std::min(10L, FConfig.TempoLimiteS));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the server certificate's name to match the host.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &caBlob);
    curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &certBlob);
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
    curl_easy_setopt(c, CURLOPT_KEYPASSWD, certificado.Senha.c_str());

    const CURLcode codigo = curl_easy_perform(c);
    // Checked before the curl code, because Acumula's stop comes back as a write error that would
    // otherwise be reported as a transport failure.
    if (recebido.Excedeu || codigo == CURLE_FILESIZE_EXCEEDED)
        throw EComponenteFiscal("A resposta da SEFAZ passa de " + std::to_string(kTamanhoMaximo >> 20) +
                                    " MiB e foi recusada (" + url + ")",
                                EComponenteFiscal::kRespostaIlegivel);
    if (codigo != CURLE_OK) {
        long erroSistema = 0;
        curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &erroSistema);
        // Category: kTempoEsgotado for timeouts, kNaoEnviado when NadaEnviado is sure nothing
        // left, else kSemResposta. curl's error text passes through SemSegredo together with the
        // certificate password.
        throw EComponenteFiscal(
            ErroTransporte(codigo, static_cast<int>(erroSistema), SemSegredo(erro, certificado.Senha), url),
            codigo == CURLE_OPERATION_TIMEDOUT ? EComponenteFiscal::kTempoEsgotado
            : NadaEnviado(codigo, c)           ? EComponenteFiscal::kNaoEnviado
                                               : EComponenteFiscal::kSemResposta);
    }
    const std::string& resposta = recebido.Texto;
    const char* tipo = nullptr;
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &tipo);
    const std::string tipoConteudo = tipo ? tipo : "";
    long http = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &http);
    if (http >= 400) {
        // The body's SOAP fault text is appended when it parses as one.
        const std::string falha = TextoFalhaDe(resposta);
        throw EComponenteFiscal("A SEFAZ respondeu com erro HTTP " + std::to_string(http) + " (" + url + ")" +
                                    (falha.empty() ? "" : ": " + falha),
                                EComponenteFiscal::kSemResposta);
    }
    // Only a 200 carries the service's answer. A redirect is never followed (the request would go,
    // with the certificate, where the table does not say) and its body is no answer either.
    if (http != 200) {
        // FOLLOWLOCATION is never set, so libcurl only reports where a redirect would have gone.
        const char* destino = nullptr;
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &destino);
        throw EComponenteFiscal("A SEFAZ respondeu com HTTP " + std::to_string(http) +
                                    " em vez da resposta do serviço (" + url + ")" +
                                    (destino
                                         ? std::string(": redirecionamento para ") + destino + ", não seguido"
                                         : std::string()),
                                EComponenteFiscal::kSemResposta);
    }
    // A body of only whitespace counts as no answer.
    if (resposta.find_first_not_of(" \t\r\n") == std::string::npos)
        throw EComponenteFiscal("A SEFAZ não devolveu resposta (" + url + ")",
                                EComponenteFiscal::kSemResposta);
    return ConteudoResultado(resposta, servico, url, tipoConteudo, forma);
}

std::string TClienteSoap::ConteudoResultado(const std::string& recebida, const std::string& servico,
                                            const std::string& local, const std::string& tipoConteudo,
                                            const TFormaSoap& forma) {
    // Order matters: the cap applies to the raw bytes, and conversion comes before parsing because
    // the parser is told the text is UTF-8.
    const std::string onde = " (" + local + ")";
    componente::VerificaTamanho(recebida, onde);
    const std::string resposta = EmUtf8(recebida, tipoConteudo, onde);
    pugi::xml_document doc;
    // parse_doctype keeps a DOCTYPE as a node, so VerificaEstrutura can see it and reject it.
    const auto lido = doc.load_buffer(resposta.data(), resposta.size(),
                                      pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!lido)
        throw EComponenteFiscal("A resposta da SEFAZ não é XML válido" + onde + ": " + lido.description(),
                                EComponenteFiscal::kRespostaIlegivel);
    componente::VerificaEstrutura(doc, onde);
    const auto envelope = doc.document_element();
    const std::string nsSoap = NamespaceDe(envelope);
    // The root must be a local name "Envelope" in one of the two SOAP namespaces, whatever prefix
    // it uses.
    if (Local(envelope.name()) != "Envelope" || (nsSoap != kSoap12 && nsSoap != kSoap11))
        throw EComponenteFiscal("A resposta da SEFAZ não é um envelope SOAP" + onde,
                                EComponenteFiscal::kRespostaIlegivel);
    const auto corpo = Filho(envelope, "Body", nsSoap);
    if (!corpo)
        throw EComponenteFiscal("A resposta da SEFAZ não tem corpo SOAP" + onde,
                                EComponenteFiscal::kRespostaIlegivel);
    if (const auto falha = Filho(corpo, "Fault", nsSoap)) {
        const std::string texto = TextoFalha(falha, nsSoap);
        throw EComponenteFiscal("A SEFAZ respondeu com uma falha SOAP" + onde +
                                    (texto.empty() ? "" : ": " + texto),
                                EComponenteFiscal::kSemResposta);
    }
    // Each name in forma.Retorno steps one level down in the service namespace. A missing step
    // gives a null node, so PrimeiroElemento finds nothing and the error below is raised. An empty
    // Retorno takes the first element of Body.
    auto pai = corpo;
    for (const auto& nome : forma.Retorno)
        pai = Filho(pai, nome.c_str(), NamespaceServico(servico));
    const auto resultado = PrimeiroElemento(pai);
    if (!resultado)
        throw EComponenteFiscal("A resposta da SEFAZ não trouxe o retorno do serviço " + servico + onde,
                                EComponenteFiscal::kRespostaIlegivel);

    // The result is cut out of the converted text rather than reserialised by pugixml, so its
    // bytes stay exactly as the reply had them.
    const std::string documento = componente::ElementoIsolado(resposta, resultado);
    if (documento.empty())
        throw EComponenteFiscal("Não foi possível separar o retorno da resposta da SEFAZ" + onde,
                                EComponenteFiscal::kRespostaIlegivel);
    return documento;
}

// Starting from the '<' at inicio, gives one past the first '>' outside single or double quotes.
// For <a b=">"> the '>' inside the value is skipped. npos means the tag never closes.
std::size_t componente::FimDaMarca(const std::string& s, std::size_t inicio) {
    char aspas = 0;
    for (std::size_t i = inicio + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (aspas) {
            if (c == aspas)
                aspas = 0;
        } else if (c == '"' || c == '\'') {
            aspas = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string::npos;
}

std::string componente::ElementoIsolado(const std::string& texto, pugi::xml_node elemento) {
    const std::string nome = elemento.name();
    // pugixml's offset of the element's name in the parsed buffer. It is valid only for the same
    // text the document was loaded from, and the checks below return empty if the name or its '<'
    // is not found there.
    const auto deslocamento = elemento.offset_debug();
    if (deslocamento < 1 || static_cast<std::size_t>(deslocamento) >= texto.size() ||
        texto.compare(static_cast<std::size_t>(deslocamento), nome.size(), nome) != 0 ||
        texto[static_cast<std::size_t>(deslocamento) - 1] != '<')
        return {};
    const std::size_t inicio = static_cast<std::size_t>(deslocamento) - 1;
    std::size_t fim = 0;
    try {
        fim = FimDoElemento(texto, inicio);
    } catch (const std::runtime_error&) {
        return {};
    }

    std::string declaracoes;
    // For each prefix used inside but declared outside, the URI in scope at the parent is added.
    // Example: <ret> with xmlns="U" declared on an ancestor comes out as <ret xmlns="U">.
    for (const auto& prefixo : Emprestados(elemento)) {
        const std::string uri = NamespaceEm(elemento.parent(), prefixo);
        if (uri.empty())
            continue; // no namespace outside either
        declaracoes += prefixo.empty() ? " xmlns=\"" : " xmlns:" + prefixo + "=\"";
        declaracoes += EscapaAtributo(uri) + "\"";
    }
    // The declarations are spliced in right after the element name, and the rest of the start tag
    // and body follow as they were.
    const std::size_t aposNome = inicio + 1 + nome.size();
    return texto.substr(inicio, aposNome - inicio) + declaracoes + texto.substr(aposNome, fim - aposNome);
}

} // namespace trondel
