#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace trondel::demo {

using Rng = std::mt19937_64;

// UTF-8 (our source texts) to latin1 bytes, as the back office stores text; '?' outside latin1.
std::string Latin1(const std::string& utf8);
// Cents as "123.45" (a leading '-' when negative).
std::string Dinheiro(int64_t centavos);
// Zero-padded decimal of the given width.
std::string Zeros(int64_t value, int width);

int Sorteia(Rng& rng, int min, int max); // inclusive
double Uniforme(Rng& rng);               // [0, 1)
bool Chance(Rng& rng, double p);
std::string Digitos(Rng& rng, int n);
std::string Base64Aleatorio(Rng& rng, size_t n); // n characters, ends in '=' like real digests

} // namespace trondel::demo
