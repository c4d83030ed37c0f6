#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "RecordingUser.h"
#include "TestDatabase.h"
#include "db/DmGerente.h"
#include "db/ModulosAdicionais.h"
#include "framework/UserInteraction.h"
#include "settings/ConfigSistemaVEK.h"
#include "settings/ConnectionInfo.h"
#include "settings/IdentificacaoServidor.h"
#include "settings/ProgramDir.h"

namespace trondel::test {

// A program folder of its own with connection.conf and sistema_vek.ini, a scripted user, and
// the process-wide state (settings, branch code, modules) put back afterwards.
class ProgramFolderTest : public ::testing::Test {
protected:
    TestDatabase db;
    std::filesystem::path folder;
    std::shared_ptr<RecordingUser> user = std::make_shared<RecordingUser>();

    void SetUp() override {
        char tmpl[] = "/tmp/trondel-db-XXXXXX";
        folder = mkdtemp(tmpl);
        db.WriteConnectionConf(folder.string());
        WriteIni("[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=12\r\n");
        SetProgramDir(folder.string());
        Forget();
        SetUserInteraction(user);
        DefineArgumentos(std::vector<std::string>{"/opt/trondel/trondel"});
    }
    void TearDown() override {
        DestruirModulos();
        SetUserInteraction(nullptr);
        Forget();
        SetProgramDir("");
        std::filesystem::remove_all(folder);
    }
    static void Forget() {
        TConnectionInfo::Reset();
        TIdentificacaoServidor::Reset();
        TConfigSistemaVEK::DefineLojasLeram("");
    }

    void WriteIni(const std::string& text) {
        std::ofstream(folder / "sistema_vek.ini", std::ios::binary) << text;
    }
    // connection.conf pointing at the test server but with this port and password.
    void WriteConf(unsigned port, const std::string& password) {
        ConnectParams p = db.Params();
        std::ofstream(folder / "connection.conf", std::ios::binary)
            << "[connection]\r\nDatabaseIP=" << HexOf(p.host) << "\r\nDatabasename=" << HexOf(p.database)
            << "\r\nUsuario=" << HexOf(p.user) << "\r\nSenha=" << HexOf(password)
            << "\r\nPorta=" << HexOf(std::to_string(port)) << "\r\n";
        TConnectionInfo::Reset();
    }
    // No recorded text may carry the database password.
    void ExpectNoSecretShown(const std::string& password) {
        for (const auto& s : user->shown)
            EXPECT_EQ(s.text.find(password), std::string::npos) << s.text;
    }
};

} // namespace trondel::test
