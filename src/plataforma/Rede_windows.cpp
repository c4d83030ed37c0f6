/*
 * Wraps Winsock for the rest of the program: a UDP socket that resolves a host, opens, connects
 * and then sends and waits for datagrams, and free functions that turn a name into numeric
 * addresses, test for a numeric host, find a local IPv4 address, recognise a refused connection
 * and export the system root certificates as PEM. Resolve and the name functions run IniciaRede
 * first. TSocketUdp calls go in the order Resolve, Abre, Conecta, then Envia or Recebe. Abre and
 * Conecta read the address list Resolve stored, and the later calls use the socket Abre made.
 * Failures come back as std::error_code built from the Winsock code.
 */
#include "plataforma/ApoioWindows.h"
#include "plataforma/Rede.h"

#include <algorithm>
#include <mutex>

#include <wincrypt.h>
#include <ws2tcpip.h>

namespace trondel {

using namespace plataformadetail;

namespace {

// Winsock answers nothing before it is started, once per process.
void IniciaRede() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        WSADATA dados;
        WSAStartup(MAKEWORD(2, 2), &dados);
    });
}

std::error_code Erro() {
    // Reads WSAGetLastError, so it must run right after the failing Winsock call, before another
    // call can replace the code.
    return CodigoWindows(static_cast<DWORD>(WSAGetLastError()));
}

// FEndereco is held as void* and FSocket as intptr_t; these two helpers turn them back into the
// Winsock types.
ADDRINFOW* Endereco(void* p) {
    return static_cast<ADDRINFOW*>(p);
}

SOCKET S(intptr_t s) {
    return static_cast<SOCKET>(s);
}

} // namespace

// -1 marks a socket Abre never made; FEndereco is the whole list Resolve stored, freed in one
// call.
TSocketUdp::~TSocketUdp() {
    if (FSocket != -1)
        closesocket(S(FSocket));
    if (FEndereco)
        FreeAddrInfoW(Endereco(FEndereco));
}

bool TSocketUdp::Resolve(const std::string& host, int porta, std::string& erro) {
    IniciaRede();
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    ADDRINFOW* achado = nullptr;
    // GetAddrInfoW takes wide strings: the host goes through Largo, and the port becomes its
    // decimal text, so 53 is passed as L"53".
    const int rc = GetAddrInfoW(Largo(host).c_str(), std::to_wstring(porta).c_str(), &hints, &achado);
    if (rc != 0 || !achado) {
        if (achado)
            FreeAddrInfoW(achado);
        // The resolver's code is read through the same Windows message table as any other system
        // error.
        erro = CodigoWindows(static_cast<DWORD>(rc)).message();
        return false;
    }
    FEndereco = achado;
    return true;
}

std::error_code TSocketUdp::Abre() {
    const ADDRINFOW* a = Endereco(FEndereco);
    // Only the first resolved address is used; later entries of the list are never tried.
    const SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET)
        return Erro();
    FSocket = static_cast<intptr_t>(s);
    return {};
}

std::error_code TSocketUdp::Conecta() {
    const ADDRINFOW* a = Endereco(FEndereco);
    // On UDP, connect only fixes the default peer, so send and recv need no address and errors
    // from that peer reach this socket.
    if (connect(S(FSocket), a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0)
        return Erro();
    return {};
}

std::error_code TSocketUdp::Envia(const void* dados, size_t n) {
    if (send(S(FSocket), static_cast<const char*>(dados), static_cast<int>(n), 0) == SOCKET_ERROR)
        return Erro();
    return {};
}

std::error_code TSocketUdp::Recebe(void* destino, size_t n, int esperaMs, size_t& recebidos) {
    recebidos = 0;
    fd_set leitura;
    FD_ZERO(&leitura);
    FD_SET(S(FSocket), &leitura);
    // The wait is split into seconds and microseconds: 2500 ms gives {2, 500000}.
    timeval espera{esperaMs / 1000, (esperaMs % 1000) * 1000};
    // Winsock ignores the first argument; select answers the count of ready sockets, and 0 when
    // the wait ran out.
    const int prontos = select(0, &leitura, nullptr, nullptr, &espera);
    if (prontos == SOCKET_ERROR)
        return Erro();
    if (prontos == 0)
        return std::make_error_code(std::errc::timed_out);
    // Reads one datagram into at most n bytes; recebidos is set only after a successful read.
    const int lidos = recv(S(FSocket), static_cast<char*>(destino), static_cast<int>(n), 0);
    if (lidos == SOCKET_ERROR) {
        // The port-unreachable answer to a datagram comes back here as a connection reset.
        if (WSAGetLastError() == WSAECONNRESET)
            return std::make_error_code(std::errc::connection_refused);
        return Erro();
    }
    recebidos = static_cast<size_t>(lidos);
    return {};
}

TResolucao ResolveNome(const std::string& host, unsigned porta) {
    using TFalha = TResolucao::TFalha;
    IniciaRede();
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    // Limiting the hints to TCP keeps the resolver from listing each address once per socket type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* achado = nullptr;
    const int rc = GetAddrInfoW(Largo(host).c_str(), std::to_wstring(porta).c_str(), &hints, &achado);
    // WSAHOST_NOT_FOUND and WSANO_DATA mean the name has no address and become NaoEncontrado; any
    // other code becomes Outra.
    if (rc != 0)
        return {rc == WSAHOST_NOT_FOUND || rc == WSANO_DATA ? TFalha::NaoEncontrado : TFalha::Outra,
                {},
                CodigoWindows(static_cast<DWORD>(rc)).message()};
    TResolucao r;
    for (const ADDRINFOW* a = achado; a; a = a->ai_next) {
        wchar_t texto[NI_MAXHOST] = {};
        // Each address is turned back into numeric text; an entry that cannot be written is
        // skipped rather than failing the whole answer.
        if (GetNameInfoW(a->ai_addr, static_cast<socklen_t>(a->ai_addrlen), texto, NI_MAXHOST, nullptr, 0,
                         NI_NUMERICHOST) != 0)
            continue;
        const std::string endereco = Utf8(texto, wcslen(texto));
        if (std::find(r.enderecos.begin(), r.enderecos.end(), endereco) == r.enderecos.end())
            r.enderecos.push_back(endereco);
    }
    FreeAddrInfoW(achado);
    // A list whose entries all failed to print counts as a name not found.
    if (r.enderecos.empty())
        return {TFalha::NaoEncontrado, {}, CodigoWindows(WSAHOST_NOT_FOUND).message()};
    return r;
}

bool EnderecoNumerico(const std::string& host) {
    if (host.empty())
        return false;
    IniciaRede();
    ADDRINFOW hints{};
    hints.ai_flags = AI_NUMERICHOST; // never asks a DNS server
    ADDRINFOW* achado = nullptr;
    if (GetAddrInfoW(Largo(host).c_str(), nullptr, &hints, &achado) != 0)
        return false;
    FreeAddrInfoW(achado);
    return true;
}

std::string EnderecoIPv4Local() {
    IniciaRede();
    char host[256] = {};
    // One byte is held back so the name stays NUL-terminated even if cut short.
    if (gethostname(host, sizeof host - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* achado = nullptr;
    // Only the first IPv4 address of the machine's own name is reported; any failure gives an
    // empty string.
    if (getaddrinfo(host, nullptr, &hints, &achado) != 0 || !achado)
        return {};
    char texto[INET_ADDRSTRLEN] = {};
    const auto* endereco = reinterpret_cast<const sockaddr_in*>(achado->ai_addr);
    const bool ok = inet_ntop(AF_INET, &endereco->sin_addr, texto, sizeof texto) != nullptr;
    freeaddrinfo(achado);
    return ok ? texto : std::string();
}

bool ConexaoRecusada(long erroSistema) {
    // Compares a raw system error code, not a std::error_code.
    return erroSistema == WSAECONNREFUSED;
}

std::optional<std::string> CertificadosRaizSistema() {
    std::string pem;
    // A store that will not open yields an empty string, not nullopt.
    const HCERTSTORE loja = CertOpenSystemStoreW(0, L"ROOT");
    if (!loja)
        return pem;
    // Passing the previous context back to CertEnumCertificatesInStore frees it and returns the
    // next, so the loop leaves none open.
    for (PCCERT_CONTEXT c = nullptr; (c = CertEnumCertificatesInStore(loja, c)) != nullptr;) {
        DWORD n = 0;
        // With a null buffer the call only reports the size needed, terminator included; a
        // certificate that fails either call is left out.
        if (!CryptBinaryToStringA(c->pbCertEncoded, c->cbCertEncoded, CRYPT_STRING_BASE64HEADER, nullptr, &n))
            continue;
        std::string texto(n, '\0');
        if (!CryptBinaryToStringA(c->pbCertEncoded, c->cbCertEncoded, CRYPT_STRING_BASE64HEADER, texto.data(),
                                  &n))
            continue;
        // The second call sets n to the text length without the terminator, so this drops the
        // trailing NUL.
        texto.resize(n);
        // The header format wraps each certificate in BEGIN and END CERTIFICATE lines, so the
        // concatenation is a PEM bundle.
        pem += texto;
    }
    CertCloseStore(loja, 0);
    return pem;
}

} // namespace trondel
