// NFeRecepcaoEvento4: the batch against envEventoCancNFe (cancellations), envConfRecebto (the
// recipient's manifest) or envEvento (other events), then each event's environment and signature. A
// registered cancellation is remembered; a registered Ciência da Operação opens its key's documents
// to the recipient in the distribution, once per key.
#include "Assinatura.h"
#include "Documento.h"
#include "Servicos.h"

#include "sefaz/esquemas/ValidacaoXml.h"

#include <algorithm>
#include <cstdio>

namespace standin {

namespace {

// The recipient's manifest: confirmation, Ciência, unknown operation, operation not performed.
bool Manifestacao(const std::string& tpEvento) {
    // Decides only which schema RecepcaoEvento checks against: a batch made entirely of these
    // codes uses envConfRecebto, while a batch mixing them with a cancellation or with any other
    // code falls back to envEvento.
    return tpEvento == "210200" || tpEvento == "210210" || tpEvento == "210220" || tpEvento == "210240";
}

// Builds one namespace-less retEvento that the caller joins into retEnvEvento. An empty nProt
// drops both the Id attribute and the nProt element, which is how rejections are shaped. A
// descEvento shorter than 5 characters, including "" when detEvento is missing, becomes "Evento
// registrado". cOrgao goes through Uf, so "91" is echoed while a missing code becomes "35".
std::string RetEvento(xmlNodePtr inf, const Contexto& ctx, const std::string& cStat,
                      const std::string& xMotivo, const std::string& nProt) {
    const std::string tpEvento = TextoDe(inf, "tpEvento");
    std::string xEvento =
        tpEvento == "110111" ? "Cancelamento registrado" : TextoDe(Filho(inf, "detEvento"), "descEvento");
    if (xEvento.size() < 5)
        xEvento = "Evento registrado";
    std::string s = "<retEvento versao=\"1.00\"><infEvento" +
                    (nProt.empty() ? "" : " Id=\"ID" + nProt + "\"") + "><tpAmb>" +
                    std::to_string(ctx.ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cOrgao>" +
                    Uf(TextoDe(inf, "cOrgao")) + "</cOrgao><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo +
                    "</xMotivo><chNFe>" + TextoDe(inf, "chNFe") + "</chNFe><tpEvento>" + tpEvento +
                    "</tpEvento><xEvento>" + Escapar(xEvento) + "</xEvento><nSeqEvento>" +
                    TextoDe(inf, "nSeqEvento") + "</nSeqEvento><dhRegEvento>" + DataHora() + "</dhRegEvento>";
    if (!nProt.empty())
        s += "<nProt>" + nProt + "</nProt>";
    return s + "</infEvento></retEvento>";
}

// Checks run in this order: environment, then signature, then duplicate Ciência. Because
// PrimeiraCiencia records the key, only a Ciência that passed the first two checks uses up the
// key's single slot. A duplicate is refused before NovoProtocolo, so no protocol number is spent
// on it.
std::string Registrar(xmlNodePtr evento, const Contexto& ctx) {
    xmlNodePtr inf = Filho(evento, "infEvento");
    if (TextoDe(inf, "tpAmb") != std::to_string(ctx.ambiente))
        return RetEvento(inf, ctx, "252", "Rejeição: Ambiente informado diverge do Ambiente de recebimento",
                         "");
    // A nonzero cStat from the verification is the rejection code, and it is echoed with its
    // xMotivo unchanged.
    Verificacao v = VerificarAssinatura(evento, "infEvento", ctx.cas);
    if (v.cStat != 0)
        return RetEvento(inf, ctx, std::to_string(v.cStat), v.xMotivo, "");
    const std::string chave = TextoDe(inf, "chNFe");
    const bool ciencia = TextoDe(inf, "tpEvento") == "210210";
    if (ciencia && !PrimeiraCiencia(chave))
        return RetEvento(inf, ctx, "573", "Rejeição: Duplicidade de evento", "");
    // NovoProtocolo passes the key through Uf, so a key starting "35" gives a protocol starting
    // "135".
    std::string ret =
        RetEvento(inf, ctx, "135", "Evento registrado e vinculado a NF-e", NovoProtocolo(chave));
    // The interested party is the CNPJ, or the CPF when no CNPJ is given.
    if (ciencia) {
        std::string interessado = TextoDe(inf, "CNPJ");
        Ciencia(ctx, interessado.empty() ? TextoDe(inf, "CPF") : interessado, chave);
    }
    // A cancellation keeps any protNFe already remembered for the key, or starts an empty record
    // for a key never authorised here. The event as received is stored together with this reply.
    // Lembrar replaces the record, so a later cancellation overwrites the earlier procEventoNFe.
    if (TextoDe(inf, "tpEvento") == "110111") {
        Registro r = Lembrado(chave).value_or(Registro{});
        r.procEvento = "<procEventoNFe versao=\"1.00\">" + XmlDe(evento) + ret + "</procEventoNFe>";
        Lembrar(chave, r);
    }
    return ret;
}

} // namespace

std::string RecepcaoEvento(const std::string& corpo, const Contexto& ctx) {
    auto m = MensagemDoCorpo(corpo);
    xmlNodePtr raiz = m ? m->Raiz() : nullptr;
    auto eventos = Filhos(raiz, "evento");
    auto todos = [&](bool (*teste)(const std::string&)) {
        return !eventos.empty() && std::all_of(eventos.begin(), eventos.end(), [&](xmlNodePtr e) {
            return teste(TextoDe(Filho(e, "infEvento"), "tpEvento"));
        });
    };
    const char* esquema = todos([](const std::string& t) { return t == "110111"; })
                              ? "envEventoCancNFe_v1.00.xsd"
                          : todos(Manifestacao) ? "envConfRecebto_v1.00.xsd"
                                                : "envEvento_v1.00.xsd";
    // A missing message is turned into a fixed error text so that it takes the same 215 path as a
    // schema failure.
    std::string erros = m ? trondel::ErrosEsquema(m->texto, esquema) : "sem envEvento em nfeDadosMsg";
    std::string idLote = TextoDe(raiz, "idLote");
    // Any idLote that is not 1 to 15 digits is echoed as "0". For example, "12a" and a 16-digit
    // value both become "0".
    if (idLote.empty() || idLote.size() > 15 || idLote.find_first_not_of("0123456789") != std::string::npos)
        idLote = "0";
    // The batch reply's cOrgao comes from the first event only.
    std::string orgao = Uf(eventos.empty() ? "" : TextoDe(Filho(eventos[0], "infEvento"), "cOrgao"));
    auto retorno = [&](const char* cStat, const char* xMotivo, const std::string& resto) {
        return Envelope("NFeRecepcaoEvento4", std::string("<retEnvEvento xmlns=\"") + kNsNFe +
                                                  "\" versao=\"1.00\"><idLote>" + idLote +
                                                  "</idLote><tpAmb>" + std::to_string(ctx.ambiente) +
                                                  "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cOrgao>" +
                                                  orgao + "</cOrgao><cStat>" + cStat + "</cStat><xMotivo>" +
                                                  xMotivo + "</xMotivo>" + resto + "</retEnvEvento>");
    };
    // A schema failure rejects the whole batch before any event is judged, so no Ciência is
    // recorded and no protocol is spent.
    if (!erros.empty()) {
        std::fprintf(stderr, "trondel-sefaz-standin: NFeRecepcaoEvento4 fora do esquema:\n%s\n",
                     erros.c_str());
        return retorno("215", "Rejeição: Falha no schema XML", "");
    }
    // Each event is judged on its own; the batch still answers 128 even when every retEvento
    // inside it is a rejection.
    std::string rets;
    for (xmlNodePtr e : eventos)
        rets += Registrar(e, ctx);
    return retorno("128", "Lote de Evento Processado", rets);
}

} // namespace standin
