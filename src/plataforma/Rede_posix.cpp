/*
 * The POSIX side of the network helpers, built on getaddrinfo and BSD sockets. TSocketUdp needs
 * its calls in order: Resolve keeps the addrinfo list, and Abre makes a socket of the first
 * entry's family. Conecta then ties that socket to the first entry's address so only its datagrams
 * arrive, and after that come Envia and Recebe. The destructor closes the socket and frees the
 * list. ResolveNome turns a name into unique numeric texts, while EnderecoNumerico and
 * EnderecoIPv4Local are narrower look-ups.
 */
#include "plataforma/Rede.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace trondel {

namespace {

std::error_code Erro() {
    return {errno, std::generic_category()};
}

addrinfo* Endereco(void* p) {
    return static_cast<addrinfo*>(p);
}

} // namespace

TSocketUdp::~TSocketUdp() {
    if (FSocket >= 0)
        ::close(static_cast<int>(FSocket));
    if (FEndereco)
        ::freeaddrinfo(Endereco(FEndereco));
}

bool TSocketUdp::Resolve(const std::string& host, int porta, std::string& erro) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* achado = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(porta).c_str(), &hints, &achado);
    // The failure is named by getaddrinfo's return code, not by errno, and gai_strerror turns that
    // code into the text for erro.
    if (rc != 0 || !achado) {
        if (achado)
            ::freeaddrinfo(achado);
        erro = ::gai_strerror(rc);
        return false;
    }
    FEndereco = achado;
    return true;
}

std::error_code TSocketUdp::Abre() {
    const addrinfo* a = Endereco(FEndereco);
    const int fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0)
        return Erro();
    FSocket = fd;
    return {};
}

std::error_code TSocketUdp::Conecta() {
    const addrinfo* a = Endereco(FEndereco);
    if (::connect(static_cast<int>(FSocket), a->ai_addr, a->ai_addrlen) != 0)
        return Erro();
    return {};
}

std::error_code TSocketUdp::Envia(const void* dados, size_t n) {
    if (::send(static_cast<int>(FSocket), dados, n, 0) < 0)
        return Erro();
    return {};
}

std::error_code TSocketUdp::Recebe(void* destino, size_t n, int esperaMs, size_t& recebidos) {
    recebidos = 0;
    pollfd pfd{static_cast<int>(FSocket), POLLIN, 0};
    // poll waits up to esperaMs; a negative value waits with no limit, and 0 returns at once.
    const int prontos = ::poll(&pfd, 1, esperaMs);
    if (prontos < 0)
        return Erro();
    if (prontos == 0)
        return std::make_error_code(std::errc::timed_out);
    // recv takes exactly one datagram; one longer than n is cut to n bytes.
    const ssize_t lidos = ::recv(static_cast<int>(FSocket), destino, n, 0);
    if (lidos < 0)
        return Erro();
    recebidos = static_cast<size_t>(lidos);
    return {};
}

TResolucao ResolveNome(const std::string& host, unsigned porta) {
    using TFalha = TResolucao::TFalha;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* achado = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(porta).c_str(), &hints, &achado);
    if (rc != 0) {
        // EAI_NODATA (a name with no address) does not exist in every libc, hence the guard. When
        // present, it counts as not found just like EAI_NONAME.
        const bool semNome = rc == EAI_NONAME
#ifdef EAI_NODATA
                             || rc == EAI_NODATA
#endif
            ;
        // EAI_SYSTEM means the cause is in errno, which gai_strerror cannot describe.
        return {semNome ? TFalha::NaoEncontrado : TFalha::Outra,
                {},
                rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc)};
    }
    TResolucao r;
    // getnameinfo with NI_NUMERICHOST gives each entry's text, and entries it cannot render are
    // skipped. Repeats are dropped by a linear search, which keeps the resolver's order.
    for (const addrinfo* a = achado; a; a = a->ai_next) {
        char texto[NI_MAXHOST] = {};
        if (::getnameinfo(a->ai_addr, a->ai_addrlen, texto, sizeof texto, nullptr, 0, NI_NUMERICHOST) == 0 &&
            std::find(r.enderecos.begin(), r.enderecos.end(), texto) == r.enderecos.end())
            r.enderecos.push_back(texto);
    }
    ::freeaddrinfo(achado);
    // If every entry was skipped there is no address left, and that is reported as not found.
    if (r.enderecos.empty())
        return {TFalha::NaoEncontrado, {}, ::gai_strerror(EAI_NONAME)};
    return r;
}

bool EnderecoNumerico(const std::string& host) {
    if (host.empty())
        return false;
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST; // never asks a DNS server
    addrinfo* achado = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &achado) != 0)
        return false;
    ::freeaddrinfo(achado);
    return true;
}

std::string EnderecoIPv4Local() {
    char host[256] = {};
    // Passing sizeof host - 1 keeps the last byte of the zeroed buffer as a terminator even when
    // the name is cut.
    if (::gethostname(host, sizeof host - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* achado = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &achado) != 0 || !achado)
        return {};
    char texto[INET_ADDRSTRLEN] = {};
    // Only the first entry is used; AF_INET in hints makes its address a sockaddr_in.
    const auto* endereco = reinterpret_cast<const sockaddr_in*>(achado->ai_addr);
    const bool ok = ::inet_ntop(AF_INET, &endereco->sin_addr, texto, sizeof texto) != nullptr;
    ::freeaddrinfo(achado);
    return ok ? texto : std::string();
}

bool ConexaoRecusada(long erroSistema) {
    return erroSistema == ECONNREFUSED;
}

std::optional<std::string> CertificadosRaizSistema() {
    return std::nullopt;
}

} // namespace trondel
