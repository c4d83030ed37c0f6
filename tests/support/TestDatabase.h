#pragma once

#include <memory>
#include <string>

#include "mysql/SqlConnection.h"

namespace trondel::test {

// A fresh database on the test run's private server, made from schema/*.sql (in name order)
// and dropped again when the object goes. The server comes from TRONDEL_TESTDB_INFO.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();

    const std::string& Name() const { return FName; }
    ConnectParams Params() const; // root over TCP, this database, latin1
    SqlConnection& Admin();       // a connection of the test's own, outside the code under test
    // Writes connection.conf (hex-encoded values, as the program reads it) into folder.
    void WriteConnectionConf(const std::string& folder) const;

private:
    std::string FName;
    ConnectParams FServer;
    std::unique_ptr<SqlConnection> FAdmin;
};

// Upper-case hex of every byte, as connection.conf stores its values.
std::string HexOf(const std::string& text);

// Server details written by tools/testdb.sh; throws when the harness did not run.
ConnectParams TestServer();

} // namespace trondel::test
