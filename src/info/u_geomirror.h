#pragma once

#include "mapinfo/u_mapinfo.h"

#include <cstdint>
#include <string>

namespace vardel {

namespace db {
class TDataset;
}

// The map table that shows the project's geodetic points, one point object per Геопункты row with the
// same ID.
inline constexpr const char* kGeoPointsTable = "Геодезические_построения";

// A geodetic point as the database keeps it: X northing, Y easting.
struct TGeoPoint {
    std::int64_t Id = 0;
    int Type = 0;
    std::string Name;
    double X = 0;
    double Y = 0;
    std::string OuterState; // Состояние_наружное_знака
    std::string CentreState; // Состояние_центра_знака
    std::string MarkState; // Состояние_марки_знака
};

// The point of the current row of a dataset over Геопункты.
TGeoPoint GeoPointOf(db::TDataset& rows);

// Draws the point in the map table in map axes (x easting, y northing) with the symbol of its kind:
// the map row with its ID is updated, or added when there is none; the table is then saved (after
// zooming the front window to it), also when a statement failed. Statements are skipped while the
// wrapper's error latch is set. Answers false, with the latch set, when a statement failed.
bool MirrorGeoPoint(TMapInfo& mi, const TGeoPoint& point);

// Removes the map row of the point `id`, then saves the table when it has changes; as MirrorGeoPoint.
bool RemoveGeoPoint(TMapInfo& mi, std::int64_t id);

} // namespace vardel
