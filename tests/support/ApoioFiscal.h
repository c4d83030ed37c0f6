#pragma once

#include <gtest/gtest.h>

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
    // Runs SQL on a connection of the test's own, outside the code under test.
    void Sql(const std::string& sql) { db.Admin().ExecuteScript(sql); }
    std::string Texto(const std::string& sql) { return db.Admin().Scalar(sql).AsString(); }
};

} // namespace trondel::test
