// connection.conf: its text decoded (hex pairs, port, time-outs, charset) into the connection's
// parameters, and rewritten with a new login as the connection dialog does.
#include <string>

#include "Apoio.h"
#include "mysql/SqlConnection.h"
#include "settings/ConnectionInfo.h"

using namespace trondel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const std::string texto = fuzz::Texto(dados, tamanho);
    (void)TConnectionInfo::HexDecode(texto);
    try {
        const auto info = TConnectionInfo::FromText("connection.conf", texto);
        const ConnectParams p = info->Params();
        (void)info->ParamsModuloDados();
        (void)IsByteSafeCharset(p.charset);
        (void)info->DatabaseIP();
    } catch (const std::exception&) {
    }
    try {
        TConnectionInfo::TLogin login;
        login.servidor = "servidor";
        login.porta = 3307;
        login.banco = "banco";
        login.usuario = "usuario";
        login.senha = "s\xC3\xA9nha=;[x]";
        const std::string novo = TConnectionInfo::TextoComLogin(texto, login);
        // What the dialog saves must read back as the login it was given.
        const auto relido = TConnectionInfo::FromText("connection.conf", novo);
        if (relido->Usuario() != login.usuario || relido->Senha() != login.senha ||
            relido->Databasename() != login.banco || relido->Porta() != login.porta)
            __builtin_trap();
    } catch (const std::exception&) {
    }
    return 0;
}
