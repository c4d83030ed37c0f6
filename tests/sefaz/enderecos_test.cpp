/*
 * Checks TEnderecos, which answers the URL for an authority, model, environment and service from a
 * built-in table. A tab-separated file named in the settings can replace single lines of that
 * table. Identifiers are accepted as callers pass them, errors name what is missing, and the
 * TEnderecos and TEnderecosQrCode table readers refuse addresses containing control bytes. Each
 * test opens its own PastaSefaz before asking anything.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "ApoioSefaz.h"
#include "sefaz/ComponenteFiscal.h"
#include "sefaz/Enderecos.h"
#include "sefaz/QrCodeNFCe.h"

namespace trondel::test {
namespace {

// Maps the short service names of the gathered table to the names the address table uses.
const std::map<std::string, std::string> kServicoPorNomeCurto = {
    {"NfeConsultaProtocolo", "NFeConsultaProtocolo4"},
    {"NfeStatusServico", "NFeStatusServico4"},
    {"RecepcaoEvento", "NFeRecepcaoEvento4"},
    {"NfeInutilizacao", "NFeInutilizacao4"},
    {"NfeAutorizacao", "NFeAutorizacao4"},
    {"NfeRetAutorizacao", "NFeRetAutorizacao4"},
    {"NfeDistribuicaoDFe", "NFeDistribuicaoDFe"}};

// The table gathered from the public lists (model, authority, environment, short service, url,
// source) is what the built-in table answers, line by line.
TEST(Enderecos, EveryLineOfTheGatheredTableIsBuiltIn) {
    PastaSefaz pasta;
    std::istringstream origem(Fixture("sefaz/endpoints-4.00-origem.tsv"));
    std::string linha;
    // The first line is the header, not data.
    std::getline(origem, linha); // header
    int linhas = 0;
    while (std::getline(origem, linha)) {
        std::istringstream campos(linha);
        std::string modelo, autorizador, ambiente, servico, url;
        std::getline(campos, modelo, '\t');
        std::getline(campos, autorizador, '\t');
        std::getline(campos, ambiente, '\t');
        std::getline(campos, servico, '\t');
        std::getline(campos, url, '\t');
        // An unknown short name stops the test, since at() below would throw.
        ASSERT_EQ(kServicoPorNomeCurto.count(servico), 1u) << servico;
        EXPECT_EQ(TEnderecos::Url(autorizador, modelo, std::stoi(ambiente), kServicoPorNomeCurto.at(servico)),
                  url)
            << linha;
        ++linhas;
    }
    // The gathered file and the built-in table both hold 280 lines, so the built-in table has
    // nothing beyond the gathered lines.
    EXPECT_EQ(linhas, 280);
    EXPECT_EQ(TEnderecos::Embutidos().size(), 280u);
}

TEST(Enderecos, IdentifiersAsTheCallersPassThem) {
    PastaSefaz pasta;
    const std::string sp = TEnderecos::Url("SP", "55", 1, "NFeConsultaProtocolo4");
    const struct {
        const char* passado;
        const char* tabela;
    } casos[] = {{"SP3", "SP"}, {"PR3", "PR"}, {"BA3", "BA"}, {" sp ", "SP"}, {"SVC-AN", "SVC-AN"}};
    for (const auto& c : casos)
        EXPECT_EQ(TEnderecos::Url(c.passado, "55", 1, "NFeConsultaProtocolo4"),
                  TEnderecos::Url(c.tabela, "55", 1, "NFeConsultaProtocolo4"))
            << c.passado;
    EXPECT_EQ(sp, "https://nfe.fazenda.sp.gov.br/ws/nfeconsultaprotocolo4.asmx");
}

TEST(Enderecos, OverrideFileReplacesItsLinesOnly) {
    PastaSefaz pasta;
    const std::string rsProducao = TEnderecos::Url("RS", "55", 1, "NFeConsultaProtocolo4");
    // Comments, blank lines, CRLF and LF endings are all accepted. TESTE is an authority the
    // built-in table does not have.
    pasta.Grava("enderecos.tsv",
                "# testes\r\n\r\n"
                "RS\t55\t2\tNFeConsultaProtocolo4\thttps://127.0.0.1:8443/ws/consulta.asmx\r\n"
                "TESTE\t65\t2\tNFeStatusServico4\thttps://127.0.0.1:8443/ws/status.asmx\n");
    pasta.Ini("enderecos=enderecos.tsv\r\n"); // relative to the settings folder
    EXPECT_EQ(TEnderecos::Url("RS", "55", 2, "NFeConsultaProtocolo4"),
              "https://127.0.0.1:8443/ws/consulta.asmx");
    EXPECT_EQ(TEnderecos::Url("TESTE3", "65", 2, "NFeStatusServico4"),
              "https://127.0.0.1:8443/ws/status.asmx");
    // Lines the file does not mention still come from the built-in table.
    EXPECT_EQ(TEnderecos::Url("RS", "55", 1, "NFeConsultaProtocolo4"), rsProducao);
}

TEST(Enderecos, FailuresNameWhatIsMissing) {
    PastaSefaz pasta;
    auto url = [] { TEnderecos::Url("RS", "55", 1, "NFeConsultaProtocolo4"); };
    // A missing line's error names the authority in quotes, the model, the environment and the
    // service.
    const std::string semLinha = ErroDe([] { TEnderecos::Url("MA", "65", 2, "NFeConsultaProtocolo4"); });
    for (const char* parte : {"\"MA\"", "modelo 65", "ambiente 2", "NFeConsultaProtocolo4"})
        EXPECT_NE(semLinha.find(parte), std::string::npos) << semLinha;

    pasta.Ini("enderecos=" + pasta.Caminho() + "/falta.tsv\r\n");
    const std::string semArquivo = ErroDe(url);
    EXPECT_NE(semArquivo.find("[sefaz] enderecos"), std::string::npos) << semArquivo;

    const std::string ruim = pasta.Grava("ruim.tsv", "# ok\nRS\t55\t3\tNFeStatusServico4\thttps://x\n");
    pasta.Ini("enderecos=" + ruim + "\r\n");
    const std::string linhaRuim = ErroDe(url);
    EXPECT_NE(linhaRuim.find("Linha 2 de " + ruim), std::string::npos) << linhaRuim;
}

// An address goes to the connection as a C string: a control byte would cut or bend it.
TEST(Enderecos, ControlBytesMakeALineInvalid) {
    // The first address has an embedded NUL, kept by passing the length 14; the other three
    // contain CR LF, ESC and DEL.
    for (const std::string& url : {std::string("https://x/\0@y", 14), std::string("https://x/\r\n@y"),
                                   std::string("https://x/\x1b@y"), std::string("https://x/\x7f")}) {
        const std::string linha = "RS\t55\t1\tNFeStatusServico4\t" + url + "\n";
        EXPECT_THROW(TEnderecos::LerTabela(linha, "e.tsv"), EComponenteFiscal);
        // The QR code table refuses the same bytes in its address column.
        EXPECT_THROW(TEnderecosQrCode::LerTabela("RS\t1\t2\t" + url + "\thttps://c\n", "q.tsv"),
                     EComponenteFiscal);
    }
    // A trailing CR before LF is a line ending, not a control byte in the address.
    EXPECT_EQ(TEnderecos::LerTabela("RS\t55\t1\tNFeStatusServico4\thttps://x/ws\r\n", "e.tsv").size(), 1u);
}

} // namespace
} // namespace trondel::test
