// The national distribution service (NFeDistribuicaoDFe) of the stand-in, over real TLS: the folder
// of each interested CNPJ numbered as it is found, summaries until the recipient's Ciência da
// Operação, the wait after "nothing new", and the rejections of the request.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Assinador.h"
#include "Cliente.h"
#include "ServidorSefaz.h"
#include "sefaz/esquemas/ValidacaoXml.h"

using namespace trondel;
using namespace trondel::test;

namespace {

// Namespace of every document built here. Distribuicao matches the reply's opening tags against it
// literally, so a prefix or a different attribute order in the reply fails the check.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
const std::string kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe";
// the recipient of tests/fixtures/emissao/nfe-4.00.xml; its emitter is the test PKI's client
const std::string kDestinatario = "99999999000191";
// The emitter CNPJ that the summaries and resEvento documents are expected to carry. Cancelamento
// uses it as the event's author.
const std::string kEmitente = "11222333000181";

// The key of the fixture with its number changed, so each note of a test is another document.
std::string Chave(int n) {
    // Nine zero-padded digits replace the fixture's number field. Chave(4) is the fixed
    // 25-character prefix, "000000004", then the fixed 10-character suffix, 44 characters in
    // total.
    char numero[16];
    std::snprintf(numero, sizeof numero, "%09d", n);
    return "3526121122233300018155001" + std::string(numero) + "1876543211";
}

// An nfeProc addressed to kDestinatario: the fixture's NF-e (unsigned: nothing checks it) and a protocol.
std::string NfeProc(int n, const std::string& vNF = "25.00") {
    // Read and cut once per process. The substr from "<NFe" drops the file's XML declaration so
    // the note can nest inside nfeProc.
    static const std::string nfe = [] {
        std::string x = LerArquivoBinario(TRONDEL_TEST_DATA "/emissao/nfe-4.00.xml");
        return x.substr(x.find("<NFe"));
    }();
    // Trocar throws when the fixture lacks either text. A changed fixture fails loudly instead of
    // yielding notes that share one key or one vNF.
    std::string nota = Trocar(Trocar(nfe, "35261211222333000181550010000004561876543211", Chave(n)),
                              "<vNF>25.00", "<vNF>" + vNF);
    // Trailing newlines would land between </NFe> and <protNFe>. Trimming keeps the built nfeProc
    // free of whitespace there.
    while (nota.back() == '\n')
        nota.pop_back();
    return "<nfeProc xmlns=\"" + kNs + "\" versao=\"4.00\">" + nota +
           "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
           Chave(n) + "</chNFe><dhRecbto>2026-12-01T10:16:02-03:00</dhRecbto><nProt>135260000000" +
           std::to_string(100 + n) +
           "</nProt><digVal>q1w2e3r4t5y6u7i8o9p0a1s2d3E=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso "
           "da NF-e</xMotivo></infProt></protNFe></nfeProc>";
}

// The emitter's cancellation of note n, as the authority gives it back.
std::string Cancelamento(int n) {
    // The Id joins ID110111, the key and 01. The detEvento nProt (…100) and the retEvento nProt
    // (…900) differ, and the cancellation test expects the resEvento to carry …900.
    const std::string chave = Chave(n);
    return "<procEventoNFe xmlns=\"" + kNs +
           "\" versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" + chave +
           "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" + kEmitente + "</CNPJ><chNFe>" + chave +
           "</chNFe><dhEvento>2026-12-02T09:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</"
           "nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</"
           "descEvento><nProt>135260000000100</nProt><xJust>Erro na digitacao dos itens</xJust></detEvento>"
           "</infEvento></evento><retEvento "
           "versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_"
           "100</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a "
           "NF-e</xMotivo><chNFe>" +
           chave +
           "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</"
           "nSeqEvento><dhRegEvento>2026-12-02T09:00:03-03:00</dhRegEvento><nProt>135260000000900</nProt>"
           "</infEvento></retEvento></procEventoNFe>";
}

// The wsdl parameter lets the rejection test wrap a valid request under another operation's
// namespace.
std::string Soap(const std::string& corpo, const std::string& wsdl = kWsdl) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
           "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDistDFeInteresse "
           "xmlns=\"" +
           wsdl + "\"><nfeDadosMsg>" + corpo +
           "</nfeDadosMsg></nfeDistDFeInteresse></soap12:Body></soap12:Envelope>";
}

// tpAmb is "2" by default. The production case passes "1" and expects cStat 252.
std::string Pedido(const std::string& grupo, const std::string& tpAmb = "2") {
    return "<distDFeInt xmlns=\"" + kNs + "\" versao=\"1.01\"><tpAmb>" + tpAmb +
           "</tpAmb><cUFAutor>35</cUFAutor><CNPJ>" + kDestinatario + "</CNPJ>" + grupo + "</distDFeInt>";
}

// ultNSU always goes out as 15 digits: DistNsu(2) sends 000000000000002.
std::string DistNsu(int ult) {
    char nsu[16];
    std::snprintf(nsu, sizeof nsu, "%015d", ult);
    return Pedido("<distNSU><ultNSU>" + std::string(nsu) + "</ultNSU></distNSU>");
}

std::string ConsNsu(const std::string& nsu) {
    return Pedido("<consNSU><NSU>" + nsu + "</NSU></consNSU>");
}

std::string ConsChave(const std::string& chave) {
    return Pedido("<consChNFe><chNFe>" + chave + "</chNFe></consChNFe>");
}

// 16 + MAX_WBITS tells zlib to expect a gzip header and trailer. Each round inflates into the 16
// KiB block and appends only the bytes written, repeating while inflate returns Z_OK.
std::string Gunzip(const std::string& gz) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        throw std::runtime_error("inflateInit2");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    std::string saida;
    char bloco[16384];
    int r;
    do {
        z.next_out = reinterpret_cast<Bytef*>(bloco);
        z.avail_out = sizeof bloco;
        r = inflate(&z, Z_NO_FLUSH);
        saida.append(bloco, sizeof bloco - z.avail_out);
    } while (r == Z_OK);
    // Whole only when the stream reached its end and no input is left. Truncated data, an error,
    // or bytes after the first member all throw.
    const bool inteiro = r == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!inteiro)
        throw std::runtime_error("not one whole gzip member");
    return saida;
}

std::string DeBase64(const std::string& texto) {
    // EVP_DecodeBlock writes 3 bytes per 4 characters, counting padding as zero bytes, so the
    // buffer is sized to that exactly.
    std::string saida(texto.size() / 4 * 3, '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
                        reinterpret_cast<const unsigned char*>(texto.data()), static_cast<int>(texto.size()));
    // A length that is not a multiple of 4 also rejects Base64 that wraps onto several lines.
    if (n < 0 || texto.size() % 4 != 0)
        throw std::runtime_error("no Base64 on one line: " + texto.substr(0, 80));
    // Drops the zero bytes that padding produced. For 8 characters ending in "==", EVP_DecodeBlock
    // returns 6 and the result keeps 4. With one "=" it keeps 5, and with none it keeps 6.
    saida.resize(static_cast<size_t>(n) - (texto.size() >= 2 && texto[texto.size() - 2] == '=' ? 2
                                           : !texto.empty() && texto.back() == '='             ? 1
                                                                                               : 0));
    return saida;
}

// One docZip: its NSU and schema attributes, and its content after Base64 decoding and gunzip.
struct Doc {
    std::string nsu, esquema, xml;
};

// Fields hold the text of each element, or "" when the reply lacks it, since Elemento returns ""
// then.
struct Retorno {
    std::string cStat, xMotivo, ultNSU, maxNSU;
    std::vector<Doc> docs;
};

// Asks, checks the reply's shape and schema, and opens each docZip; each summary must pass its schema.
Retorno Distribuicao(const ServidorSefaz& s, const std::string& pedido) {
    // Uses Post's default Envio, which is the test PKI's client certificate.
    Resposta r = Post(s.Url("NFeDistribuicaoDFe"), Soap(pedido));
    // EXPECT rather than ASSERT, so parsing goes on. A broken reply then yields empty fields, and
    // the caller's checks fail with the reply printed.
    EXPECT_EQ(r.codigo, CURLE_OK) << curl_easy_strerror(r.codigo);
    EXPECT_EQ(r.status, 200) << r.corpo;
    EXPECT_NE(r.corpo.find("<nfeDistDFeInteresseResponse xmlns=\"" + kWsdl +
                           "\"><nfeDistDFeInteresseResult><retDistDFeInt xmlns=\"" + kNs +
                           "\" versao=\"1.01\">"),
              std::string::npos)
        << r.corpo;
    // The whole retDistDFeInt element, tags included, as the schema check needs its root.
    const std::string ret = Elemento(r.corpo, "retDistDFeInt", true);
    EXPECT_EQ(ErrosEsquema(ret, "retDistDFeInt_v1.01.xsd"), "") << ret;
    Retorno x{Elemento(ret, "cStat"),
              Elemento(ret, "xMotivo"),
              Elemento(ret, "ultNSU"),
              Elemento(ret, "maxNSU"),
              {}};
    // Searching for "<docZip " with a space skips loteDistDFeInt and any other tag that merely
    // starts with docZip. Resuming at p + 1 moves past the element just read.
    for (size_t p = ret.find("<docZip "); p != std::string::npos; p = ret.find("<docZip ", p + 1)) {
        // The start tag without its closing '>', where the NSU and schema attributes are looked
        // up.
        const std::string abertura = ret.substr(p, ret.find('>', p) - p);
        auto atributo = [&](const std::string& nome) {
            // Takes the text between name=" and the next double quote, so an attribute in single
            // quotes would not be read.
            auto a = abertura.find(nome + "=\"") + nome.size() + 2;
            return abertura.substr(a, abertura.find('"', a) - a);
        };
        const auto inicio = ret.find('>', p) + 1;
        Doc d{atributo("NSU"), atributo("schema"),
              Gunzip(DeBase64(ret.substr(inicio, ret.find("</docZip>", p) - inicio)))};
        // Only summaries are checked against a schema. Whole procNFe and procEventoNFe documents
        // are compared byte for byte by the tests instead, and NfeProc's note is unsigned.
        if (d.esquema == "resNFe_v1.01.xsd" || d.esquema == "resEvento_v1.01.xsd") {
            EXPECT_EQ(ErrosEsquema(d.xml, d.esquema), "") << d.xml;
        }
        x.docs.push_back(d);
    }
    return x;
}

// Nsu(3) is "000000000000003", the form the replies use for ultNSU, maxNSU and each NSU attribute.
std::string Nsu(int n) {
    char nsu[16];
    std::snprintf(nsu, sizeof nsu, "%015d", n);
    return nsu;
}

// The recipient's Ciência da Operação of the key, signed by the test PKI, in a batch of its own.
std::string Ciencia(const std::string& chave) {
    std::string evento = "<evento xmlns=\"" + kNs + "\" versao=\"1.00\"><infEvento Id=\"ID210210" + chave +
                         "01\"><cOrgao>91</cOrgao><tpAmb>2</tpAmb><CNPJ>" + kDestinatario + "</CNPJ><chNFe>" +
                         chave +
                         "</chNFe><dhEvento>2026-12-03T08:00:00-03:00</dhEvento><tpEvento>210210</tpEvento>"
                         "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
                         "<descEvento>Ciencia da Operacao</descEvento></detEvento></infEvento></evento>";
    // The batch number is fixed at 9. Assinar signs the infEvento with the same client certificate
    // that Post presents.
    return "<envEvento xmlns=\"" + kNs + "\" versao=\"1.00\"><idLote>9</idLote>" +
           Assinar(evento, "infEvento", ArquivoPki("cliente.p12")) + "</envEvento>";
}

// Sends the batch and gives its retEnvEvento, checked against its schema.
std::string Lote(const ServidorSefaz& s, const std::string& lote) {
    // This operation takes nfeDadosMsg directly under Body, unlike the wrapper element that Soap
    // adds for distribution.
    Resposta r = Post(s.Url("NFeRecepcaoEvento4"),
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
                      "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
                      "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\">" +
                          lote + "</nfeDadosMsg></soap12:Body></soap12:Envelope>");
    EXPECT_EQ(r.status, 200) << r.corpo;
    // The whole retEnvEvento element, so the schema check sees its root.
    const std::string ret = Elemento(r.corpo, "retEnvEvento", true);
    EXPECT_EQ(ErrosEsquema(ret, "retEnvEvento_v1.00.xsd"), "") << ret;
    return ret;
}

// The retEvento of a batch that was processed.
std::string Registrar(const ServidorSefaz& s, const std::string& lote) {
    // cStat 128 is the batch's own status. Each event's status sits in the retEvento that is
    // returned.
    const std::string ret = Lote(s, lote);
    EXPECT_EQ(Elemento(ret, "cStat"), "128") << ret;
    return Elemento(ret, "retEvento", true);
}

} // namespace

// Three notes in replies of two, NSU after NSU; a file added later takes the next one; consNSU finds
// any of them.
TEST(Distribuicao, DocumentsInNsuOrderAcrossRepliesAndALaterFileTakesTheNext) {
    ServidorSefaz s;
    // Caps each reply at two documents, so three files need two distNSU requests.
    s.LoteDistribuicao(2);
    // file-name order, not the order they were written in
    s.Distribuido(kDestinatario, "c.xml", NfeProc(3, "7.50"));
    s.Distribuido(kDestinatario, "a.xml", NfeProc(1, "1234.56"));
    s.Distribuido(kDestinatario, "b.xml", NfeProc(2));

    // ultNSU is the last NSU in this reply (2). maxNSU is the highest in the folder (3).
    Retorno r = Distribuicao(s, DistNsu(0));
    EXPECT_EQ(r.cStat, "138");
    EXPECT_EQ(r.xMotivo, "Documento(s) localizado(s)");
    EXPECT_EQ(r.ultNSU, Nsu(2));
    EXPECT_EQ(r.maxNSU, Nsu(3));
    ASSERT_EQ(r.docs.size(), 2u);
    EXPECT_EQ(r.docs[0].nsu, Nsu(1));
    EXPECT_EQ(r.docs[0].esquema, "resNFe_v1.01.xsd");
    const std::string& res = r.docs[0].xml;
    // rfind with position 0 checks that the summary starts with this exact root tag.
    EXPECT_EQ(res.rfind("<resNFe xmlns=\"" + kNs + "\" versao=\"1.01\">", 0), 0u) << res;
    // vNF and nProt come from NfeProc(1)'s substitutions, 1234.56 and 135260000000101. The other
    // values are copied from the fixture note into the summary.
    for (auto [campo, valor] :
         std::vector<std::pair<std::string, std::string>>{{"chNFe", Chave(1)},
                                                          {"CNPJ", kEmitente},
                                                          {"xNome", "EMPRESA TESTE LTDA"},
                                                          {"IE", "111111111119"},
                                                          {"dhEmi", "2026-12-01T10:15:30-03:00"},
                                                          {"tpNF", "1"},
                                                          {"vNF", "1234.56"},
                                                          {"digVal", "q1w2e3r4t5y6u7i8o9p0a1s2d3E="},
                                                          {"dhRecbto", "2026-12-01T10:16:02-03:00"},
                                                          {"nProt", "135260000000101"},
                                                          {"cSitNFe", "1"}})
        EXPECT_EQ(Elemento(res, campo), valor) << campo;
    EXPECT_EQ(Elemento(r.docs[1].xml, "chNFe"), Chave(2));

    // Resuming from ultNSU 2 yields only NSU 3, the note whose vNF was changed to 7.50.
    r = Distribuicao(s, DistNsu(2));
    EXPECT_EQ(r.cStat, "138");
    EXPECT_EQ(r.ultNSU, Nsu(3));
    ASSERT_EQ(r.docs.size(), 1u);
    EXPECT_EQ(r.docs[0].nsu, Nsu(3));
    EXPECT_EQ(Elemento(r.docs[0].xml, "vNF"), "7.50");

    // "0-depois.xml" sorts before "a.xml" yet takes NSU 4. Numbers are fixed when a file is first
    // found, not recomputed from name order.
    s.Distribuido(kDestinatario, "0-depois.xml", NfeProc(4));
    r = Distribuicao(s, DistNsu(3));
    EXPECT_EQ(r.cStat, "138");
    EXPECT_EQ(r.ultNSU, Nsu(4));
    EXPECT_EQ(r.maxNSU, Nsu(4));
    ASSERT_EQ(r.docs.size(), 1u);
    EXPECT_EQ(Elemento(r.docs[0].xml, "chNFe"), Chave(4));

    // consNSU returns exactly the one document asked for. NSU 5 does not exist yet, so that query
    // is 137 with no documents.
    r = Distribuicao(s, ConsNsu(Nsu(2)));
    EXPECT_EQ(r.cStat, "138");
    ASSERT_EQ(r.docs.size(), 1u);
    EXPECT_EQ(r.docs[0].nsu, Nsu(2));
    EXPECT_EQ(Elemento(r.docs[0].xml, "chNFe"), Chave(2));
    r = Distribuicao(s, ConsNsu(Nsu(5)));
    EXPECT_EQ(r.cStat, "137");
    EXPECT_TRUE(r.docs.empty());

    // the log names no key for these requests
    for (const auto& linha : s.LinhasLog())
        EXPECT_NE(linha.find("\tNFeDistribuicaoDFe\t-\t"), std::string::npos) << linha;
}

// Nothing beyond ultNSU is 137 and starts the wait: distNSU within it is 656 even with news, after it
// the news come. An unknown key asked for is 137 without starting it.
TEST(Distribuicao, NothingNewThenConsumoIndevidoUntilTheWaitIsOver) {
    ServidorSefaz s;
    // Sets the wait imposed after a 137. The 1100 ms sleep below must outlast it, even though the
    // message speaks of one hour.
    s.EsperaDistribuicao(1);
    // An unknown key gives 137 without starting the wait: the next distNSU still answers 137
    // rather than 656.
    Retorno r = Distribuicao(s, ConsChave(Chave(9)));
    EXPECT_EQ(r.cStat, "137");
    // This 137 for distNSU starts the wait.
    r = Distribuicao(s, DistNsu(0));
    EXPECT_EQ(r.cStat, "137");
    EXPECT_EQ(r.xMotivo, "Nenhum documento localizado");
    EXPECT_EQ(r.ultNSU, Nsu(0));
    EXPECT_EQ(r.maxNSU, Nsu(0));

    s.Distribuido(kDestinatario, "nota.xml", NfeProc(1));
    r = Distribuicao(s, DistNsu(0));
    // Inside the wait, a note already in the folder is held back. The reply gives 656 and reports
    // ultNSU and maxNSU 1, but carries no docZip.
    EXPECT_EQ(r.cStat, "656");
    EXPECT_EQ(r.xMotivo,
              "Rejeição: Consumo Indevido (Deve ser aguardado 1 hora para efetuar nova solicitação "
              "caso não existam mais documentos a serem pesquisados. Tente após 1 hora)");
    EXPECT_EQ(r.ultNSU, Nsu(1));
    EXPECT_EQ(r.maxNSU, Nsu(1));
    EXPECT_TRUE(r.docs.empty());

    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    r = Distribuicao(s, DistNsu(0));
    EXPECT_EQ(r.cStat, "138");
    ASSERT_EQ(r.docs.size(), 1u);
    // Nothing lies beyond NSU 1, so this 137 starts a new wait, and the same request right after
    // is 656.
    r = Distribuicao(s, DistNsu(1));
    EXPECT_EQ(r.cStat, "137");
    EXPECT_EQ(r.ultNSU, Nsu(1));
    EXPECT_EQ(Distribuicao(s, DistNsu(1)).cStat, "656");
}

// A cancellation in the folder makes the summary say so (cSitNFe 3), even when its file comes later
// in the order; the event itself goes as resEvento.
TEST(Distribuicao, CancelledKeySummaryAndItsEventAsResEvento) {
    ServidorSefaz s;
    s.Distribuido(kDestinatario, "1-nota.xml", NfeProc(1));
    // Named to sort after the note. The note's summary, at the earlier NSU, must still show
    // cSitNFe 3.
    s.Distribuido(kDestinatario, "2-cancelamento.xml", Cancelamento(1));
    Retorno r = Distribuicao(s, DistNsu(0));
    ASSERT_EQ(r.docs.size(), 2u);
    EXPECT_EQ(r.docs[0].esquema, "resNFe_v1.01.xsd");
    EXPECT_EQ(Elemento(r.docs[0].xml, "cSitNFe"), "3");
    EXPECT_EQ(r.docs[1].esquema, "resEvento_v1.01.xsd");
    const std::string& ev = r.docs[1].xml;
    // The resEvento takes dhRecbto from the retEvento's dhRegEvento and nProt from the retEvento
    // (…900), not from detEvento (…100).
    for (auto [campo, valor] :
         std::vector<std::pair<std::string, std::string>>{{"cOrgao", "35"},
                                                          {"CNPJ", kEmitente},
                                                          {"chNFe", Chave(1)},
                                                          {"dhEvento", "2026-12-02T09:00:00-03:00"},
                                                          {"tpEvento", "110111"},
                                                          {"nSeqEvento", "1"},
                                                          {"xEvento", "Cancelamento registrado"},
                                                          {"dhRecbto", "2026-12-02T09:00:03-03:00"},
                                                          {"nProt", "135260000000900"}})
        EXPECT_EQ(Elemento(ev, campo), valor) << campo;
}

// The summary until the recipient's Ciência; then the nfeProc whole, byte for byte, under a new NSU,
// and the key's later events whole too. Other keys stay summaries; a second Ciência is 573.
TEST(Distribuicao, CienciaTurnsTheSummaryIntoTheWholeNfeProc) {
    ServidorSefaz s;
    const std::string nota = NfeProc(1);
    // the declaration of a file does not go into docZip
    s.Distribuido(kDestinatario, "1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + nota);
    s.Distribuido(kDestinatario, "2.xml", NfeProc(2));

    Retorno r = Distribuicao(s, DistNsu(0));
    ASSERT_EQ(r.docs.size(), 2u);
    // Before the Ciência, the key query gives the summary at its original NSU 1.
    r = Distribuicao(s, ConsChave(Chave(1)));
    EXPECT_EQ(r.cStat, "138");
    ASSERT_EQ(r.docs.size(), 1u);
    EXPECT_EQ(r.docs[0].esquema, "resNFe_v1.01.xsd");
    EXPECT_EQ(r.docs[0].nsu, Nsu(1));

    // the manifest's own schema, where the description has no accents (the general one takes any)
    const std::string acentuada =
        Lote(s, Trocar(Ciencia(Chave(1)), "Ciencia da Operacao", "Ciência da Operação"));
    // The accented description is refused with 215. The reply still carries cOrgao 91.
    EXPECT_EQ(Elemento(acentuada, "cStat"), "215") << acentuada;
    EXPECT_EQ(Elemento(acentuada, "cOrgao"), "91");

    std::string ret = Registrar(s, Ciencia(Chave(1)));
    EXPECT_EQ(Elemento(ret, "cStat"), "135") << ret;
    EXPECT_EQ(Elemento(ret, "cOrgao"), "91");
    EXPECT_EQ(Elemento(ret, "tpEvento"), "210210");
    // A second Ciência for the same key is refused with 573.
    EXPECT_EQ(Elemento(Registrar(s, Ciencia(Chave(1))), "cStat"), "573");
    // a key the stand-in does not hold is registered all the same and adds nothing
    EXPECT_EQ(Elemento(Registrar(s, Ciencia(Chave(7))), "cStat"), "135");

    // After the Ciência for key 1, the whole nfeProc comes under NSU 3 and maxNSU is 3. The
    // Ciência for key 7 therefore added no NSU.
    r = Distribuicao(s, DistNsu(2));
    EXPECT_EQ(r.cStat, "138");
    EXPECT_EQ(r.maxNSU, Nsu(3));
    ASSERT_EQ(r.docs.size(), 1u);
    EXPECT_EQ(r.docs[0].nsu, Nsu(3));
    EXPECT_EQ(r.docs[0].esquema, "procNFe_v4.00.xsd");
    EXPECT_EQ(r.docs[0].xml, nota);

    // The key query now gives the nfeProc at NSU 3 instead of the summary at NSU 1.
    r = Distribuicao(s, ConsChave(Chave(1)));
    ASSERT_EQ(r.docs.size(), 1u);
    EXPECT_EQ(r.docs[0].nsu, Nsu(3));
    EXPECT_EQ(r.docs[0].esquema, "procNFe_v4.00.xsd");
    r = Distribuicao(s, ConsChave(Chave(2)));
    ASSERT_EQ(r.docs.size(), 1u);
    EXPECT_EQ(r.docs[0].esquema, "resNFe_v1.01.xsd");

    s.Distribuido(kDestinatario, "3.xml", Cancelamento(1));
    s.Distribuido(kDestinatario, "4.xml", Cancelamento(2));
    // Key 1, after its Ciência, gets the cancellation as the whole procEventoNFe. Key 2, without
    // one, gets only a resEvento.
    r = Distribuicao(s, DistNsu(3));
    ASSERT_EQ(r.docs.size(), 2u);
    EXPECT_EQ(r.docs[0].esquema, "procEventoNFe_v1.00.xsd");
    EXPECT_EQ(r.docs[0].xml, Cancelamento(1));
    EXPECT_EQ(r.docs[1].esquema, "resEvento_v1.01.xsd");
    EXPECT_EQ(Elemento(r.docs[1].xml, "chNFe"), Chave(2));
}

// Four malformed or wrong-environment requests must each be answered with a schema-valid rejection
// and no documents. A reply file registered as "padrao" then takes precedence over the built-in
// distribution.
TEST(Distribuicao, RequestsOffSchemaOrEnvironmentAreRejectedAndReplyFilesWin) {
    ServidorSefaz s;
    s.Distribuido(kDestinatario, "nota.xml", NfeProc(1));
    struct Caso {
        std::string nome, corpo, cStat;
    } casos[] = {
        {"no interested party", Soap(Trocar(DistNsu(0), "<CNPJ>" + kDestinatario + "</CNPJ>", "")), "215"},
        {"short NSU", Soap(Trocar(DistNsu(0), "000000000000000", "0")), "215"},
        {"outside the operation's namespace",
         Soap(DistNsu(0), "http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4"), "215"},
        {"production", Soap(Pedido("<distNSU><ultNSU>000000000000000</ultNSU></distNSU>", "1")), "252"},
    };
    // Each rejection still comes as HTTP 200 with a schema-valid retDistDFeInt carrying its cStat
    // and no loteDistDFeInt.
    for (const auto& c : casos) {
        Resposta r = Post(s.Url("NFeDistribuicaoDFe"), c.corpo);
        EXPECT_EQ(r.status, 200) << c.nome;
        const std::string ret = Elemento(r.corpo, "retDistDFeInt", true);
        EXPECT_EQ(ErrosEsquema(ret, "retDistDFeInt_v1.01.xsd"), "") << c.nome << ": " << ret;
        EXPECT_EQ(Elemento(ret, "cStat"), c.cStat) << c.nome << ": " << ret;
        EXPECT_EQ(Elemento(ret, "loteDistDFeInt"), "") << c.nome;
    }
    // After the four rejections, a valid request still gets the one note, so rejected requests
    // neither consume it nor start the wait.
    EXPECT_EQ(Distribuicao(s, DistNsu(0)).docs.size(), 1u);

    // Registered after the checks above, this file takes precedence: the body comes back verbatim
    // instead of a built distribution.
    s.Resposta("padrao", "NFeDistribuicaoDFe", "<forcada/>");
    EXPECT_EQ(Post(s.Url("NFeDistribuicaoDFe"), Soap(DistNsu(0))).corpo, "<forcada/>");
}
