/*
 * Tests the daily payment totals. TOperacaoTotalDiarioPagamentoFactory builds an operation that
 * adds or subtracts an amount on the total for a branch, printer, day, payment means and document
 * kind. TOperacaoTotalDiarioPagamentoDao::Gravar then updates or inserts the row, signs it and
 * keeps the esp_ mirror in step. TTotalDiarioPagamentoDao::SomarValor is also tested directly,
 * with a hook that runs on each attempt, so another station's write can happen between the read
 * and the write. Total seeds rows as another station would, Coluna reads one column of branch 12,
 * and Estorno builds a subtraction.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <vector>

#include "ApoioFiscal.h"
#include "fiscal/EspTotalDiario.h"
#include "fiscal/TotalDiario.h"
#include "framework/Md5Sign.h"
#include "settings/ChavesAssinatura.h"
#include "settings/ConnectionInfo.h"

namespace trondel::test {

namespace {

// A function, not a global: the date tables of another file may not be built yet at static start.
TDateTime Dia() {
    // The same day as the '2026-12-10' written in the seeding SQL, so the signatures match the
    // rows.
    return TDateTime::EncodeDate(2026, 12, 10);
}
// Used both in the SQL and in the signature, so the two always name the same means.
const char* const Meio = "Cartao de Credito";

Currency Valor(const char* texto) {
    return Currency::Parse(texto);
}

// Always signs with document kind 3 and the fixed day; the amount is parsed, so "50" and "50.00"
// give the same signature.
std::string Assinatura(const char* valor) {
    return TMd5SignTotalDiarioPagamento::Assinar(Meio, 3, Valor(valor), Dia(),
                                                 TChavesAssinatura::TotalDiarioPagamento());
}

} // namespace

class TotalDiarioTest : public FiscalDbTest {
protected:
    // A stored total of branch 12 with its mirror, as another station left them.
    void Total(int id, const char* valor, bool espelho = true) {
        // md5sign and lojas_leram start NULL, so any value found later was written by the code
        // under test.
        Sql("INSERT INTO total_diario_pagamento (total_diario_pagamento_id, filial_id, data_mov, "
            "meio_pagamento,"
            " tipo_documento, valor_total, md5sign, lojas_leram) VALUES (" +
            std::to_string(id) + ", 12, '2026-12-10', '" + Meio + "', 3, " + valor + ", NULL, NULL)");
        if (espelho)
            Sql("INSERT INTO esp_total_diario_pagamento (filial_id, total_diario_pagamento_id, data_mov,"
                " meio_pagamento, tipo_documento, valor_total) VALUES (12, " +
                std::to_string(id) + ", '2026-12-10', '" + Meio + "', 3, " + valor + ")");
    }
    // Amounts come back in Currency's general form ("50", "-145", "50.004").
    std::string Coluna(const std::string& coluna, const std::string& tabela = "total_diario_pagamento") {
        // Only branch 12's rows are read.
        return Texto("SELECT " + coluna + " FROM " + tabela + " WHERE filial_id = 12");
    }
    static IOperacaoTotalDiarioPagamentoPtr Estorno(const char* valor) {
        // Printer 0 and kind 3; the operation is only built here and nothing is written until
        // Gravar.
        return TOperacaoTotalDiarioPagamentoFactory::GetOperacao(12, 0, Dia(), Meio, 3)
            ->Subtrair(Valor(valor));
    }
};

TEST_F(TotalDiarioTest, EstornoBaixaOTotalAssinaDeNovoEOEspelhoSegue) {
    Total(25, "200.00");
    auto op = Estorno("150.00");
    // A subtraction carries its amount as a negative value.
    EXPECT_EQ(op->GetValor(), Valor("-150"));
    EXPECT_EQ(op->GetTotalDiario()->GetTotalDiarioPagamentoId(), 25);
    // The total is read when the operation is built: 200 here.
    EXPECT_EQ(op->GetTotalDiario()->GetValorTotal(), Valor("200"));

    EXPECT_TRUE(TOperacaoTotalDiarioPagamentoDao::Gravar(op));
    // 200 - 150 = 50, signed over that amount.
    EXPECT_EQ(Coluna("valor_total"), "50");
    EXPECT_EQ(Coluna("md5sign"), Assinatura("50.00"));
    EXPECT_EQ(Coluna("lojas_leram"), TConfigSistemaVEK::LojasLeram());
    // The update records user 0 as the one who changed the row.
    EXPECT_EQ(Coluna("alt_usuario_id"), "0");
    EXPECT_NE(Coluna("dtalteracao"), "");
    EXPECT_EQ(Coluna("valor_total", "esp_total_diario_pagamento"), "50");
    EXPECT_EQ(Coluna("lojas_leram", "esp_total_diario_pagamento"), TConfigSistemaVEK::LojasLeram());
}

TEST_F(TotalDiarioTest, SemTotalDoDiaInsereOValorNegativoAssinadoComEspelhoNoNovoId) {
    Sql("ALTER TABLE total_diario_pagamento AUTO_INCREMENT = 70");
    auto op = Estorno("150.00");
    // With no row for the day, the operation holds a total with id 0.
    EXPECT_EQ(op->GetTotalDiario()->GetTotalDiarioPagamentoId(), 0);
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM total_diario_pagamento"), "0"); // nothing written yet

    EXPECT_TRUE(TOperacaoTotalDiarioPagamentoDao::Gravar(op));
    // The insert takes the next auto-increment id, 70, and the mirror gets the same id.
    EXPECT_EQ(Coluna("total_diario_pagamento_id"), "70");
    EXPECT_EQ(Coluna("valor_total"), "-150");
    // The date comes back formatted as day/month/year.
    EXPECT_EQ(Coluna("data_mov"), "10/12/2026");
    EXPECT_EQ(Coluna("tipo_documento"), "3");
    EXPECT_EQ(Coluna("md5sign"), Assinatura("-150"));
    EXPECT_EQ(Coluna("cad_usuario_id"), "0");
    EXPECT_NE(Coluna("dtcadastro"), "");
    EXPECT_EQ(Coluna("total_diario_pagamento_id", "esp_total_diario_pagamento"), "70");
    EXPECT_EQ(Coluna("valor_total", "esp_total_diario_pagamento"), "-150");
}

TEST_F(TotalDiarioTest, OutraEstacaoEntreLeituraEGravacaoLevaANovaTentativa) {
    struct Caso {
        const char* armazenado;
        const char* outraEstacao; // written after the first read; nullptr: nobody
        int tentativas;
        const char* final;
        const char* assinado;
    };
    const Caso casos[] = {
        {"200.00", "210.00", 2, "60", "60.00"},
        {"200.004", nullptr, 1, "50.004", "50.004"}, // within the 0.009 guard, signed over what was read
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.armazenado);
        Sql("DELETE FROM total_diario_pagamento; DELETE FROM esp_total_diario_pagamento");
        Total(25, c.armazenado);
        auto total = TTotalDiarioPagamentoDao::GetTotal(12, Meio, 3, Dia());
        ASSERT_TRUE(total);
        int tentativas = 0;
        // The hook receives the attempt number, starting at 1.
        EXPECT_TRUE(TTotalDiarioPagamentoDao::SomarValor(total, Valor("-150"), [&](int tentativa) {
            tentativas = tentativa;
            if (tentativa == 1 && c.outraEstacao)
                Sql(std::string("UPDATE total_diario_pagamento SET valor_total = ") + c.outraEstacao);
        }));
        EXPECT_EQ(tentativas, c.tentativas);
        EXPECT_EQ(Coluna("valor_total"), c.final);
        EXPECT_EQ(Coluna("md5sign"), Assinatura(c.assinado));
    }
}

TEST_F(TotalDiarioTest, DesisteSemLinhaOuDepoisDeQuinzeTentativas) {
    Total(25, "200.00");
    auto total = TTotalDiarioPagamentoDao::GetTotal(12, Meio, 3, Dia());
    int tentativas = 0;
    int centavos = 0;
    // Another station changes the row every time it is read.
    EXPECT_FALSE(TTotalDiarioPagamentoDao::SomarValor(total, Valor("-1"), [&](int tentativa) {
        tentativas = tentativa;
        // Each attempt finds the row 1.00 higher than what it read, so no write ever matches.
        Sql("UPDATE total_diario_pagamento SET valor_total = valor_total + 1.00");
        ++centavos;
    }));
    EXPECT_EQ(tentativas, TTotalDiarioPagamentoDao::MaxTentativas);
    // 200 plus one raise per attempt gives 215, so there are 15 attempts.
    EXPECT_EQ(Coluna("valor_total"), "215");
    // The mirror is left at 200, because no attempt succeeded.
    EXPECT_EQ(Coluna("valor_total", "esp_total_diario_pagamento"), "200");

    Sql("DELETE FROM total_diario_pagamento");
    // With the row gone, SomarValor gives up and returns false, with no hook needed.
    EXPECT_FALSE(TTotalDiarioPagamentoDao::SomarValor(total, Valor("-1")));
}

TEST_F(TotalDiarioTest, InsercaoRecusadaComoDuplicadaViraSoma) {
    auto op = Estorno("150.00"); // read while the day had no total
    Total(31, "100.00");         // then another station stored one
    // The insert planned for id 0 is refused as a duplicate and becomes an addition: 100 - 150 =
    // -50, still one row.
    EXPECT_TRUE(TOperacaoTotalDiarioPagamentoDao::Gravar(op));
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM total_diario_pagamento"), "1");
    EXPECT_EQ(Coluna("valor_total"), "-50");
    EXPECT_EQ(Coluna("md5sign"), Assinatura("-50"));
    EXPECT_EQ(Coluna("valor_total", "esp_total_diario_pagamento"), "-50");

    // The mirror refused as a duplicate gets the amount added instead.
    Sql("DELETE FROM total_diario_pagamento; DELETE FROM esp_total_diario_pagamento;"
        "ALTER TABLE total_diario_pagamento AUTO_INCREMENT = 90;"
        "INSERT INTO esp_total_diario_pagamento (filial_id, total_diario_pagamento_id, data_mov, "
        "meio_pagamento,"
        " tipo_documento, valor_total) VALUES (12, 90, '2026-12-10', 'x', 3, 5.00)");
    // The main insert takes id 90, and the mirror's existing 90 makes its insert a duplicate, so
    // its 5.00 gets -150 added, giving -145.
    EXPECT_TRUE(TOperacaoTotalDiarioPagamentoDao::Gravar(Estorno("150.00")));
    EXPECT_EQ(Coluna("valor_total"), "-150");
    EXPECT_EQ(Coluna("valor_total", "esp_total_diario_pagamento"), "-145");
}

TEST_F(TotalDiarioTest, OutroErroDaInsercaoPassaAdiante) {
    auto op = Estorno("150.00");
    Sql("DROP TABLE total_diario_pagamento");
    // Only a duplicate is turned into an addition; any other SQL error reaches the caller.
    EXPECT_THROW(TOperacaoTotalDiarioPagamentoDao::Gravar(op), SqlError);
}

TEST_F(TotalDiarioTest, ValoresNoTextoComPontoEDuasCasasEmQualquerLocale) {
    // The statement text must not follow the user's decimal comma.
    const char* antes = std::setlocale(LC_ALL, nullptr);
    const std::string anterior = antes ? antes : "C";
    // A failed setlocale leaves the locale unchanged, so stopping here needs no restore.
    ASSERT_NE(std::setlocale(LC_ALL, "pt_BR.UTF-8"), nullptr) << "scripts/deps.sh makes pt_BR";
    struct Caso {
        const char* valor;
        const char* texto;
    };
    const Caso casos[] = {{"12.5", "12.50"},     {"-150", "-150.00"}, {"0", "0.00"},
                          {"200.004", "200.00"}, {"0.005", "0.01"},   {"1234567.891", "1234567.89"}};
    for (const Caso& c : casos)
        EXPECT_EQ(ValorSql(Valor(c.valor)), c.texto) << c.valor;

    Total(25, "200.00");
    EXPECT_TRUE(TOperacaoTotalDiarioPagamentoDao::Gravar(
        TOperacaoTotalDiarioPagamentoFactory::GetOperacao(12, 0, Dia(), Meio, 3)->Somar(Valor("12.5"))));
    // Restored before reading back, so the reads and the later tests run in the previous locale.
    std::setlocale(LC_ALL, anterior.c_str());
    EXPECT_EQ(Coluna("valor_total"), "212.5");
    // 200 + 12.5 = 212.5, and the signature is computed over "212.50".
    EXPECT_EQ(Coluna("md5sign"), Assinatura("212.50"));
}

TEST_F(TotalDiarioTest, DocumentoDeImpressoraMexeTambemNoTotalDaImpressora) {
    // Printer 4 with kind 1: +30 and then -10 should leave 20 in both the main and the printer
    // tables.
    auto op = TOperacaoTotalDiarioPagamentoFactory::GetOperacao(12, 4, Dia(), Meio, 1)->Somar(Valor("30"));
    EXPECT_TRUE(TOperacaoTotalDiarioPagamentoDao::Gravar(op));
    EXPECT_TRUE(TOperacaoTotalDiarioPagamentoDao::Gravar(
        TOperacaoTotalDiarioPagamentoFactory::GetOperacao(12, 4, Dia(), Meio, 1)->Subtrair(Valor("10"))));
    // A document kind of the export (3) leaves the printer totals alone.
    EXPECT_TRUE(TOperacaoTotalDiarioPagamentoDao::Gravar(
        TOperacaoTotalDiarioPagamentoFactory::GetOperacao(12, 4, Dia(), Meio, 3)->Somar(Valor("99"))));

    EXPECT_EQ(Texto("SELECT valor_total FROM total_diario_pagamento WHERE tipo_documento = 1"), "20");
    // One printer row, so the kind-3 operation of 99 added none.
    EXPECT_EQ(Coluna("COUNT(*)", "total_diario_pagamento_ecf"), "1");
    EXPECT_EQ(Coluna("impressoras_id", "total_diario_pagamento_ecf"), "4");
    EXPECT_EQ(Coluna("valor_total", "total_diario_pagamento_ecf"), "20");
    EXPECT_EQ(Coluna("md5sign", "total_diario_pagamento_ecf"),
              TMd5SignTotalDiarioPagamento::Assinar(Meio, 1, Valor("20"), Dia(),
                                                    TChavesAssinatura::TotalDiarioPagamento()));
    EXPECT_EQ(Coluna("valor_total", "esp_total_diario_pagamento_ecf"), "20");
    EXPECT_EQ(Coluna("total_diario_pagamento_ecf_id", "esp_total_diario_pagamento_ecf"),
              Coluna("total_diario_pagamento_ecf_id", "total_diario_pagamento_ecf"));
}

// Stations of the back office are separate processes with their own logins: each child connects
// its own data module and all reverse on the same total at once.
TEST_F(TotalDiarioTest, OitoEstornosSimultaneosSomamExato) {
    Total(25, "1000.00");
    DestruirDmGerente();
    TConnectionInfo::Reset();
    int largada[2];
    ASSERT_EQ(pipe(largada), 0);
    std::vector<pid_t> filhos;
    Currency soma;
    for (int i = 1; i <= 8; ++i) {
        // 1.01 times 1 to 8 adds up to 36.36, so the expected final total is 1000 - 36.36 =
        // 963.64.
        const Currency valor = Currency::FromRaw(i * 10100); // 1.01, 2.02, ...
        soma = soma + valor;
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(largada[1]);
            // Exit codes: 10 if the connection fails, 11 if Gravar returns false, 12 on any
            // exception.
            int rc = 10;
            try {
                CriarDmGerente();
                if (dmGerente().ConectarSemPerguntar()) {
                    char c;
                    (void)!read(largada[0], &c, 1); // returns when the parent closes its end
                    auto op = TOperacaoTotalDiarioPagamentoFactory::GetOperacao(12, 0, Dia(), Meio, 3);
                    rc = TOperacaoTotalDiarioPagamentoDao::Gravar(op->Subtrair(valor)) ? 0 : 11;
                }
            } catch (...) {
                rc = 12;
            }
            _exit(rc); // no destructors: the parent's connections are shared with this copy
        }
        filhos.push_back(pid);
    }
    close(largada[0]);
    // Each child reads end-of-file only once every write end is closed; each child closed its own
    // copy, so this close releases all eight at once.
    close(largada[1]);
    for (pid_t pid : filhos) {
        int estado = 0;
        ASSERT_EQ(waitpid(pid, &estado, 0), pid);
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    }
    // Formatted by Currency itself, the same way the column is read back.
    const std::string esperado = (Valor("1000") - soma).ToString();
    EXPECT_EQ(Coluna("valor_total"), esperado);
    EXPECT_EQ(Coluna("md5sign"), Assinatura(esperado.c_str()));
    EXPECT_EQ(Coluna("valor_total", "esp_total_diario_pagamento"), esperado);
    // Reconnects the parent, whose data module was destroyed before forking.
    ASSERT_TRUE(CriarDmGerente().ConectarSemPerguntar());
}

} // namespace trondel::test
