/*
 * Converts between a state's two letters and its numeric code by a linear search of a fixed
 * 27-entry table. A miss yields -1 or an empty string, and IsValida is just a GetCodigo hit.
 */
#include "fiscal/Uf.h"

#include <array>

namespace trondel {

namespace {

struct TEstado {
    const char* Sigla;
    int Codigo;
};

constexpr std::array<TEstado, 27> kEstados{
    {{"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17},
     {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27},
     {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35}, {"PR", 41},
     {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53}}};

} // namespace

int TUf::GetCodigo(const std::string& Sigla) {
    for (const TEstado& e : kEstados)
        if (Sigla == e.Sigla)
            return e.Codigo;
    // No entry uses -1, so it cannot be confused with a real code; each code appears once, so
    // GetSigla has a single answer.
    return -1;
}

std::string TUf::GetSigla(int Codigo) {
    for (const TEstado& e : kEstados)
        if (Codigo == e.Codigo)
            return e.Sigla;
    return "";
}

bool TUf::IsValida(const std::string& Sigla) {
    return GetCodigo(Sigla) != -1;
}

} // namespace trondel
