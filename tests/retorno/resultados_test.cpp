/*
 * Checks what result objects report after the fixture's Venda has set the four forcing keys, and
 * checks that each factory result keeps its arguments. The first two tests pass the four key
 * values to Venda, build one kind of result through Criar from a component code and message, and
 * compare its code, message and classification. The local Envio helper builds a sending result
 * through TRetornoEmissaoFiscalFactory, and that result must read its access key, digest and
 * emission type out of the sent and returned XML.
 */
#include <gtest/gtest.h>

#include "ApoioRetorno.h"

namespace trondel::test {
namespace {

// The message every forced rejection carries when it ends with code 202. This happens for a bare
// REJEICAO sending key, and for a cancellation or query rejection whose borrowed number is missing
// or not allowed.
constexpr const char* kRejeicao202 = "Falha no reconhecimento da autoria ou integridade do arquivo digital";

// sistema_vek.ini [venda] forcing outcomes: what each kind then reads, whatever the component said.
TEST_F(RetornoTest, ForcedOutcomesReplaceCodeMessageAndClassification) {
    // One row per forcing setup: the four key values handed to Venda, the kind of result made, and
    // the code, message and classification that result must then report.
    const struct {
        const char *envio, *consulta, *canc, *inut;
        Kind kind;
        int codigo;
        const char* mensagem;
        TTipoRetornoEmissaoFiscal tipo;
    } casos[] = {
        {"sucesso", "", "", "", Kind::Envio, 100, "Autorizado o uso da NF-e", treSucesso},
        {"SUCESSO", "", "", "", Kind::Envio, 100, "Autorizado o uso da NF-e", treSucesso},
        {"SolicitacaoNaoEncaminhada", "", "", "", Kind::Envio, 5001,
         "Causa provável: o certificado cliente: 1.não é ICP-Brasil; 2.fora do prazo de validade; "
         "3.revogado; "
         "4.certificado cliente não confiável para o Web Service acessado, contatar a SEFAZ",
         treSolicitacaoNaoEncaminhada},
        {"SOLICITACAONAOATENDIDA", "", "", "", Kind::Envio, 108,
         "Serviço Paralisado Momentaneamente (curto prazo)", treSolicitacaoNaoAtendida},
        {"SOLICITACAOSEMRESPOSTADOPROCESSAMENTO", "", "", "", Kind::Envio, 5006,
         "Causa provável: Time-Out, o WS não respondeu a solicitação no tempo estabelecido: [{1:0}]",
         treSolicitacaoSemRespostaDoProcessamento},
        {"PROBLEMANARESPOSTA", "", "", "", Kind::Envio, 5105, "O WS não devolveu nenhum resultado",
         treProblemaNaResposta},
        {"FALHANOTRATAMENTODARESPOSTA", "", "", "", Kind::Envio, 5017,
         "Falha ao tratar o XML de retorno do WS", treFalhaNoTratamentoDaResposta},
        {"denegada", "", "", "", Kind::Envio, 110, "Uso Denegado", treDenegada},
        // rejections of sending, cancellation and inutilisation take their code from the sending's key
        {"RejeicaoComTratamento", "", "", "", Kind::Envio, 212,
         "Data de emissão NF-e posterior a data de recebimento", treRejeicao},
        {"rejeicao999", "", "", "", Kind::Envio, 999, "Erro não catalogado", treRejeicao},
        {"REJEICAO5014", "", "", "", Kind::Envio, 5014, "Erro não catalogado", treRejeicao},
        {"REJEICAO", "", "", "", Kind::Envio, 202, kRejeicao202, treRejeicao},
        {"", "", "REJEICAO999", "", Kind::Cancelamento, 202, kRejeicao202, treRejeicao},
        {"REJEICAO999", "", "REJEICAO", "", Kind::Cancelamento, 999, "Erro não catalogado", treRejeicao},
        {"", "", "SUCESSO", "", Kind::Cancelamento, 100, "Autorizado o uso da NF-e", treSucesso},
        {"rejeicaocomtratamento", "", "", "Rejeicao", Kind::Inutilizacao, 212,
         "Data de emissão NF-e posterior a data de recebimento", treRejeicao},
        {"", "", "", "SOLICITACAONAOATENDIDA", Kind::Inutilizacao, 108,
         "Serviço Paralisado Momentaneamente (curto prazo)", treSolicitacaoNaoAtendida},
        // the query: its own key for REJEICAOCOMTRATAMENTO, the sending's for REJEICAO5014, no 999
        {"", "rejeicaocomtratamento", "", "", Kind::Consulta, 212,
         "Data de emissão NF-e posterior a data de recebimento", treRejeicao},
        {"REJEICAO5014", "REJEICAO", "", "", Kind::Consulta, 5014, "Erro não catalogado", treRejeicao},
        {"", "REJEICAO999", "", "", Kind::Consulta, 202, kRejeicao202, treRejeicao},
        {"REJEICAO999", "REJEICAO", "", "", Kind::Consulta, 202, kRejeicao202, treRejeicao},
        {"REJEICAOCOMTRATAMENTO", "REJEICAO", "", "", Kind::Consulta, 202, kRejeicao202, treRejeicao},
        {"", "Denegada", "", "", Kind::Consulta, 110, "Uso Denegado", treDenegada},
    };
    // Key values match whatever their case, so "sucesso" and "SUCESSO" both force 100.
    // Cancellation takes its number from the sending key: envio=REJEICAO999 with canc=REJEICAO
    // gives 999, while canc=REJEICAO999 with no sending key gives 202.
    for (const auto& c : casos) {
        // All four keys are passed for every row, empty ones included, so each row states the full
        // forcing it runs under.
        Venda(c.envio, c.consulta, c.canc, c.inut);
        // The component's own outcome is 539 with a rejection message. No row expects 539, so each
        // pass shows that the forcing replaced code, message and classification.
        const auto r = Criar(c.kind, 539, "Rejeição: CNPJ do emitente inválido");
        // Several rows share a kind, so the failure label names the kind and all four keys to tell
        // the rows apart.
        const std::string caso = std::string(NomeKind(c.kind)) + " envio=" + c.envio +
                                 " consulta=" + c.consulta + " canc=" + c.canc + " inut=" + c.inut;
        EXPECT_EQ(r->GetCodigo(), c.codigo) << caso;
        EXPECT_EQ(r->GetMensagem(), c.mensagem) << caso;
        EXPECT_EQ(r->GetTipoRetorno(), c.tipo) << caso;
    }
}

// Each key forces only its own kind; status, signing, contingency and key generation never.
TEST_F(RetornoTest, ForcedOutcomeOnlyForItsKind) {
    // Rows where a key is set for another kind, or for a kind that is never forced. The
    // component's code must come back untouched, with the classification that code earns on its
    // own, such as 539 as treRejeicao or 135 as treSucesso.
    const struct {
        const char *envio, *consulta, *canc, *inut;
        Kind kind;
        int codigo;
        TTipoRetornoEmissaoFiscal tipo;
    } casos[] = {
        {"SUCESSO", "", "", "", Kind::Consulta, 539, treRejeicao},
        {"SUCESSO", "", "", "", Kind::Cancelamento, 539, treRejeicao},
        {"", "SUCESSO", "", "", Kind::Envio, 539, treRejeicao},
        {"", "", "DENEGADA", "", Kind::Inutilizacao, 102, treSucesso},
        {"", "", "", "DENEGADA", Kind::Cancelamento, 135, treSucesso},
        {"SUCESSO", "SUCESSO", "SUCESSO", "SUCESSO", Kind::StatusServico, 108, treSolicitacaoNaoAtendida},
        {"SUCESSO", "SUCESSO", "SUCESSO", "SUCESSO", Kind::Assinatura, 5201, treSolicitacaoNaoEncaminhada},
        {"SUCESSO", "SUCESSO", "SUCESSO", "SUCESSO", Kind::Contingencia, 5201, treSolicitacaoNaoEncaminhada},
        {"SUCESSO", "SUCESSO", "SUCESSO", "SUCESSO", Kind::GeracaoChave, 5701, treSolicitacaoNaoEncaminhada},
        {"AUTORIZADO", "", "", "", Kind::Envio, 5001, treSolicitacaoNaoEncaminhada},
    };
    for (const auto& c : casos) {
        Venda(c.envio, c.consulta, c.canc, c.inut);
        // The expected code doubles as the component code, and "do componente" must survive, so
        // any leaked forcing would show as a changed code or message. The AUTORIZADO row shows
        // that an unrecognised value leaves the sending outcome as given.
        const auto r = Criar(c.kind, c.codigo, "do componente");
        EXPECT_EQ(r->GetCodigo(), c.codigo) << NomeKind(c.kind);
        EXPECT_EQ(r->GetMensagem(), "do componente") << NomeKind(c.kind);
        EXPECT_EQ(r->GetTipoRetorno(), c.tipo) << NomeKind(c.kind);
    }
}

// The expected value is the first DigestValue element's text as it stands, Base64 signs included.
// An empty element, a missing end tag, a prefixed name such as ds:DigestValue and empty input all
// give an empty string.
TEST(DigestValue, TextOfTheFirstElement) {
    const struct {
        const char* xml;
        const char* digest;
    } casos[] = {
        {"<Signature><DigestValue>abc+/=</DigestValue></Signature>", "abc+/="},
        {"<a><DigestValue>um</DigestValue><DigestValue>dois</DigestValue></a>", "um"},
        {"<DigestValue></DigestValue>", ""},
        {"<DigestValue>sem fim", ""},
        {"<ds:DigestValue>prefixado</ds:DigestValue>", ""},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DigestValue(c.xml), c.digest) << c.xml;
}

// Builds a sending result with code 100 and passes XmlRetorno twice, once as the return text and
// once as the returned XML. The getter checks after the sending test's table pin which getter each
// argument reaches.
IRetornoEmissaoFiscalEnvioDocumentoPtr Envio(const std::string& XmlEnviado, const std::string& XmlRetorno) {
    IRetornoEmissaoFiscalEnvioDocumentoPtr r;
    TRetornoEmissaoFiscalFactory::CriarRetornoEnvioDocumento(
        100, "Autorizado o uso da NF-e", XmlRetorno, XmlEnviado, XmlRetorno, "135260000012345",
        "2026-05-04T10:11:12-03:00", "<retEnviNFe/>", 37, false, r);
    return r;
}

// A 44-digit key whose 35th digit is 1, so documents built on it read emission type 1.
constexpr const char* kChave = "35260511222333000181650010000012341123456786";
// The sent document: infNFe's Id is "NFe" followed by kChave, and its signature holds DigestValue
// "enviado=", the digest expected whenever the reply carries none.
const std::string kNFe = std::string("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe") +
                         kChave +
                         "\" versao=\"4.00\"/><Signature><SignedInfo><DigestValue>enviado=</DigestValue>"
                         "</SignedInfo></Signature></NFe>";

// A bare protocol for the given key. Its digVal never becomes the digest: rows built on it expect
// the sent document's digest or an empty one.
std::string ProtNFe(const std::string& Chave) {
    return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>" + Chave +
           "</chNFe><digVal>x</digVal><cStat>100</cStat></infProt></protNFe>";
}

TEST_F(RetornoTest, SendingResultReadsKeyAndDigestFromTheDocuments) {
    // A second key, different from kChave, so each row shows which element the key was read from.
    const std::string outra = "35260511222333000181650010000099991987654321";
    const struct {
        std::string enviado, retorno, chave, digest;
        int tipoEmissao;
    } casos[] = {
        // a reply with the protocol: its chNFe
        {kNFe, "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + ProtNFe(outra) + "</retEnviNFe>",
         outra, "enviado=", 1},
        // the processed document: protNFe wins over infNFe, the document's digest is read
        {kNFe,
         "<nfe:nfeProc xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\"><nfe:NFe><nfe:infNFe Id=\"NFe" +
             outra +
             "\"/><DigestValue>retorno=</DigestValue></nfe:NFe><nfe:protNFe><nfe:infProt><nfe:chNFe>" +
             kChave + "</nfe:chNFe></nfe:infProt></nfe:protNFe></nfe:nfeProc>",
         kChave, "retorno=", 1},
        // no protocol: the key in infNFe's Id; its 35th digit is the emission type
        {"", "<NFe><infNFe Id=\"NFe35260511222333000181650010000012349123456786\"/></NFe>",
         "35260511222333000181650010000012349123456786", "", 9},
        // nothing to read
        {kNFe, "", "", "enviado=", 1},
        {kNFe, "<retEnviNFe><cStat>225</cStat></retEnviNFe>", "", "enviado=", 1},
        {kNFe, "<NFe><infNFe Id=\"35260511222333000181650010000012349123456786\"/></NFe>", "", "enviado=", 1},
        {kNFe, "não é XML", "", "enviado=", 1},
        // a short key, a letter at the 35th position
        {"", ProtNFe("3526051122233300018165001000001234"), "3526051122233300018165001000001234", "", 1},
        {"", ProtNFe("3526051122233300018165001000001234X123456786"),
         "3526051122233300018165001000001234X123456786", "", 1},
        {"", ProtNFe("35260511222333000181650010000012346"), "35260511222333000181650010000012346", "", 6},
    };
    // Most rows share the sent document, so the reply labels each failure. The emission type falls
    // back to 1 when no key can be read, when the key is shorter than 35 characters, or when
    // position 35 holds a letter; the 35-character key ending in 6 gives 6.
    for (const auto& c : casos) {
        const auto r = Envio(c.enviado, c.retorno);
        EXPECT_EQ(r->GetChaveAcesso(), c.chave) << c.retorno;
        EXPECT_EQ(r->GetDigestValue(), c.digest) << c.retorno;
        EXPECT_EQ(r->GetTipoEmissaoChave(), c.tipoEmissao) << c.retorno;
    }

    // The remaining getters return the factory arguments as given; GetXmlRetorno and GetRetorno
    // both return the reply because Envio passes it twice.
    const auto r = Envio(kNFe, ProtNFe(kChave));
    EXPECT_EQ(r->GetXmlEnviado(), kNFe);
    EXPECT_EQ(r->GetXmlRetorno(), ProtNFe(kChave));
    EXPECT_EQ(r->GetRetorno(), ProtNFe(kChave));
    EXPECT_EQ(r->GetProtocolo(), "135260000012345");
    EXPECT_EQ(r->GetDataHoraRecebimento(), "2026-05-04T10:11:12-03:00");
    EXPECT_EQ(r->GetRetornoWS(), "<retEnviNFe/>");
    EXPECT_EQ(r->GetTempoEnvio(), 37);
    // No factory argument supplies a receipt, and it reads 0.
    EXPECT_EQ(r->GetRecibo(), 0);
    // Code 100 is classified as success, and SetTipoRetorno replaces that classification
    // afterwards.
    EXPECT_EQ(r->GetTipoRetorno(), treSucesso);
    r->SetTipoRetorno(treDenegada);
    EXPECT_EQ(r->GetTipoRetorno(), treDenegada);
}

TEST_F(RetornoTest, OtherKindsKeepTheirValues) {
    IRetornoEmissaoFiscalContingenciaOffLinePtr off;
    // The offline contingency reads its digest from the fifth argument, the signed document, not
    // from the entry kNFe, whose digest is "enviado=".
    TRetornoEmissaoFiscalFactory::CriarRetornoContingenciaOffLine(
        5200, "assinado", "<NFe>ret</NFe>", kNFe, "<NFe><DigestValue>offline=</DigestValue></NFe>", false,
        off);
    EXPECT_EQ(off->GetXmlEntrada(), kNFe);
    EXPECT_EQ(off->GetDigestValue(), "offline=");
    EXPECT_EQ(off->GetRetorno(), "<NFe>ret</NFe>");

    // Rebuilding into the same pointer with code 5203 and no signed document gives an empty
    // digest; 5203 classifies as treSolicitacaoNaoEncaminhada.
    TRetornoEmissaoFiscalFactory::CriarRetornoContingenciaOffLine(5203, "certificado", "", kNFe, "", false,
                                                                  off);
    EXPECT_EQ(off->GetDigestValue(), "");
    EXPECT_EQ(off->GetTipoRetorno(), treSolicitacaoNaoEncaminhada);

    IRetornoEmissaoFiscalConsStatServPtr status;
    // The status result has no separate return text: its message is also what GetRetorno gives.
    TRetornoEmissaoFiscalFactory::CriarRetornoConsStatServ(107, "Serviço em Operação", false, status);
    EXPECT_EQ(status->GetMensagem(), "Serviço em Operação");
    EXPECT_EQ(status->GetRetorno(), "Serviço em Operação");

    IRetornoEmissaoFiscalConsDocumentoPtr cons;
    TRetornoEmissaoFiscalFactory::CriarRetornoConsDocumento(100, "Autorizado", "<retConsSitNFe/>", kChave,
                                                            "1352", "2026-05-04T10:11:12-03:00",
                                                            "dig=", false, cons);
    EXPECT_EQ(cons->GetChaveAcesso(), kChave);
    EXPECT_EQ(cons->GetProtocolo(), "1352");
    EXPECT_EQ(cons->GetDataHora(), "2026-05-04T10:11:12-03:00");
    EXPECT_EQ(cons->GetDigestValue(), "dig=");

    IRetornoEmissaoFiscalGeracaoChaveAcessoPtr chave;
    TRetornoEmissaoFiscalFactory::CriarRetornoGeracaoChaveAcesso(5700, "gerada", "", 12345678, kChave, false,
                                                                 chave);
    EXPECT_EQ(chave->GetCodigoNumerico(), 12345678);
    EXPECT_EQ(chave->GetChaveAcesso(), kChave);

    IRetornoEmissaoFiscalCancDocumentoPtr canc;
    TRetornoEmissaoFiscalFactory::CriarRetornoCancDocumento(135, "Evento registrado", "<ret/>", "1352",
                                                            "2026-05-04T10:11:12-03:00", "<procEventoNFe/>",
                                                            false, canc);
    EXPECT_EQ(canc->GetProtocolo(), "1352");
    EXPECT_EQ(canc->GetDataHoraEvento(), "2026-05-04T10:11:12-03:00");
    EXPECT_EQ(canc->GetXmlEvento(), "<procEventoNFe/>");

    IRetornoEmissaoFiscalInutDocumentoPtr inut;
    // Code 563 still classifies as treSucesso for an inutilisation.
    TRetornoEmissaoFiscalFactory::CriarRetornoInutDocumento(563, "Já inutilizada", "<procInutNFe/>", "1353",
                                                            "2026-05-04T10:11:12-03:00", false, inut);
    EXPECT_EQ(inut->GetProtocolo(), "1353");
    EXPECT_EQ(inut->GetDataHoraRecebimento(), "2026-05-04T10:11:12-03:00");
    EXPECT_EQ(inut->GetTipoRetorno(), treSucesso);
}

} // namespace
} // namespace trondel::test
