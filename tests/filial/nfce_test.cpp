/*
 * Tests how a branch's NFC-e configuration is loaded. Each test writes one row for branch 3 into
 * filial_config_nfce through Ler and reads it back with TFilialNFCeDao::GetFilialNFCe. The tests
 * cover the backup folder rule, the letter codes, flags, numbers and their defaults when null, and
 * rows that are deleted or absent. They also cover the contingency password, which is deciphered
 * with the key from the ini written by WriteIni. That key is read when the password is used, not
 * when the row is loaded.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ApoioFiscal.h"
#include "CifraTeste.h"
#include "fiscal/FilialNFCe.h"

namespace trondel::test {
namespace {

// Fixture on FiscalDbTest, whose Sql and WriteIni the tests use to seed the database and the ini
// file.
class FilialNFCeTest : public FiscalDbTest {
protected:
    // One row for branch 3 with the given columns (defaults of the schema for the rest).
    IFilialNFCePtr Ler(const std::string& colunas, const std::string& valores) {
        // The DELETE comes first so the table holds exactly one row and each call in a loop
        // replaces the previous one. A comma is added only for a non-empty list: Ler("csc", "'X'")
        // runs "INSERT INTO filial_config_nfce (filial_id, csc) VALUES (3, 'X')", and Ler("", "")
        // inserts only filial_id.
        Sql("DELETE FROM filial_config_nfce;"
            "INSERT INTO filial_config_nfce (filial_id" +
            (colunas.empty() ? "" : ", " + colunas) + ") VALUES (3" +
            (valores.empty() ? "" : ", " + valores) + ")");
        // Gives an empty pointer when the row is missing or not live, as DeletedOrMissingRowIsNone
        // checks.
        return TFilialNFCeDao::GetFilialNFCe(3);
    }
};

// NULL, an empty text and "C:NFCe" in any letter case all become the default folder "C:\NFCe". Any
// other path is kept as stored, and a leading space is enough to stop the match. The doubled
// backslashes in the C++ source put 'C:\\NFCe' into the SQL, and the expected value shows it
// stored with one backslash.
TEST_F(FilialNFCeTest, BackupFolderEmptyOrCNFCeInAnyCaseIsTheDefaultFolder) {
    const struct {
        const char* valor;
        const char* pasta;
    } casos[] = {{"NULL", "C:\\NFCe"},
                 {"''", "C:\\NFCe"},
                 {"'C:NFCe'", "C:\\NFCe"},
                 {"'c:nfce'", "C:\\NFCe"},
                 {"'C:NFCE'", "C:\\NFCe"},
                 {"'C:\\\\NFCe'", "C:\\NFCe"},
                 {"'D:\\\\Backup'", "D:\\Backup"},
                 {"' C:NFCe'", " C:NFCe"}};
    for (const auto& c : casos) {
        auto config = Ler("caminho_copia_seguranca", c.valor);
        // ASSERT ends the test on a missing row so the next line never dereferences an empty
        // pointer; the SQL value is streamed to name the failing case.
        ASSERT_TRUE(config) << c.valor;
        EXPECT_EQ(config->GetCaminhoCopiaSeguranca(), c.pasta) << c.valor;
    }
}

// Unlike the flags, these letters ignore case: N or n gives 2, B or b gives 1, and any other
// letter, an empty text or NULL gives 0.
TEST_F(FilialNFCeTest, CounterSaleValidationLetters) {
    const struct {
        const char* valor;
        int esperado;
    } casos[] = {{"'N'", 2}, {"'n'", 2}, {"'B'", 1}, {"'b'", 1}, {"'X'", 0}, {"''", 0}, {"NULL", 0}};
    for (const auto& c : casos)
        EXPECT_EQ(Ler("validacao_venda_balcao", c.valor)->GetValidacaoVendaBalcao(), c.esperado) << c.valor;
}

// Values are listed in the same order as the columns. The lowercase 's' and the blank ' ' are
// there to show that only an uppercase S reads as true.
TEST_F(FilialNFCeTest, ReadsEveryColumnFlagsExactS) {
    auto c = Ler(
        "uf_perm_danfe_por_msg_eletr, uf_perm_danfe_sem_det_venda, opcoes_impressao_danfe,"
        " visualizar_danfe, permite_emis_nfce_conjugada, valor_maximo_nfce_sem_id_cons, valor_maximo_nfce,"
        " uf_exige_env_forma_pagamento, ident_ambiente, ident_csc, csc, ident_csc_homolog, csc_homolog,"
        " quantidade_dias_notificacao, frase_seguranca, conting_por_tempo_limite,"
        " segundos_limite_conting, restaurar_online_automatic, minutos_restaurar_online,"
        " reimpressao_vinculado, uf_aceita_csosn400, uf_aceita_csosn900, imp_desconto_nfce",
        "'S', 's', 258, 'N', 'S', 1500.5, 99999.9999, ' ', 1, 4, 'CSC-P', 5, 'CSC-H', 7, 'frase',"
        " 'S', 30, 'S', 15, 'S', 'S', 'n', 'S'");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetFilialId(), 3);
    EXPECT_TRUE(c->GetUfPermDanfePorMsgEletr());
    EXPECT_FALSE(c->GetUfPermDanfeSemDetVenda()); // "s"
    EXPECT_EQ(c->GetOpcoesImpressaoDanfe(), 2);   // low 8 bits of 258
    EXPECT_FALSE(c->GetVisualizarDanfe());
    EXPECT_TRUE(c->GetPermiteEmisNFCeConjugada());
    // Currency keeps four decimal places in its raw value, so 1500.5 is raw 1500.5 × 10000 =
    // 15005000 and 99999.9999 is 999999999; the two are compared through ToString.
    EXPECT_EQ(c->GetValorMaximoNFCeSemIdCons().ToString(), Currency::FromRaw(15005000).ToString());
    EXPECT_EQ(c->GetValorMaximoNFCe().ToString(), Currency::FromRaw(999999999).ToString());
    EXPECT_FALSE(c->GetUfExigeEnvFormaPagamento()); // " "
    EXPECT_EQ(c->GetIdentAmbiente(), 1);
    EXPECT_EQ(c->GetIdentCsc(), 4);
    EXPECT_EQ(c->GetCsc(), "CSC-P");
    EXPECT_EQ(c->GetIdentCscHomolog(), 5);
    EXPECT_EQ(c->GetCscHomolog(), "CSC-H");
    EXPECT_EQ(c->GetQuantidadeDiasNotificacao(), 7);
    EXPECT_EQ(c->GetFraseSeguranca(), "frase");
    EXPECT_TRUE(c->GetContingPorTempoLimite());
    EXPECT_EQ(c->GetSegundosLimiteConting(), 30);
    EXPECT_TRUE(c->GetRestaurarOnlineAutomatic());
    EXPECT_EQ(c->GetMinutosRestaurarOnline(), 15);
    EXPECT_TRUE(c->GetReimpressaoVinculado());
    EXPECT_TRUE(c->GetUfAceitaCsosn400());
    EXPECT_FALSE(c->GetUfAceitaCsosn900());
    EXPECT_TRUE(c->GetImpDescontoNFCe());
}

// A null number keeps its default; a null flag is false like any flag that is not "S".
TEST_F(FilialNFCeTest, NullNumbersKeepTheDefaultsAndNullFlagsAreFalse) {
    // Builds matching lists of column names and NULLs, with a comma only between items.
    std::string colunas, nulos;
    for (const char* coluna :
         {"uf_perm_danfe_por_msg_eletr", "opcoes_impressao_danfe", "visualizar_danfe",
          "valor_maximo_nfce_sem_id_cons", "valor_maximo_nfce", "uf_exige_env_forma_pagamento",
          "ident_ambiente", "ident_csc", "csc", "senha_contingencia", "validacao_venda_balcao",
          "quantidade_dias_notificacao", "conting_por_tempo_limite", "imp_desconto_nfce"}) {
        colunas += std::string(colunas.empty() ? "" : ", ") + coluna;
        nulos += std::string(nulos.empty() ? "" : ", ") + "NULL";
    }
    auto c = Ler(colunas, nulos);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->GetUfPermDanfePorMsgEletr());
    // With every listed column null, the numbers fall back to defaults: print options 1, the
    // limits 10000 and 200000 (raw value times 10000), environment 2, and 0 for the CSC id.
    EXPECT_EQ(c->GetOpcoesImpressaoDanfe(), 1);
    EXPECT_FALSE(c->GetVisualizarDanfe());
    EXPECT_EQ(c->GetValorMaximoNFCeSemIdCons().ToString(), Currency::FromRaw(10000LL * 10000).ToString());
    EXPECT_EQ(c->GetValorMaximoNFCe().ToString(), Currency::FromRaw(200000LL * 10000).ToString());
    EXPECT_FALSE(c->GetUfExigeEnvFormaPagamento());
    EXPECT_EQ(c->GetIdentAmbiente(), 2);
    EXPECT_EQ(c->GetIdentCsc(), 0);
    EXPECT_EQ(c->GetCsc(), "");
    EXPECT_EQ(c->GetSenhaContingencia(), "");
    EXPECT_EQ(c->GetValidacaoVendaBalcao(), 0);
    EXPECT_FALSE(c->GetContingPorTempoLimite());
    EXPECT_FALSE(c->GetImpDescontoNFCe());
}

// The ini supplies the [cifra] key before the row is read, so the stored ciphertext is deciphered
// back to the plain password, including its 0xEA byte.
TEST_F(FilialNFCeTest, ContingencyPasswordDecipheredAndMatchedIgnoringCase) {
    WriteIni("[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=12\r\n[cifra]\r\nchave=k3Y!9z\r\n");
    auto c = Ler("senha_contingencia", "'" + Cifrar("Conting\xEAncia1", "k3Y!9z", 201) + "'");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetSenhaContingencia(), "Conting\xEAncia1");
    // Matching ignores letter case; the 0xEA byte is the same in every spelling, so only the ASCII
    // letters differ.
    EXPECT_TRUE(c->SenhaContingenciaConfere("CONTING\xEANCIA1"));
    EXPECT_TRUE(c->SenhaContingenciaConfere("conting\xEAncia1"));
    // A prefix of the password does not match, and neither does an empty guess.
    EXPECT_FALSE(c->SenhaContingenciaConfere("conting\xEAncia"));
    EXPECT_FALSE(c->SenhaContingenciaConfere(""));
}

TEST_F(FilialNFCeTest, EmptyContingencyPasswordIsNotDecipheredAndMatchesNothing) {
    // No key configured: deciphering would fail, so an error here means it was attempted.
    for (const char* valor : {"''", "NULL"}) {
        auto c = Ler("senha_contingencia", valor);
        ASSERT_TRUE(c);
        // An empty or null password reads as empty and matches nothing, not even an empty guess.
        EXPECT_EQ(c->GetSenhaContingencia(), "");
        EXPECT_FALSE(c->SenhaContingenciaConfere(""));
        EXPECT_FALSE(c->SenhaContingenciaConfere("x"));
    }
}

// Only emission in contingency needs the password: without the key the configuration still loads
// (the export never asks for it), and using the password names the missing setting.
TEST_F(FilialNFCeTest, StoredPasswordWithoutKeyLoadsAndFailsOnlyWhenUsedWithoutSecrets) {
    // The text is ciphered with the key, but no key is written to the ini before the row is
    // loaded.
    const std::string cifrado = Cifrar("segredo", "k3Y!9z", 5);
    IFilialNFCePtr c;
    // Loading must not throw even though the stored password cannot be deciphered yet.
    ASSERT_NO_THROW(c = Ler("senha_contingencia", "'" + cifrado + "'"));
    ASSERT_TRUE(c);
    // Both uses must throw. The message must name the missing "[cifra] chave" setting and must
    // contain neither the ciphertext nor the plain password.
    for (const auto& usa : std::vector<std::function<void()>>{
             [&] { c->GetSenhaContingencia(); }, [&] { c->SenhaContingenciaConfere("segredo"); }}) {
        try {
            usa();
            // ADD_FAILURE is non-fatal, so the loop still tries the second use.
            ADD_FAILURE() << "used without a key";
        } catch (const std::exception& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("[cifra] chave"), std::string::npos) << msg;
            EXPECT_EQ(msg.find(cifrado), std::string::npos) << msg;
            EXPECT_EQ(msg.find("segredo"), std::string::npos) << msg;
        }
    }
    // With the key set afterwards the same object answers.
    WriteIni("[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=12\r\n[cifra]\r\nchave=k3Y!9z\r\n");
    // Once the key is written, the same object deciphers, which shows the key is read when the
    // password is used.
    EXPECT_EQ(c->GetSenhaContingencia(), "segredo");
    EXPECT_TRUE(c->SenhaContingenciaConfere("SEGREDO"));
}

TEST_F(FilialNFCeTest, DeletedOrMissingRowIsNone) {
    // A row marked deleted is not returned, and branch 4 was never inserted.
    EXPECT_FALSE(Ler("apagado", "'S'"));
    EXPECT_FALSE(TFilialNFCeDao::GetFilialNFCe(4));
    // Only an exact "N" is live in the configuration tables.
    EXPECT_FALSE(Ler("apagado", "'n'"));
    EXPECT_TRUE(Ler("apagado", "'N'"));
}

} // namespace
} // namespace trondel::test
