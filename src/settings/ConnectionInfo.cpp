/*
 * Holds the database connection settings from connection.conf, where every value is stored as hex
 * digit pairs under [connection]. Instance loads the file once into a process-wide object; Reset
 * drops it, so the next Instance reloads. LoadText decodes and validates the values, and applies
 * defaults for ports, timeouts, charset and the data-module user. TextoAtual, TextoComLogin and
 * Grava rewrite the login keys while keeping the other lines. Params and Connection turn the
 * loaded values into connection parameters and a lazily made connection.
 */
#include "settings/ConnectionInfo.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "framework/Exceptions.h"
#include "mysql/Dao.h"
#include "plataforma/Arquivos.h"
#include "plataforma/Caminhos.h"
#include "plataforma/Pastas.h"
#include "plataforma/Rede.h"
#include "settings/IniFile.h"
#include "settings/ProgramDir.h"

namespace trondel {

namespace {

std::unique_ptr<TConnectionInfo>& Singleton() {
    static std::unique_ptr<TConnectionInfo> instance;
    return instance;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Accepts an optional leading '+' and then requires the whole text to be a number. Empty text, "+"
// alone and trailing characters such as "12a" fail.
bool ToInt(const std::string& text, long long& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+')
        ++b;
    auto r = std::from_chars(b, e, out);
    return b != e && r.ec == std::errc() && r.ptr == e;
}

[[noreturn]] void FileProblem(const std::string& file, const std::string& what) {
    throw Exception("O arquivo de configuração \"" + file + "\" " + what + ".");
}

[[noreturn]] void Invalid(const std::string& file, const std::string& what) {
    FileProblem(file, "é inválido: " + what);
}

// The whole file; a missing or unreadable one is reported, never taken for an empty one (that would
// connect as root to the local server, which nobody configured).
std::string ReadConf(const std::string& file) {
    try {
        return TArquivo::Abre(file, TArquivo::EAbertura::Leitura).LeTudo();
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::no_such_file_or_directory || e.code() == std::errc::not_a_directory)
            FileProblem(file, "não existe");
        FileProblem(file, "não pôde ser lido (" + e.code().message() + ")");
    }
}

} // namespace

TConnectionInfo& TConnectionInfo::Instance() {
    auto& instance = Singleton();
    if (!instance) {
        // The object is stored only after Load succeeds, so a throwing load leaves no instance and
        // the next call tries again.
        std::unique_ptr<TConnectionInfo> fresh(new TConnectionInfo());
        fresh->Load();
        instance = std::move(fresh);
    }
    return *instance;
}

void TConnectionInfo::Reset() {
    Singleton().reset();
}

TConnectionInfo::~TConnectionInfo() = default;

std::string TConnectionInfo::ConfFileName() {
    return ProgramDir() + "connection.conf";
}

// Two digits make one byte: "4A" gives byte 74. Any non-hex pair empties the whole result. Because
// of the loop bound, a last unpaired digit is ignored.
std::string TConnectionInfo::HexDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return "";
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::string TConnectionInfo::LocalIP() {
    const std::string ip = EnderecoIPv4Local();
    return ip.empty() ? "127.0.0.1" : ip;
}

void TConnectionInfo::Load() {
    const std::string file = ConfFileName();
    LoadText(file, ReadConf(file));
}

std::unique_ptr<TConnectionInfo> TConnectionInfo::FromText(const std::string& file, const std::string& text) {
    std::unique_ptr<TConnectionInfo> info(new TConnectionInfo());
    info->LoadText(file, text);
    return info;
}

std::string TConnectionInfo::TextoAtual(const std::string& file) {
    std::error_code ec;
    // A missing file gives empty text, so TextoComLogin starts from nothing. When the existence
    // check itself fails, ReadConf reports the problem.
    if (!std::filesystem::exists(Caminho(file), ec) && !ec)
        return "";
    return ReadConf(file);
}

std::string TConnectionInfo::TextoComLogin(const std::string& atual, const TLogin& login) {
    const std::string hex = "0123456789ABCDEF";
    // Each byte becomes two upper-case hex digits, so "ab" gives "6162" and the port 3306 gives
    // "33333036".
    auto codifica = [&](const std::string& valor) {
        std::string r;
        for (const unsigned char c : valor)
            r += std::string{hex[c >> 4], hex[c & 15]};
        return r;
    };
    std::vector<std::pair<std::string, std::string>> novas = {{"DatabaseIP", login.servidor},
                                                              {"Porta", std::to_string(login.porta)},
                                                              {"Databasename", login.banco},
                                                              {"Usuario", login.usuario},
                                                              {"Senha", login.senha}};
    // The data module logs in as UsuarioPadrao ("root" when missing): the same user as the other login.
    if (login.usuario != "root")
        novas.emplace_back("UsuarioPadrao", login.usuario);
    std::string bloco;
    for (const auto& [chave, valor] : novas)
        bloco += chave + "=" + codifica(valor) + "\r\n";

    // Each line seen as the reader sees it (IniFile), so no old login line can stay and win.
    std::string texto, secao;
    bool temSecao = false, gravado = false, primeira = true;
    std::istringstream in(atual);
    for (std::string linha; std::getline(in, linha); primeira = false) {
        // The reader drops a byte order mark at the start of the text.
        const TLinhaIni lida =
            LeLinhaIni(primeira && linha.rfind("\xEF\xBB\xBF", 0) == 0 ? linha.substr(3) : linha);
        // The login block is written once, just before the header that follows the first
        // [connection] section. Login keys in any later [connection] section are still dropped.
        if (lida.tipo == TLinhaIni::Tipo::Secao) {
            if (secao == "connection" && !gravado) {
                texto += bloco;
                gravado = true;
            }
            secao = lida.nome;
            temSecao = temSecao || secao == "connection";
        } else if (secao == "connection" && lida.tipo == TLinhaIni::Tipo::Chave &&
                   (lida.nome == "databaseip" || lida.nome == "porta" || lida.nome == "databasename" ||
                    lida.nome == "usuario" || lida.nome == "senha" || lida.nome == "usuariopadrao")) {
            continue;
        }
        // The trailing '\r' is removed so CRLF input does not become "\r\r\n" when the CRLF is
        // added back.
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        texto += linha + "\r\n";
    }
    // When [connection] is the last section, the block goes at the end of the text.
    if (secao == "connection" && !gravado)
        texto += bloco;
    // Without a [connection] section, one is put in front of the existing text.
    if (!temSecao)
        texto = "[connection]\r\n" + bloco + texto;
    return texto;
}

void TConnectionInfo::Grava(const std::string& file, const std::string& text) {
    const std::filesystem::path destino = Caminho(file);
    // A bare file name has no parent, so the check falls back to the current folder.
    const std::filesystem::path pasta = destino.has_parent_path() ? destino.parent_path() : ".";
    std::error_code ec;
    if (!std::filesystem::is_directory(pasta, ec))
        CriaPastasPrivadas(TextoCaminho(pasta));
    try {
        // A system_error from the write is reported as a configuration file error, with the
        // system's message.
        GravaAtomico(file, text, EModoArquivo::Privado); // the password is only hex-encoded
    } catch (const std::system_error& e) {
        FileProblem(file, "não pôde ser gravado (" + e.code().message() + ")");
    }
}

void TConnectionInfo::LoadText(const std::string& file, const std::string& text) {
    const TIniFile ini(file, text);
    // Every value must be whole pairs of hex digits: HexDecode alone would drop a digit or empty the
    // value without a word. The message names the key, never the value (Senha is one of them).
    auto read = [&](const char* key) {
        // An absent key reads as empty, which passes both checks and decodes to empty.
        const std::string raw = ini.ReadString("connection", key, "");
        for (const char c : raw)
            if (HexDigit(c) < 0)
                Invalid(file, std::string("o valor de ") + key + " não é hexadecimal");
        if (raw.size() % 2 != 0)
            Invalid(file, std::string("o valor de ") + key + " tem um número ímpar de dígitos hexadecimais");
        return HexDecode(raw);
    };
    // An optional number of seconds (or a port) within [low, high]; missing or empty keeps def.
    auto bounded = [&](const char* key, long long low, long long high, unsigned def, const char* what) {
        const std::string text = read(key);
        long long value = 0;
        // An empty value keeps def. A value outside [low, high] or not an integer throws: Porta=0
        // fails, and a missing Porta gives 3306.
        if (text.empty())
            return def;
        if (!ToInt(text, value) || value < low || value > high)
            Invalid(file, std::string("o valor de ") + key + " não é " + what);
        return static_cast<unsigned>(value);
    };
    FMacAdress = read("MacAdress");
    long long number = 0;
    // CodFisica is not validated: a non-number or a value outside int range gives 0 without an
    // error.
    FCodFisica = ToInt(read("CodFisica"), number) && number >= INT32_MIN && number <= INT32_MAX
                     ? static_cast<int>(number)
                     : 0;
    FDatabaseIP = read("DatabaseIP");
    FDatabasename = read("Databasename");
    FUsuario = read("Usuario");
    FSenha = read("Senha");
    FName = read("Name");
    FCnpj = read("Cnpj");

    if (FDatabaseIP.empty())
        Invalid(file, "não informa o servidor (DatabaseIP)");

    FPorta = bounded("Porta", 1, 65535, 3306, "uma porta (1 a 65535)");
    FTempoConexao = bounded("TempoConexao", 0, 86400, 10, "um número de segundos (0 a 86400)");
    FTempoLeitura = bounded("TempoLeitura", 0, 86400, 600, "um número de segundos (0 a 86400)");
    FTempoEscrita = bounded("TempoEscrita", 0, 86400, 60, "um número de segundos (0 a 86400)");
    FCharset = read("Charset");
    if (FCharset.empty())
        FCharset = "latin1";
    // Only charsets that IsByteSafeCharset accepts are taken; others throw naming the charset.
    if (!IsByteSafeCharset(FCharset))
        Invalid(file, "o conjunto de caracteres \"" + FCharset +
                          "\" de Charset não é aceito; use latin1, cp1252, ascii, utf8 ou utf8mb4");
    FUsuarioPadrao = read("UsuarioPadrao");
    if (FUsuarioPadrao.empty())
        FUsuarioPadrao = "root";
    FSenhaPadrao = read("SenhaPadrao");
    // The default applies only when the key is absent; a key present with an empty value keeps an
    // empty password.
    if (!ini.ValueExists("connection", "SenhaPadrao"))
        FSenhaPadrao = "730291xqv";
}

std::string TConnectionInfo::DatabaseIP() const {
    std::string lower = FDatabaseIP;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower == "localhost" ? LocalIP() : FDatabaseIP;
}

ConnectParams TConnectionInfo::Params() const {
    ConnectParams p;
    p.host = DatabaseIP();
    p.port = FPorta;
    p.database = FDatabasename;
    p.user = FUsuario;
    p.password = FSenha;
    p.charset = FCharset;
    p.connectTimeoutSeconds = FTempoConexao;
    p.readTimeoutSeconds = FTempoLeitura;
    p.writeTimeoutSeconds = FTempoEscrita;
    return p;
}

// Same parameters, including the Senha password, with only the user switched to UsuarioPadrao.
ConnectParams TConnectionInfo::ParamsModuloDados() const {
    ConnectParams p = Params();
    p.user = FUsuarioPadrao;
    return p;
}

SqlConnection& TConnectionInfo::Connection() {
    // Created on first use from Params and kept for the life of this object. A Reset of the
    // singleton therefore drops it too.
    if (!FConnection)
        FConnection = TDao::CreateConnection(Params());
    return *FConnection;
}

} // namespace trondel
