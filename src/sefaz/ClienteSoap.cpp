#include "sefaz/ClienteSoap.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <curl/curl.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <pugixml.hpp>

#include "sefaz/ComponenteFiscal.h"
#include "sefaz/ComponenteInterno.h"
#include "sefaz/Enderecos.h"
#include "framework/TextHelpers.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

const char* const kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
const char* const kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

// ---- namespaces by hand: pugixml keeps qualified names as written

std::string Prefixo(const char* nome) {
    const char* p = std::strchr(nome, ':');
    return p ? std::string(nome, p) : std::string();
}

std::string Local(const char* nome) {
    const char* p = std::strchr(nome, ':');
    return p ? p + 1 : nome;
}

// The URI the prefix ("" for the default namespace) has at node, from its declarations and its ancestors'.
std::string NamespaceEm(pugi::xml_node node, const std::string& prefixo) {
    const std::string atributo = prefixo.empty() ? "xmlns" : "xmlns:" + prefixo;
    for (; node && node.type() == pugi::node_element; node = node.parent())
        if (const auto a = node.attribute(atributo.c_str()))
            return a.value();
    return {};
}

std::string NamespaceDe(pugi::xml_node elemento) {
    return NamespaceEm(elemento, Prefixo(elemento.name()));
}

bool E(pugi::xml_node n, const char* local, const std::string& ns) {
    return n.type() == pugi::node_element && Local(n.name()) == local && NamespaceDe(n) == ns;
}

pugi::xml_node Filho(pugi::xml_node pai, const char* local, const std::string& ns) {
    for (auto n : pai.children())
        if (E(n, local, ns))
            return n;
    return {};
}

pugi::xml_node PrimeiroElemento(pugi::xml_node pai) {
    for (auto n : pai.children())
        if (n.type() == pugi::node_element)
            return n;
    return {};
}

bool Declaracao(const char* nome) {
    return std::strcmp(nome, "xmlns") == 0 || std::strncmp(nome, "xmlns:", 6) == 0;
}

std::string PrefixoDeclarado(const char* nome) {
    return nome[5] == ':' ? nome + 6 : "";
}

// Prefixes used in the subtree whose declaration lies outside it.
void Emprestados(pugi::xml_node n, std::vector<std::string> proprios, std::vector<std::string>& faltam) {
    for (auto a : n.attributes())
        if (Declaracao(a.name()))
            proprios.push_back(PrefixoDeclarado(a.name()));
    auto usa = [&](const std::string& p) {
        if (p != "xml" && std::find(proprios.begin(), proprios.end(), p) == proprios.end() &&
            std::find(faltam.begin(), faltam.end(), p) == faltam.end())
            faltam.push_back(p);
    };
    usa(Prefixo(n.name()));
    for (auto a : n.attributes())
        if (!Declaracao(a.name()) && std::strchr(a.name(), ':'))
            usa(Prefixo(a.name()));
    for (auto c : n.children())
        if (c.type() == pugi::node_element)
            Emprestados(c, proprios, faltam);
}

std::string EscapaAtributo(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
        case '&':
            r += "&amp;";
            break;
        case '<':
            r += "&lt;";
            break;
        case '"':
            r += "&quot;";
            break;
        default:
            r += c;
        }
    }
    return r;
}

// Where the element starting at inicio ('<') ends, one past its '>'. The text is well formed
// (pugixml read it), so tags, comments, CDATA and processing instructions are all there is.
std::size_t FimDoElemento(const std::string& s, std::size_t inicio) {
    int profundidade = 0;
    std::size_t i = inicio;
    auto pula = [&](const char* fim) {
        const auto f = s.find(fim, i);
        if (f == std::string::npos)
            throw std::runtime_error("marcação sem fim");
        i = f + std::strlen(fim);
    };
    while (i < s.size()) {
        if (s[i] != '<') {
            ++i;
        } else if (s.compare(i, 4, "<!--") == 0) {
            pula("-->");
        } else if (s.compare(i, 9, "<![CDATA[") == 0) {
            pula("]]>");
        } else if (s.compare(i, 2, "<?") == 0) {
            pula("?>");
        } else if (s.compare(i, 2, "</") == 0) {
            pula(">");
            if (--profundidade == 0)
                return i;
        } else {
            const std::size_t fim = componente::FimDaMarca(s, i);
            if (fim == std::string::npos)
                break;
            const bool vazio = s[fim - 2] == '/';
            i = fim;
            if (!vazio)
                ++profundidade;
            if (profundidade == 0)
                return i;
        }
    }
    throw std::runtime_error("elemento sem fim");
}

std::string TextoFalha(pugi::xml_node falha, const std::string& ns) {
    if (ns == kSoap12) {
        if (auto razao = Filho(falha, "Reason", ns))
            if (auto texto = Filho(razao, "Text", ns))
                return texto.child_value();
        return {};
    }
    return falha.child("faultstring").child_value();
}

// The fault text of a reply, empty when it holds no fault.
std::string TextoFalhaDe(const std::string& resposta) {
    pugi::xml_document doc;
    if (!doc.load_buffer(resposta.data(), resposta.size(), pugi::parse_default, pugi::encoding_utf8))
        return {};
    const auto envelope = doc.document_element();
    const std::string ns = NamespaceDe(envelope);
    if (const auto falha = Filho(Filho(envelope, "Body", ns), "Fault", ns))
        return TextoFalha(falha, ns);
    return {};
}

// ---- transport

std::once_flag curlIniciado;

void IniciaCurl() {
    std::call_once(curlIniciado, [] {
        CarregaProvedoresOpenSSL();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

std::string LerTudo(const std::string& caminho, bool& ok) {
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream texto;
    ok = in && (texto << in.rdbuf());
    return ok ? texto.str() : std::string();
}

std::string ArquivoCaSistema() {
    if (const char* env = std::getenv(X509_get_default_cert_file_env()); env && *env)
        return env;
    return X509_get_default_cert_file();
}

std::size_t Acumula(char* dados, std::size_t tamanho, std::size_t n, void* destino) {
    static_cast<std::string*>(destino)->append(dados, tamanho * n);
    return tamanho * n;
}

struct LiberaCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberaLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::string ErroTransporte(CURLcode codigo, const std::string& detalhe, const std::string& url) {
    const std::string onde = " (" + url + ")";
    const std::string mais = detalhe.empty() ? "" : ": " + detalhe;
    switch (codigo) {
    case CURLE_OPERATION_TIMEDOUT:
        return "Tempo esgotado esperando a SEFAZ" + onde;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Endereço da SEFAZ não encontrado" + onde;
    case CURLE_COULDNT_CONNECT:
        return "Não foi possível conectar à SEFAZ" + onde + mais;
    case CURLE_PEER_FAILED_VERIFICATION:
        return "O certificado do servidor da SEFAZ não é confiável" + onde + mais +
               " (a cadeia ICP-Brasil é indicada em [sefaz] cadeia_ca)";
    case CURLE_SSL_CERTPROBLEM:
        return "O certificado digital da filial não pôde ser usado (arquivo inválido ou senha incorreta)" +
               onde;
    case CURLE_SSL_CACERT_BADFILE:
        return "A cadeia de certificados confiáveis não pôde ser lida" + onde + mais;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "Endereço da SEFAZ sem HTTPS" + onde;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return "A SEFAZ recusou a conexão segura ou o certificado digital da filial" + onde + mais;
    default:
        return "Falha na comunicação com a SEFAZ" + onde + mais;
    }
}

} // namespace

void CarregaProvedoresOpenSSL() {
    // Unloaded when the program ends, before OpenSSL's own clean-up, so nothing is left behind.
    struct Provedores {
        // Loading one provider by hand turns off the implicit default one, so both are named.
        OSSL_PROVIDER* Padrao = OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER* Legado = OSSL_PROVIDER_load(nullptr, "legacy");
        ~Provedores() {
            if (Legado)
                OSSL_PROVIDER_unload(Legado);
            if (Padrao)
                OSSL_PROVIDER_unload(Padrao);
        }
    };
    static const Provedores provedores;
}

std::string CadeiaConfiavel(const std::string& cadeiaCa, const std::string& ajuste) {
    bool ok = false;
    std::string pem = LerTudo(ArquivoCaSistema(), ok);
    if (!pem.empty() && pem.back() != '\n')
        pem += '\n';
    if (!cadeiaCa.empty()) {
        const std::string onde = " (" + ajuste + " em sistema_vek.ini)";
        const std::string extra = LerTudo(cadeiaCa, ok);
        if (!ok)
            throw std::runtime_error("Não foi possível ler a cadeia de certificados " + cadeiaCa + onde);
        if (extra.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
            throw std::runtime_error("A cadeia de certificados " + cadeiaCa + " não contém certificados PEM" +
                                     onde);
        pem += extra;
    }
    return pem;
}

TConfigSoap TConfigSoap::DoIni() {
    TConfigSoap c;
    c.CadeiaCa = CaminhoConfigSefaz("cadeia_ca");
    const std::string limite = TConfigSistemaVEK::LerString("sefaz", "tempo_limite_s", "");
    char* fim = nullptr;
    const long s = std::strtol(limite.c_str(), &fim, 10);
    if (!limite.empty() && fim && *fim == '\0' && s > 0)
        c.TempoLimiteS = s;
    return c;
}

TClienteSoap::TClienteSoap(TConfigSoap config) : FConfig(std::move(config)) {}

std::string TClienteSoap::NamespaceServico(const std::string& servico) {
    return "http://www.portalfiscal.inf.br/nfe/wsdl/" + servico;
}

std::string TClienteSoap::Chama(const std::string& url, const std::string& servico, const std::string& metodo,
                                const std::string& dados, const TCertificadoCliente& certificado) const {
    IniciaCurl();
    const std::string ns = NamespaceServico(servico);
    const std::string envelope = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
                                 "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                 "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"" +
                                 std::string(kSoap12) + "\"><soap12:Body><nfeDadosMsg xmlns=\"" + ns + "\">" +
                                 dados + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
    std::string cadeia;
    try {
        cadeia = CadeiaConfiavel(FConfig.CadeiaCa, "[sefaz] cadeia_ca");
    } catch (const std::runtime_error& e) {
        throw EComponenteFiscal(e.what());
    }

    std::unique_ptr<CURL, LiberaCurl> curl(curl_easy_init());
    if (!curl)
        throw EComponenteFiscal("Não foi possível iniciar a comunicação com a SEFAZ (" + url + ")");
    std::unique_ptr<curl_slist, LiberaLista> cabecalhos;
    auto acrescenta = [&](const std::string& linha) {
        curl_slist* l = curl_slist_append(cabecalhos.get(), linha.c_str());
        if (!l)
            throw EComponenteFiscal("Memória insuficiente");
        cabecalhos.release();
        cabecalhos.reset(l);
    };
    acrescenta("Content-Type: application/soap+xml;charset=utf-8;action=\"" + ns + "/" + metodo + "\"");
    acrescenta("Expect:");

    curl_blob certBlob{const_cast<char*>(certificado.Pkcs12.data()), certificado.Pkcs12.size(),
                       CURL_BLOB_COPY};
    curl_blob caBlob{const_cast<char*>(cadeia.data()), cadeia.size(), CURL_BLOB_COPY};
    std::string resposta;
    char erro[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Acumula);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &resposta);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, FConfig.TempoLimiteS);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, std::min(10L, FConfig.TempoLimiteS));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &caBlob);
    curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &certBlob);
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
    curl_easy_setopt(c, CURLOPT_KEYPASSWD, certificado.Senha.c_str());

    const CURLcode codigo = curl_easy_perform(c);
    if (codigo != CURLE_OK)
        throw EComponenteFiscal(ErroTransporte(codigo, SemSegredo(erro, certificado.Senha), url),
                                codigo == CURLE_OPERATION_TIMEDOUT ? EComponenteFiscal::kTempoEsgotado
                                                                   : EComponenteFiscal::kNaoEnviado);
    long http = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &http);
    if (http >= 400) {
        const std::string falha = TextoFalhaDe(resposta);
        throw EComponenteFiscal("A SEFAZ respondeu com erro HTTP " + std::to_string(http) + " (" + url + ")" +
                                    (falha.empty() ? "" : ": " + falha),
                                EComponenteFiscal::kSemResposta);
    }
    if (resposta.find_first_not_of(" \t\r\n") == std::string::npos)
        throw EComponenteFiscal("A SEFAZ não devolveu resposta (" + url + ")",
                                EComponenteFiscal::kSemResposta);
    return ConteudoResultado(resposta, servico, url);
}

std::string TClienteSoap::ConteudoResultado(const std::string& resposta, const std::string& servico,
                                            const std::string& local) {
    const std::string onde = " (" + local + ")";
    pugi::xml_document doc;
    const auto lido =
        doc.load_buffer(resposta.data(), resposta.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!lido)
        throw EComponenteFiscal("A resposta da SEFAZ não é XML válido" + onde + ": " + lido.description(),
                                EComponenteFiscal::kRespostaIlegivel);
    const auto envelope = doc.document_element();
    const std::string nsSoap = NamespaceDe(envelope);
    if (Local(envelope.name()) != "Envelope" || (nsSoap != kSoap12 && nsSoap != kSoap11))
        throw EComponenteFiscal("A resposta da SEFAZ não é um envelope SOAP" + onde,
                                EComponenteFiscal::kRespostaIlegivel);
    const auto corpo = Filho(envelope, "Body", nsSoap);
    if (!corpo)
        throw EComponenteFiscal("A resposta da SEFAZ não tem corpo SOAP" + onde,
                                EComponenteFiscal::kRespostaIlegivel);
    if (const auto falha = Filho(corpo, "Fault", nsSoap)) {
        const std::string texto = TextoFalha(falha, nsSoap);
        throw EComponenteFiscal("A SEFAZ respondeu com uma falha SOAP" + onde +
                                    (texto.empty() ? "" : ": " + texto),
                                EComponenteFiscal::kSemResposta);
    }
    const auto resultado = PrimeiroElemento(Filho(corpo, "nfeResultMsg", NamespaceServico(servico)));
    if (!resultado)
        throw EComponenteFiscal("A resposta da SEFAZ não trouxe o retorno do serviço " + servico + onde,
                                EComponenteFiscal::kRespostaIlegivel);

    const std::string documento = componente::ElementoIsolado(resposta, resultado);
    if (documento.empty())
        throw EComponenteFiscal("Não foi possível separar o retorno da resposta da SEFAZ" + onde,
                                EComponenteFiscal::kRespostaIlegivel);
    return documento;
}

std::size_t componente::FimDaMarca(const std::string& s, std::size_t inicio) {
    char aspas = 0;
    for (std::size_t i = inicio + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (aspas) {
            if (c == aspas)
                aspas = 0;
        } else if (c == '"' || c == '\'') {
            aspas = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string::npos;
}

std::string componente::ElementoIsolado(const std::string& texto, pugi::xml_node elemento) {
    const std::string nome = elemento.name();
    const auto deslocamento = elemento.offset_debug();
    if (deslocamento < 1 || static_cast<std::size_t>(deslocamento) >= texto.size() ||
        texto.compare(static_cast<std::size_t>(deslocamento), nome.size(), nome) != 0 ||
        texto[static_cast<std::size_t>(deslocamento) - 1] != '<')
        return {};
    const std::size_t inicio = static_cast<std::size_t>(deslocamento) - 1;
    std::size_t fim = 0;
    try {
        fim = FimDoElemento(texto, inicio);
    } catch (const std::runtime_error&) {
        return {};
    }

    std::vector<std::string> faltam;
    Emprestados(elemento, {}, faltam);
    std::string declaracoes;
    for (const auto& prefixo : faltam) {
        const std::string uri = NamespaceEm(elemento.parent(), prefixo);
        if (uri.empty())
            continue; // no namespace outside either
        declaracoes += prefixo.empty() ? " xmlns=\"" : " xmlns:" + prefixo + "=\"";
        declaracoes += EscapaAtributo(uri) + "\"";
    }
    const std::size_t aposNome = inicio + 1 + nome.size();
    return texto.substr(inicio, aposNome - inicio) + declaracoes + texto.substr(aposNome, fim - aposNome);
}

} // namespace trondel
