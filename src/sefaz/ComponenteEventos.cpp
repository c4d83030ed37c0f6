// Positions 121 and 8: the cancellation event and the inutilisation of a number range.
#include "sefaz/ComponenteInterno.h"

#include "framework/BaseHelper.h"
#include "sefaz/Enderecos.h"

namespace trondel::componente {

namespace {

const char* const kEvento = "NFeRecepcaoEvento4";
const char* const kInutilizacao = "NFeInutilizacao4";

// Digits without the leading zeros the schemas do not take ("0" stays).
std::string SemZerosAEsquerda(const std::string& s) {
    // All zeros or an empty string give "0": "000" becomes "0" and "007" becomes "7".
    const auto p = s.find_first_not_of('0');
    return p == std::string::npos ? "0" : s.substr(p);
}

bool SoDigitos(const std::string& s, std::size_t maximo) {
    // Accepts one to maximo decimal digits.
    return !s.empty() && s.size() <= maximo && Digitos(s, s.size());
}

std::string ComZeros(const std::string& s, std::size_t n) {
    // Left-pads to n characters. Callers pass values already checked to be at most n digits long.
    return std::string(n - s.size(), '0') + s;
}

} // namespace

int CancelaNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
               const std::string& /*Versao*/, const std::string& ChaveNFe, const std::string& Protocolo,
               const std::string& Justificativa, const std::string& DataHoraEvento, std::string& MsgDados,
               std::string& MsgRetWS, std::string& Msg, std::string& ProtocoloEvento,
               std::string& DataHoraRegistro, std::string& XmlEvento) {
    // All outputs are cleared first, so a refusal leaves none of them set.
    MsgDados.clear();
    MsgRetWS.clear();
    Msg.clear();
    ProtocoloEvento.clear();
    DataHoraRegistro.clear();
    XmlEvento.clear();
    // The key is checked before anything else, because the model, cOrgao and CNPJ are all cut from
    // it.
    if (!Digitos(ChaveNFe, 44))
        throw EComponenteFiscal("Chave de acesso inválida: \"" + ChaveNFe + "\"",
                                EComponenteFiscal::kNaoEnviado);
    ValidaAmbiente(Ambiente);
    // The model at offset 20 of the key chooses the address.
    const std::string url = TEnderecos::Url(SiglaWS, ChaveNFe.substr(20, 2), Ambiente, kEvento);

    // The Id is "ID" + 110111 + the key + "01", and the "01" matches nSeqEvento 1. cOrgao is the
    // key's first two digits and CNPJ its digits 6 to 19. Only the caller's free texts are
    // escaped.
    const std::string evento =
        std::string("<envEvento xmlns=\"") + kNFe + "\" versao=\"1.00\"><idLote>" + NovoIdLote() +
        "</idLote><evento versao=\"1.00\"><infEvento Id=\"ID110111" + ChaveNFe + "01\"><cOrgao>" +
        ChaveNFe.substr(0, 2) + "</cOrgao><tpAmb>" + std::to_string(Ambiente) + "</tpAmb><CNPJ>" +
        ChaveNFe.substr(6, 14) + "</CNPJ><chNFe>" + ChaveNFe + "</chNFe><dhEvento>" +
        TBaseHelper::EscapeXML(DataHoraEvento) +
        "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
        "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>" +
        TBaseHelper::EscapeXML(Protocolo) + "</nProt><xJust>" + TBaseHelper::EscapeXML(Justificativa) +
        "</xJust></detEvento></infEvento></evento></envEvento>";
    // Signing comes before validation because the schema expects the Signature. The text validated
    // is exactly the one sent.
    MsgDados = Assinado(evento, "infEvento", Certificado);
    ValidaPedido(MsgDados, "envEventoCancNFe_v1.00.xsd", "envEvento");

    MsgRetWS = Envia(url, kEvento, "nfeRecepcaoEvento", MsgDados, Certificado);
    return LeRetornoEvento(MsgDados, MsgRetWS, url, Msg, ProtocoloEvento, DataHoraRegistro, XmlEvento);
}

int LeRetornoEvento(const std::string& MsgDados, const std::string& MsgRetWS, const std::string& url,
                    std::string& Msg, std::string& ProtocoloEvento, std::string& DataHoraRegistro,
                    std::string& XmlEvento) {
    pugi::xml_document resposta;
    const auto ret = RaizDoRetorno(resposta, MsgRetWS, "retEnvEvento", url);
    // The batch's cStat and reason are the result when there is no retEvento.
    int status = StatusDe(ret, "retEnvEvento", url, Msg);
    const auto retEvento = FilhoLocal(ret, "retEvento");
    if (!retEvento)
        return status;
    const auto infEvento = FilhoLocal(retEvento, "infEvento");
    // The event's own cStat and reason replace the batch's.
    status = StatusDe(infEvento, "retEvento", url, Msg);
    // Only 135, 136 and 155 produce XmlEvento and the registration outputs. Any other status
    // returns with them empty.
    if (status != 135 && status != 136 && status != 155)
        return status;

    pugi::xml_document pedido;
    // The sent request is parsed again only to locate its evento element.
    pedido.load_buffer(MsgDados.data(), MsgDados.size(), pugi::parse_default, pugi::encoding_utf8);
    const std::string enviado = ElementoIsolado(MsgDados, FilhoLocal(pedido.document_element(), "evento"));
    const std::string registro = ElementoIsolado(MsgRetWS, retEvento);
    if (enviado.empty() || registro.empty())
        throw EComponenteFiscal("Não foi possível separar o evento da resposta da SEFAZ (" + url + ")",
                                EComponenteFiscal::kRespostaIlegivel);
    ProtocoloEvento = FilhoLocal(infEvento, "nProt").child_value();
    DataHoraRegistro = FilhoLocal(infEvento, "dhRegEvento").child_value();
    // procEventoNFe 1.00 holds the evento as sent, followed by the retEvento as received.
    XmlEvento = std::string("<procEventoNFe xmlns=\"") + kNFe + "\" versao=\"1.00\">" + enviado + registro +
                "</procEventoNFe>";
    return status;
}

int InutilizaNumeracao(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                       const std::string& /*Versao*/, const std::string& CodigoUF, const std::string& Ano,
                       const std::string& CNPJ, const std::string& Modelo, const std::string& Serie,
                       const std::string& NumeroInicial, const std::string& NumeroFinal,
                       const std::string& Justificativa, std::string& MsgDados, std::string& MsgRetWS,
                       std::string& Msg, std::string& XmlProc) {
    MsgDados.clear();
    MsgRetWS.clear();
    Msg.clear();
    XmlProc.clear();
    ValidaAmbiente(Ambiente);
    // The series must have up to 3 digits and the numbers up to 9. The model must be exactly "55"
    // or "65". All values are echoed in the message when refused.
    if (!Digitos(CodigoUF, 2) || !Digitos(Ano, 2) || !Digitos(CNPJ, 14) ||
        (Modelo != "55" && Modelo != "65") || !SoDigitos(Serie, 3) || !SoDigitos(NumeroInicial, 9) ||
        !SoDigitos(NumeroFinal, 9))
        throw EComponenteFiscal("Faixa a inutilizar inválida: UF \"" + CodigoUF + "\", ano \"" + Ano +
                                    "\", CNPJ \"" + CNPJ + "\", modelo \"" + Modelo + "\", série \"" + Serie +
                                    "\", números \"" + NumeroInicial + "\" a \"" + NumeroFinal + "\"",
                                EComponenteFiscal::kNaoEnviado);
    const std::string url = TEnderecos::Url(SiglaWS, Modelo, Ambiente, kInutilizacao);
    // The schema elements carry the values without leading zeros, while the Id uses fixed widths.
    // For Serie "001", NumeroInicial "10" and NumeroFinal "20", the elements hold 1, 10 and 20,
    // and the Id ends in "001000000010000000020".
    const std::string serie = SemZerosAEsquerda(Serie);
    const std::string inicial = SemZerosAEsquerda(NumeroInicial);
    const std::string final = SemZerosAEsquerda(NumeroFinal);

    const std::string inutilizacao =
        std::string("<inutNFe xmlns=\"") + kNFe + "\" versao=\"4.00\"><infInut Id=\"ID" + CodigoUF + Ano +
        CNPJ + Modelo + ComZeros(serie, 3) + ComZeros(inicial, 9) + ComZeros(final, 9) + "\"><tpAmb>" +
        std::to_string(Ambiente) + "</tpAmb><xServ>INUTILIZAR</xServ><cUF>" + CodigoUF + "</cUF><ano>" + Ano +
        "</ano><CNPJ>" + CNPJ + "</CNPJ><mod>" + Modelo + "</mod><serie>" + serie + "</serie><nNFIni>" +
        inicial + "</nNFIni><nNFFin>" + final + "</nNFFin><xJust>" + TBaseHelper::EscapeXML(Justificativa) +
        "</xJust></infInut></inutNFe>";
    // infInut is signed before validation, and the signed text is what gets sent.
    MsgDados = Assinado(inutilizacao, "infInut", Certificado);
    ValidaPedido(MsgDados, "inutNFe_v4.00.xsd", "inutNFe");

    MsgRetWS = Envia(url, kInutilizacao, "nfeInutilizacaoNF", MsgDados, Certificado);
    return LeRetornoInutilizacao(MsgDados, MsgRetWS, url, Msg, XmlProc);
}

int LeRetornoInutilizacao(const std::string& MsgDados, const std::string& MsgRetWS, const std::string& url,
                          std::string& Msg, std::string& XmlProc) {
    pugi::xml_document resposta;
    const auto ret = RaizDoRetorno(resposta, MsgRetWS, "retInutNFe", url);
    // The status and reason come from infInut, not from the root.
    const int status = StatusDe(FilhoLocal(ret, "infInut"), "retInutNFe/infInut", url, Msg);
    // Only 102 builds XmlProc; any other status returns with it empty.
    if (status != 102)
        return status;

    pugi::xml_document pedido;
    pedido.load_buffer(MsgDados.data(), MsgDados.size(), pugi::parse_default, pugi::encoding_utf8);
    const std::string enviado = ElementoIsolado(MsgDados, pedido.document_element());
    const std::string retorno = ElementoIsolado(MsgRetWS, ret);
    if (enviado.empty() || retorno.empty())
        throw EComponenteFiscal("Não foi possível separar a inutilização da resposta da SEFAZ (" + url + ")",
                                EComponenteFiscal::kRespostaIlegivel);
    // procInutNFe 4.00 wraps the whole inutNFe as sent and the whole retInutNFe as received.
    XmlProc = std::string("<procInutNFe xmlns=\"") + kNFe + "\" versao=\"4.00\">" + enviado + retorno +
              "</procInutNFe>";
    return status;
}

} // namespace trondel::componente
