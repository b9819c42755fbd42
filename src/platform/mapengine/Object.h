#pragma once

#include "platform/mapengine/Value.h"

#include <memory>
#include <string>
#include <vector>

class OGRGeometry;

namespace vardel::mapengine {

class TCoordSys;

enum TObjectKind { okPoint, okLine, okPolyline, okRegion, okRect, okMultiPoint, okText };

struct TXY {
    double X = 0;
    double Y = 0;
};

struct TBox {
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    bool Overlaps(const TBox& other) const
    {
        return MinX <= other.MaxX && other.MinX <= MaxX && MinY <= other.MaxY && other.MinY <= MaxY;
    }
};

// A map object numbered the way the map application numbers it: a region is a list of rings
// without their closing node (which rings are holes follows from nesting), a polyline a list
// of sections, a point or a text one part with one node, a rectangle one ring of four corners.
struct TObject {
    TObjectKind Kind = okPoint;
    std::vector<std::vector<TXY>> Parts;
    std::string Pen, Brush, Symbol, Font;   // style clauses as the application prints them
    std::string Text;                        // the string of a text object
    std::string Label;                       // a text object's placement and font as GDAL keeps them
    std::shared_ptr<const TCoordSys> Crs;    // the system the coordinates are in
};

std::string ObjectTypeName(const TObject& object);   // Str$(obj): "Region", "Polyline", ...
int ObjectTypeCode(const TObject& object);           // ObjectInfo(obj, 1)
size_t NodeCount(const TObject& object);

TBox Bounds(const TObject& object);
TXY Centroid(const TObject& object);
double Area(const TObject& object);        // in squared coordinate units
double Perimeter(const TObject& object);   // boundary (region) or length (polyline), coordinate units

// Spatial predicates of the application: Within and Contains look at the centroid of the
// inner object, Intersects at the whole objects.
bool ContainsPoint(const TObject& object, TXY point);
bool Intersects(const TObject& a, const TObject& b);
bool Within(const TObject& inner, const TObject& outer);

// The object in the other system (same object when both are the same system).
TObjectPtr Transformed(const TObjectPtr& object, const std::shared_ptr<const TCoordSys>& to);

std::unique_ptr<OGRGeometry> ToOgr(const TObject& object);
// Fails with TError for geometry kinds that have no map-object counterpart.
std::shared_ptr<TObject> FromOgr(const OGRGeometry& geometry);

std::shared_ptr<TObject> MakeBuffer(const TObject& object, double width, int resolution);
std::shared_ptr<TObject> ConvertToRegion(const TObject& object);
std::shared_ptr<TObject> ConvertToPolyline(const TObject& object);
// Nodes `first`..`last` (1-based) of polygon or section `part`, as a region or a polyline.
std::shared_ptr<TObject> ExtractNodes(const TObject& object, int part, int first, int last, bool asRegion);

} // namespace vardel::mapengine
