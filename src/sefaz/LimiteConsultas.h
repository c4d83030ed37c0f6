#pragma once

#include <ctime>
#include <stdexcept>
#include <string>

namespace trondel {

// A query the limit below did not let through: nothing was sent. Its message is the reason
// ("consulta adiada: limite da SEFAZ").
class EConsultaAdiada : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A query's line in the log, from Registra until it is settled.
struct TConsultaRegistrada {
    std::string Chave; // as written in the log
    std::time_t Hora = 0;
};

// What the authority tolerates of queries by access key: more than ten of one key within an hour
// blocks the certificate for an hour (status 656). Every query is logged before it is sent (a file
// under the settings folder, shared by every run on this machine), so one whose run dies on the way
// still counts; and after a 656 nothing more is queried until the next export starts.
class TLimiteConsultas {
public:
    static constexpr int MaximoPorHora = 10;
    static constexpr int StatusBloqueio = 656;

    // Whether the key may be queried now; otherwise motivo says why ("consulta adiada: limite da SEFAZ"...).
    static bool Permitida(const std::string& Chave, std::string& Motivo);
    // A query of the key is about to go out (Status 0: no answer yet) or went out and was answered
    // Status. It counts from now on; settle it with Conclui or Desfaz.
    static TConsultaRegistrada Registra(const std::string& Chave, int Status = 0);
    // The authority answered the query Status: its line gets it.
    static void Conclui(const TConsultaRegistrada& Consulta, int Status);
    // Nothing of the query reached the authority: its line goes.
    static void Desfaz(const TConsultaRegistrada& Consulta);
    // How many queries of the key the log holds for the last hour; UltimoStatus gets the status of the
    // newest (0 when no answer came, or when there is none).
    static int Consultas(const std::string& Chave, int& UltimoStatus);
    // A 656 was answered since the last Reinicia.
    static bool Bloqueada();
    // Start of an export: a 656 of an earlier export no longer stops this one.
    static void Reinicia();

    // The log: one line per query of the last hour, "key TAB seconds since 1970 TAB status" (0 while
    // unanswered, and for a query that got no answer).
    static std::string CaminhoRegistro();
    // Reasons Permitida gives.
    static const char* const MotivoLimite;
    static const char* const MotivoBloqueio;
};

} // namespace trondel
