/*
 * Checks the archive an export builds for one branch's month. The Pacote fixture lists the month
 * through TPesquisaDocumentos, adds document rows through the same connection, and runs
 * TExportacaoXml::GeraZip. The tests then read the zip back and also run unzip, sha256sum and
 * python3 over it. Other tests drive TPacoteContador directly (files from several threads, a
 * problem, then Conclui on a TEscritorZip), and the single-file checks VerificaArquivo and
 * Centavos. Findings, counts, the page, the tables and the manifest are compared against the
 * documents the fixture inserted.
 */
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ApoioExportacao.h"
#include "RecordingUser.h"
#include "TestDatabase.h"
#include "export/ExportacaoXml.h"
#include "contador/Integridade.h"
#include "framework/TextHelpers.h"
#include "settings/ProgramDir.h"
#include "zip/EscritorZip.h"

namespace trondel::test {
namespace {

using ::testing::HasSubstr;

// Stored as the tipo_emissao of every row Insere adds. The archive folders for these rows begin
// with "Emissao Propria/".
const std::string kPropria = "Pr\xF3pria";

// Reads a file from the test documents folder as raw bytes.
std::string Documento(const std::string& nome) {
    return LeArquivo(std::string(TRONDEL_TEST_DATA) + "/documentos/" + nome);
}

// The element named, cut out of a document as written.
std::string Trecho(const std::string& xml, const std::string& abre, const std::string& fecha) {
    // The end is searched for from the start's position. When the start is missing, a search from
    // npos also returns npos, so either failure throws.
    const auto i = xml.find(abre);
    const auto f = xml.find(fecha, i);
    if (i == std::string::npos || f == std::string::npos)
        throw std::runtime_error("no " + abre);
    // Returns the text from the opening marker through the closing one, such as the bare NFe of a
    // proc without its protNFe.
    return xml.substr(i, f + fecha.size() - i);
}

const std::string kChave55 = "42210775277525000178550030000266631762885493";      // series 3, number 26663
// Both keys get the same sample file, so the file under this second key disagrees with its own key
// in two places.
const std::string kChave55Outra = "42210775277525000178550030000266661762885490"; // number 26666
// One NFC-e is stored as cancelled with only its authorised XML; the other is given the NFe
// element alone, with no protocol.
const std::string kChave65Cancelada = "41170410422724000187650010000000071000012588";
const std::string kChave65SemProt = "41200323285089000185650010000013051817822496";
// Two NF-e stored only with event files: a real cancellation, and an event whose code is not a
// cancellation.
const std::string kChaveCancelada = "31220807400075000109550090000001391343361946";
const std::string kChaveCCe = "53181011028793000173550010000066701204276800";
// A model 59 key for the small CFe inserted in SetUp.
const std::string kChaveCFe = "35240512345678000195590001234560000420000017";

// The month of a branch as an accountant gets it: every kind of document, with the faults the checks
// are there for.
class Pacote : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept as a member so tests can read what the window showed.
        usuario = std::make_shared<RecordingUser>();
        SetUserInteraction(usuario);
        SetProgramDir(programa.Caminho());
        // The branch name carries markup, so the page must escape it.
        db.Admin().Execute(
            "insert into filial (filial_id, nome, cgc, nome_cont, crc_cont, email_cont) values "
            "(2, 'Drogaria <Centro>', '12.345.678/0001-95', 'Ana Contadora', 'SC-012345', "
            "'ana@contabil.example')");
        // Issued in the back office without stored XML: no gap.
        db.Admin().Execute(
            "insert into nota_fiscal (nota_fiscal_id, filial_id, data_emissao, data_saida_entrada, "
            "entrada_saida, num_nota, modelo, serie, chave, razao_dest, conferida, cancelada, "
            "apagado, fornece_id) values (900, 2, '2024-05-02', '2024-05-02', 'S', 26665, '55', "
            "'003', '', 'x', 'S', 'N', 'N', 0)");
        TFiltrosPesquisa f;
        f.filialId = 2;
        f.dataInicio = "01/05/2024";
        f.dataFim = "31/05/2024";
        // The search runs before the rows below are inserted, and Insere writes through the same
        // connection the search uses.
        pesquisa.Pesquisar(f);
        frente.respostas = {destino.Caminho() + "escolhido.zip"};
        opcoes.pastaPrograma = programa.Caminho();
        opcoes.dataInicio = TDateTime::EncodeDate(2024, 5, 1);
        opcoes.dataFim = TDateTime::EncodeDate(2024, 5, 31);
        opcoes.semConsulta = true;
        frente.caixaAchados = true;

        const std::string nfe = Documento("nfeProc-55-autorizada-SC.xml");
        Insere(kChave55, "55", 26663, "2024-05-02", nfe, "", "N");
        Insere(kChave55Outra, "55", 26666, "2024-05-02", nfe, "", "N"); // another document's file
        // Marked cancelled but given no cancellation XML. This is the ninth problem, counted
        // besides the eight findings.
        Insere(kChave65Cancelada, "65", 7, "2024-05-03", Documento("nfeProc-65-nfce-autorizada-prod.xml"), "",
               "S");
        // Trecho keeps only the NFe element, so this file has no protNFe.
        Insere(kChave65SemProt, "65", 1305, "2024-05-03",
               Trecho(Documento("nfeProc-65-nfce-PR-hom-com-retEvento-anexado.xml"), "<NFe", "</NFe>"), "",
               "N");
        // Only the cancellation event is stored, with no authorised XML.
        Insere(kChaveCancelada, "55", 139, "2024-05-20", "",
               Trecho(Documento("retConsSitNFe-cancelada-1.xml"), "<procEventoNFe", "</procEventoNFe>"), "S");
        Insere(kChaveCCe, "55", 6670, "2024-05-20", "", Documento("procEventoNFe-cce-110110-DF.xml"), "S");
        // A minimal CFe with its key in infCFe/@Id and a total of 12.34, which the CSV shows as
        // 12,34.
        Insere(kChaveCFe, "59", 123456, "2024-05-31",
               "<CFe><infCFe Id=\"CFe" + kChaveCFe + "\"><total><vCFe>12.34</vCFe></total></infCFe></CFe>",
               "", "N");
    }
    void TearDown() override {
        SetUserInteraction(nullptr);
        SetProgramDir("");
    }

    // Adds one listing row. The number serves as both nota_fiscal_id and numnota, and the day as
    // both dates. aut and canc are the authorised and cancellation XML, and either may be empty.
    void Insere(const std::string& chave, const std::string& modelo, int numero, const std::string& dia,
                const std::string& aut, const std::string& canc, const std::string& cancelada) {
        conexao.Execute(
            "insert into tmp_trondel (chave, modelo, nota_fiscal_id, numnota, dtemissao, "
            "data_saida_entrada, dest_razao, entrada_saida, xml_autorizado, xml_cancelado, cancelada, "
            "tipo_emissao) values (?, ?, ?, ?, ?, ?, 'x', 'S', ?, ?, ?, ?)",
            {chave, modelo, numero, numero, dia, dia, aut, canc, cancelada, kPropria});
    }
    // Builds a new export over the fixture's search each time, with no extra source added.
    TSaidaExportacao Exporta() { return TExportacaoXml(pesquisa, frente).GeraZip(false, opcoes); }
    std::string Zip() const { return destino.Caminho() + "XMLs_12345678000195_01052024_31052024.zip"; }

    TestDatabase db;
    SqlConnection conexao{db.Params()};
    TPesquisaDocumentos pesquisa{conexao};
    std::shared_ptr<RecordingUser> usuario;
    PastaTemporaria programa, destino;
    FrenteGravada frente;
    TExportacaoXml::Opcoes opcoes;
};

TEST_F(Pacote, ReportManifestAndChecksOfAMonthWithItsFaults) {
    const auto saida = Exporta();
    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    EXPECT_EQ(saida.arquivos, 7); // XML files only, as the final message says
    EXPECT_THAT(saida.mensagemFinal, HasSubstr("Existem 7 xml exportados"));

    // Exactly the faults, each on its file; the sound documents (the NFC-e, the CF-e) give nothing. The
    // public NF-e sample was published without its signature. Both cancelled NF-e are stored with
    // nothing but their cancellation: no document for the accountant to book.
    std::vector<std::string> achados;
    // Only the texts are compared, in the order the export returns them.
    for (const auto& a : saida.achados)
        achados.push_back(a.texto);
    const std::string outra = "Emissao Propria/NFe/Autorizados/" + kChave55Outra + ".xml: ";
    const std::string semAssinatura = "documento sem DigestValue na assinatura";
    // Eight findings in all. The unprotocolled NFC-e gives one. The sample gives one for its
    // missing signature. The file under the other key gives three. The cancelled NF-e without
    // authorised XML gives one. The correction event gives two.
    EXPECT_EQ(achados, (std::vector<std::string>{
                           "Emissao Propria/NFC-e/Autorizados/" + kChave65SemProt +
                               ".xml: documento autorizado sem protNFe (protocolo de autorização)",
                           "Emissao Propria/NFe/Autorizados/" + kChave55 + ".xml: " + semAssinatura,
                           outra + "chave em infNFe/@Id (NFe" + kChave55 + ") difere da chave da listagem",
                           outra + "chave em protNFe/chNFe (" + kChave55 + ") difere da chave da listagem",
                           outra + semAssinatura,
                           "Emissao Propria/NFe/Cancelados/" + kChaveCancelada +
                               ".xml: nota 139 sem o XML autorizado; só o do cancelamento está guardado",
                           "Emissao Propria/NFe/Cancelados/" + kChaveCCe +
                               ".xml: evento 110110 não é cancelamento (110111 ou 110112)",
                           "Emissao Propria/NFe/Cancelados/" + kChaveCCe +
                               ".xml: nota 6670 sem o XML autorizado; só o do cancelamento está guardado",
                       }));
    // The window's count, right after the final message.
    ASSERT_GE(usuario->shown.size(), 2u);
    EXPECT_THAT(usuario->shown[0].text, HasSubstr("Existem 7 xml exportados"));
    // The second message counts the eight findings, not the nine problems.
    EXPECT_EQ(usuario->shown[1].text,
              "Foram encontrados 8 problema(s) nos arquivos exportados; a lista está em "
              "Relatorio.html, dentro do arquivo zip.");
    // Those eight, and the NFC-e exported without its cancellation.
    EXPECT_EQ(saida.problemas, 9);

    const auto zip = LeZip(Zip());
    // The page, the table and the manifest are each present once.
    ASSERT_EQ(zip.count("Relatorio.html") + zip.count("Relatorio.csv") + zip.count("SHA256SUMS"), 3u);

    // The manifest as sha256sum reads it, over the archive unpacked.
    PastaTemporaria extraida;
    // Unpacks with the system unzip. A nonzero exit stops the test here, before the checks that
    // need the files.
    ASSERT_EQ(std::system(("unzip -qq '" + Zip() + "' -d '" + extraida.Caminho() + "'").c_str()), 0);
    // --strict makes a malformed manifest line fail, and --quiet prints only failures. Exit 0
    // means every listed file matched its hash.
    EXPECT_EQ(
        std::system(("cd '" + extraida.Caminho() + "' && sha256sum -c --quiet --strict SHA256SUMS").c_str()),
        0);
    EXPECT_EQ(std::count(zip.at("SHA256SUMS").begin(), zip.at("SHA256SUMS").end(), '\n'), 9); // 7 XML + 2

    // The table as a spreadsheet user's script reads it.
    const std::string py = extraida.Caminho() + "le.py";
    // The script reads with utf-8-sig, so the byte order mark is dropped, and checks the header.
    // For each data line it prints columns 1 to 7 (chave to situacao) joined by '|'.
    GravaArquivo(py, "import csv, sys\n"
                     "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                     "    linhas = list(csv.reader(f, delimiter=';'))\n"
                     "assert linhas[0] == ['pasta', 'chave', 'modelo', 'serie', 'numero', 'data', 'valor', "
                     "'situacao', 'sha256'], linhas[0]\n"
                     "for l in linhas[1:]:\n"
                     "    print('|'.join(l[1:8]))\n");
    const std::string saidaPy = extraida.Caminho() + "csv.txt";
    ASSERT_EQ(
        std::system(
            ("python3 '" + py + "' '" + extraida.Caminho() + "Relatorio.csv' > '" + saidaPy + "'").c_str()),
        0);
    const std::string csv = LeArquivo(saidaPy);
    EXPECT_THAT(csv, HasSubstr(kChave55 + "|55|3|26663|02/05/2024|95700,68|autorizada\n"));
    // The cancelled NFC-e has no cancellation XML, so it is listed as "cancelamento ausente" with
    // its authorised value.
    EXPECT_THAT(csv, HasSubstr(kChave65Cancelada + "|65|1|7|03/05/2024|9,90|cancelamento ausente\n"));
    // Only the event is stored, so the value is empty.
    EXPECT_THAT(csv, HasSubstr(kChaveCancelada + "|55|9|139|20/05/2024||cancelada\n"));
    EXPECT_THAT(csv, HasSubstr(kChaveCFe + "|59|000123456|123456|31/05/2024|12,34|autorizada\n"));
    // Seven data lines, one per exported file; the script skips the header.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 7);

    // The page: the branch's name escaped, the gap (26665 was issued without XML), the problems.
    const std::string& html = zip.at("Relatorio.html");
    EXPECT_THAT(html, HasSubstr("Drogaria &lt;Centro&gt;"));
    EXPECT_THAT(html, HasSubstr("12.345.678/0001-95"));
    EXPECT_THAT(html, HasSubstr("Ana Contadora"));
    // Series 3 holds 26663, 26665 and 26666, so 26664 is the gap.
    EXPECT_THAT(html, HasSubstr("26664"));
    EXPECT_THAT(html, HasSubstr("191.401,36")); // the two NF-e of series 3
    EXPECT_THAT(html, HasSubstr("<svg"));
    // The chart is inline SVG, and the page holds no script.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // Each finding's text after "path: " appears on the page.
    for (const auto& a : achados)
        EXPECT_THAT(html, HasSubstr(a.substr(a.find(": ") + 2)));
    // The NFC-e without its cancellation, the ninth problem, shows on the page although it is not
    // among the findings.
    EXPECT_THAT(html, HasSubstr("cancelada sem o XML do cancelamento"));
    EXPECT_THAT(saida.resumo, HasSubstr("01/05/2024"));
}

// Whatever the database holds, the archive's table never hands a spreadsheet a formula and the page
// never carries a control character or a byte that is not UTF-8.
TEST_F(Pacote, DatabaseTextIsNeutralisedInTheCsvAndCleanOnThePage) {
    // The branch name gets a formula, an escape sequence, a NUL, and two bytes that are not valid
    // UTF-8 on their own.
    db.Admin().Execute("update filial set nome = concat('=HYPERLINK(\"http://x\")', char(27), '[2J', "
                       "char(0), X'9D', X'E9') where filial_id = 2");
    const std::string xml = "<CFe/>";
    // A model starting with '=' must reach the CSV behind an apostrophe and the page as plain
    // text.
    Insere("42240512345678000195550070000000421000000424", "=A1", 42, "2024-05-04", xml, "", "N");
    Insere("42240512345678000195550070000000431000000430", "x", 43, "2024-05-04", xml, "", "N");
    // A model of '@', an escape byte and a stray byte. The CSV expects the apostrophe, '?' for the
    // escape, and a three-byte sequence in place of the stray byte.
    conexao.Execute("update tmp_trondel set modelo = concat('@', char(27), X'E9') where numnota = 43");
    ASSERT_EQ(Exporta().resultado, TResultadoExportacao::ArquivoGerado);

    const auto zip = LeZip(Zip());
    const std::string& csv = zip.at("Relatorio.csv");
    EXPECT_THAT(csv, HasSubstr(";42240512345678000195550070000000421000000424;'=A1;7;42;04/05/2024;"));
    EXPECT_THAT(csv,
                HasSubstr(";42240512345678000195550070000000431000000430;'@?\xEF\xBF\xBD;7;43;04/05/2024;"));
    // The sample's row is untouched by the odd rows beside it.
    EXPECT_THAT(csv, HasSubstr(";" + kChave55 + ";55;3;26663;02/05/2024;95700,68;autorizada;"));

    const std::string& html = zip.at("Relatorio.html");
    // The page shows the name as text (Html escapes it; an apostrophe is for spreadsheets only).
    EXPECT_THAT(html, HasSubstr("=HYPERLINK(&quot;http://x&quot;)?[2J??\xC3\xA9"));
    EXPECT_THAT(html, HasSubstr("<td>=A1</td>"));
    EXPECT_THAT(html, HasSubstr("<td>@?\xEF\xBF\xBD</td>"));
    // Both outputs must be valid UTF-8 and hold no control characters except tab, newline and
    // carriage return, and no DEL. C1 controls are also excluded: they are encoded as 0xC2
    // followed by 0x80 to 0x9F, so any byte after 0xC2 must be at least 0xA0.
    for (const std::string* texto : {&csv, &html}) {
        EXPECT_EQ(PrimeiroByteForaDeUtf8(*texto), std::string::npos);
        for (size_t i = 0; i < texto->size(); ++i) {
            const auto c = static_cast<unsigned char>((*texto)[i]);
            EXPECT_TRUE(c >= 0x20 || c == '\t' || c == '\n' || c == '\r') << i;
            EXPECT_NE(c, 0x7F) << i;
            if (c == 0xC2 && i + 1 < texto->size()) {
                EXPECT_GE(static_cast<unsigned char>((*texto)[i + 1]), 0xA0) << i;
            }
        }
    }
}

TEST_F(Pacote, WithoutTheReportTheArchiveHoldsOnlyTheFoldersButTheChecksStillRun) {
    // Leaves the page, the table and the manifest out, so every entry name must begin with
    // "Emissao ".
    opcoes.semRelatorio = true;
    const auto saida = Exporta();
    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    for (const auto& [nome, dados] : LeZip(Zip()))
        EXPECT_TRUE(nome.rfind("Emissao ", 0) == 0) << nome;
    // The checks still find the same eight.
    EXPECT_EQ(saida.achados.size(), 8u);
    // Nothing to point at: the box lists them.
    ASSERT_GE(usuario->shown.size(), 2u);
    // The second message carries the findings themselves.
    EXPECT_THAT(usuario->shown[1].text, HasSubstr("documento autorizado sem protNFe"));
}

// A source of documents beyond the listing is one step added: its document reaches the archive, the
// report's counts, its table and the manifest like the listing's own, and nothing else changes.
TEST_F(Pacote, ANewSourceOfDocumentsIsOneStepAdded) {
    // Asks ChaveAceita first, then declares the document for the counts through Documento, then
    // writes its file, in that order. The key is kChave55, which the listing also exports as an
    // own NF-e.
    struct Fonte : IFonteDocumentos {
        void Grava(IDestinoDocumentos& destino, IFrenteExportacao&) override {
            ASSERT_TRUE(destino.ChaveAceita(kChaveRecebida));
            TArquivoPacote a;
            a.pasta = TPastaArquivo::Terceiros;
            a.tipo = TTipoDocumento::NFeRecebida;
            a.chave = kChaveRecebida;
            a.modelo = "55";
            a.serie = "3";
            a.numero = 26663;
            a.data = 20240502;
            // The last field marks the document as having XML. situacao is whatever a default
            // TArquivoPacote holds.
            destino.Documento({a.tipo, a.situacao, a.modelo, a.serie, a.numero, a.data, true});
            destino.GravaArquivo(xml, a);
        }
        const std::string kChaveRecebida = kChave55;
        const std::string xml = Documento("nfeProc-55-autorizada-SC.xml");
    };
    TExportacaoXml exportacao(pesquisa, frente);
    exportacao.AcrescentaFonte(std::make_shared<Fonte>());
    const auto saida = exportacao.GeraZip(false, opcoes);
    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    // Seven files from the listing plus this one.
    EXPECT_EQ(saida.arquivos, 8);
    EXPECT_THAT(saida.mensagemFinal, HasSubstr("Existem 8 xml exportados"));

    const auto zip = LeZip(Zip());
    const std::string entrada = "Emissao Terceiros/NFe (entrada fornecedor)/" + kChave55 + ".xml";
    ASSERT_EQ(zip.count(entrada), 1u);
    EXPECT_EQ(zip.at(entrada), Documento("nfeProc-55-autorizada-SC.xml") + "\r\n");
    // The manifest line follows sha256sum's format: hash, two spaces, path, newline.
    EXPECT_THAT(zip.at("SHA256SUMS"), HasSubstr("  " + entrada + "\n"));
    EXPECT_THAT(zip.at("Relatorio.csv"), HasSubstr("Emissao Terceiros/NFe (entrada fornecedor);" + kChave55 +
                                                   ";55;3;26663;02/05/2024;95700,68;autorizada;"));
    EXPECT_THAT(zip.at("Relatorio.html"), HasSubstr("8 arquivos XML"));
    // The received NF-e is counted as authorised in the types table.
    EXPECT_THAT(saida.resumo, HasSubstr("NF-e recebida: autorizada 1"));
}

// Past a hundred problems of a kind the page lists the first hundred in file order and counts the rest;
// Problemas.csv holds them all, whatever order the workers finished in.
TEST(PacoteContador, ProblemsOfAKindBeyondAHundredAreCountedAndListedInFull) {
    PastaTemporaria pasta;
    TDadosRelatorio cabecalho;
    cabecalho.inicio = "01/05/2024";
    cabecalho.fim = "31/05/2024";
    TPacoteContador pacote(cabecalho, pasta.Caminho(), true);
    const int n = 250;
    // Four workers. Worker t takes n-1-t, n-5-t and so on while the index stays at or above 0, so
    // together they hand in every index from 0 to 249 once, highest first and interleaved.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pacote, t] {
            for (int i = n - 1 - t; i >= 0; i -= 4) {
                TArquivoPacote a;
                a.pasta = TPastaArquivo::NFCeAutorizados;
                // A 25-character prefix plus the index padded to 19 digits, so index 0 ends in
                // nineteen zeros and index 99 ends in "099".
                a.chave = "4124050000000000000065001" + std::string(19 - std::to_string(i).size(), '0') +
                          std::to_string(i);
                a.modelo = "65";
                // The bytes are not well-formed XML, so each file becomes an XmlInvalido problem.
                std::string bytes = "<nfeProc>";
                pacote.Arquivo(a, bytes);
            }
        });
    for (auto& t : threads)
        t.join();
    // One problem of another kind, with no key, which brings the total to 251.
    pacote.Problema(TTipoProblema::Pendencia, {"", "Nota 1: pagamento sem tipo"});
    {
        TEscritorZip zip(pasta.Caminho() + "a.zip");
        pacote.Conclui(zip, 0, {});
        zip.Fecha();
    }
    // Groups follow the kinds' order, not the order reported, so the Pendencia reported last comes
    // first.
    const auto& grupos = pacote.Dados().problemas;
    ASSERT_EQ(grupos.size(), 2u);
    EXPECT_EQ(grupos[0].tipo, TTipoProblema::Pendencia) << "in the kinds' order";
    EXPECT_EQ(grupos[1].tipo, TTipoProblema::XmlInvalido);
    EXPECT_EQ(grupos[1].quantidade, n);
    // Only kProblemasListados problems are kept: the lowest keys, 0 to 99, in file order whatever
    // order the threads ran in.
    ASSERT_EQ(grupos[1].primeiros.size(), kProblemasListados);
    EXPECT_THAT(grupos[1].primeiros.front().chave, HasSubstr("0000000000000000000"));
    EXPECT_THAT(grupos[1].primeiros.back().chave, ::testing::EndsWith("099"));
    // The file findings keep the same limit, while the total still counts all 250.
    EXPECT_EQ(pacote.AchadosDeArquivo().size(), kProblemasListados);
    EXPECT_EQ(pacote.TotalAchadosDeArquivo(), n);

    const auto zip = LeZip(pasta.Caminho() + "a.zip");
    const std::string& html = zip.at("Relatorio.html");
    // 250 file problems plus the pending one.
    EXPECT_THAT(html, HasSubstr("Problemas encontrados (251)"));
    EXPECT_THAT(html, HasSubstr("<h3>XML inválido (250)</h3>"));
    EXPECT_THAT(html, HasSubstr("E mais 150: a lista completa está em Problemas.csv."));
    // Index 100's key is not among those listed.
    EXPECT_EQ(html.find("00000000000000000100</code>"), std::string::npos);
    const std::string& csv = zip.at("Problemas.csv");
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBFtipo;chave;problema\r\n", 0), 0u);
    // One line end each for the header, the 250 files and the pending problem: 252.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), n + 2);
    EXPECT_THAT(csv,
                HasSubstr("Cancelamento gravado com atualizações pendentes;;Nota 1: pagamento sem tipo\r\n"));
    EXPECT_THAT(zip.at("SHA256SUMS"), HasSubstr("  Problemas.csv\n"));
}

// A table of single files against the folder they are exported to.
TEST(Integridade, EachFolderChecksItsOwnKindOfDocument) {
    // A signed one: its digVal repeats its DigestValue.
    const std::string nfe =
        LeArquivo(std::string(TRONDEL_TEST_DATA) + "/documentos/nfeProc-65-nfce-autorizada-prod.xml");
    // Overwriting four characters of digVal breaks its match with DigestValue.
    auto digVal = nfe;
    digVal.replace(digVal.find("<digVal>") + 8, 4, "AAAA");
    // Replaces the last "<cStat>100</cStat>" (18 characters) with 302.
    auto cStat = nfe;
    cStat.replace(cStat.rfind("<cStat>100</cStat>"), 18, "<cStat>302</cStat>");
    struct Caso {
        std::string xml;
        TPastaArquivo pasta;
        std::string achado; // empty: sound
    };
    // A sound cancelled coupon with the given bytes in an element of its own.
    auto canc = [](const std::string& texto) {
        return "<CFeCanc><infCFe chCanc=\"CFe" + kChave65Cancelada + "\"/><x>" + texto + "</x></CFeCanc>";
    };
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    // The same sound NF-e passes as an own or a received document but fails, by its root element,
    // in the cancellation and CFe folders. In the invalid-byte case, the reported offset is the
    // declaration's length plus the position of the text inside canc, plus the 6 characters of
    // "Devolu", which is the first non-UTF-8 byte.
    for (const auto& c : std::vector<Caso>{
             {nfe, TPastaArquivo::NFeAutorizados, ""},
             {nfe, TPastaArquivo::Terceiros, ""},
             {digVal, TPastaArquivo::NFeAutorizados, "digVal do protNFe (AAAA"},
             {cStat, TPastaArquivo::NFeAutorizados, "protNFe com cStat 302 (esperado 100 ou 150)"},
             {nfe, TPastaArquivo::NFeCancelados, "raiz nfeProc, esperada procEventoNFe"},
             {nfe, TPastaArquivo::SatAutorizados, "raiz nfeProc, esperada CFe"},
             {"<nfeProc><NFe>", TPastaArquivo::NFeAutorizados, "não é um XML válido"},
             {"", TPastaArquivo::NFeAutorizados, "não é um XML válido"},
             {"<CFeCanc><infCFe chCanc=\"CFe" + kChave65Cancelada + "\"/></CFeCanc>",
              TPastaArquivo::SatCancelados, ""},
             // Bytes against the declared encoding (none declared means UTF-8); the file is still
             // exported as stored.
             {utf8 + canc("Devolu\xC3\xA7\xC3\xA3o \xF0\x9F\x93\xA6"), TPastaArquivo::SatCancelados, ""},
             {canc("Devolu\xC3\xA7\xC3\xA3o"), TPastaArquivo::SatCancelados, ""},
             {latin1 + canc("Devolu\xE7\xE3o"), TPastaArquivo::SatCancelados, ""},
             {"<?xml version='1.0' encoding='windows-1252'?>" + canc("\x80\xE7"),
              TPastaArquivo::SatCancelados, ""},
             {utf8 + canc("Devolu\xE7\xE3o"), TPastaArquivo::SatCancelados,
              "UTF-8 inválido no byte " + std::to_string(utf8.size() + canc("").find("</x>") + 6)},
             {canc("\xE7"), TPastaArquivo::SatCancelados, "UTF-8 inválido no byte"},
             {canc("\xC0\xAF"), TPastaArquivo::SatCancelados, "UTF-8 inválido"},         // overlong '/'
             {canc("\xED\xA0\x80"), TPastaArquivo::SatCancelados, "UTF-8 inválido"},     // a surrogate
             {canc("\xF4\x90\x80\x80"), TPastaArquivo::SatCancelados, "UTF-8 inválido"}, // past U+10FFFF
             {canc("12345678\xC3"), TPastaArquivo::SatCancelados, "UTF-8 inválido"},     // cut short
             {"<!DOCTYPE CFeCanc [<!ENTITY e \"x\">]>" + canc(""), TPastaArquivo::SatCancelados, "DOCTYPE"},
             {utf8 + "<!DOCTYPE nfeProc SYSTEM \"http://example.com/a.dtd\">" +
                  nfe.substr(nfe.find("<nfeProc")),
              TPastaArquivo::NFeAutorizados, "DOCTYPE"},
         }) {
        // Each file is checked as exported, with "\r\n" appended, against the fixed key
        // kChave65Cancelada.
        std::string dados = c.xml + "\r\n";
        const auto r = VerificaArquivo(dados, c.pasta, kChave65Cancelada);
        if (c.achado.empty()) {
            // gtest streams the message only when the check fails, so front() is read only when
            // there is a finding.
            EXPECT_TRUE(r.achados.empty()) << static_cast<int>(c.pasta) << ": " << r.achados.front().texto;
        } else {
            // A failing case must yield exactly one finding.
            ASSERT_EQ(r.achados.size(), 1u) << c.achado;
            EXPECT_THAT(r.achados[0].texto, HasSubstr(c.achado));
        }
    }
    // Centavos reads a dot decimal as cents: "95700.68" gives 9570068, "12.5" gives 1250 and "7"
    // gives 700. A comma or an empty text gives nullopt.
    EXPECT_EQ(Centavos("95700.68"), 9570068);
    EXPECT_EQ(Centavos("12.5"), 1250);
    EXPECT_EQ(Centavos("7"), 700);
    EXPECT_EQ(Centavos("1,00"), std::nullopt);
    EXPECT_EQ(Centavos(""), std::nullopt);
}

} // namespace
} // namespace trondel::test
