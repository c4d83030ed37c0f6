#include "framework/DateTimeUTC.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "framework/TextHelpers.h"

namespace trondel {

namespace {

constexpr double NtpToUnix = 2208988800.0; // seconds from 1900-01-01 to 1970-01-01
constexpr size_t PacketSize = 48;

double UnixNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void PutTimestamp(unsigned char* p, double unixSeconds) {
    const double ntp = unixSeconds + NtpToUnix;
    const uint64_t seconds = static_cast<uint64_t>(ntp);
    const uint32_t whole = static_cast<uint32_t>(seconds); // era wrap is modular
    const uint32_t frac = static_cast<uint32_t>((ntp - static_cast<double>(seconds)) * 4294967296.0);
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(whole >> (24 - 8 * i));
        p[4 + i] = static_cast<unsigned char>(frac >> (24 - 8 * i));
    }
}

uint32_t Word(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Seconds since 1970; a seconds field with the top bit clear belongs to the era starting in 2036.
double GetTimestamp(const unsigned char* p) {
    const uint32_t whole = Word(p);
    double seconds = static_cast<double>(whole) + static_cast<double>(Word(p + 4)) / 4294967296.0;
    if ((whole & 0x80000000u) == 0)
        seconds += 4294967296.0;
    return seconds - NtpToUnix;
}

class Socket {
public:
    explicit Socket(int fd) : FFd(fd) {}
    ~Socket() {
        if (FFd >= 0)
            close(FFd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

// One request and its answer; 0 when the time-out passes or the reply fails the checks.
double AskOnce(int fd, int timeoutMs) {
    unsigned char request[PacketSize] = {};
    request[0] = (0 << 6) | (4 << 3) | 3; // no leap warning, version 4, client
    const double sentAt = UnixNow();
    PutTimestamp(request + 40, sentAt);
    if (send(fd, request, sizeof request, 0) < 0) {
        if (errno == ECONNREFUSED)
            return 0;
        throw std::runtime_error(std::string("Falha ao enviar a consulta SNTP: ") + std::strerror(errno));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return 0;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return 0;
        unsigned char reply[PacketSize * 2];
        const ssize_t got = recv(fd, reply, sizeof reply, 0);
        const double receivedAt = UnixNow();
        if (got < 0) {
            if (errno == ECONNREFUSED || errno == EINTR || errno == EAGAIN)
                continue; // nobody listens there (yet): wait out the time-out like a silent server
            throw std::runtime_error(std::string("Falha ao receber a resposta SNTP: ") +
                                     std::strerror(errno));
        }
        // A stale or forged datagram does not echo our transmit time; an unsynchronised or
        // kiss-o'-death server is no answer.
        const int leap = reply[0] >> 6, mode = reply[0] & 7, stratum = reply[1];
        if (got < static_cast<ssize_t>(PacketSize) || std::memcmp(reply + 24, request + 40, 8) != 0 ||
            (mode != 4 && mode != 5) || leap == 3 || stratum == 0 || stratum > 15 ||
            (Word(reply + 40) == 0 && Word(reply + 44) == 0))
            continue;
        const double serverReceived = GetTimestamp(reply + 32);
        const double serverSent = GetTimestamp(reply + 40);
        const double offset = ((serverReceived - sentAt) + (serverSent - receivedAt)) / 2;
        return receivedAt + offset;
    }
}

} // namespace

TDateTime TDateTimeUTC::ConsultarNTP(const std::string& Host, int Porta, int TimeoutMs, int Tentativas) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(Porta);
    const int rc = getaddrinfo(Host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0 || !found)
        throw std::runtime_error("Servidor de hora \"" + Host + "\" não encontrado: " + gai_strerror(rc));
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, &freeaddrinfo);

    Socket sock(socket(found->ai_family, found->ai_socktype, found->ai_protocol));
    if (sock.Fd() < 0)
        throw std::runtime_error(std::string("Falha ao abrir o socket SNTP: ") + std::strerror(errno));
    // A connected socket only hears the server it asked.
    if (connect(sock.Fd(), found->ai_addr, found->ai_addrlen) != 0)
        throw std::runtime_error("Falha ao contatar o servidor de hora \"" + Host +
                                 "\": " + std::strerror(errno));

    double answer = 0;
    for (int i = 0; i < Tentativas && answer == 0; ++i)
        answer = AskOnce(sock.Fd(), TimeoutMs);
    return answer == 0 ? TDateTime() : TDateTime::FromUnixSeconds(answer);
}

TDateTime TDateTimeUTC::DataHoraDeTexto(const std::string& Text) {
    const std::string d = SomenteNumeros(Text);
    if (d.size() < 14)
        throw EConvertError("'" + Text + "' não é uma data e hora válida");
    auto part = [&](size_t from, size_t len) { return StrToInt(d.substr(from, len)); };
    const int year = part(0, 4), month = part(4, 2), day = part(6, 2);
    const int hour = part(8, 2), minute = part(10, 2), second = part(12, 2);
    return TDateTime::EncodeDateTime(year, month, day, hour, minute, second, 0);
}

} // namespace trondel
