#pragma once

#include <string>

#include "mysql/SqlConnection.h"

namespace trondel {

// What the accountant's package needs of a branch row: who it is, its accountant and its own mail
// server. Texts are UTF-8 (the row's 8-bit text converted); the password as stored.
struct TContatoFilial {
    int filialId = 0;
    std::string nome;
    std::string cnpj; // digits
    std::string nomeContador, crcContador, emailContador;
    std::string emailNFe;   // the branch's mailbox: login and envelope sender
    std::string hostEmail;  // its SMTP server
    int portaEmail = 0;     // 0: the usual port of the kind of connection
    std::string senhaEmail; // as stored (enciphered or not, see [email] senha_cifrada)
    bool sslTls = false;    // utiliza_ssl_tls = "S"
};

// The branch row (not deleted); std::runtime_error when there is none.
TContatoFilial LeContatoFilial(SqlConnection& conexao, int filialId);

} // namespace trondel
