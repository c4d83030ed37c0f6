/*
 * Runs the program's SQL through the two SqlConnection objects held by TdmGerente: the main one,
 * and a second one opened with the main one's parameters. TSqlQuery and TClientDataSet hold only a
 * reference to the module and a flag that picks the connection. They fetch that connection through
 * Main or Local when Open or ExecSQL runs, so AntesOperacao or AntesOperacaoLocal fires before
 * every statement. The helpers differ in how they handle errors: most main-connection calls let
 * errors propagate, while several second-connection calls turn errors into -1 or a default. One
 * process-wide module lives in a function-local static, made by CriarDmGerente and reached through
 * dmGerente.
 */
#include "db/DmGerente.h"

#include "framework/Exceptions.h"
#include "framework/TextHelpers.h"
#include "framework/UserInteraction.h"
#include "settings/ConfigSistemaVEK.h"
#include "settings/ConnectionInfo.h"

namespace trondel {

namespace {

// Message of the SqlError raised by BancodeDados and DBLocal when their pointer is null.
const char* const NaoConectado = "Não conectado ao banco de dados";

// Takes the value by copy so it can be handed back unchanged when it is not null.
Variant DefaultIfNull(Variant value, const Variant& def) {
    return value.IsNull() ? def : value;
}

} // namespace

// --- TSqlQuery / TClientDataSet ---

TSqlQuery::TSqlQuery(TdmGerente& module, bool local) : FModule(module), FLocal(local) {}

void TSqlQuery::Open() {
    // The connection is chosen on every call, not in the constructor, so a reconnect between calls
    // is picked up and the before-operation hook runs each time.
    SqlConnection& c = FLocal ? FModule.Local() : FModule.Main();
    // The result returned by Query is moved into this dataset, replacing whatever Assign held
    // before.
    Assign(std::move(*c.Query(SQL, Params)));
}

int64_t TSqlQuery::ExecSQL() {
    SqlConnection& c = FLocal ? FModule.Local() : FModule.Main();
    return c.Execute(SQL, Params);
}

TClientDataSet::TClientDataSet(TdmGerente& module, bool local) : FModule(module), FLocal(local) {}

void TClientDataSet::Open() {
    SqlConnection& c = FLocal ? FModule.Local() : FModule.Main();
    Assign(std::move(*c.Query(CommandText, Params)));
    // The hook runs only for main-connection datasets and only after the rows are loaded; if Query
    // throws, it never runs.
    if (!FLocal && FModule.AposAbrirProvider)
        FModule.AposAbrirProvider(*this);
}

void TClientDataSet::ApplyUpdates(int) {
    // The argument is ignored; every call raises, so edits made in memory cannot be saved through
    // this class.
    throw Exception("Não é possivel salvar essas alterações para o banco de dados");
}

// --- TdmGerente ---

TdmGerente::TdmGerente() = default;

TdmGerente::~TdmGerente() {
    // Destroying the module closes both connections.
    Desconectar();
}

ConnectParams TdmGerente::ParametrosConexao() {
    // Read from the TConnectionInfo singleton on every call, so a changed configuration applies at
    // the next connect.
    return TConnectionInfo::Instance().ParamsModuloDados();
}

void TdmGerente::BancodeDadosAfterConnect() {
    // The old second connection is closed before the new one opens. The parameters come from
    // BancodeDados, so this raises SqlError unless the main connection exists.
    FDBLocal.reset();
    FDBLocal = std::make_unique<SqlConnection>(BancodeDados().Params());
}

bool TdmGerente::ConectarSemPerguntar() {
    if (!FBancodeDados) {
        // Order matters: main login, then second login, then the branch code, then AposConectar.
        // An existing main connection is kept and not reopened.
        FBancodeDados = std::make_unique<SqlConnection>(ParametrosConexao());
        BancodeDadosAfterConnect();
    } else if (!FDBLocal) {
        // A previous attempt got the main login but not the second one: finish that first.
        BancodeDadosAfterConnect();
    }
    // If this throws, both connections stay open and AposConectar is skipped; a later call goes
    // past both branches above and retries only this step.
    TConfigSistemaVEK::DefineLojasLeram(LojasLeramDaFilial(StrToInt(TConfigSistemaVEK::CodigoFilial())));
    if (AposConectar)
        AposConectar();
    // Always true when reached, because FBancodeDados was set above.
    return Conectado();
}

bool TdmGerente::Conectar() {
    for (;;) {
        try {
            return ConectarSemPerguntar();
        } catch (const std::exception& e) {
            // The loop ends only on success or when the user answers No; each failed attempt shows
            // e.what() in the question.
            bool again = UserInteraction().AskYesNo(
                "Erro",
                std::string("Não foi possível conectar no banco de dados local. Erro: ") + e.what() +
                    "\r\nDeseja tentar novamente?",
                MessageIcon::Error, true);
            if (!again)
                return false;
        }
    }
}

void TdmGerente::Desconectar() {
    FBancodeDados.reset();
    FDBLocal.reset();
}

SqlConnection& TdmGerente::BancodeDados() {
    if (!FBancodeDados)
        throw SqlError(NaoConectado);
    return *FBancodeDados;
}

SqlConnection& TdmGerente::DBLocal() {
    if (!FDBLocal)
        throw SqlError(NaoConectado);
    return *FDBLocal;
}

SqlConnection& TdmGerente::Main() {
    // The hook runs before the connected check, so it also runs when BancodeDados is about to
    // raise.
    if (AntesOperacao)
        AntesOperacao();
    return BancodeDados();
}

SqlConnection& TdmGerente::Local() {
    if (AntesOperacaoLocal)
        AntesOperacaoLocal();
    return DBLocal();
}

int64_t TdmGerente::ExecutarSql(const std::string& sql) {
    return Main().Execute(sql);
}

int64_t TdmGerente::ExecutarSqlMount(const TSqlMount& mount) {
    // The SQL text is built before Params is read.
    std::string sql = mount.GetSqlText();
    return Main().Execute(sql, mount.Params());
}

int64_t TdmGerente::ExecutarSqlParams(const std::string& sql, const std::vector<Variant>& values) {
    return Main().Execute(sql, values);
}

Variant TdmGerente::ExecutarScalar(const std::string& sql) {
    try {
        return Main().Scalar(sql);
    } catch (const std::exception& e) {
        // Shows the error together with the statement, then rethrows the same exception;
        // ExecutarScalarParams shows nothing.
        ExibeErro(std::string("Erro no método executescalar, erro: ") + e.what() + "\r\nComando: " + sql);
        throw;
    }
}

Variant TdmGerente::ExecutarScalarDef(const std::string& sql, const Variant& def) {
    // Both no rows and a null first column give def; errors still propagate after the box.
    return DefaultIfNull(ExecutarScalar(sql), def);
}

Variant TdmGerente::ExecutarScalarParams(const std::string& sql, const std::vector<Variant>& values) {
    return Main().Scalar(sql, values);
}

Variant TdmGerente::ExecutarScalarParamsDef(const std::string& sql, const Variant& def,
                                            const std::vector<Variant>& values) {
    return DefaultIfNull(ExecutarScalarParams(sql, values), def);
}

std::unique_ptr<TSqlQuery> TdmGerente::AbrirQuery(const std::string& sql) {
    return AbrirQueryParams(sql, {});
}

std::unique_ptr<TSqlQuery> TdmGerente::AbrirQueryParams(const std::string& sql,
                                                        const std::vector<Variant>& values) {
    auto q = NovaQuery();
    q->SQL = sql;
    q->Params = values;
    q->Open();
    return q;
}

std::unique_ptr<TClientDataSet> TdmGerente::AbrirClientDataSet(const std::string& sql) {
    auto ds = NovoClientDataSet();
    ds->CommandText = sql;
    try {
        ds->Open();
    } catch (const std::exception& e) {
        // Wraps the message in a new Exception, so callers lose the original exception type.
        throw Exception(std::string("Erro ao abrir dataset. Erro: ") + e.what());
    }
    return ds;
}

std::unique_ptr<TClientDataSet> TdmGerente::AbrirClientDataSetParams(const std::string& sql,
                                                                     const std::vector<Variant>& values) {
    auto ds = NovoClientDataSet();
    ds->CommandText = sql;
    ds->Params = values;
    try {
        ds->Open();
    } catch (const std::exception& e) {
        // The error is shown and swallowed, and the dataset is returned possibly unopened; callers
        // cannot tell this from a successful empty result except by the dataset's state.
        UserInteraction().ShowMessage("Trondel", e.what(), MessageIcon::None);
    }
    return ds;
}

int64_t TdmGerente::ExecutarSqlLocal(const std::string& sql) {
    try {
        // Any failure, including not being connected or AntesOperacaoLocal throwing, gives -1,
        // which is distinct from 0 affected rows.
        return Local().Execute(sql);
    } catch (const std::exception&) {
        return -1;
    }
}

int64_t TdmGerente::ExecutarSqlMountLocal(TSqlMount& mount) {
    std::string sql = mount.GetSqlText();
    // Unlike ExecutarSqlLocal, errors propagate here.
    return Local().Execute(sql, mount.DAParams());
}

Variant TdmGerente::ExecutarScalarLocalParams(const std::string& sql, const Variant& def,
                                              const std::vector<Variant>& values) {
    try {
        // Local() sits inside the try, so a missing connection also yields def.
        return DefaultIfNull(Local().Scalar(sql, values), def);
    } catch (const std::exception&) {
        return def;
    }
}

Variant TdmGerente::ExecutarScalarLocal(const std::string& sql, const Variant& def) {
    return ExecutarScalarLocalParams(sql, def, {});
}

int64_t TdmGerente::UltimoIdInserido() {
    try {
        // MySQL keeps LAST_INSERT_ID per connection, so only inserts made through the second
        // connection count. The try covers what AsInt64 may throw, since the call itself already
        // returns 0 on error.
        return ExecutarScalarLocal("SELECT LAST_INSERT_ID()", Variant(0)).AsInt64();
    } catch (const std::exception&) {
        return 0;
    }
}

std::unique_ptr<TSqlQuery> TdmGerente::AbrirQueryLocal(const std::string& sql) {
    return AbrirQueryLocalParams(sql, {});
}

std::unique_ptr<TSqlQuery> TdmGerente::AbrirQueryLocalParams(const std::string& sql,
                                                             const std::vector<Variant>& values) {
    auto q = NovaQueryLocal();
    q->SQL = sql;
    q->Params = values;
    q->Open();
    return q;
}

std::unique_ptr<TClientDataSet> TdmGerente::AbrirClientDataSetLocal(const std::string& sql,
                                                                    const std::vector<Variant>& values) {
    auto ds = NovoClientDataSetLocal();
    ds->CommandText = sql;
    ds->Params = values;
    ds->Open();
    return ds;
}

bool TdmGerente::ExisteRegistro(const std::string& sql, const std::vector<Variant>& values) {
    // Loads the full result just to test for one row; errors from opening propagate.
    return !AbrirClientDataSetLocal(sql, values)->IsEmpty();
}

std::unique_ptr<TSqlQuery> TdmGerente::NovaQuery() {
    return std::make_unique<TSqlQuery>(*this, false);
}

std::unique_ptr<TSqlQuery> TdmGerente::NovaQueryLocal() {
    return std::make_unique<TSqlQuery>(*this, true);
}

std::unique_ptr<TSqlQuery> TdmGerente::NovoComandoLocal() {
    // Builds the same object as NovaQueryLocal.
    return std::make_unique<TSqlQuery>(*this, true);
}

std::unique_ptr<TClientDataSet> TdmGerente::NovoClientDataSet() {
    return std::make_unique<TClientDataSet>(*this, false);
}

std::unique_ptr<TClientDataSet> TdmGerente::NovoClientDataSetLocal() {
    return std::make_unique<TClientDataSet>(*this, true);
}

void TdmGerente::LiberarClientDataSet(std::unique_ptr<TClientDataSet>& dataset) {
    // Resetting destroys the dataset, and the caller's pointer becomes null.
    dataset.reset();
}

// --- the program's instance ---

namespace {

std::unique_ptr<TdmGerente>& Instancia() {
    // Function-local static: it exists from the first call and starts empty until CriarDmGerente
    // fills it.
    static std::unique_ptr<TdmGerente> instance;
    return instance;
}

} // namespace

TdmGerente& dmGerente() {
    // Raises instead of creating, so the module must be made first with CriarDmGerente.
    if (!Instancia())
        throw Exception("O módulo de dados não foi criado");
    return *Instancia();
}

bool dmGerenteCriado() {
    return Instancia() != nullptr;
}

TdmGerente& CriarDmGerente() {
    if (!Instancia())
        Instancia() = std::make_unique<TdmGerente>();
    return *Instancia();
}

void DestruirDmGerente() {
    // Afterwards dmGerente raises until CriarDmGerente runs again.
    Instancia().reset();
}

} // namespace trondel
