/*
 * Asks a time server for the current date and time through TDateTimeUTC::ConsultarNTP. It uses the
 * local clock instead when that call throws a std::exception or answers with an empty value.
 */
#include "framework/ServicoSincroniaDataNTP.h"

#include <exception>

namespace trondel {

TDateTime TServicoSincroniaDataNTP::DataHoraAtual(const std::string& Servidor, int Porta, int TimeoutMs,
                                                  int Tentativas) {
    try {
        const TDateTime rede = TDateTimeUTC::ConsultarNTP(Servidor, Porta, TimeoutMs, Tentativas);
        if (!rede.IsEmpty())
            return rede;
    } catch (const std::exception&) {
        // No network time: the local clock serves.
    }
    return TDateTime::Now();
}

} // namespace trondel
