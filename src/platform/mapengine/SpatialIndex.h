#pragma once

#include "platform/mapengine/Object.h"

#include <vector>

namespace vardel::mapengine {

// A uniform grid over the bounding boxes of a table's objects: each entry is listed in every
// cell its box covers, so a look-up visits only the cells of the query box.
class TSpatialIndex {
public:
    // `boxes[i]` belongs to entry i; entries without an object are left out (`present` false).
    void Build(const std::vector<TBox>& boxes, const std::vector<bool>& present);
    // Entries whose box overlaps `box`, each once, in ascending order.
    std::vector<int> Query(const TBox& box) const;
    bool Empty() const { return cells_.empty(); }

private:
    TBox extent_ {};
    int columns_ = 0, rows_ = 0;
    double cellWidth_ = 1, cellHeight_ = 1;
    std::vector<std::vector<int>> cells_;
    std::vector<TBox> boxes_;
    mutable std::vector<unsigned> seen_;
    mutable unsigned stamp_ = 0;

    int Column(double x) const;
    int Row(double y) const;
};

} // namespace vardel::mapengine
