// Stand-in for the tax authority's NF-e web services, for tests and the demo: HTTPS on 127.0.0.1
// with a client certificate required, answering each SOAP request with the bytes of a reply file
// or, for the services that check what they receive, with a reply of its own.
//
//   trondel-sefaz-standin --porta N --certificado PEM --chave PEM --ca-clientes PEM
//                         --respostas DIR [--ambiente 1|2] [--log FILE] [--pedidos DIR]
//                         [--distribuicao DIR]
//
// Replies: DIR/<key>/<service>.xml, else DIR/padrao/<service>.xml (NFeStatusServico4 looks in
// DIR/status first). Beside the chosen file, <service>.http500 makes the answer status 500 (the .xml
// then holds a SOAP fault), <service>.http302 makes it a redirect to the URL the file holds (the .xml
// still the body), <service>.chunk-quebrado sends the .xml in a chunked encoding broken halfway and
// <service>.atraso holds seconds to wait first. A reply file is always
// served as it is, before and instead of any check, so tests can force rejections and quirks.
// The key is the request's chNFe, else its infNFe Id without "NFe", else its infInut Id.
//
// Without a reply file, NFeAutorizacao4, NFeRecepcaoEvento4 and NFeInutilizacao4 check the
// document in nfeDadosMsg against its layout schema and each signature against the certificate in
// its KeyInfo, which the --ca-clientes CA must have issued, and answer as the authority does
// (authorised, registered, homologated, or the rejection), in the environment --ambiente (default
// 2, homologation). A batch off its schema is rejected whole (225, events 215); the environment and
// the signature are judged per document, in its protNFe or retEvento (252, 290-298). Only a
// synchronous batch (indSinc 1) carries its protNFe; indSinc 0 gets 103 and a receipt number.
// What they authorise and cancel is remembered for the run, so that NFeConsultaProtocolo4 without a
// reply file answers 100 or 101 for it, and 217 for a key it never saw. A cancellation of a key it
// did not authorise is registered all the same (tests cancel documents authorised elsewhere); the
// query then answers 101 without protNFe. NFeStatusServico4 without a reply file answers 107 (in
// operation). Any other service without a reply file is HTTP 404.
// Events of the recipient's manifest (210200, 210210, 210220, 210240) are checked against
// envConfRecebto; cOrgao 91 (the national environment) is echoed. A Ciência da Operação (210210) is
// registered once per key, known or not; a second one is 573.
//
// With --distribuicao DIR, NFeDistribuicaoDFe without a reply file answers from DIR/<CNPJ or CPF>/,
// where each *.xml is an nfeProc or a procEventoNFe (UTF-8, up to 8 MiB, no dot file). DIR is
// looked at again on every request: a file not seen before takes that party's next NSU (from 1, 15
// digits), in file-name order, for the run. An nfeProc goes as resNFe (cSitNFe 3 when a
// cancellation 110111 of its key is in the folder by then, else 1), an event as resEvento; after a
// Ciência of the key registered here with that CNPJ, its nfeProc is added once as procNFe under a
// new NSU and its events found later go whole (procEventoNFe). Each docZip is the gzip, in Base64
// on one line, of the document without XML declaration; a file that gives no valid summary is told
// on stderr and skipped until it changes. The request (SOAP 1.2:
// nfeDistDFeInteresse/nfeDadosMsg/distDFeInt, the reply
// nfeDistDFeInteresseResponse/nfeDistDFeInteresseResult/retDistDFeInt) off its schema or that shape
// is 215, in another environment 252. distNSU gives up to DIR/lote (50) entries beyond ultNSU (138;
// ultNSU the last given, maxNSU the highest), or 137 when there are none; another distNSU of that
// party within DIR/espera seconds (3600) of its last 137 is 656. consNSU and consChNFe (the key's
// latest resNFe or procNFe) give their entry (138) or 137. 137 and 656 carry ultNSU = maxNSU = the
// highest NSU.
// The schema errors of a rejected request go to stderr. A request with a DOCTYPE is HTTP 400.
// --pedidos keeps the last request body per key and service as DIR/<key or ->/<service>.xml.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <pugixml.hpp>

#include "Assinatura.h"
#include "Servicos.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Opcoes {
    int porta = 0;
    int ambiente = 2;
    std::string certificado, chave, caClientes, respostas, log, pedidos, distribuicao;
};

std::atomic<bool> gParar{false};
std::mutex gMutex; // guards the wait below, the open sockets and the log
std::condition_variable gAcordar;
std::set<int> gAbertos;
std::ofstream gLog;

void AoTerminar(int) {
    gParar = true;
}

[[noreturn]] void Falha(const std::string& texto) {
    std::fprintf(stderr, "trondel-sefaz-standin: %s\n", texto.c_str());
    ERR_print_errors_fp(stderr);
    std::exit(1);
}

std::string Minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool IgualSemCaixa(const std::string& a, const std::string& b) {
    return Minusculas(a) == Minusculas(b);
}

// Names that come from the request become folder and file names: letters, digits, '_' and '-' only.
bool NomeSeguro(const std::string& s) {
    if (s.empty() || s.size() > 80)
        return false;
    return std::all_of(s.begin(), s.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

// Services by their canonical names; URLs of some authorities spell them otherwise.
const std::map<std::string, std::string>& ServicosConhecidos() {
    static const std::map<std::string, std::string> nomes = [] {
        std::map<std::string, std::string> m;
        for (const char* n : {"NFeConsultaProtocolo4", "NFeStatusServico4", "NFeAutorizacao4",
                              "NFeRetAutorizacao4", "NFeRecepcaoEvento4", "RecepcaoEvento4",
                              "NFeInutilizacao4", "CadConsultaCadastro4", "NFeDistribuicaoDFe"})
            m[Minusculas(n)] = n;
        m["nfeconsulta4"] = "NFeConsultaProtocolo4";
        return m;
    }();
    return nomes;
}

std::optional<std::string> ServicoConhecido(const std::string& nome) {
    auto it = ServicosConhecidos().find(Minusculas(nome));
    if (it == ServicosConhecidos().end())
        return std::nullopt;
    return it->second;
}

std::string UltimoSegmento(std::string caminho) {
    caminho = caminho.substr(0, caminho.find_first_of("?#"));
    while (!caminho.empty() && caminho.back() == '/')
        caminho.pop_back();
    std::string seg = caminho.substr(caminho.rfind('/') + 1);
    for (const char* ext : {".asmx", ".svc"}) {
        std::string e = ext;
        if (seg.size() > e.size() && IgualSemCaixa(seg.substr(seg.size() - e.size()), e))
            seg.erase(seg.size() - e.size());
    }
    return seg;
}

// The action="..." parameter of a Content-Type header, or a SOAPAction header's value.
std::string Acao(const std::map<std::string, std::string>& cabecalhos) {
    std::string acao;
    if (auto it = cabecalhos.find("content-type"); it != cabecalhos.end()) {
        const std::string& ct = it->second;
        auto p = Minusculas(ct).find("action=");
        if (p != std::string::npos) {
            acao = ct.substr(p + 7);
            acao = acao.substr(0, acao.find(';'));
        }
    }
    if (acao.empty())
        if (auto it = cabecalhos.find("soapaction"); it != cabecalhos.end())
            acao = it->second;
    acao.erase(std::remove(acao.begin(), acao.end(), '"'), acao.end());
    return acao;
}

// The URL's last segment when it names a known service; else the known service the action names
// (".../wsdl/NFeConsultaProtocolo4/nfeConsultaNF"), else the action's service segment, else the URL's.
std::string Servico(const std::string& alvo, const std::string& acao) {
    std::string daUrl = UltimoSegmento(alvo);
    if (auto s = ServicoConhecido(daUrl))
        return *s;
    std::vector<std::string> partes;
    std::stringstream ss(acao);
    for (std::string p; std::getline(ss, p, '/');)
        if (!p.empty())
            partes.push_back(p);
    for (const auto& p : partes)
        if (auto s = ServicoConhecido(p))
            return *s;
    if (partes.size() >= 2 && NomeSeguro(partes[partes.size() - 2]))
        return partes[partes.size() - 2];
    return daUrl;
}

// The first chNFe element's text, whatever its prefix; else the first infNFe's Id without "NFe"
// (an authorisation batch), else the infInut's Id (an inutilisation). doctype tells whether the
// body declares one, which SOAP 1.2 forbids (its entities are never expanded here either).
std::string ChaveDoCorpo(const std::string& corpo, bool& doctype) {
    pugi::xml_document doc;
    doctype = false;
    if (!doc.load_buffer(corpo.data(), corpo.size(), pugi::parse_default | pugi::parse_doctype))
        return {};
    for (auto n : doc.children())
        doctype = doctype || n.type() == pugi::node_doctype;
    auto local = [](const pugi::xml_node& n, const char* nome) {
        if (n.type() != pugi::node_element)
            return false;
        std::string s = n.name();
        auto dois = s.find(':');
        return (dois == std::string::npos ? s : s.substr(dois + 1)) == nome;
    };
    auto aparado = [](std::string s) {
        s.erase(0, s.find_first_not_of(" \t\r\n"));
        s.erase(s.find_last_not_of(" \t\r\n") + 1);
        return s;
    };
    if (auto no = doc.find_node([&](const pugi::xml_node& n) { return local(n, "chNFe"); }))
        return aparado(no.text().get());
    if (auto no = doc.find_node([&](const pugi::xml_node& n) { return local(n, "infNFe"); })) {
        std::string id = aparado(no.attribute("Id").value());
        return id.rfind("NFe", 0) == 0 ? id.substr(3) : id;
    }
    if (auto no = doc.find_node([&](const pugi::xml_node& n) { return local(n, "infInut"); }))
        return aparado(no.attribute("Id").value());
    return {};
}

std::string NomeComum(SSL* ssl) {
    X509* cert = SSL_get1_peer_certificate(ssl);
    if (!cert)
        return "-";
    std::string cn = "-";
    X509_NAME* nome = X509_get_subject_name(cert);
    int i = X509_NAME_get_index_by_NID(nome, NID_commonName, -1);
    if (i >= 0) {
        unsigned char* utf8 = nullptr;
        int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nome, i)));
        if (n >= 0) {
            cn.assign(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
            OPENSSL_free(utf8);
        }
    }
    X509_free(cert);
    return cn;
}

std::string Agora() {
    auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

void Registrar(const std::string& servico, const std::string& chave, const std::string& titular, int status) {
    std::lock_guard lock(gMutex);
    if (!gLog.is_open())
        return;
    gLog << Agora() << '\t' << (servico.empty() ? "-" : servico) << '\t' << (chave.empty() ? "-" : chave)
         << '\t' << titular << '\t' << status << '\n';
    gLog.flush();
}

bool Enviar(SSL* ssl, const std::string& dados) {
    size_t feito = 0;
    while (feito < dados.size()) {
        size_t n = 0;
        if (SSL_write_ex(ssl, dados.data() + feito, dados.size() - feito, &n) <= 0)
            return false;
        feito += n;
    }
    return true;
}

bool Responder(SSL* ssl, int status, const std::string& corpo, const std::string& cabecalhos = {}) {
    const char* texto = status == 200   ? "OK"
                        : status == 302 ? "Found"
                        : status == 400 ? "Bad Request"
                        : status == 404 ? "Not Found"
                        : status == 405 ? "Method Not Allowed"
                        : status == 411 ? "Length Required"
                        : status == 413 ? "Payload Too Large"
                                        : "Internal Server Error";
    std::string r = "HTTP/1.1 " + std::to_string(status) + " " + texto + "\r\n";
    r += "Content-Type: " +
         std::string(status == 200 || status == 302 || status == 500 ? "application/soap+xml; charset=utf-8"
                                                                     : "text/plain; charset=utf-8") +
         "\r\n" + cabecalhos;
    r += "Content-Length: " + std::to_string(corpo.size()) + "\r\nConnection: close\r\n\r\n";
    return Enviar(ssl, r + corpo);
}

// Status 200 in chunked encoding whose first chunk carries half the body and whose next size line
// is no hexadecimal number: a reply broken on the way.
bool ResponderChunkQuebrado(SSL* ssl, const std::string& corpo) {
    const std::string metade = corpo.substr(0, corpo.size() / 2);
    char tamanho[32];
    std::snprintf(tamanho, sizeof tamanho, "%zx\r\n", metade.size());
    return Enviar(ssl, "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
                       "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                           std::string(tamanho) + metade + "\r\nzz\r\n" + corpo.substr(metade.size()));
}

// Waits the given seconds, or less when the server is told to stop.
void Esperar(double segundos) {
    std::unique_lock lock(gMutex);
    gAcordar.wait_for(lock, std::chrono::duration<double>(segundos), [] { return gParar.load(); });
}

struct Pedido {
    std::string metodo, alvo;
    std::map<std::string, std::string> cabecalhos; // names in lower case
    std::string corpo;
};

constexpr size_t kMaxCabecalho = 64 * 1024;
constexpr size_t kMaxCorpo = 32 * 1024 * 1024;

// Reads one request; 0 when it came whole, else the HTTP status to refuse it with (-1: connection gone).
int LerPedido(SSL* ssl, Pedido& p) {
    std::string buf;
    char bloco[16384];
    size_t fim;
    while ((fim = buf.find("\r\n\r\n")) == std::string::npos) {
        if (buf.size() > kMaxCabecalho)
            return 400;
        size_t n = 0;
        if (SSL_read_ex(ssl, bloco, sizeof bloco, &n) <= 0)
            return -1;
        buf.append(bloco, n);
    }
    std::istringstream linhas(buf.substr(0, fim));
    std::string linha;
    std::getline(linhas, linha);
    std::istringstream primeira(linha);
    std::string versao;
    primeira >> p.metodo >> p.alvo >> versao;
    if (p.alvo.empty())
        return 400;
    while (std::getline(linhas, linha)) {
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        auto dois = linha.find(':');
        if (dois == std::string::npos)
            continue;
        std::string valor = linha.substr(dois + 1);
        valor.erase(0, valor.find_first_not_of(" \t"));
        valor.erase(valor.find_last_not_of(" \t") + 1);
        p.cabecalhos[Minusculas(linha.substr(0, dois))] = valor;
    }
    p.corpo = buf.substr(fim + 4);
    if (p.cabecalhos.count("transfer-encoding"))
        return 411;
    size_t tamanho = 0;
    if (auto it = p.cabecalhos.find("content-length"); it != p.cabecalhos.end()) {
        try {
            size_t usados = 0;
            tamanho = std::stoul(it->second, &usados);
            if (usados != it->second.size())
                return 400;
        } catch (const std::exception&) {
            return 400;
        }
    } else if (p.metodo == "POST") {
        return 411;
    }
    if (tamanho > kMaxCorpo)
        return 413;
    if (auto it = p.cabecalhos.find("expect");
        it != p.cabecalhos.end() && IgualSemCaixa(it->second, "100-continue") && p.corpo.size() < tamanho) {
        if (!Enviar(ssl, "HTTP/1.1 100 Continue\r\n\r\n"))
            return -1;
    }
    while (p.corpo.size() < tamanho) {
        size_t n = 0;
        if (SSL_read_ex(ssl, bloco, std::min(sizeof bloco, tamanho - p.corpo.size()), &n) <= 0)
            return -1;
        p.corpo.append(bloco, n);
    }
    p.corpo.resize(tamanho);
    return 0;
}

void GuardarPedido(const Opcoes& op, const std::string& chave, const std::string& servico,
                   const std::string& corpo) {
    if (op.pedidos.empty() || !NomeSeguro(servico))
        return;
    std::error_code ec;
    fs::path pasta = fs::path(op.pedidos) / (chave.empty() ? "-" : chave);
    fs::create_directories(pasta, ec);
    fs::path destino = pasta / (servico + ".xml");
    std::ofstream out(destino.string() + ".tmp", std::ios::binary | std::ios::trunc);
    out << corpo;
    out.close();
    fs::rename(destino.string() + ".tmp", destino, ec);
}

// The reply of a service that answers by itself when no file does.
std::optional<std::string> Gerado(const std::string& servico, const std::string& chave,
                                  const std::string& corpo, const standin::Contexto& ctx) {
    if (servico == "NFeAutorizacao4")
        return standin::Autorizacao(corpo, ctx);
    if (servico == "NFeRecepcaoEvento4" || servico == "RecepcaoEvento4")
        return standin::RecepcaoEvento(corpo, ctx);
    if (servico == "NFeInutilizacao4")
        return standin::Inutilizacao(corpo, ctx);
    if (servico == "NFeConsultaProtocolo4" && chave.size() == 44 &&
        chave.find_first_not_of("0123456789") == std::string::npos)
        return standin::ConsultaProtocolo(chave, ctx);
    if (servico == "NFeStatusServico4")
        return standin::StatusServico(corpo, ctx);
    if (servico == "NFeDistribuicaoDFe" && !ctx.distribuicao.empty())
        return standin::Distribuicao(corpo, ctx);
    return std::nullopt;
}

void Atender(SSL* ssl, const Opcoes& op, const standin::Contexto& ctx) {
    std::string titular = NomeComum(ssl);
    Pedido p;
    int recusa = LerPedido(ssl, p);
    if (recusa < 0)
        return;
    std::string servico = Servico(p.alvo, Acao(p.cabecalhos));
    bool doctype = false;
    std::string chave = recusa == 0 ? ChaveDoCorpo(p.corpo, doctype) : "";
    if (recusa == 0 && p.metodo != "POST")
        recusa = 405;
    if (recusa == 0 && doctype)
        recusa = 400;
    if (recusa == 0 && (!NomeSeguro(servico) || (!chave.empty() && !NomeSeguro(chave))))
        recusa = 400;
    if (recusa != 0) {
        Registrar(servico, NomeSeguro(chave) ? chave : "", titular, recusa);
        Responder(ssl, recusa, "");
        return;
    }
    GuardarPedido(op, chave, servico, p.corpo);

    std::vector<fs::path> pastas;
    if (!chave.empty())
        pastas.push_back(fs::path(op.respostas) / chave);
    if (servico == "NFeStatusServico4")
        pastas.push_back(fs::path(op.respostas) / "status");
    pastas.push_back(fs::path(op.respostas) / "padrao");
    for (const auto& pasta : pastas) {
        auto resposta = standin::LerArquivo(pasta / (servico + ".xml"));
        if (!resposta)
            continue;
        if (auto atraso = standin::LerArquivo(pasta / (servico + ".atraso"))) {
            double s = std::atof(atraso->c_str());
            if (s > 0)
                Esperar(s);
            if (gParar)
                return;
        }
        if (fs::exists(pasta / (servico + ".chunk-quebrado"))) {
            Registrar(servico, chave, titular, 200);
            ResponderChunkQuebrado(ssl, *resposta);
            return;
        }
        if (auto destino = standin::LerArquivo(pasta / (servico + ".http302"))) {
            Registrar(servico, chave, titular, 302);
            Responder(ssl, 302, *resposta, "Location: " + *destino + "\r\n");
            return;
        }
        int status = fs::exists(pasta / (servico + ".http500")) ? 500 : 200;
        Registrar(servico, chave, titular, status);
        Responder(ssl, status, *resposta);
        return;
    }
    if (auto gerado = Gerado(servico, chave, p.corpo, ctx)) {
        Registrar(servico, chave, titular, 200);
        Responder(ssl, 200, *gerado);
        return;
    }
    Registrar(servico, chave, titular, 404);
    Responder(ssl, 404, "sem resposta para " + servico + (chave.empty() ? "" : " " + chave) + "\n");
}

void Conexao(int fd, SSL_CTX* ctx, const Opcoes& op, const standin::Contexto* servicos,
             std::atomic<bool>* terminou) {
    // a client that goes silent does not hold its thread for ever
    timeval limite{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof limite);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        Atender(ssl, op, *servicos);
        SSL_shutdown(ssl);
    } else {
        unsigned long e = ERR_get_error();
        char texto[256] = "connection closed";
        if (e)
            ERR_error_string_n(e, texto, sizeof texto);
        std::fprintf(stderr, "trondel-sefaz-standin: TLS handshake failed: %s\n", texto);
    }
    ERR_clear_error();
    SSL_free(ssl);
    {
        std::lock_guard lock(gMutex);
        gAbertos.erase(fd);
    }
    close(fd);
    *terminou = true;
}

struct Trabalho {
    std::atomic<bool> terminou{false};
    std::thread fio;
};

Opcoes LerOpcoes(int argc, char** argv) {
    Opcoes op;
    std::map<std::string, std::string*> texto = {
        {"--certificado", &op.certificado},  {"--chave", &op.chave}, {"--ca-clientes", &op.caClientes},
        {"--respostas", &op.respostas},      {"--log", &op.log},     {"--pedidos", &op.pedidos},
        {"--distribuicao", &op.distribuicao}};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc)
            Falha("option without a value: " + a);
        std::string v = argv[++i];
        if (a == "--ambiente") {
            if (v != "1" && v != "2")
                Falha("invalid environment (1 or 2): " + v);
            op.ambiente = v[0] - '0';
        } else if (a == "--porta") {
            try {
                op.porta = std::stoi(v);
            } catch (const std::exception&) {
                op.porta = -1;
            }
            if (op.porta < 0 || op.porta > 65535)
                Falha("invalid port: " + v);
        } else if (auto it = texto.find(a); it != texto.end()) {
            *it->second = v;
        } else {
            Falha("unknown option: " + a);
        }
    }
    if (op.certificado.empty() || op.chave.empty() || op.caClientes.empty() || op.respostas.empty())
        Falha("usage: trondel-sefaz-standin --porta N --certificado PEM --chave PEM --ca-clientes PEM "
              "--respostas DIR [--ambiente 1|2] [--log FILE] [--pedidos DIR] [--distribuicao DIR]");
    return op;
}

SSL_CTX* Contexto(const Opcoes& op) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        Falha("no TLS context");
    // the authorities speak TLS 1.2; a refused client certificate then fails the handshake itself
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(ctx, op.certificado.c_str()) != 1)
        Falha("cannot read the server certificate " + op.certificado);
    if (SSL_CTX_use_PrivateKey_file(ctx, op.chave.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1)
        Falha("cannot read the server key " + op.chave);
    if (SSL_CTX_load_verify_locations(ctx, op.caClientes.c_str(), nullptr) != 1)
        Falha("cannot read the client CA " + op.caClientes);
    if (STACK_OF(X509_NAME)* nomes = SSL_load_client_CA_file(op.caClientes.c_str()))
        SSL_CTX_set_client_CA_list(ctx, nomes);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    return ctx;
}

} // namespace

int main(int argc, char** argv) {
    Opcoes op = LerOpcoes(argc, argv);
    if (!fs::is_directory(op.respostas))
        Falha("replies folder not found: " + op.respostas);
    SSL_CTX* ctx = Contexto(op);
    // the CA of the TLS clients also vouches for the certificates that sign the documents
    standin::Contexto servicos;
    servicos.ambiente = op.ambiente;
    servicos.distribuicao = op.distribuicao;
    servicos.cas = X509_STORE_new();
    if (!servicos.cas || X509_STORE_load_file(servicos.cas, op.caClientes.c_str()) != 1)
        Falha("cannot read the client CA " + op.caClientes);
    standin::IniciarAssinaturas();
    if (!op.log.empty()) {
        gLog.open(op.log, std::ios::app);
        if (!gLog)
            Falha("cannot open the log " + op.log);
    }

    // A client that gives up early must not kill us with SIGPIPE. SIGTERM/SIGINT stay blocked
    // everywhere but inside ppoll below, so only the accept loop sees them, and never in between.
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = AoTerminar;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigset_t bloqueados, livre;
    sigemptyset(&bloqueados);
    sigaddset(&bloqueados, SIGTERM);
    sigaddset(&bloqueados, SIGINT);
    pthread_sigmask(SIG_BLOCK, &bloqueados, &livre);
    sigdelset(&livre, SIGTERM);
    sigdelset(&livre, SIGINT);

    // non-blocking: a client gone between ppoll and accept must not stall the loop
    int ouvinte = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int um = 1;
    setsockopt(ouvinte, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    end.sin_port = htons(static_cast<uint16_t>(op.porta));
    if (bind(ouvinte, reinterpret_cast<sockaddr*>(&end), sizeof end) != 0 || listen(ouvinte, 64) != 0)
        Falha("cannot listen on 127.0.0.1:" + std::to_string(op.porta) + ": " + std::strerror(errno));
    socklen_t tam = sizeof end;
    getsockname(ouvinte, reinterpret_cast<sockaddr*>(&end), &tam);
    std::printf("porta %d\n", ntohs(end.sin_port));
    std::fflush(stdout);

    std::list<Trabalho> conexoes;
    while (!gParar) {
        pollfd pf{ouvinte, POLLIN, 0};
        int r = ppoll(&pf, 1, nullptr, &livre);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            Falha(std::string("poll: ") + std::strerror(errno));
        }
        int fd = accept4(ouvinte, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            std::lock_guard lock(gMutex);
            gAbertos.insert(fd);
        }
        // finished connections are joined as new ones come, so a long demo run does not pile them up
        conexoes.remove_if([](Trabalho& t) {
            if (!t.terminou)
                return false;
            t.fio.join();
            return true;
        });
        auto& t = conexoes.emplace_back();
        t.fio = std::thread(Conexao, fd, ctx, std::cref(op), &servicos, &t.terminou);
    }

    // Stopping: no new connections; wake the waiting replies and cut the open connections.
    close(ouvinte);
    {
        std::lock_guard lock(gMutex);
        for (int fd : gAbertos)
            shutdown(fd, SHUT_RDWR);
    }
    gAcordar.notify_all();
    for (auto& t : conexoes)
        t.fio.join();
    SSL_CTX_free(ctx);
    X509_STORE_free(servicos.cas);
    standin::EncerrarAssinaturas();
    return 0;
}
