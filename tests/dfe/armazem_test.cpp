// The store of the distributed documents on a real server: each document once, the NSU never back,
// one fetching run per CNPJ, the waiting hour, and the NF-e as the listing sees them.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "dfe/ArmazemDfe.h"

namespace trondel::test {
namespace {

// The CNPJ the store files documents under. The keys below hold other CNPJs in characters 6 to 19.
const std::string kCnpj = "11222333000181";
const std::string kChaveA = "35261299888777000166550010000000011000000015";
const std::string kChaveB = "35261288777666000155550010000000021000000020";

// Builds a summary document. The emitter CNPJ is the 14 characters of the key from offset 6, the
// value is fixed at 1500.00, and situacao goes into cSitNFe.
std::string Resumo(const std::string& chave, const std::string& nome, const std::string& dhEmi,
                   const std::string& situacao) {
    return "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" + chave +
           "</chNFe><CNPJ>" + chave.substr(6, 14) + "</CNPJ><xNome>" + nome + "</xNome><dhEmi>" + dhEmi +
           "</dhEmi><vNF>1500.00</vNF><cSitNFe>" + situacao + "</cSitNFe></resNFe>";
}

// A full authorised document with cStat 100. Its trailing CRLF is part of the bytes XmlDaNota must
// return.
std::string Proc(const std::string& chave, const std::string& nome, const std::string& dhEmi) {
    return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe Id=\"NFe" +
           chave + "\"><ide><dhEmi>" + dhEmi + "</dhEmi></ide><emit><CNPJ>" + chave.substr(6, 14) +
           "</CNPJ><xNome>" + nome +
           "</xNome></emit><total><ICMSTot><vNF>1500.00</vNF></ICMSTot></total></infNFe></NFe>"
           "<protNFe><infProt><chNFe>" +
           chave + "</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>\r\n";
}

// A cancellation event summary (tpEvento 110111). Notas reports a key that has one as situation
// 'C'.
std::string Cancelamento(const std::string& chave) {
    return "<resEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
           "versao=\"1.01\"><cOrgao>35</cOrgao><CNPJ>" +
           chave.substr(6, 14) + "</CNPJ><chNFe>" + chave +
           "</chNFe><dhEvento>2026-12-05T08:00:00-03:00</dhEvento><tpEvento>110111</tpEvento></resEvento>";
}

// Each test gets a fresh TestDatabase. Conexao opens another session on it, so two stores can act
// as separate runs. Conta reads a single integer through the admin session.
class Armazem : public ::testing::Test {
protected:
    std::unique_ptr<SqlConnection> Conexao() { return std::make_unique<SqlConnection>(db.Params()); }
    int64_t Conta(const std::string& sql) { return db.Admin().Scalar(sql).AsInt64(); }

    TestDatabase db;
};

TEST_F(Armazem, EachDocumentIsStoredOnceAndTheNsuNeverGoesBack) {
    auto a = Conexao(), b = Conexao();
    TArmazemDfe primeiro(*a), segundo(*b);
    const std::string acentos = Proc(kChaveA, "Distribuidora Ação & Cia", "2026-12-03T09:15:00-03:00");
    std::vector<TDocumentoDfe> um = {
        {1, "resNFe_v1.01.xsd", Resumo(kChaveB, "B", "2026-12-02T10:00:00-03:00", "1")},
        {2, "procNFe_v4.00.xsd", acentos}};
    std::vector<TDocumentoDfe> dois = {um[1], {3, "resEvento_v1.01.xsd", Cancelamento(kChaveB)}};

    // Grava(cnpj, documents, ultNsu, maxNsu, status) returns how many documents were new. The
    // second store finds NSU 2 already stored and adds only NSU 3. The late reply stores nothing
    // and leaves UltNsu at 3.
    EXPECT_EQ(primeiro.Grava(kCnpj, um, 2, 5, 138), 2);
    EXPECT_EQ(segundo.Grava(kCnpj, dois, 3, 5, 138), 1);     // NSU 2 came to both
    EXPECT_EQ(primeiro.Grava(kCnpj, {um[0]}, 1, 5, 138), 0); // a late, older reply
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM trondel_dfe_documento"), 3);
    const auto estado = segundo.Estado(kCnpj);
    EXPECT_EQ(estado.UltNsu, 3u);
    EXPECT_EQ(estado.MaxNsu, 5u);
    EXPECT_EQ(primeiro.XmlDaNota(kCnpj, kChaveA), acentos); // the bytes as received
    // The accented name is stored as UTF-8. _binary makes the comparison byte by byte rather than
    // by collation.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM trondel_dfe_documento WHERE nome_emit = "
                    "_binary'Distribuidora A\xC3\xA7\xC3\xA3o & Cia'"),
              1);
    // A document of another CNPJ with the same NSU is another document.
    EXPECT_EQ(primeiro.Grava("99888777000166", {um[0]}, 1, 1, 138), 1);
    // Writing for another CNPJ leaves this CNPJ's position untouched.
    EXPECT_EQ(primeiro.Estado(kCnpj).UltNsu, 3u);
}

// Reserva takes a lock for each CNPJ, held by the store's session. Another session cannot take it
// until Libera runs or the holding connection closes.
TEST_F(Armazem, OneRunAtATimeFetchesForACnpj) {
    auto a = Conexao(), b = Conexao();
    TArmazemDfe primeiro(*a), segundo(*b);
    ASSERT_TRUE(primeiro.Reserva(kCnpj));
    EXPECT_FALSE(segundo.Reserva(kCnpj));
    EXPECT_TRUE(segundo.Reserva("99888777000166")); // another CNPJ is free
    primeiro.Libera(kCnpj);
    EXPECT_TRUE(segundo.Reserva(kCnpj));
    segundo.Libera(kCnpj);

    ASSERT_TRUE(primeiro.Reserva(kCnpj));
    a.reset(); // a run killed: its lock goes with its connection, once the server has seen it go
    bool livre = false;
    // Polls up to 50 times, 100 ms apart, which is about five seconds, for the server to notice
    // the closed session.
    for (int i = 0; i < 50 && !livre; ++i) {
        livre = segundo.Reserva(kCnpj);
        if (!livre)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(livre);
}

// Bloqueia(cnpj, status, minutes) stores the status and a wait ending that many minutes from now.
// 60 gives 3600 seconds, and 0 lifts the wait at once.
TEST_F(Armazem, AfterA137NoRequestForTheHour) {
    auto c = Conexao();
    TArmazemDfe armazem(*c);
    EXPECT_FALSE(armazem.Estado(kCnpj).Bloqueado);
    // Grava with no documents only records the position: 7 of 7.
    armazem.Grava(kCnpj, {}, 7, 7, 138);
    armazem.Bloqueia(kCnpj, 137, 60);
    const auto estado = armazem.Estado(kCnpj);
    EXPECT_TRUE(estado.Bloqueado);
    EXPECT_EQ(estado.UltimoStatus, 137);
    EXPECT_EQ(estado.UltNsu, 7u); // waiting keeps where it stands
    // The window from 3590 to 3600 allows ten seconds between writing the wait and reading it
    // back.
    EXPECT_EQ(
        Conta(
            "SELECT TIMESTAMPDIFF(SECOND, NOW(), bloqueado_ate) BETWEEN 3590 AND 3600 FROM trondel_dfe_nsu"),
        1);
    armazem.Bloqueia(kCnpj, 137, 0);
    EXPECT_FALSE(armazem.Estado(kCnpj).Bloqueado);
}

// Notas lists the CNPJ's notes emitted within the period, ordered by emission time. Both the first
// instant and the last second of the period count. Where a full document exists, its data replaces
// the summary's. Registrada needs a non-deleted nfe_cab row for the key with fillogica_id 2.
TEST_F(Armazem, TheNotesOfAPeriodWithWhatTheBackOfficeHolds) {
    auto c = Conexao();
    TArmazemDfe armazem(*c);
    const std::string kChaveC = "35261277666555000144550010000000031000000030";
    const std::string kForaDoMes = "35261166555444000133550010000000041000000040";
    armazem.Grava(kCnpj,
                  {{1, "resNFe_v1.01.xsd", Resumo(kChaveA, "A resumo", "2026-12-03T09:15:00-03:00", "1")},
                   {2, "resNFe_v1.01.xsd", Resumo(kChaveB, "B", "2026-12-01T00:00:00-03:00", "1")},
                   {3, "resNFe_v1.01.xsd", Resumo(kChaveC, "C", "2026-12-31T23:59:59-03:00", "1")},
                   {4, "resNFe_v1.01.xsd", Resumo(kForaDoMes, "D", "2026-11-30T23:59:59-03:00", "1")},
                   {5, "procNFe_v4.00.xsd", Proc(kChaveA, "A inteira", "2026-12-03T09:15:00-03:00")},
                   {6, "resEvento_v1.01.xsd", Cancelamento(kChaveB)}},
                  6, 6, 138);
    // Key C is held for branch 2. Key B is held only for branch 3, plus a deleted row for branch
    // 2, so B counts as not registered.
    db.Admin().Execute("INSERT INTO nfe_cab (filfisica_id, fillogica_id, chave_nfe, apagado) VALUES "
                       "(2, 2, '" +
                       kChaveC + "', 'N'), (2, 3, '" + kChaveB + "', 'N'), (2, 2, '" + kChaveB + "', 'S')");

    const auto notas =
        armazem.Notas(kCnpj, 2, TDateTime::EncodeDate(2026, 12, 1), TDateTime::EncodeDate(2026, 12, 31));
    ASSERT_EQ(notas.size(), 3u);
    EXPECT_EQ(notas[0].Chave, kChaveB);
    EXPECT_EQ(notas[0].Situacao, 'C');
    EXPECT_FALSE(notas[0].Registrada); // another branch's, and a deleted one
    EXPECT_FALSE(notas[0].TemXml);
    EXPECT_EQ(notas[1].Chave, kChaveA);
    EXPECT_TRUE(notas[1].TemXml);
    EXPECT_EQ(notas[1].NomeEmitente, "A inteira");
    EXPECT_EQ(notas[1].Valor, "1500.00");
    EXPECT_EQ(notas[1].Situacao, 'A');
    EXPECT_EQ(notas[2].Chave, kChaveC);
    EXPECT_TRUE(notas[2].Registrada);

    // ResumosSemXml ignores the period and returns, in NSU order, the summaries with no full
    // document. A is absent because NSU 5 completed it.
    EXPECT_EQ(armazem.ResumosSemXml(kCnpj), (std::vector<std::string>{kChaveB, kChaveC, kForaDoMes}));
    // Conhece is answered per CNPJ: the same key under another CNPJ is unknown.
    EXPECT_TRUE(armazem.Conhece(kCnpj, kChaveA));
    EXPECT_FALSE(armazem.Conhece("99888777000166", kChaveA));
}

} // namespace
} // namespace trondel::test
