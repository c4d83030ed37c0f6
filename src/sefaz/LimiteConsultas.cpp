/*
 * Enforces a per-key hourly query limit through a log file shared by every run, plus a block flag
 * held in this process. Each public method builds a TRegistroTravado, which holds the log's lock
 * for that object's lifetime, reads the lines of the last hour and, when it changes something,
 * rewrites the whole file. Registra adds a line with status 0 before a query goes out. Conclui
 * gives that line its answer, and Desfaz removes it; both find the line by key, time and status 0.
 * A 656 passed to Registra or Conclui sets the flag that Permitida checks first, until Reinicia
 * clears it.
 */
#include "sefaz/LimiteConsultas.h"

#include <atomic>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

#include "plataforma/Arquivos.h"
#include "settings/ProgramDir.h"

namespace trondel {

const char* const TLimiteConsultas::MotivoLimite = "consulta adiada: limite da SEFAZ";
const char* const TLimiteConsultas::MotivoBloqueio =
    "consulta adiada: a SEFAZ bloqueou as consultas (656, consumo indevido)";

namespace {

// Serves as both bounds of Le's window: a line is kept when it is less than an hour old, or
// stamped up to an hour ahead of this run's clock.
constexpr std::time_t kHora = 3600;

// A function-local static, so every thread of this process shares one flag. It lives only in
// memory, so other runs on the machine never see it.
std::atomic<bool>& BloqueioAtual() {
    static std::atomic<bool> bloqueada{false};
    return bloqueada;
}

struct TRegistro {
    std::string chave;
    std::time_t hora = 0;
    int status = 0;
};

// The key as it goes into a line: a tab or line break inside it would make two fields of one.
std::string ChaveDoRegistro(const std::string& chave) {
    // Every byte below 0x20 becomes '?', for example "a\tb" becomes "a?b". Consultas and Registra
    // both pass keys through here, so the comparisons always see the same form.
    std::string r = chave;
    for (char& c : r)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return r;
}

// The log held under an exclusive lock while it is read and written, so two runs never lose each
// other's lines.
class TRegistroTravado {
public:
    // Opens the log for reading and writing, then takes the lock. Either failure throws
    // std::system_error naming the path, so no method below ever runs without the lock.
    TRegistroTravado() {
        const std::string caminho = TLimiteConsultas::CaminhoRegistro();
        try {
            FArquivo = TArquivo::Abre(caminho, TArquivo::EAbertura::LeituraEscrita);
        } catch (const std::system_error& e) {
            Erro(caminho, e.code());
        }
        if (const std::error_code e = FArquivo.Trava(true))
            Erro(caminho, e);
    }
    // The lock goes with the file.

    // The lines of the last hour; malformed ones (a run killed mid-write) are dropped.
    std::vector<TRegistro> Le(std::time_t agora) {
        std::string texto;
        try {
            // Le rewinds before reading, so it always sees the whole file whatever the handle's
            // position.
            FArquivo.Posiciona(0);
            texto = FArquivo.LeTudo();
        } catch (const std::system_error& e) {
            Erro(FArquivo.Caminho(), e.code());
        }
        std::vector<TRegistro> registros;
        size_t inicio = 0;
        // Only lines ending in '\n' are read. A trailing fragment without one is ignored, and
        // Grava then drops it.
        for (size_t fim; (fim = texto.find('\n', inicio)) != std::string::npos; inicio = fim + 1) {
            const std::string linha = texto.substr(inicio, fim - inicio);
            const auto t1 = linha.find('\t');
            const auto t2 = t1 == std::string::npos ? t1 : linha.find('\t', t1 + 1);
            // A line with fewer than two tabs is skipped.
            if (t2 == std::string::npos)
                continue;
            try {
                // stoll stops at the second tab, so "100\t0" gives hora 100. Text that is not a
                // number throws, and the catch below drops the line.
                TRegistro r{linha.substr(0, t1), static_cast<std::time_t>(std::stoll(linha.substr(t1 + 1))),
                            std::stoi(linha.substr(t2 + 1))};
                // With agora = 10000, the lines kept are those stamped from 6401 through 13600.
                if (r.hora > agora - kHora && r.hora <= agora + kHora)
                    registros.push_back(std::move(r));
            } catch (const std::exception&) {
            }
        }
        return registros;
    }

    // Replaces the whole file with what it is given. Callers pass everything Le returned plus
    // their change, so lines that fell out of Le's window are pruned here.
    void Grava(const std::vector<TRegistro>& registros) {
        std::string texto;
        for (const auto& r : registros)
            texto += r.chave + "\t" + std::to_string(static_cast<long long>(r.hora)) + "\t" +
                     std::to_string(r.status) + "\n";
        try {
            // Truncating first keeps a shorter new text from leaving old lines behind it.
            FArquivo.Trunca();
            FArquivo.Posiciona(0);
            FArquivo.Escreve(texto);
        } catch (const std::system_error& e) {
            Erro(FArquivo.Caminho(), e.code());
        }
    }

private:
    [[noreturn]] static void Erro(const std::string& caminho, const std::error_code& erro) {
        throw std::system_error(erro,
                                "Não foi possível usar o registro de consultas à SEFAZ \"" + caminho + "\"");
    }
    TArquivo FArquivo;
};

} // namespace

std::string TLimiteConsultas::CaminhoRegistro() {
    return ProgramDir() + "consultas_sefaz.log";
}

// The block flag is checked without touching the file. The count includes unanswered lines, so
// with ten lines of the key in the last hour, the eleventh query is refused.
bool TLimiteConsultas::Permitida(const std::string& Chave, std::string& Motivo) {
    if (Bloqueada()) {
        Motivo = MotivoBloqueio;
        return false;
    }
    int ultimo = 0;
    if (Consultas(Chave, ultimo) >= MaximoPorHora) {
        Motivo = MotivoLimite;
        return false;
    }
    return true;
}

// Lines come in file order, which is the order they were appended. UltimoStatus therefore ends up
// with the last matching line's status.
int TLimiteConsultas::Consultas(const std::string& Chave, int& UltimoStatus) {
    const std::string chave = ChaveDoRegistro(Chave);
    TRegistroTravado registro;
    int vezes = 0;
    UltimoStatus = 0;
    for (const auto& r : registro.Le(std::time(nullptr)))
        if (r.chave == chave) {
            ++vezes;
            UltimoStatus = r.status;
        }
    return vezes;
}

// The flag is set before the log is opened, so the block holds even if the log then throws.
TConsultaRegistrada TLimiteConsultas::Registra(const std::string& Chave, int Status) {
    if (Status == StatusBloqueio)
        BloqueioAtual() = true;
    const std::time_t agora = std::time(nullptr);
    // The sanitized key and this call's time, with status 0, are what LinhaDe later matches. A
    // line added with a nonzero Status is never found by Conclui or Desfaz.
    TConsultaRegistrada consulta{ChaveDoRegistro(Chave), agora};
    TRegistroTravado registro;
    auto registros = registro.Le(agora);
    registros.push_back({consulta.Chave, agora, Status});
    registro.Grava(registros);
    return consulta;
}

namespace {

// The line of an unsettled query; lines alike are interchangeable, so the newest such is taken.
std::vector<TRegistro>::iterator LinhaDe(std::vector<TRegistro>& registros, const TConsultaRegistrada& c) {
    // Searches from the end so that the newest matching line is found. It returns end() when no
    // line matches.
    for (auto it = registros.end(); it != registros.begin();) {
        --it;
        if (it->chave == c.Chave && it->hora == c.Hora && it->status == 0)
            return it;
    }
    return registros.end();
}

} // namespace

// Finds the query's line and sets its status. When the line is missing, a new line stamped now is
// added instead, so the answer still counts toward the limit.
void TLimiteConsultas::Conclui(const TConsultaRegistrada& Consulta, int Status) {
    if (Status == StatusBloqueio)
        BloqueioAtual() = true;
    const std::time_t agora = std::time(nullptr);
    TRegistroTravado registro;
    auto registros = registro.Le(agora);
    const auto linha = LinhaDe(registros, Consulta);
    if (linha != registros.end())
        linha->status = Status;
    else // gone from the log meanwhile: the answer still counts
        registros.push_back({Consulta.Chave, agora, Status});
    registro.Grava(registros);
}

// When the line is not found, nothing is rewritten.
void TLimiteConsultas::Desfaz(const TConsultaRegistrada& Consulta) {
    TRegistroTravado registro;
    auto registros = registro.Le(std::time(nullptr));
    const auto linha = LinhaDe(registros, Consulta);
    if (linha == registros.end())
        return;
    registros.erase(linha);
    registro.Grava(registros);
}

bool TLimiteConsultas::Bloqueada() {
    return BloqueioAtual();
}

// Only the in-memory flag is cleared. Lines with status 656 stay in the log and still count toward
// the limit for their key.
void TLimiteConsultas::Reinicia() {
    BloqueioAtual() = false;
}

} // namespace trondel
