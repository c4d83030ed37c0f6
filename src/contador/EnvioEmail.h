#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "contador/ContatoFilial.h"

namespace trondel {

// sistema_vek.ini [email].
struct TConfigEmail {
    bool senhaCifrada = false;          // senha_cifrada 1, S or sim: senha_email_nfe is stored enciphered
    uint64_t limiteBytes = 20ull << 20; // limite_mb (20): a larger archive is not attached
    std::string cadeiaCa;               // cadeia_ca: PEM bundle trusted besides the system store
    long tempoLimiteS = 120;            // tempo_limite_s: the whole sending

    // As set now; a limit that is no positive whole number keeps its default, and a relative
    // cadeia_ca is taken from the settings folder, as [sefaz] cadeia_ca is.
    static TConfigEmail DoIni();
};

// The archive and what to say about it.
struct TEnvioContador {
    std::string arquivo;     // full path of the archive (its name is the attachment's name)
    std::string inicio, fim; // the period, "01/05/2024" and "31/05/2024"
    std::string resumo;      // the report's summary (UTF-8, LF lines), the body after the greeting
};

// A sending that did not happen: the message says why, for the user, without the password.
struct EEnvioEmail : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What was sent.
struct TResultadoEnvio {
    bool anexado = true;  // false: over the limit; the body says so and where the archive is
    std::string mensagem; // UTF-8, for the user: to whom it went, and whether the archive went along
};

// Mails the archive to the branch's accountant (email_cont) through the branch's own server:
// implicit TLS when sslTls (port 465 unless set), STARTTLS otherwise (587; a server without it is an
// error, never plain text), the server's certificate always verified against the system store and
// cadeiaCa, logged in as emailNFe, which is also the envelope sender. The archive is read while it is
// sent and never changed. EEnvioEmail, before connecting, when the branch has no accountant e-mail,
// sender or mail server, when an address is not one plain address or the host not a plain host name
// (they go into the envelope, the headers and the URL as they are), or when the archive is missing;
// and when the server refuses or cannot be reached, naming it (host:port).
TResultadoEnvio EnviaParaContador(const TContatoFilial& filial, const TEnvioContador& envio,
                                  const TConfigEmail& config);

} // namespace trondel
