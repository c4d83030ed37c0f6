/*
 * Runs the fake tax-authority HTTPS server for tests and shapes its replies through files. A
 * process-wide test PKI is made on first use by running the PKI script, and client certificates
 * are generated once per validity and then cached. The constructor creates a temporary folder with
 * respostas and distribuicao subfolders, points the server at them and at the PKI files, and gets
 * its port through IniciaServidor. The other methods write files that the server reads per
 * request, or read back its request log and the saved request bodies.
 */
#include "ServidorSefaz.h"

#include "ProcessoServidor.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace trondel::test {

namespace fs = std::filesystem;

namespace {

std::string PastaTemporaria(const char* prefixo) {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X characters in place
    // and creates the folder under that unique name.
    std::string modelo = std::string(base && *base ? base : "/tmp") + "/" + prefixo + ".XXXXXX";
    if (!mkdtemp(modelo.data()))
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    return modelo;
}

void Gravar(const fs::path& caminho, const std::string& bytes) {
    // Missing parent folders are created, so a reply for a new key folder needs no preparation.
    fs::create_directories(caminho.parent_path());
    std::ofstream out(caminho, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush())
        throw std::runtime_error("cannot write " + caminho.string());
}

// For files the running stand-in reads: a dot name it passes over, then one rename.
void GravarInteiro(const fs::path& caminho, const std::string& bytes) {
    // The temporary file sits in the same folder, so the rename stays on one filesystem and
    // replaces the target in a single step.
    const fs::path temporario = caminho.parent_path() / ("." + caminho.filename().string() + ".tmp");
    Gravar(temporario, bytes);
    fs::rename(temporario, caminho);
}

// Runs a program with these arguments (no shell) and waits for it.
void Executar(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawn does not search PATH, so args[0] must be a path; a nonzero return is an error
    // number and goes straight to strerror.
    if (int e = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ))
        throw std::runtime_error("cannot run " + args[0] + ": " + std::strerror(e));
    int st = 0;
    // waitpid is retried while a signal interrupts it, so st holds the real exit status.
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
        throw std::runtime_error(args[0] + " failed (status " + std::to_string(st) + ")");
}

// The PKI folder lives as long as the test process.
struct Pki {
    std::string pasta;
    std::mutex mutex;
    std::map<int, std::string> clientes;
    // Runs the PKI script once, at construction; a failing script throws out of the first
    // PkiDoProcesso call.
    Pki() : pasta(PastaTemporaria("trondel-pki")) { Executar({TRONDEL_PKI_SH, pasta}); }
    ~Pki() {
        std::error_code ec;
        fs::remove_all(pasta, ec);
    }
};

Pki& PkiDoProcesso() {
    // A function-local static is initialised once even with concurrent callers, and it is
    // destroyed at process exit, which removes the folder.
    static Pki pki;
    return pki;
}

} // namespace

const std::string& PkiTeste() {
    return PkiDoProcesso().pasta;
}

std::string ArquivoPki(const std::string& nome) {
    return (fs::path(PkiTeste()) / nome).string();
}

std::string CertificadoCliente(int dias) {
    Pki& pki = PkiDoProcesso();
    // The lock serialises generation, so two callers asking for the same validity run the script
    // only once.
    std::lock_guard lock(pki.mutex);
    auto it = pki.clientes.find(dias);
    if (it != pki.clientes.end())
        return it->second;
    // For dias 30 the file is cliente-30d.p12; for -5 it is cliente--5d.p12.
    std::string saida = ArquivoPki("cliente-" + std::to_string(dias) + "d.p12");
    Executar({TRONDEL_PKI_SH, "cliente", pki.pasta, std::to_string(dias), saida, kSenhaCertificado});
    return pki.clientes[dias] = saida;
}

std::string LerArquivoBinario(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + caminho);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Base64DeArquivo(const std::string& caminho) {
    std::string bytes = LerArquivoBinario(caminho);
    // Base64 needs 4 characters per started group of 3 bytes, plus one for the terminating zero
    // that EVP_EncodeBlock writes: 10 bytes give 4*4+1 = 17. The returned length, 16, trims that
    // zero away.
    std::string saida(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    saida.resize(static_cast<size_t>(n));
    return saida;
}

ServidorSefaz::ServidorSefaz(CaClientes ca) : FPasta(PastaTemporaria("trondel-sefaz")) {
    FRespostas = FPasta + "/respostas";
    FDistribuicao = FPasta + "/distribuicao";
    fs::create_directories(FRespostas);
    fs::create_directories(FDistribuicao);
    const std::string pki = PkiTeste();
    // Port 0 is passed and the real port is taken from the server's first stdout line;
    // --ca-clientes chooses which CA the server accepts client certificates from.
    std::vector<std::string> args = {TRONDEL_SEFAZ_STANDIN,
                                     "--porta",
                                     "0",
                                     "--certificado",
                                     pki + "/servidor.pem",
                                     "--chave",
                                     pki + "/servidor.key",
                                     "--ca-clientes",
                                     pki + (ca == CaClientes::Teste ? "/ca.pem" : "/outra-ca.pem"),
                                     "--respostas",
                                     FRespostas,
                                     "--log",
                                     FPasta + "/pedidos.log",
                                     "--pedidos",
                                     FPasta + "/pedidos",
                                     "--distribuicao",
                                     FDistribuicao};
    const ProcessoServidor p = IniciaServidor(args, FPasta, "porta ", "the tax-authority stand-in");
    FPid = p.pid;
    FPorta = p.porta;
}

ServidorSefaz::~ServidorSefaz() {
    EncerraServidor(FPid, FPasta, "the tax-authority stand-in");
}

std::string ServidorSefaz::Url(const std::string& servico) const {
    return "https://127.0.0.1:" + std::to_string(FPorta) + "/ws/" + servico + ".asmx";
}

void ServidorSefaz::Resposta(const std::string& pasta, const std::string& servico, const std::string& bytes) {
    Gravar(fs::path(FRespostas) / pasta / (servico + ".xml"), bytes);
}

void ServidorSefaz::RespostaDeArquivo(const std::string& pasta, const std::string& servico,
                                      const std::string& arquivo) {
    Resposta(pasta, servico, LerArquivoBinario(arquivo));
}

void ServidorSefaz::Http500(const std::string& pasta, const std::string& servico, const std::string& fault) {
    Resposta(pasta, servico, fault);
    // The empty .http500 file beside the reply marks this service in that folder. Http302 and
    // ChunkQuebrado follow the same pattern, and for 302 the marker holds the destination.
    Gravar(fs::path(FRespostas) / pasta / (servico + ".http500"), "");
}

void ServidorSefaz::Http302(const std::string& pasta, const std::string& servico, const std::string& corpo,
                            const std::string& destino) {
    Resposta(pasta, servico, corpo);
    Gravar(fs::path(FRespostas) / pasta / (servico + ".http302"), destino);
}

void ServidorSefaz::ChunkQuebrado(const std::string& pasta, const std::string& servico,
                                  const std::string& corpo) {
    Resposta(pasta, servico, corpo);
    Gravar(fs::path(FRespostas) / pasta / (servico + ".chunk-quebrado"), "");
}

void ServidorSefaz::Atraso(const std::string& pasta, const std::string& servico, int segundos) {
    Gravar(fs::path(FRespostas) / pasta / (servico + ".atraso"), std::to_string(segundos) + "\n");
}

void ServidorSefaz::Distribuido(const std::string& cnpj, const std::string& arquivo,
                                const std::string& bytes) {
    // Written through GravarInteiro because the running server may read this folder at any moment.
    GravarInteiro(fs::path(FDistribuicao) / cnpj / arquivo, bytes);
}

void ServidorSefaz::LoteDistribuicao(int n) {
    GravarInteiro(fs::path(FDistribuicao) / "lote", std::to_string(n) + "\n");
}

void ServidorSefaz::EsperaDistribuicao(int segundos) {
    GravarInteiro(fs::path(FDistribuicao) / "espera", std::to_string(segundos) + "\n");
}

std::vector<std::string> ServidorSefaz::LinhasLog() const {
    std::vector<std::string> linhas;
    // A missing log file yields an empty list.
    std::ifstream in(FPasta + "/pedidos.log");
    for (std::string l; std::getline(in, l);)
        linhas.push_back(l);
    return linhas;
}

std::string ServidorSefaz::UltimoPedido(const std::string& chave, const std::string& servico) const {
    // A missing file leaves the stream unopened, so nothing is copied and the result is empty.
    std::ifstream in(fs::path(FPasta) / "pedidos" / chave / (servico + ".xml"), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace trondel::test
