#pragma once

#include <memory>
#include <string>

#include "mysql/SqlConnection.h"

namespace trondel {

// The decoded values of connection.conf (section "connection", every value hex-encoded) and a
// connection of its own, used for the server identification. One per process.
class TConnectionInfo {
public:
    // The singleton; the first call reads connection.conf. A file that cannot be used raises (see
    // Load) and nothing is kept, so the next call reads it again.
    static TConnectionInfo& Instance();
    // Forgets the singleton (closing its connection), so the next Instance reads the file again.
    // Tests use it; the program calls it at the end so the connection closes in order.
    static void Reset();

    ~TConnectionInfo();
    TConnectionInfo(const TConnectionInfo&) = delete;
    TConnectionInfo& operator=(const TConnectionInfo&) = delete;

    // Full path of connection.conf in the program folder.
    static std::string ConfFileName();
    // Pairs of hex digits to bytes; an odd last digit is dropped; any invalid pair empties the whole text.
    static std::string HexDecode(const std::string& text);
    // The first IPv4 address a lookup of this machine's host name yields ("127.0.0.1" when none).
    static std::string LocalIP();

    // Raises Exception naming the file and what is wrong, before anything connects: the file is
    // missing or unreadable, a value is not hex or has an odd number of digits, DatabaseIP is missing,
    // Porta, a time-out or Charset is not usable. Values are never put in the message.
    void Load();

    // The login a person gives (trondel-cli configurar).
    struct TLogin {
        std::string servidor;
        unsigned porta = 3306;
        std::string banco, usuario, senha;
    };
    // connection.conf's text with the login hex-encoded: DatabaseIP, Porta, Databasename, Usuario and
    // Senha, and UsuarioPadrao, so both connections log in as that user. Every other line of the current
    // text (empty: no file yet) stays as it was: Charset, the time-outs, the keys this program ignores.
    static std::string TextoComLogin(const std::string& atual, const TLogin& login);
    // A text read as Load reads the file, without touching the singleton.
    static std::unique_ptr<TConnectionInfo> FromText(const std::string& file, const std::string& text);
    // Replaces the file at once: a temporary file of mode 0600 beside it, synced and renamed into place.
    // A missing folder is made (0700). Raises Exception naming the file.
    static void Grava(const std::string& file, const std::string& text);
    // The text of the file; empty when there is none. Raises like Load for an unreadable one.
    static std::string TextoAtual(const std::string& file);

    // "localhost" in any letter case is this machine's address, looked up on every call.
    std::string DatabaseIP() const;
    const std::string& Databasename() const { return FDatabasename; }
    const std::string& Senha() const { return FSenha; }
    const std::string& Usuario() const { return FUsuario; }
    const std::string& MacAdress() const { return FMacAdress; }
    int CodFisica() const { return FCodFisica; }
    const std::string& Name() const { return FName; }
    const std::string& Cnpj() const { return FCnpj; }
    // Optional keys: server port (3306) and the byte-transparent character set (latin1).
    unsigned Porta() const { return FPorta; }
    const std::string& Charset() const { return FCharset; }
    // Optional time-outs in seconds (0 waits forever): connecting (10), waiting for a statement's
    // answer (600; the fills of a big month take minutes) and sending (60).
    unsigned TempoConexao() const { return FTempoConexao; }
    unsigned TempoLeitura() const { return FTempoLeitura; }
    unsigned TempoEscrita() const { return FTempoEscrita; }
    // The login of the shared data module's two connections ("root" / its design-time password).
    const std::string& UsuarioPadrao() const { return FUsuarioPadrao; }
    const std::string& SenhaPadrao() const { return FSenhaPadrao; }

    // Server, port, database, Usuario/Senha, character set and time-outs, ready for SqlConnection.
    ConnectParams Params() const;
    // Params with the data module's login (UsuarioPadrao): the connection everything else depends on.
    ConnectParams ParamsModuloDados() const;
    // Made on the first call and kept; a failure raises SqlError and keeps nothing, so the next call retries.
    SqlConnection& Connection();

private:
    TConnectionInfo() = default;
    void LoadText(const std::string& file, const std::string& text);

    std::string FMacAdress, FDatabaseIP, FDatabasename, FUsuario, FSenha, FName, FCnpj;
    int FCodFisica = 0;
    unsigned FPorta = 3306;
    std::string FCharset = "latin1";
    unsigned FTempoConexao = 10, FTempoLeitura = 600, FTempoEscrita = 60;
    std::string FUsuarioPadrao = "root";
    std::string FSenhaPadrao = "730291xqv";
    std::unique_ptr<SqlConnection> FConnection;
};

} // namespace trondel
