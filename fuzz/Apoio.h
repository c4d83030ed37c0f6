#pragma once

// What the fuzz programs share. Each reads one kind of outside input; an exception of ours is the
// parser refusing it (a finding is a crash, a sanitizer report, a time-out or running out of memory).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trondel::fuzz {

inline std::string Texto(const uint8_t* dados, size_t tamanho) {
    return std::string(reinterpret_cast<const char*>(dados), tamanho);
}

// The input cut at each separator: argument vectors, lists of fields.
inline std::vector<std::string> Pedacos(std::string_view texto, char separador) {
    std::vector<std::string> r;
    for (size_t inicio = 0;;) {
        const size_t fim = texto.find(separador, inicio);
        r.emplace_back(
            texto.substr(inicio, fim == std::string_view::npos ? std::string_view::npos : fim - inicio));
        if (fim == std::string_view::npos)
            return r;
        inicio = fim + 1;
    }
}

// The first byte chooses among n readers; the rest is their input.
inline unsigned Escolha(std::string& texto, unsigned n) {
    if (texto.empty())
        return 0;
    const unsigned c = static_cast<unsigned char>(texto[0]) % n;
    texto.erase(0, 1);
    return c;
}

} // namespace trondel::fuzz
