// NFeInutilizacao4: the request against inutNFe, then its environment and signature.
#include "Assinatura.h"
#include "Documento.h"
#include "Servicos.h"

#include "sefaz/esquemas/ValidacaoXml.h"

#include <cstdio>

namespace standin {

// Checks run as schema, then environment, then signature, and nothing is remembered. A schema
// rejection (225) does not echo the request fields, since they may be missing. Later rejections
// echo ano through nNFFin. Only the homologated reply carries the Id attribute and nProt.
std::string Inutilizacao(const std::string& corpo, const Contexto& ctx) {
    auto m = MensagemDoCorpo(corpo);
    std::string erros =
        m ? trondel::ErrosEsquema(m->texto, "inutNFe_v4.00.xsd") : "sem inutNFe em nfeDadosMsg";
    xmlNodePtr raiz = m ? m->Raiz() : nullptr;
    xmlNodePtr inf = Filho(raiz, "infInut");
    const std::string amb = std::to_string(ctx.ambiente);
    // The state code is taken before the schema check, so even a 225 reply carries a cUF: "35"
    // when cUF is missing or is not two digits.
    const std::string uf = Uf(TextoDe(inf, "cUF"));
    auto retorno = [&](const std::string& cStat, const std::string& xMotivo, bool ecoar,
                       const std::string& nProt) {
        std::string s = std::string("<retInutNFe xmlns=\"") + kNsNFe + "\" versao=\"4.00\"><infInut" +
                        (nProt.empty() ? "" : " Id=\"ID" + nProt + "\"") + "><tpAmb>" + amb +
                        "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>" + cStat +
                        "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>" + uf + "</cUF>";
        // The echoed fields follow this fixed order, and each one comes out empty when the request
        // lacks it.
        if (ecoar)
            for (const char* campo : {"ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin"})
                s += std::string("<") + campo + ">" + TextoDe(inf, campo) + "</" + campo + ">";
        s += "<dhRecbto>" + DataHora() + "</dhRecbto>";
        if (!nProt.empty())
            s += "<nProt>" + nProt + "</nProt>";
        return Envelope("NFeInutilizacao4", s + "</infInut></retInutNFe>");
    };
    if (!erros.empty()) {
        std::fprintf(stderr, "trondel-sefaz-standin: NFeInutilizacao4 fora do esquema:\n%s\n", erros.c_str());
        return retorno("225", "Rejeição: Falha no Schema XML do lote de NFe", false, "");
    }
    if (TextoDe(inf, "tpAmb") != amb)
        return retorno("252", "Rejeição: Ambiente informado diverge do Ambiente de recebimento", true, "");
    // The signature is looked for on the inutNFe root and has to cover infInut.
    Verificacao v = VerificarAssinatura(raiz, "infInut", ctx.cas);
    if (v.cStat != 0)
        return retorno(std::to_string(v.cStat), v.xMotivo, true, "");
    // The protocol's state digits come from cUF, not from a key.
    return retorno("102", "Inutilizacao de numero homologado", true, NovoProtocolo(uf));
}

} // namespace standin
