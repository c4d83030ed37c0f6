#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace trondel::test {

// Password of every PKCS#12 of the test PKI, and the subject CN of its client certificates.
inline constexpr const char* kSenhaCertificado = "segredo-teste";
inline constexpr const char* kTitularCertificado = "EMPRESA TESTE LTDA:11222333000181";

// Folder of a test PKI (tools/sefaz-standin/pki.sh), made once per test process and removed at
// exit: ca.pem, servidor.pem/.key, cliente.p12, cliente-legado.p12, outra-ca.pem,
// cliente-outra-ca.p12.
const std::string& PkiTeste();
std::string ArquivoPki(const std::string& nome); // PkiTeste()/nome
// A client PKCS#12 of the test CA valid for `dias` days from now (negative: expired that many days ago).
std::string CertificadoCliente(int dias);

std::string LerArquivoBinario(const std::string& caminho);
std::string Base64DeArquivo(const std::string& caminho); // one line, as filial_cert.cert_base64 holds it

enum class CaClientes { Teste, Outra };

// The stand-in tax-authority server on a free port of 127.0.0.1, with its own replies folder; stopped
// with SIGTERM when the object goes. `pasta` below is a chNFe, "padrao" (any key) or "status".
class ServidorSefaz {
public:
    explicit ServidorSefaz(CaClientes ca = CaClientes::Teste);
    ~ServidorSefaz();
    ServidorSefaz(const ServidorSefaz&) = delete;
    ServidorSefaz& operator=(const ServidorSefaz&) = delete;

    int Porta() const { return FPorta; }
    std::string Url(const std::string& servico) const; // https://127.0.0.1:N/ws/<servico>.asmx
    const std::string& Respostas() const { return FRespostas; }

    void Resposta(const std::string& pasta, const std::string& servico, const std::string& bytes);
    void RespostaDeArquivo(const std::string& pasta, const std::string& servico, const std::string& arquivo);
    // Status 500 with `fault` (a SOAP fault) as the body.
    void Http500(const std::string& pasta, const std::string& servico, const std::string& fault);
    // Status 302 to `destino` (the Location header), with `corpo` (a plausible reply) as the body.
    void Http302(const std::string& pasta, const std::string& servico, const std::string& corpo,
                 const std::string& destino);
    // Status 200 with `corpo` in a chunked encoding that breaks halfway (a size line that is no number).
    void ChunkQuebrado(const std::string& pasta, const std::string& servico, const std::string& corpo);
    void Atraso(const std::string& pasta, const std::string& servico, int segundos);

    // The distribution folder (--distribuicao): `arquivo` (e.g. "001-nota.xml") in the folder of the
    // interested `cnpj`, written whole at once, so a request never sees half of it.
    void Distribuido(const std::string& cnpj, const std::string& arquivo, const std::string& bytes);
    void LoteDistribuicao(int n);          // docZip per reply (default 50)
    void EsperaDistribuicao(int segundos); // after a 137, before another distNSU is served (3600)

    // One line per request: ISO time, service, chNFe or "-", client certificate CN, HTTP status
    // (tab-separated).
    std::vector<std::string> LinhasLog() const;
    // Body of the last request for that key ("-": none in the body) and service; empty when none came.
    std::string UltimoPedido(const std::string& chave, const std::string& servico) const;

private:
    std::string FPasta, FRespostas, FDistribuicao;
    pid_t FPid = -1;
    int FPorta = 0;
};

} // namespace trondel::test
