// The distribution's requests and replies, read without a server: docZip unpacking, the documents'
// data, and the Ciência event signed and checked against its schema and with xmlsec1.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "../emissao/ApoioEmissao.h"
#include "sefaz/ComponenteFiscal.h"
#include "sefaz/DistribuicaoDFe.h"
#include "sefaz/esquemas/ValidacaoXml.h"

namespace trondel::test {
namespace {

// Only named in error messages; nothing connects to it.
const std::string kUrl = "https://an.invalid/NFeDistribuicaoDFe";

std::string CertificadoTeste() {
    return "CERTIFICADO|" + Base64DeArquivo(ArquivoPki("cliente.p12")) + "|" + kSenhaCertificado;
}

// windowBits 16 + MAX_WBITS makes deflate write the gzip format, with header and trailer, rather
// than zlib's. The buffer is deflateBound plus 32 spare bytes, so one Z_FINISH call finishes the
// stream and total_out is its whole length.
std::string Gzip(const std::string& bytes) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string saida(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    deflate(&z, Z_FINISH);
    saida.resize(z.total_out);
    deflateEnd(&z);
    return saida;
}

// Standard Base64 with '=' padding: three bytes become four characters. For a 2-byte input, i + 2
// is past the end, so the last character is '='.
std::string Base64(const std::string& bytes) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string r;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The first byte fills bits 16 to 23. Absent bytes stay zero and only decide the padding.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 2]);
        r.push_back(a[v >> 18]);
        r.push_back(a[(v >> 12) & 63]);
        r.push_back(i + 1 < bytes.size() ? a[(v >> 6) & 63] : '=');
        r.push_back(i + 2 < bytes.size() ? a[v & 63] : '=');
    }
    return r;
}

// An empty lote leaves out loteDistDFeInt altogether, the shape of a reply that carries no
// documents.
std::string Retorno(const std::string& cStat, const std::string& ult, const std::string& max,
                    const std::string& lote) {
    return "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>2</tpAmb>"
           "<verAplic>1.0</verAplic><cStat>" +
           cStat +
           "</cStat><xMotivo>Documento(s) localizado(s)</xMotivo><dhResp>2026-12-15T10:00:00-03:00</dhResp>"
           "<ultNSU>" +
           ult + "</ultNSU><maxNSU>" + max + "</maxNSU>" +
           (lote.empty() ? "" : "<loteDistDFeInt>" + lote + "</loteDistDFeInt>") + "</retDistDFeInt>";
}

std::string DocZip(const std::string& nsu, const std::string& esquema, const std::string& conteudo) {
    // The content is placed as given, so callers pass Base64 of gzip, or deliberately broken text.
    return "<docZip NSU=\"" + nsu + "\" schema=\"" + esquema + "\">" + conteudo + "</docZip>";
}

// A summary with cSitNFe 3, which LeDadosDfe reports as situation 'C'. It is also used, gzipped,
// as a docZip.
const std::string kResumo =
    "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>"
    "35261211222333000181550010000000011000000015</chNFe><CNPJ>99888777000166</CNPJ>"
    "<xNome>Distribuidora Ação Ltda</xNome><IE>123456789</IE><dhEmi>2026-12-03T09:15:00-03:00</dhEmi>"
    "<tpNF>1</tpNF><vNF>1234.50</vNF><digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal>"
    "<dhRecbto>2026-12-03T09:16:00-03:00</dhRecbto><nProt>135260000000001</nProt><cSitNFe>3</cSitNFe></"
    "resNFe>";

TEST(Distribuicao, EveryDocZipIsUnpackedToItsExactBytes) {
    const std::string evento = "<resEvento versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                               "<chNFe>35261211222333000181550010000000011000000015</chNFe>"
                               "<tpEvento>110111</tpEvento></resEvento>\r\n";
    // NSUs arrive as 15-digit text and come back as numbers: "000000000000007" gives 7.
    const auto r = LeRetornoDistribuicao(
        Retorno("138", "000000000000007", "000000000000009",
                DocZip("000000000000006", "resNFe_v1.01.xsd", Base64(Gzip(kResumo))) +
                    DocZip("000000000000007", "resEvento_v1.01.xsd", Base64(Gzip(evento)))),
        kUrl);
    EXPECT_EQ(r.Status, 138);
    EXPECT_EQ(r.Motivo, "Documento(s) localizado(s)");
    EXPECT_EQ(r.UltNsu, 7u);
    EXPECT_EQ(r.MaxNsu, 9u);
    ASSERT_EQ(r.Documentos.size(), 2u);
    EXPECT_EQ(r.Documentos[0].Nsu, 6u);
    EXPECT_EQ(r.Documentos[0].Xml, kResumo);
    EXPECT_EQ(r.Documentos[1].Esquema, "resEvento_v1.01.xsd");
    // The event ends in \r\n, and that must survive unpacking unchanged.
    EXPECT_EQ(r.Documentos[1].Xml, evento);

    // Status 137 with no lote yields an empty document list, not an error.
    const auto nada = LeRetornoDistribuicao(Retorno("137", "000000000000009", "000000000000009", ""), kUrl);
    EXPECT_EQ(nada.Status, 137);
    EXPECT_TRUE(nada.Documentos.empty());
}

TEST(Distribuicao, AReplyWithADocumentThatCannotBeUnpackedIsRefusedWhole) {
    // compress writes zlib's format. A docZip made from it must be refused, since gzip is
    // expected.
    std::string zlib(compressBound(10), '\0'); // zlib's own format, not gzip
    uLongf n = static_cast<uLongf>(zlib.size());
    compress(reinterpret_cast<Bytef*>(zlib.data()), &n, reinterpret_cast<const Bytef*>("<a>x</a>"), 8);
    zlib.resize(n);
    const std::string gz = Gzip(kResumo);
    // One byte over kTamanhoMaximoDfe: the spaces compress to little but unpack beyond the limit.
    const std::string bomba = Gzip(std::string(kTamanhoMaximoDfe + 1, ' '));
    const struct {
        const char* caso;
        std::string lote;
    } casos[] = {
        {"Base64 quebrado", DocZip("1", "resNFe_v1.01.xsd", "!!!!")},
        {"vazio", DocZip("1", "resNFe_v1.01.xsd", "")},
        {"zlib em vez de gzip", DocZip("1", "resNFe_v1.01.xsd", Base64(zlib))},
        {"gzip cortado", DocZip("1", "resNFe_v1.01.xsd", Base64(gz.substr(0, gz.size() / 2)))},
        {"lixo depois do gzip", DocZip("1", "resNFe_v1.01.xsd", Base64(gz + "lixo"))},
        {"maior que o limite", DocZip("1", "resNFe_v1.01.xsd", Base64(bomba))},
        {"NSU sem dígitos", DocZip("x1", "resNFe_v1.01.xsd", Base64(gz))},
        {"NSU longo demais", DocZip("0000000000000001", "resNFe_v1.01.xsd", Base64(gz))},
        {"o primeiro bom, o segundo não",
         DocZip("1", "resNFe_v1.01.xsd", Base64(gz)) + DocZip("2", "resNFe_v1.01.xsd", "AAAA")},
    };
    for (const auto& c : casos) {
        try {
            LeRetornoDistribuicao(Retorno("138", "000000000000002", "000000000000002", c.lote), kUrl);
            // Reaching here means the reply was accepted.
            ADD_FAILURE() << c.caso << ": aceito";
        } catch (const EComponenteFiscal& e) {
            EXPECT_EQ(e.Codigo(), EComponenteFiscal::kRespostaIlegivel) << c.caso;
            // The error text must name the URL the reply came from.
            EXPECT_NE(std::string(e.what()).find(kUrl), std::string::npos) << c.caso << ": " << e.what();
        }
    }
    // A ultNSU that is not all digits is refused even when there is no lote.
    EXPECT_THROW(LeRetornoDistribuicao(Retorno("138", "1x", "2", ""), kUrl), EComponenteFiscal);
    // A reply whose root is not retDistDFeInt is refused.
    EXPECT_THROW(LeRetornoDistribuicao("<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", kUrl),
                 EComponenteFiscal);
}

TEST(Distribuicao, WhatEachKindOfDocumentSaysOfItsNFe) {
    // A document is given as NSU, schema name and XML. The schema name chooses how it is read.
    const auto resumo = LeDadosDfe({1, "resNFe_v1.01.xsd", kResumo});
    EXPECT_EQ(resumo.Chave, "35261211222333000181550010000000011000000015");
    EXPECT_EQ(resumo.CnpjEmitente, "99888777000166");
    EXPECT_EQ(resumo.NomeEmitente, "Distribuidora Ação Ltda");
    EXPECT_EQ(resumo.DataEmissao, "2026-12-03T09:15:00-03:00");
    EXPECT_EQ(resumo.Valor, "1234.50");
    EXPECT_EQ(resumo.Situacao, 'C');

    const std::string proc = LerArquivoBinario(TRONDEL_TEST_DATA "/documentos/nfeProc-55-autorizada-SC.xml");
    // A full procNFe gives situation 'A'; its key is checked against the file's own chNFe.
    const auto nota = LeDadosDfe({2, "procNFe_v4.00.xsd", proc});
    EXPECT_EQ(nota.Chave.size(), 44u);
    EXPECT_NE(proc.find("<chNFe>" + nota.Chave + "</chNFe>"), std::string::npos);
    EXPECT_FALSE(nota.CnpjEmitente.empty());
    EXPECT_FALSE(nota.NomeEmitente.empty());
    EXPECT_FALSE(nota.Valor.empty());
    EXPECT_EQ(nota.Situacao, 'A');

    const std::string cancelamento =
        "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento versao=\"1.00\">"
        "<infEvento Id=\"ID1101113526121122233300018155001000000001100000001501\"><cOrgao>35</cOrgao>"
        "<tpAmb>2</tpAmb><CNPJ>99888777000166</CNPJ><chNFe>35261211222333000181550010000000011000000015</"
        "chNFe>"
        "<dhEvento>2026-12-04T08:00:00-03:00</dhEvento><tpEvento>110111</tpEvento></infEvento></evento>"
        "</procEventoNFe>";
    // A procEventoNFe with event 110111 gives the key, the event type and situation 'C'.
    const auto evento = LeDadosDfe({3, "procEventoNFe_v1.00.xsd", cancelamento});
    EXPECT_EQ(evento.Chave, "35261211222333000181550010000000011000000015");
    EXPECT_EQ(evento.TipoEvento, "110111");
    EXPECT_EQ(evento.Situacao, 'C');

    // Unreadable XML and an unknown schema give an empty key instead of throwing.
    EXPECT_EQ(LeDadosDfe({4, "resNFe_v1.01.xsd", "não é XML"}).Chave, "");
    EXPECT_EQ(LeDadosDfe({5, "outro_v9.xsd", kResumo}).Chave, "");
}

TEST(Distribuicao, RequestsFollowTheSchemaAndABadOneNeverLeaves) {
    // ErrosEsquema returns an empty text when the XML validates.
    EXPECT_EQ(ErrosEsquema(PedidoDistribuicaoNsu(2, "35", "11222333000181", 42), "distDFeInt_v1.01.xsd"), "");
    const std::string porNsu = PedidoDistribuicaoNsu(1, "35", "11222333000181", 42);
    // The NSU is written zero-padded to 15 digits: 42 becomes 000000000000042.
    EXPECT_NE(porNsu.find("<distNSU><ultNSU>000000000000042</ultNSU></distNSU>"), std::string::npos)
        << porNsu;
    EXPECT_EQ(ErrosEsquema(PedidoDistribuicaoChave(2, "35", "11222333000181",
                                                   "35261211222333000181550010000000011000000015"),
                           "distDFeInt_v1.01.xsd"),
              "");
    // A 13-digit CNPJ, a punctuated CNPJ, UF 99 and an empty UF must each throw kNaoEnviado while
    // the request is built.
    for (const auto& [uf, cnpj] :
         std::vector<std::pair<std::string, std::string>>{{"35", "1122233300018"},
                                                          {"35", "11.222.333/0001-81"},
                                                          {"99", "11222333000181"},
                                                          {"", "11222333000181"}}) {
        try {
            PedidoDistribuicaoNsu(2, uf, cnpj, 0);
            ADD_FAILURE() << uf << " " << cnpj;
        } catch (const EComponenteFiscal& e) {
            EXPECT_EQ(e.Codigo(), EComponenteFiscal::kNaoEnviado);
        }
    }
}

TEST(Distribuicao, TheCienciaEventIsSignedValidAndVerifies) {
    PastaSefaz pasta;
    const std::string chave = "35261299888777000166550010000000011000000015";
    // The last argument "1" is the sequence, which shows up as 01 in the Id checked below.
    const std::string evento = EventoCiencia(2, "11222333000181", chave, DataHoraEventoAgora(), "1");
    std::string assinado, msg;
    // Signs the infEvento element and must report kAssinado; msg explains any other result.
    ASSERT_EQ(CriarComponenteFiscal()->AssinaXml(evento, "infEvento", CertificadoTeste(), assinado, msg),
              StatusComponente::kAssinado)
        << msg;
    EXPECT_EQ(ErrosEsquema(assinado, "envConfRecebto_v1.00.xsd"), "");
    // Checks the signature outside the component, using the folder from PastaSefaz.
    EXPECT_TRUE(AssinaturaConfere(pasta, assinado, "infEvento"));
    // The event carries cOrgao 91 whatever UF the key holds.
    EXPECT_NE(assinado.find("<cOrgao>91</cOrgao>"), std::string::npos);
    // The Id is ID, then 210210, then the key, then the sequence in two digits.
    EXPECT_NE(assinado.find("Id=\"ID210210" + chave + "01\""), std::string::npos);
}

} // namespace
} // namespace trondel::test
