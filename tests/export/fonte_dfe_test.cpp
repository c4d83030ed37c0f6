// The NF-e the distribution gave the branch that the back office never recorded: the export puts their
// XML beside the supplier notes and tells the accountant of every one, on a real server and archive.

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ApoioExportacao.h"
#include "RecordingUser.h"
#include "TestDatabase.h"
#include "dfe/ArmazemDfe.h"
#include "export/FonteDfe.h"
#include "settings/ProgramDir.h"
#include "zip/EscritorZip.h"

namespace trondel::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Digits of the cgc inserted for branch 2 in SetUp. Baixados stores the fetched documents under
// this value, and Zip() uses it to name the archive.
const std::string kCnpjFilial = "12345678000195";
// Folder prefix of every received NF-e in the archive. Each expected entry is this prefix, a
// 44-character key and ".xml".
const std::string kTerceiros = "Emissao Terceiros/NFe (entrada fornecedor)/";
// The public sample: Fornos LTDA, 22/07/2021, series 3, number 26663, R$ 95.700,68.
const std::string kChaveXml = "42210775277525000178550030000266631762885493";
// Three keys used with the summaries and the proc built below: one fetched only as an authorised
// summary, one summary with situation "3", and one the back office records in nfe_cab.
const std::string kChaveResumo = "35210799888777000166550010000000111000000115";
const std::string kChaveCancelada = "35210788777666000155550010000000211000000210";
const std::string kChaveRegistrada = "35210777666555000144550010000000311000000310";

// Reads the whole NF-e file from the test data folder. It is stored as fetched and must come back
// from the archive byte for byte, plus the "\r\n" that entries get.
std::string Amostra() {
    return LeArquivo(std::string(TRONDEL_TEST_DATA) + "/documentos/nfeProc-55-autorizada-SC.xml");
}

// Builds a resNFe summary whose CNPJ is the 14 characters at index 6 of the key, so kChaveResumo
// gives 99888777000166, as the CSV line expects. The value is always 1500.00. Situations "1" and
// "3" show up as autorizada and cancelada in the expectations. The name goes in as given, so
// entities and raw bytes reach the parser untouched.
std::string Resumo(const std::string& chave, const std::string& nome, const std::string& dhEmi,
                   const std::string& situacao) {
    return "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" + chave +
           "</chNFe><CNPJ>" + chave.substr(6, 14) + "</CNPJ><xNome>" + nome + "</xNome><dhEmi>" + dhEmi +
           "</dhEmi><vNF>1500.00</vNF><cSitNFe>" + situacao + "</cSitNFe></resNFe>";
}

// Builds a minimal authorised nfeProc (cStat 100, vNF 10.00) whose Id, protocol key and emitter
// CNPJ all come from the one key. It is used for the note the back office already holds, so the
// back office's own copy must win over this one.
std::string Proc(const std::string& chave, const std::string& dhEmi) {
    return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe Id=\"NFe" +
           chave + "\"><ide><dhEmi>" + dhEmi + "</dhEmi></ide><emit><CNPJ>" + chave.substr(6, 14) +
           "</CNPJ><xNome>Registrada</xNome></emit><total><ICMSTot><vNF>10.00</vNF></ICMSTot></total>"
           "</infNFe></NFe><protNFe><infProt><chNFe>" +
           chave + "</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>";
}

// Sets up branch 2 with one supplier NF-e of July in the back office, and a July window for both
// the search filters and the export options. Each test decides whether anything was fetched by
// calling Baixados.
class FonteDfe : public ::testing::Test {
protected:
    // SetUserInteraction and SetProgramDir are process-wide, so TearDown puts them back. The
    // program folder set here is also the one the export receives through opcoes.pastaPrograma.
    void SetUp() override {
        SetUserInteraction(std::make_shared<RecordingUser>());
        SetProgramDir(programa.Caminho());
        db.Admin().Execute(
            "insert into filial (filial_id, nome, cgc) values (2, 'Centro', '12.345.678/0001-95')");
        // The back office holds one supplier NF-e of the month, with its own copy of the XML.
        db.Admin().Execute("insert into nota_fiscal (nota_fiscal_id, filial_id, data_emissao, "
                           "data_saida_entrada, entrada_saida, num_nota, modelo, razao_dest, conferida, "
                           "chave, fornece_id) values (10, 2, '2021-07-12', '2021-07-13', 'E', 31, '55', "
                           "'Registrada', 'S', '', 910)");
        // An nfe_cab row holding kChaveRegistrada is what makes that fetched NF-e count as
        // recorded. It must therefore stay out of every list of NF-e without a record.
        db.Admin().Execute(
            "insert into nfe_cab (nfe_cab_id, filfisica_id, fillogica_id, fornece_id, numnota, "
            "chave_nfe) values (10, 2, 2, 910, 31, '" +
            kChaveRegistrada + "')");
        // The back office copy of that note's XML. The archive entry for kChaveRegistrada must
        // carry these bytes, not the proc stored by Baixados.
        db.Admin().Execute("insert into nfe_cab_xml (filfisica_id, nfe_cab_id, imagem_nfe) values (2, 10, ?)",
                           {Variant(kXmlRetaguarda)});
        frente.respostas = {destino.Caminho() + "escolhido.zip"};
        opcoes.pastaPrograma = programa.Caminho();
        // The export window must match the dates in Julho() below; the August check changes both
        // together.
        opcoes.dataInicio = TDateTime::EncodeDate(2021, 7, 1);
        opcoes.dataFim = TDateTime::EncodeDate(2021, 7, 31);
        opcoes.semConsulta = true;
    }
    // Clears the process-wide settings from SetUp so no later test inherits the recording user or
    // this folder.
    void TearDown() override {
        SetUserInteraction(nullptr);
        SetProgramDir("");
    }

    // What `dfe baixar` would have stored for the branch.
    void Baixados() {
        // Stores through a connection of its own, apart from the `conexao` the search runs on.
        SqlConnection outra(db.Params());
        TArmazemDfe armazem(outra);
        // Stores four documents for the branch: the whole sample NF-e; a summary of an authorised
        // one whose name carries entity-escaped markup, UTF-8 bytes and an escape sequence; a
        // summary with situation "3"; and the full proc of the note the back office records.
        armazem.Grava(
            kCnpjFilial,
            {{1, "procNFe_v4.00.xsd", Amostra()},
             {2, "resNFe_v1.01.xsd",
              Resumo(kChaveResumo, "Distribuidora &lt;A\xC3\xA7\xC3\xA3o&gt; &amp; Cia\x1B[2J",
                     "2021-07-05T10:00:00-03:00", "1")},
             {3, "resNFe_v1.01.xsd", Resumo(kChaveCancelada, "Cancelou", "2021-07-20T10:00:00-03:00", "3")},
             {4, "procNFe_v4.00.xsd", Proc(kChaveRegistrada, "2021-07-12T10:00:00-03:00")}},
            4, 4, 138);
    }
    // Searches first, then hands the same TPesquisaDocumentos to both the export and the DFe
    // source before building the archive. Each call writes a zip named by the window in opcoes, so
    // changing the window gives a new file.
    TSaidaExportacao Exporta(const TFiltrosPesquisa& filtros) {
        pesquisa.Pesquisar(filtros);
        TExportacaoXml exportacao(pesquisa, frente);
        exportacao.AcrescentaFonte(std::make_shared<TFonteDfe>(pesquisa));
        return exportacao.GeraZip(false, opcoes);
    }
    // Filters for branch 2 over July, in the dd/mm/yyyy form the search takes. The second test
    // sets emissaoTerceiro on top of these.
    static TFiltrosPesquisa Julho() {
        TFiltrosPesquisa f;
        f.filialId = 2;
        f.dataInicio = "01/07/2021";
        f.dataFim = "31/07/2021";
        return f;
    }
    // Name the export gives the archive: the branch's CNPJ digits and both ends of the window as
    // ddmmyyyy. The August check builds its own name the same way.
    std::string Zip() const { return destino.Caminho() + "XMLs_12345678000195_01072021_31072021.zip"; }
    // Tells whether any trondel_dfe table exists in the test schema. It shows that a case which
    // never fetched creates none.
    bool TemTabelas() {
        return db.Admin()
                   .Scalar("select count(*) from information_schema.tables where table_schema = database() "
                           "and table_name like 'trondel_dfe%'")
                   .AsInt64() > 0;
    }

    // Members are built in declaration order: conexao needs db and pesquisa needs conexao, so
    // these lines must keep their order.
    const std::string kXmlRetaguarda = "<nfeProc>copia da retaguarda</nfeProc>";
    TestDatabase db;
    SqlConnection conexao{db.Params()};
    TPesquisaDocumentos pesquisa{conexao};
    PastaTemporaria programa, destino;
    FrenteGravada frente;
    TExportacaoXml::Opcoes opcoes;
};

TEST_F(FonteDfe, WhatTheBackOfficeLacksGoesToTheReceivedFolderAndEveryOneToTheReport) {
    Baixados();
    const auto saida = Exporta(Julho());
    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    EXPECT_EQ(saida.arquivos, 2); // the back office's supplier NF-e and the fetched whole one
    // Three NF-e lack a record: the whole sample and both summaries, since kChaveRegistrada sits
    // in nfe_cab. Only the whole one has XML in the archive, hence "1 com XML".
    EXPECT_THAT(saida.mensagemFinal, HasSubstr("\r\n3 NF-e de terceiros sem registro no sistema (1 com XML "
                                               "no arquivo)."));

    // The whole NF-e as received; the summaries have no file; the one the back office holds is its
    // own copy, once.
    const auto zip = LeZip(Zip());
    // Exactly one entry holds the whole NF-e, with "\r\n" appended to the stored bytes.
    ASSERT_EQ(zip.count(kTerceiros + kChaveXml + ".xml"), 1u);
    EXPECT_EQ(zip.at(kTerceiros + kChaveXml + ".xml"), Amostra() + "\r\n");
    EXPECT_EQ(
        zip.count(kTerceiros + kChaveResumo + ".xml") + zip.count(kTerceiros + kChaveCancelada + ".xml"), 0u);
    // The recorded note's entry comes from nfe_cab_xml, not from the proc that Baixados stored.
    EXPECT_EQ(zip.at(kTerceiros + kChaveRegistrada + ".xml"), kXmlRetaguarda + "\r\n");
    const std::string& manifesto = zip.at("SHA256SUMS");
    EXPECT_EQ(std::count(manifesto.begin(), manifesto.end(), '\n'), 4); // 2 XML, the page and the table

    // The table: the file's line as any other, and one line per NF-e without a record.
    const std::string& csv = zip.at("Relatorio.csv");
    // The table opens with the UTF-8 byte order mark and its header. rfind at position 0 checks a
    // prefix only.
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBFpasta;chave;modelo;serie;numero;data;valor;situacao;sha256\r\n", 0), 0u);
    // The whole NF-e is listed twice: here as an archived file with its folder, and below as
    // without a record, marked "XML no arquivo".
    EXPECT_THAT(csv, HasSubstr("Emissao Terceiros/NFe (entrada fornecedor);" + kChaveXml +
                               ";55;3;26663;22/07/2021;95700,68;autorizada;"));
    EXPECT_THAT(csv, HasSubstr("\r\nNF-e sem registro no sistema;" + kChaveXml +
                               ";55;3;26663;22/07/2021;95700,68;autorizada;;75277525000178;Fornos LTDA;"
                               "XML no arquivo\r\n"));
    // The summary's name is expected with its entities turned back into characters and the escape
    // byte replaced by '?'. Series 1 and number 11 appear although the XML built by Resumo holds
    // neither.
    EXPECT_THAT(csv, HasSubstr("\r\nNF-e sem registro no sistema;" + kChaveResumo +
                               ";55;1;11;05/07/2021;1500,00;autorizada;;99888777000166;"
                               "Distribuidora <A\xC3\xA7\xC3\xA3o> & Cia?[2J;s\xC3\xB3 resumo\r\n"));
    EXPECT_THAT(csv, HasSubstr("\r\nNF-e sem registro no sistema;" + kChaveCancelada +
                               ";55;1;21;20/07/2021;1500,00;cancelada;;88777666000155;Cancelou;"
                               "s\xC3\xB3 resumo\r\n"));
    EXPECT_THAT(csv, Not(HasSubstr("sistema;" + kChaveRegistrada)));
    // Six line ends: the header, the two archived files, and the three NF-e without a record.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6);

    // The page: counted apart at the top, the section with every one, the outside text escaped.
    const std::string& html = zip.at("Relatorio.html");
    // The top counts XML files apart from NF-e without a record: 2 files, and 3 without a record
    // of which 1 has XML.
    EXPECT_THAT(html,
                HasSubstr("<p>2 arquivos XML</p>\n<p>NF-e de terceiros sem registro: 3, com XML: 1</p>"));
    EXPECT_THAT(html, HasSubstr("<h2>NF-e emitidas contra a filial sem registro no sistema (3)</h2>"));
    // On the page the CNPJ is formatted, the name is escaped again for HTML, and the escape byte
    // is still '?'.
    EXPECT_THAT(html,
                HasSubstr("<tr><td><code>" + kChaveResumo +
                          "</code></td><td>99.888.777/0001-66<br>Distribuidora &lt;A\xC3\xA7\xC3\xA3o&gt; "
                          "&amp; Cia?[2J</td><td>05/07/2021</td><td class=\"n\">R$\xC2\xA0"
                          "1.500,00</td><td>Autorizada</td><td>s\xC3\xB3 resumo</td></tr>"));
    EXPECT_THAT(html, HasSubstr("</td><td>Cancelada</td><td>s\xC3\xB3 resumo</td></tr>"));
    EXPECT_THAT(html, HasSubstr("<br>Fornos LTDA</td><td>22/07/2021</td><td class=\"n\">R$\xC2\xA0"
                                "95.700,68</td><td>Autorizada</td><td>XML no arquivo</td></tr>"));
    // Takes the text from this section's heading up to the next heading, or to the end when find
    // gives npos, so the recorded note is checked only within this section.
    const auto secao = html.find("<h2>NF-e emitidas");
    EXPECT_THAT(html.substr(secao, html.find("<h2>", secao + 1) - secao), Not(HasSubstr(kChaveRegistrada)));
    // No raw escape byte from the summary's name reaches the page.
    EXPECT_EQ(html.find('\x1B'), std::string::npos);
    // The received NF-e of the types table are the back office's only.
    EXPECT_THAT(saida.resumo, HasSubstr("NF-e de terceiros sem registro: 3, com XML: 1\n"));
    EXPECT_THAT(saida.resumo, HasSubstr("NF-e recebida: autorizada 1, cancelada 0, cancelamento ausente 0; "
                                        "total R$ 0,00\n"));

    // A month the distribution gave nothing for: said plainly.
    TFiltrosPesquisa agosto = Julho();
    agosto.dataInicio = "01/08/2021";
    agosto.dataFim = "31/08/2021";
    opcoes.dataInicio = TDateTime::EncodeDate(2021, 8, 1);
    opcoes.dataFim = TDateTime::EncodeDate(2021, 8, 31);
    // Moving the back office note into August keeps a document in that month, so an archive is
    // still made while no fetched NF-e falls in it.
    db.Admin().Execute("update nota_fiscal set data_emissao = '2021-08-02'");
    ASSERT_EQ(Exporta(agosto).resultado, TResultadoExportacao::ArquivoGerado);
    const std::string vazio =
        LeZip(destino.Caminho() + "XMLs_12345678000195_01082021_31082021.zip").at("Relatorio.html");
    // An empty section still shows its heading with a count of 0, followed by a paragraph
    // beginning "Nenhuma".
    EXPECT_THAT(vazio,
                HasSubstr("<h2>NF-e emitidas contra a filial sem registro no sistema (0)</h2>\n<p>Nenhuma"));
    EXPECT_THAT(vazio, HasSubstr("NF-e de terceiros sem registro: 0, com XML: 0"));
}

// Off in sistema_vek.ini, never fetched for the branch, or third parties left out of the search: the
// archive and its report are what they were before the distribution, and no table of ours is made.
TEST_F(FonteDfe, WhenTheExportLeavesThemOutNothingOfThemShows) {
    // Each case holds a label for the trace, the sistema_vek.ini text, whether Baixados runs, and
    // whether the search includes third-party documents.
    struct Caso {
        const char* nome;
        std::string ini;
        bool baixados;
        bool terceiros;
    };
    // An own NF-e of the month, so an archive is made even when third parties are left out.
    db.Admin().Execute(
        "insert into nota_fiscal (nota_fiscal_id, filial_id, data_emissao, data_saida_entrada, "
        "entrada_saida, num_nota, modelo, razao_dest, conferida, chave) values (11, 2, "
        "'2021-07-02', '2021-07-02', 'S', 5, '55', 'x', 'S', 'K5')");
    // Stored XML for note 11, so the own NF-e gives a file in every case.
    db.Admin().Execute("insert into xml_nfe (filial_id, nota_fiscal_id, xml) values (2, 11, '<x/>')");
    for (const Caso& c :
         {Caso{"exportar=0", "[dfe]\r\nexportar=0\r\n", true, true},
          Caso{"ativo=0", "[dfe]\r\nativo=0\r\n", true, true},
          Caso{"only own documents searched", "", true, false}, Caso{"never fetched", "", false, true}}) {
        SCOPED_TRACE(c.nome);
        // Drops the previous case's tables first, so TemTabelas reflects only this case's
        // Baixados.
        db.Admin().Execute("drop table if exists trondel_dfe_nsu, trondel_dfe_documento");
        if (c.baixados)
            Baixados();
        // Written in every case, so an empty text replaces the settings file of the case before.
        GravaArquivo(programa.Caminho() + "sistema_vek.ini", c.ini);
        TFiltrosPesquisa f = Julho();
        f.emissaoTerceiro = c.terceiros;
        const auto saida = Exporta(f);
        ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
        // semRegistro is 0 in every case, including the one that fetched documents but searched
        // only own ones.
        EXPECT_EQ(saida.semRegistro, 0);
        const auto zip = LeZip(Zip());
        EXPECT_EQ(zip.count(kTerceiros + kChaveXml + ".xml"), 0u);
        EXPECT_THAT(zip.at("Relatorio.csv"), Not(HasSubstr("NF-e sem registro")));
        EXPECT_THAT(zip.at("Relatorio.html"), Not(HasSubstr("sem registro")));
        EXPECT_THAT(saida.mensagemFinal, Not(HasSubstr("sem registro")));
        EXPECT_EQ(TemTabelas(), c.baixados);
        // The count has a value only with no ini settings and documents fetched. For "only own
        // documents searched" it has one although the export reported none. Both ini cases and the
        // unfetched one give an empty optional.
        EXPECT_EQ(ContaNotasSemRegistro(pesquisa).has_value(), c.ini.empty() && c.baixados);
    }
}

// A month with thousands of them: the page lists the first ones and points at the table, which has
// every line; each NF-e's text stays a cell, never a formula.
TEST(PacoteContador, NotesWithoutARecordBeyondTheListedAreCountedAndInTheTable) {
    PastaTemporaria pasta;
    TDadosRelatorio cabecalho;
    cabecalho.inicio = "01/07/2021";
    cabecalho.fim = "31/07/2021";
    // Fed directly, without an export: notes arrive through NotasSemRegistro and Conclui writes
    // the archive.
    TPacoteContador pacote(cabecalho, pasta.Caminho(), true);
    const int n = 250;
    std::vector<TNotaSemRegistro> notas;
    for (int i = 0; i < n; ++i) {
        TNotaSemRegistro s;
        // Each key is a 30-character prefix plus the index padded to 14 digits, so i = 7 ends in
        // thirteen zeros and a 7. All 250 keys stay distinct and 44 characters long.
        s.chave = "352107998887770001665500100000" + std::string(14 - std::to_string(i).size(), '0') +
                  std::to_string(i);
        // Every name is a spreadsheet formula, to check that the CSV neutralises it.
        s.nomeEmitente = "=HYPERLINK(\"http://x\")";
        s.data = 20210705;
        // Odd indexes have XML, which makes 125 of the 250, or n / 2.
        s.comXml = i % 2;
        notas.push_back(std::move(s));
    }
    // Told in two parts, as two sources would.
    pacote.NotasSemRegistro({notas.begin(), notas.begin() + 10});
    pacote.NotasSemRegistro({notas.begin() + 10, notas.end()});
    {
        // Fecha completes the archive inside this scope, before LeZip reads it back below.
        TEscritorZip zip(pasta.Caminho() + "a.zip");
        pacote.Conclui(zip, 0, {});
        zip.Fecha();
    }
    ASSERT_TRUE(pacote.Dados().semRegistro);
    EXPECT_EQ(pacote.Dados().semRegistro->quantidade, n);
    EXPECT_EQ(pacote.Dados().semRegistro->comXml, n / 2);
    EXPECT_EQ(pacote.Dados().semRegistro->primeiras.size(), kNotasSemRegistroListadas);

    const auto zip = LeZip(pasta.Caminho() + "a.zip");
    const std::string& html = zip.at("Relatorio.html");
    // The page lists indexes 0 to 99 and tells of the other 150.
    EXPECT_THAT(html, HasSubstr("E mais 150: a lista completa está em Relatorio.csv."));
    EXPECT_THAT(html, HasSubstr(notas[99].chave));
    EXPECT_THAT(html, Not(HasSubstr(notas[100].chave)));
    const std::string& csv = zip.at("Relatorio.csv");
    // One line end for the header and one per note: 251.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), n + 1);
    // The last note, index 249, is odd and so has XML. The formula name is quoted, its quotes
    // doubled and a leading apostrophe added.
    EXPECT_THAT(csv, HasSubstr(";" + notas[249].chave +
                               ";55;1;0;05/07/2021;;autorizada;;;"
                               "\"'=HYPERLINK(\"\"http://x\"\")\";XML no arquivo\r\n"));
}

} // namespace
} // namespace trondel::test
