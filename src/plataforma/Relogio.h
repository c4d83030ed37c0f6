#pragma once

#include <ctime>

namespace trondel {

// The local time of an instant (localtime_r; localtime_s on Windows).
std::tm HoraLocal(std::time_t instante);
// How far the local time of an instant is ahead of UTC, in seconds (negative in Brazil).
long DeslocamentoUtc(std::time_t instante);
// The instant of a broken-down UTC time (timegm; _mkgmtime on Windows); -1 when it cannot be told.
std::time_t InstanteUtc(std::tm utc);

} // namespace trondel
