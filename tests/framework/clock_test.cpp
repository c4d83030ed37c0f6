/*
 * Tests TDateTimeUTC's parsing of date-time text and its SNTP query, and the local-clock fallback
 * of TServicoSincroniaDataNTP. SntpResponder runs a UDP server on a loopback port chosen by the
 * kernel. Its thread hands each 48-byte request, numbered from 0, to a callback that may reshape
 * the answer, shorten it or drop it. The tests count requests to check how many tries a query
 * makes and which replies it rejects.
 */
#include <arpa/inet.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "framework/DateTimeUTC.h"
#include "framework/ServicoSincroniaDataNTP.h"

using namespace trondel;

namespace {

// Seconds from the NTP epoch (1900) to the Unix epoch (1970).
constexpr double NtpToUnix = 2208988800.0;
constexpr double SecondsPerDay = 86400.0;

// Writes a 64-bit NTP timestamp big-endian: 32 bits of whole seconds, then the fraction scaled by
// 2^32, so half a second is 0x80000000.
void PutTimestamp(unsigned char* p, double unixSeconds) {
    const double ntp = unixSeconds + NtpToUnix;
    const uint32_t whole = static_cast<uint32_t>(ntp);
    const uint32_t frac = static_cast<uint32_t>((ntp - std::floor(ntp)) * 4294967296.0);
    for (int i = 0; i < 4; ++i) {
        // Byte i takes bits 31 − 8i down to 24 − 8i of each word.
        p[i] = static_cast<unsigned char>(whole >> (24 - 8 * i));
        p[4 + i] = static_cast<unsigned char>(frac >> (24 - 8 * i));
    }
}

// A tiny SNTP server on 127.0.0.1: Reply shapes the answer to the n-th request (n from 0);
// returning false leaves that request unanswered.
class SntpResponder {
public:
    using Reply = std::function<bool(int n, unsigned char* packet, size_t& size)>;

    explicit SntpResponder(Reply reply) : FReply(std::move(reply)) {
        FFd = socket(AF_INET, SOCK_DGRAM, 0);
        // The zeroed address leaves the port at 0, so the kernel picks a free one, which
        // getsockname then reads back.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("bind");
        socklen_t len = sizeof addr;
        getsockname(FFd, reinterpret_cast<sockaddr*>(&addr), &len);
        FPort = ntohs(addr.sin_port);
        // The thread starts last, after the socket and port are set.
        FThread = std::thread([this] { Serve(); });
    }
    ~SntpResponder() {
        // Serve polls with a 20 ms timeout, so it sees the flag soon; the socket closes only after
        // the join, so the thread never uses a closed descriptor.
        FStop = true;
        FThread.join();
        close(FFd);
    }
    int Port() const { return FPort; }
    // Counts every 48-byte request, answered or not.
    int Requests() const { return FCount; }

    // A well-formed answer saying the time is unixSeconds.
    static void Answer(unsigned char* packet, double unixSeconds) {
        unsigned char request[48];
        std::memcpy(request, packet, 48);
        // The reply is rebuilt from zero; only the client's transmit time, bytes 40 to 47, is kept
        // and echoed as the originate time at 24, which lets the client match the answer to its
        // request.
        std::memset(packet, 0, 48);
        // Leap indicator in the top 2 bits, version in bits 3 to 5, mode in the low 3 bits: 0, 4
        // and server mode 4.
        packet[0] = (0 << 6) | (4 << 3) | 4; // server
        packet[1] = 2;                       // stratum
        std::memcpy(packet + 24, request + 40, 8);
        PutTimestamp(packet + 32, unixSeconds);
        PutTimestamp(packet + 40, unixSeconds);
    }

private:
    void Serve() {
        while (!FStop) {
            pollfd pfd{FFd, POLLIN, 0};
            if (poll(&pfd, 1, 20) <= 0)
                continue;
            unsigned char packet[48];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            // Datagrams shorter than 48 bytes are dropped and not counted; a longer one arrives
            // cut to 48.
            if (recvfrom(FFd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &len) != 48)
                continue;
            size_t size = 48;
            // The callback may shrink size to send a short packet.
            if (FReply(FCount++, packet, size))
                sendto(FFd, packet, size, 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    Reply FReply;
    int FFd = -1;
    int FPort = 0;
    std::atomic<int> FCount{0};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

const double Moment = 1714998896.0; // 2024-05-06 12:34:56 UTC

double Seconds(TDateTime a, TDateTime b) {
    // TDateTime values are in days, so the difference times 86400 is in seconds.
    return std::fabs(a.Value() - b.Value()) * SecondsPerDay;
}

} // namespace

// The first 14 digits are read as yyyymmddhhmmss, skipping separators. The zone offset and
// fraction are ignored, so "-03:00" does not shift the time. Fewer than 14 digits or an
// out-of-range month, day or hour throws EConvertError.
TEST(DateTimeUTC, ReadsTheFirstFourteenDigitsWithoutZoneConversion) {
    const TDateTime expected = TDateTime::EncodeDateTime(2024, 5, 6, 10, 30, 45);
    for (const char* text : {"20240506103045", "2024-05-06T10:30:45-03:00", "2024-05-06T10:30:45.123Z"})
        EXPECT_EQ(TDateTimeUTC::DataHoraDeTexto(text), expected) << text;
    for (const char* bad : {"2024-05-06", "", "2024-13-06T10:30:45", "2024-05-32T10:30:45",
                            "2024-05-06T24:00:00", "2024-05-06T10:30"})
        EXPECT_THROW(TDateTimeUTC::DataHoraDeTexto(bad), EConvertError) << bad;
}

TEST(DateTimeUTC, AsksAnSntpServerForTheTime) {
    SntpResponder server([](int, unsigned char* p, size_t&) {
        SntpResponder::Answer(p, Moment);
        return true;
    });
    const TDateTime got = TDateTimeUTC::ConsultarNTP("127.0.0.1", server.Port(), 2000, 1);
    EXPECT_LT(Seconds(got, TDateTime::FromUnixSeconds(Moment)), 1.0);
    EXPECT_EQ(server.Requests(), 1);
}

TEST(DateTimeUTC, TriesAgainAfterASilentTry) {
    SntpResponder server([](int n, unsigned char* p, size_t&) {
        if (n < 2)
            return false;
        SntpResponder::Answer(p, Moment);
        return true;
    });
    // The last argument is the number of tries. This call sends requests 0 and 1, both unanswered,
    // and returns an empty time. The next call's first request is number 2, which is answered, so
    // the total is 3.
    EXPECT_TRUE(TDateTimeUTC::ConsultarNTP("127.0.0.1", server.Port(), 100, 2).IsEmpty());
    const TDateTime got = TDateTimeUTC::ConsultarNTP("127.0.0.1", server.Port(), 100, 4);
    EXPECT_LT(Seconds(got, TDateTime::FromUnixSeconds(Moment)), 1.0);
    EXPECT_EQ(server.Requests(), 3);
}

// Each spoiled reply must be rejected: a changed originate time, stratum 0, leap indicator 3,
// client mode 3, a 40-byte packet, or a zero transmit time. A single try then gives an empty time.
TEST(DateTimeUTC, IgnoresRepliesThatAreNoAnswer) {
    struct Case {
        const char* what;
        std::function<void(unsigned char*, size_t&)> spoil;
    } cases[] = {
        {"not our request", [](unsigned char* p, size_t&) { p[24] ^= 0xFF; }},
        {"kiss-o'-death", [](unsigned char* p, size_t&) { p[1] = 0; }},
        {"unsynchronised", [](unsigned char* p, size_t&) { p[0] |= 3 << 6; }},
        {"client mode", [](unsigned char* p, size_t&) { p[0] = (p[0] & ~7) | 3; }},
        {"short packet", [](unsigned char*, size_t& size) { size = 40; }},
        {"no transmit time", [](unsigned char* p, size_t&) { std::memset(p + 40, 0, 8); }},
    };
    for (const auto& c : cases) {
        // A new server on a new port for each case; c is captured by reference and outlives the
        // server, which is destroyed at the end of the iteration.
        SntpResponder server([&](int, unsigned char* p, size_t& size) {
            SntpResponder::Answer(p, Moment);
            c.spoil(p, size);
            return true;
        });
        EXPECT_TRUE(TDateTimeUTC::ConsultarNTP("127.0.0.1", server.Port(), 100, 1).IsEmpty()) << c.what;
    }
}

TEST(ServicoSincroniaDataNTP, FallsBackToTheLocalClock) {
    // A bound socket that never answers, and a host that does not resolve.
    SntpResponder silent([](int, unsigned char*, size_t&) { return false; });
    // An unresolvable host makes the query itself throw, while DataHoraAtual below must still give
    // a time.
    EXPECT_THROW(TDateTimeUTC::ConsultarNTP("nao-existe.invalid", 123, 50, 1), std::runtime_error);
    for (const auto& [host, port] : {std::pair<std::string, int>{"127.0.0.1", silent.Port()},
                                     std::pair<std::string, int>{"nao-existe.invalid", 123}}) {
        const TDateTime before = TDateTime::Now();
        const TDateTime got = TServicoSincroniaDataNTP::DataHoraAtual(host, port, 50, 4);
        // The fallback is the local clock: no earlier than before the call and within five seconds
        // of it.
        EXPECT_GE(got, before) << host;
        EXPECT_LT(Seconds(got, before), 5.0) << host;
    }
    // All four requests come from the one fallback call that used the silent server, its four
    // tries.
    EXPECT_EQ(silent.Requests(), 4);

    SntpResponder server([](int, unsigned char* p, size_t&) {
        SntpResponder::Answer(p, Moment);
        return true;
    });
    // With an answering server, the NTP time is returned instead of the local clock.
    EXPECT_LT(Seconds(TServicoSincroniaDataNTP::DataHoraAtual("127.0.0.1", server.Port(), 1000, 1),
                      TDateTime::FromUnixSeconds(Moment)),
              1.0);
}
