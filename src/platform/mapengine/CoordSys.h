#pragma once

#include "platform/mapengine/Object.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class OGRSpatialReference;

namespace vardel::mapengine {

// A coordinate-system clause of the application ("CoordSys Earth Projection 8, 1001, "m", ...
// Bounds (...) (...)" or "CoordSys Nonearth Units "m" Bounds ..."), kept whole, with the
// spatial reference GDAL makes of it.
class TCoordSys {
public:
    ~TCoordSys();
    TCoordSys(const TCoordSys&) = delete;
    TCoordSys& operator=(const TCoordSys&) = delete;

    // Reads a clause, with or without the leading word CoordSys. Throws TError when the
    // clause names no system GDAL knows.
    static std::shared_ptr<const TCoordSys> Parse(std::string_view clause);
    // The system of a table read through GDAL; `srs` null means a non-earth system in metres.
    static std::shared_ptr<const TCoordSys> FromSrs(const OGRSpatialReference* srs, std::optional<TBox> bounds);
    // A clause read from a file, with the bounds the file keeps.
    static std::shared_ptr<const TCoordSys> FromClause(std::string_view clause, std::optional<TBox> bounds);
    // Longitude/latitude on WGS 84, the application's system before any Set CoordSys.
    static std::shared_ptr<const TCoordSys> Default();

    std::string Clause() const;                   // "CoordSys ..." with Bounds when known
    const std::string& ClauseWithoutBounds() const { return body_; }
    const std::optional<TBox>& Bounds() const { return bounds_; }
    bool IsEarth() const { return earth_; }
    bool IsLatLong() const;
    const std::string& Units() const { return units_; }   // distance units of the coordinates
    const OGRSpatialReference* Srs() const { return srs_.get(); }

    bool SameSystem(const TCoordSys& other) const { return body_ == other.body_; }
    // Converts points in place from this system into `to`; throws TError when they cannot be.
    void Transform(std::vector<TXY>& points, const TCoordSys& to) const;

private:
    TCoordSys() = default;
    std::string body_;                 // "CoordSys Earth Projection ..." without Bounds
    std::optional<TBox> bounds_;
    bool earth_ = false;
    std::string units_ = "m";
    struct TSrsDeleter { void operator()(OGRSpatialReference* srs) const; };
    std::unique_ptr<OGRSpatialReference, TSrsDeleter> srs_;
};

// Factor from a distance unit name of the application ("m", "km", "cm", "mm", "ft", ...) to
// metres; throws TError for an unknown name. Area unit names ("sq m", "hectare", ...) go through
// AreaUnitFactor.
double DistanceUnitFactor(std::string_view name);
double AreaUnitFactor(std::string_view name);

} // namespace vardel::mapengine
