#pragma once

#include "tpxml/u_tpexport.h"

#include <cstdint>
#include <string>

namespace vardel::tpxml {

// The contours of one owner under `owner` (Contours when there are several; EntitySpatial,
// SpatialElement, SpelementUnit, Ordinate; OldOrdinate for deleted contours). `selection` is the
// owner's contours, selected and later closed by the caller; `pointsTable` is ОКС_точки for
// objects or ОКС_части_точки for parts (`part`). Answers whether any contour was written.
// The kind of work is the plan's (TPAss).
bool WriteContours(TTPExport& ex, xml::TNode owner, const std::string& selection, const std::string& pointsTable,
                   bool part);

// The same under the work value `work` of the owner (a creation or formation: every contour is new
// and a deleted one is refused; a change: new, existing and deleted contours), for the objects
// included in a unified complex, which are written by their own state.
bool WriteContours(TTPExport& ex, xml::TNode owner, const std::string& selection, const std::string& pointsTable,
                   bool part, int work);

// SpecificLocation of a car-parking space: the distances stored under `distancesKey` (OKS.ID) and
// the special marks whose owner number on the map is `marksOwner`. With `marksOwner` > 0 the space
// lies inside a building: `distancesKey` is then its Flats.ID (distance rows of owner kind 1) and
// `marksOwner` its owner number on the map; otherwise `distancesKey` is the OKS.ID of the space
// (owner kind 0) and also the owner number of its marks. A space that says nothing of its location
// writes nothing; one that does needs, under an owner other than ExistCarParkingSpace, both distance
// lists and the marks, and under any owner the marks its distances are measured from. `space` names
// the space in the messages ("№ 3").
void WriteSpecificLocation(TTPExport& ex, xml::TNode owner, std::int64_t distancesKey, std::int64_t marksOwner,
                           const std::string& space);

} // namespace vardel::tpxml
