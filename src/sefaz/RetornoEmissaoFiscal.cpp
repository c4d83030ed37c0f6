#include "sefaz/RetornoEmissaoFiscal.h"

#include <stdexcept>

namespace trondel {

namespace {
[[noreturn]] void AindaNao() {
    throw std::logic_error("Resultados de emissão ainda não disponíveis");
}
} // namespace

TTipoRetornoEmissaoFiscal TMapTipoRetornoEmissaoFiscal::FromStr(const std::string&) {
    AindaNao();
}
void TRetornoEmissaoFiscalFactory::CriarRetornoComponente(int, const std::string&, const std::string&, bool,
                                                          IRetornoEmissaoFiscalComponentePtr&) {
    AindaNao();
}
void TRetornoEmissaoFiscalFactory::CriarRetornoEnvioDocumento(int, const std::string&, const std::string&,
                                                              const std::string&, const std::string&,
                                                              const std::string&, const std::string&,
                                                              const std::string&, int64_t, bool,
                                                              IRetornoEmissaoFiscalEnvioDocumentoPtr&) {
    AindaNao();
}
void TRetornoEmissaoFiscalFactory::CriarRetornoGeracaoChaveAcesso(
    int, const std::string&, const std::string&, int, const std::string&, bool,
    IRetornoEmissaoFiscalGeracaoChaveAcessoPtr&) {
    AindaNao();
}
void TRetornoEmissaoFiscalFactory::CriarRetornoCancDocumento(int, const std::string&, const std::string&,
                                                             const std::string&, const std::string&,
                                                             const std::string&, bool,
                                                             IRetornoEmissaoFiscalCancDocumentoPtr&) {
    AindaNao();
}
void TRetornoEmissaoFiscalFactory::CriarRetornoInutDocumento(int, const std::string&, const std::string&,
                                                             const std::string&, const std::string&, bool,
                                                             IRetornoEmissaoFiscalInutDocumentoPtr&) {
    AindaNao();
}
void TRetornoEmissaoFiscalFactory::CriarRetornoConsDocumento(int, const std::string&, const std::string&,
                                                             const std::string&, const std::string&,
                                                             const std::string&, const std::string&, bool,
                                                             IRetornoEmissaoFiscalConsDocumentoPtr&) {
    AindaNao();
}
void TRetornoEmissaoFiscalFactory::CriarRetornoConsStatServ(int, const std::string&, bool,
                                                            IRetornoEmissaoFiscalConsStatServPtr&) {
    AindaNao();
}
void TRetornoEmissaoFiscalFactory::CriarRetornoContingenciaOffLine(
    int, const std::string&, const std::string&, const std::string&, const std::string&, bool,
    IRetornoEmissaoFiscalContingenciaOffLinePtr&) {
    AindaNao();
}
std::string DigestValue(const std::string&) {
    AindaNao();
}

} // namespace trondel
