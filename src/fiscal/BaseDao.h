#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/DmGerente.h"
#include "framework/Factory.h"
#include "framework/SqlMount.h"

namespace trondel {

// The rules every DAO of the back office follows, in one place:
// - flags are "S"/"N" and only an exact "S" reads as true ("s", blank and null are false);
// - readers skip rows whose apagado is "S" (each SELECT text carries that condition);
// - every written row gets apagado "N" and lojas_leram set to this branch's marker;
// - a save updates the row when its key exists and inserts it otherwise;
// - a load that finds no row gives an empty reference; a null column reads as 0, "" or an empty date.
// DAOs are classes of static functions deriving from this one.
class TBaseDao {
public:
    static bool Flag(const SqlField& field) { return field.AsString() == "S"; }
    static bool Flag(const SqlRowSource& row, const std::string& column) {
        return Flag(row.FieldByName(column));
    }
    static const char* FlagTexto(bool value) { return value ? "S" : "N"; }

    // A new object by its registered name, seen through I (EUnregistredEntity for an unknown name).
    template <class I> static std::shared_ptr<I> Criar(const std::string& nomeRegistrado) {
        return IntfCast<I>(TFactory::CreateEntity(nomeRegistrado));
    }

    // Runs a SELECT with positional values on the second connection and maps its first row;
    // none when no row comes back. The result set is freed whatever the mapping does.
    template <class I>
    static std::shared_ptr<I> Primeiro(const std::string& sql, const std::vector<Variant>& valores,
                                       const std::function<std::shared_ptr<I>(const SqlRowSource&)>& mapear) {
        auto dados = dmGerente().AbrirClientDataSetLocal(sql, valores);
        if (!dados->Active() || dados->IsEmpty())
            return nullptr;
        dados->First();
        return mapear(*dados);
    }
    // The same for every row, in the order the server returns them.
    static void ParaCada(const std::string& sql, const std::vector<Variant>& valores,
                         const std::function<void(const SqlRowSource&)>& mapear);

    // apagado "N" and lojas_leram, the columns every written row carries.
    static void MarcarGravacao(TSqlMount& mount);
    // dtcadastro/cad_usuario_id on an insert, dtalteracao/alt_usuario_id on an update.
    static void MarcarAuditoria(TSqlMount& mount);

    // One key column with its value, for the existence check and the WHERE of an update.
    struct TChave {
        std::string Coluna;
        int64_t Valor;
    };
    // Update when a row with the key exists (deleted or not), insert otherwise. The key columns
    // go into an insert only; preencher adds the data columns in the table's order. Runs on the
    // second connection unless principal; answers the affected rows.
    static int64_t Salvar(const std::string& tabela, const std::vector<TChave>& chave,
                          const std::function<void(TSqlMount&)>& preencher, bool principal = false);
    // Whether a row with the key exists in the table, deleted or not.
    static bool Existe(const std::string& tabela, const std::vector<TChave>& chave);
    // "where a = 1 and b = 2".
    static std::string WhereChave(const std::vector<TChave>& chave);
};

} // namespace trondel
