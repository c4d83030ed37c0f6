#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "sefaz/ComponenteFiscal.h"
#include "settings/ProgramDir.h"

namespace trondel::test {

// A settings folder of the test's own; sistema_vek.ini holds the given [sefaz] lines.
class PastaSefaz {
public:
    explicit PastaSefaz(const std::string& sefaz = "") {
        std::string modelo = (std::filesystem::temp_directory_path() / "trondel-sefaz-teste.XXXXXX").string();
        if (!mkdtemp(modelo.data()))
            throw std::runtime_error("mkdtemp");
        FPasta = modelo;
        Ini(sefaz);
        SetProgramDir(FPasta);
    }
    ~PastaSefaz() {
        SetProgramDir("");
        std::error_code ec;
        std::filesystem::remove_all(FPasta, ec);
    }
    PastaSefaz(const PastaSefaz&) = delete;
    PastaSefaz& operator=(const PastaSefaz&) = delete;

    void Ini(const std::string& sefaz) const { Grava("sistema_vek.ini", "[sefaz]\r\n" + sefaz); }
    std::string Grava(const std::string& nome, const std::string& bytes) const {
        const std::string caminho = FPasta + "/" + nome;
        std::filesystem::create_directories(std::filesystem::path(caminho).parent_path());
        std::ofstream(caminho, std::ios::binary | std::ios::trunc) << bytes;
        return caminho;
    }
    const std::string& Caminho() const { return FPasta; }

private:
    std::string FPasta;
};

inline std::string Fixture(const std::string& nome) {
    const std::filesystem::path caminho = std::filesystem::path(TRONDEL_TEST_DATA) / nome;
    std::ifstream in(caminho, std::ios::binary);
    if (!in)
        throw std::runtime_error("fixture missing: " + nome);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The code and message of the EComponenteFiscal that f raises; a test failure when it raises none.
template <class F> std::pair<int, std::string> FalhaDe(F f) {
    try {
        f();
    } catch (const EComponenteFiscal& e) {
        return {e.Codigo(), e.what()};
    }
    ADD_FAILURE() << "no EComponenteFiscal";
    return {0, {}};
}

// The message of the EComponenteFiscal that f raises; a test failure when it raises none.
template <class F> std::string ErroDe(F f) {
    return FalhaDe(f).second;
}

} // namespace trondel::test
