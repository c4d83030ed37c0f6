/*
 * Builds and reads the exchanges with the national distribution service and the recipient's
 * acknowledgment event. Requests are assembled as text with escaped values, checked against their
 * schema and posted through TClienteSoap to the URL TEnderecos gives for authority "AN" and model
 * 55. The reply is parsed whole: each docZip is Base64-decoded, gunzipped under a size bound and
 * kept with its NSU and schema. LeDadosDfe then pulls key, issuer, date, value and situation out
 * of one unpacked document according to its kind, never throwing. Ciencia builds the 210210 event,
 * signs and validates it, sends it and reads the reply with the shared event reader.
 */
#include "sefaz/DistribuicaoDFe.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <zlib.h>

#include "framework/BaseHelper.h"
#include "sefaz/ComponenteInterno.h"
#include "sefaz/Enderecos.h"

namespace trondel {

namespace {

using namespace componente;

const char* const kDistribuicao = "NFeDistribuicaoDFe";
const char* const kMetodoDistribuicao = "nfeDistDFeInteresse";
const char* const kEvento = "NFeRecepcaoEvento4";

// Zero-padded to the 15-digit NSU width: 42 becomes 000000000000042. The buffer fits the 20 digits
// of the largest uint64_t plus NUL, so snprintf never cuts a value.
std::string Nsu15(uint64_t nsu) {
    char texto[24];
    std::snprintf(texto, sizeof texto, "%015llu", static_cast<unsigned long long>(nsu));
    return texto;
}

// Up to 15 digits, as the schema writes an NSU; false otherwise.
bool LeNsu(const std::string& texto, uint64_t& nsu) {
    // Length is checked before stoull, so at most 999999999999999 is parsed and it cannot
    // overflow; empty text is refused instead of being read as 0.
    if (texto.empty() || texto.size() > 15 || !Digitos(texto, texto.size()))
        return false;
    nsu = std::stoull(texto);
    return true;
}

// grupo goes in unescaped, so callers pass ready markup with their own values escaped; every
// request is validated before it is returned, so a value the schema refuses raises here instead of
// being sent.
std::string Pedido(int ambiente, const std::string& ufAutor, const std::string& cnpj,
                   const std::string& grupo) {
    const std::string pedido = std::string("<distDFeInt xmlns=\"") + kNFe + "\" versao=\"1.01\"><tpAmb>" +
                               std::to_string(ambiente) + "</tpAmb><cUFAutor>" +
                               TBaseHelper::EscapeXML(ufAutor) + "</cUFAutor><CNPJ>" +
                               TBaseHelper::EscapeXML(cnpj) + "</CNPJ>" + grupo + "</distDFeInt>";
    ValidaPedido(pedido, "distDFeInt_v1.01.xsd", "distDFeInt");
    return pedido;
}

std::string TextoFilho(pugi::xml_node no, const char* nome) {
    return FilhoLocal(no, nome).text().get();
}

// The first descendant of that local name, in document order; walks without recursion.
pugi::xml_node Descendente(pugi::xml_node raiz, const char* nome) {
    // Depth-first pre-order: go down to a first child when there is one, else climb until an
    // ancestor has a next sibling, stopping on the way back to raiz. raiz itself is never tested,
    // and a null raiz gives an empty node.
    for (auto no = raiz.first_child(); no;) {
        if (no.type() == pugi::node_element && Local(no.name()) == nome)
            return no;
        if (no.first_child()) {
            no = no.first_child();
            continue;
        }
        while (no && !no.next_sibling() && no != raiz)
            no = no.parent();
        if (!no || no == raiz)
            break;
        no = no.next_sibling();
    }
    return {};
}

// 100 and 150 map to 'A'; 110 and 301 to 303 map to 'D'; any other text, including the empty text
// of a missing infProt, maps to 0.
char SituacaoDoStatus(const std::string& cStat) {
    if (cStat == "100" || cStat == "150")
        return 'A';
    if (cStat == "110" || cStat == "301" || cStat == "302" || cStat == "303")
        return 'D';
    return 0;
}

} // namespace

// Only the text before the first underscore counts, so "procEventoNFe_v1.00.xsd" gives Evento
// whatever its version; text without an underscore is compared whole.
TTipoDfe TipoDfe(const std::string& esquema) {
    const std::string nome = esquema.substr(0, esquema.find('_'));
    if (nome == "resNFe")
        return TTipoDfe::ResumoNFe;
    if (nome == "procNFe")
        return TTipoDfe::NFe;
    if (nome == "resEvento")
        return TTipoDfe::ResumoEvento;
    if (nome == "procEventoNFe")
        return TTipoDfe::Evento;
    return TTipoDfe::Desconhecido;
}

std::string PedidoDistribuicaoNsu(int ambiente, const std::string& ufAutor, const std::string& cnpj,
                                  uint64_t ultNsu) {
    return Pedido(ambiente, ufAutor, cnpj, "<distNSU><ultNSU>" + Nsu15(ultNsu) + "</ultNSU></distNSU>");
}

std::string PedidoDistribuicaoChave(int ambiente, const std::string& ufAutor, const std::string& cnpj,
                                    const std::string& chave) {
    return Pedido(ambiente, ufAutor, cnpj,
                  "<consChNFe><chNFe>" + TBaseHelper::EscapeXML(chave) + "</chNFe></consChNFe>");
}

bool Descompacta(const std::string& gzip, std::string& bytes, std::size_t limite) {
    bytes.clear();
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) // gzip only, not zlib or raw
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    z.avail_in = static_cast<uInt>(gzip.size());
    // Output passes through a 16 KiB block that is appended after each inflate call, so bytes
    // grows only with the real output.
    char bloco[16384];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(bloco);
        z.avail_out = sizeof bloco;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END)
            break;
        bytes.append(bloco, sizeof bloco - z.avail_out);
        // The bound is checked after the append, so bytes may pass limite by up to one block
        // before the loop stops; inteiro then refuses the result.
        if (bytes.size() > limite)
            break;
        if (r == Z_OK && z.avail_in == 0 && z.avail_out != 0)
            break; // cut short: no more input and no end
    }
    // One member, all of it: bytes after its end are no part of a document.
    const bool inteiro = r == Z_STREAM_END && z.avail_in == 0 && bytes.size() <= limite;
    inflateEnd(&z);
    // On any failure bytes is emptied, so a caller never keeps a partial document.
    if (!inteiro)
        bytes.clear();
    return inteiro;
}

TRetornoDistribuicao LeRetornoDistribuicao(const std::string& documento, const std::string& url) {
    const std::string onde = " (" + url + ")";
    pugi::xml_document doc;
    // Throws 5017 unless the root is retDistDFeInt; StatusDe next requires a cStat, so a reply
    // without one never reaches the docZip loop.
    const auto ret = RaizDoRetorno(doc, documento, "retDistDFeInt", url);
    TRetornoDistribuicao r;
    r.Status = StatusDe(ret, "retDistDFeInt", url, r.Motivo);
    const auto ilegivel = [&](const std::string& oque) {
        return EComponenteFiscal("A resposta da SEFAZ à distribuição " + oque + onde,
                                 EComponenteFiscal::kRespostaIlegivel);
    };
    const std::string ult = TextoFilho(ret, "ultNSU"), max = TextoFilho(ret, "maxNSU");
    if ((!ult.empty() && !LeNsu(ult, r.UltNsu)) || (!max.empty() && !LeNsu(max, r.MaxNsu)))
        throw ilegivel("traz um NSU inválido");
    // Without loteDistDFeInt the child range is empty, so a reply with no documents returns none
    // without error; children that are not docZip elements are skipped.
    for (auto zip : FilhoLocal(ret, "loteDistDFeInt").children()) {
        if (zip.type() != pugi::node_element || Local(zip.name()) != "docZip")
            continue;
        TDocumentoDfe d;
        if (!LeNsu(zip.attribute("NSU").value(), d.Nsu))
            throw ilegivel("traz um documento sem NSU válido");
        d.Esquema = zip.attribute("schema").value();
        std::string compactado;
        // The default bound kTamanhoMaximoDfe applies, so a docZip unpacking to more than 8 MiB is
        // reported as unreadable.
        if (!DecodificaBase64(zip.text().get(), compactado) || !Descompacta(compactado, d.Xml))
            throw ilegivel("traz um documento ilegível (NSU " + Nsu15(d.Nsu) + ")");
        r.Documentos.push_back(std::move(d));
    }
    return r;
}

TDadosDfe LeDadosDfe(const TDocumentoDfe& documento) {
    TDadosDfe dados;
    pugi::xml_document doc;
    // Same bound as Descompacta; oversized or malformed XML returns the empty TDadosDfe.
    if (documento.Xml.size() > kTamanhoMaximoDfe ||
        !doc.load_buffer(documento.Xml.data(), documento.Xml.size(), pugi::parse_default,
                         pugi::encoding_utf8))
        return dados;
    const auto raiz = doc.document_element();
    switch (TipoDfe(documento.Esquema)) {
    case TTipoDfe::ResumoNFe: {
        dados.Chave = TextoFilho(raiz, "chNFe");
        dados.CnpjEmitente = TextoFilho(raiz, "CNPJ");
        if (dados.CnpjEmitente.empty())
            dados.CnpjEmitente = TextoFilho(raiz, "CPF");
        dados.NomeEmitente = TextoFilho(raiz, "xNome");
        dados.DataEmissao = TextoFilho(raiz, "dhEmi");
        dados.Valor = TextoFilho(raiz, "vNF");
        const std::string situacao = TextoFilho(raiz, "cSitNFe");
        dados.Situacao = situacao == "1" ? 'A' : situacao == "2" ? 'D' : situacao == "3" ? 'C' : 0;
        break;
    }
    case TTipoDfe::NFe: {
        const auto inf = Descendente(raiz, "infNFe");
        std::string id = inf.attribute("Id").value();
        // An Id of "NFe" followed by the key gives the key; without that prefix the key comes from
        // infProt's chNFe.
        dados.Chave =
            id.rfind("NFe", 0) == 0 ? id.substr(3) : TextoFilho(Descendente(raiz, "infProt"), "chNFe");
        const auto emit = FilhoLocal(inf, "emit");
        dados.CnpjEmitente = TextoFilho(emit, "CNPJ");
        if (dados.CnpjEmitente.empty())
            dados.CnpjEmitente = TextoFilho(emit, "CPF");
        dados.NomeEmitente = TextoFilho(emit, "xNome");
        dados.DataEmissao = TextoFilho(FilhoLocal(inf, "ide"), "dhEmi");
        dados.Valor = TextoFilho(FilhoLocal(FilhoLocal(inf, "total"), "ICMSTot"), "vNF");
        dados.Situacao = SituacaoDoStatus(TextoFilho(Descendente(raiz, "infProt"), "cStat"));
        break;
    }
    case TTipoDfe::ResumoEvento:
    case TTipoDfe::Evento: {
        // A full event carries its fields under infEvento, a summary carries them on its root.
        const auto inf =
            TipoDfe(documento.Esquema) == TTipoDfe::Evento ? Descendente(raiz, "infEvento") : raiz;
        dados.Chave = TextoFilho(inf, "chNFe");
        dados.CnpjEmitente = TextoFilho(inf, "CNPJ");
        dados.DataEmissao = TextoFilho(inf, "dhEvento");
        dados.TipoEvento = TextoFilho(inf, "tpEvento");
        if (dados.TipoEvento == "110111" || dados.TipoEvento == "110112")
            dados.Situacao = 'C';
        break;
    }
    case TTipoDfe::Desconhecido:
        break;
    }
    return dados;
}

std::string EventoCiencia(int ambiente, const std::string& cnpj, const std::string& chave,
                          const std::string& dataHoraEvento, const std::string& idLote) {
    // The Id is "ID", the event type 210210, the key and the sequence 01, matching tpEvento and
    // nSeqEvento below; idLote goes in unescaped.
    return std::string("<envEvento xmlns=\"") + kNFe + "\" versao=\"1.00\"><idLote>" + idLote +
           "</idLote><evento versao=\"1.00\"><infEvento Id=\"ID210210" + TBaseHelper::EscapeXML(chave) +
           "01\"><cOrgao>91</cOrgao><tpAmb>" + std::to_string(ambiente) + "</tpAmb><CNPJ>" +
           TBaseHelper::EscapeXML(cnpj) + "</CNPJ><chNFe>" + TBaseHelper::EscapeXML(chave) +
           "</chNFe><dhEvento>" + TBaseHelper::EscapeXML(dataHoraEvento) +
           "</dhEvento><tpEvento>210210</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
           "<detEvento versao=\"1.00\"><descEvento>Ciencia da Operacao</descEvento></detEvento>"
           "</infEvento></evento></envEvento>";
}

std::string DataHoraEventoAgora() {
    // Brasília time whatever the machine's zone: the instant is what counts, and the schema takes
    // only the Brazilian offsets.
    const std::time_t t =
        std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) - std::time_t(3 * 3600);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    char texto[40];
    std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%S-03:00", &tm);
    return texto;
}

TDistribuicaoDFe::TDistribuicaoDFe(int ambiente, std::string certificado)
    : FAmbiente(ambiente), FCertificado(std::move(certificado)) {
    ValidaAmbiente(ambiente);
}

TRetornoDistribuicao TDistribuicaoDFe::Chama(const std::string& pedido) const {
    // Always authority "AN" and model 55 whatever the branch's state; ufAutor appears only inside
    // the request.
    const std::string url = TEnderecos::Url("AN", "55", FAmbiente, kDistribuicao);
    TFormaSoap forma;
    forma.Operacao = kMetodoDistribuicao;
    forma.Retorno = {"nfeDistDFeInteresseResponse", "nfeDistDFeInteresseResult"};
    const std::string documento =
        TClienteSoap(TConfigSoap::DoIni())
            .Chama(url, kDistribuicao, kMetodoDistribuicao, pedido, LerCertificado(FCertificado), forma);
    return LeRetornoDistribuicao(documento, url);
}

TRetornoDistribuicao TDistribuicaoDFe::PorNsu(const std::string& ufAutor, const std::string& cnpj,
                                              uint64_t ultNsu) const {
    return Chama(PedidoDistribuicaoNsu(FAmbiente, ufAutor, cnpj, ultNsu));
}

TRetornoDistribuicao TDistribuicaoDFe::PorChave(const std::string& ufAutor, const std::string& cnpj,
                                                const std::string& chave) const {
    return Chama(PedidoDistribuicaoChave(FAmbiente, ufAutor, cnpj, chave));
}

TDistribuicaoDFe::TRetornoCiencia TDistribuicaoDFe::Ciencia(const std::string& cnpj,
                                                            const std::string& chave) const {
    // Checked before signing or sending, so a malformed key raises kNaoEnviado and nothing reaches
    // the authority.
    if (!Digitos(chave, 44))
        throw EComponenteFiscal("Chave de acesso inválida: \"" + chave + "\"",
                                EComponenteFiscal::kNaoEnviado);
    const std::string url = TEnderecos::Url("AN", "55", FAmbiente, kEvento);
    const std::string evento =
        Assinado(EventoCiencia(FAmbiente, cnpj, chave, DataHoraEventoAgora(), NovoIdLote()), "infEvento",
                 FCertificado);
    ValidaPedido(evento, "envConfRecebto_v1.00.xsd", "envEvento");
    const std::string resposta = Envia(url, kEvento, "nfeRecepcaoEvento", evento, FCertificado);
    TRetornoCiencia r;
    std::string dataHora;
    r.Status = LeRetornoEvento(evento, resposta, url, r.Motivo, r.Protocolo, dataHora, r.XmlEvento);
    return r;
}

} // namespace trondel
