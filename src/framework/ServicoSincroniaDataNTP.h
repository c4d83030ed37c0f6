#pragma once

#include <string>

#include "framework/DateTime.h"
#include "framework/DateTimeUTC.h"

namespace trondel {

// The current date and time from a time server, falling back to the local clock.
class TServicoSincroniaDataNTP {
public:
    static constexpr const char* ServidorPadrao = "pool.ntp.org";

    // Never raises: any failure or a zero answer gives TDateTime::Now().
    static TDateTime DataHoraAtual(const std::string& Servidor = ServidorPadrao,
                                   int Porta = TDateTimeUTC::PortaPadrao,
                                   int TimeoutMs = TDateTimeUTC::TimeoutPadrao,
                                   int Tentativas = TDateTimeUTC::TentativasPadrao);
};

} // namespace trondel
