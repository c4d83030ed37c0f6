// NFeConsultaProtocolo4 without a reply file: what this run authorised and cancelled;
// NFeStatusServico4 without one: in operation.
#include "Documento.h"
#include "Servicos.h"

namespace standin {

std::string ConsultaProtocolo(const std::string& chave, const Contexto& ctx) {
    auto r = Lembrado(chave);
    std::string cStat = "217", xMotivo = "Rejeição: NF-e não consta na base de dados da SEFAZ", resto;
    if (r) {
        resto = r->protNFe + r->procEvento;
        cStat = r->procEvento.empty() ? "100" : "101";
        xMotivo = r->procEvento.empty() ? "Autorizado o uso da NF-e" : "Cancelamento de NF-e homologado";
    }
    return Envelope("NFeConsultaProtocolo4",
                    std::string("<retConsSitNFe xmlns=\"") + kNsNFe + "\" versao=\"4.00\"><tpAmb>" +
                        std::to_string(ctx.ambiente) + "</tpAmb><verAplic>" + kVerAplic +
                        "</verAplic><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>" +
                        Uf(chave) + "</cUF><dhRecbto>" + DataHora() + "</dhRecbto><chNFe>" + Escapar(chave) +
                        "</chNFe>" + resto + "</retConsSitNFe>");
}

std::string StatusServico(const std::string& corpo, const Contexto& ctx) {
    const auto inicio = corpo.find("<cUF>"), fim = corpo.find("</cUF>");
    const std::string cUF = inicio != std::string::npos && fim != std::string::npos && fim > inicio + 5
                                ? Uf(corpo.substr(inicio + 5, fim - inicio - 5))
                                : "35";
    return Envelope("NFeStatusServico4",
                    std::string("<retConsStatServ xmlns=\"") + kNsNFe + "\" versao=\"4.00\"><tpAmb>" +
                        std::to_string(ctx.ambiente) + "</tpAmb><verAplic>" + kVerAplic +
                        "</verAplic><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>" + cUF +
                        "</cUF><dhRecbto>" + DataHora() + "</dhRecbto><tMed>1</tMed></retConsStatServ>");
}

} // namespace standin
