/*
 * Builds a uniform grid over the entries' bounding boxes and answers overlap look-ups with it.
 * Build copies the boxes, takes the extent of the present entries, sizes a square grid of about
 * the square root of their count per side (from 1 to 1024), and files each present entry in every
 * cell its box spans. Query walks only the cells under the query box and tests each entry's own
 * box against it. A per-entry stamp makes an entry that sits in several cells come out once. Build
 * must run before Query, and an index with no present entries finds nothing.
 */
#include "platform/mapengine/SpatialIndex.h"

#include <algorithm>
#include <cmath>

namespace vardel::mapengine {

void TSpatialIndex::Build(const std::vector<TBox>& boxes, const std::vector<bool>& present)
{
    boxes_ = boxes;
    cells_.clear();
    // Sized to all entries, present or not, because Query indexes it by entry number.
    seen_.assign(boxes.size(), 0);
    stamp_ = 0;
    size_t count = 0;
    bool first = true;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!present[i]) continue;
        ++count;
        const TBox& b = boxes[i];
        // The first present box seeds the extent, so the extent is not stretched towards the
        // default zero box.
        if (first) extent_ = b, first = false;
        extent_.MinX = std::min(extent_.MinX, b.MinX);
        extent_.MinY = std::min(extent_.MinY, b.MinY);
        extent_.MaxX = std::max(extent_.MaxX, b.MaxX);
        extent_.MaxY = std::max(extent_.MaxY, b.MaxY);
    }
    if (count == 0) return;
    // Example: 100 present entries give a 10 by 10 grid, and 2 000 000 give 1414, which is clamped
    // to 1024.
    const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(count))), 1, 1024);
    columns_ = rows_ = side;
    // A zero width or height, as when every box lies on one vertical line, would make the division
    // in Column and Row divide by zero; the floor keeps the cell size positive.
    cellWidth_ = std::max((extent_.MaxX - extent_.MinX) / columns_, 1e-12);
    cellHeight_ = std::max((extent_.MaxY - extent_.MinY) / rows_, 1e-12);
    cells_.assign(static_cast<size_t>(columns_) * rows_, {});
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!present[i]) continue;
        const TBox& b = boxes[i];
        for (int r = Row(b.MinY); r <= Row(b.MaxY); ++r)
            for (int c = Column(b.MinX); c <= Column(b.MaxX); ++c)
                cells_[static_cast<size_t>(r) * columns_ + c].push_back(static_cast<int>(i));
    }
}

int TSpatialIndex::Column(double x) const
{
    // Coordinates outside the extent are clamped to the edge cells. A value equal to MaxX computes
    // to columns_ and lands in the last column.
    return std::clamp(static_cast<int>((x - extent_.MinX) / cellWidth_), 0, columns_ - 1);
}

int TSpatialIndex::Row(double y) const
{
    return std::clamp(static_cast<int>((y - extent_.MinY) / cellHeight_), 0, rows_ - 1);
}

std::vector<int> TSpatialIndex::Query(const TBox& box) const
{
    std::vector<int> found;
    if (cells_.empty() || !box.Overlaps(extent_)) return found;
    // The stamp tells this query's marks apart from earlier ones. When the counter wraps to 0, all
    // marks are cleared first so that old marks cannot match.
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
    }
    for (int r = Row(box.MinY); r <= Row(box.MaxY); ++r)
        for (int c = Column(box.MinX); c <= Column(box.MaxX); ++c)
            for (const int i : cells_[static_cast<size_t>(r) * columns_ + c]) {
                if (seen_[i] == stamp_ || !boxes_[i].Overlaps(box)) continue;
                seen_[i] = stamp_;
                found.push_back(i);
            }
    // Walking the cells in grid order mixes up entry numbers, so the list is sorted before it is
    // returned.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace vardel::mapengine
