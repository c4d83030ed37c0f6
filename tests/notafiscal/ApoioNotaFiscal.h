#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ApoioFiscal.h"
#include "fiscal/NotaFiscalExIntf.h"
#include "framework/Factory.h"

namespace trondel::test {

// Branch 12 of the fixture (SP, simple national regime) and helpers to put documents in its tables.
class NotaFiscalDbTest : public FiscalDbTest {
protected:
    void SetUp() override {
        FiscalDbTest::SetUp();
        Sql("INSERT INTO filial (filial_id, nome, uf, cgc, inscr, psi_nomest, cod_regime_tribut) VALUES "
            "(12, 'DROGARIA DOZE', 'SP', '11222333000144', '123456789', 'DOZE FARMA', 1)");
    }

    // A document row of branch 12: the given column list and values after the key and the dates.
    void Nota(int id, const std::string& tipo, const std::string& colunas = "",
              const std::string& valores = "") {
        Sql("INSERT INTO nota_fiscal (nota_fiscal_id, filial_id, data_emissao, data_saida_entrada, "
            "tipo_nota" +
            (colunas.empty() ? "" : ", " + colunas) + ") VALUES (" + std::to_string(id) +
            ", 12, '2024-03-05', '2024-03-05', '" + tipo + "'" + (valores.empty() ? "" : ", " + valores) +
            ")");
    }

    template <class I> static std::shared_ptr<I> Nova(const std::string& nome) {
        return IntfCast<I>(TFactory::CreateEntity(nome));
    }
};

} // namespace trondel::test
