#pragma once

#include <string>

#include "framework/SqlMount.h"

namespace trondel {

class TSQLMountHelper {
public:
    // The statement of Mount with every parameter written into the text as a literal
    // (expressions already in Mount are not carried over).
    static std::string ToLiteralSql(const TSqlMount& Mount);
};

} // namespace trondel
