/*
 * Rasterises solid shapes with area-coverage antialiasing into a band of pixels. Begin clamps the
 * shape's box to the band and zeroes one row of float cells per pixel row. Edge moves each edge
 * into that window, folds the parts left or right of it onto the window's sides, and passes the
 * pieces to Accumulate, which adds each row's signed coverage changes to the cells. Paint sums
 * each row's cells from left to right and blends the colour over the existing pixels. Begin must
 * precede each shape's edges, since it sets their window and clears the cells.
 */
#include "platform/mapengine/ScanFiller.h"

#include <algorithm>
#include <cmath>

namespace vardel::mapengine {

bool TScanFiller::Begin(double minX, double minY, double maxX, double maxY)
{
    // The right limit is one column past ceil(maxX), so an edge ending inside the last pixel still
    // has a cell to spill into.
    const double left = std::max(0.0, std::floor(minX)), right = std::min<double>(width_, std::ceil(maxX) + 1);
    const double first = std::max<double>(top_, std::floor(minY)),
                 last = std::min<double>(top_ + height_, std::ceil(maxY) + 1);
    // An empty window zeroes rows_, so Edge ignores every edge until the next Begin.
    if (!(left < right) || !(first < last)) {
        columns_ = rows_ = 0;
        return false;
    }
    left_ = static_cast<int>(left);
    first_ = static_cast<int>(first);
    columns_ = static_cast<int>(right) - left_;
    rows_ = static_cast<int>(last) - first_;
    // The two spare cells per row take the share Accumulate puts one or two cells right of x,
    // which is clamped to columns_.
    cells_.assign(static_cast<size_t>(rows_) * (columns_ + 2), 0.0f);
    return true;
}

void TScanFiller::Edge(double x0, double y0, double x1, double y1)
{
    // Horizontal edges add no coverage, and non-finite edges are dropped before they reach the
    // sums.
    if (rows_ == 0 || y0 == y1 || !std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
        return;
    x0 -= left_;
    x1 -= left_;
    y0 -= first_;
    y1 -= first_;
    // Outside the window left or right, an edge counts as a vertical edge on its side: the
    // pixels of the window see the same winding. Split where it crosses a side.
    const double w = columns_;
    // cuts holds the t at which the edge crosses x=0 or x=w. For example, x from -2 to 2 with w 10
    // gives cuts 0, 0.5 and 1, so the left piece becomes a vertical edge at 0.
    double cuts[4] = {0, 1, 1, 1};
    int count = 1;
    for (double side : {0.0, w})
        if ((x0 < side) != (x1 < side) && x0 != x1) cuts[count++] = (side - x0) / (x1 - x0);
    // An edge crossing both sides gets its two cuts sorted, so the pieces follow t.
    if (count == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
    cuts[count++] = 1;
    for (int i = 0; i + 1 < count; ++i) {
        const double ta = cuts[i], tb = cuts[i + 1];
        if (tb <= ta) continue;
        const double ya = y0 + (y1 - y0) * ta, yb = y0 + (y1 - y0) * tb;
        const double xa = std::clamp(x0 + (x1 - x0) * ta, 0.0, w), xb = std::clamp(x0 + (x1 - x0) * tb, 0.0, w);
        Accumulate(xa, ya, xb, yb);
    }
}

void TScanFiller::Accumulate(double x0, double y0, double x1, double y1)
{
    if (y0 == y1) return;
    // Downward edges add coverage and upward edges subtract it, so a hole turning the other way
    // cancels the fill.
    double direction = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        direction = -1;
    }
    const double dxdy = (x1 - x0) / (y1 - y0);
    const double start = std::max(y0, 0.0), end = std::min<double>(y1, rows_);
    if (start >= end) return;
    double x = x0 + (start - y0) * dxdy;
    const size_t stride = static_cast<size_t>(columns_) + 2;
    const double limit = columns_;
    for (int row = static_cast<int>(std::floor(start)); row < end; ++row) {
        const double dy = std::min<double>(row + 1, end) - std::max<double>(row, start);
        const double next = std::clamp(x + dxdy * dy, 0.0, limit);
        const auto d = static_cast<float>(dy * direction);
        float* cells = cells_.data() + row * stride;
        const double a = std::min(x, next), b = std::max(x, next);
        const double aFloor = std::floor(a), bCeil = std::ceil(b);
        const int ai = static_cast<int>(aFloor), bi = static_cast<int>(bCeil);
        // For x from 3.2 to 3.6 over a full row with d 1, mid is 0.4. Cells 3 and 4 get 0.6 and
        // 0.4, so pixel 3 is 60% covered and the pixels after it are full.
        if (bi <= ai + 1) {
            // within one pixel: the part right of the edge's mean position goes to the next one
            const auto mid = static_cast<float>(0.5 * (x + next) - aFloor);
            cells[ai] += d - d * mid;
            cells[ai + 1] += d * mid;
        } else {
            // Across several pixels, d is spread as a ramp: s is the coverage per unit width, and
            // a0 and am are the corner triangles. The middle cells take the remainder, so the row
            // still sums to d.
            const auto s = static_cast<float>(1 / (b - a));
            const auto af = static_cast<float>(a - aFloor);
            const float a0 = 0.5f * s * (1 - af) * (1 - af);
            const auto bf = static_cast<float>(b - bCeil + 1);
            const float am = 0.5f * s * bf * bf;
            cells[ai] += d * a0;
            if (bi == ai + 2) {
                cells[ai + 1] += d * (1 - a0 - am);
            } else {
                const float a1 = s * (1.5f - af);
                cells[ai + 1] += d * (a1 - a0);
                for (int xi = ai + 2; xi < bi - 1; ++xi) cells[xi] += d * s;
                const float a2 = a1 + static_cast<float>(bi - ai - 3) * s;
                cells[bi - 1] += d * (1 - a2 - am);
            }
            cells[bi] += d * am;
        }
        x = next;
    }
}

void TScanFiller::Paint(uint32_t rgb)
{
    const size_t stride = static_cast<size_t>(columns_) + 2;
    const int red = (rgb >> 16) & 255, green = (rgb >> 8) & 255, blue = rgb & 255;
    for (int row = 0; row < rows_; ++row) {
        const float* cells = cells_.data() + row * stride;
        // Page row first_+row lies at first_+row-top_ within the band.
        auto* pixels = reinterpret_cast<uint32_t*>(data_ + static_cast<size_t>(first_ + row - top_) * stride_) + left_;
        float sum = 0;
        for (int x = 0; x < columns_; ++x) {
            sum += cells[x];
            // The absolute value fills shapes of either turn, and the cap at 1 stops same-turn
            // overlaps from exceeding full coverage.
            const float coverage = std::min(1.0f, std::fabs(sum));
            if (coverage < 1.0f / 512) continue;
            if (coverage >= 1.0f - 1.0f / 512) {
                pixels[x] = rgb & 0xFFFFFF;
                continue;
            }
            // alpha runs from 0 to 256. Coverage 0.5 gives alpha 128, so a channel blended from 0
            // toward 255 becomes 127.
            const int alpha = static_cast<int>(coverage * 256 + 0.5f);
            const uint32_t old = pixels[x];
            const int r = (old >> 16) & 255, g = (old >> 8) & 255, b = old & 255;
            pixels[x] =
                static_cast<uint32_t>(((r + (((red - r) * alpha) >> 8)) << 16) |
                                      ((g + (((green - g) * alpha) >> 8)) << 8) | (b + (((blue - b) * alpha) >> 8)));
        }
    }
}

} // namespace vardel::mapengine
