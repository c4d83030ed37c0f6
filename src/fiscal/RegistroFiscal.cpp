#include "fiscal/RegistroFiscal.h"

namespace trondel {

// Each group of classes registers its own (one file per group).
void RegistrarFilial();
void RegistrarNotaFiscal();
void RegistrarPosCancelamento();

void RegistrarEntidadesFiscais() {
    static const bool feito = [] {
        RegistrarFilial();
        RegistrarNotaFiscal();
        RegistrarPosCancelamento();
        return true;
    }();
    (void)feito;
}

} // namespace trondel
