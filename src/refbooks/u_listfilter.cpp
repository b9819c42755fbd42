/*
 * Builds Like patterns that match user text literally, by escaping the wildcard and escape
 * characters.
 */
#include "refbooks/u_listfilter.h"

namespace vardel::refbooks {

std::string LikeLiteral(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        // For example, "5%_a" becomes "5\%\_a", so Like reads each character as itself.
        if (c == '%' || c == '_' || c == '\\') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

std::string ContainsPattern(std::string_view text) { return "%" + LikeLiteral(text) + "%"; }

std::string PrefixPattern(std::string_view text) { return LikeLiteral(text) + "%"; }

} // namespace vardel::refbooks
