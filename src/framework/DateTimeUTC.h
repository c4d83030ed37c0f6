#pragma once

#include <string>

#include "framework/DateTime.h"

namespace trondel {

// Time-stamps of the tax authority and the time of an SNTP server.
class TDateTimeUTC {
public:
    static constexpr int PortaPadrao = 123;
    static constexpr int TimeoutPadrao = 5000; // ms per try
    static constexpr int TentativasPadrao = 4;

    // Local date-time according to the SNTP server Host, or zero when no try got an answer.
    // A host that cannot be resolved or a socket failure raises std::runtime_error.
    static TDateTime ConsultarNTP(const std::string& Host, int Porta = PortaPadrao,
                                  int TimeoutMs = TimeoutPadrao, int Tentativas = TentativasPadrao);
    // The first 14 digits of Text as yyyymmddhhnnss, no time-zone conversion; raises EConvertError
    // when there are fewer digits or they are no valid date and time.
    static TDateTime DataHoraDeTexto(const std::string& Text);
};

} // namespace trondel
