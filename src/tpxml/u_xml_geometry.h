#pragma once

#include "tpxml/u_tpexport.h"

#include <cstdint>
#include <string>

namespace vardel::tpxml {

// The contours of one owner under `owner` (Contours when there are several; EntitySpatial,
// SpatialElement, SpelementUnit, Ordinate; OldOrdinate for deleted contours). `selection` is the
// owner's contours, selected and later closed by the caller; `pointsTable` is ОКС_точки for
// objects or ОКС_части_точки for parts (`part`). Answers whether any contour was written.
bool WriteContours(TTPExport& ex, xml::TNode owner, const std::string& selection, const std::string& pointsTable,
                   bool part);

// SpecificLocation of a car-parking space: the distances stored under `distancesKey` (OKS.ID) and
// the special marks whose owner number on the map is `marksOwner`.
void WriteSpecificLocation(TTPExport& ex, xml::TNode owner, std::int64_t distancesKey, std::int64_t marksOwner);

} // namespace vardel::tpxml
