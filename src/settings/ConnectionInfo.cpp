#include "settings/ConnectionInfo.h"

#include <arpa/inet.h>
#include <charconv>
#include <cstdint>
#include <netdb.h>
#include <unistd.h>

#include "mysql/Dao.h"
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

bool ToInt(const std::string& text, long long& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+')
        ++b;
    auto r = std::from_chars(b, e, out);
    return b != e && r.ec == std::errc() && r.ptr == e;
}

} // namespace

TConnectionInfo& TConnectionInfo::Instance() {
    auto& instance = Singleton();
    if (!instance) {
        instance.reset(new TConnectionInfo());
        instance->Load();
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
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return "127.0.0.1";
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return "127.0.0.1";
    char text[INET_ADDRSTRLEN] = {};
    const auto* addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &addr->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    return ok ? text : "127.0.0.1";
}

void TConnectionInfo::Load() {
    const TIniFile ini(ConfFileName());
    auto read = [&](const char* key) {
        const std::string raw = ini.ReadString("connection", key, "");
        return raw.empty() ? raw : HexDecode(raw);
    };
    FMacAdress = read("MacAdress");
    long long number = 0;
    FCodFisica = ToInt(read("CodFisica"), number) && number >= INT32_MIN && number <= INT32_MAX
                     ? static_cast<int>(number)
                     : 0;
    FDatabaseIP = read("DatabaseIP");
    FDatabasename = read("Databasename");
    FUsuario = read("Usuario");
    FSenha = read("Senha");
    FName = read("Name");
    FCnpj = read("Cnpj");

    FPorta =
        ToInt(read("Porta"), number) && number > 0 && number < 65536 ? static_cast<unsigned>(number) : 3306;
    FCharset = read("Charset");
    if (FCharset.empty())
        FCharset = "latin1";
    FUsuarioPadrao = read("UsuarioPadrao");
    if (FUsuarioPadrao.empty())
        FUsuarioPadrao = "root";
    FSenhaPadrao = read("SenhaPadrao");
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
    return p;
}

SqlConnection& TConnectionInfo::Connection() {
    if (!FConnection)
        FConnection = TDao::CreateConnection(DatabaseIP(), FDatabasename, FPorta, FSenha, FUsuario, FCharset);
    return *FConnection;
}

} // namespace trondel
