#include "mysql/SqlDataSet.h"

#include <strings.h>

#include "mysql/SqlConnection.h"

namespace trondel {

int SqlRowSource::ColumnIndex(const std::string& name) const {
    const auto& cols = Columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name.size() == name.size() && strcasecmp(cols[i].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

SqlField SqlRowSource::FieldByName(const std::string& name) const {
    int i = ColumnIndex(name);
    if (i < 0)
        throw SqlError("Campo '" + name + "' não encontrado");
    return Field(static_cast<size_t>(i));
}

SqlField SqlRowSource::Field(size_t index) const {
    const auto& cols = Columns();
    if (index >= cols.size())
        throw SqlError("Campo de índice " + std::to_string(index) + " não existe");
    return SqlField(&cols[index], &CurrentRow()[index]);
}

SqlDataSet::SqlDataSet(std::vector<SqlColumn> columns, std::vector<std::vector<Variant>> rows)
    : FColumns(std::move(columns)), FRows(std::move(rows)), FActive(true) {}

void SqlDataSet::Assign(SqlDataSet&& other) {
    FColumns = std::move(other.FColumns);
    FRows = std::move(other.FRows);
    FActive = other.FActive;
    FPos = 0;
    other.Clear();
}

void SqlDataSet::Clear() {
    FColumns.clear();
    FRows.clear();
    FPos = 0;
    FActive = false;
}

const std::vector<Variant>& SqlDataSet::CurrentRow() const {
    if (!FActive)
        throw SqlError("O dataset está fechado");
    if (FPos >= FRows.size())
        throw SqlError("Não há registro atual");
    return FRows[FPos];
}

} // namespace trondel
