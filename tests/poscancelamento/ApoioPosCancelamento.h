#pragma once

#include "ApoioFiscal.h"
#include "fiscal/BaseDao.h"
#include "fiscal/NotaFiscalExIntf.h"

#include <typeinfo>

namespace trondel::test {

// The call raises exactly E (not a class derived from it) with a message that starts with `inicio`.
template <class E, class F> void EsperaErro(F&& chamada, const std::string& inicio) {
    try {
        chamada();
        ADD_FAILURE() << "no error; expected: " << inicio;
    } catch (const E& e) {
        EXPECT_EQ(typeid(e), typeid(E)) << e.what();
        EXPECT_EQ(std::string(e.what()).rfind(inicio, 0), 0u) << e.what();
    }
}

// A cancelled document of branch 12 as the cancellation leaves it in memory.
inline INotaFiscalExPtr NotaCancelada(const std::string& modelo, TStatusNfe status, uint8_t ambiente,
                                      bool conferida = false) {
    auto nota = TBaseDao::Criar<INotaFiscalEx>("NotaFiscalVendaConsumidor");
    auto filial = TBaseDao::Criar<IFilial>("Filial");
    filial->SetFilialId(12);
    nota->SetFilial(filial);
    nota->SetNotaFiscalId(500);
    nota->SetNumNota(123);
    nota->SetModelo(modelo);
    nota->SetStatusNfe(status);
    nota->SetAmbienteNfe(ambiente);
    nota->SetCancelada(true);
    nota->SetConferida(conferida);
    return nota;
}

} // namespace trondel::test
