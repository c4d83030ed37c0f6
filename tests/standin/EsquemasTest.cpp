/*
 * Exercises ErrosEsquema, which checks a document against one of the named schemas and returns an
 * empty string when it is valid. Otherwise it returns a message made of "linha N: " entries, one
 * per line of text, with long lists cut short and a "mais " remark. Schema names that are unknown
 * or carry a path throw invalid_argument. The tests also check that validation leaves libxml2's
 * process-wide error handlers and external entity loader as they were. Each case can run alone,
 * and the last one runs sixteen validations on separate threads.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Assinador.h"
#include "ServidorSefaz.h"
#include "sefaz/esquemas/ValidacaoXml.h"

using namespace trondel;
using namespace trondel::test;

namespace {

const std::string kConsulta = "<consSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">\n"
                              "<tpAmb>2</tpAmb>\n"
                              "<xServ>CONSULTAR</xServ>\n"
                              "<chNFe>35260111222333000181550010000018971000018970</chNFe>\n"
                              "</consSitNFe>";

// Replaces the first occurrence only. It throws logic_error when the text is absent, so a changed
// fixture fails the test instead of producing a document that is wrongly valid.
std::string Trocar(std::string s, const std::string& de, const std::string& para) {
    auto p = s.find(de);
    if (p == std::string::npos)
        throw std::logic_error("not found: " + de);
    return s.replace(p, de.size(), para);
}

// Signed once per process through the function-local static and shared by every test after that,
// including the threads of ThreadsValidateAtOnce, which only read it.
std::string NFCeAssinada() {
    static const std::string nfe = Assinar(LerArquivoBinario(TRONDEL_TEST_DATA "/emissao/nfce-4.00.xml"),
                                           "infNFe", ArquivoPki("cliente.p12"));
    return nfe;
}

// Counts every report that reaches the two process-wide libxml2 handlers that
// LeavesLibxml2GlobalsAlone installs. It must stay 0 while ErrosEsquema runs.
int gRelatos = 0;
void Contar(void*, xmlErrorPtr) {
    ++gRelatos;
}
void ContarGenerico(void*, const char*, ...) {
    ++gRelatos;
}

} // namespace

TEST(Esquemas, ValidDocumentsPassAndFaultsComeWithTheirLines) {
    const std::string nfce = LerArquivoBinario(TRONDEL_TEST_DATA "/emissao/nfce-4.00.xml");
    struct Caso {
        std::string nome, esquema, xml;
        std::vector<std::string> esperados; // none: valid
    } casos[] = {
        {"query", "consSitNFe_v4.00.xsd", kConsulta, {}},
        {"signed NFC-e", "nfe_v4.00.xsd", NFCeAssinada(), {}},
        {"two faults",
         "consSitNFe_v4.00.xsd",
         Trocar(Trocar(kConsulta, "<tpAmb>2", "<tpAmb>3"), "0181550010000018971000018970", "01815"),
         {"linha 2: ", "tpAmb", "\nlinha 4: ", "chNFe"}},
        {"unsigned NFC-e", "nfe_v4.00.xsd", nfce, {"linha 2: ", "Signature"}},
        {"malformed", "consSitNFe_v4.00.xsd", Trocar(kConsulta, "</xServ>", "</xserv>"), {"linha 3: "}},
        {"other root", "enviNFe_v4.00.xsd", kConsulta, {"linha 1: ", "consSitNFe"}},
        {"empty", "consSitNFe_v4.00.xsd", "", {"linha 1: "}},
    };
    for (const auto& c : casos) {
        std::string erros = ErrosEsquema(c.xml, c.esquema);
        if (c.esperados.empty()) {
            EXPECT_EQ(erros, "") << c.nome;
        }
        for (const auto& e : c.esperados)
            EXPECT_NE(erros.find(e), std::string::npos) << c.nome << ": " << erros;
    }
}

TEST(Esquemas, ManyFaultsAreCutToTheFirstFew) {
    std::string lote =
        "<enviNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>x</idLote>"
        "<indSinc>7</indSinc>";
    for (int i = 0; i < 20; ++i)
        lote += "\n<NFe><infNFe versao=\"4.00\" Id=\"x\"/></NFe>";
    std::string erros = ErrosEsquema(lote + "</enviNFe>", "enviNFe_v4.00.xsd");
    // Twenty bad NFe elements, plus bad idLote and indSinc, give far more faults than the report
    // may hold. At most six newlines are allowed, and the cut must be announced with "mais ".
    EXPECT_LE(std::count(erros.begin(), erros.end(), '\n'), 6) << erros;
    EXPECT_NE(erros.find("mais "), std::string::npos) << erros;
}

TEST(Esquemas, UnknownSchemaRaises) {
    EXPECT_THROW(ErrosEsquema(kConsulta, "consSitNFe_v9.99.xsd"), std::invalid_argument);
    EXPECT_THROW(ErrosEsquema(kConsulta, "../xsd/consSitNFe_v4.00.xsd"), std::invalid_argument);
}

// Errors reach the caller only: libxml2's process-wide handlers and entity loader stay as they were.
TEST(Esquemas, LeavesLibxml2GlobalsAlone) {
    // Saved before validation and compared after it, so a loader that ErrosEsquema swaps in must
    // have been put back.
    xmlExternalEntityLoader carregador = xmlGetExternalEntityLoader();
    gRelatos = 0;
    xmlSetStructuredErrorFunc(nullptr, Contar);
    xmlSetGenericErrorFunc(nullptr, ContarGenerico);
    EXPECT_NE(ErrosEsquema("<a><b></a>", "procEventoNFe_v1.00.xsd"), "");
    EXPECT_NE(ErrosEsquema("<x/>", "retInutNFe_v4.00.xsd"), "");
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    EXPECT_EQ(gRelatos, 0);
    EXPECT_EQ(xmlGetExternalEntityLoader(), carregador);
}

TEST(Esquemas, ThreadsValidateAtOnce) {
    const std::string boa = NFCeAssinada();
    const std::string ruim = Trocar(boa, "<mod>65</mod>", "<mod>66</mod>");
    std::vector<std::string> resultados(16);
    std::vector<std::thread> fios;
    for (size_t i = 0; i < resultados.size(); ++i)
        fios.emplace_back([&, i] {
            const char* esquemas[] = {"nfe_v4.00.xsd", "procNFe_v4.00.xsd"};
            // Odd i gets the doc with mod 66, and i % 4 of 0 or 1 uses the nfe schema. So only i %
            // 4 == 0 pairs the good NFC-e with its own schema. For i = 2 the good doc fails
            // procNFe_v4.00.xsd because its root is not nfeProc.
            resultados[i] = ErrosEsquema(i % 2 ? ruim : boa, i % 4 < 2 ? esquemas[0] : esquemas[1]);
        });
    for (auto& f : fios)
        f.join();
    for (size_t i = 0; i < resultados.size(); ++i) {
        if (i % 4 == 0)
            EXPECT_EQ(resultados[i], "") << i;
        else
            EXPECT_NE(resultados[i], "") << i;
    }
}
