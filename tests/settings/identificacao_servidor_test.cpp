/*
 * Checks how the server identification is loaded from the identificacao_servidor table, using a
 * throwaway test database and a settings folder that holds connection.conf. It also checks how
 * TConfigSistemaVEK derives the branch code from that identification. The first call to
 * TIdentificacaoServidor::Instancia does the load, and any failure is rethrown behind the Wrapped
 * prefix. The tests expect later calls not to load again, whether the first load worked or not.
 */
#include <gtest/gtest.h>

#include "SettingsFolder.h"
#include "TestDatabase.h"
#include "settings/ConfigSistemaVEK.h"
#include "settings/ConnectionInfo.h"
#include "settings/IdentificacaoServidor.h"

using namespace trondel;
using trondel::test::SettingsFolder;
using trondel::test::TestDatabase;

namespace {
// Prefix that every load failure carries; the underlying reason follows "Motivo: ".
const char* const Wrapped = "Falha ao carregar dados de identificação do servidor.\r\nMotivo: ";
}

TEST(IdentificacaoServidor, EmptyTableFailsOnceThenAnswersZero) {
    TestDatabase db;
    SettingsFolder dir;
    db.WriteConnectionConf(dir.Path());
    try {
        TIdentificacaoServidor::Instancia();
        ADD_FAILURE() << "loaded from an empty table";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string(Wrapped) + "Não foi possível encontrar a identificação do servidor.");
    }
    // The failed first load still leaves an instance behind, so this call returns it with FilialId
    // zero and does not throw.
    EXPECT_EQ(TIdentificacaoServidor::Instancia().FilialId(), 0);
    EXPECT_EQ(TConfigSistemaVEK::CodigoFilial(), "0"); // no second load, no second error
}

TEST(IdentificacaoServidor, TheFirstRowNamesTheBranch) {
    TestDatabase db;
    SettingsFolder dir;
    db.WriteConnectionConf(dir.Path());
    db.Admin().Execute("insert into identificacao_servidor (filial_id, cnpj_servidor, tipo_servidor, "
                       "data_identificacao, hash_identificacao) values (?, ?, ?, ?, ?), (?, ?, ?, ?, ?)",
                       {12, "12345678000190", "LOJA", TDateTime::EncodeDateTime(2024, 5, 6, 7, 8, 9), "abc",
                        40, "", "", Variant(), ""});
    // The table has no order, so the expected branch is whichever row the database returns first;
    // the detailed field checks run only when that row is the one with 12.
    const int first = db.Admin().Scalar("select filial_id from identificacao_servidor").AsInteger();

    const TIdentificacaoServidor& id = TIdentificacaoServidor::Instancia();
    EXPECT_EQ(id.FilialId(), first);
    if (first == 12) {
        EXPECT_EQ(id.CnpjServidor(), "12345678000190");
        EXPECT_EQ(id.TipoServidor(), "LOJA");
        EXPECT_EQ(id.DataIdentificacao(), TDateTime::EncodeDateTime(2024, 5, 6, 7, 8, 9));
        EXPECT_EQ(id.HashIdentificacao(), "abc");
    }
    // Without usa_fislogica = 1 (here "yes") the branch is the server's.
    dir.Write("sistema_vek.ini", "[FilialMatriz]\nusa_fislogica=yes\nCodLogica=3\n");
    EXPECT_EQ(TConfigSistemaVEK::CodigoFilial(), std::to_string(first));
    EXPECT_EQ(TConfigSistemaVEK::LojasLeram(), LojasLeramDaFilial(first));
    // The settings' own connection is made once and reused.
    EXPECT_EQ(&TConnectionInfo::Instance().Connection(), &TConnectionInfo::Instance().Connection());
}

TEST(IdentificacaoServidor, AnUnreachableServerIsWrappedAndShowsNoPassword) {
    SettingsFolder dir;
    using H = SettingsFolder;
    // Every value in connection.conf is hex-encoded through SettingsFolder::Hex; port 1 on the
    // loopback address gives a connection that cannot be made.
    dir.Write("connection.conf", "[connection]\nDatabaseIP=" + H::Hex("127.0.0.1") +
                                     "\nPorta=" + H::Hex("1") + "\nUsuario=" + H::Hex("vek") +
                                     "\nSenha=" + H::Hex("segredo-123") + "\n");
    try {
        // Asking for the branch code forces the identification load, so the connection failure
        // surfaces here.
        TConfigSistemaVEK::CodigoFilial();
        ADD_FAILURE() << "no server, yet a branch";
    } catch (const std::runtime_error& e) {
        const std::string msg = e.what();
        // rfind from position 0 can only match at the start, so the message must begin with
        // Wrapped, followed by the driver's own reason.
        EXPECT_EQ(msg.rfind(Wrapped, 0), 0u) << msg;
        EXPECT_GT(msg.size(), std::string(Wrapped).size()) << "the reason is missing";
        // The password written to connection.conf must not leak into the error text.
        EXPECT_EQ(msg.find("segredo-123"), std::string::npos) << msg;
    }
}
