#pragma once

#include <string>
#include <vector>

#include "framework/BaseClass.h"
#include "mysql/SqlDataSet.h"

namespace trondel {

// A column and the published property it fills.
struct TColunaPropriedade {
    const char* Coluna;
    const char* Propriedade;
};

// One positional value. Out of line: GCC 12 warns falsely about a braced list of one Variant.
std::vector<Variant> Parametro(Variant valor);

// The object behind an entity's interface, for filling it through its property table.
TBaseClass& ObjetoDaEntidade(const std::shared_ptr<IBaseIntf>& entidade);
// The published property Nome of the object; raises when it has none or it is read-only.
const TPropInfo& PropriedadeGravavel(const TBaseClass& objeto, const std::string& nome);

// Sets the property from the column by the property's kind: integers as stored ("Byte" keeps the
// low 8 bits), money, Boolean as the "S" flag, text as stored.
void AtribuirColuna(TBaseClass& objeto, const TPropInfo& propriedade, const SqlField& campo);

} // namespace trondel
