#pragma once

#include <span>
#include <string_view>

namespace vardel::xml {

// A prefix bound to a namespace name for XPath selection and for names created in code.
struct TNamespace {
    std::string_view Prefix;
    std::string_view Uri;
};

// The ten prefixes Word 2003 declares at the root of its XML documents (WordprocessingML 2003),
// in the order Word writes them: aml, dt, ve, o, v, w10, w, wx, wsp, sl.
std::span<const TNamespace> WordMl2003Namespaces();

} // namespace vardel::xml
