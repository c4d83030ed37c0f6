/*
 * Gives each test its own database on a shared test server. TestServer reads host, port, user and
 * password from the file named by TRONDEL_TESTDB_INFO. The constructor creates a uniquely named
 * latin1 database, opens an admin connection to it and applies the schema scripts in name order,
 * and the destructor drops the database. WriteConnectionConf writes the same settings,
 * hex-encoded, for code that reads connection.conf.
 */
#include "TestDatabase.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

namespace trondel::test {

namespace fs = std::filesystem;

namespace {

std::string UniqueName() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    char buf[64];
    // Built from the process id, a per-process counter and 24 random bits: pid 4321 on its first
    // call gives something like t4321_1_a3f09c, so names differ across processes and within one.
    std::snprintf(buf, sizeof buf, "t%ld_%u_%06x", static_cast<long>(getpid()), ++counter, rd() & 0xffffff);
    return buf;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

ConnectParams TestServer() {
    const char* info = std::getenv("TRONDEL_TESTDB_INFO");
    if (!info || !*info)
        throw std::runtime_error("TRONDEL_TESTDB_INFO not set: run the database tests through ctest");
    std::ifstream in(info);
    if (!in)
        throw std::runtime_error(std::string("no test database server (") + info +
                                 " missing): run through ctest so the testdb fixture starts it");
    std::map<std::string, std::string> kv;
    // Lines without '=' are skipped; a repeated key keeps its last value.
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        if (eq != std::string::npos)
            kv[line.substr(0, eq)] = line.substr(eq + 1);
    }
    ConnectParams p;
    p.host = kv.count("host") ? kv["host"] : "127.0.0.1";
    p.port = static_cast<unsigned>(std::stoul(kv.count("port") ? kv["port"] : "3306"));
    p.user = kv.count("user") ? kv["user"] : "root";
    // A missing password key gives an empty password; the charset is always latin1.
    p.password = kv["password"];
    p.charset = "latin1";
    return p;
}

TestDatabase::TestDatabase() : FName(UniqueName()), FServer(TestServer()) {
    {
        // This connection has no database selected and closes at the end of the block, before the
        // admin connection opens the new database.
        SqlConnection server(FServer);
        server.Execute("CREATE DATABASE `" + FName + "` CHARACTER SET latin1");
    }
    FAdmin = std::make_unique<SqlConnection>(Params());
    std::vector<fs::path> files;
    if (fs::is_directory(TRONDEL_SCHEMA_DIR))
        for (const auto& e : fs::directory_iterator(TRONDEL_SCHEMA_DIR))
            if (e.path().extension() == ".sql")
                files.push_back(e.path());
    // Sorting the paths applies the scripts in file-name order, so a numeric prefix fixes their
    // sequence.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        try {
            FAdmin->ExecuteScript(ReadFile(f));
        } catch (const std::exception& e) {
            throw std::runtime_error(f.filename().string() + ": " + e.what());
        }
    }
}

TestDatabase::~TestDatabase() {
    try {
        // The admin connection to the database is closed before the drop.
        FAdmin.reset();
        SqlConnection server(FServer);
        server.Execute("DROP DATABASE IF EXISTS `" + FName + "`");
    } catch (...) {
        // the run's server goes away at the end anyway
    }
}

ConnectParams TestDatabase::Params() const {
    ConnectParams p = FServer;
    p.database = FName;
    return p;
}

SqlConnection& TestDatabase::Admin() {
    return *FAdmin;
}

void TestDatabase::WriteConnectionConf(const std::string& folder) const {
    fs::create_directories(folder);
    std::ofstream out(fs::path(folder) / "connection.conf", std::ios::binary | std::ios::trunc);
    // Every value is hex-encoded, and each line ends in CRLF.
    out << "[connection]\r\n"
        << "DatabaseIP=" << HexOf(FServer.host) << "\r\n"
        << "Databasename=" << HexOf(FName) << "\r\n"
        << "Usuario=" << HexOf(FServer.user) << "\r\n"
        << "Senha=" << HexOf(FServer.password) << "\r\n"
        << "Porta=" << HexOf(std::to_string(FServer.port)) << "\r\n"
        << "Charset=" << HexOf(FServer.charset) << "\r\n";
    if (!out)
        throw std::runtime_error("could not write connection.conf in " + folder);
}

std::string HexOf(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // The high nibble comes first, in upper case: "ab" gives "6162".
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace trondel::test
