/*
 * Supplies SqlRowSource's field lookup, by name or by index over the current row, for both
 * SqlDataSet and SqlCursor, and the opening, closing and current-row rules of the in-memory
 * SqlDataSet.
 */
#include "mysql/SqlDataSet.h"

#include "mysql/SqlConnection.h"

namespace trondel {

namespace {

// Column names are ASCII; compared without a copy, as it happens for every field asked by name.
bool MesmoNome(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded; any other byte, accented letters included, must match exactly.
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// A linear search; when names repeat, the first column wins.
int SqlRowSource::ColumnIndex(const std::string& name) const {
    const auto& cols = Columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (MesmoNome(cols[i].name, name))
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
    // SqlField points at the column and at the current row's value rather than copying them, so it
    // must not outlive the source or that row.
    return SqlField(&cols[index], &CurrentRow()[index]);
}

SqlDataSet::SqlDataSet(std::vector<SqlColumn> columns, std::vector<std::vector<Variant>> rows)
    : FColumns(std::move(columns)), FRows(std::move(rows)), FActive(true) {}

void SqlDataSet::Assign(SqlDataSet&& other) {
    FColumns = std::move(other.FColumns);
    FRows = std::move(other.FRows);
    FActive = other.FActive;
    // The new result starts on its first row, and other is left closed rather than in a moved-from
    // state.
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
    // A closed dataset and a position past the last row raise different errors.
    if (!FActive)
        throw SqlError("O dataset está fechado");
    if (FPos >= FRows.size())
        throw SqlError("Não há registro atual");
    return FRows[FPos];
}

} // namespace trondel
