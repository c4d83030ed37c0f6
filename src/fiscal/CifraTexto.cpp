#include "fiscal/CifraTexto.h"

#include "framework/DateTime.h"
#include "framework/Exceptions.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

int Digito(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The pair at pos; the message never carries the text, which is a secret.
int Par(const std::string& texto, size_t pos) {
    const int alto = pos < texto.size() ? Digito(texto[pos]) : -1;
    const int baixo = pos + 1 < texto.size() ? Digito(texto[pos + 1]) : -1;
    if (alto < 0 || baixo < 0)
        throw EConvertError("Texto cifrado inválido: não é um valor hexadecimal válido");
    return alto * 16 + baixo;
}

} // namespace

std::string DecifrarTexto(const std::string& Texto, const std::string& Chave) {
    if (Chave.empty())
        throw Exception("Chave de cifra vazia");
    if (Texto.size() % 2 != 0)
        throw EConvertError("Texto cifrado inválido: não é um valor hexadecimal válido");
    int semente = Par(Texto, 0);
    size_t posChave = 0; // 1-based once advanced
    std::string saida;
    // The first pair after the seed is always read, so a seed alone fails on it.
    size_t pos = 2;
    do {
        const int c = Par(Texto, pos);
        posChave = posChave < Chave.size() ? posChave + 1 : 1;
        const int d = c ^ static_cast<unsigned char>(Chave[posChave - 1]);
        // 255, not 256: the cipher wraps modulo 255.
        const int caractere = semente < d ? d - semente : d + 255 - semente;
        saida += static_cast<char>(caractere);
        semente = c;
        pos += 2;
    } while (pos < Texto.size());
    return saida;
}

std::string DecifrarTexto(const std::string& Texto) {
    const std::string chave = TConfigSistemaVEK::ChaveCifra();
    if (chave.empty())
        throw Exception("A chave para decifrar as senhas gravadas não está configurada: informe "
                        "[cifra] chave em sistema_vek.ini.");
    return DecifrarTexto(Texto, chave);
}

std::string GetReferenciaCertificado(const IFilialCertPtr& Cert) {
    return "CERTIFICADO|" + Cert->GetCertBase64() + "|" + DecifrarTexto(Cert->GetCertPw());
}

} // namespace trondel
