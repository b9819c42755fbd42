#pragma once

#include "platform/xml/Node.h"

#include <filesystem>
#include <string>

namespace vardel {

class TMapInfo;
class TXmlReport;
struct TCfgBase;

// How a page of a drawing shows its legend.
enum class TLegendMode {
    lmFirstSheet = 0,   // drawn on the first page of the drawing (the next ones refer to it)
    lmEverySheet = 1,   // drawn on every page
    lmReference = 2,    // a reference to the page that carries them
    lmBlank = 3,        // a blank row: there are no signs, or the legend is left out
};

// Fills the legend table `tab` of the page `xml` (its template row: a picture cell and a description):
// with `uslType` 0 or 1 a row per sign of legend kind `uslKind` ("10", "20", "30", "40") with its picture
// (drawn through the map into `tempFolder`, the build's own), or one blank row and `uslType` 3 when the kind
// has no signs; with 2 the text "Условные обозначения представлены на листе " and the field `uslRef` (a
// PAGEREF to the page with the legend, shown as "1" until the fields are updated); above 2 a blank row. The
// template row goes in every case. A map statement that fails has been shown and leaves `mi.IsSuccess`
// false (the signs after it are not drawn); settings that are not numbers throw TError.
void InsertXMLUsl(TMapInfo& mi, const TCfgBase& cfg, const std::filesystem::path& tempFolder, TXmlReport& xml,
                  xml::TNode tab, const std::string& uslKind, const std::string& uslRef, int& uslType);

} // namespace vardel
