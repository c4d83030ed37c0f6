// NFeAutorizacao4: the batch against enviNFe, then each NF-e's environment and signature.
#include "Assinatura.h"
#include "Documento.h"
#include "Servicos.h"

#include "sefaz/esquemas/ValidacaoXml.h"

#include <cstdio>

namespace standin {

namespace {

std::string ProtNFe(const std::string& tpAmb, const std::string& chave, const std::string& nProt,
                    const std::string& digVal, const std::string& cStat, const std::string& xMotivo) {
    std::string s = "<protNFe versao=\"4.00\"><infProt" + (nProt.empty() ? "" : " Id=\"ID" + nProt + "\"") +
                    "><tpAmb>" + tpAmb + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><chNFe>" + chave +
                    "</chNFe><dhRecbto>" + DataHora() + "</dhRecbto>";
    if (!nProt.empty())
        s += "<nProt>" + nProt + "</nProt>";
    if (!digVal.empty())
        s += "<digVal>" + Escapar(digVal) + "</digVal>";
    return s + "<cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe>";
}

// The outcome of one NF-e of a batch that passed the schema; an authorised one is remembered.
std::string Protocolar(xmlNodePtr nfe, const Contexto& ctx) {
    xmlNodePtr inf = Filho(nfe, "infNFe");
    std::string chave = Atributo(inf, "Id").substr(3);
    const std::string amb = std::to_string(ctx.ambiente);
    if (TextoDe(Filho(inf, "ide"), "tpAmb") != amb)
        return ProtNFe(amb, chave, "", "", "252",
                       "Rejeição: Ambiente informado diverge do Ambiente de recebimento");
    Verificacao v = VerificarAssinatura(nfe, "infNFe", ctx.cas);
    if (v.cStat != 0)
        return ProtNFe(amb, chave, "", "", std::to_string(v.cStat), v.xMotivo);
    std::string prot =
        ProtNFe(amb, chave, NovoProtocolo(chave), v.digestValue, "100", "Autorizado o uso da NF-e");
    Lembrar(chave, {prot, ""});
    return prot;
}

} // namespace

std::string Autorizacao(const std::string& corpo, const Contexto& ctx) {
    auto m = MensagemDoCorpo(corpo);
    std::string erros =
        m ? trondel::ErrosEsquema(m->texto, "enviNFe_v4.00.xsd") : "sem enviNFe em nfeDadosMsg";
    xmlNodePtr raiz = m ? m->Raiz() : nullptr;
    auto notas = Filhos(raiz, "NFe");
    std::string uf = Uf(notas.empty() ? "" : TextoDe(Filho(Filho(notas[0], "infNFe"), "ide"), "cUF"));
    auto retorno = [&](const char* cStat, const char* xMotivo, const std::string& resto) {
        return Envelope("NFeAutorizacao4",
                        std::string("<retEnviNFe xmlns=\"") + kNsNFe + "\" versao=\"4.00\"><tpAmb>" +
                            std::to_string(ctx.ambiente) + "</tpAmb><verAplic>" + kVerAplic +
                            "</verAplic><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>" +
                            uf + "</cUF><dhRecbto>" + DataHora() + "</dhRecbto>" + resto + "</retEnviNFe>");
    };
    if (!erros.empty()) {
        std::fprintf(stderr, "trondel-sefaz-standin: NFeAutorizacao4 fora do esquema:\n%s\n", erros.c_str());
        return retorno("225", "Rejeição: Falha no Schema XML do lote de NFe", "");
    }
    bool sincrono = TextoDe(raiz, "indSinc") == "1";
    if (sincrono && notas.size() > 1)
        return retorno("452", "Rejeição: Solicitada resposta síncrona para Lote com mais de uma NF-e", "");
    std::string protocolos;
    for (xmlNodePtr nfe : notas)
        protocolos += Protocolar(nfe, ctx);
    if (sincrono)
        return retorno("104", "Lote processado", protocolos);
    // asynchronous: processed all the same, the outcome left to a consult
    return retorno("103", "Lote recebido com sucesso",
                   "<infRec><nRec>" + NovoProtocolo(uf) + "</nRec><tMed>1</tMed></infRec>");
}

} // namespace standin
