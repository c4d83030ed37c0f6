/*
 * Signs fiscal XML documents, and separately any text, with the private key of a PKCS#12
 * certificate. AssinaElementoXml parses the document with libxml2 and finds the element by local
 * name and Id. It loads the key through xmlsec, replaces any old Signature among the element's
 * siblings with a new template, signs it and appends KeyInfo by hand. The root is then written
 * back between the caller's own prologue and trailing blanks. IniciaXmlsec starts the libraries
 * once per process; AssinaTextoRsaSha1 only loads the OpenSSL providers and signs with EVP.
 */
#include "sefaz/AssinaturaXml.h"

#include <climits>
#include <memory>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include "sefaz/ComponenteFiscal.h"
#include "sefaz/esquemas/LeituraXml.h"

namespace trondel {

namespace {

const xmlChar* const kDsig = reinterpret_cast<const xmlChar*>("http://www.w3.org/2000/09/xmldsig#");

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

// Once per process; false when the library did not start (every signature then fails).
bool IniciaXmlsec() {
    static std::once_flag uma;
    static bool pronta = false;
    std::call_once(uma, [] {
        CarregaProvedoresOpenSSL();
        xmlInitParser();
        // Failures reach the caller as statuses; nothing goes to stderr.
        xmlSecErrorsDefaultCallbackEnableOutput(0);
        // The authority's documents carry no formatting: no line feeds between the signature's
        // elements nor inside its Base64 values.
        xmlSecSetDefaultLineFeed(X(""));
        xmlSecBase64SetDefaultLineSize(0);
        // Every step must succeed; one failure leaves pronta false for the life of the process,
        // since call_once never runs the lambda again.
        pronta = xmlSecInit() >= 0 && xmlSecCheckVersion() == 1 && xmlSecOpenSSLAppInit(nullptr) >= 0 &&
                 xmlSecOpenSSLInit() >= 0;
    });
    return pronta;
}

// The authority takes at most 500 KB in one message; nothing signed here comes near this.
constexpr std::size_t kTamanhoMaximo = std::size_t(4) << 20;

// Deleters that let unique_ptr free the libxml2 and xmlsec objects on every early return.
struct LiberaDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct LiberaParser {
    void operator()(xmlParserCtxt* p) const { xmlFreeParserCtxt(p); }
};
struct LiberaChave {
    void operator()(xmlSecKey* k) const { xmlSecKeyDestroy(k); }
};
struct LiberaCtx {
    void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); }
};

// Only the local name, so a prefixed ns:infNFe reads as infNFe and its namespace is not checked.
std::string LocalDe(const xmlNode* n) {
    return reinterpret_cast<const char*>(n->name);
}

// First element, in document order, of that local name with an Id attribute. The recursion is as
// deep as the document, which libxml2 itself keeps within 256 levels (no XML_PARSE_HUGE).
xmlNode* Procura(xmlNode* n, const std::string& local) {
    // Each element's subtree is searched before its next sibling, which gives document order.
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (LocalDe(n) == local && xmlHasProp(n, X("Id")))
            return n;
        if (xmlNode* achado = Procura(n->children, local))
            return achado;
    }
    return nullptr;
}

bool EhAssinatura(const xmlNode* n) {
    // The XML-DSig namespace is checked too, so an unrelated element named Signature is kept.
    return n->type == XML_ELEMENT_NODE && LocalDe(n) == "Signature" && n->ns &&
           xmlStrEqual(n->ns->href, kDsig);
}

// Where the root element starts: after a byte-order mark, the XML declaration, processing
// instructions and comments (a DOCTYPE never gets this far).
std::size_t InicioRaiz(const std::string& xml) {
    std::size_t p = 0;
    for (;;) {
        p = xml.find('<', p);
        if (p == std::string::npos)
            return 0;
        const char* fim = nullptr;
        if (xml.compare(p, 2, "<?") == 0)
            fim = "?>";
        else if (xml.compare(p, 4, "<!--") == 0)
            fim = "-->";
        else if (xml.compare(p, 2, "<!") == 0)
            fim = ">";
        else
            return p;
        const std::size_t f = xml.find(fim, p + 2);
        if (f == std::string::npos)
            return 0;
        // For "<?xml version="1.0"?><!-- x --><NFe>" the declaration and the comment are stepped
        // over, and the position of "<NFe>" is returned.
        p = f + std::char_traits<char>::length(fim);
    }
}

std::string Serializa(xmlNode* raiz) {
    xmlBuffer* buf = xmlBufferCreate();
    std::string texto;
    // Options 0 means no formatting, so no whitespace is added, and saving the root node alone
    // writes no XML declaration.
    if (xmlSaveCtxt* ctx = xmlSaveToBuffer(buf, "UTF-8", 0)) {
        xmlSaveTree(ctx, raiz);
        xmlSaveClose(ctx);
        texto.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                     static_cast<size_t>(xmlBufferLength(buf)));
    }
    xmlBufferFree(buf);
    return texto;
}

std::string Base64(const unsigned char* dados, int n) {
    // Every 3 input bytes become 4 characters, plus one for the NUL EVP_EncodeBlock writes. For n
    // = 5 that is 4*((5+2)/3)+1 = 9, and the returned 8 trims it.
    std::string saida(static_cast<size_t>(4 * ((n + 2) / 3) + 1), '\0');
    const int m = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(saida.data()), dados, n);
    saida.resize(static_cast<size_t>(m));
    return saida;
}

// The signer certificate's DER in Base64, one line.
std::string CertificadoBase64(xmlSecKey* chave) {
    // The certificate comes from the X509 data xmlsec attached to the key when it loaded the
    // PKCS#12. A key without it yields an empty string, which the caller treats as a certificate
    // that does not open.
    xmlSecKeyDataPtr dados = xmlSecKeyGetData(chave, xmlSecOpenSSLKeyDataX509Id);
    X509* cert = dados ? xmlSecOpenSSLKeyDataX509GetKeyCert(dados) : nullptr;
    if (!cert)
        return {};
    unsigned char* der = nullptr;
    // With a null output pointer, i2d_X509 allocates the buffer itself, and OPENSSL_free releases
    // it.
    const int n = i2d_X509(cert, &der);
    if (n <= 0)
        return {};
    std::string b64 = Base64(der, n);
    OPENSSL_free(der);
    return b64;
}

// One message covers a wrong password and an unreadable file alike.
const char* const kCertificadoNaoAbre =
    "O certificado digital não pôde ser aberto (senha incorreta ou arquivo que não é PKCS#12)";

} // namespace

int AssinaElementoXml(const std::string& Xml, const std::string& Elemento,
                      const TCertificadoCliente& Certificado, std::string& XmlAssinado, std::string& Msg) {
    // Outputs are cleared first, so after any failure XmlAssinado stays empty.
    XmlAssinado.clear();
    Msg.clear();
    if (!IniciaXmlsec()) {
        Msg = "A biblioteca de assinatura digital (xmlsec) não pôde ser iniciada";
        return StatusComponente::kCertificadoInutil;
    }
    if (Xml.empty()) {
        Msg = "XML vazio";
        return StatusComponente::kXmlIlegivel;
    }
    if (Xml.size() > kTamanhoMaximo) {
        // Sizes are shown in whole MiB: >> 20 divides by 1,048,576.
        Msg = "XML grande demais para assinar (" + std::to_string(Xml.size() >> 20) + " MiB; no máximo " +
              std::to_string(kTamanhoMaximo >> 20) + " MiB)";
        return StatusComponente::kXmlIlegivel;
    }
    std::unique_ptr<xmlParserCtxt, LiberaParser> parser(xmlNewParserCtxt());
    if (!parser) {
        Msg = "Memória insuficiente para ler o XML";
        return StatusComponente::kXmlIlegivel;
    }
    // No network, no entity substitution and no DTD: the document is outside input, and an NF-e
    // document never has a DOCTYPE.
    RecusaDoctype(parser.get());
    std::unique_ptr<xmlDoc, LiberaDoc> doc(
        xmlCtxtReadMemory(parser.get(), Xml.data(), static_cast<int>(Xml.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // Told apart from other parse errors so that the message names the DOCTYPE.
    if (!doc && DoctypeRecusado(parser.get())) {
        Msg = "XML ilegível: traz uma declaração DOCTYPE, que um documento fiscal não tem";
        return StatusComponente::kXmlIlegivel;
    }
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        const xmlError* erro = xmlCtxtGetLastError(parser.get());
        Msg = "XML ilegível";
        if (erro && erro->message) {
            std::string texto = erro->message;
            // libxml2 messages end with a line feed, which is trimmed before the line number is
            // appended.
            while (!texto.empty() && (texto.back() == '\n' || texto.back() == ' '))
                texto.pop_back();
            Msg += ": " + texto + " (linha " + std::to_string(erro->line) + ")";
        }
        return StatusComponente::kXmlIlegivel;
    }

    xmlNode* alvo = Procura(xmlDocGetRootElement(doc.get()), Elemento);
    // The element needs an element parent because the Signature goes there as its sibling, so a
    // root element named Elemento is refused.
    if (!alvo || !alvo->parent || alvo->parent->type != XML_ELEMENT_NODE) {
        Msg = "Elemento \"" + Elemento + "\" com atributo Id não encontrado no XML";
        return StatusComponente::kElementoAusente;
    }
    xmlAttr* atributoId = xmlHasProp(alvo, X("Id"));
    // xmlHasProp gives the attribute node needed for the ID registration, and xmlGetProp gives a
    // copy of its text, freed right after.
    xmlChar* valorId = xmlGetProp(alvo, X("Id"));
    const std::string id = valorId ? reinterpret_cast<const char*>(valorId) : "";
    xmlFree(valorId);
    if (id.empty()) {
        Msg = "Elemento \"" + Elemento + "\" com atributo Id vazio";
        return StatusComponente::kElementoAusente;
    }
    // The Reference resolves "#Id" only through an attribute declared as an ID.
    if (!xmlGetID(doc.get(), X(id.c_str())))
        xmlAddID(nullptr, doc.get(), X(id.c_str()), atributoId);

    // An empty certificate cannot open, and the size must fit before the cast to xmlSecSize.
    if (Certificado.Pkcs12.empty() || Certificado.Pkcs12.size() > static_cast<size_t>(UINT_MAX)) {
        Msg = kCertificadoNaoAbre;
        return StatusComponente::kCertificadoInutil;
    }
    std::unique_ptr<xmlSecKey, LiberaChave> chave(xmlSecOpenSSLAppKeyLoadMemory(
        reinterpret_cast<const xmlSecByte*>(Certificado.Pkcs12.data()),
        static_cast<xmlSecSize>(Certificado.Pkcs12.size()), xmlSecKeyDataFormatPkcs12,
        Certificado.Senha.c_str(), nullptr, nullptr));
    // The certificate is read out before the key moves into the signing context; an empty one
    // counts as an unusable certificate.
    const std::string certificado = chave ? CertificadoBase64(chave.get()) : "";
    if (!chave || certificado.empty()) {
        Msg = kCertificadoNaoAbre;
        return StatusComponente::kCertificadoInutil;
    }

    // A document signed before is signed anew: its old signature would follow the new one.
    xmlNode* pai = alvo->parent;
    for (xmlNode* n = pai->children; n;) {
        // The next sibling is saved before the current node may be freed.
        xmlNode* proximo = n->next;
        if (EhAssinatura(n)) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        }
        n = proximo;
    }

    // The template carries inclusive C14N 1.0 and RSA-SHA1 in SignedInfo. It is not yet in the
    // document, so each failure below frees it.
    xmlNode* assinatura =
        xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    const std::string uri = "#" + id;
    xmlNode* referencia = assinatura ? xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id,
                                                                       nullptr, X(uri.c_str()), nullptr)
                                     : nullptr;
    if (!referencia || !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId) ||
        !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId)) {
        if (assinatura)
            xmlFreeNode(assinatura);
        Msg = "Não foi possível montar a assinatura do XML";
        return StatusComponente::kXmlIlegivel;
    }
    // From here on the document owns the Signature node.
    xmlAddChild(pai, assinatura);

    std::unique_ptr<xmlSecDSigCtx, LiberaCtx> ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx) {
        Msg = "Não foi possível montar a assinatura do XML";
        return StatusComponente::kXmlIlegivel;
    }
    ctx->signKey = chave.release(); // the context frees it
    // Signing fills DigestValue and SignatureValue in the template, and the enveloped transform
    // keeps the Signature itself out of the digest.
    if (xmlSecDSigCtxSign(ctx.get(), assinatura) < 0) {
        Msg = "Não foi possível assinar o XML com o certificado digital";
        return StatusComponente::kCertificadoInutil;
    }
    // KeyInfo is not signed; written here so it holds the signer certificate alone (the PKCS#12's
    // chain stays out).
    xmlNode* keyInfo = xmlNewChild(assinatura, assinatura->ns, X("KeyInfo"), nullptr);
    xmlNode* x509Data = xmlNewChild(keyInfo, assinatura->ns, X("X509Data"), nullptr);
    xmlNewTextChild(x509Data, assinatura->ns, X("X509Certificate"), X(certificado.c_str()));

    // Only the root element is serialized; the prologue is taken from the input bytes below.
    std::string corpo = Serializa(xmlDocGetRootElement(doc.get()));
    if (corpo.empty()) {
        Msg = "Não foi possível gravar o XML assinado";
        return StatusComponente::kXmlIlegivel;
    }
    // What stood before the root (the declaration as the caller wrote it) and the trailing blanks.
    std::size_t fim = Xml.find_last_not_of(" \t\r\n");
    // For "<?xml version="1.0"?>\n<NFe>…</NFe>\r\n" the output keeps "<?xml version="1.0"?>\n",
    // then the new root, then "\r\n". Anything else after the root is dropped.
    XmlAssinado =
        Xml.substr(0, InicioRaiz(Xml)) + corpo + Xml.substr(fim == std::string::npos ? Xml.size() : fim + 1);
    return StatusComponente::kAssinado;
}

bool AssinaTextoRsaSha1(const std::string& texto, const TCertificadoCliente& Certificado,
                        std::string& Base64Saida, std::string& Msg) {
    Base64Saida.clear();
    // Only the OpenSSL providers are loaded; xmlsec takes no part here.
    CarregaProvedoresOpenSSL();
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    BIO* bio = BIO_new_mem_buf(Certificado.Pkcs12.data(), static_cast<int>(Certificado.Pkcs12.size()));
    // A null BIO, or bytes that are not PKCS#12, leave p12 null, and PKCS12_free accepts null.
    PKCS12* p12 = bio ? d2i_PKCS12_bio(bio, nullptr) : nullptr;
    const bool aberto =
        p12 && PKCS12_parse(p12, Certificado.Senha.c_str(), &chave, &cert, &cadeia) == 1 && chave;
    PKCS12_free(p12);
    BIO_free(bio);
    // The certificate and chain are freed at once, because only the private key is used.
    X509_free(cert);
    sk_X509_pop_free(cadeia, X509_free);
    if (!aberto) {
        EVP_PKEY_free(chave);
        Msg = kCertificadoNaoAbre;
        return false;
    }
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    size_t n = 0;
    std::string assinatura;
    bool ok = md && EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, chave) == 1 &&
              EVP_DigestSignUpdate(md, texto.data(), texto.size()) == 1 &&
              EVP_DigestSignFinal(md, nullptr, &n) == 1;
    if (ok) {
        assinatura.resize(n);
        ok = EVP_DigestSignFinal(md, reinterpret_cast<unsigned char*>(assinatura.data()), &n) == 1;
        assinatura.resize(n);
    }
    EVP_MD_CTX_free(md);
    EVP_PKEY_free(chave);
    if (!ok) {
        Msg = "Não foi possível assinar com o certificado digital";
        return false;
    }
    // Base64 of the raw signature bytes, with no line breaks.
    Base64Saida = Base64(reinterpret_cast<const unsigned char*>(assinatura.data()),
                         static_cast<int>(assinatura.size()));
    return true;
}

} // namespace trondel
