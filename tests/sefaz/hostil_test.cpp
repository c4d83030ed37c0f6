/*
 * Builds four hostile XML documents (nested entity expansion, an entity that names a local file, a
 * 100 MiB text body and 10 000 nested elements) and feeds each one to six XML readers. Each
 * reader's output is checked for an expected fragment, for the absence of the first line of
 * /etc/passwd, and for the absence of expanded entity text. Documento places each payload through
 * a per-reader Molde so it lands in text the reader takes in. Erro turns a raised
 * EComponenteFiscal into comparable text, and Posta sends a document over HTTPS to the
 * ServidorSefaz test server. A second test pins the pugixml defaults that readers built on it rely
 * on.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <string>

#include <curl/curl.h>
#include <pugixml.hpp>

#include "ApoioSefaz.h"
#include "ServidorSefaz.h"
#include "contador/Integridade.h"
#include "sefaz/AssinaturaXml.h"
#include "sefaz/ClienteSoap.h"
#include "sefaz/ComponenteInterno.h"
#include "sefaz/esquemas/ValidacaoXml.h"

namespace trondel::test {
namespace {

// This address is only handed to the readers that take one. Nothing in this file connects to it.
const char* const kUrl = "https://127.0.0.1:1/ws/hostil.asmx";
const std::string kNsNFe = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
// Used in each infNFe Id, as "NFe" followed by the key, and given to VerificaArquivo as the key it
// should find.
const std::string kChave = "43261211222333000181550010000012341000012345";

// kHostis is the count of cases, and it sizes kNomes and each espera array. The order of the
// enumerators must match the order of the entries in both.
enum Hostil { Risadas, EntidadeExterna, Enorme, Funda, kHostis };
const char* const kNomes[kHostis] = {"billion laughs", "external entity", "100 MB", "10 000 deep"};

// Where a reader looks: the hostile part goes between antes and depois, inside an element; raiz
// names the root in the DOCTYPE.
struct Molde {
    std::string raiz, antes, depois;
};

// The XML declaration starts every document, but only the first two cases carry a DOCTYPE. The
// default branch serves Funda and any other value.
std::string Documento(Hostil h, const Molde& m) {
    const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    switch (h) {
    // r0 is "ha", and each r<i> holds ten references to r<i-1>. So r1 expands to 20 characters and
    // r10 to 2·10^10 bytes, while the source stays a few kilobytes.
    case Risadas: {
        // Ten levels of ten references: 10^10 "ha" once expanded.
        std::string dtd = "<!DOCTYPE " + m.raiz + " [<!ENTITY r0 \"ha\">";
        for (int i = 1; i <= 10; ++i) {
            dtd += "<!ENTITY r" + std::to_string(i) + " \"";
            for (int k = 0; k < 10; ++k)
                dtd += "&r" + std::to_string(i - 1) + ";";
            dtd += "\">";
        }
        // The source holds "ha" only once. Any "hahahaha" in an output therefore means at least r1
        // was expanded.
        return declaracao + dtd + "]>" + m.antes + "&r10;" + m.depois;
    }
    case EntidadeExterna:
        // The SYSTEM entity points at a local file. The test then looks in every output for that
        // file's first line.
        return declaracao + "<!DOCTYPE " + m.raiz + " [<!ENTITY senhas SYSTEM \"file:///etc/passwd\">]>" +
               m.antes + "&senhas;" + m.depois;
    case Enorme:
        // (size_t)100 << 20 is 104 857 600 'x' characters of plain text, so a size limit is the
        // only check that can stop it.
        return declaracao + m.antes + std::string(std::size_t(100) << 20, 'x') + m.depois;
    default: {
        std::string abre, fecha;
        // This gives 10 000 opening tags followed by 10 000 closing tags. The result is
        // well-formed, with the Molde's own elements adding to the depth.
        for (int i = 0; i < 10000; ++i) {
            abre += "<a>";
            fecha += "</a>";
        }
        return declaracao + m.antes + abre + fecha + m.depois;
    }
    }
}

// "código: mensagem" of the EComponenteFiscal f raises, "nenhum erro" when it raises none.
template <class F> std::string Erro(F f) {
    try {
        f();
    } catch (const EComponenteFiscal& e) {
        return std::to_string(e.Codigo()) + ": " + e.what();
    }
    return "nenhum erro";
}

// This is the libcurl write callback. It returns the full byte count so that libcurl keeps the
// transfer going; returning a smaller count would abort it.
std::size_t Acumula(char* dados, std::size_t tamanho, std::size_t n, void* destino) {
    static_cast<std::string*>(destino)->append(dados, tamanho * n);
    return tamanho * n;
}

// One POST of corpo as it is, with the test client certificate: "HTTP <status>" and the body.
std::string Posta(const std::string& url, const std::string& corpo) {
    // CURLOPT_POSTFIELDS does not copy the body, so corpo must outlive curl_easy_perform. Here it
    // does, because it is the caller's string. The explicit size lets the 100 MiB body be sent in
    // full.
    CURL* c = curl_easy_init();
    curl_slist* cabecalhos = curl_slist_append(nullptr, "Content-Type: application/soap+xml; charset=utf-8");
    std::string recebido;
    const std::string ca = ArquivoPki("ca.pem"), p12 = ArquivoPki("cliente.p12");
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos);
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(c, CURLOPT_SSLCERT, p12.c_str());
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
    curl_easy_setopt(c, CURLOPT_KEYPASSWD, kSenhaCertificado);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Acumula);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &recebido);
    const CURLcode codigo = curl_easy_perform(c);
    long status = 0;
    // If no HTTP response arrived, status stays 0 and the output starts with "HTTP 0", followed by
    // the libcurl error text.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(c);
    return "HTTP " + std::to_string(status) + " (" + curl_easy_strerror(codigo) + ")\n" + recebido;
}

// A line of /etc/passwd, which no output may hold.
std::string LinhaSenhas() {
    // An empty needle would match every output, so the fallback keeps the passwd check meaningful
    // when the file is missing or its first line is empty.
    std::ifstream in("/etc/passwd");
    std::string linha;
    std::getline(in, linha);
    return linha.empty() ? "root:x:0:0" : linha;
}

// Each hostile document, fed to each reader of XML from outside, is refused with a clear error (or,
// where refusing is not the reader's part, read without recursion to its end), without expanding an
// entity or reading a file, in bounded time and memory. The 100 MB document is never parsed.
TEST(XmlHostil, EveryReaderRefusesOrBoundsHostileDocuments) {
    // The server and the certificate outlive the table, because the request and signing lambdas
    // capture them by reference.
    ServidorSefaz servidor;
    const TCertificadoCliente certificado{LerArquivoBinario(ArquivoPki("cliente.p12")), kSenhaCertificado};
    // The hostile part lands inside infCpl, within an infNFe that carries the key as its Id.
    const std::string infNFe = "<infNFe Id=\"NFe" + kChave + "\" versao=\"4.00\"><infAdic><infCpl>";
    const std::string fimInfNFe = "</infCpl></infAdic></infNFe>";

    // Each row pairs a reader with its Molde, a call that turns a document into output text, and
    // one expected substring per Hostil value, indexed in enum order.
    const struct {
        const char* nome;
        Molde molde;
        std::function<std::string(std::string&)> le;
        std::array<std::string, kHostis> espera;
    } leitores[] = {
        {"SOAP reply",
         {"soap:Envelope",
          "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
          "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\"><retConsSitNFe " +
              kNsNFe + " versao=\"4.00\"><cStat>100</cStat><xMotivo>",
          "</xMotivo></retConsSitNFe></nfeResultMsg></soap:Body></soap:Envelope>"},
         [](std::string& d) {
             return Erro([&] { TClienteSoap::ConteudoResultado(d, "NFeConsultaProtocolo4", kUrl); });
         },
         {"5017: A resposta da SEFAZ traz uma declaração DOCTYPE",
          "5017: A resposta da SEFAZ traz uma declaração DOCTYPE", "5017: A resposta da SEFAZ passa de 4 MiB",
          "5017: A resposta da SEFAZ tem elementos aninhados em mais de 200 níveis"}},
        {"reply document",
         {"retConsSitNFe", "<retConsSitNFe " + kNsNFe + " versao=\"4.00\"><cStat>100</cStat><xMotivo>",
          "</xMotivo></retConsSitNFe>"},
         [](std::string& d) {
             std::string msg;
             // msg is appended so that whatever the reader wrote there is also searched for passwd
             // and expansion text.
             return Erro([&] { componente::LerStatus(d, "retConsSitNFe", kUrl, msg); }) + msg;
         },
         {"5017: A resposta da SEFAZ traz uma declaração DOCTYPE",
          "5017: A resposta da SEFAZ traz uma declaração DOCTYPE", "5017: A resposta da SEFAZ passa de 4 MiB",
          "5017: A resposta da SEFAZ tem elementos aninhados em mais de 200 níveis"}},
        {"stored document check",
         {"nfeProc", "<nfeProc " + kNsNFe + " versao=\"4.00\"><NFe>" + infNFe,
          fimInfNFe + "</NFe></nfeProc>"},
         [](std::string& d) {
             std::string achados;
             for (const auto& a : VerificaArquivo(d, TPastaArquivo::NFeAutorizados, kChave).achados)
                 achados += a.texto + "\n";
             return achados;
         },
         // Nesting is no fault of its own here: the check reads on and finds what is missing.
         {"traz uma declaração DOCTYPE", "traz uma declaração DOCTYPE",
          "arquivo de 100,0 MB, maior que qualquer documento fiscal", "documento autorizado sem protNFe"}},
        {"signing",
         {"NFe", "<NFe " + kNsNFe + ">" + infNFe, fimInfNFe + "</NFe>"},
         [&](std::string& d) {
             std::string assinado, msg;
             // The signed result is appended as well, so any expansion carried into a signature
             // output is caught too.
             const int status = AssinaElementoXml(d, "infNFe", certificado, assinado, msg);
             return std::to_string(status) + ": " + msg + assinado;
         },
         {"5201: XML ilegível: traz uma declaração DOCTYPE",
          "5201: XML ilegível: traz uma declaração DOCTYPE", "5201: XML grande demais para assinar",
          "5201: XML ilegível: Excessive depth in document: 256"}},
        {"schema check",
         {"enviNFe",
          "<enviNFe " + kNsNFe + " versao=\"4.00\"><idLote>1</idLote><indSinc>1</indSinc><NFe>" + infNFe,
          fimInfNFe + "</NFe></enviNFe>"},
         [](std::string& d) { return ErrosEsquema(d, "enviNFe_v4.00.xsd"); },
         {"declaração DOCTYPE", "declaração DOCTYPE", "linha 1: documento grande demais (100 MiB",
          "Excessive depth in document: 256"}},
        {"stand-in's request",
         {"soap12:Envelope",
          "<soap12:Envelope "
          "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
          "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\"><enviNFe " +
              kNsNFe + " versao=\"4.00\"><idLote>1</idLote><indSinc>1</indSinc><NFe>" + infNFe,
          fimInfNFe + "</NFe></enviNFe></nfeDadosMsg></soap12:Body></soap12:Envelope>"},
         [&](std::string& d) { return Posta(servidor.Url("NFeAutorizacao4"), d); },
         // Too deep for its reader: the authority's rejection of an unreadable batch.
         {"HTTP 400", "HTTP 400", "HTTP 413", "<cStat>225</cStat>"}},
    };
    // Read once, before the loop, so the same line is searched for in all 24 outputs.
    const std::string senhas = LinhaSenhas();
    for (const auto& l : leitores)
        for (int h = 0; h < kHostis; ++h) {
            // A fresh document is built for every reader and case, so each Enorme row allocates
            // its own 100 MiB string. It is not const because each reader takes std::string&.
            std::string documento = Documento(static_cast<Hostil>(h), l.molde);
            const std::string saida = l.le(documento);
            // Only the first 400 characters go into the failure message, which keeps a large
            // echoed body out of the log.
            const std::string caso = std::string(l.nome) + ", " + kNomes[h] + ": " + saida.substr(0, 400);
            EXPECT_NE(saida.find(l.espera[h]), std::string::npos) << caso;
            EXPECT_EQ(saida.find(senhas), std::string::npos) << caso;
            EXPECT_EQ(saida.find("hahahaha"), std::string::npos) << caso;
        }
}

// What the readers that use pugixml's defaults rely on: a DOCTYPE is skipped, and an entity it
// declares stays a literal reference.
TEST(XmlHostil, PugixmlDefaultsNeitherKeepTheDoctypeNorExpandEntities) {
    // The root is named r, and the entity reference sits as r's text.
    const std::string documento = Documento(Risadas, {"r", "<r>", "</r>"});
    pugi::xml_document doc;
    // Default parse flags, as the readers use them.
    ASSERT_TRUE(doc.load_buffer(documento.data(), documento.size()));
    for (auto n : doc.children())
        EXPECT_NE(n.type(), pugi::node_doctype);
    // The reference to the undeclared-for-pugixml entity comes back as literal text, unexpanded.
    EXPECT_STREQ(doc.child("r").child_value(), "&r10;");
}

} // namespace
} // namespace trondel::test
