/*
 * Keeps a process-wide set of paths under one mutex, so registering, withdrawing and the final
 * sweep never interleave; both the set and the mutex are function statics, created on first use.
 */
#include "export/LimpezaInterrupcao.h"

#include <filesystem>
#include <mutex>
#include <set>

#include "plataforma/Caminhos.h"

namespace trondel {

namespace {

std::mutex& Trava() {
    static std::mutex m;
    return m;
}

std::set<std::string>& Registrados() {
    static std::set<std::string> s;
    return s;
}

} // namespace

void RegistraParaLimpeza(const std::string& caminho) {
    std::lock_guard<std::mutex> lock(Trava());
    Registrados().insert(caminho);
}

void RetiraDaLimpeza(const std::string& caminho) {
    std::lock_guard<std::mutex> lock(Trava());
    Registrados().erase(caminho);
}

void LimpaRegistrados() {
    std::lock_guard<std::mutex> lock(Trava());
    // The lock is held for the whole sweep, so no path can be registered or withdrawn midway; each
    // path gets up to five attempts, and the list is cleared even if one never goes.
    for (const auto& caminho : Registrados()) {
        // Workers may still be adding files while the folder goes: try a few times.
        for (int tentativa = 0; tentativa < 5; ++tentativa) {
            std::error_code ec;
            std::filesystem::remove_all(Caminho(caminho), ec);
            if (!ec)
                break;
        }
    }
    Registrados().clear();
}

} // namespace trondel
