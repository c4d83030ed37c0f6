/*
 * Finds the signing certificate and warns when it nears expiry, chooses the web-service
 * identifier, and reads the authority's event replies. A reply is first parsed with pugixml to
 * confirm it is well formed. It is then scanned by hand for the byte ranges of the root's
 * children, so each procEventoNFe can be cut out exactly as written, with the root's namespace
 * declarations it relies on copied onto its start tag. That text is parsed again and, when
 * accepted, returned with an XML declaration in front. ExtrairEventoCancelamento adds checks of
 * key, environment and status on both the reply and the event. ExtrairEvento takes the first event
 * of the listed types without those checks, and LerCancelamento maps the former onto its output
 * fields.
 */
#include "sefaz/NFeUtilHelper.h"

#include "fiscal/CifraTexto.h"
#include "fiscal/FilialCert.h"
#include "framework/DateTimeUTC.h"
#include "framework/Exceptions.h"
#include "framework/TextHelpers.h"
#include "framework/UserInteraction.h"
#include "sefaz/ComponenteFiscal.h"
#include "settings/ConfigSistemaVEK.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <set>

namespace trondel {

namespace {

constexpr const char* NamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* DeclaracaoXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The branch code used both to find the certificate in the database and to read the NF-e settings.
int CodLogica() {
    return StrToInt(TConfigSistemaVEK::CodLogicaTexto());
}

// The warning twin of ExibeErro.
void ExibeAviso(const std::string& Texto) {
    IUserInteraction& ui = UserInteraction();
    ui.ReleaseInput();
    ui.ShowMessage("Atenção...", Texto, MessageIcon::Warning);
}

// "dd/mm/yyyy hh:nn:ss" (seconds optional), the component's local date-time text.
TDateTime DataHoraLocal(const std::string& Texto) {
    // "dd/mm/yyyy 14:30" gives the parts {14, 30}, which become {14, 30, 0}. A time of just "14"
    // throws EConvertError. Text with no space returns the date alone.
    const std::string t = Trim(Texto);
    const size_t espaco = t.find(' ');
    const TDateTime data = TDateTime::ParseShortDate(t.substr(0, espaco));
    if (espaco == std::string::npos)
        return data;
    std::vector<int> partes;
    for (size_t i = espaco + 1;;) {
        // min turns npos into the text's end, so the last part is read up to the end of the text.
        const size_t fim = std::min(t.find(':', i), t.size());
        partes.push_back(StrToInt(t.substr(i, fim - i)));
        if (fim == t.size())
            break;
        i = fim + 1;
    }
    if (partes.size() < 2 || partes.size() > 3)
        throw EConvertError("'" + Texto + "' não é uma data e hora válida");
    partes.resize(3, 0);
    return TDateTime(data.Value() + TDateTime::EncodeTime(partes[0], partes[1], partes[2]).Value());
}

// --- Byte ranges of the reply's elements. The reply was parsed before, so it is well formed.

bool Comeca(const std::string& s, size_t i, const char* prefixo) {
    return s.compare(i, std::strlen(prefixo), prefixo) == 0;
}

bool Branco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Just past the terminator found from i; the text's end when missing.
size_t Apos(const std::string& s, size_t i, const char* fim) {
    const size_t p = s.find(fim, i);
    return p == std::string::npos ? s.size() : p + std::strlen(fim);
}

// Just past the '>' of the tag that opens at i; attribute values may hold '>' in either quote.
size_t FimDaMarca(const std::string& s, size_t i) {
    // The quote is tracked so that a '>' inside an attribute value does not end the tag: in <a
    // b="x>y">, the first '>' is skipped. An unterminated tag returns the text's size.
    char aspa = 0;
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (aspa) {
            if (c == aspa)
                aspa = 0;
        } else if (c == '"' || c == '\'') {
            aspa = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return s.size();
}

std::string NomeDaMarca(const std::string& s, size_t i) {
    size_t f = i + 1;
    while (f < s.size() && !Branco(s[f]) && s[f] != '/' && s[f] != '>')
        ++f;
    return s.substr(i + 1, f - i - 1);
}

std::string NomeLocal(const std::string& Nome) {
    const size_t p = Nome.rfind(':');
    return p == std::string::npos ? Nome : Nome.substr(p + 1);
}

struct Atributo {
    std::string Nome;
    std::string Texto; // as written: name, '=', quoted value
};

// The attributes of the start tag [inicio, fim), as written.
std::vector<Atributo> Atributos(const std::string& s, size_t inicio, size_t fim) {
    std::vector<Atributo> lista;
    // The scan starts just past the element name.
    size_t i = inicio + 1 + NomeDaMarca(s, inicio).size();
    while (i < fim) {
        // Skips the whitespace, '/' and '>' between attributes and at the end of the tag.
        while (i < fim && (Branco(s[i]) || s[i] == '/' || s[i] == '>'))
            ++i;
        if (i >= fim)
            break;
        const size_t ini = i;
        while (i < fim && s[i] != '=' && !Branco(s[i]))
            ++i;
        const std::string nome = s.substr(ini, i - ini);
        // Texto runs from the start of the name to the closing quote, so spacing around '=' and
        // the quote character stay exactly as written.
        i = s.find_first_of("\"'", i);
        if (i == std::string::npos || i >= fim)
            break;
        const size_t fimValor = s.find(s[i], i + 1);
        if (fimValor == std::string::npos || fimValor >= fim)
            break;
        i = fimValor + 1;
        lista.push_back({nome, s.substr(ini, i - ini)});
    }
    return lista;
}

struct Elemento {
    size_t Inicio = 0;   // its '<'
    size_t FimMarca = 0; // past its start tag
    size_t Fim = 0;      // past its end tag
    std::string Nome;
};

// The root's start tag and its child elements, with their byte ranges.
bool ElementosDaRaiz(const std::string& s, Elemento& Raiz, std::vector<Elemento>& Filhos) {
    // Skips a UTF-8 byte order mark.
    size_t i = Comeca(s, 0, "\xEF\xBB\xBF") ? 3 : 0;
    // Skips whitespace, processing instructions, comments and a DOCTYPE. A DOCTYPE whose '[' comes
    // before its first '>' is skipped to "]>". The first other '<' is taken as the root, and any
    // other character ends the scan with false.
    for (;;) { // prolog
        while (i < s.size() && Branco(s[i]))
            ++i;
        if (i >= s.size() || s[i] != '<')
            return false;
        if (Comeca(s, i, "<?"))
            i = Apos(s, i, "?>");
        else if (Comeca(s, i, "<!--"))
            i = Apos(s, i, "-->");
        else if (Comeca(s, i, "<!")) {
            const size_t fecha = s.find('>', i), abre = s.find('[', i);
            i = abre < fecha ? Apos(s, abre, "]>") : Apos(s, i, ">");
        } else
            break;
    }
    Raiz.Inicio = i;
    Raiz.Nome = NomeDaMarca(s, i);
    Raiz.FimMarca = FimDaMarca(s, i);
    // The character before '>' is '/' for a self-closing root, which has no children.
    if (s[Raiz.FimMarca - 2] == '/')
        return true;
    // nivel counts the open elements, and it is 1 inside the root. For <r><a><b/></a></r>, <a>
    // opens a child and raises nivel to 2. <b/> at level 2 is ignored. </a> brings nivel back to 1
    // and records a. </r> reaches 0 and returns true.
    int nivel = 1;
    Elemento filho;
    i = Raiz.FimMarca;
    while ((i = s.find('<', i)) != std::string::npos) {
        if (Comeca(s, i, "<!--")) {
            i = Apos(s, i, "-->");
        } else if (Comeca(s, i, "<![CDATA[")) {
            i = Apos(s, i, "]]>");
        } else if (Comeca(s, i, "<?")) {
            i = Apos(s, i, "?>");
        } else if (Comeca(s, i, "</")) {
            i = FimDaMarca(s, i);
            if (--nivel == 0)
                return true;
            if (nivel == 1) {
                filho.Fim = i;
                Filhos.push_back(filho);
            }
        } else {
            const size_t inicio = i;
            i = FimDaMarca(s, i);
            const bool vazio = s[i - 2] == '/';
            if (nivel == 1) {
                filho = {inicio, i, i, NomeDaMarca(s, inicio)};
                if (vazio)
                    Filhos.push_back(filho);
            }
            if (!vazio)
                ++nivel;
        }
    }
    // Running out of '<' before the root closes means the text is not a complete document.
    return false;
}

std::string Prefixo(const std::string& Nome) {
    const size_t p = Nome.find(':');
    return p == std::string::npos ? std::string() : Nome.substr(0, p);
}

// The prefixes ("" the default namespace) the element's tags use without declaring them in scope.
std::set<std::string> PrefixosHerdados(const std::string& s, const Elemento& E) {
    std::set<std::string> herdados;
    // Holds one list per open start tag within E: the prefixes that tag declares.
    std::vector<std::vector<std::string>> escopos;
    auto declarado = [&](const std::string& p) {
        return std::any_of(escopos.begin(), escopos.end(), [&](const std::vector<std::string>& e) {
            return std::find(e.begin(), e.end(), p) != e.end();
        });
    };
    size_t i = E.Inicio;
    // The scan stays within E's range and begins at E's own start tag, so E's own declarations
    // count as in scope.
    while ((i = s.find('<', i)) != std::string::npos && i < E.Fim) {
        if (Comeca(s, i, "<!--")) {
            i = Apos(s, i, "-->");
        } else if (Comeca(s, i, "<![CDATA[")) {
            i = Apos(s, i, "]]>");
        } else if (Comeca(s, i, "<?")) {
            i = Apos(s, i, "?>");
        } else if (Comeca(s, i, "</")) {
            i = FimDaMarca(s, i);
            if (!escopos.empty())
                escopos.pop_back();
        } else {
            const size_t fim = FimDaMarca(s, i);
            const std::vector<Atributo> atributos = Atributos(s, i, fim);
            std::vector<std::string> declarados;
            for (const Atributo& a : atributos)
                if (a.Nome == "xmlns" || Prefixo(a.Nome) == "xmlns")
                    declarados.push_back(a.Nome == "xmlns" ? "" : a.Nome.substr(6));
            escopos.push_back(declarados);
            // An unprefixed element name yields "", which stands for the default namespace.
            // Unprefixed attributes and the xmlns and xml prefixes are not counted as uses.
            std::vector<std::string> usados{Prefixo(NomeDaMarca(s, i))};
            for (const Atributo& a : atributos) {
                const std::string p = Prefixo(a.Nome);
                if (!p.empty() && p != "xmlns" && p != "xml")
                    usados.push_back(p);
            }
            for (const std::string& p : usados)
                if (!declarado(p))
                    herdados.insert(p);
            // A self-closing tag opens no scope that an end tag would close, so its scope is
            // dropped here.
            if (s[fim - 2] == '/')
                escopos.pop_back();
            i = fim;
        }
    }
    return herdados;
}

// The element's start tag gains the root's declarations of the prefixes it inherited from there,
// and the NF-e namespace for its own prefix when the root had none. Declarations it does not use
// (xsi, xsd) stay behind: they were never part of what its issuer signed.
std::string ElementoIsolado(const std::string& s, const Elemento& Raiz, const Elemento& E) {
    // For an unprefixed procEventoNFe whose root declares xmlns, the set is {""} and the root's
    // xmlns is copied. A prefix the root does not declare stays in the set.
    std::set<std::string> herdados = PrefixosHerdados(s, E);
    std::string extra;
    for (const Atributo& a : Atributos(s, Raiz.Inicio, Raiz.FimMarca)) {
        if (a.Nome != "xmlns" && Prefixo(a.Nome) != "xmlns")
            continue;
        if (herdados.erase(a.Nome == "xmlns" ? "" : a.Nome.substr(6)))
            extra += " " + a.Texto;
    }
    const std::string proprio = Prefixo(E.Nome);
    if (herdados.count(proprio))
        extra +=
            (proprio.empty() ? std::string(" xmlns") : " xmlns:" + proprio) + "=\"" + NamespaceNFe + "\"";
    // The extra text goes right after the element name, so <procEventoNFe versao=...> becomes
    // <procEventoNFe xmlns="..." versao=...>. The text runs to E.Fim, which includes the end tag.
    const size_t posicao = E.Inicio + 1 + E.Nome.size();
    return s.substr(E.Inicio, posicao - E.Inicio) + extra + s.substr(posicao, E.Fim - posicao);
}

// Children are matched by local name only, so a prefixed and an unprefixed child are found alike.
// The namespace URI is not checked. A null node is returned when none matches; pugixml's null
// nodes yield null children and an empty child_value, so Caminho chains need no checks between
// steps.
pugi::xml_node Filho(const pugi::xml_node& No, const char* Nome) {
    for (pugi::xml_node n = No.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && NomeLocal(n.name()) == Nome)
            return n;
    return {};
}

pugi::xml_node Caminho(pugi::xml_node No, std::initializer_list<const char*> Nomes) {
    for (const char* nome : Nomes)
        No = Filho(No, nome);
    return No;
}

enum class Leitura { Ilegivel, SemEvento, Aceito };

// Each procEventoNFe child of the reply's root of one of the given tpEvento codes, as a document of
// its own (see ElementoIsolado) and parsed, until Aceita takes one.
Leitura ParaCadaEvento(const std::string& Retorno, const std::vector<std::string>& TiposEvento,
                       const std::function<bool(const std::string&, const pugi::xml_node&)>& Aceita) {
    pugi::xml_document resposta;
    // The full parse comes first because the hand scanner below relies on well-formed text.
    if (!resposta.load_buffer(Retorno.data(), Retorno.size()))
        return Leitura::Ilegivel;
    Elemento raiz;
    std::vector<Elemento> filhos;
    if (!ElementosDaRaiz(Retorno, raiz, filhos))
        return Leitura::Ilegivel;
    for (const Elemento& filho : filhos) {
        if (NomeLocal(filho.Nome) != "procEventoNFe")
            continue;
        const std::string xml = ElementoIsolado(Retorno, raiz, filho);
        pugi::xml_document evento;
        // One isolated event that does not parse ends the whole scan as Ilegivel, even if later
        // events would parse.
        if (!evento.load_buffer(xml.data(), xml.size()))
            return Leitura::Ilegivel;
        const pugi::xml_node proc = evento.document_element();
        const std::string tipo = Trim(Caminho(proc, {"evento", "infEvento", "tpEvento"}).child_value());
        if (std::find(TiposEvento.begin(), TiposEvento.end(), tipo) == TiposEvento.end())
            continue;
        // When Aceita declines, the scan moves to the next child. The first event accepted ends
        // the scan.
        if (Aceita(xml, proc))
            return Leitura::Aceito;
    }
    return Leitura::SemEvento;
}

std::string MotivoAmbiente(const std::string& TpAmb) {
    const std::string t = Trim(TpAmb);
    if (t == "1")
        return "ambiente de produção";
    if (t == "2")
        return "ambiente de homologação";
    return t.empty() ? "ambiente não informado" : "ambiente desconhecido (" + t + ")";
}

// Why the event does not prove the cancellation of that key in that environment; empty when it does.
std::string MotivoEventoRecusado(const pugi::xml_node& Proc, const std::string& Chave,
                                 const std::string& Ambiente) {
    // The event's request part is checked first, then the authority's registration part. The first
    // check that fails gives the reason.
    const pugi::xml_node pedido = Caminho(Proc, {"evento", "infEvento"});
    if (Trim(Filho(pedido, "chNFe").child_value()) != Chave)
        return "evento de outra chave";
    if (Trim(Filho(pedido, "tpAmb").child_value()) != Ambiente)
        return MotivoAmbiente(Filho(pedido, "tpAmb").child_value());
    const pugi::xml_node registro = Caminho(Proc, {"retEvento", "infEvento"});
    if (!registro)
        return "evento sem o registro da SEFAZ (retEvento)";
    if (Trim(Filho(registro, "chNFe").child_value()) != Chave)
        return "evento de outra chave";
    if (Trim(Filho(registro, "tpAmb").child_value()) != Ambiente)
        return MotivoAmbiente(Filho(registro, "tpAmb").child_value());
    const std::string cStat = Trim(Filho(registro, "cStat").child_value());
    if (cStat.empty())
        return "evento sem a situação do registro (cStat)";
    // Any cStat other than these three is returned as "evento rejeitado (cStat)".
    if (cStat != "135" && cStat != "136" && cStat != "155")
        return "evento rejeitado (" + cStat + ")";
    if (Trim(Filho(registro, "nProt").child_value()).empty())
        return "evento sem protocolo (nProt)";
    if (Trim(Filho(registro, "dhRegEvento").child_value()).empty())
        return "evento sem data de registro (dhRegEvento)";
    return "";
}

} // namespace

// Looks in the database first and asks the component next. Finding neither raises Exception. A
// failure in the expiry check only shows an error, and the certificate is still returned.
std::string TNFeUtilHelper::GetCertificado() {
    std::string certificado = GetCertificadoBanco();
    if (certificado.empty())
        certificado = GetCertificadoComponente();
    if (certificado.empty())
        throw Exception("Não foi possível obter o certificado digital.");
    try {
        const int dias = TFilialConfigNFeDao::GetConfig(CodLogica(), false)->GetQtdDiasAvisoVencCertif();
        const TDateTime validade = GetValidadeCertificado(certificado);
        // With dias = 30, the warning appears once the validity date is less than 30 days away.
        // When dias or the validity value is zero or less, no warning is shown.
        if (dias > 0 && validade.Value() > 0 && TDateTime::Now().Value() + dias > validade.Value())
            ExibeAviso(
                "Atenção!\r\nCertificado digital próximo da data de vencimento.\r\nData de vencimento: " +
                validade.Format("dd/mm/yyyy"));
    } catch (const std::exception& e) {
        ExibeErro(std::string("Erro ao verificar a data do certificado digital.\r\nErro original: ") +
                  e.what());
    }
    return certificado;
}

std::string TNFeUtilHelper::GetCertificadoBanco() {
    const IFilialCertPtr cert = TFilialCertDao::GetFilialCert(CodLogica());
    return cert ? GetReferenciaCertificado(cert) : std::string();
}

std::string TNFeUtilHelper::GetCertificadoComponente() {
    std::string certificado, msg;
    const int status = CriarComponenteFiscal()->SelecionaCertificado(certificado, msg);
    // Any status other than these three gives an empty result, so GetCertificado moves on or
    // raises.
    return status == 0 || status == 5401 || status == 5402 ? certificado : std::string();
}

TDateTime TNFeUtilHelper::GetValidadeCertificado(const std::string& Certificado) {
    try {
        std::array<std::string, 7> saidas;
        const int status = CriarComponenteFiscal()->ValidadeCertificado(Certificado, saidas);
        // The date is read from saidas[6] only for these two statuses. Any other status, or any
        // exception, gives a default TDateTime.
        if (status == 6001 || status == 6003)
            return DataHoraLocal(saidas[6]);
    } catch (const std::exception&) {
    }
    return {};
}

// Inutilization keeps its own service even in contingency. When both contingency flags are set,
// SVC wins over SCAN.
TTipoWSNFe TNFeUtilHelper::GetTipoWS(const IFilialConfigNFePtr& Config, TTipoWSNFe Tipo) {
    if (Tipo == twsInutilizacaoNFe)
        return Tipo;
    if (Config->GetContingenciaSvc())
        return twsContingenciaSvc;
    if (Config->GetContingenciaScan())
        return twsContingenciaScan;
    return Tipo;
}

std::string TNFeUtilHelper::GetSiglaWS(const IFilialConfigNFePtr& Config, TTipoWSNFe Tipo,
                                       const std::string& Uf) {
    const INFeUtilUFWSPtr linha = TNFeUtilUFWSDao::GetPorUf(Uf);
    if (!linha)
        throw Exception("Não há web services cadastrados para a UF \"" + Uf + "\" (nfe_util_uf_ws).");
    // For example, SP with layout ve310 becomes "SP3", which TEnderecos::NormalizaAutorizador
    // strips again.
    std::string sigla = linha->GetWS(GetTipoWS(Config, Tipo));
    // These authorities kept a separate service for layout 3.10.
    if ((sigla == "SP" || sigla == "PR" || sigla == "BA") && Config->GetVersaoNFe() == ve310)
        sigla += "3";
    return sigla;
}

bool TNFeUtilHelper::ExtrairEventoCancelamento(const std::string& Retorno, const std::string& Chave,
                                               int Ambiente, std::string& XmlEvento, std::string& NProt,
                                               std::string& DhRegEvento, std::string& Motivo) {
    // The outputs are cleared on entry and again on every failing exit, so a false return leaves
    // only Motivo filled.
    XmlEvento.clear();
    NProt.clear();
    DhRegEvento.clear();
    Motivo.clear();
    try {
        pugi::xml_document resposta;
        if (!resposta.load_buffer(Retorno.data(), Retorno.size())) {
            Motivo = "resposta ilegível";
            return false;
        }
        const pugi::xml_node raiz = resposta.document_element();
        const std::string ambiente = std::to_string(Ambiente);
        // The reply's own chNFe and tpAmb must match before any event is looked at. An empty key,
        // another key or another environment each sets its own reason.
        const std::string chaveResposta = Trim(Filho(raiz, "chNFe").child_value());
        if (chaveResposta.empty())
            Motivo = "resposta sem a chave (chNFe)";
        else if (chaveResposta != Chave)
            Motivo = "resposta de outra chave";
        else if (Trim(Filho(raiz, "tpAmb").child_value()) != ambiente)
            Motivo = MotivoAmbiente(Filho(raiz, "tpAmb").child_value());
        if (!Motivo.empty())
            return false;

        // 110112: NFC-e cancellation by substitution.
        const Leitura leitura = ParaCadaEvento(
            Retorno, {"110111", "110112"}, [&](const std::string& xml, const pugi::xml_node& proc) {
                const std::string motivo = MotivoEventoRecusado(proc, Chave, ambiente);
                if (!motivo.empty()) {
                    // Only the first refusal reason is kept. If a later event is accepted and the
                    // reply's cStat holds, Motivo is cleared.
                    if (Motivo.empty())
                        Motivo = motivo;
                    return false;
                }
                const pugi::xml_node inf = Caminho(proc, {"retEvento", "infEvento"});
                NProt = Trim(Filho(inf, "nProt").child_value());
                DhRegEvento = Trim(Filho(inf, "dhRegEvento").child_value());
                XmlEvento = DeclaracaoXml + xml;
                return true;
            });
        if (leitura == Leitura::Ilegivel) {
            Motivo = "resposta ilegível";
        } else if (leitura == Leitura::SemEvento) {
            if (Motivo.empty())
                Motivo = SemEventoCancelamento;
        } else {
            // A registered event alone is not enough: the authority must hold the document cancelled.
            const std::string cStat = Trim(Filho(raiz, "cStat").child_value());
            // Even with an accepted event, any other root cStat makes the call return false with
            // the outputs cleared.
            if (cStat == "101" || cStat == "151" || cStat == "155") {
                Motivo.clear();
                return true;
            }
            Motivo = "a SEFAZ não dá a nota como cancelada";
        }
    } catch (const std::exception&) {
        Motivo = "resposta ilegível";
    }
    XmlEvento.clear();
    NProt.clear();
    DhRegEvento.clear();
    return false;
}

bool TNFeUtilHelper::ExtrairEvento(const std::string& Retorno, const std::vector<std::string>& TiposEvento,
                                   std::string& XmlEvento, std::string& NProt, std::string& DhRegEvento) {
    XmlEvento.clear();
    NProt.clear();
    DhRegEvento.clear();
    try {
        const Leitura leitura =
            ParaCadaEvento(Retorno, TiposEvento, [&](const std::string& xml, const pugi::xml_node& proc) {
                const pugi::xml_node inf = Caminho(proc, {"retEvento", "infEvento"});
                // The first event of a listed type is taken with no check of key, environment or
                // cStat, and nProt and dhRegEvento are kept untrimmed.
                NProt = Filho(inf, "nProt").child_value();
                DhRegEvento = Filho(inf, "dhRegEvento").child_value();
                XmlEvento = DeclaracaoXml + xml;
                return true;
            });
        if (leitura == Leitura::Aceito)
            return true;
    } catch (const std::exception&) {
    }
    XmlEvento.clear();
    NProt.clear();
    DhRegEvento.clear();
    return false;
}

bool TNFeUtilHelper::LerCancelamento(const std::string& Resposta, int StatusResposta,
                                     const std::string& Mensagem, const std::string& Chave, int Ambiente,
                                     std::string& Protocolo, std::string& DataHoraEvento,
                                     std::string& XmlEvento, int& Status, std::string& Retorno) {
    std::string xml, nProt, dhRegEvento, motivo;
    // Status is always copied from StatusResposta. On failure, Retorno gets the reason rather than
    // Mensagem, and Protocolo and DataHoraEvento are left as they were.
    Status = StatusResposta;
    if (!ExtrairEventoCancelamento(Resposta, Chave, Ambiente, xml, nProt, dhRegEvento, motivo)) {
        XmlEvento.clear();
        Retorno = motivo;
        return false;
    }
    Protocolo = nProt;
    DataHoraEvento = dhRegEvento;
    Retorno = Mensagem;
    XmlEvento = xml;
    return true;
}

TDateTime TNFeUtilHelper::ConverterDataHora(const std::string& Texto) {
    try {
        // Text that fails to convert yields a default TDateTime instead of an exception.
        return TDateTimeUTC::DataHoraDeTexto(Texto);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace trondel
