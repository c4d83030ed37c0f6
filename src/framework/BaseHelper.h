#pragma once

#include <string>

namespace trondel {

class TBaseHelper {
public:
    // &, ', ", <, > as entities (the ampersand first, so nothing is escaped twice).
    static std::string EscapeXML(const std::string& Text);
};

} // namespace trondel
