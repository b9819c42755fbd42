#pragma once

#include "mapinfo/u_mapinfo.h"
#include "platform/db/Database.h"

#include <cstdint>
#include <string>
#include <vector>

// Characteristics of an object, a premises or a car-parking space read off the project's map tables
// rather than typed in. The owner is known by two numbers: `ownerNumber`, the Номер_ОН of its contours
// (common/u_ownernumber.h), and `rowKey`, the key its rows of the distance tables carry in OKS_ID (the
// object's key, or the premises key). The two are equal exactly for an object, which tells the rows'
// Owner_Kind: 0 for an object, 1 for a premises.
namespace vardel {

// A corner of a polygon, in map units.
struct TNodeXY {
    double X = 0;
    double Y = 0;
    bool operator==(const TNodeXY&) const = default;
};

// Σ over the distinct vertices i of the ring, taken cyclically, of (x(i+1) − x(i−1))² + (y(i+1) − y(i−1))²;
// a closing node equal to the first and a node repeating its predecessor do not count. A ring of fewer
// than three distinct nodes gives 0.
double RingInaccuracySum(const std::vector<TNodeXY>& ring);

// The inaccuracy of the area of a contour whose points have the mean square error `mt`, from the sums of
// its rings: 0.35 × mt × √ΣS.
double ContourInaccuracy(double mt, const std::vector<double>& ringSums);

// The area inaccuracy of the owner: √Σ of the squared inaccuracies of its formed and existing region
// contours that have points, rounded to 0.1; 0 when there are none (or the map failed: the wrapper's
// latch is then left set for the caller).
double AreaInaccuracy(TMapInfo& mi, std::int64_t ownerNumber);

// Replaces the CharacterPointDistances rows of the owner with the distances between consecutive points
// of each of its car-parking contours ("ММ", formed or existing regions), last to first included. With
// no such contour nothing changes. Answers false after a failure was reported; the old rows then stay.
bool CharacterPointDistances(TMapInfo& mi, db::TDatabase& prj, std::int64_t ownerNumber, std::int64_t rowKey);

// Replaces the SpecificMarkDistances rows of the owner with the distances from each of its special marks
// ("МЕТ", by Номер_контура) to each point of its car-parking contours. Nothing changes unless there are
// both. A mark numbered 0 is reported and answers false; the old rows then stay.
bool SpecificMarkDistances(TMapInfo& mi, db::TDatabase& prj, std::int64_t ownerNumber, std::int64_t rowKey);

// The numbers of the characteristic points of the owner's car-parking contours, ascending without
// repeats: what the distance windows offer.
std::vector<std::int64_t> ParkingPointNumbers(TMapInfo& mi, std::int64_t ownerNumber);

// The cadastral blocks ("ГКН_Кварталы") and parcels ("ГКН_Участки", as "block:number") under the owner's
// contours, ascending without repeats; when the owner's contours lie under none, those under the contours
// of the parts ("ОКС_части"), whoever owns them.
std::vector<std::string> BlocksOfOwner(TMapInfo& mi, std::int64_t ownerNumber);
std::vector<std::string> ParcelsOfOwner(TMapInfo& mi, std::int64_t ownerNumber);

} // namespace vardel
