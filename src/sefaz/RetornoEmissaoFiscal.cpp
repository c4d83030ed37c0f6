/*
 * Builds the result objects of emission operations. Each CriarRetorno method asks Tradutor for the
 * status translator of its operation family. Tradutor creates the process-wide provider from the
 * factory by name on first need, then calls the chosen GetTradutor method on it. The method then
 * passes the translator and its fields to TRetornoEmissaoFiscalBase::Criar. The provider is
 * created by its registered name, so RegistrarEntidadesSefaz must have run before the first result
 * is built with SemProvedor false.
 */
#include "sefaz/RetornoEmissaoFiscal.h"

#include <utility>

#include "framework/Factory.h"
#include "framework/TextHelpers.h"
#include "sefaz/RetornoEmissaoFiscalClass.h"
#include "sefaz/RetornoEmissaoFiscalProvider.h"

namespace trondel {

namespace {

// Made on the first result that asks for it and kept until the program ends. Emission operations
// all run on the user-interface thread.
IRetornoEmissaoFiscalProviderPtr GProvedor;

using TTradutorDe = ITradutorRetornoEmissaoFiscalPtr (IRetornoEmissaoFiscalProvider::*)() const;

// The provider's translator for one family; absent when the provider is suppressed and none exists.
ITradutorRetornoEmissaoFiscalPtr Tradutor(bool SemProvedor, TTradutorDe Familia) {
    // The provider is created only when none exists and SemProvedor is false. Once created, it is
    // used even by later calls that pass SemProvedor true.
    if (!GProvedor && !SemProvedor)
        GProvedor = IntfCast<IRetornoEmissaoFiscalProvider>(
            TFactory::CreateEntity("RetornoEmissaoFiscalProviderFlexDocsService"));
    if (!GProvedor)
        return nullptr;
    // Familia is a pointer to one of the provider's GetTradutor methods, for example
    // &IRetornoEmissaoFiscalProvider::GetTradutorEnvio, called on the shared provider.
    return ((*GProvedor).*Familia)();
}

} // namespace

IRetornoEmissaoFiscalProviderPtr ProvedorRetornoEmissaoFiscal() {
    // Returns an empty pointer until some result has created the provider.
    return GProvedor;
}

TTipoRetornoEmissaoFiscal TMapTipoRetornoEmissaoFiscal::FromStr(const std::string& Texto) {
    // All four rejection names map to treRejeicao. treSemNome has no name here, so FromStr never
    // returns it.
    static const std::pair<const char*, TTipoRetornoEmissaoFiscal> nomes[] = {
        {"SUCESSO", treSucesso},
        {"SOLICITACAONAOENCAMINHADA", treSolicitacaoNaoEncaminhada},
        {"SOLICITACAONAOATENDIDA", treSolicitacaoNaoAtendida},
        {"SOLICITACAOSEMRESPOSTADOPROCESSAMENTO", treSolicitacaoSemRespostaDoProcessamento},
        {"PROBLEMANARESPOSTA", treProblemaNaResposta},
        {"FALHANOTRATAMENTODARESPOSTA", treFalhaNoTratamentoDaResposta},
        {"REJEICAO", treRejeicao},
        {"REJEICAOCOMTRATAMENTO", treRejeicao},
        {"REJEICAO999", treRejeicao},
        {"REJEICAO5014", treRejeicao},
        {"DENEGADA", treDenegada},
    };
    // Only the case is normalised: "rejeicao999" gives treRejeicao, but " SUCESSO" with a leading
    // space gives treNaoClassificado.
    const std::string nome = UpperCase(Texto);
    for (const auto& [texto, tipo] : nomes)
        if (nome == texto)
            return tipo;
    return treNaoClassificado;
}

void TRetornoEmissaoFiscalFactory::CriarRetornoComponente(int Codigo, const std::string& Mensagem,
                                                          const std::string& Retorno, bool SemProvedor,
                                                          IRetornoEmissaoFiscalComponentePtr& Resultado) {
    // Signing and off-line contingency share the signing family.
    auto tradutor = Tradutor(SemProvedor, &IRetornoEmissaoFiscalProvider::GetTradutorAssinatura);
    Resultado = TRetornoEmissaoFiscalBase::Criar<TRetornoEmissaoFiscalComponente>(
        Codigo, Mensagem, std::move(tradutor), Retorno);
}

void TRetornoEmissaoFiscalFactory::CriarRetornoEnvioDocumento(
    int Codigo, const std::string& Mensagem, const std::string& Retorno, const std::string& XmlEnviado,
    const std::string& XmlRetorno, const std::string& Protocolo, const std::string& DataHoraRecebimento,
    const std::string& RetornoWS, int64_t TempoEnvio, bool SemProvedor,
    IRetornoEmissaoFiscalEnvioDocumentoPtr& Resultado) {
    auto tradutor = Tradutor(SemProvedor, &IRetornoEmissaoFiscalProvider::GetTradutorEnvio);
    Resultado = TRetornoEmissaoFiscalBase::Criar<TRetornoEmissaoFiscalEnvioDocumento>(
        Codigo, Mensagem, std::move(tradutor), Retorno, XmlEnviado, XmlRetorno, Protocolo,
        DataHoraRecebimento, RetornoWS, TempoEnvio);
}

void TRetornoEmissaoFiscalFactory::CriarRetornoGeracaoChaveAcesso(
    int Codigo, const std::string& Mensagem, const std::string& Retorno, int CodigoNumerico,
    const std::string& ChaveAcesso, bool SemProvedor, IRetornoEmissaoFiscalGeracaoChaveAcessoPtr& Resultado) {
    auto tradutor = Tradutor(SemProvedor, &IRetornoEmissaoFiscalProvider::GetTradutorGeracaoChave);
    Resultado = TRetornoEmissaoFiscalBase::Criar<TRetornoEmissaoFiscalGeracaoChaveAcesso>(
        Codigo, Mensagem, std::move(tradutor), Retorno, CodigoNumerico, ChaveAcesso);
}

void TRetornoEmissaoFiscalFactory::CriarRetornoCancDocumento(
    int Codigo, const std::string& Mensagem, const std::string& Retorno, const std::string& Protocolo,
    const std::string& DataHoraEvento, const std::string& XmlEvento, bool SemProvedor,
    IRetornoEmissaoFiscalCancDocumentoPtr& Resultado) {
    auto tradutor = Tradutor(SemProvedor, &IRetornoEmissaoFiscalProvider::GetTradutorCancelamento);
    Resultado = TRetornoEmissaoFiscalBase::Criar<TRetornoEmissaoFiscalCancDocumento>(
        Codigo, Mensagem, std::move(tradutor), Retorno, Protocolo, DataHoraEvento, XmlEvento);
}

void TRetornoEmissaoFiscalFactory::CriarRetornoInutDocumento(
    int Codigo, const std::string& Mensagem, const std::string& Retorno, const std::string& Protocolo,
    const std::string& DataHoraRecebimento, bool SemProvedor,
    IRetornoEmissaoFiscalInutDocumentoPtr& Resultado) {
    auto tradutor = Tradutor(SemProvedor, &IRetornoEmissaoFiscalProvider::GetTradutorInutilizacao);
    Resultado = TRetornoEmissaoFiscalBase::Criar<TRetornoEmissaoFiscalInutDocumento>(
        Codigo, Mensagem, std::move(tradutor), Retorno, Protocolo, DataHoraRecebimento);
}

void TRetornoEmissaoFiscalFactory::CriarRetornoConsDocumento(
    int Codigo, const std::string& Mensagem, const std::string& Retorno, const std::string& ChaveAcesso,
    const std::string& Protocolo, const std::string& DataHora, const std::string& DigestValue,
    bool SemProvedor, IRetornoEmissaoFiscalConsDocumentoPtr& Resultado) {
    // The document query uses the sending family, as does the service status below.
    auto tradutor = Tradutor(SemProvedor, &IRetornoEmissaoFiscalProvider::GetTradutorEnvio);
    Resultado = TRetornoEmissaoFiscalBase::Criar<TRetornoEmissaoFiscalConsDocumento>(
        Codigo, Mensagem, std::move(tradutor), Retorno, ChaveAcesso, Protocolo, DataHora, DigestValue);
}

void TRetornoEmissaoFiscalFactory::CriarRetornoConsStatServ(int Codigo, const std::string& Mensagem,
                                                            bool SemProvedor,
                                                            IRetornoEmissaoFiscalConsStatServPtr& Resultado) {
    auto tradutor = Tradutor(SemProvedor, &IRetornoEmissaoFiscalProvider::GetTradutorEnvio);
    // The service status result takes no Retorno of its own; the class comment states that it
    // equals Mensagem.
    Resultado = TRetornoEmissaoFiscalBase::Criar<TRetornoEmissaoFiscalConsStatServ>(Codigo, Mensagem,
                                                                                    std::move(tradutor));
}

void TRetornoEmissaoFiscalFactory::CriarRetornoContingenciaOffLine(
    int Codigo, const std::string& Mensagem, const std::string& Retorno, const std::string& XmlEntrada,
    const std::string& XmlAssinado, bool SemProvedor,
    IRetornoEmissaoFiscalContingenciaOffLinePtr& Resultado) {
    auto tradutor = Tradutor(SemProvedor, &IRetornoEmissaoFiscalProvider::GetTradutorAssinatura);
    Resultado = TRetornoEmissaoFiscalBase::Criar<TRetornoEmissaoFiscalContingenciaOffLine>(
        Codigo, Mensagem, std::move(tradutor), Retorno, XmlEntrada, XmlAssinado);
}

// The search is textual, with no XML parsing. Only the first unprefixed "<DigestValue>" counts, so
// "<DigestValue>abc=</DigestValue>" gives "abc=", while a prefixed tag such as <ds:DigestValue> is
// not found.
std::string DigestValue(const std::string& Xml) {
    static const std::string abre = "<DigestValue>";
    static const std::string fecha = "</DigestValue>";
    const auto inicio = Xml.find(abre);
    if (inicio == std::string::npos)
        return "";
    // The closing tag is searched for only after the opening one, so an earlier stray closing tag
    // cannot give a negative length.
    const auto fim = Xml.find(fecha, inicio + abre.size());
    if (fim == std::string::npos)
        return "";
    return Xml.substr(inicio + abre.size(), fim - inicio - abre.size());
}

} // namespace trondel
