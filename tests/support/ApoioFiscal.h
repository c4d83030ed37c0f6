#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../db/DbTestSupport.h"
#include "db/DmGerente.h"
#include "fiscal/RegistroFiscal.h"

namespace trondel::test {

// The shared data module connected to a fresh database of the test's own, the fiscal classes
// registered, and sistema_vek.ini naming branch 12 (lojas_leram marker of branch 12).
class FiscalDbTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        RegistrarEntidadesFiscais();
        ASSERT_TRUE(CriarDmGerente().ConectarSemPerguntar());
    }
    void TearDown() override {
        DestruirDmGerente();
        ProgramFolderTest::TearDown();
    }
    // The data module connected again, with Charset in connection.conf set to charset.
    void ReconectarCom(const std::string& charset) {
        DestruirDmGerente();
        const auto conf = folder / "connection.conf";
        std::stringstream texto;
        texto << std::ifstream(conf, std::ios::binary).rdbuf();
        const std::string antes = texto.str();
        std::ofstream(conf, std::ios::binary | std::ios::trunc)
            << antes.substr(0, antes.find("Charset=")) << "Charset=" << HexOf(charset) << "\r\n";
        Forget();
        ASSERT_TRUE(CriarDmGerente().ConectarSemPerguntar());
        ASSERT_EQ(dmGerente().BancodeDados().Params().charset, charset);
    }
    // Runs SQL on a connection of the test's own, outside the code under test.
    void Sql(const std::string& sql) { db.Admin().ExecuteScript(sql); }
    std::string Texto(const std::string& sql) { return db.Admin().Scalar(sql).AsString(); }
};

} // namespace trondel::test
