/*
 * Stores a branch's certificate and its password in filial_cert. GravaCertificadoDemo inserts the
 * demo certificate, read from the path TRONDEL_DEMO_CERTIFICADO names. TrocaCertificado overwrites
 * an existing row with a file the caller chooses. Both read the file whole with LeArquivo, store
 * it as Base64, and pass the password through CifrarTexto with kChaveCifraDemo.
 */
#include "ConfiguracaoFiscal.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace trondel::demo {

// CifrarTexto takes this key both here and for the contingency password that GravaFiliais writes.
const char* const kChaveCifraDemo = "dEm0Tr";

namespace {

// The password of the demo's own test certificate (self-signed, CN "TRONDEL DEMO LTDA:<branch 2's
// CNPJ>", valid until 10/12/2036); it protects nothing real.
const char* const kSenhaCertificadoDemo = "demo-trondel-2026";
// Stored as cert_validade when the row is inserted; TrocaCertificado sets that column to NULL.
const char* const kValidadeCertificadoDemo = "2036-12-10 14:32:59";

// Reads the whole file as raw bytes. A file that cannot be opened throws std::runtime_error.
std::string LeArquivo(const std::string& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    if (!arquivo)
        throw std::runtime_error("certificado não encontrado: " + caminho);
    return std::string(std::istreambuf_iterator<char>(arquivo), {});
}

} // namespace

// The output is hex: one random starting byte, then one byte per input byte, each equal to
// ((previous + byte) % 255) XOR the next key byte. A 5-byte text gives 12 hex characters, and the
// random start makes the output differ on every call for the same text.
std::string CifrarTexto(const std::string& texto, const std::string& chave) {
    auto par = [](int v) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", v);
        return std::string(b);
    };
    std::random_device aleatorio;
    int anterior = std::uniform_int_distribution<int>(0, 255)(aleatorio);
    std::string saida = par(anterior);
    size_t pos = 0;
    for (unsigned char c : texto) {
        // pos runs 1..key size and then wraps back to 1, so the key bytes are used in order and
        // cycle.
        pos = pos < chave.size() ? pos + 1 : 1;
        anterior = ((anterior + c) % 255) ^ static_cast<unsigned char>(chave[pos - 1]);
        saida += par(anterior);
    }
    return saida;
}

// Base64 with padding. Each full 3-byte group gives four characters, and a tail of 1 or 2 bytes
// gives 2 or 3 characters, padded with '='. For example, "Ma" gives TWE=, and an empty input gives
// an empty string.
std::string Base64(const std::string& bytes) {
    static const char alfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string saida;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16 |
                           unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int s : {18, 12, 6, 0})
            saida += alfabeto[(v >> s) & 63];
    }
    if (const size_t resto = bytes.size() - i; resto > 0) {
        unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (resto == 2)
            v |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        saida += alfabeto[(v >> 18) & 63];
        saida += alfabeto[(v >> 12) & 63];
        saida += resto == 2 ? alfabeto[(v >> 6) & 63] : '=';
        saida += '=';
    }
    return saida;
}

void GravaCertificadoDemo(SqlConnection& cx, const Filial& filial, const std::string& lojasLeram) {
    cx.Execute("INSERT INTO filial_cert (filial_id, cert_base64, cert_pw, cert_validade, cert_nome_arquivo, "
               "cert_cadastro, lojas_leram) VALUES (?, ?, ?, ?, ?, NOW(), ?)",
               {filial.id, Base64(LeArquivo(TRONDEL_DEMO_CERTIFICADO)),
                CifrarTexto(kSenhaCertificadoDemo, kChaveCifraDemo), kValidadeCertificadoDemo,
                "certificado-demo.pfx", lojasLeram});
}

// Changes only an existing filial_cert row for filialId; if there is none, the UPDATE changes
// nothing. The validity is cleared to NULL, and only the file name, without its folder, is stored.
void TrocaCertificado(SqlConnection& cx, int filialId, const std::string& arquivo, const std::string& senha) {
    const auto nome = std::filesystem::path(arquivo).filename().string();
    cx.Execute(
        "UPDATE filial_cert SET cert_base64 = ?, cert_pw = ?, cert_validade = NULL, cert_nome_arquivo = ? "
        "WHERE filial_id = ?",
        {Base64(LeArquivo(arquivo)), CifrarTexto(senha, kChaveCifraDemo), nome, filialId});
}

} // namespace trondel::demo
