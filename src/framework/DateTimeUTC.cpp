/*
 * Asks an SNTP server for the time over a UDP socket, and reads time-stamps from digit strings.
 * ConsultarNTP resolves, opens and connects one socket, then calls AskOnce up to Tentativas times
 * until one returns a non-zero time. Each try sends a 48-byte client request stamped with the
 * local send time, waits for a reply that echoes that stamp, and adds the estimated clock offset
 * to the local receive time. The result, in Unix seconds, becomes a local TDateTime, or the empty
 * value when every try fails. DataHoraDeTexto does not touch the network.
 */
#include "framework/DateTimeUTC.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "framework/TextHelpers.h"
#include "plataforma/Rede.h"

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
    // The fraction of a second in units of 1/2^32; for example 0.5 s becomes 0x80000000.
    const uint32_t frac = static_cast<uint32_t>((ntp - static_cast<double>(seconds)) * 4294967296.0);
    // Big-endian: the seconds go to p[0..3] and the fraction to p[4..7].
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
    // For example, a seconds field of 100 has the top bit clear, so 2^32 is added before the Unix
    // offset is taken off.
    if ((whole & 0x80000000u) == 0)
        seconds += 4294967296.0;
    return seconds - NtpToUnix;
}

// One request and its answer; 0 when the time-out passes or the reply fails the checks.
double AskOnce(TSocketUdp& sock, int timeoutMs) {
    unsigned char request[PacketSize] = {};
    request[0] = (0 << 6) | (4 << 3) | 3; // no leap warning, version 4, client
    const double sentAt = UnixNow();
    // The transmit stamp sits at byte 40; a server's reply copies it to byte 24, which the echo
    // check below compares.
    PutTimestamp(request + 40, sentAt);
    if (const std::error_code e = sock.Envia(request, sizeof request)) {
        // A refused send is a failed try (0), so ConsultarNTP moves on to the next one.
        if (e == std::errc::connection_refused)
            return 0;
        throw std::runtime_error("Falha ao enviar a consulta SNTP: " + e.message());
    }
    // The deadline uses the steady clock, so changing the wall clock cannot stretch or cut the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The time left is recomputed on each pass, so datagrams that are skipped never extend the
        // total wait past TimeoutMs.
        if (left.count() <= 0)
            return 0;
        unsigned char reply[PacketSize * 2];
        size_t got = 0;
        const std::error_code e = sock.Recebe(reply, sizeof reply, static_cast<int>(left.count()), got);
        // Taken right after the receive and before the checks, so the checks do not add to the
        // measured delay.
        const double receivedAt = UnixNow();
        if (e == std::errc::timed_out)
            return 0;
        // Nobody listens there (yet): wait out the time-out like a silent server.
        if (e == std::errc::connection_refused || e == std::errc::interrupted ||
            e == std::errc::resource_unavailable_try_again)
            continue;
        if (e)
            throw std::runtime_error("Falha ao receber a resposta SNTP: " + e.message());
        // A stale or forged datagram does not echo our transmit time; an unsynchronised or
        // kiss-o'-death server is no answer.
        const int leap = reply[0] >> 6, mode = reply[0] & 7, stratum = reply[1];
        if (got < PacketSize || std::memcmp(reply + 24, request + 40, 8) != 0 || (mode != 4 && mode != 5) ||
            leap == 3 || stratum == 0 || stratum > 15 || (Word(reply + 40) == 0 && Word(reply + 44) == 0))
            continue;
        const double serverReceived = GetTimestamp(reply + 32);
        const double serverSent = GetTimestamp(reply + 40);
        // Offset = ((T2 - T1) + (T3 - T4)) / 2. With T1 = 100.0, T2 = 105.1, T3 = 105.2 and T4 =
        // 100.3 the offset is (5.1 + 4.9) / 2 = 5.0, and the result is 100.3 + 5.0 = 105.3.
        const double offset = ((serverReceived - sentAt) + (serverSent - receivedAt)) / 2;
        return receivedAt + offset;
    }
}

} // namespace

TDateTime TDateTimeUTC::ConsultarNTP(const std::string& Host, int Porta, int TimeoutMs, int Tentativas) {
    TSocketUdp sock;
    std::string erro;
    if (!sock.Resolve(Host, Porta, erro))
        throw std::runtime_error("Servidor de hora \"" + Host + "\" não encontrado: " + erro);
    if (const std::error_code e = sock.Abre())
        throw std::runtime_error("Falha ao abrir o socket SNTP: " + e.message());
    // A connected socket only hears the server it asked.
    if (const std::error_code e = sock.Conecta())
        throw std::runtime_error("Falha ao contatar o servidor de hora \"" + Host + "\": " + e.message());

    double answer = 0;
    // The loop stops at the first non-zero answer; if Tentativas is 0 or less, no request is sent
    // and the result is empty.
    for (int i = 0; i < Tentativas && answer == 0; ++i)
        answer = AskOnce(sock, TimeoutMs);
    return answer == 0 ? TDateTime() : TDateTime::FromUnixSeconds(answer);
}

TDateTime TDateTimeUTC::DataHoraDeTexto(const std::string& Text) {
    // Only the first 14 digits are used. For "yyyy-mm-ddThh:nn:ss-03:00" the digits of the zone
    // offset come after them and are ignored.
    const std::string d = SomenteNumeros(Text);
    if (d.size() < 14)
        throw EConvertError("'" + Text + "' não é uma data e hora válida");
    auto part = [&](size_t from, size_t len) { return StrToInt(d.substr(from, len)); };
    const int year = part(0, 4), month = part(4, 2), day = part(6, 2);
    const int hour = part(8, 2), minute = part(10, 2), second = part(12, 2);
    // Values out of range, such as month 13 or hour 25, make EncodeDateTime throw EConvertError.
    return TDateTime::EncodeDateTime(year, month, day, hour, minute, second, 0);
}

} // namespace trondel
