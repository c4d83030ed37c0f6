#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace trondel::test {

enum class ModoSmtp { StartTls, Tls };

// One message as the stand-in kept it (texts UTF-8, decoded; the body with LF line ends).
struct MensagemSmtp {
    std::string mailFrom;
    std::vector<std::string> rcptTos;
    std::string subject, to, from, body;
    std::vector<std::string> cabecalhos; // header names, as sent
    bool temAnexo = false;
    std::string anexoNome, anexoTipo, anexo; // anexo: the attachment's decoded bytes
    std::string eml;                         // the message as received
};

// The stand-in mail server (tools/smtp-standin) on a free port of 127.0.0.1, its certificate from the
// test PKI (ArquivoPki("ca.pem") confirms it), accepting only usuario/senha; stopped with SIGTERM
// when the object goes.
class ServidorSmtp {
public:
    ServidorSmtp(ModoSmtp modo, const std::string& usuario, const std::string& senha);
    ~ServidorSmtp();
    ServidorSmtp(const ServidorSmtp&) = delete;
    ServidorSmtp& operator=(const ServidorSmtp&) = delete;

    int Porta() const { return FPorta; }
    // Every message received so far, in order.
    std::vector<MensagemSmtp> Mensagens() const;

private:
    std::string FPasta;
    pid_t FPid = -1;
    int FPorta = 0;
};

} // namespace trondel::test
