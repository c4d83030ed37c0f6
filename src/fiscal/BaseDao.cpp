/*
 * Implements TBaseDao's non-template helpers: walking a query's rows, stamping the write and audit
 * columns, and the upsert in Salvar. Salvar checks the key with a parameterized Existe query
 * first. It then builds either an update with a literal WHERE or an insert that carries the key
 * columns.
 */
#include "fiscal/BaseDao.h"

#include "framework/DateTime.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

void TBaseDao::ParaCada(const std::string& sql, const std::vector<Variant>& valores,
                        const std::function<void(const SqlRowSource&)>& mapear) {
    auto dados = dmGerente().AbrirClientDataSetLocal(sql, valores);
    // An inactive data set counts as no rows, so mapear is not called at all.
    if (!dados->Active())
        return;
    for (dados->First(); !dados->Eof(); dados->Next())
        mapear(*dados);
}

void TBaseDao::MarcarGravacao(TSqlMount& mount) {
    mount.AddString("apagado", "N");
    mount.AddString("lojas_leram", TConfigSistemaVEK::LojasLeram());
}

void TBaseDao::MarcarAuditoria(TSqlMount& mount) {
    // std::stoi throws on a user id that is not numeric, before any column has been added to the
    // mount.
    const int usuario = std::stoi(TConfigSistemaVEK::UsuarioId());
    if (mount.MountType() == TSqlMount::mtUpdate) {
        mount.AddDateTime("dtalteracao", TDateTime::Now());
        mount.AddInteger("alt_usuario_id", usuario);
    } else {
        mount.AddDateTime("dtcadastro", TDateTime::Now());
        mount.AddInteger("cad_usuario_id", usuario);
    }
}

std::string TBaseDao::WhereChave(const std::vector<TChave>& chave) {
    std::string where = "where ";
    // Values go in as literals, so keys a=1 and b=2 give "where a = 1 and b = 2"; an empty key
    // gives just "where ".
    for (size_t i = 0; i < chave.size(); ++i) {
        if (i > 0)
            where += " and ";
        where += chave[i].Coluna + " = " + std::to_string(chave[i].Valor);
    }
    return where;
}

bool TBaseDao::Existe(const std::string& tabela, const std::vector<TChave>& chave) {
    // at(0) throws std::out_of_range on an empty key, so Existe needs at least one column.
    std::string sql = " select " + chave.at(0).Coluna + " from " + tabela + " ";
    std::vector<Variant> valores;
    for (size_t i = 0; i < chave.size(); ++i) {
        // Placeholders follow key order and match the order of valores, so two columns give "where
        // a = :p1 and b = :p2".
        sql += (i == 0 ? "where " : " and ") + chave[i].Coluna + " = :p" + std::to_string(i + 1);
        valores.emplace_back(chave[i].Valor);
    }
    return dmGerente().ExisteRegistro(sql, valores);
}

int64_t TBaseDao::Salvar(const std::string& tabela, const std::vector<TChave>& chave,
                         const std::function<void(TSqlMount&)>& preencher, bool principal) {
    const bool existe = Existe(tabela, chave);
    TSqlMount mount(existe ? TSqlMount::mtUpdate : TSqlMount::mtInsert, tabela);
    if (existe)
        mount.SetWhere(WhereChave(chave));
    else
        for (const TChave& c : chave)
            mount.AddInt64(c.Coluna, c.Valor);
    // Salvar adds neither MarcarGravacao nor MarcarAuditoria; preencher must add them when they
    // are wanted, and its columns come after any key columns.
    preencher(mount);
    return principal ? dmGerente().ExecutarSqlMount(mount) : dmGerente().ExecutarSqlMountLocal(mount);
}

} // namespace trondel
