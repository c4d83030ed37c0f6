/*
 * Tests how the cancellation XML of a document is copied to disk for NFC-e and NF-e, and how
 * CriarDiretorio builds a folder path level by level. The fixture writes an ini that names branch
 * 12 and the drives root. A test may call Ini again to add sections. Nota builds a processed
 * model-65 cancelled document with a chosen key and cancellation XML, and the checks read files
 * back with Ler and list folders with Conteudo. The last test reads the NFC-e value limits from
 * the branch's fiscal settings, with fallbacks when there is no row or a column is NULL.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ApoioPosCancelamento.h"
#include "fiscal/CopiaCancelamento.h"

namespace trondel::test {

namespace fs = std::filesystem;

// Windows drives map under <program folder>/drives.
class CopiaTest : public FiscalDbTest {
protected:
    // Root of the drive folders: "D:\Backup" is checked under raiz/D/Backup.
    fs::path raiz;
    void SetUp() override {
        FiscalDbTest::SetUp();
        raiz = folder / "drives";
        // Every test starts from the base ini and no extra section.
        Ini("");
    }
    void Ini(const std::string& extra) {
        // Ini builds the whole text on each call, so an extra section given earlier is not carried
        // into the next call; the extra text follows the raiz_drives line and must open its own
        // section.
        WriteIni("[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=12\r\n[paths]\r\nraiz_drives=" +
                 raiz.string() + "\r\n" + extra);
    }
    static std::string Ler(const fs::path& arquivo) {
        // Binary mode, so the compared bytes are the file's own, line endings included.
        std::ifstream in(arquivo, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Only names, one level deep and in directory order; the tests compare against zero or one
    // name, so order never matters.
    static std::vector<std::string> Conteudo(const fs::path& pasta) {
        std::vector<std::string> nomes;
        for (const auto& e : fs::directory_iterator(pasta))
            nomes.push_back(e.path().filename().string());
        return nomes;
    }
    static INotaFiscalExPtr Nota(const std::string& chave, const std::string& xml) {
        // The 123 in the expected file names comes from the document this call builds.
        auto nota = NotaCancelada("65", snProcessada, 1);
        TNFeChave k;
        k.Chave = chave;
        nota->SetChave(k);
        nota->SetXmlCancNfe(xml);
        return nota;
    }
};

TEST_F(CopiaTest, NFCeNaPastaCancDoBackupComLinhasCrLf) {
    const fs::path canc = raiz / "D" / "Backup" / "Canc";
    // Mixed breaks "\r\n", "\n" and "\r" each become "\r\n", the "\n\n" pair keeps an empty line,
    // and a final "\r\n" is added after "<e/>".
    TNotaFiscalVendaConsumidorHelper::SalvarCopiaCancelamento(Nota("K", "<a>\r\n<b/>\n<c/>\r<d/>\n\n<e/>"),
                                                              "D:\\Backup");
    EXPECT_EQ(Ler(canc / "NFCe_123_K_Canc.xml"), "<a>\r\n<b/>\r\n<c/>\r\n<d/>\r\n\r\n<e/>\r\n");
    // The copy must be readable by others, not only by its owner.
    EXPECT_EQ(fs::status(canc / "NFCe_123_K_Canc.xml").permissions() & fs::perms::others_read,
              fs::perms::others_read);

    // A second copy replaces the first and leaves no temporary file behind.
    TNotaFiscalVendaConsumidorHelper::SalvarCopiaCancelamento(Nota("K", "<x/>\r\n"), "D:\\Backup");
    EXPECT_EQ(Ler(canc / "NFCe_123_K_Canc.xml"), "<x/>\r\n");
    // A single name in the folder shows that no temporary file stayed behind.
    EXPECT_EQ(Conteudo(canc), std::vector<std::string>{"NFCe_123_K_Canc.xml"});
}

TEST_F(CopiaTest, NFCeSemDocumentoSemXmlOuSemPastaNaoGravaNada) {
    TNotaFiscalVendaConsumidorHelper::SalvarCopiaCancelamento(nullptr, "D:\\Backup");
    TNotaFiscalVendaConsumidorHelper::SalvarCopiaCancelamento(Nota("K", ""), "D:\\Backup");
    // A null document and an empty XML both stop before any folder is made.
    EXPECT_FALSE(fs::exists(raiz / "D")); // not even the folder
    EXPECT_NO_THROW(
        TNotaFiscalVendaConsumidorHelper::SalvarCopiaCancelamento(Nota("K", "<x/>"), "\\\\servidor\\backup"));
    // A UNC path gives no cancellation folder, which is why the save above neither writes nor
    // raises.
    EXPECT_EQ(TDiretorioCopiaSegurancaNFCeHelper::GetPastaCancelamentos("\\\\servidor\\backup"), "");
    // A drive path gets "Canc" with a trailing backslash appended.
    EXPECT_EQ(TDiretorioCopiaSegurancaNFCeHelper::GetPastaCancelamentos("D:\\Backup"), "D:\\Backup\\Canc\\");
}

TEST_F(CopiaTest, ChaveQueNaoENomeDeArquivoFalhaSemGravarEmOutroLugar) {
    // Keys with a separator, an extension or a tab are refused; "../../fora" would point outside
    // the folder.
    for (const char* chave : {"../../fora", "a/b", "a\\b", "K.xml", "K\tx"}) {
        SCOPED_TRACE(chave);
        const std::string erro = "Chave de acesso inválida para o nome da cópia do cancelamento da nota 123";
        EsperaErro<Exception>(
            [&] {
                TNotaFiscalVendaConsumidorHelper::SalvarCopiaCancelamento(Nota(chave, "<x/>"), "D:\\Backup");
            },
            erro);
        Ini("");
        EsperaErro<Exception>([&] { TNotaFiscalExHelper::SalvarCopiaCancelamento(Nota(chave, "<x/>")); },
                              erro);
    }
    // The whole program folder is searched, so a copy that escaped the target folder would still
    // be found.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        EXPECT_FALSE(e.is_regular_file() && e.path().extension() == ".xml") << e.path();
}

TEST_F(CopiaTest, NFeNaPastaDeImpressaoConfiguradaOuNaPadrao) {
    TNotaFiscalExHelper::SalvarCopiaCancelamento(Nota("K", "<nfe/>"));
    // With no caminhoImpressao, NF-e copies go to C:\NFe\Impressa\Canc.
    EXPECT_EQ(Conteudo(raiz / "C" / "NFe" / "Impressa" / "Canc"),
              std::vector<std::string>{"NFe_123_K_Canc.xml"});

    Ini("[nfe]\r\ncaminhoImpressao=E:\\Notas\\Impressas\r\n");
    TNotaFiscalExHelper::SalvarCopiaCancelamento(Nota("K2", "<nfe/>"));
    EXPECT_EQ(Ler(raiz / "E" / "Notas" / "Impressas" / "Canc" / "NFe_123_K2_Canc.xml"), "<nfe/>\r\n");

    // A folder that cannot be made shows as the write failing.
    Ini("[nfe]\r\ncaminhoImpressao=\\\\servidor\\notas\r\n");
    // The UNC folder cannot be made, and the error raised is the one for a failed write.
    EsperaErro<Exception>([&] { TNotaFiscalExHelper::SalvarCopiaCancelamento(Nota("K", "<nfe/>")); },
                          "Não foi possível gravar ");
    // Nothing to copy: no folder made, no file written, nothing raised.
    Ini("[nfe]\r\ncaminhoImpressao=F:\\Vazia\r\n");
    EXPECT_NO_THROW(TNotaFiscalExHelper::SalvarCopiaCancelamento(Nota("K", "")));
    EXPECT_FALSE(fs::exists(raiz / "F"));
}

TEST_F(CopiaTest, CriarDiretorioNivelPorNivelAPartirDoDrive) {
    fs::create_directories(raiz / "C" / "A");
    EXPECT_TRUE(CriarDiretorio("C:\\A\\B\\C\\"));
    EXPECT_TRUE(fs::is_directory(raiz / "C" / "A" / "B" / "C"));
    EXPECT_TRUE(CriarDiretorio("C:\\A\\B\\C")); // exists already

    // A level that cannot be made ends it; the levels made before it stay.
    std::ofstream(raiz / "C" / "A" / "F") << "x";
    EXPECT_FALSE(CriarDiretorio("C:\\A\\F\\H"));
    // G is made before the over-long name fails, and it stays empty.
    EXPECT_FALSE(CriarDiretorio("C:\\A\\G\\" + std::string(300, 'x') + "\\H")); // name too long
    EXPECT_TRUE(fs::is_directory(raiz / "C" / "A" / "G"));
    EXPECT_EQ(Conteudo(raiz / "C" / "A" / "G"), std::vector<std::string>{});

    // UNC and driveless paths are refused outright, and nothing is made at the filesystem root.
    EXPECT_FALSE(CriarDiretorio("\\\\servidor\\compartilhado\\pasta"));
    EXPECT_FALSE(CriarDiretorio("\\semdrive\\pasta"));
    EXPECT_FALSE(fs::exists("/servidor"));
    EXPECT_FALSE(fs::exists("/semdrive"));
}

TEST_F(CopiaTest, LimitesDaNFCeDaFilialComPadroes) {
    EXPECT_EQ(TNotaFiscalVendaConsumidorHelper::ValorMaximoConsumidorIdentificado(),
              Currency::Parse("200000"));
    EXPECT_EQ(TNotaFiscalVendaConsumidorHelper::ValorMaximoConsumidorNaoIdentificado(),
              Currency::Parse("10000"));
    Sql("INSERT INTO filial_config_fiscais (filial_id, val_max_nfce_cons_identif, "
        "val_max_cons_nfce_nao_identif)"
        " VALUES (12, 5000.50, NULL), (13, 1, 1)");
    // Branch 12, named by CodLogica, supplies its own identified limit; the row of branch 13 is
    // ignored.
    EXPECT_EQ(TNotaFiscalVendaConsumidorHelper::ValorMaximoConsumidorIdentificado(),
              Currency::Parse("5000.50"));
    // The NULL column falls back to the same value as having no row.
    EXPECT_EQ(TNotaFiscalVendaConsumidorHelper::ValorMaximoConsumidorNaoIdentificado(),
              Currency::Parse("10000"));
}

} // namespace trondel::test
