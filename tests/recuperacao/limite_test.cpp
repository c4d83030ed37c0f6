// The per-key query log shared by every run on the machine.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "../export/ApoioExportacao.h"
#include "sefaz/LimiteConsultas.h"
#include "settings/ProgramDir.h"

namespace trondel::test {
namespace {

class LimiteConsultas : public ::testing::Test {
protected:
    PastaTemporaria pasta;
    void SetUp() override {
        SetProgramDir(pasta.Caminho());
        TLimiteConsultas::Reinicia();
    }
    void TearDown() override {
        TLimiteConsultas::Reinicia();
        SetProgramDir("");
    }
    static bool Permitida(const std::string& chave, std::string* motivo = nullptr) {
        std::string m;
        const bool r = TLimiteConsultas::Permitida(chave, m);
        if (motivo)
            *motivo = m;
        return r;
    }
};

TEST_F(LimiteConsultas, TenQueriesOfAKeyWithinTheHourPostponeItAndOnlyIt) {
    // Lines of more than an hour ago and torn lines count for nothing and are dropped at the next write.
    const std::string velha = std::to_string(std::time(nullptr) - 3601);
    std::string registro;
    for (int i = 0; i < 20; ++i)
        registro += "K1\t" + velha + "\t100\n";
    GravaArquivo(TLimiteConsultas::CaminhoRegistro(), registro + "K1\tnão é hora\t1\nK1\t12");
    for (int i = 0; i < TLimiteConsultas::MaximoPorHora; ++i) {
        EXPECT_TRUE(Permitida("K1")) << i;
        TLimiteConsultas::Registra("K1", i % 2 ? 100 : 0); // a query without an answer counts too
    }
    std::string motivo;
    EXPECT_FALSE(Permitida("K1", &motivo));
    EXPECT_EQ(motivo, "consulta adiada: limite da SEFAZ");
    EXPECT_TRUE(Permitida("K2"));
    int ultimo = -1;
    EXPECT_EQ(TLimiteConsultas::Consultas("K1", ultimo), 10);
    EXPECT_EQ(ultimo, 100);
    EXPECT_EQ(LeArquivo(TLimiteConsultas::CaminhoRegistro()).find(velha), std::string::npos);
    // A key with a line break cannot forge a line of its own.
    TLimiteConsultas::Registra("K3\nK2\t0\t0", 0);
    EXPECT_EQ(TLimiteConsultas::Consultas("K2", ultimo), 0);
    EXPECT_EQ(TLimiteConsultas::Consultas("K3\nK2\t0\t0", ultimo), 1);
}

TEST_F(LimiteConsultas, A656StopsEveryKeyUntilTheNextExportStarts) {
    TLimiteConsultas::Registra("K1", 100);
    EXPECT_FALSE(TLimiteConsultas::Bloqueada());
    TLimiteConsultas::Registra("K2", TLimiteConsultas::StatusBloqueio);
    EXPECT_TRUE(TLimiteConsultas::Bloqueada());
    std::string motivo;
    EXPECT_FALSE(Permitida("K3", &motivo));
    EXPECT_EQ(motivo, TLimiteConsultas::MotivoBloqueio);
    TLimiteConsultas::Reinicia();
    EXPECT_TRUE(Permitida("K3"));
}

// A query is logged before it goes out and settled after: answered, its status; never sent, gone.
// Lines alike (two runs in the same second) settle one at a time.
TEST_F(LimiteConsultas, QueryLoggedBeforeSendingIsSettledAfter) {
    const auto a = TLimiteConsultas::Registra("K1");
    const auto b = TLimiteConsultas::Registra("K1");
    const auto c = TLimiteConsultas::Registra("K2");
    int ultimo = -1;
    EXPECT_EQ(TLimiteConsultas::Consultas("K1", ultimo), 2);
    EXPECT_EQ(ultimo, 0);
    TLimiteConsultas::Desfaz(a);
    EXPECT_EQ(TLimiteConsultas::Consultas("K1", ultimo), 1);
    TLimiteConsultas::Conclui(b, 100);
    EXPECT_EQ(TLimiteConsultas::Consultas("K1", ultimo), 1);
    EXPECT_EQ(ultimo, 100);
    TLimiteConsultas::Desfaz(b); // already answered: it stays
    EXPECT_EQ(TLimiteConsultas::Consultas("K1", ultimo), 1);
    EXPECT_FALSE(TLimiteConsultas::Bloqueada());
    TLimiteConsultas::Conclui(c, TLimiteConsultas::StatusBloqueio);
    EXPECT_TRUE(TLimiteConsultas::Bloqueada());
    // The lines keep the format older runs read.
    const std::string hora = std::to_string(static_cast<long long>(b.Hora));
    EXPECT_EQ(LeArquivo(TLimiteConsultas::CaminhoRegistro()),
              "K1\t" + hora + "\t100\nK2\t" + std::to_string(static_cast<long long>(c.Hora)) + "\t656\n");
}

// Two runs at once lose none of each other's lines.
TEST_F(LimiteConsultas, ConcurrentRunsKeepEveryLine) {
    std::vector<pid_t> filhos;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < 100; ++i)
                TLimiteConsultas::Registra("K" + std::to_string(p), 100);
            _exit(0);
        }
        filhos.push_back(pid);
    }
    for (pid_t pid : filhos) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int ultimo = 0;
    EXPECT_EQ(TLimiteConsultas::Consultas("K0", ultimo), 100);
    EXPECT_EQ(TLimiteConsultas::Consultas("K1", ultimo), 100);
}

} // namespace
} // namespace trondel::test
