/*
 * Escapes text for XML in one pass, replacing each of the five reserved characters with its entity
 * and copying every other byte unchanged.
 */
#include "framework/BaseHelper.h"

namespace trondel {

std::string TBaseHelper::EscapeXML(const std::string& Text) {
    std::string out;
    // The input length is only a lower bound: each escape lengthens the output.
    out.reserve(Text.size());
    for (const char c : Text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace trondel
