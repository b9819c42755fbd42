#pragma once

#include <string>

namespace vardel {

namespace xml {
class TDocument;
}

// The kind code of a registry document: a class from the root element's name refined by the first
// "Version" attribute of the document (or its absence); -1 for a root the system does not know.
// A "Version" that is not a number counts as absent.
int ExtractCode(const xml::TDocument& document);

// What the viewer makes of a code.
enum class TExtractKind { ekAccepted, ekOutdatedExtract, ekOutdatedPlan, ekUnknown };
TExtractKind KindOf(int code);

// The header label of an accepted code ("Тип файла:  План территории"); "" for any other code.
std::string KindLabel(int code);

// The message shown for a document that is not taken: outdated extract, outdated plan, unknown.
std::string RefusalMessage(TExtractKind kind);

} // namespace vardel
