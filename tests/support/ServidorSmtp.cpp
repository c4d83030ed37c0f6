#include "ServidorSmtp.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "ServidorSefaz.h"

extern char** environ;

namespace trondel::test {

namespace fs = std::filesystem;

namespace {

// Enough JSON for what the stand-in writes: one object of strings, lists of strings and nulls.
class LeitorJson {
public:
    explicit LeitorJson(const std::string& texto) : s(texto) {}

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
        const unsigned v = static_cast<unsigned>(std::stoul(s.substr(i, 4), nullptr, 16));
        i += 4;
        return v;
    }
    std::string Texto() {
        Espera('"');
        std::string r;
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

std::string SemCr(std::string texto) {
    std::string r;
    for (std::size_t i = 0; i < texto.size(); ++i)
        if (!(texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n'))
            r += texto[i];
    return r;
}

} // namespace

ServidorSmtp::ServidorSmtp(ModoSmtp modo, const std::string& usuario, const std::string& senha) {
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
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int canal[2];
    if (pipe2(canal, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    const std::string erros = FPasta + "/stderr.txt";
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, canal[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, erros.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const int e = posix_spawn(&FPid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(canal[1]);
    if (e != 0) {
        close(canal[0]);
        fs::remove_all(FPasta);
        throw std::runtime_error("cannot run " + args[0] + ": " + std::strerror(e));
    }

    // "porta=N\n" once it listens; end of file means it gave up (the reason is in its stderr)
    std::string saida;
    char buf[64];
    while (saida.find('\n') == std::string::npos) {
        pollfd pf{canal[0], POLLIN, 0};
        if (poll(&pf, 1, 60000) <= 0)
            break;
        const ssize_t n = read(canal[0], buf, sizeof buf);
        if (n <= 0)
            break;
        saida.append(buf, static_cast<size_t>(n));
    }
    close(canal[0]);
    if (saida.rfind("porta=", 0) == 0)
        FPorta = std::atoi(saida.c_str() + 6);
    if (FPorta <= 0) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
        std::string motivo;
        try {
            motivo = LerArquivoBinario(erros);
        } catch (const std::exception&) {
        }
        fs::remove_all(FPasta);
        throw std::runtime_error("the mail stand-in did not start: " + motivo);
    }
}

ServidorSmtp::~ServidorSmtp() {
    kill(FPid, SIGTERM);
    // a server that hangs is killed rather than hanging the test
    int st = 0;
    bool terminou = false;
    for (int i = 0; i < 200 && !terminou; ++i) {
        terminou = waitpid(FPid, &st, WNOHANG) == FPid;
        if (!terminou)
            usleep(50000);
    }
    if (!terminou) {
        kill(FPid, SIGKILL);
        waitpid(FPid, &st, 0);
    }
    if (!terminou || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        std::string erros;
        try {
            erros = LerArquivoBinario(FPasta + "/stderr.txt");
        } catch (const std::exception&) {
        }
        ADD_FAILURE() << "the mail stand-in did not end cleanly on SIGTERM (status " << st << "):\n" << erros;
    }
    std::error_code ec;
    fs::remove_all(FPasta, ec);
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
