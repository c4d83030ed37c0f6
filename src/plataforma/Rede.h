#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace trondel {

// Failures of the socket calls come as codes of std::generic_category() (Winsock errors are mapped onto
// the errno values).

// A datagram socket bound to one server: it hears only that server.
class TSocketUdp {
public:
    TSocketUdp() = default;
    ~TSocketUdp();
    TSocketUdp(const TSocketUdp&) = delete;
    TSocketUdp& operator=(const TSocketUdp&) = delete;

    // Finds host:porta; false with the resolver's text in erro when it cannot.
    bool Resolve(const std::string& host, int porta, std::string& erro);
    // Opens the socket and binds it to what Resolve found.
    std::error_code Abre();
    std::error_code Conecta();
    std::error_code Envia(const void* dados, size_t n);
    // One datagram, waiting up to esperaMs: std::errc::timed_out when none came. Nobody listening at
    // the server's port (an ICMP answer) is std::errc::connection_refused on both systems.
    std::error_code Recebe(void* destino, size_t n, int esperaMs, size_t& recebidos);

private:
    void* FEndereco = nullptr; // what Resolve found
    intptr_t FSocket = -1;
};

// The numeric addresses a server's name stands for, or why there are none.
struct TResolucao {
    enum class TFalha { Nenhuma, PrazoEsgotado, NaoEncontrado, Outra };
    TFalha falha = TFalha::Nenhuma;
    std::vector<std::string> enderecos; // IPv4 or IPv6, in the resolver's order, without repeats
    std::string erro;                   // the resolver's own text, for NaoEncontrado and Outra
};

// How a name is looked up: ResolveNome, or a stand-in of the tests.
using TResolvedor = std::function<TResolucao(const std::string& host, unsigned porta)>;

// The system's resolver (getaddrinfo) for a TCP connection to host:porta. It takes as long as the system
// takes: a DNS server that never answers holds it for the resolver's own time-outs and retries.
TResolucao ResolveNome(const std::string& host, unsigned porta);
// host is already a numeric IPv4 or IPv6 address: nothing to look up.
bool EnderecoNumerico(const std::string& host);
// The resolver, given up at prazo (PrazoEsgotado). It runs on a thread of its own: one that hangs leaves
// only that thread behind, parked until the resolver returns. A numeric address comes back as it is.
TResolucao ResolveComPrazo(const std::string& host, unsigned porta,
                           std::chrono::steady_clock::time_point prazo,
                           const TResolvedor& resolvedor = ResolveNome);

// The IPv4 address the machine's own name resolves to; empty when it does not.
std::string EnderecoIPv4Local();

// A system error number a network library reports (curl's CURLINFO_OS_ERRNO) means the connection was
// refused (ECONNREFUSED; WSAECONNREFUSED on Windows).
bool ConexaoRecusada(long erroSistema);

// The certificate authorities the system trusts, as PEM, when the system keeps them in a store of its
// own: on Windows the "ROOT" certificate store. Nothing on Linux, where they are the file OpenSSL reads by
// default (on Windows that file is never read: its compiled-in folder may be one any user can make).
std::optional<std::string> CertificadosRaizSistema();

} // namespace trondel
