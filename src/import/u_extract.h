#pragma once

#include "import/u_extractformat.h"

#include <string>

namespace vardel {

namespace xml {
class TDocument;
}

// The kind code of a registry document: a class from the root element's name refined by the first
// "Version" attribute of the document (or its absence); -1 for a root the system does not know.
// A "Version" that is not a number counts as absent. The codes the viewer takes are those of
// TExtractCode; kOutdatedExtract and kOutdatedPlan are the earlier versions of parcel extracts
// and plans of territory; any other is a document it does not know.
int ExtractCode(const xml::TDocument& document);
inline constexpr int kOutdatedExtract = 0;
inline constexpr int kOutdatedPlan = 100;

// What the viewer makes of a code.
enum class TExtractKind { ekAccepted, ekOutdatedExtract, ekOutdatedPlan, ekUnknown };
TExtractKind KindOf(int code);

// The header label of an accepted code ("Тип файла:  План территории"); "" for any other code.
std::string KindLabel(int code);

// The message shown for a document that is not taken: outdated extract, outdated plan, unknown.
std::string RefusalMessage(TExtractKind kind);

// The header of a registry document: number, date, issuing office, coordinate system (each ""
// when the document has none).
struct TExtractHeader {
    std::string Number;
    std::string Date;
    std::string Organization;
    std::string CoordSystem;
};
TExtractHeader ReadHeader(const xml::TDocument& document, const TExtractFormat& format);

// `text` as an XPath 1.0 string literal, whatever quotes it holds (concat() when it has both kinds).
std::string XPathLiteral(const std::string& text);

// The element path `path` narrowed to the elements whose text, or any attribute of theirs or of
// their descendants, contains `filter` without regard to case (Latin and Cyrillic), or whose
// attribute equals it. An empty filter leaves the path as it is. The filter text only ever
// stands in the expression as a literal.
std::string FilteredPath(const std::string& path, const std::string& filter);

} // namespace vardel
