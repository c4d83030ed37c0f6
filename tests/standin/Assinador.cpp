#include "Assinador.h"

#include "ServidorSefaz.h"

#include <libxml/parser.h>
#include <openssl/pkcs12.h>
#include <openssl/pem.h>
#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace trondel::test {

namespace {

void Iniciar() {
    static std::once_flag feito;
    // call_once runs library start-up once even across threads; if the lambda throws, the flag
    // stays unset and the next call tries again.
    std::call_once(feito, [] {
        xmlInitParser();
        if (xmlSecInit() < 0 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            throw std::runtime_error("xmlsec did not start");
    });
}

// The certificate of a PKCS#12 as PEM (the signing key is the PKI's one client key).
std::string CertificadoPem(const std::string& p12) {
    std::string bytes = LerArquivoBinario(p12);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // d2i advances p past the bytes it reads, and p points into bytes, which lives until the
    // function returns.
    PKCS12* pk = d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size()));
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    // Uses the shared test password; a file that is not PKCS#12, or that needs another password,
    // ends here.
    if (!pk || !PKCS12_parse(pk, kSenhaCertificado, &chave, &cert, nullptr))
        throw std::runtime_error("cannot read " + p12);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* dados = nullptr;
    long n = BIO_get_mem_data(bio, &dados);
    std::string pem(dados, static_cast<size_t>(n));
    BIO_free(bio);
    X509_free(cert);
    EVP_PKEY_free(chave);
    PKCS12_free(pk);
    return pem;
}

// Searches only direct children and returns the first element with that name, so the element to
// sign must sit right under the root.
xmlNodePtr FilhoElemento(xmlNodePtr pai, const char* nome) {
    for (xmlNodePtr n = pai->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), nome) == 0)
            return n;
    return nullptr;
}

} // namespace

std::string Assinar(const std::string& xml, const std::string& assinado, const std::string& p12) {
    Iniciar();
    xmlDocPtr doc =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc)
        throw std::runtime_error("not XML: " + xml.substr(0, 200));
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    xmlNodePtr inf = FilhoElemento(raiz, assinado.c_str());
    xmlAttrPtr id = inf ? xmlHasProp(inf, BAD_CAST "Id") : nullptr;
    if (!id) {
        xmlFreeDoc(doc);
        throw std::runtime_error("no " + assinado + " with an Id");
    }
    xmlChar* valor = xmlNodeListGetString(doc, id->children, 1);
    std::string uri = "#" + std::string(reinterpret_cast<char*>(valor));
    // Registering the attribute as an ID lets xmlsec resolve the "#..." reference URI to this
    // element, since no DTD declares Id as an ID.
    xmlAddID(nullptr, doc, valor, id);
    xmlFree(valor);

    xmlNodePtr sig =
        xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    // The Signature goes under the root, beside the signed element rather than inside it.
    xmlAddChild(raiz, sig);
    xmlNodePtr ref =
        xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.c_str(), nullptr);
    // The enveloped transform leaves the Signature itself out of the digest; inclusive C14N then
    // canonicalises what remains.
    xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId);
    xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId);
    xmlSecTmplX509DataAddCertificate(
        xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr)));

    // The signing key is always cliente.key whatever p12 is given; only the KeyInfo certificate
    // changes, so another CA's or an expired certificate still produces a signature that the
    // server's checks must judge.
    std::string chave = LerArquivoBinario(ArquivoPki("cliente.key"));
    std::string cert = CertificadoPem(p12);
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    ctx->signKey =
        xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(chave.data()), chave.size(),
                                     xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr);
    // Short-circuits: with no key there is no certificate load and no signing, and every outcome
    // still reaches the context destroy below.
    bool ok = ctx->signKey &&
              xmlSecCryptoAppKeyCertLoadMemory(ctx->signKey, reinterpret_cast<const xmlSecByte*>(cert.data()),
                                               cert.size(), xmlSecKeyDataFormatPem) == 0 &&
              xmlSecDSigCtxSign(ctx, sig) == 0;
    xmlSecDSigCtxDestroy(ctx);
    std::string saida;
    if (ok) {
        xmlBufferPtr buf = xmlBufferCreate();
        // Dumping only the root node leaves out the XML declaration.
        xmlNodeDump(buf, doc, raiz, 0, 0);
        saida.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                     static_cast<size_t>(xmlBufferLength(buf)));
        xmlBufferFree(buf);
    }
    xmlFreeDoc(doc);
    if (!ok)
        throw std::runtime_error("signing failed");
    return saida;
}

} // namespace trondel::test
