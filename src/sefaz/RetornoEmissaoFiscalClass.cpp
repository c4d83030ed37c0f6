/*
 * Builds the result objects of fiscal emission operations and gives each one its outcome kind. The
 * constructors store the operation's values, and the sending result also derives its access key
 * and digest value from the XML it holds. Interpretar then either takes an outcome forced by a
 * system setting, which carries a fixed code and message, or asks the result's translator to
 * classify the status code. Each DefineProperties lists the getters exposed as named properties
 * and leaves the translator out. The helpers in the unnamed namespace read the settings on every
 * call, so a changed setting affects the next result that is classified.
 */
#include "sefaz/RetornoEmissaoFiscalClass.h"

#include <cctype>

#include <pugixml.hpp>

#include "framework/Exceptions.h"
#include "framework/TextHelpers.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

// A forced outcome's fixed status code and message. Mensagem points at a string literal, so it
// stays valid after the call returns.
struct TRetornoForcado {
    int Codigo;
    const char* Mensagem;
};

// The code and message that stand for a forced outcome; rejections are chosen by the caller.
TRetornoForcado RetornoForcado(TTipoRetornoEmissaoFiscal Tipo) {
    // Kinds with no case here, such as treRejeicao and treSemNome, fall to code 0 and an empty
    // message. AplicarRetornoForcado never asks for treNaoClassificado or treRejeicao.
    switch (Tipo) {
    case treSucesso:
        return {100, "Autorizado o uso da NF-e"};
    case treSolicitacaoNaoEncaminhada:
        return {5001,
                "Causa provável: o certificado cliente: 1.não é ICP-Brasil; 2.fora do prazo de validade; "
                "3.revogado; 4.certificado cliente não confiável para o Web Service acessado, contatar a "
                "SEFAZ"};
    case treSolicitacaoNaoAtendida:
        return {108, "Serviço Paralisado Momentaneamente (curto prazo)"};
    case treSolicitacaoSemRespostaDoProcessamento:
        return {5006,
                "Causa provável: Time-Out, o WS não respondeu a solicitação no tempo estabelecido: [{1:0}]"};
    case treProblemaNaResposta:
        return {5105, "O WS não devolveu nenhum resultado"};
    case treFalhaNoTratamentoDaResposta:
        return {5017, "Falha ao tratar o XML de retorno do WS"};
    case treDenegada:
        return {110, "Uso Denegado"};
    default:
        return {0, ""};
    }
}

// 212 has its own text and 999 and 5014 share one. Every other code, including the 202 that both
// choosers return by default, gets the last text.
const char* MensagemRejeicao(int Codigo) {
    switch (Codigo) {
    case 212:
        return "Data de emissão NF-e posterior a data de recebimento";
    case 999:
    case 5014:
        return "Erro não catalogado";
    default:
        return "Falha no reconhecimento da autoria ou integridade do arquivo digital";
    }
}

// The rejection code a forced rejection of a sending, cancellation or inutilisation takes: all
// three look at the sending's setting.
int RejeicaoForcadaEnvio() {
    // The comparison is done in upper case, so the setting's letter case does not matter. A value
    // that matches none of the three gives 202.
    const std::string envio = UpperCase(TConfigSistemaVEK::RetornoEnvioNFCe());
    if (envio == "REJEICAOCOMTRATAMENTO")
        return 212;
    if (envio == "REJEICAO999")
        return 999;
    if (envio == "REJEICAO5014")
        return 5014;
    return 202;
}

// The query's own setting can select only 212. The 5014 case is read from the sending's setting,
// and anything else gives 202.
int RejeicaoForcadaConsulta() {
    if (UpperCase(TConfigSistemaVEK::RetornoConsultaNFCe()) == "REJEICAOCOMTRATAMENTO")
        return 212;
    if (UpperCase(TConfigSistemaVEK::RetornoEnvioNFCe()) == "REJEICAO5014")
        return 5014;
    return 202;
}

// chNFe of protNFe/infProt, else the key in infNFe's Id; empty when neither is there.
std::string ChaveAcessoDe(const std::string& Xml) {
    // Empty or unparsable XML gives an empty key instead of raising.
    pugi::xml_document doc;
    if (Xml.empty() || !doc.load_buffer(Xml.data(), Xml.size()))
        return "";
    // local-name() matches these elements whatever namespace prefix the return uses. Only the
    // first match is taken.
    const auto chave = doc.select_node("//*[local-name()='protNFe']/*[local-name()='infProt']"
                                       "/*[local-name()='chNFe']");
    if (chave)
        return chave.node().text().get();
    const auto id = doc.select_node("//*[local-name()='infNFe']/@Id");
    const std::string texto = id ? id.attribute().value() : "";
    // The Id must be "NFe" followed by at least 44 characters. For "NFe" plus 44 digits the result
    // is those 44 digits, and any characters after the 47th are ignored.
    if (texto.size() < 3 + 44 || texto.compare(0, 3, "NFe") != 0)
        return "";
    const std::string digitos = texto.substr(3, 44);
    // A single non-digit among the 44 rejects the whole key; no partial key is returned.
    for (const char c : digitos)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return "";
    return digitos;
}

} // namespace

TRetornoEmissaoFiscalBase::TRetornoEmissaoFiscalBase(int Codigo, std::string Mensagem,
                                                     ITradutorRetornoEmissaoFiscalPtr Tradutor,
                                                     std::string Retorno)
    : FCodigo(Codigo), FMensagem(std::move(Mensagem)), FTradutor(std::move(Tradutor)),
      FRetorno(std::move(Retorno)) {}

// The translator belongs to the process's provider, so it is no part of the object's XML form.
void TRetornoEmissaoFiscalBase::DefineProperties(TPropertyBuilder<TRetornoEmissaoFiscalBase>& p) {
    using T = TRetornoEmissaoFiscalBase;
    p.Integer("Codigo", &T::GetCodigo);
    p.String("Mensagem", &T::GetMensagem);
    p.Enumeration("TipoRetorno", "TTipoRetornoEmissaoFiscal",
                  {"treNaoClassificado", "treSucesso", "treSolicitacaoNaoEncaminhada",
                   "treSolicitacaoNaoAtendida", "treSolicitacaoSemRespostaDoProcessamento", "treSemNome",
                   "treProblemaNaResposta", "treFalhaNoTratamentoDaResposta", "treRejeicao", "treDenegada"},
                  &T::GetTipoRetorno);
    p.String("Retorno", &T::GetRetorno);
}

// Only FTipoRetorno is replaced by the translator's answer; FCodigo and FMensagem stay as given. A
// result built with no translator raises here.
void TRetornoEmissaoFiscalBase::Interpretar() {
    if (!FTradutor)
        throw Exception("Não há tradutor para classificar o retorno " + std::to_string(FCodigo) +
                        " da emissão fiscal.");
    FTipoRetorno = FTradutor->Classificar(FCodigo);
}

bool TRetornoEmissaoFiscalBase::AplicarRetornoForcado(const std::string& Configurado, int (*Rejeicao)()) {
    // When FromStr maps the setting to treNaoClassificado, the result is left untouched and the
    // caller falls back to the translator.
    const TTipoRetornoEmissaoFiscal tipo = TMapTipoRetornoEmissaoFiscal::FromStr(Configurado);
    if (tipo == treNaoClassificado)
        return false;
    FTipoRetorno = tipo;
    // A forced rejection takes its code from the caller's chooser and its message from
    // MensagemRejeicao. For example, when the chooser returns 999, the code becomes 999 and the
    // message "Erro não catalogado".
    if (tipo == treRejeicao) {
        FCodigo = Rejeicao();
        FMensagem = MensagemRejeicao(FCodigo);
    } else {
        // Every other forced kind takes the fixed pair from RetornoForcado, which overwrites the
        // code and message the operation returned.
        const TRetornoForcado forcado = RetornoForcado(tipo);
        FCodigo = forcado.Codigo;
        FMensagem = forcado.Mensagem;
    }
    return true;
}

// FChaveAcesso and FDigestValue are initialised from FXmlRetorno. This works only because
// FXmlRetorno is declared before both fields; reordering the fields would read a string that has
// not been constructed yet.
TRetornoEmissaoFiscalEnvioDocumento::TRetornoEmissaoFiscalEnvioDocumento(
    int Codigo, std::string Mensagem, ITradutorRetornoEmissaoFiscalPtr Tradutor, std::string Retorno,
    std::string XmlEnviado, std::string XmlRetorno, std::string Protocolo, std::string DataHoraRecebimento,
    std::string RetornoWS, int64_t TempoEnvio)
    : TEntity(Codigo, std::move(Mensagem), std::move(Tradutor), std::move(Retorno)),
      FXmlEnviado(std::move(XmlEnviado)), FXmlRetorno(std::move(XmlRetorno)),
      FChaveAcesso(ChaveAcessoDe(FXmlRetorno)), FProtocolo(std::move(Protocolo)),
      FDataHoraRecebimento(std::move(DataHoraRecebimento)), FRetornoWS(std::move(RetornoWS)),
      FDigestValue(trondel::DigestValue(FXmlRetorno)), FTempoEnvio(TempoEnvio) {
    // When the returned XML yields no digest, the digest of the sent XML is used instead.
    if (FDigestValue.empty())
        FDigestValue = trondel::DigestValue(FXmlEnviado);
}

void TRetornoEmissaoFiscalEnvioDocumento::DefineProperties(
    TPropertyBuilder<TRetornoEmissaoFiscalEnvioDocumento>& p) {
    using T = TRetornoEmissaoFiscalEnvioDocumento;
    p.String("XmlEnviado", &T::GetXmlEnviado);
    p.String("XmlRetorno", &T::GetXmlRetorno);
    p.String("ChaveAcesso", &T::GetChaveAcesso);
    p.String("Protocolo", &T::GetProtocolo);
    p.String("DataHoraRecebimento", &T::GetDataHoraRecebimento);
    p.String("RetornoWS", &T::GetRetornoWS);
    p.String("DigestValue", &T::GetDigestValue);
    p.Int64("TempoEnvio", &T::GetTempoEnvio);
    p.Integer("Recibo", &T::GetRecibo);
    p.Integer("TipoEmissaoChave", &T::GetTipoEmissaoChave);
}

// The key's 35th digit is its emission type (1 normal, 9 offline contingency...).
int TRetornoEmissaoFiscalEnvioDocumento::GetTipoEmissaoChave() const {
    // A key shorter than 35 characters (including an empty one), or one with a non-digit at that
    // position, counts as type 1.
    if (FChaveAcesso.size() < 35 || !std::isdigit(static_cast<unsigned char>(FChaveAcesso[34])))
        return 1;
    return FChaveAcesso[34] - '0';
}

void TRetornoEmissaoFiscalEnvioDocumento::Interpretar() {
    // The sending's setting can force the outcome. Only when it names no outcome is the status
    // code classified.
    if (!AplicarRetornoForcado(TConfigSistemaVEK::RetornoEnvioNFCe(), RejeicaoForcadaEnvio))
        TRetornoEmissaoFiscalBase::Interpretar();
}

void TRetornoEmissaoFiscalGeracaoChaveAcesso::DefineProperties(
    TPropertyBuilder<TRetornoEmissaoFiscalGeracaoChaveAcesso>& p) {
    using T = TRetornoEmissaoFiscalGeracaoChaveAcesso;
    p.Integer("CodigoNumerico", &T::GetCodigoNumerico);
    p.String("ChaveAcesso", &T::GetChaveAcesso);
}

void TRetornoEmissaoFiscalCancDocumento::DefineProperties(
    TPropertyBuilder<TRetornoEmissaoFiscalCancDocumento>& p) {
    using T = TRetornoEmissaoFiscalCancDocumento;
    p.String("Protocolo", &T::GetProtocolo);
    p.String("DataHoraEvento", &T::GetDataHoraEvento);
    p.String("XmlEvento", &T::GetXmlEvento);
}

void TRetornoEmissaoFiscalCancDocumento::Interpretar() {
    // Cancellation reads its own outcome setting, but a forced rejection's code is chosen from the
    // sending's setting.
    if (!AplicarRetornoForcado(TConfigSistemaVEK::RetornoCancNFCe(), RejeicaoForcadaEnvio))
        TRetornoEmissaoFiscalBase::Interpretar();
}

void TRetornoEmissaoFiscalInutDocumento::DefineProperties(
    TPropertyBuilder<TRetornoEmissaoFiscalInutDocumento>& p) {
    using T = TRetornoEmissaoFiscalInutDocumento;
    p.String("Protocolo", &T::GetProtocolo);
    p.String("DataHoraRecebimento", &T::GetDataHoraRecebimento);
}

void TRetornoEmissaoFiscalInutDocumento::Interpretar() {
    // Inutilisation follows the same pattern: its own outcome setting, with the sending's
    // rejection chooser.
    if (!AplicarRetornoForcado(TConfigSistemaVEK::RetornoInutNFCe(), RejeicaoForcadaEnvio))
        TRetornoEmissaoFiscalBase::Interpretar();
}

void TRetornoEmissaoFiscalConsDocumento::DefineProperties(
    TPropertyBuilder<TRetornoEmissaoFiscalConsDocumento>& p) {
    using T = TRetornoEmissaoFiscalConsDocumento;
    p.String("ChaveAcesso", &T::GetChaveAcesso);
    p.String("Protocolo", &T::GetProtocolo);
    p.String("DataHora", &T::GetDataHora);
    p.String("DigestValue", &T::GetDigestValue);
}

void TRetornoEmissaoFiscalConsDocumento::Interpretar() {
    // The query uses both its own outcome setting and the query's rejection chooser.
    if (!AplicarRetornoForcado(TConfigSistemaVEK::RetornoConsultaNFCe(), RejeicaoForcadaConsulta))
        TRetornoEmissaoFiscalBase::Interpretar();
}

void TRetornoEmissaoFiscalContingenciaOffLine::DefineProperties(
    TPropertyBuilder<TRetornoEmissaoFiscalContingenciaOffLine>& p) {
    using T = TRetornoEmissaoFiscalContingenciaOffLine;
    p.String("XmlEntrada", &T::GetXmlEntrada);
    p.String("XmlAssinado", &T::GetXmlAssinado);
    p.String("DigestValue", &T::GetDigestValue);
}

} // namespace trondel
