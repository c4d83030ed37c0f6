#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ServidorSefaz.h"

namespace trondel::test {

inline std::string LerFixture(const std::string& nome) {
    return LerArquivoBinario((std::filesystem::path(TRONDEL_TEST_DATA) / nome).string());
}

// The certificate text of the test PKI's client certificate, as the branch's record holds it.
inline std::string CertificadoTeste(const std::string& arquivo = "cliente.p12") {
    return "CERTIFICADO|" + Base64DeArquivo(ArquivoPki(arquivo)) + "|" + kSenhaCertificado;
}

// A scratch folder, removed with the object.
class PastaTemporaria {
public:
    PastaTemporaria() {
        std::string modelo = (std::filesystem::temp_directory_path() / "trondel-assinatura.XXXXXX").string();
        if (!mkdtemp(modelo.data()))
            throw std::runtime_error("mkdtemp");
        FPasta = modelo;
    }
    ~PastaTemporaria() {
        std::error_code ec;
        std::filesystem::remove_all(FPasta, ec);
    }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;

    std::string Grava(const std::string& nome, const std::string& bytes) const {
        const std::string caminho = FPasta + "/" + nome;
        std::ofstream(caminho, std::ios::binary | std::ios::trunc) << bytes;
        return caminho;
    }
    const std::string& Caminho() const { return FPasta; }

private:
    std::string FPasta;
};

// Exit status of a shell command (its output discarded). Arguments are the tests' own paths.
inline int Executa(const std::string& comando) {
    const int r = std::system((comando + " >/dev/null 2>&1").c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

} // namespace trondel::test
