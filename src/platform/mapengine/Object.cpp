/*
 * Planar geometry for map objects: type names and codes, bounds, area, perimeter, centroids, point
 * and object tests, coordinate transforms, conversion to and from OGR geometries, buffers, and
 * conversions between regions and polylines. Region rings are stored open and carry no hole flag,
 * so every function that needs holes works out a ring's nesting depth by testing its first node
 * against the other rings: an even depth is an island, an odd one a hole. The heavier tests (point
 * on surface, line intersection, buffer) go through ToOgr, which closes rings and groups holes
 * under their islands. Their results come back through FromOgr, which opens the rings again.
 * Failures are reported as TError.
 */
#include "platform/mapengine/Object.h"

#include "platform/mapengine/CoordSys.h"
#include "platform/os/Error.h"

#include <ogr_api.h>
#include <ogr_geometry.h>

#include <cmath>

namespace vardel::mapengine {

namespace {

// Shoelace sum over an open ring, wrapping from the last node to the first. The result is positive
// for counter-clockwise rings and negative for clockwise ones. Example: (0,0),(1,0),(1,1),(0,1)
// gives terms 0,1,1,0, a sum of 2 and an area of 1. An empty ring gives 0.
double RingArea(const std::vector<TXY>& ring)
{
    double sum = 0;
    for (size_t i = 0, n = ring.size(); i < n; ++i) {
        const TXY& a = ring[i];
        const TXY& b = ring[(i + 1) % n];
        sum += a.X * b.Y - b.X * a.Y;
    }
    return sum / 2;
}

// Even-odd ray cast towards +X: the flag flips for each edge that straddles the horizontal line
// through p and crosses it to the right of p. The straddle test leaves out horizontal edges, so
// the division never has a zero denominator. A point exactly on an edge may fall either way.
bool InRing(const std::vector<TXY>& ring, TXY p)
{
    bool inside = false;
    for (size_t i = 0, n = ring.size(), j = n - 1; i < n; j = i++) {
        const TXY& a = ring[i];
        const TXY& b = ring[j];
        if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
    }
    return inside;
}

// The closing segment is added only for rings of three or more nodes, so a two-node ring does not
// count its one segment twice.
double PathLength(const std::vector<TXY>& nodes, bool closed)
{
    double length = 0;
    for (size_t i = 1; i < nodes.size(); ++i)
        length += std::hypot(nodes[i].X - nodes[i - 1].X, nodes[i].Y - nodes[i - 1].Y);
    if (closed && nodes.size() > 2)
        length += std::hypot(nodes.front().X - nodes.back().X, nodes.front().Y - nodes.back().Y);
    return length;
}

// Rectangles take part in area, containment and ring closing just as regions do.
bool IsAreal(const TObject& object) { return object.Kind == okRegion || object.Kind == okRect; }

// How many other rings of the region enclose ring `index` (even: an island, odd: a hole).
int Depth(const TObject& region, size_t index)
{
    const auto& ring = region.Parts[index];
    // An empty ring has no node to test and counts as an island.
    if (ring.empty()) return 0;
    int depth = 0;
    for (size_t k = 0; k < region.Parts.size(); ++k)
        if (k != index && region.Parts[k].size() > 2 && InRing(region.Parts[k], ring.front())) ++depth;
    return depth;
}

// Starts an object of another kind with the source's pen, brush, symbol and system, but no parts,
// font, text or label.
std::shared_ptr<TObject> CopyStyle(const TObject& source, TObjectKind kind)
{
    auto object = std::make_shared<TObject>();
    object->Kind = kind;
    object->Pen = source.Pen;
    object->Brush = source.Brush;
    object->Symbol = source.Symbol;
    object->Crs = source.Crs;
    return object;
}

std::vector<TXY> ReadRing(const OGRLinearRing& ring)
{
    std::vector<TXY> nodes;
    const int n = ring.getNumPoints();
    nodes.reserve(n);
    for (int i = 0; i < n; ++i) nodes.push_back({ring.getX(i), ring.getY(i)});
    // OGR repeats the first node at the end of a ring; dropping it gives the open form TObject
    // keeps.
    if (nodes.size() > 1 && nodes.front().X == nodes.back().X && nodes.front().Y == nodes.back().Y) nodes.pop_back();
    return nodes;
}

// Appends the exterior ring and then the holes to Parts in order. Their roles are found again
// later by nesting.
void AddPolygon(TObject& object, const OGRPolygon& polygon)
{
    // An empty polygon adds no ring.
    if (polygon.IsEmpty()) return;
    object.Parts.push_back(ReadRing(*polygon.getExteriorRing()));
    for (int i = 0; i < polygon.getNumInteriorRings(); ++i)
        object.Parts.push_back(ReadRing(*polygon.getInteriorRing(i)));
}

std::vector<TXY> ReadLine(const OGRLineString& line)
{
    std::vector<TXY> nodes;
    for (int i = 0; i < line.getNumPoints(); ++i) nodes.push_back({line.getX(i), line.getY(i)});
    return nodes;
}

} // namespace

std::string ObjectTypeName(const TObject& object)
{
    switch (object.Kind) {
    case okPoint: return "Point";
    case okLine: return "Line";
    case okPolyline: return "Polyline";
    case okRegion: return "Region";
    case okRect: return "Rectangle";
    case okMultiPoint: return "Multipoint";
    case okText: return "Text";
    }
    // A kind outside the enumeration has no name.
    return {};
}

int ObjectTypeCode(const TObject& object)
{
    switch (object.Kind) {
    case okLine: return 3;
    case okPolyline: return 4;
    case okPoint: return 5;
    case okRegion: return 7;
    case okRect: return 8;
    case okText: return 10;
    case okMultiPoint: return 11;
    }
    // A kind outside the enumeration answers 0.
    return 0;
}

size_t NodeCount(const TObject& object)
{
    size_t count = 0;
    // Rings are open, so a closing node is never counted. For example, a rectangle gives 4.
    for (const auto& part : object.Parts) count += part.size();
    return count;
}

TBox Bounds(const TObject& object)
{
    // Starts inverted so the first node sets all four sides. With no nodes the box stays inverted,
    // and Overlaps then answers false against any box.
    TBox box {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const auto& part : object.Parts)
        for (const auto& p : part) {
            box.MinX = std::min(box.MinX, p.X);
            box.MinY = std::min(box.MinY, p.Y);
            box.MaxX = std::max(box.MaxX, p.X);
            box.MaxY = std::max(box.MaxY, p.Y);
        }
    return box;
}

double Area(const TObject& object)
{
    // Points, lines and texts have no area.
    if (!IsAreal(object)) return 0;
    double area = 0;
    for (size_t i = 0; i < object.Parts.size(); ++i) {
        // Each ring adds its absolute area at an even depth and subtracts it at an odd one, so
        // ring direction does not matter. Example: a 10×10 island with a 2×2 hole gives 100 − 4 =
        // 96.
        const double ring = std::fabs(RingArea(object.Parts[i]));
        area += Depth(object, i) % 2 == 0 ? ring : -ring;
    }
    return std::fabs(area);
}

double Perimeter(const TObject& object)
{
    double length = 0;
    // Areal parts are measured closed, so a rectangle's four corners give four sides. Polyline
    // sections stay open, and a region's holes add to its boundary.
    for (const auto& part : object.Parts) length += PathLength(part, IsAreal(object));
    return length;
}

bool ContainsPoint(const TObject& object, TXY point)
{
    if (IsAreal(object)) {
        // Flipping across every ring gives even-odd over the whole region: a point in a hole flips
        // twice and is outside, while a point on an island inside that hole flips three times and
        // is inside.
        bool inside = false;
        for (const auto& ring : object.Parts)
            if (ring.size() > 2 && InRing(ring, point)) inside = !inside;
        return inside;
    }
    // Point-like objects match a node when both coordinates agree within 1e-9 relative, or
    // absolute below 1. For example, X near 1e6 allows a difference of 1e-3. Lines never contain a
    // point.
    if (object.Kind == okPoint || object.Kind == okMultiPoint || object.Kind == okText) {
        for (const auto& part : object.Parts)
            for (const auto& p : part)
                if (std::fabs(p.X - point.X) <= 1e-9 * std::max(1.0, std::fabs(p.X)) &&
                    std::fabs(p.Y - point.Y) <= 1e-9 * std::max(1.0, std::fabs(p.Y)))
                    return true;
    }
    return false;
}

TXY Centroid(const TObject& object)
{
    // Without a first node the answer is the origin.
    if (object.Parts.empty() || object.Parts.front().empty()) return {};
    switch (object.Kind) {
    case okPoint:
    case okText:
        return object.Parts.front().front();
    case okRect: {
        const TBox box = Bounds(object);
        return {(box.MinX + box.MaxX) / 2, (box.MinY + box.MaxY) / 2};
    }
    case okRegion: {
        // The centroid of the area; when that falls outside (a bent or holed shape) a point
        // inside the region, as the application labels regions.
        double cx = 0, cy = 0, total = 0;
        // Each ring's area centroid is rx/(6A), ry/(6A). Weighting it by ±|A| makes holes pull the
        // centre away, whatever direction the ring turns.
        for (size_t i = 0; i < object.Parts.size(); ++i) {
            const auto& ring = object.Parts[i];
            const double sign = Depth(object, i) % 2 == 0 ? 1 : -1;
            const double ringArea = RingArea(ring);
            // A ring of zero area would divide by zero and adds no weight.
            if (ringArea == 0) continue;
            double rx = 0, ry = 0;
            for (size_t k = 0, n = ring.size(); k < n; ++k) {
                const TXY& a = ring[k];
                const TXY& b = ring[(k + 1) % n];
                const double cross = a.X * b.Y - b.X * a.Y;
                rx += (a.X + b.X) * cross;
                ry += (a.Y + b.Y) * cross;
            }
            const double weight = sign * std::fabs(ringArea);
            cx += weight * rx / (6 * ringArea);
            cy += weight * ry / (6 * ringArea);
            total += weight;
        }
        // When every ring is flat, or the weights cancel, the first node is used.
        if (total == 0) return object.Parts.front().front();
        const TXY center {cx / total, cy / total};
        // If the area centroid lies outside (a bent or holed shape), OGR's point on surface is
        // tried. If that gives no point, the outside centre is kept.
        if (ContainsPoint(object, center)) return center;
        auto geometry = ToOgr(object);
        std::unique_ptr<OGRGeometry> inside(
            OGRGeometry::FromHandle(OGR_G_PointOnSurface(OGRGeometry::ToHandle(geometry.get()))));
        if (inside && wkbFlatten(inside->getGeometryType()) == wkbPoint)
            return {inside->toPoint()->getX(), inside->toPoint()->getY()};
        return center;
    }
    case okLine:
    case okPolyline: {
        // The point halfway along the first section.
        const auto& nodes = object.Parts.front();
        // Walks the first section until the remaining half fits into a segment. Example:
        // (0,0),(4,0),(4,2) has length 6 and half 3; the first step of 4 covers it, t = 0.75,
        // giving (3,0). The test step > 0 skips repeated nodes.
        double half = PathLength(nodes, false) / 2;
        for (size_t i = 1; i < nodes.size(); ++i) {
            const double step = std::hypot(nodes[i].X - nodes[i - 1].X, nodes[i].Y - nodes[i - 1].Y);
            if (step >= half && step > 0) {
                const double t = half / step;
                return {nodes[i - 1].X + t * (nodes[i].X - nodes[i - 1].X),
                        nodes[i - 1].Y + t * (nodes[i].Y - nodes[i - 1].Y)};
            }
            half -= step;
        }
        // A single node, or nodes that all coincide, give the first node.
        return nodes.front();
    }
    case okMultiPoint: {
        const TBox box = Bounds(object);
        return {(box.MinX + box.MaxX) / 2, (box.MinY + box.MaxY) / 2};
    }
    }
    return {};
}

bool Within(const TObject& inner, const TObject& outer)
{
    // An object with no parts is never within another.
    if (inner.Parts.empty()) return false;
    // Only the inner centroid is tested, and ContainsPoint answers false for a line, so nothing is
    // within a line.
    return ContainsPoint(outer, Centroid(inner));
}

bool Intersects(const TObject& a, const TObject& b)
{
    // The box test also rejects objects without nodes, whose box is inverted, before the first
    // node is taken below.
    if (!Bounds(a).Overlaps(Bounds(b))) return false;
    const bool aPoint = a.Kind == okPoint || a.Kind == okText;
    const bool bPoint = b.Kind == okPoint || b.Kind == okText;
    if (aPoint && (bPoint || IsAreal(b)))
        return ContainsPoint(b, a.Parts.front().front()) || (IsAreal(b) && ToOgr(b)->Intersects(ToOgr(a).get()));
    if (bPoint && IsAreal(a)) return ContainsPoint(a, b.Parts.front().front()) || ToOgr(a)->Intersects(ToOgr(b).get());
    // Every other pair, such as line and line or line and region, is decided by OGR.
    return ToOgr(a)->Intersects(ToOgr(b).get());
}

TObjectPtr Transformed(const TObjectPtr& object, const std::shared_ptr<const TCoordSys>& to)
{
    // The same pointer comes back when there is no object, no target system, no known source
    // system, or the systems already match.
    if (!object || !to || !object->Crs || object->Crs->SameSystem(*to)) return object;
    auto copy = std::make_shared<TObject>(*object);
    // The parts of the copy are transformed with the source object's system, so the original
    // object keeps its coordinates.
    for (auto& part : copy->Parts) object->Crs->Transform(part, *to);
    copy->Crs = to;
    return copy;
}

std::unique_ptr<OGRGeometry> ToOgr(const TObject& object)
{
    auto ring = [](const std::vector<TXY>& nodes) {
        auto linear = std::make_unique<OGRLinearRing>();
        for (const auto& p : nodes) linear->addPoint(p.X, p.Y);
        // OGR rings must end on their first node, while TObject rings are stored open.
        if (!nodes.empty()) linear->addPoint(nodes.front().X, nodes.front().Y);
        return linear;
    };
    switch (object.Kind) {
    case okPoint:
    case okText: {
        // A point without a node becomes the origin.
        const TXY p = object.Parts.empty() || object.Parts.front().empty() ? TXY {} : object.Parts.front().front();
        return std::make_unique<OGRPoint>(p.X, p.Y);
    }
    case okMultiPoint: {
        auto multi = std::make_unique<OGRMultiPoint>();
        for (const auto& part : object.Parts)
            for (const auto& p : part) multi->addGeometryDirectly(new OGRPoint(p.X, p.Y));
        return multi;
    }
    case okLine:
    case okPolyline: {
        auto line = [](const std::vector<TXY>& nodes) {
            auto path = std::make_unique<OGRLineString>();
            for (const auto& p : nodes) path->addPoint(p.X, p.Y);
            return path;
        };
        // One section gives a plain line string. Any other count, including zero, gives a multi
        // line string.
        if (object.Parts.size() == 1) return line(object.Parts.front());
        auto multi = std::make_unique<OGRMultiLineString>();
        for (const auto& part : object.Parts) multi->addGeometryDirectly(line(part).release());
        return multi;
    }
    case okRegion:
    case okRect: {
        // Rings in their order: an island starts a polygon, a hole joins the island that
        // directly encloses it.
        std::vector<std::unique_ptr<OGRPolygon>> polygons;
        std::vector<size_t> owner(object.Parts.size(), SIZE_MAX);
        std::vector<int> depth(object.Parts.size());
        // Depths are found once per ring, since each costs a pass over all the other rings.
        for (size_t i = 0; i < object.Parts.size(); ++i) depth[i] = Depth(object, i);
        std::vector<size_t> polygonOf(object.Parts.size(), SIZE_MAX);
        for (size_t i = 0; i < object.Parts.size(); ++i) {
            // Rings under three nodes cannot form an OGR ring and are left out.
            if (object.Parts[i].size() < 3) continue;
            if (depth[i] % 2 == 0) {
                // polygonOf maps each island ring to the index of its polygon.
                polygonOf[i] = polygons.size();
                polygons.push_back(std::make_unique<OGRPolygon>());
                polygons.back()->addRingDirectly(ring(object.Parts[i]).release());
            }
        }
        // Each hole joins the first island one level up that holds its first node. Example: island
        // A (depth 0), hole B in A (1) and island C in B (2) give A with hole B, and C alone. A
        // hole with no such island is left out.
        for (size_t i = 0; i < object.Parts.size(); ++i) {
            if (object.Parts[i].size() < 3 || depth[i] % 2 == 0) continue;
            for (size_t k = 0; k < object.Parts.size(); ++k)
                if (polygonOf[k] != SIZE_MAX && depth[k] == depth[i] - 1 &&
                    InRing(object.Parts[k], object.Parts[i].front())) {
                    polygons[polygonOf[k]]->addRingDirectly(ring(object.Parts[i]).release());
                    break;
                }
        }
        // Exactly one island gives a polygon. Any other count, including none, gives a
        // multipolygon.
        if (polygons.size() == 1) return std::move(polygons.front());
        auto multi = std::make_unique<OGRMultiPolygon>();
        for (auto& polygon : polygons) multi->addGeometryDirectly(polygon.release());
        return multi;
    }
    }
    // A kind outside the enumeration becomes an empty point.
    return std::make_unique<OGRPoint>();
}

std::shared_ptr<TObject> FromOgr(const OGRGeometry& geometry)
{
    auto object = std::make_shared<TObject>();
    // wkbFlatten drops Z and M flags, so 3D input is read by X and Y only.
    switch (wkbFlatten(geometry.getGeometryType())) {
    case wkbPoint: {
        const auto& point = *geometry.toPoint();
        object->Kind = okPoint;
        object->Parts.push_back({{point.getX(), point.getY()}});
        break;
    }
    case wkbMultiPoint:
        object->Kind = okMultiPoint;
        // Each point becomes a part of one node.
        for (const auto* point : *geometry.toMultiPoint()) object->Parts.push_back({{point->getX(), point->getY()}});
        break;
    case wkbLineString: {
        // A line string always becomes a polyline, never a line.
        object->Kind = okPolyline;
        object->Parts.push_back(ReadLine(*geometry.toLineString()));
        break;
    }
    case wkbMultiLineString:
        object->Kind = okPolyline;
        for (const auto* line : *geometry.toMultiLineString()) object->Parts.push_back(ReadLine(*line));
        break;
    case wkbPolygon:
        object->Kind = okRegion;
        // A region gets its rings in OGR order, flattened; holes are found again by nesting.
        AddPolygon(*object, *geometry.toPolygon());
        break;
    case wkbMultiPolygon:
        object->Kind = okRegion;
        for (const auto* polygon : *geometry.toMultiPolygon()) AddPolygon(*object, *polygon);
        break;
    default:
        // Collections and every other kind fail here.
        throw TError(std::string("Объекты вида ") + geometry.getGeometryName() + " не поддерживаются");
    }
    return object;
}

std::shared_ptr<TObject> MakeBuffer(const TObject& object, double width, int resolution)
{
    // Segments per circle: beyond a few hundred nothing changes on a map but the time and memory,
    // which grow without limit (a million segments takes minutes).
    constexpr int kMaxBufferResolution = 1000;
    // The check comes before any geometry is built.
    if (resolution > kMaxBufferResolution)
        throw TError("Слишком большое разрешение буфера: " + std::to_string(resolution) + " (допустимо до " +
                     std::to_string(kMaxBufferResolution) + ")");
    auto geometry = ToOgr(object);
    // OGR takes segments per quarter circle, so the resolution is divided by 4 with a floor of 1.
    // For example, 12 gives 3 and 2 gives 1.
    std::unique_ptr<OGRGeometry> buffer(geometry->Buffer(width, std::max(1, resolution / 4)));
    // A null buffer from OGR is reported as an error.
    if (!buffer) throw TError("Не удалось построить буфер объекта");
    // The buffer comes back as an OGR polygon or multipolygon. Its pen, brush and system are
    // restored, but the symbol is not.
    auto result = FromOgr(*buffer);
    result->Pen = object.Pen;
    result->Brush = object.Brush;
    result->Crs = object.Crs;
    return result;
}

std::shared_ptr<TObject> ConvertToRegion(const TObject& object)
{
    if (object.Kind == okPoint || object.Kind == okText || object.Kind == okMultiPoint)
        throw TError("Объект вида " + ObjectTypeName(object) + " нельзя преобразовать в область");
    auto result = CopyStyle(object, okRegion);
    for (const auto& part : object.Parts) {
        auto ring = part;
        // A section that ends on its first node is opened, matching how regions store their rings.
        if (ring.size() > 1 && ring.front().X == ring.back().X && ring.front().Y == ring.back().Y) ring.pop_back();
        result->Parts.push_back(std::move(ring));
    }
    return result;
}

std::shared_ptr<TObject> ConvertToPolyline(const TObject& object)
{
    if (object.Kind == okPoint || object.Kind == okText || object.Kind == okMultiPoint)
        throw TError("Объект вида " + ObjectTypeName(object) + " нельзя преобразовать в полилинию");
    auto result = CopyStyle(object, okPolyline);
    for (const auto& part : object.Parts) {
        auto section = part;
        // Areal rings are closed by repeating the first node, so the polyline traces the whole
        // border. For example, a rectangle's 4 corners become 5 nodes.
        if (IsAreal(object) && !section.empty()) section.push_back(section.front());
        result->Parts.push_back(std::move(section));
    }
    return result;
}

std::shared_ptr<TObject> ExtractNodes(const TObject& object, int part, int first, int last, bool asRegion)
{
    // Part numbers are 1-based.
    if (part < 1 || part > static_cast<int>(object.Parts.size()))
        throw TError("Неверный номер полигона: " + std::to_string(part));
    const auto& nodes = object.Parts[part - 1];
    const int count = static_cast<int>(nodes.size());
    if (first < 1 || first > count || last < 1 || last > count)
        throw TError("Неверный номер узла: " + std::to_string(first < 1 || first > count ? first : last));
    auto result = CopyStyle(object, asRegion ? okRegion : okPolyline);
    std::vector<TXY> picked;
    // A range that runs past the last node of a ring wraps round to its start; a range that
    // begins and ends at the same node is the whole ring.
    for (int i = first;; i = i % count + 1) {
        picked.push_back(nodes[i - 1]);
        // The node-count limit stops the whole-ring case (first == last) after count nodes,
        // starting from first.
        if (static_cast<int>(picked.size()) >= count || (i == last && first != last)) break;
    }
    // The check applies only when a region is asked for; a polyline of one node passes.
    if (asRegion && picked.size() < 3) throw TError("Для области нужно не менее трех узлов");
    result->Parts.push_back(std::move(picked));
    return result;
}

} // namespace vardel::mapengine
