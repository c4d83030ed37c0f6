// Replies that must not become a record, one row each, through the real export: two cancelled own
// documents lack their cancellation; one gets the row's reply, the other a sound one. Nothing of the
// first is recorded, copied or archived, the export goes on with the second and ends incomplete.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ApoioRecuperacao.h"

namespace trondel::test {
namespace {

namespace fs = std::filesystem;

// One table row. The test pairs the document of this model with the other one, which always gets a
// sound reply.
struct LinhaTabela {
    const char* nome;
    // "65" selects the NFC-e document and any other value selects the NF-e one.
    std::string modelo; // of the document that gets the reply; the other one gets a sound reply
    std::function<std::string()> resposta; // the whole SOAP answer
    std::string motivo;                    // of the document left out; empty: any reason will do
    int ambiente = 2;                      // of the document that gets the reply
    bool gravada = false;                  // a sound reply after all: recorded
};

// gtest prints a parameter with this in its messages, so a failure shows only the row's name.
void PrintTo(const LinhaTabela& linha, std::ostream* os) {
    *os << linha.nome;
}

// Wraps a stored SEFAZ reply in the query envelope. The Latin1 and Doctype rows skip it because
// they load whole SOAP answers.
std::string Consulta(const std::string& arquivo) {
    return EnvelopeConsulta(RespostaSefaz(arquivo));
}

// The retConsSitNFe of number 139 with 100 000 nested elements before its event.
std::string Profunda() {
    // 100 000 × "<a>" (3 bytes) plus 100 000 × "</a>" (4 bytes) is 700 000 bytes, so the string
    // never grows past its reserve.
    std::string aninhada;
    aninhada.reserve(700000);
    for (int i = 0; i < 100000; ++i)
        aninhada += "<a>";
    for (int i = 0; i < 100000; ++i)
        aninhada += "</a>";
    // The nesting is put just before the event by replacing "<procEventoNFe" with the nesting
    // followed by the same text.
    return EnvelopeConsulta(Trocar(RespostaSefaz("retConsSitNFe-cancelada-1.xml"), "<procEventoNFe",
                                   aninhada + "<procEventoNFe"));
}

// Shared start of each expected reason; each row appends the status code, the cause and the
// closing parenthesis.
const std::string kNaoEncontrado = "não encontrado na SEFAZ (";

// A static local, so the rows are built once and the reference that ValuesIn reads stays valid.
// Rows ending in "" accept any reason, and only the Latin1 row expects the reply to be recorded.
const std::vector<LinhaTabela>& Linhas() {
    static const std::vector<LinhaTabela> linhas = {
        {"EventoDeOutraChave", "55", [] { return Consulta("retConsSitNFe-evento-de-outra-chave.xml"); },
         kNaoEncontrado + "101 - evento de outra chave)"},
        {"RespostaDeOutraChave", "65",
         [] { return Consulta("retConsSitNFe-nfce-resposta-de-outra-chave.xml"); },
         kNaoEncontrado + "101 - resposta de outra chave)"},
        {"EventoRejeitadoSob100", "65",
         [] { return Consulta("retConsSitNFe-nfce-autorizada-evento-rejeitado-580.xml"); },
         kNaoEncontrado + "100 - evento rejeitado (580))"},
        {"EventoRejeitadoSob101", "55",
         [] { return Consulta("retConsSitNFe-cancelada-evento-rejeitado-573.xml"); },
         kNaoEncontrado + "101 - evento rejeitado (573))"},
        {"HomologacaoParaNFeDeProducao", "55", [] { return Consulta("retConsSitNFe-cancelada-1.xml"); },
         kNaoEncontrado + "101 - ambiente de homologação)", 1},
        {"HomologacaoParaNFCeDeProducao", "65", [] { return Consulta("retConsSitNFe-cancelada-2-nfce.xml"); },
         kNaoEncontrado + "101 - ambiente de homologação)", 1},
        {"SemRetEvento", "65", [] { return Consulta("retConsSitNFe-nfce-cancelada-sem-retEvento.xml"); },
         kNaoEncontrado + "101 - evento sem o registro da SEFAZ (retEvento))"},
        {"SemNProt", "55", [] { return Consulta("retConsSitNFe-cancelada-evento-sem-nProt.xml"); },
         kNaoEncontrado + "101 - evento sem protocolo (nProt))"},
        {"SemDhRegEvento", "65",
         [] { return Consulta("retConsSitNFe-nfce-cancelada-evento-sem-dhRegEvento.xml"); },
         kNaoEncontrado + "101 - evento sem data de registro (dhRegEvento))"},
        {"NaoConstaComEvento", "55", [] { return Consulta("retConsSitNFe-217-nao-consta-com-evento.xml"); },
         kNaoEncontrado + "217 - a SEFAZ não dá a nota como cancelada)"},
        // What the transport must settle before the reply is read.
        {"Latin1", "55", [] { return RespostaSefaz("soap-retConsSitNFe-latin1.xml"); }, "", 2, true},
        {"Utf8Invalido", "55", [] { return Consulta("retConsSitNFe-utf8-invalido.xml"); }, ""},
        {"Doctype", "55", [] { return RespostaSefaz("soap-retConsSitNFe-doctype-entidade.xml"); }, ""},
        {"Aninhamento100000", "55", Profunda, ""},
    };
    return linhas;
}

// Checks only the bit shape of each lead byte and its continuation bytes. For example, "ç" as C3
// A7: 0xC3 >> 5 is 6, so n = 2, and A7 & 0xC0 is 0x80.
bool Utf8Valido(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx gives 4. A stray
        // continuation byte or 0xF8 and above gives 0.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Rejects a lead byte that fits no shape and a sequence cut short by the end of the
        // string.
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// Recuperacao supplies the database, the fake server, the export and the folder. The parameter
// interface hands each instance one table row.
class RespostaDaSefaz : public Recuperacao, public ::testing::WithParamInterface<LinhaTabela> {
protected:
    // One of the two documents. id is its nota_fiscal_id in the database.
    struct Nota {
        int id, numero;
        std::string modelo, chave;
        // Where the export copies the cancellation XML. For example, NF-e 139 goes to
        // C/NFe/Impressa/Canc/NFe_139_<chave>_Canc.xml.
        fs::path Copia(const fs::path& pasta) const {
            return modelo == "65" ? pasta / "C/NFCe/Canc" /
                                        ("NFCe_" + std::to_string(numero) + "_" + chave + "_Canc.xml")
                                  : pasta / "C/NFe/Impressa/Canc" /
                                        ("NFe_" + std::to_string(numero) + "_" + chave + "_Canc.xml");
        }
        // Prefix of the document's entries in the exported zip.
        std::string Pasta() const {
            return modelo == "65" ? "Emissao Propria/NFC-e/" : "Emissao Propria/NFe/";
        }
    };
    const Nota nfe{1, 139, "55", kChaveNFe};
    const Nota nfce{2, 598, "65", kChaveNFCe};

    // Yields "cancelada|protocol|date", with "-" for a NULL, so "S|-|-" is a document flagged as
    // cancelled with no protocol and no date.
    std::string Gravado(const Nota& n) {
        return Linha("SELECT CONCAT(cancelada, '|', COALESCE(proto_canc_nfe, '-'), '|', "
                     "COALESCE(DATE(data_cancelamento), '-')) FROM nota_fiscal WHERE nota_fiscal_id = " +
                     std::to_string(n.id));
    }
    // MAX over no rows is NULL, so "-" means no cancellation XML is stored.
    std::string XmlGravado(const Nota& n) {
        return Linha("SELECT COALESCE(MAX(xml_canc), '-') FROM xml_nfe_canc WHERE nota_fiscal_id = " +
                     std::to_string(n.id));
    }
};

TEST_P(RespostaDaSefaz, NadaGravadoDaRespostaRecusadaEAOutraGravada) {
    const auto& linha = GetParam();
    // The row's model picks which document gets the row's reply, and the other one gets the sound
    // reply.
    const Nota& ruim = linha.modelo == "65" ? nfce : nfe;
    const Nota& boa = linha.modelo == "65" ? nfe : nfce;
    // Only the document that gets the row's reply takes the row's environment; the other one uses
    // Documento's default.
    Documento(ruim.id, ruim.modelo, ruim.chave, ruim.numero, "2024-03-05", linha.ambiente);
    Documento(boa.id, boa.modelo, boa.chave, boa.numero, "2024-03-06");
    // Kept outside the envelope so EventoDe can take from it the event that is expected to be
    // recorded.
    const std::string respostaBoa = RespostaSefaz(boa.modelo == "65" ? "retConsSitNFe-cancelada-2-nfce.xml"
                                                                     : "retConsSitNFe-cancelada-1.xml");
    // The fake server answers by access key and service, so each document gets only its own reply.
    servidor.Resposta(ruim.chave, kServico, linha.resposta());
    servidor.Resposta(boa.chave, kServico, EnvelopeConsulta(respostaBoa));

    const auto saida = Exporta();

    // A refused reply must not stop the export from producing its file.
    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    // One recovery entry per document, with no order assumed.
    ASSERT_EQ(saida.recuperacoes.size(), 2u);
    const auto entradas = LeZip(Zip());
    // The sound reply in the same run is recorded, copied and archived.
    const std::string evento = EventoDe(respostaBoa, boa.chave);
    EXPECT_EQ(XmlGravado(boa), evento);
    // The protocol and date that the two sound replies carry.
    EXPECT_EQ(Gravado(boa),
              boa.modelo == "65" ? "S|131220027126910|2022-09-29" : "S|131220146814780|2022-08-24");
    EXPECT_TRUE(fs::exists(boa.Copia(folder)));
    EXPECT_EQ(entradas.count(boa.Pasta() + "Cancelados/" + boa.chave + ".xml"), 1u);

    // Picks the refused document's entry whichever position it has.
    const auto& r = saida.recuperacoes[saida.recuperacoes[0].chave == ruim.chave ? 0 : 1];
    ASSERT_EQ(r.chave, ruim.chave);
    // Only the Latin1 row reaches this branch.
    if (linha.gravada) {
        // Converted by the transport: stored as UTF-8 and readable on its own with its declaration.
        const std::string xml = XmlGravado(ruim);
        EXPECT_EQ(r.desfecho, TDesfechoRecuperacao::Recuperada) << r.motivo;
        EXPECT_TRUE(Utf8Valido(xml));
        // The accented letters are written as UTF-8 bytes, so a copy still in Latin-1 would not
        // match.
        EXPECT_NE(xml.find("Cancelamento por erro de digita\xC3\xA7\xC3\xA3o"), std::string::npos);
        // rfind from position 0 is a starts-with test.
        EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
        // xmllint --noout exits 0 only when the saved copy parses on its own.
        EXPECT_EQ(Executar("xmllint --noout " + Gravar(folder.string(), "evento.xml", xml)).status, 0);
        EXPECT_EQ(Gravado(ruim), "S|131220146814780|2022-08-24");
        EXPECT_TRUE(fs::exists(ruim.Copia(folder)));
        // The zip entry is the stored XML followed by CRLF.
        EXPECT_EQ(entradas.at(ruim.Pasta() + "Cancelados/" + ruim.chave + ".xml"), xml + "\r\n");
        EXPECT_FALSE(saida.Incompleta());
        return;
    }
    // Whatever the reason, a refused reply must not count as recovered.
    EXPECT_NE(r.desfecho, TDesfechoRecuperacao::Recuperada);
    // Rows with an empty reason skip the exact outcome and text.
    if (!linha.motivo.empty()) {
        EXPECT_EQ(r.desfecho, TDesfechoRecuperacao::NaoEncontrada);
        EXPECT_EQ(r.motivo, linha.motivo);
    }
    EXPECT_EQ(XmlGravado(ruim), "-");
    // The document stays flagged as cancelled, but no protocol or date is taken from the refused
    // reply.
    EXPECT_EQ(Gravado(ruim), "S|-|-");
    EXPECT_FALSE(fs::exists(ruim.Copia(folder)));
    EXPECT_EQ(entradas.count(ruim.Pasta() + "Cancelados/" + ruim.chave + ".xml"), 0u);
    // Without a cancellation, the document is archived only under Autorizados.
    EXPECT_EQ(entradas.count(ruim.Pasta() + "Autorizados/" + ruim.chave + ".xml"), 1u);
    // Left out and said so: the command line's status 4.
    ASSERT_EQ(saida.cancelamentosFaltantes.size(), 1u);
    EXPECT_TRUE(saida.Incompleta());
    EXPECT_EQ(saida.arquivos, 3);
}

// Names each instance after the row, so the row names must be valid gtest identifiers and
// distinct.
INSTANTIATE_TEST_SUITE_P(Tabela, RespostaDaSefaz, ::testing::ValuesIn(Linhas()),
                         [](const ::testing::TestParamInfo<LinhaTabela>& i) {
                             return std::string(i.param.nome);
                         });

} // namespace
} // namespace trondel::test
