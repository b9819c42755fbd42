/*
 * Reads the application's coordinate-system clauses into TCoordSys objects, converts points
 * between them through GDAL, and gives metre factors for unit names. Parse strips the leading word
 * and any Bounds part, keeps an earth system as a GDAL spatial reference and rewrites each clause
 * into one normal text, body_, which SameSystem compares. FromSrs and FromClause both go through
 * Parse and then attach bounds rounded to six decimals. Transform shares one process-wide cache of
 * GDAL transformations, keyed by the two body texts and guarded by a mutex.
 */
#include "platform/mapengine/CoordSys.h"

#include "platform/os/Error.h"

#include <ogr_spatialref.h>

#include <cmath>
#include <map>
#include <mutex>

namespace vardel::mapengine {

namespace {

bool StartsWithWord(std::string_view text, std::string_view word)
{
    // Compares only the first word.size() characters, without regard to case, so it also matches
    // when the word continues into a longer one.
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

size_t FindWord(std::string_view text, std::string_view word)
{
    // Returns the first position, case ignored, or npos when the word does not occur.
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (StartsWithWord(text.substr(i), word)) return i;
    return std::string_view::npos;
}

std::string_view TrimView(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// "(x1, y1) (x2, y2)" after the word Bounds.
TBox ParseBounds(std::string_view text)
{
    double values[4] = {};
    int count = 0;
    size_t i = 0;
    while (count < 4 && i < text.size()) {
        const char c = text[i];
        // A number starts at a sign, a point or a digit; an exponent sign is taken only right
        // after e or E.
        if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
            size_t end = i + 1;
            while (end < text.size() &&
                   (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' || text[end] == 'e' ||
                    text[end] == 'E' ||
                    ((text[end] == '-' || text[end] == '+') && (text[end - 1] == 'e' || text[end - 1] == 'E'))))
                ++end;
            values[count++] = ParseNumber(text.substr(i, end - i));
            i = end;
        } else {
            ++i;
        }
    }
    if (count != 4) throw TError("Неверное описание границ системы координат: " + std::string(text));
    // The two corners may come in either order: "(10, 20) (5, 30)" gives MinX 5, MinY 20, MaxX 10,
    // MaxY 30.
    return {std::min(values[0], values[2]), std::min(values[1], values[3]), std::max(values[0], values[2]),
            std::max(values[1], values[3])};
}

std::string FirstQuoted(std::string_view text)
{
    const size_t open = text.find('"');
    if (open == std::string_view::npos) return {};
    const size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return {};
    return std::string(text.substr(open + 1, close - open - 1));
}

// Rounds to six decimals, so 12.3456789 becomes 12.345679.
double Tidy(double value) { return std::round(value * 1e6) / 1e6; }

} // namespace

void TCoordSys::TSrsDeleter::operator()(OGRSpatialReference* srs) const
{
    // GDAL spatial references are reference-counted, so they are released rather than deleted.
    if (srs) srs->Release();
}

TCoordSys::~TCoordSys() = default;

std::shared_ptr<const TCoordSys> TCoordSys::Parse(std::string_view clause)
{
    clause = TrimView(clause);
    // 8 is the length of "CoordSys" and 6, below, that of "Bounds"; everything after Bounds is
    // taken as the bounds and cut from the clause.
    if (StartsWithWord(clause, "CoordSys")) clause = TrimView(clause.substr(8));
    std::optional<TBox> bounds;
    const size_t boundsAt = FindWord(clause, "Bounds");
    if (boundsAt != std::string_view::npos) {
        bounds = ParseBounds(clause.substr(boundsAt + 6));
        clause = TrimView(clause.substr(0, boundsAt));
    }
    std::shared_ptr<TCoordSys> crs(new TCoordSys());
    crs->bounds_ = bounds;
    crs->earth_ = StartsWithWord(clause, "Earth");
    if (!crs->earth_ && !StartsWithWord(clause, "Nonearth"))
        throw TError("Неизвестная система координат: CoordSys " + std::string(clause));
    crs->units_ = FirstQuoted(clause);
    // With no quoted unit, an earth system is taken as degrees and a non-earth one as metres.
    if (crs->units_.empty()) crs->units_ = crs->earth_ ? "degree" : "m";
    // The clause as GDAL writes it back, so that one system has one text whoever wrote it.
    crs->body_ = "CoordSys Nonearth Units \"" + crs->units_ + "\"";
    if (crs->earth_) {
        const std::string given = "CoordSys " + std::string(clause);
        std::unique_ptr<OGRSpatialReference, TSrsDeleter> srs(new OGRSpatialReference());
        // Only earth systems get a spatial reference; a non-earth one keeps srs_ null, which
        // Transform treats as a plane.
        if (srs->importFromMICoordSys(given.c_str()) != OGRERR_NONE)
            throw TError("Неизвестная система координат: " + given);
        // Traditional order keeps X as longitude and Y as latitude, whatever the authority's axis
        // order.
        srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        char* text = nullptr;
        // When GDAL cannot write the clause back, the caller's own text serves as the body.
        crs->body_ = srs->exportToMICoordSys(&text) == OGRERR_NONE && text ? "CoordSys " + std::string(text) : given;
        CPLFree(text);
        crs->srs_ = std::move(srs);
        // A geographic system always measures in degrees, whatever unit the clause named.
        if (crs->IsLatLong()) crs->units_ = "degree";
    }
    return crs;
}

std::shared_ptr<const TCoordSys> TCoordSys::FromSrs(const OGRSpatialReference* srs, std::optional<TBox> bounds)
{
    std::string clause = "Nonearth Units \"m\"";
    if (srs) {
        char* text = nullptr;
        // On a failed export the clause stays the metre non-earth one.
        if (srs->exportToMICoordSys(&text) == OGRERR_NONE && text) clause = text;
        CPLFree(text);
    }
    return FromClause(clause, bounds);
}

std::shared_ptr<const TCoordSys> TCoordSys::FromClause(std::string_view clause, std::optional<TBox> bounds)
{
    // Parse always returns a fresh object, so casting away const to set its bounds touches no
    // shared instance.
    auto crs = std::const_pointer_cast<TCoordSys>(Parse(clause));
    if (bounds) crs->bounds_ = TBox {Tidy(bounds->MinX), Tidy(bounds->MinY), Tidy(bounds->MaxX), Tidy(bounds->MaxY)};
    return crs;
}

std::shared_ptr<const TCoordSys> TCoordSys::Default()
{
    // Built once on first call and shared by all callers afterwards.
    static const auto crs = Parse("CoordSys Earth Projection 1, 104");
    return crs;
}

std::string TCoordSys::Clause() const
{
    if (!bounds_) return body_;
    return body_ + " Bounds (" + FormatNumber(bounds_->MinX) + ", " + FormatNumber(bounds_->MinY) + ") (" +
           FormatNumber(bounds_->MaxX) + ", " + FormatNumber(bounds_->MaxY) + ")";
}

bool TCoordSys::IsLatLong() const { return srs_ && srs_->IsGeographic(); }

void TCoordSys::Transform(std::vector<TXY>& points, const TCoordSys& to) const
{
    // Equal bodies mean the same system, so the points are left as they are.
    if (SameSystem(to) || points.empty()) return;
    if (!srs_ || !to.srs_) {
        if (!srs_ && !to.srs_) return;   // two plane systems: the same plane
        throw TError("Невозможно преобразовать координаты из \"" + body_ + "\" в \"" + to.body_ + "\"");
    }
    static std::mutex guard;
    // Creating a GDAL transformation is costly: each pair of bodies is created once, kept for the
    // life of the process and shared by every TCoordSys, hence the lock.
    static std::map<std::pair<std::string, std::string>, std::unique_ptr<OGRCoordinateTransformation>> cache;
    std::lock_guard lock(guard);
    auto& transform = cache[{body_, to.body_}];
    if (!transform) transform.reset(OGRCreateCoordinateTransformation(srs_.get(), to.srs_.get()));
    if (!transform) throw TError("Невозможно преобразовать координаты из \"" + body_ + "\" в \"" + to.body_ + "\"");
    // GDAL's Transform takes separate X and Y arrays, so the points are copied out and back.
    std::vector<double> xs(points.size()), ys(points.size());
    for (size_t i = 0; i < points.size(); ++i) xs[i] = points[i].X, ys[i] = points[i].Y;
    if (!transform->Transform(static_cast<int>(points.size()), xs.data(), ys.data()))
        throw TError("Невозможно преобразовать координаты из \"" + body_ + "\" в \"" + to.body_ + "\"");
    for (size_t i = 0; i < points.size(); ++i) points[i] = {xs[i], ys[i]};
}

double DistanceUnitFactor(std::string_view name)
{
    static const std::map<std::string, double> units = {
        {"m", 1}, {"km", 1000}, {"cm", 0.01}, {"mm", 0.001}, {"mi", 1609.344}, {"nmi", 1852},
        {"ft", 0.3048}, {"in", 0.0254}, {"yd", 0.9144}, {"survey ft", 1200.0 / 3937}, {"li", 0.201168},
        {"ch", 20.1168}, {"rd", 5.0292}};
    const auto found = units.find(FoldKey(name));
    if (found == units.end()) throw TError("Неизвестная единица измерения: \"" + std::string(name) + "\"");
    return found->second;
}

double AreaUnitFactor(std::string_view name)
{
    const std::string key = FoldKey(name);
    if (key == "hectare") return 10000;
    if (key == "acre") return 4046.8564224;
    if (key.rfind("sq ", 0) == 0) {
        // "sq km" looks up "km", whose factor 1000 squares to 1000000 square metres.
        const double linear = DistanceUnitFactor(key.substr(3));
        return linear * linear;
    }
    throw TError("Неизвестная единица площади: \"" + std::string(name) + "\"");
}

} // namespace vardel::mapengine
