#pragma once

#include <cstdint>

namespace vardel {

// The map tables tie a contour or a special mark to its owner by Номер_ОН, a 32-bit integer column
// of ОКС: an object carries its own key (OKS.ID); premises and car-parking spaces inside an object
// carry OKS_ID × 1000 + Flats.ID, so that the object a premises lies in can be read off the number.
// Editors, map tables, the package export and the sample projects all number owners through here.
inline constexpr std::int64_t kPremisesPerObject = 1000;

// The owner number of the premises (or car-parking space) `flatId` inside the object `oksId`.
// Throws TError naming both keys when the premises cannot be numbered so: a premises key outside
// 1…999 would take a number of another object's premises, and the number must fit the map column.
std::int64_t PremisesOwnerNumber(std::int64_t oksId, std::int64_t flatId);

} // namespace vardel
