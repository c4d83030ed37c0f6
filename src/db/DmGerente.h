#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/SqlMount.h"
#include "framework/Variant.h"
#include "mysql/SqlConnection.h"
#include "mysql/SqlDataSet.h"

namespace trondel {

class TdmGerente;

// A statement on one of the module's connections, run when asked (the module's query and command
// objects). Open keeps the whole result; the connection is looked up only then.
class TSqlQuery : public SqlDataSet {
public:
    TSqlQuery(TdmGerente& module, bool local);
    std::string SQL;
    std::vector<Variant> Params; // positional: the i-th value goes to the i-th parameter
    void Open();
    int64_t ExecSQL();
    void Close() { Clear(); }

private:
    TdmGerente& FModule;
    bool FLocal;
};

// An in-memory copy of a result, fed by the module. Changes are never written back to the server.
class TClientDataSet : public SqlDataSet {
public:
    TClientDataSet(TdmGerente& module, bool local);
    std::string CommandText;
    std::vector<Variant> Params;
    void Open();
    void Close() { Clear(); }
    // Always raises "Não é possivel salvar essas alterações para o banco de dados".
    void ApplyUpdates(int maxErrors = -1);

private:
    TdmGerente& FModule;
    bool FLocal;
};

// The shared database module: two separate logins to the same database (the main one and the
// second, "local" one) and the statement operations every DAO uses. Not thread-safe; one caller at a time.
class TdmGerente {
public:
    TdmGerente(); // callbacks empty, nothing connected
    virtual ~TdmGerente();
    TdmGerente(const TdmGerente&) = delete;
    TdmGerente& operator=(const TdmGerente&) = delete;

    // Optional hooks, empty unless someone assigns them.
    std::function<void()> AntesOperacao;                // before every operation on the main connection
    std::function<void()> AntesOperacaoLocal;           // before every operation on the second connection
    std::function<void(SqlDataSet&)> AposAbrirProvider; // after a client dataset of the main connection opens
    std::function<void()> AposConectar;                 // at the end of a successful connection

    // Connects both logins with connection.conf's values and stores the branch code; on failure asks
    // "Erro" whether to try again (Yes repeats, No answers false).
    bool Conectar();
    // Conectar without the question: errors propagate.
    bool ConectarSemPerguntar();
    // Closes both connections, ignoring errors.
    void Desconectar();

    bool Conectado() const { return FBancodeDados != nullptr; }
    bool ConectadoLocal() const { return FDBLocal != nullptr; }
    // The raw connections, for streaming reads; raise when not connected.
    SqlConnection& BancodeDados();
    SqlConnection& DBLocal();

    // Where Conectar goes: connection.conf's server, port, database, password and character set,
    // with the module's own user name.
    static ConnectParams ParametrosConexao();

    // Main connection.
    int64_t ExecutarSql(const std::string& sql);
    int64_t ExecutarSqlMount(const TSqlMount& mount);
    int64_t ExecutarSqlParams(const std::string& sql, const std::vector<Variant>& values);
    // First column of the first row (null without rows); on error an "Erro..." box, then the error again.
    Variant ExecutarScalar(const std::string& sql);
    Variant ExecutarScalarDef(const std::string& sql, const Variant& def);
    Variant ExecutarScalarParams(const std::string& sql, const std::vector<Variant>& values);
    Variant ExecutarScalarParamsDef(const std::string& sql, const Variant& def,
                                    const std::vector<Variant>& values);
    std::unique_ptr<TSqlQuery> AbrirQuery(const std::string& sql);
    std::unique_ptr<TSqlQuery> AbrirQueryParams(const std::string& sql, const std::vector<Variant>& values);
    // Raises "Erro ao abrir dataset. Erro: " + the error's message.
    std::unique_ptr<TClientDataSet> AbrirClientDataSet(const std::string& sql);
    // Shows the error's message in a plain box and returns the dataset closed.
    std::unique_ptr<TClientDataSet> AbrirClientDataSetParams(const std::string& sql,
                                                             const std::vector<Variant>& values);

    // Second connection.
    int64_t ExecutarSqlLocal(const std::string& sql); // -1 on any error
    int64_t ExecutarSqlMountLocal(TSqlMount& mount);
    // The default for no row, a null value or any error; never raises.
    Variant ExecutarScalarLocalParams(const std::string& sql, const Variant& def,
                                      const std::vector<Variant>& values);
    Variant ExecutarScalarLocal(const std::string& sql, const Variant& def);
    int64_t UltimoIdInserido(); // LAST_INSERT_ID() of the second connection; 0 on error
    std::unique_ptr<TSqlQuery> AbrirQueryLocal(const std::string& sql);
    std::unique_ptr<TSqlQuery> AbrirQueryLocalParams(const std::string& sql,
                                                     const std::vector<Variant>& values);
    std::unique_ptr<TClientDataSet> AbrirClientDataSetLocal(const std::string& sql,
                                                            const std::vector<Variant>& values = {});
    bool ExisteRegistro(const std::string& sql, const std::vector<Variant>& values = {});

    // Unopened objects; the caller owns them.
    std::unique_ptr<TSqlQuery> NovaQuery();
    std::unique_ptr<TSqlQuery> NovaQueryLocal();
    std::unique_ptr<TSqlQuery> NovoComandoLocal();
    std::unique_ptr<TClientDataSet> NovoClientDataSet();
    std::unique_ptr<TClientDataSet> NovoClientDataSetLocal();
    // Closes and frees, ignoring every error.
    static void LiberarClientDataSet(std::unique_ptr<TClientDataSet>& dataset);

    // Connects the second login with the main one's values (run after the main one connects).
    void BancodeDadosAfterConnect();

private:
    friend class TSqlQuery;
    friend class TClientDataSet;
    SqlConnection& Main();  // runs AntesOperacao, then gives the main connection
    SqlConnection& Local(); // runs AntesOperacaoLocal, then gives the second connection

    std::unique_ptr<SqlConnection> FBancodeDados;
    std::unique_ptr<SqlConnection> FDBLocal;
};

// The process-wide module of the program (created at start, before the window).
TdmGerente& dmGerente(); // raises when not created
bool dmGerenteCriado();
TdmGerente& CriarDmGerente(); // creates it once; later calls give the same one
void DestruirDmGerente();

} // namespace trondel
