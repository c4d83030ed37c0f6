/*
 * Checks the XML-DSig signature on one element of a parsed document, the way the tax authority's
 * service would, and turns each failure into a cStat code and message. IniciarAssinaturas must run
 * before any check, and EncerrarAssinaturas must run after the last one. VerificarAssinatura
 * checks the reference structure first, then validates the KeyInfo certificate against the
 * caller's X509_STORE, then binds the Id attribute. Only after that does it let xmlsec verify,
 * limited to an allowed set of transforms. On success it returns the reference's DigestValue.
 */
#include "Assinatura.h"

#include "Documento.h"

#include <openssl/evp.h>
#include <openssl/x509_vfy.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace standin {

namespace {

// A rejection carries no digest value.
Verificacao Rejeicao(int cStat, const char* xMotivo) {
    return {cStat, xMotivo, {}};
}

// xmlsec reports every failed check on stderr; the reply says what failed.
void SemRelato(const char*, int, const char*, const char*, const char*, int, const char*) {}

// Strips the line breaks and spaces that base64 text may carry inside the element.
std::string SemEspacos(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            r += c;
    return r;
}

struct LiberarX509 {
    void operator()(X509* x) const { X509_free(x); }
};

} // namespace

// Any initialisation failure ends the process. The no-op error callback keeps xmlsec from writing
// to stderr.
void IniciarAssinaturas() {
    xmlInitParser();
    if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 ||
        xmlSecCryptoInit() < 0) {
        std::fprintf(stderr, "trondel-sefaz-standin: xmlsec did not start\n");
        std::exit(1);
    }
    xmlSecErrorsSetCallback(SemRelato);
}

// Shuts down in the reverse order of IniciarAssinaturas.
void EncerrarAssinaturas() {
    xmlSecCryptoShutdown();
    xmlSecCryptoAppShutdown();
    xmlSecShutdown();
}

Verificacao VerificarAssinatura(xmlNodePtr pai, const char* assinado, X509_STORE* cas) {
    const Verificacao padrao = Rejeicao(298, "Rejeição: Assinatura difere do padrão do Sistema");
    xmlNodePtr inf = Filho(pai, assinado);
    xmlNodePtr assinatura = xmlSecFindChild(pai, xmlSecNodeSignature, xmlSecDSigNs);
    // A missing signed element or Signature gives 297.
    if (!inf || !assinatura)
        return Rejeicao(297, "Rejeição: Assinatura difere do calculado");
    std::string id = Atributo(inf, "Id");
    xmlNodePtr info = Filho(assinatura, "SignedInfo");
    auto referencias = Filhos(info, "Reference");
    // There must be exactly one Reference, and its URI must be "#" followed by the signed
    // element's non-empty Id; otherwise the result is 298.
    if (id.empty() || referencias.size() != 1 || Atributo(referencias[0], "URI") != "#" + id)
        return padrao;

    // the certificate in KeyInfo: issued by our CA and within its validity
    std::string b64 =
        SemEspacos(Texto(Filho(Filho(Filho(assinatura, "KeyInfo"), "X509Data"), "X509Certificate")));
    // The base64 length is enough room, because decoding only shrinks the data.
    std::string der(b64.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                            reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
    if (b64.empty() || n <= 0)
        return Rejeicao(290, "Rejeição: Certificado Assinatura inválido");
    // EVP_DecodeBlock counts padding as output bytes, so one byte is dropped for each trailing
    // '=': "AAE=" decodes to 3 bytes and is trimmed to 2.
    size_t enchimento = (b64.back() == '=') + (b64.size() > 1 && b64[b64.size() - 2] == '=');
    der.resize(static_cast<size_t>(n) - std::min(enchimento, static_cast<size_t>(n)));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<X509, LiberarX509> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!cert)
        return Rejeicao(290, "Rejeição: Certificado Assinatura inválido");
    // The certificate must chain to one in cas. An expired or not-yet-valid certificate gives 291,
    // and any other chain error gives 293.
    X509_STORE_CTX* cadeia = X509_STORE_CTX_new();
    X509_STORE_CTX_init(cadeia, cas, cert.get(), nullptr);
    int ok = X509_verify_cert(cadeia);
    int erro = X509_STORE_CTX_get_error(cadeia);
    X509_STORE_CTX_free(cadeia);
    if (ok != 1)
        return erro == X509_V_ERR_CERT_HAS_EXPIRED || erro == X509_V_ERR_CERT_NOT_YET_VALID
                   ? Rejeicao(291, "Rejeição: Certificado Assinatura Data Validade")
                   : Rejeicao(293, "Rejeição: Certificado Assinatura - erro Cadeia de Certificação");

    // the reference resolves to the signed element only
    xmlAttrPtr atributo = xmlHasProp(inf, BAD_CAST "Id");
    // Registers the Id as an XML ID when it is not yet known, then requires the ID to resolve to
    // this very attribute. An Id already bound to another element gives 298.
    if (xmlGetID(pai->doc, BAD_CAST id.c_str()) == nullptr &&
        !xmlAddID(nullptr, pai->doc, BAD_CAST id.c_str(), atributo))
        return padrao;
    if (xmlGetID(pai->doc, BAD_CAST id.c_str()) != atributo)
        return padrao;

    // The verification key is read from the certificate DER that was already checked.
    xmlSecKeyPtr chave = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(der.data()),
                                                      static_cast<xmlSecSize>(der.size()),
                                                      xmlSecKeyDataFormatCertDer, nullptr, nullptr, nullptr);
    if (!chave)
        return Rejeicao(290, "Rejeição: Certificado Assinatura inválido");
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    ctx->signKey = chave; // the context frees it
    // only the forms the authority accepts: a same-document reference, enveloped, canonicalised
    ctx->transformCtx.enabledUris = xmlSecTransformUriTypeSameDocument;
    bool permitidos = true;
    for (xmlSecTransformId t :
         {xmlSecTransformEnvelopedId, xmlSecTransformInclC14NId, xmlSecTransformInclC14NWithCommentsId,
          xmlSecTransformExclC14NId, xmlSecTransformSha1Id, xmlSecTransformSha256Id})
        permitidos = permitidos && xmlSecDSigCtxEnableReferenceTransform(ctx, t) == 0;
    for (xmlSecTransformId t :
         {xmlSecTransformInclC14NId, xmlSecTransformInclC14NWithCommentsId, xmlSecTransformExclC14NId,
          xmlSecTransformRsaSha1Id, xmlSecTransformRsaSha256Id})
        permitidos = permitidos && xmlSecDSigCtxEnableSignatureTransform(ctx, t) == 0;
    Verificacao v;
    if (!permitidos) {
        v = padrao;
    } else if (xmlSecDSigCtxVerify(ctx, assinatura) < 0 || ctx->status != xmlSecDSigStatusSucceeded) {
        v = Rejeicao(297, "Rejeição: Assinatura difere do calculado");
    } else {
        // The digest is returned without whitespace.
        v.digestValue = SemEspacos(TextoDe(referencias[0], "DigestValue"));
    }
    xmlSecDSigCtxDestroy(ctx);
    return v;
}

} // namespace standin
