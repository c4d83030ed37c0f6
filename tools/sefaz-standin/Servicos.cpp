/*
 * Shared state and helpers used by every generated service. Authorised and cancelled records by
 * key and the set of keys with a Ciência sit behind one mutex, while protocol numbers come from a
 * separate atomic counter. Connection threads can therefore call them at the same time. Everything
 * lives in memory and lasts only for the run.
 */
#include "Servicos.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace standin {

namespace {

// Guards gRegistros and gCiencias; gProtocolos does not need it.
std::mutex gMemoria;
std::map<std::string, Registro> gRegistros;
std::set<std::string> gCiencias;
// Pre-incremented, so the first protocol ends in 0000000001.
std::atomic<unsigned long long> gProtocolos{0};

} // namespace

// The reply is inserted as is, so its root has to declare its own namespace.
std::string Envelope(const std::string& servico, const std::string& retorno) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
           servico + "\">" + retorno + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

std::string DataHora() {
    // Brasília time is UTC shifted back 3 hours and formatted with gmtime, with no daylight saving
    // applied. For example, 18:04:05Z becomes 15:04:05-03:00.
    auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) - 3 * 3600;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S-03:00", &tm);
    return buf;
}

std::string NovoProtocolo(const std::string& uf) {
    auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    // The protocol is "1", then 2 state digits, 2 year digits and a 10-digit counter, 15
    // characters in all. For example, state 35 in 2026 on the third call gives 135260000000003.
    std::snprintf(buf, sizeof buf, "1%s%02d%010llu", Uf(uf).c_str(), tm.tm_year % 100, ++gProtocolos);
    return buf;
}

std::string Uf(const std::string& texto) {
    // The first character must be 1 to 9 and the second 0 to 9, so "3512..." gives "35", "91"
    // gives "91", and "", "05" and "SP" all give "35".
    if (texto.size() >= 2 && texto[0] >= '1' && texto[0] <= '9' && texto[1] >= '0' && texto[1] <= '9')
        return texto.substr(0, 2);
    return "35";
}

void Lembrar(const std::string& chave, const Registro& r) {
    std::lock_guard lock(gMemoria);
    // Replaces the key's whole record.
    gRegistros[chave] = r;
}

std::optional<Registro> Lembrado(const std::string& chave) {
    std::lock_guard lock(gMemoria);
    auto it = gRegistros.find(chave);
    if (it == gRegistros.end())
        return std::nullopt;
    // Returns a copy taken under the lock, so callers never hold references into the map.
    return it->second;
}

bool PrimeiraCiencia(const std::string& chave) {
    std::lock_guard lock(gMemoria);
    // The set is never cleared, so each key accepts only one Ciência per run.
    return gCiencias.insert(chave).second;
}

std::optional<std::string> LerArquivo(const std::filesystem::path& caminho) {
    // Reads the whole file as bytes; it is empty only when the file cannot be opened.
    std::ifstream in(caminho, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace standin
