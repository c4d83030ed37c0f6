/*
 * Static helpers that fill a ConnectParams from separate settings, or take one whole, and hand it
 * to SqlConnection, whose constructor connects. So a pointer returned here is already connected,
 * and any failure comes out as an exception. OpenQuery just forwards to the connection's Query.
 */
#include "mysql/Dao.h"

namespace trondel {

std::unique_ptr<SqlConnection> TDao::CreateConnection(const std::string& Server, const std::string& Database,
                                                      unsigned Port, const std::string& Password,
                                                      const std::string& User, const std::string& Charset) {
    ConnectParams p;
    p.host = Server;
    p.database = Database;
    p.port = Port;
    p.password = Password;
    p.user = User;
    p.charset = Charset;
    // The connection frees its handle itself when connecting fails.
    return std::make_unique<SqlConnection>(p);
}

std::unique_ptr<SqlConnection> TDao::CreateConnection(const ConnectParams& Params) {
    return std::make_unique<SqlConnection>(Params);
}

std::unique_ptr<SqlDataSet> TDao::OpenQuery(SqlConnection& Connection, const std::string& Sql) {
    return Connection.Query(Sql);
}

} // namespace trondel
