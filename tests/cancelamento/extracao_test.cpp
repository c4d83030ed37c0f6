/*
 * Tests how TNFeUtilHelper extracts a cancellation event from a protocol-query reply, and how it
 * parses dates. A table of fixture replies and edited copies checks the found flag, protocol,
 * registration time, reason, and the standalone XML returned. A byte-level test checks that the
 * event keeps its original bytes, with only the namespace declarations it inherited from the root
 * added to its start tag. EventoSozinho writes extracted events to a temporary folder. There it
 * runs xmllint to read the root's namespace and xmlsec1 to verify a real signature, which shows
 * the restored namespace is needed. ConverterDataHora is checked on valid and invalid timestamps.
 */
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

// Every extracted event must start with this exact declaration: double quotes and uppercase UTF-8.
const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kNsNFe = "http://www.portalfiscal.inf.br/nfe";
// The Id attributes of the cancellation events in the two fixtures. Finding one in the output
// shows which event was taken.
const std::string kIdCancelada1 = "ID1101113122080740007500010955009000000139134336194601";
const std::string kIdCancelada2 = "ID1101113122090740007500010965000000000598113658116001";

std::string Cancelada1() {
    return RespostaSefaz("retConsSitNFe-cancelada-1.xml");
}
std::string Cancelada2() {
    return RespostaSefaz("retConsSitNFe-cancelada-2-nfce.xml");
}

const std::string kChave1 = "31220807400075000109550090000001391343361946";
const std::string kChave2 = "31220907400075000109650000000005981136581160";

// Everything prefixed, single quotes, the signature's prefix declared on the root only, and a
// comment that looks like an event.
const std::string kRespostaPrefixada =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<n:retConsSitNFe xmlns:n='http://www.portalfiscal.inf.br/nfe' "
    "xmlns:ds='http://www.w3.org/2000/09/xmldsig#' versao='4.00'>"
    "<n:tpAmb>1</n:tpAmb><n:cStat>101</n:cStat><n:chNFe>" +
    kChave1 +
    "</n:chNFe><!-- <n:procEventoNFe> -->"
    "<n:procEventoNFe versao='1.00'><n:evento versao='1.00'><n:infEvento Id='ID110111X'>"
    "<n:tpAmb>1</n:tpAmb><n:chNFe>" +
    kChave1 +
    "</n:chNFe><n:tpEvento>110111</n:tpEvento></n:infEvento><ds:Signature/></n:evento>"
    "<n:retEvento versao='1.00'><n:infEvento><n:tpAmb>1</n:tpAmb><n:cStat>135</n:cStat><n:chNFe>" +
    kChave1 +
    "</n:chNFe><n:dhRegEvento>2021-03-04T05:06:07-03:00</n:dhRegEvento>"
    "<n:nProt>135210000000001</n:nProt></n:infEvento></n:retEvento></n:procEventoNFe></n:retConsSitNFe>";

// The reply with its first cancellation event's registration (retEvento/infEvento) changed.
std::string RegistroTrocado(const std::string& resposta, const std::string& de, const std::string& para) {
    // The search starts at the first retEvento, so the edit lands in the SEFAZ registration, not
    // in the event or the reply's own header. If retEvento is absent, the search starts at npos
    // and finds nothing, the expectation fails, and the reply comes back unchanged.
    const size_t ini = resposta.find("<retEvento");
    std::string r = resposta;
    const size_t p = r.find(de, ini);
    EXPECT_NE(p, std::string::npos) << de;
    return p == std::string::npos ? r : r.replace(p, de.size(), para);
}

// The key the reply is about.
std::string ChaveDe(const std::string& resposta) {
    // A reply mentioning kChave2 anywhere is about the NFC-e; any other reply, the prefixed one
    // included, is about kChave1.
    return resposta.find(kChave2) != std::string::npos ? kChave2 : kChave1;
}

// resposta is a function, so each case builds its reply only when the loop runs. When achou is
// false, the protocol and time must come back empty and motivo must hold the reason.
struct CasoExtracao {
    const char* nome;
    std::function<std::string()> resposta;
    std::string chave;
    int ambiente;
    bool achou;
    std::string nProt, dhRegEvento, idEvento, motivo;
};

std::vector<CasoExtracao> Casos() {
    const std::string nProt1 = "131220146814780", dh1 = "2022-08-24T16:30:54-03:00";
    const std::string nProt2 = "131220027126910", dh2 = "2022-09-29T10:28:09-03:00";
    return {
        {"NF-e cancelada", Cancelada1, kChave1, 2, true, nProt1, dh1, kIdCancelada1, ""},
        {"NFC-e cancelada, retCancNFe antes do evento", Cancelada2, kChave2, 2, true, nProt2, dh2,
         kIdCancelada2, ""},
        {"carta de correção antes do cancelamento",
         [] {
             // Puts the correction letter before the cancellation. This shows the extractor picks
             // the event by type, not by position.
             return Trocar(Cancelada1(), "<procEventoNFe", ProcEventoCartaCorrecao() + "\n\t<procEventoNFe");
         },
         kChave1, 2, true, nProt1, dh1, kIdCancelada1, ""},
        {"só a carta de correção",
         [] { return Trocar(Cancelada1(), ElementoProcEvento(Cancelada1()), ProcEventoCartaCorrecao()); },
         kChave1, 2, false, "", "", "", "sem evento de cancelamento"},
        {"cancelamento por substituição (110112)",
         [] { return Trocar(Cancelada2(), "<tpEvento>110111</tpEvento>", "<tpEvento>110112</tpEvento>"); },
         kChave2, 2, true, nProt2, dh2, kIdCancelada2, ""},
        {"procEventoNFe só abaixo de um filho da raiz",
         [] {
             // Wrapping the event in a grupo element hides it. Only procEventoNFe elements that
             // are direct children of the root are searched.
             return Trocar(Trocar(Cancelada1(), "<procEventoNFe", "<grupo><procEventoNFe"),
                           "</procEventoNFe>", "</procEventoNFe></grupo>");
         },
         kChave1, 2, false, "", "", "", "sem evento de cancelamento"},
        {"sem retEvento",
         [] {
             std::string r = Cancelada1();
             // 12 is the length of "</retEvento>". The erase removes the whole registration and
             // leaves the signed event alone.
             const size_t ini = r.find("<retEvento"), fim = r.find("</retEvento>") + 12;
             return r.erase(ini, fim - ini);
         },
         kChave1, 2, false, "", "", "", "evento sem o registro da SEFAZ (retEvento)"},
        {"dois cancelamentos: o primeiro",
         [] {
             // Two cancellations, the second with a different protocol. The expected nProt1 shows
             // the first one wins.
             const std::string proc = ElementoProcEvento(Cancelada1());
             return Trocar(Cancelada1(), proc,
                           proc + "\n\t" + Trocar(proc, "131220146814780", "999999999999999"));
         },
         kChave1, 2, true, nProt1, dh1, kIdCancelada1, ""},
        {"um evento rejeitado, depois o registrado: o registrado",
         [] {
             const std::string proc = ElementoProcEvento(Cancelada1());
             // A registration with cStat 573 comes first and is skipped. The later one with 135 is
             // returned, because the first 135 found is the one taken.
             const std::string rejeitado = Trocar(Trocar(proc, "<cStat>135</cStat>", "<cStat>573</cStat>"),
                                                  "131220146814780", "999999999999999");
             return Trocar(Cancelada1(), proc, rejeitado + "\n\t" + proc);
         },
         kChave1, 2, true, nProt1, dh1, kIdCancelada1, ""},
        {"registro de outra chave", [] { return RegistroTrocado(Cancelada1(), kChave1, kChave2); }, kChave1,
         2, false, "", "", "", "evento de outra chave"},
        {"registro em produção",
         [] { return RegistroTrocado(Cancelada1(), "<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"); }, kChave1, 2,
         false, "", "", "", "ambiente de produção"},
        {"resposta homologada pedida em produção", Cancelada1, kChave1, 1, false, "", "", "",
         "ambiente de homologação"},
        {"resposta de outra chave", Cancelada1, kChave2, 2, false, "", "", "", "resposta de outra chave"},
        {"prefixos e aspas simples", [] { return kRespostaPrefixada; }, kChave1, 1, true, "135210000000001",
         "2021-03-04T05:06:07-03:00", "ID110111X", ""},
        {"resposta truncada", [] { return Cancelada1().substr(0, 3000); }, kChave1, 2, false, "", "", "",
         "resposta ilegível"},
        {"resposta vazia", [] { return std::string(); }, kChave1, 2, false, "", "", "", "resposta ilegível"},
    };
}

TEST(ExtrairEventoCancelamento, TabelaDeRespostas) {
    for (const CasoExtracao& caso : Casos()) {
        SCOPED_TRACE(caso.nome);
        // "lixo" in every output shows that each one is overwritten, with empty strings on
        // failure.
        std::string xml = "lixo", nProt = "lixo", dh = "lixo", motivo = "lixo";
        EXPECT_EQ(TNFeUtilHelper::ExtrairEventoCancelamento(caso.resposta(), caso.chave, caso.ambiente, xml,
                                                            nProt, dh, motivo),
                  caso.achou);
        EXPECT_EQ(nProt, caso.nProt);
        EXPECT_EQ(dh, caso.dhRegEvento);
        EXPECT_EQ(motivo, caso.motivo);
        if (!caso.achou) {
            EXPECT_EQ(xml, "");
            continue;
        }
        // A found event must start with the declaration, contain the expected Id, and never be the
        // correction letter (110110).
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
    // Swaps the fixture's plain root for kRaizXsi. The unused xsi and xsd declarations must not be
    // copied into the event.
    const std::string comXsi =
        Trocar(Cancelada1(), "<retConsSitNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\">", kRaizXsi);
    for (const std::string& resposta : {Cancelada1(), Cancelada2(), comXsi}) {
        std::string xml, nProt, dh, motivo;
        ASSERT_TRUE(TNFeUtilHelper::ExtrairEventoCancelamento(resposta, ChaveDe(resposta), 2, xml, nProt, dh,
                                                              motivo));
        // Expected output: the declaration, then the element's own bytes, with xmlns added before
        // versao in the start tag only.
        EXPECT_EQ(xml, kDeclaracao + Trocar(ElementoProcEvento(resposta), "<procEventoNFe versao",
                                            "<procEventoNFe xmlns=\"" + kNsNFe + "\" versao"));
    }
    std::string xml, nProt, dh, motivo;
    ASSERT_TRUE(
        TNFeUtilHelper::ExtrairEventoCancelamento(kRespostaPrefixada, kChave1, 1, xml, nProt, dh, motivo));
    // 18 is the length of "</n:procEventoNFe>". In the prefixed reply, both n and ds are declared
    // only on the root, so both declarations move onto the event's start tag.
    const size_t ini = kRespostaPrefixada.find("<n:procEventoNFe versao");
    const size_t fim = kRespostaPrefixada.find("</n:procEventoNFe>") + 18;
    EXPECT_EQ(xml, kDeclaracao + Trocar(kRespostaPrefixada.substr(ini, fim - ini), "<n:procEventoNFe versao",
                                        "<n:procEventoNFe xmlns:n='" + kNsNFe +
                                            "' xmlns:ds='http://www.w3.org/2000/09/xmldsig#' versao"));
}

// Each test gets a fresh folder made by mkdtemp, and TearDown deletes it. The external tools need
// real files.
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
    // xmlsec1 takes the key from the embedded X.509 certificate and, with --insecure, skips
    // checking the certificate chain. --id-attr:Id infEvento lets the signature's reference
    // resolve to infEvento's Id. Exit status 0 means the signature verified.
    bool AssinaturaConfere(const std::string& xml) {
        const Saida s =
            Executar("xmlsec1 --verify --enabled-key-data x509 --insecure --id-attr:Id infEvento " +
                     Gravar(pasta, "assinado.xml", xml));
        return s.status == 0;
    }
};

// Read alone by xmllint, each extracted event's root must be in the NF-e namespace, the prefixed
// reply included.
TEST_F(EventoSozinho, LidoSemAResposta) {
    for (const std::string& resposta : {Cancelada1(), Cancelada2(), kRespostaPrefixada}) {
        std::string xml, nProt, dh, motivo;
        ASSERT_TRUE(TNFeUtilHelper::ExtrairEventoCancelamento(
            resposta, ChaveDe(resposta), resposta == kRespostaPrefixada ? 1 : 2, xml, nProt, dh, motivo));
        EXPECT_EQ(NamespaceDaRaiz(xml), kNsNFe);
    }
}

// The real correction letter, signed by its issuer, placed in a reply that leaves its namespace to
// the root and declares xsi and xsd there: the extracted event verifies as the original file does,
// and would not without the namespace put back.
TEST_F(EventoSozinho, AssinaturaDoEventoConfere) {
    // The untouched fixture must verify first, so any later failure comes from the extraction.
    ASSERT_TRUE(AssinaturaConfere(RespostaSefaz("procEventoNFe-cce-110110-DF.xml")));
    const std::string resposta =
        kRaizXsi + "<cStat>100</cStat>" + ProcEventoCartaCorrecao() + "</retConsSitNFe>";
    std::string xml, nProt, dh;
    // ExtrairEvento takes a list of event types. Here it is asked for the correction letter
    // (110110) instead of a cancellation.
    ASSERT_TRUE(TNFeUtilHelper::ExtrairEvento(resposta, {"110110"}, xml, nProt, dh));
    EXPECT_EQ(nProt, "353180043800804");
    EXPECT_EQ(NamespaceDaRaiz(xml), kNsNFe);
    EXPECT_TRUE(AssinaturaConfere(xml));
    // The child with its namespace removed fails to verify. The extracted copy passes only because
    // the namespace was put back.
    EXPECT_FALSE(AssinaturaConfere(kDeclaracao + ProcEventoCartaCorrecao()));
}

// Time-zone offsets are ignored, so -03:00 and +01:00 give the same value. Fractional seconds are
// dropped and the compact digits-only form is accepted. An empty, date-only, out-of-range (month
// 13, Feb 30, hour 24) or non-numeric text gives a default TDateTime.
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
