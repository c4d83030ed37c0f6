#pragma once

#include <memory>
#include <string>

#include "mysql/SqlConnection.h"
#include "mysql/SqlDataSet.h"

namespace trondel {

// Connections and queries of their own, outside the shared data module.
class TDao {
public:
    // Connects at once; on failure raises SqlError with the access layer's own message and keeps nothing.
    static std::unique_ptr<SqlConnection> CreateConnection(const std::string& Server,
                                                           const std::string& Database, unsigned Port,
                                                           const std::string& Password,
                                                           const std::string& User,
                                                           const std::string& Charset = "latin1");
    // The same with every setting at hand (time-outs included).
    static std::unique_ptr<SqlConnection> CreateConnection(const ConnectParams& Params);
    static std::unique_ptr<SqlDataSet> OpenQuery(SqlConnection& Connection, const std::string& Sql);
};

} // namespace trondel
