#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ApoioCancelamento.h"
#include "framework/DateTime.h"
#include "sefaz/NFeUtilHelper.h"

namespace trondel::test {
namespace {

const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kNsNFe = "http://www.portalfiscal.inf.br/nfe";
const std::string kIdCancelada1 = "ID1101113122080740007500010955009000000139134336194601";
const std::string kIdCancelada2 = "ID1101113122090740007500010965000000000598113658116001";

std::string Cancelada1() {
    return RespostaSefaz("retConsSitNFe-cancelada-1.xml");
}
std::string Cancelada2() {
    return RespostaSefaz("retConsSitNFe-cancelada-2-nfce.xml");
}

// Everything prefixed, single quotes, the signature's prefix declared on the root only, and a
// comment that looks like an event.
const std::string kRespostaPrefixada =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<n:retConsSitNFe xmlns:n='http://www.portalfiscal.inf.br/nfe' "
    "xmlns:ds='http://www.w3.org/2000/09/xmldsig#' versao='4.00'>"
    "<n:cStat>101</n:cStat><!-- <n:procEventoNFe> -->"
    "<n:procEventoNFe versao='1.00'><n:evento versao='1.00'><n:infEvento Id='ID110111X'>"
    "<n:tpEvento>110111</n:tpEvento></n:infEvento><ds:Signature/></n:evento>"
    "<n:retEvento versao='1.00'><n:infEvento><n:dhRegEvento>2021-03-04T05:06:07-03:00</n:dhRegEvento>"
    "<n:nProt>135210000000001</n:nProt></n:infEvento></n:retEvento></n:procEventoNFe></n:retConsSitNFe>";

struct CasoExtracao {
    const char* nome;
    std::function<std::string()> resposta;
    bool achou;
    std::string nProt, dhRegEvento, idEvento;
};

std::vector<CasoExtracao> Casos() {
    return {
        {"NF-e cancelada", Cancelada1, true, "131220146814780", "2022-08-24T16:30:54-03:00", kIdCancelada1},
        {"NFC-e cancelada, retCancNFe antes do evento", Cancelada2, true, "131220027126910",
         "2022-09-29T10:28:09-03:00", kIdCancelada2},
        {"carta de correção antes do cancelamento",
         [] {
             return Trocar(Cancelada1(), "<procEventoNFe", ProcEventoCartaCorrecao() + "\n\t<procEventoNFe");
         },
         true, "131220146814780", "2022-08-24T16:30:54-03:00", kIdCancelada1},
        {"só a carta de correção",
         [] { return Trocar(Cancelada1(), ElementoProcEvento(Cancelada1()), ProcEventoCartaCorrecao()); },
         false, "", "", ""},
        {"cancelamento por substituição (110112)",
         [] { return Trocar(Cancelada2(), "<tpEvento>110111</tpEvento>", "<tpEvento>110112</tpEvento>"); },
         true, "131220027126910", "2022-09-29T10:28:09-03:00", kIdCancelada2},
        {"procEventoNFe só abaixo de um filho da raiz",
         [] {
             return Trocar(Trocar(Cancelada1(), "<procEventoNFe", "<grupo><procEventoNFe"),
                           "</procEventoNFe>", "</procEventoNFe></grupo>");
         },
         false, "", "", ""},
        {"sem retEvento",
         [] {
             std::string r = Cancelada1();
             const size_t ini = r.find("<retEvento"), fim = r.find("</retEvento>") + 12;
             return r.erase(ini, fim - ini);
         },
         true, "", "", kIdCancelada1},
        {"dois cancelamentos: o primeiro",
         [] {
             const std::string proc = ElementoProcEvento(Cancelada1());
             return Trocar(Cancelada1(), proc,
                           proc + "\n\t" + Trocar(proc, "131220146814780", "999999999999999"));
         },
         true, "131220146814780", "2022-08-24T16:30:54-03:00", kIdCancelada1},
        {"prefixos e aspas simples", [] { return kRespostaPrefixada; }, true, "135210000000001",
         "2021-03-04T05:06:07-03:00", "ID110111X"},
        {"resposta truncada", [] { return Cancelada1().substr(0, 3000); }, false, "", "", ""},
        {"resposta vazia", [] { return std::string(); }, false, "", "", ""},
    };
}

TEST(ExtrairEventoCancelamento, TabelaDeRespostas) {
    for (const CasoExtracao& caso : Casos()) {
        SCOPED_TRACE(caso.nome);
        std::string xml = "lixo", nProt = "lixo", dh = "lixo";
        EXPECT_EQ(TNFeUtilHelper::ExtrairEventoCancelamento(caso.resposta(), xml, nProt, dh), caso.achou);
        EXPECT_EQ(nProt, caso.nProt);
        EXPECT_EQ(dh, caso.dhRegEvento);
        if (!caso.achou) {
            EXPECT_EQ(xml, "");
            continue;
        }
        EXPECT_EQ(xml.rfind(kDeclaracao, 0), 0u);
        EXPECT_NE(xml.find(caso.idEvento), std::string::npos);
        EXPECT_EQ(xml.find("<tpEvento>110110</tpEvento>"), std::string::npos);
    }
}

// A root as .NET services write it, with declarations the event does not use.
const std::string kRaizXsi = "<retConsSitNFe xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" versao=\"4.00\" xmlns=\"" +
                             kNsNFe + "\">";

// The event keeps its bytes; only its start tag gains the namespace it inherited from the root.
TEST(ExtrairEventoCancelamento, BytesDoElementoComONamespaceNaRaiz) {
    const std::string comXsi =
        Trocar(Cancelada1(), "<retConsSitNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\">", kRaizXsi);
    for (const std::string& resposta : {Cancelada1(), Cancelada2(), comXsi}) {
        std::string xml, nProt, dh;
        ASSERT_TRUE(TNFeUtilHelper::ExtrairEventoCancelamento(resposta, xml, nProt, dh));
        EXPECT_EQ(xml, kDeclaracao + Trocar(ElementoProcEvento(resposta), "<procEventoNFe versao",
                                            "<procEventoNFe xmlns=\"" + kNsNFe + "\" versao"));
    }
    std::string xml, nProt, dh;
    ASSERT_TRUE(TNFeUtilHelper::ExtrairEventoCancelamento(kRespostaPrefixada, xml, nProt, dh));
    const size_t ini = kRespostaPrefixada.find("<n:procEventoNFe versao");
    const size_t fim = kRespostaPrefixada.find("</n:procEventoNFe>") + 18;
    EXPECT_EQ(xml, kDeclaracao + Trocar(kRespostaPrefixada.substr(ini, fim - ini), "<n:procEventoNFe versao",
                                        "<n:procEventoNFe xmlns:n='" + kNsNFe +
                                            "' xmlns:ds='http://www.w3.org/2000/09/xmldsig#' versao"));
}

class EventoSozinho : public ::testing::Test {
protected:
    std::string pasta;
    void SetUp() override {
        char modelo[] = "/tmp/trondel-evento-XXXXXX";
        pasta = mkdtemp(modelo);
    }
    void TearDown() override { std::filesystem::remove_all(pasta); }

    // xmllint's namespace of the document's root, with any complaint it prints.
    std::string NamespaceDaRaiz(const std::string& xml) {
        std::string s =
            Executar("xmllint --xpath 'namespace-uri(/*)' " + Gravar(pasta, "evento.xml", xml)).texto;
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    }
    bool AssinaturaConfere(const std::string& xml) {
        const Saida s =
            Executar("xmlsec1 --verify --enabled-key-data x509 --insecure --id-attr:Id infEvento " +
                     Gravar(pasta, "assinado.xml", xml));
        return s.status == 0;
    }
};

TEST_F(EventoSozinho, LidoSemAResposta) {
    for (const std::string& resposta : {Cancelada1(), Cancelada2(), kRespostaPrefixada}) {
        std::string xml, nProt, dh;
        ASSERT_TRUE(TNFeUtilHelper::ExtrairEventoCancelamento(resposta, xml, nProt, dh));
        EXPECT_EQ(NamespaceDaRaiz(xml), kNsNFe);
    }
}

// The real correction letter, signed by its issuer, placed in a reply that leaves its namespace to
// the root and declares xsi and xsd there: the extracted event verifies as the original file does,
// and would not without the namespace put back.
TEST_F(EventoSozinho, AssinaturaDoEventoConfere) {
    ASSERT_TRUE(AssinaturaConfere(RespostaSefaz("procEventoNFe-cce-110110-DF.xml")));
    const std::string resposta =
        kRaizXsi + "<cStat>100</cStat>" + ProcEventoCartaCorrecao() + "</retConsSitNFe>";
    std::string xml, nProt, dh;
    ASSERT_TRUE(TNFeUtilHelper::ExtrairEvento(resposta, {"110110"}, xml, nProt, dh));
    EXPECT_EQ(nProt, "353180043800804");
    EXPECT_EQ(NamespaceDaRaiz(xml), kNsNFe);
    EXPECT_TRUE(AssinaturaConfere(xml));
    EXPECT_FALSE(AssinaturaConfere(kDeclaracao + ProcEventoCartaCorrecao()));
}

TEST(ConverterDataHora, PelosDigitos) {
    const TDateTime esperado = TDateTime::EncodeDateTime(2016, 5, 10, 14, 23, 45);
    const struct {
        const char* texto;
        TDateTime valor;
    } casos[] = {
        {"2016-05-10T14:23:45-03:00", esperado},
        {"20160510142345", esperado},
        {"2016-05-10T14:23:45+01:00", esperado},
        {"2016-05-10T14:23:45.123-03:00", esperado},
        {"", TDateTime()},
        {"2016-05-10", TDateTime()},
        {"2016-13-10T14:23:45-03:00", TDateTime()},
        {"2016-02-30T14:23:45-03:00", TDateTime()},
        {"2016-05-10T24:00:00-03:00", TDateTime()},
        {"sem data", TDateTime()},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TNFeUtilHelper::ConverterDataHora(c.texto), c.valor) << c.texto;
}

} // namespace
} // namespace trondel::test
