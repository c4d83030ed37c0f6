#pragma once

#include <cstdio>
#include <string>

namespace trondel::test {

// The back office's enciphering direction, written from its description: the seed as the first
// pair, then per character (previous pair + code) mod 255, XOR the next key character (wrapping
// to the first), each as two lower-case hex digits. The program itself only deciphers.
inline std::string Cifrar(const std::string& texto, const std::string& chave, int semente) {
    auto par = [](int v) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", v);
        return std::string(b);
    };
    std::string saida = par(semente);
    int anterior = semente;
    size_t pos = 0;
    for (unsigned char c : texto) {
        pos = pos < chave.size() ? pos + 1 : 1;
        const int v = ((anterior + c) % 255) ^ static_cast<unsigned char>(chave[pos - 1]);
        saida += par(v);
        anterior = v;
    }
    return saida;
}

} // namespace trondel::test
