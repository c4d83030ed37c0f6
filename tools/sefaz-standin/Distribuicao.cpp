// NFeDistribuicaoDFe: the documents of DIR/<CNPJ or CPF>/*.xml (DIR from --distribuicao), each
// numbered with the interested party's next NSU the first time a request finds it. An nfeProc goes
// as its summary (resNFe) and an event as its own (resEvento) until the interested party registers a
// Ciência da Operação of the key; then the nfeProc goes whole, once, and the key's later events too.
#include "Documento.h"
#include "Servicos.h"

#include <openssl/evp.h>
#include <strings.h>
#include <zlib.h>

#include "sefaz/esquemas/ValidacaoXml.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace standin {

namespace {

constexpr const char* kNsSoap12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kNsWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe";
// what the export checks of a stored document; larger files are not distributed
constexpr uintmax_t kMaxDocumento = 8 * 1024 * 1024;
constexpr int kLotePadrao = 50, kLoteMaximo = 50; // the reply's schema takes 50 docZip at most
constexpr int kEsperaPadrao = 3600;

const char* const kEsquemaResNFe = "resNFe_v1.01.xsd";
const char* const kEsquemaProcNFe = "procNFe_v4.00.xsd";
const char* const kEsquemaResEvento = "resEvento_v1.01.xsd";
const char* const kEsquemaProcEvento = "procEventoNFe_v1.00.xsd";

struct Entrada {
    unsigned long long nsu = 0;
    std::string chave;
    bool nota = false; // the NF-e itself (resNFe or procNFe), which consChNFe answers with
    const char* esquema = "";
    std::string docZip; // Base64 of the gzip of the document
};

// What one interested CNPJ or CPF was given in this run.
struct Interessado {
    std::set<std::string> vistos;                 // file names already numbered
    std::map<std::string, std::string> recusados; // file name -> the bytes refused, told once
    std::set<std::string> canceladas;             // keys with a cancellation in the folder
    std::map<std::string, std::string> notas;     // key -> its nfeProc, without XML declaration
    std::set<std::string> ciencias;               // keys of its Ciência da Operação
    std::vector<Entrada> entradas;                // in NSU order
    std::optional<std::chrono::steady_clock::time_point> ultimo137;

    unsigned long long MaxNsu() const { return entradas.empty() ? 0 : entradas.back().nsu; }
};

std::mutex gDistribuicao; // guards everything below; requests run on threads
std::map<std::string, Interessado> gInteressados;

std::string Nsu(unsigned long long n) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%015llu", n);
    return buf;
}

bool SoDigitos(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// A whole number from a file of DIR, else the default.
int NumeroDe(const fs::path& arquivo, int padrao) {
    auto texto = LerArquivo(arquivo);
    if (!texto)
        return padrao;
    try {
        return std::stoi(*texto);
    } catch (const std::exception&) {
        return padrao;
    }
}

std::string Gzip(const std::string& bytes) {
    z_stream z{};
    // 16 + MAX_WBITS: a gzip member (RFC 1952), as the authority compresses docZip
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string saida(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    int r = deflate(&z, Z_FINISH);
    saida.resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END ? saida : std::string();
}

std::string Base64(const std::string& bytes) {
    std::string saida(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    saida.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return saida;
}

// A document as it goes inside docZip: without its XML declaration (and a BOM before it).
std::string SemDeclaracao(std::string xml) {
    if (xml.rfind("\xEF\xBB\xBF", 0) == 0)
        xml.erase(0, 3);
    if (xml.rfind("<?xml", 0) == 0)
        if (const auto fim = xml.find("?>"); fim != std::string::npos) {
            const auto resto = xml.find_first_not_of(" \r\n\t", fim + 2);
            xml.erase(0, resto == std::string::npos ? xml.size() : resto);
        }
    return xml;
}

std::string Tag(const char* nome, const std::string& texto) {
    return std::string("<") + nome + ">" + Escapar(texto) + "</" + nome + ">";
}

// CNPJ or CPF, whichever the element holds.
std::string CnpjOuCpf(xmlNodePtr pai) {
    if (xmlNodePtr cnpj = Filho(pai, "CNPJ"))
        return Tag("CNPJ", Texto(cnpj));
    return Tag("CPF", TextoDe(pai, "CPF"));
}

std::string ResNFe(xmlNodePtr nfeProc, const std::string& chave, bool cancelada) {
    xmlNodePtr inf = Filho(Filho(nfeProc, "NFe"), "infNFe");
    xmlNodePtr ide = Filho(inf, "ide"), emit = Filho(inf, "emit");
    xmlNodePtr prot = Filho(Filho(nfeProc, "protNFe"), "infProt");
    std::string s = std::string("<resNFe xmlns=\"") + kNsNFe + "\" versao=\"1.01\">" + Tag("chNFe", chave) +
                    CnpjOuCpf(emit) + Tag("xNome", TextoDe(emit, "xNome")) + Tag("IE", TextoDe(emit, "IE")) +
                    Tag("dhEmi", TextoDe(ide, "dhEmi")) + Tag("tpNF", TextoDe(ide, "tpNF")) +
                    Tag("vNF", TextoDe(Filho(Filho(inf, "total"), "ICMSTot"), "vNF"));
    if (xmlNodePtr digVal = Filho(prot, "digVal"))
        s += Tag("digVal", Texto(digVal));
    return s + Tag("dhRecbto", TextoDe(prot, "dhRecbto")) + Tag("nProt", TextoDe(prot, "nProt")) +
           Tag("cSitNFe", cancelada ? "3" : "1") + "</resNFe>";
}

std::string ResEvento(xmlNodePtr procEvento) {
    xmlNodePtr inf = Filho(Filho(procEvento, "evento"), "infEvento");
    xmlNodePtr ret = Filho(Filho(procEvento, "retEvento"), "infEvento");
    std::string xEvento = TextoDe(ret, "xEvento");
    if (xEvento.empty())
        xEvento = TextoDe(Filho(inf, "detEvento"), "descEvento");
    return std::string("<resEvento xmlns=\"") + kNsNFe + "\" versao=\"1.01\">" +
           Tag("cOrgao", TextoDe(inf, "cOrgao")) + CnpjOuCpf(inf) + Tag("chNFe", TextoDe(inf, "chNFe")) +
           Tag("dhEvento", TextoDe(inf, "dhEvento")) + Tag("tpEvento", TextoDe(inf, "tpEvento")) +
           Tag("nSeqEvento", TextoDe(inf, "nSeqEvento")) + Tag("xEvento", xEvento) +
           Tag("dhRecbto", TextoDe(ret, "dhRegEvento")) + Tag("nProt", TextoDe(ret, "nProt")) +
           "</resEvento>";
}

// One file of the folder, read.
struct Lido {
    std::string nome, original, bytes; // bytes: the original without XML declaration
    Doc doc;
    bool nota = false; // nfeProc; else procEventoNFe
    std::string chave, tpEvento;
};

// Reads a file not numbered yet; nothing (and the reason in `erro`) when it is no document to give.
std::optional<Lido> Ler(const fs::path& caminho, const std::string& bytes, std::string& erro) {
    Lido l;
    l.nome = caminho.filename().string();
    l.doc = LerXml(bytes);
    xmlNodePtr raiz = l.doc ? xmlDocGetRootElement(l.doc.get()) : nullptr;
    if (!raiz) {
        erro = "no well-formed XML";
        return std::nullopt;
    }
    // the declaration goes, so what stays must read as UTF-8 without it
    const char* codificacao = reinterpret_cast<const char*>(l.doc->encoding);
    if (codificacao && strcasecmp(codificacao, "UTF-8") != 0) {
        erro = std::string("encoded in ") + codificacao + ", not UTF-8";
        return std::nullopt;
    }
    const std::string nome = reinterpret_cast<const char*>(raiz->name);
    if (nome == "nfeProc") {
        l.nota = true;
        std::string id = Atributo(Filho(Filho(raiz, "NFe"), "infNFe"), "Id");
        l.chave = id.rfind("NFe", 0) == 0 ? id.substr(3)
                                          : TextoDe(Filho(Filho(raiz, "protNFe"), "infProt"), "chNFe");
    } else if (nome == "procEventoNFe") {
        xmlNodePtr inf = Filho(Filho(raiz, "evento"), "infEvento");
        l.chave = TextoDe(inf, "chNFe");
        l.tpEvento = TextoDe(inf, "tpEvento");
    } else {
        erro = "neither nfeProc nor procEventoNFe";
        return std::nullopt;
    }
    if (l.chave.size() != 44 || !SoDigitos(l.chave)) {
        erro = "no access key";
        return std::nullopt;
    }
    l.original = bytes;
    l.bytes = SemDeclaracao(bytes);
    return l;
}

void Acrescentar(Interessado& i, const std::string& chave, bool nota, const char* esquema,
                 const std::string& documento) {
    Entrada e;
    e.nsu = i.MaxNsu() + 1;
    e.chave = chave;
    e.nota = nota;
    e.esquema = esquema;
    e.docZip = Base64(Gzip(documento));
    i.entradas.push_back(std::move(e));
}

// What the folder holds that the interested party was not given a number for yet, in file-name order.
void Examinar(const Contexto& ctx, const std::string& interessado, Interessado& i) {
    std::error_code ec;
    std::vector<fs::path> arquivos;
    for (fs::directory_iterator it(fs::path(ctx.distribuicao) / interessado, ec), fim; !ec && it != fim;
         it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        // dot files are the writers' temporary names
        if (nome.empty() || nome[0] == '.' || it->path().extension() != ".xml" || i.vistos.count(nome))
            continue;
        std::error_code ecArquivo;
        if (it->is_regular_file(ecArquivo))
            arquivos.push_back(it->path());
    }
    std::sort(arquivos.begin(), arquivos.end());

    std::vector<Lido> novos;
    for (const auto& caminho : arquivos) {
        const std::string nome = caminho.filename().string();
        std::error_code ecTamanho;
        if (fs::file_size(caminho, ecTamanho) > kMaxDocumento || ecTamanho)
            continue;
        auto bytes = LerArquivo(caminho);
        if (!bytes)
            continue;
        auto recusado = i.recusados.find(nome);
        if (recusado != i.recusados.end() && recusado->second == *bytes)
            continue;
        std::string erro;
        if (auto l = Ler(caminho, *bytes, erro)) {
            novos.push_back(std::move(*l));
        } else {
            std::fprintf(stderr, "trondel-sefaz-standin: NFeDistribuicaoDFe: %s not distributed: %s\n",
                         caminho.string().c_str(), erro.c_str());
            i.recusados[nome] = *bytes;
        }
    }
    // a summary made now tells a cancellation anywhere in the folder, also one further on
    for (const Lido& l : novos)
        if (!l.nota && l.tpEvento == "110111")
            i.canceladas.insert(l.chave);

    for (const Lido& l : novos) {
        const bool inteiro = i.ciencias.count(l.chave) > 0;
        xmlNodePtr raiz = xmlDocGetRootElement(l.doc.get());
        std::string resumo;
        if (!inteiro) {
            resumo = l.nota ? ResNFe(raiz, l.chave, i.canceladas.count(l.chave) > 0) : ResEvento(raiz);
            std::string erros = trondel::ErrosEsquema(resumo, l.nota ? kEsquemaResNFe : kEsquemaResEvento);
            if (!erros.empty()) {
                std::fprintf(stderr,
                             "trondel-sefaz-standin: NFeDistribuicaoDFe: the summary of %s is off its "
                             "schema, not distributed:\n%s\n",
                             l.nome.c_str(), erros.c_str());
                i.recusados[l.nome] = l.original;
                continue;
            }
        }
        if (l.nota)
            i.notas[l.chave] = l.bytes;
        const char* esquema = l.nota ? (inteiro ? kEsquemaProcNFe : kEsquemaResNFe)
                                     : (inteiro ? kEsquemaProcEvento : kEsquemaResEvento);
        Acrescentar(i, l.chave, l.nota, esquema, inteiro ? l.bytes : resumo);
        i.vistos.insert(l.nome);
        i.recusados.erase(l.nome);
    }
}

std::string Resposta(const Contexto& ctx, const char* cStat, const std::string& xMotivo,
                     unsigned long long ultNSU, unsigned long long maxNSU,
                     const std::vector<const Entrada*>& entradas = {}) {
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" +
                    std::string(kNsSoap12) + "\"><soap:Body><nfeDistDFeInteresseResponse xmlns=\"" + kNsWsdl +
                    "\"><nfeDistDFeInteresseResult><retDistDFeInt xmlns=\"" + kNsNFe +
                    "\" versao=\"1.01\"><tpAmb>" + std::to_string(ctx.ambiente) + "</tpAmb><verAplic>" +
                    kVerAplic + "</verAplic><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo +
                    "</xMotivo><dhResp>" + DataHora() + "</dhResp><ultNSU>" + Nsu(ultNSU) +
                    "</ultNSU><maxNSU>" + Nsu(maxNSU) + "</maxNSU>";
    if (!entradas.empty()) {
        s += "<loteDistDFeInt>";
        for (const Entrada* e : entradas)
            s += "<docZip NSU=\"" + Nsu(e->nsu) + "\" schema=\"" + e->esquema + "\">" + e->docZip +
                 "</docZip>";
        s += "</loteDistDFeInt>";
    }
    return s + "</retDistDFeInt></nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse></soap:Body>"
               "</soap:Envelope>";
}

bool Elemento(xmlNodePtr no, const char* nome, const char* ns) {
    return no && no->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(no->name), nome) == 0 && no->ns &&
           std::strcmp(reinterpret_cast<const char*>(no->ns->href), ns) == 0;
}

xmlNodePtr PrimeiroElemento(xmlNodePtr pai) {
    xmlNodePtr n = pai ? pai->children : nullptr;
    while (n && n->type != XML_ELEMENT_NODE)
        n = n->next;
    return n;
}

// Envelope/Body/nfeDistDFeInteresse/nfeDadosMsg/<document>, in the namespaces of the real service.
bool FormaSoap(const std::string& corpo) {
    Doc doc = LerXml(corpo);
    xmlNodePtr envelope = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!Elemento(envelope, "Envelope", kNsSoap12))
        return false;
    xmlNodePtr corpoSoap = nullptr;
    for (xmlNodePtr n = envelope->children; n; n = n->next)
        if (Elemento(n, "Body", kNsSoap12))
            corpoSoap = n;
    xmlNodePtr operacao = PrimeiroElemento(corpoSoap);
    xmlNodePtr dados = PrimeiroElemento(operacao);
    return Elemento(operacao, "nfeDistDFeInteresse", kNsWsdl) && Elemento(dados, "nfeDadosMsg", kNsWsdl) &&
           PrimeiroElemento(dados);
}

} // namespace

std::string Distribuicao(const std::string& corpo, const Contexto& ctx) {
    auto m = FormaSoap(corpo) ? MensagemDoCorpo(corpo) : std::nullopt;
    std::string erros = m ? trondel::ErrosEsquema(m->texto, "distDFeInt_v1.01.xsd")
                          : "sem Envelope/Body/nfeDistDFeInteresse/nfeDadosMsg/distDFeInt";
    if (!erros.empty()) {
        std::fprintf(stderr, "trondel-sefaz-standin: NFeDistribuicaoDFe fora do esquema:\n%s\n",
                     erros.c_str());
        return Resposta(ctx, "215", "Rejeição: Falha no schema XML", 0, 0);
    }
    xmlNodePtr raiz = m->Raiz();
    if (TextoDe(raiz, "tpAmb") != std::to_string(ctx.ambiente))
        return Resposta(ctx, "252", "Rejeição: Ambiente informado diverge do Ambiente de recebimento", 0, 0);
    std::string interessado = TextoDe(raiz, "CNPJ");
    if (interessado.empty())
        interessado = TextoDe(raiz, "CPF");
    if (!SoDigitos(interessado)) // the schema said so; it names a folder
        return Resposta(ctx, "215", "Rejeição: Falha no schema XML", 0, 0);

    std::lock_guard lock(gDistribuicao);
    Interessado& i = gInteressados[interessado];
    Examinar(ctx, interessado, i);
    const unsigned long long maximo = i.MaxNsu();
    const char* const kNenhum = "Nenhum documento localizado";
    const char* const kLocalizados = "Documento(s) localizado(s)";

    if (xmlNodePtr dist = Filho(raiz, "distNSU")) {
        const auto agora = std::chrono::steady_clock::now();
        const int espera = NumeroDe(fs::path(ctx.distribuicao) / "espera", kEsperaPadrao);
        if (i.ultimo137 && agora - *i.ultimo137 < std::chrono::seconds(espera))
            return Resposta(
                ctx, "656",
                "Rejeição: Consumo Indevido (Deve ser aguardado 1 hora para efetuar nova solicitação "
                "caso não existam mais documentos a serem pesquisados. Tente após 1 hora)",
                maximo, maximo);
        const unsigned long long ult = std::stoull(TextoDe(dist, "ultNSU"));
        const int lote =
            std::clamp(NumeroDe(fs::path(ctx.distribuicao) / "lote", kLotePadrao), 1, kLoteMaximo);
        std::vector<const Entrada*> dados;
        for (const Entrada& e : i.entradas)
            if (e.nsu > ult && dados.size() < static_cast<size_t>(lote))
                dados.push_back(&e);
        if (dados.empty()) {
            i.ultimo137 = agora;
            return Resposta(ctx, "137", kNenhum, maximo, maximo);
        }
        return Resposta(ctx, "138", kLocalizados, dados.back()->nsu, maximo, dados);
    }
    const Entrada* achada = nullptr;
    if (xmlNodePtr cons = Filho(raiz, "consNSU")) {
        const unsigned long long nsu = std::stoull(TextoDe(cons, "NSU"));
        for (const Entrada& e : i.entradas)
            if (e.nsu == nsu)
                achada = &e;
    } else {
        const std::string chave = TextoDe(Filho(raiz, "consChNFe"), "chNFe");
        for (const Entrada& e : i.entradas)
            if (e.nota && e.chave == chave)
                achada = &e;
    }
    if (!achada)
        return Resposta(ctx, "137", kNenhum, maximo, maximo);
    return Resposta(ctx, "138", kLocalizados, achada->nsu, maximo, {achada});
}

void Ciencia(const Contexto& ctx, const std::string& interessado, const std::string& chave) {
    if (ctx.distribuicao.empty() || !SoDigitos(interessado))
        return;
    std::lock_guard lock(gDistribuicao);
    Interessado& i = gInteressados[interessado];
    // what the folder holds now is numbered first, its summaries before the whole documents
    Examinar(ctx, interessado, i);
    if (!i.ciencias.insert(chave).second)
        return;
    if (auto nota = i.notas.find(chave); nota != i.notas.end())
        Acrescentar(i, chave, true, kEsquemaProcNFe, nota->second);
}

} // namespace standin
