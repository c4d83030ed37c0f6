/*
 * Loads the connected server's identification row once per process and serves it through a
 * function-local singleton. Instancia creates the object, stores it, then runs Carregar. Carregar
 * reads the first row of identificacao_servidor over the shared TConnectionInfo connection and
 * copies its five columns into the fields. Reset drops the object, so the next Instancia queries
 * the table again.
 */
#include "settings/IdentificacaoServidor.h"

#include <memory>
#include <stdexcept>

#include "mysql/Dao.h"
#include "settings/ConnectionInfo.h"

namespace trondel {

namespace {

std::unique_ptr<TIdentificacaoServidor>& Single() {
    static std::unique_ptr<TIdentificacaoServidor> instance;
    return instance;
}

// There is no where or order clause, so when the table holds several rows Carregar keeps whichever
// one the server returns first.
const char* const SqlIdentificacao = "select \r\n"
                                     "  filial_id \r\n"
                                     "  ,cnpj_servidor \r\n"
                                     "  ,tipo_servidor \r\n"
                                     "  ,data_identificacao \r\n"
                                     "  ,hash_identificacao\r\n"
                                     "from \r\n"
                                     "  identificacao_servidor \r\n";

} // namespace

TIdentificacaoServidor& TIdentificacaoServidor::Instancia() {
    auto& instance = Single();
    if (!instance) {
        // Stored before loading: a failed first load is not retried.
        instance.reset(new TIdentificacaoServidor());
        instance->Carregar();
    }
    return *instance;
}

void TIdentificacaoServidor::Reset() {
    Single().reset();
}

void TIdentificacaoServidor::Carregar() {
    try {
        SqlConnection& connection = TConnectionInfo::Instance().Connection();
        std::unique_ptr<SqlDataSet> query = TDao::OpenQuery(connection, SqlIdentificacao);
        // An empty table is an error, so the caller never receives an object quietly left at
        // FilialId 0.
        if (query->IsEmpty())
            throw std::runtime_error("Não foi possível encontrar a identificação do servidor.");
        query->First();
        // Read into locals first so a half-read row leaves the object as it was.
        const int filialId = query->FieldByName("filial_id").AsInteger();
        std::string cnpj = query->FieldByName("cnpj_servidor").AsString();
        std::string tipo = query->FieldByName("tipo_servidor").AsString();
        const TDateTime data = query->FieldByName("data_identificacao").AsDateTime();
        std::string hash = query->FieldByName("hash_identificacao").AsString();
        FFilialId = filialId;
        FCnpjServidor = std::move(cnpj);
        FTipoServidor = std::move(tipo);
        FDataIdentificacao = data;
        FHashIdentificacao = std::move(hash);
    } catch (const std::exception& e) {
        throw std::runtime_error(
            std::string("Falha ao carregar dados de identificação do servidor.\r\nMotivo: ") + e.what());
    }
}

} // namespace trondel
