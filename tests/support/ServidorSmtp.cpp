/*
 * Runs the fake mail server for tests under Python and reads back what it received. The
 * constructor makes a temporary folder, starts the server with the PKI's server certificate and
 * the accepted credentials, and takes its port from the "porta=" line. Mensagens then walks the
 * numbered files the server writes into mensagens, parsing each JSON summary with a small reader
 * and loading the raw message and any attachment stored beside it.
 */
#include "ServidorSmtp.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "ProcessoServidor.h"
#include "ServidorSefaz.h"

namespace trondel::test {

namespace fs = std::filesystem;

namespace {

// Enough JSON for what the stand-in writes: one object of strings, lists of strings and nulls.
class LeitorJson {
public:
    // Only a reference is kept, so the text must outlive the reader, as the local json does in
    // Mensagens.
    explicit LeitorJson(const std::string& texto) : s(texto) {}

    // Every value becomes a list: a string gives one element, an array gives its elements in
    // order, and null gives an empty list whose key still exists. A repeated key appends to the
    // same list.
    std::map<std::string, std::vector<std::string>> Objeto() {
        std::map<std::string, std::vector<std::string>> r;
        Espera('{');
        while (Proximo() != '}') {
            const std::string chave = Texto();
            Espera(':');
            std::vector<std::string>& valores = r[chave];
            if (Proximo() == '[') {
                ++i;
                while (Proximo() != ']') {
                    valores.push_back(Texto());
                    if (Proximo() == ',')
                        ++i;
                }
                ++i;
            } else if (s.compare(i, 4, "null") == 0) {
                i += 4;
            } else {
                valores.push_back(Texto());
            }
            if (Proximo() == ',')
                ++i;
        }
        return r;
    }

private:
    char Proximo() {
        // Skips whitespace; reaching the end of the text throws instead of returning a character,
        // so every loop here ends on truncated input.
        while (i < s.size() && std::strchr(" \t\r\n", s[i]))
            ++i;
        if (i >= s.size())
            throw std::runtime_error("JSON cut short");
        return s[i];
    }
    void Espera(char c) {
        if (Proximo() != c)
            throw std::runtime_error(std::string("JSON: expected ") + c + " at " + std::to_string(i));
        ++i;
    }
    unsigned Hex4() {
        // stoul throws on text that does not start with a hex digit.
        const unsigned v = static_cast<unsigned>(std::stoul(s.substr(i, 4), nullptr, 16));
        i += 4;
        return v;
    }
    std::string Texto() {
        Espera('"');
        std::string r;
        // at throws on a string with no closing quote rather than reading past the end.
        while (s.at(i) != '"') {
            if (s[i] != '\\') {
                r += s[i++];
                continue;
            }
            const char e = s.at(i + 1);
            i += 2;
            switch (e) {
            case 'n':
                r += '\n';
                break;
            case 'r':
                r += '\r';
                break;
            case 't':
                r += '\t';
                break;
            case 'b':
                r += '\b';
                break;
            case 'f':
                r += '\f';
                break;
            case 'u': {
                char32_t u = Hex4();
                if (u >= 0xD800 && u < 0xDC00 && s.compare(i, 2, "\\u") == 0) {
                    i += 2;
                    u = 0x10000 + ((u - 0xD800) << 10) + (Hex4() - 0xDC00);
                }
                Utf8(r, u);
                break;
            }
            default: // " \ /
                r += e;
            }
        }
        ++i;
        return r;
    }
    // Encodes one code point in 1 to 4 bytes; U+00E9 becomes 0xC3 0xA9.
    static void Utf8(std::string& r, char32_t u) {
        if (u < 0x80) {
            r += static_cast<char>(u);
        } else if (u < 0x800) {
            r += static_cast<char>(0xC0 | (u >> 6));
            r += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            r += static_cast<char>(0xE0 | (u >> 12));
            r += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            r += static_cast<char>(0xF0 | (u >> 18));
            r += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            r += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (u & 0x3F));
        }
    }

    const std::string& s;
    std::size_t i = 0;
};

// Drops a CR only when an LF follows it, so "a\r\nb\r" becomes "a\nb\r".
std::string SemCr(std::string texto) {
    std::string r;
    for (std::size_t i = 0; i < texto.size(); ++i)
        if (!(texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n'))
            r += texto[i];
    return r;
}

} // namespace

ServidorSmtp::ServidorSmtp(ModoSmtp modo, const std::string& usuario, const std::string& senha) {
    // temp_directory_path honours TMPDIR; mkdtemp creates a unique folder from the template.
    std::string modelo = fs::temp_directory_path().string() + "/trondel-smtp.XXXXXX";
    if (!mkdtemp(modelo.data()))
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    FPasta = modelo;
    const std::vector<std::string> args = {TRONDEL_PYTHON3, TRONDEL_SMTP_STANDIN,
                                           "--modo",        modo == ModoSmtp::Tls ? "tls" : "starttls",
                                           "--cert",        ArquivoPki("servidor.pem"),
                                           "--chave",       ArquivoPki("servidor.key"),
                                           "--usuario",     usuario,
                                           "--senha",       senha,
                                           "--saida",       FPasta + "/mensagens"};
    const ProcessoServidor p = IniciaServidor(args, FPasta, "porta=", "the mail stand-in");
    FPid = p.pid;
    FPorta = p.porta;
}

ServidorSmtp::~ServidorSmtp() {
    EncerraServidor(FPid, FPasta, "the mail stand-in");
}

std::vector<MensagemSmtp> ServidorSmtp::Mensagens() const {
    std::vector<MensagemSmtp> r;
    // N.json is written last, so a message whose .json is there is whole
    for (int n = 1;; ++n) {
        const std::string base = FPasta + "/mensagens/" + std::to_string(n);
        if (!fs::exists(base + ".json"))
            return r;
        const std::string json = LerArquivoBinario(base + ".json");
        auto campos = LeitorJson(json).Objeto();
        // Returns the first value for a key, or an empty string when the key is null or absent;
        // operator[] inserts an absent key as an empty list.
        auto um = [&](const char* chave) {
            const auto& v = campos[chave];
            return v.empty() ? std::string() : v.front();
        };
        MensagemSmtp m;
        m.mailFrom = um("mail_from");
        m.rcptTos = campos["rcpt_tos"];
        m.subject = um("subject");
        m.to = um("to");
        m.from = um("from");
        m.body = SemCr(um("body"));
        m.cabecalhos = campos["cabecalhos"];
        // A null or absent filename means no attachment, and then no .anexo file is read.
        m.temAnexo = !campos["filename"].empty();
        m.anexoNome = um("filename");
        m.anexoTipo = um("anexo_tipo");
        if (m.temAnexo)
            m.anexo = LerArquivoBinario(base + ".anexo");
        m.eml = LerArquivoBinario(base + ".eml");
        r.push_back(std::move(m));
    }
}

} // namespace trondel::test
