#pragma once

#include "import/u_contenttree.h"

#include <functional>
#include <string>
#include <vector>

namespace vardel {

// One box of a detail panel.
struct TDetail {
    std::string Caption;
    std::string Value;
};

// Names a code through a reference table: (table, shown column, key column, code) -> name, "" when
// the table has no such code.
using TCodeNamer =
    std::function<std::string(const std::string&, const std::string&, const std::string&, const std::string&)>;

// The boxes of the parcel panel for a parcel node of a document of `format`.
std::vector<TDetail> ParcelDetails(const TContentNode& parcel, const TExtractFormat& format, const TCodeNamer& namer);

// The boxes of the part panel.
std::vector<TDetail> PartDetails(const TContentNode& part, const TCodeNamer& namer);

// The boxes of the survey control point panel.
std::vector<TDetail> ControlPointDetails(const TContentNode& point);

// The status of a parcel by its "State" code ("" for a code without a name).
std::string ParcelStateName(const std::string& state);

} // namespace vardel
