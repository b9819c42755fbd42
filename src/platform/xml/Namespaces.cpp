/*
 * Holds the fixed prefix table returned by WordMl2003Namespaces as a constexpr array of string
 * views over literals, so the span stays valid for the whole run.
 */
#include "platform/xml/Namespaces.h"

#include <array>

namespace vardel::xml {

namespace {

// TDocument copies these pairs at construction, in this order.
constexpr std::array<TNamespace, 10> kWordMl2003{{
    {"aml", "http://schemas.microsoft.com/aml/2001/core"},
    {"dt", "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"},
    {"ve", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"o", "urn:schemas-microsoft-com:office:office"},
    {"v", "urn:schemas-microsoft-com:vml"},
    {"w10", "urn:schemas-microsoft-com:office:word"},
    {"w", "http://schemas.microsoft.com/office/word/2003/wordml"},
    {"wx", "http://schemas.microsoft.com/office/word/2003/auxHint"},
    {"wsp", "http://schemas.microsoft.com/office/word/2003/wordml/sp2"},
    {"sl", "http://schemas.microsoft.com/schemaLibrary/2003/core"},
}};

} // namespace

std::span<const TNamespace> WordMl2003Namespaces() { return kWordMl2003; }

} // namespace vardel::xml
