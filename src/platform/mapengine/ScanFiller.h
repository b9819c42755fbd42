#pragma once

#include <cstdint>
#include <vector>

namespace vardel::mapengine {

// Fills polygons of one solid colour straight into a band of 32-bit pixels (Cairo's RGB24),
// with antialiasing by exact area coverage: each edge adds its signed area to the cells it
// crosses, and a running sum along each row gives the coverage. Edges of every shape added
// between Begin and Paint are painted together as the union of the shapes, provided the shapes
// turn the same way (a hole turns the other way). Much cheaper per shape than a general
// rasteriser, which matters for maps of thousands of small parcels.
class TScanFiller {
public:
    // The band: `height` rows of `width` pixels, `stride` bytes apart, showing page rows from
    // `top` on.
    TScanFiller(unsigned char* data, int stride, int width, int height, int top)
        : data_(data), stride_(stride), width_(width), height_(height), top_(top)
    {
    }

    // Starts a shape within the page box; false when the box misses the band.
    bool Begin(double minX, double minY, double maxX, double maxY);
    // An edge in page pixels; edges outside the box are clipped.
    void Edge(double x0, double y0, double x1, double y1);
    // Paints the union of the shapes since Begin in 0xRRGGBB.
    void Paint(uint32_t rgb);

private:
    unsigned char* data_;
    int stride_, width_, height_, top_;
    int left_ = 0, first_ = 0, columns_ = 0, rows_ = 0;   // the shape's window: page column, page row, size
    std::vector<float> cells_;                             // rows_ x (columns_ + 2)

    void Accumulate(double x0, double y0, double x1, double y1);
};

} // namespace vardel::mapengine
