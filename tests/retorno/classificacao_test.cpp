/*
 * Tests for classifying fiscal-issuing results. They cover how result-type names are parsed and
 * how a numeric code maps to a type in each family of kinds. They also check that every kind uses
 * the matching translator of the one process-wide provider. The last two tests run their checks in
 * a death-test child, so a provider made or a registration missing there does not reach the
 * parent's other tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ApoioRetorno.h"
#include "sefaz/RetornoEmissaoFiscalProvider.h"

namespace trondel::test {
namespace {

// Names match in any case. Trailing text, an empty string or digits alone give treNaoClassificado,
// and among the numbered rejections only the suffixes listed here are accepted.
TEST(MapTipoRetorno, NamesInAnyCaseOthersUnclassified) {
    const struct {
        const char* texto;
        TTipoRetornoEmissaoFiscal tipo;
    } casos[] = {
        {"SUCESSO", treSucesso},
        {"sucesso", treSucesso},
        {"SolicitacaoNaoEncaminhada", treSolicitacaoNaoEncaminhada},
        {"SOLICITACAONAOATENDIDA", treSolicitacaoNaoAtendida},
        {"solicitacaosemrespostadoprocessamento", treSolicitacaoSemRespostaDoProcessamento},
        {"PROBLEMANARESPOSTA", treProblemaNaResposta},
        {"FalhaNoTratamentoDaResposta", treFalhaNoTratamentoDaResposta},
        {"REJEICAO", treRejeicao},
        {"rejeicaocomtratamento", treRejeicao},
        {"Rejeicao999", treRejeicao},
        {"REJEICAO5014", treRejeicao},
        {"DENEGADA", treDenegada},
        {"", treNaoClassificado},
        {"REJEICAO998", treNaoClassificado},
        {"SUCESSO ", treNaoClassificado},
        {"5", treNaoClassificado},
        {"AUTORIZADO", treNaoClassificado},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TMapTipoRetornoEmissaoFiscal::FromStr(c.texto), c.tipo) << '"' << c.texto << '"';
}

// Each kind reaches its family's translator: the same code means different things per family.
TEST_F(RetornoTest, EachKindClassifiesWithItsFamilysTranslator) {
    // One row per kind and code. The same code can map differently per kind; for example, 100 is a
    // success for Envio and Assinatura but unclassified for Cancelamento.
    const struct {
        Kind kind;
        int codigo;
        TTipoRetornoEmissaoFiscal tipo;
    } casos[] = {
        // sending, query and service status
        {Kind::Envio, 100, treSucesso},
        {Kind::Envio, 150, treSucesso},
        {Kind::Envio, 104, treNaoClassificado},
        {Kind::Envio, 103, treNaoClassificado},
        {Kind::Envio, 108, treSolicitacaoNaoAtendida},
        {Kind::Envio, 110, treDenegada},
        {Kind::Envio, 302, treDenegada},
        {Kind::Envio, 204, treRejeicao},
        {Kind::Envio, 539, treRejeicao},
        {Kind::Envio, 799, treRejeicao},
        {Kind::Envio, 800, treNaoClassificado},
        {Kind::Envio, 102, treNaoClassificado},
        {Kind::Envio, 5001, treSolicitacaoNaoEncaminhada},
        {Kind::Envio, 5006, treSolicitacaoSemRespostaDoProcessamento},
        {Kind::Envio, 5105, treProblemaNaResposta},
        {Kind::Envio, 5017, treFalhaNoTratamentoDaResposta},
        {Kind::Envio, 5200, treNaoClassificado},
        {Kind::Consulta, 101, treSucesso},
        {Kind::Consulta, 135, treSucesso},
        {Kind::Consulta, 151, treSucesso},
        {Kind::Consulta, 155, treSucesso},
        {Kind::Consulta, 217, treRejeicao},
        {Kind::Consulta, 656, treRejeicao},
        {Kind::Consulta, 301, treDenegada},
        {Kind::StatusServico, 107, treSucesso},
        {Kind::StatusServico, 109, treSolicitacaoNaoAtendida},
        {Kind::StatusServico, 5006, treSolicitacaoSemRespostaDoProcessamento},
        // signing and offline contingency: the component's own statuses
        {Kind::Assinatura, 5200, treSucesso},
        {Kind::Assinatura, 5201, treSolicitacaoNaoEncaminhada},
        {Kind::Assinatura, 5203, treSolicitacaoNaoEncaminhada},
        {Kind::Assinatura, 100, treSucesso}, // an offline document ready to issue
        {Kind::Assinatura, 101, treNaoClassificado},
        {Kind::Assinatura, 5017, treFalhaNoTratamentoDaResposta},
        {Kind::Contingencia, 5200, treSucesso},
        {Kind::Contingencia, 5202, treSolicitacaoNaoEncaminhada},
        {Kind::Contingencia, 5300, treNaoClassificado},
        // key generation
        {Kind::GeracaoChave, 5700, treSucesso},
        {Kind::GeracaoChave, 5701, treSolicitacaoNaoEncaminhada},
        {Kind::GeracaoChave, 5200, treNaoClassificado},
        {Kind::GeracaoChave, 5105, treProblemaNaResposta},
        // cancellation
        {Kind::Cancelamento, 135, treSucesso},
        {Kind::Cancelamento, 136, treSucesso},
        {Kind::Cancelamento, 155, treSucesso},
        {Kind::Cancelamento, 101, treSucesso},
        {Kind::Cancelamento, 128, treNaoClassificado},
        {Kind::Cancelamento, 100, treNaoClassificado},
        {Kind::Cancelamento, 108, treSolicitacaoNaoAtendida},
        {Kind::Cancelamento, 573, treRejeicao},
        {Kind::Cancelamento, 5001, treSolicitacaoNaoEncaminhada},
        // inutilisation
        {Kind::Inutilizacao, 102, treSucesso},
        {Kind::Inutilizacao, 563, treSucesso},
        {Kind::Inutilizacao, 241, treRejeicao},
        {Kind::Inutilizacao, 109, treSolicitacaoNaoAtendida},
        {Kind::Inutilizacao, 135, treNaoClassificado},
        {Kind::Inutilizacao, 5006, treSolicitacaoSemRespostaDoProcessamento},
    };
    for (const auto& c : casos) {
        // Every result gets the same message so the next checks can compare it.
        const auto r = Criar(c.kind, c.codigo, "texto do componente");
        EXPECT_EQ(r->GetTipoRetorno(), c.tipo) << NomeKind(c.kind) << ' ' << c.codigo;
        // An unforced outcome keeps what the component said.
        EXPECT_EQ(r->GetCodigo(), c.codigo);
        EXPECT_EQ(r->GetMensagem(), "texto do componente");
    }
}

TEST_F(RetornoTest, OneProviderForTheProcessSharedByEveryResult) {
    // The provider is queried only after a first result has been made, and must exist by then.
    const auto envio = Criar(Kind::Envio, 100);
    const auto provedor = ProvedorRetornoEmissaoFiscal();
    ASSERT_TRUE(provedor);
    EXPECT_EQ(provedor->GetClassType().ClassName, "TRetornoEmissaoFiscalProviderFlexDocsService");

    const auto consulta = Criar(Kind::Consulta, 100);
    const auto status = Criar(Kind::StatusServico, 107);
    const auto assinatura = Criar(Kind::Assinatura, 5200);
    const auto contingencia = Criar(Kind::Contingencia, 5200);
    const auto canc = Criar(Kind::Cancelamento, 135);
    // A suppressed provider still uses the one that exists.
    const auto inut = Criar(Kind::Inutilizacao, 102, "", true);
    // Every later query returns the same provider pointer.
    EXPECT_EQ(ProvedorRetornoEmissaoFiscal(), provedor);

    // Envio, Consulta and StatusServico share the sending translator, and Assinatura and
    // Contingencia share the signing one.
    EXPECT_EQ(envio->GetTradutor(), provedor->GetTradutorEnvio());
    EXPECT_EQ(consulta->GetTradutor(), provedor->GetTradutorEnvio());
    EXPECT_EQ(status->GetTradutor(), provedor->GetTradutorEnvio());
    EXPECT_EQ(assinatura->GetTradutor(), provedor->GetTradutorAssinatura());
    EXPECT_EQ(contingencia->GetTradutor(), provedor->GetTradutorAssinatura());
    EXPECT_EQ(Criar(Kind::GeracaoChave, 5700)->GetTradutor(), provedor->GetTradutorGeracaoChave());
    EXPECT_EQ(canc->GetTradutor(), provedor->GetTradutorCancelamento());
    EXPECT_EQ(inut->GetTradutor(), provedor->GetTradutorInutilizacao());
    EXPECT_EQ(inut->GetTipoRetorno(), treSucesso);
}

// Run in a process of its own (the provider, once made, lives until the program ends): without a
// provider a suppressed one leaves no translator, and only a forced outcome can classify.
TEST_F(RetornoTest, SuppressedProviderWithoutOneClassifiesOnlyForcedOutcomes) {
    // With the threadsafe style the child re-runs the test binary for this test alone, so no
    // provider made by earlier tests exists in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Sets retornocancnfce to REJEICAO, which forces every cancellation result to that type.
    Venda("", "", "REJEICAO");
    EXPECT_EXIT(
        {
            int falhas = 0;
            try {
                // With no provider and none allowed, creation must throw; getting past it counts
                // as a failure.
                Criar(Kind::Envio, 100, "", true);
                ++falhas;
                std::fputs("a result without translator was classified\n", stderr);
            } catch (const std::exception&) {
            }
            const auto canc = Criar(Kind::Cancelamento, 135, "", true);
            if (canc->GetTradutor() || canc->GetTipoRetorno() != treRejeicao || canc->GetCodigo() != 202) {
                ++falhas;
                std::fputs("the forced cancellation is not a rejection 202 without translator\n", stderr);
            }
            if (ProvedorRetornoEmissaoFiscal()) {
                ++falhas;
                std::fputs("a suppressed provider was made\n", stderr);
            }
            std::exit(falhas);
        },
        ::testing::ExitedWithCode(0), "");
}

// A plain TEST without the fixture, so RegistrarEntidadesSefaz is never called here.
TEST(RetornoSemRegistro, UnregisteredProviderFailsTheCreation) {
    // This process registers nothing: the death test's child runs only this test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            try {
                Criar(Kind::StatusServico, 107);
            } catch (const EUnregistredEntity&) {
                // Only EUnregistredEntity gives exit 0. A creation that succeeds reaches exit(1),
                // and any other exception ends the child with a status other than 0.
                std::exit(0);
            }
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace trondel::test
