#pragma once

#include "import/u_extractformat.h"
#include "platform/xml/Node.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vardel {

class TMapInfo;

// What a spatial element of a registry document is, by its ordinates.
enum class TPoligonKind {
    pkEmpty,   // no ordinates
    pkPoint,   // one
    pkLine,    // several, the last one not the first again
    pkRing,    // several, the last one the first again
};

// One spatial element of a registry document.
struct TPoligon {
    TPoligonKind PolType = TPoligonKind::pkEmpty;
    xml::TNodeList Pnts;
};
using TPoligons = std::vector<TPoligon>;

// How the points of the contours are numbered in the point table.
enum TPointNumbering { pnNone = 0, pnTraversal = 1, pnBoundaryPoint = 2, pnRunning = 3 };

struct TGeometryRequest {
    const TExtractFormat* Format = nullptr;   // the document's; required
    std::string CoordSys;     // the target table's coordinate-system clause
    std::string Symbol;       // style of points
    std::string Pen;          // style of lines and ring outlines
    std::string Brush;        // fill of rings
    std::string PointTable;   // table that receives every ordinate as a point; "" for none
    TPointNumbering Numbering = pnNone;
    bool IsSpatialElement = false;   // the element itself is the one spatial element
    bool SwapXY = true;              // registry X is the northing: the map's second coordinate
    // A private folder for the exchange files, kept by the caller for a whole import; when
    // empty, each call makes its own.
    std::filesystem::path Scratch;
};

// What ImportGeometry answers.
enum TGeometryResult { grNothing = 0, grBuilt = 1, grFailed = 2 };

// Turns the spatial elements of `element` into map objects held in MapBasic object variables
// (their names go to `objects`; the caller inserts a row per name and releases each variable),
// through a MIF/MID exchange pair imported by the map application, so that it closes the rings and
// gives the objects the target's coordinate system. With a point table, every ordinate is
// registered there as a point once (`counter` numbers running points across calls; `lastPrecision`
// keeps the precision of the last point registered). The exchange files live in a private
// temporary folder and are deleted after the import. A failed conversion puts its reason into
// `failure` (the spatial element and the point, or the map application's message).
TGeometryResult ImportGeometry(TMapInfo& mi, xml::TNode element, const TGeometryRequest& request,
                               std::vector<std::string>& objects, int& counter, double& lastPrecision,
                               std::string* failure = nullptr);

// The spatial elements of `element` sorted into polygons (empty when it has none).
TPoligons ReadPoligons(xml::TNode element, const TGeometryRequest& request);

} // namespace vardel
