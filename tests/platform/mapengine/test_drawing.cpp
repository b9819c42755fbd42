/*
 * Checks the scanline filler's anti-aliased coverage and the text shaper's layout results. TBand
 * wraps a small pixel buffer, passes the filler the bounding box and every closed ring edge,
 * paints red, and reads coverage back from the green channel. Each case lists probe pixels in page
 * coordinates with their expected coverage, within 0.02. The shaper test compares measuring with
 * shaping, one layout path with another, and one line with two.
 */
#include "platform/mapengine/ScanFiller.h"
#include "platform/mapengine/TextShaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vardel::mapengine::test {
namespace {

using TRing = std::vector<std::pair<double, double>>;

// A white band of 40 x 32 pixels showing page rows from `top`, filled red through the rings.
class TBand {
public:
    explicit TBand(int top) : top_(top), pixels_(40 * 32, 0xFFFFFF) {}

    void Fill(const std::vector<TRing>& rings)
    {
        // Rows are 40 pixels of 4 bytes each, and top_ tells the filler which page row the
        // buffer's first row shows.
        TScanFiller filler(reinterpret_cast<unsigned char*>(pixels_.data()), 40 * 4, 40, 32, top_);
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const auto& ring : rings)
            for (const auto& [x, y] : ring) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        // The bounds of all rings together are given first; if Begin refuses them, the band stays
        // white.
        if (!filler.Begin(x0, y0, x1, y1)) return;
        for (const auto& ring : rings)
            for (size_t i = 0; i < ring.size(); ++i) {
                const auto& [ax, ay] = ring[i];
                // The modulo closes each ring by joining its last point back to its first.
                const auto& [bx, by] = ring[(i + 1) % ring.size()];
                filler.Edge(ax, ay, bx, by);
            }
        filler.Paint(0xFF0000);
    }

    // Share of the pixel (page column, page row) covered, read from its green channel.
    double Coverage(int x, int y) const { return 1 - ((pixels_.at((y - top_) * 40 + x) >> 8) & 255) / 255.0; }

private:
    int top_;
    std::vector<uint32_t> pixels_;
};

TRing Square(double x0, double y0, double x1, double y1, bool reversed = false)
{
    // The same corners in reverse order wind the other way.
    if (reversed) return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(TScanFillerTest, CoversPixelsByTheirShareOfTheShape)
{
    struct TProbe {
        int X, Y;
        double Coverage;
    };
    struct TCase {
        const char* Name;
        int Top;
        std::vector<TRing> Rings;
        std::vector<TProbe> Probes;
    } cases[] = {
        {"edges through pixel middles",
         0,
         {Square(10.5, 10, 20.5, 20)},
         {{10, 15, 0.5}, {15, 15, 1}, {20, 15, 0.5}, {21, 15, 0}, {15, 9, 0}}},
        {"a shape turning the other way", 0, {Square(10, 10, 20, 20, true)}, {{15, 15, 1}, {9, 15, 0}}},
        {"overlapping shapes paint their union once",
         0,
         {Square(10, 10, 20, 20), Square(15, 15, 25, 25)},
         {{17, 17, 1}, {22, 22, 1}, {12, 22, 0}, {22, 12, 0}}},
        {"a hole turning the other way stays empty",
         0,
         {Square(0, 0, 30, 30), Square(10, 10, 20, 20, true)},
         {{15, 15, 0}, {5, 5, 1}, {25, 25, 1}}},
        {"a shape beyond every side of the band",
         100,
         {Square(-500, -500, 500, 500)},
         {{0, 100, 1}, {39, 131, 1}, {20, 115, 1}}},
        {"a slanted edge leaving the band on the left",
         16,
         {{{-20, 0}, {20, 40}, {-20, 40}}},
         {{0, 30, 1}, {5, 38, 1}, {10, 20, 0}, {30, 45, 0}}},
        {"a band beside the shape", 64, {Square(10, 10, 20, 20)}, {{15, 70, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBand band(c.Top);
        band.Fill(c.Rings);
        for (const auto& probe : c.Probes)
            EXPECT_NEAR(band.Coverage(probe.X, probe.Y), probe.Coverage, 0.02) << probe.X << "," << probe.Y;
    }
}

TEST(TTextShaperTest, CommonTextsAreLaidOutAsPangoLaysThemOut)
{
    TTextShaper shaper(300);
    shaper.SetFont("Font (\"Arial CYR\",0,9,255)");
    // The colour is the fourth value of the Font clause.
    EXPECT_EQ(shaper.FontColor(), 255);

    const std::string text = "Участок №12";
    int width = 0, height = 0;
    shaper.Measure(text, width, height);
    const TShapedText shaped = shaper.Shape(text);
    EXPECT_EQ(shaped.Width, width);
    EXPECT_EQ(shaped.Height, height);
    size_t glyphs = 0;
    double last = -1;
    for (const auto& run : shaped.Runs)
        for (const auto& glyph : run.Glyphs) {
            EXPECT_GT(glyph.x, last);
            last = glyph.x;
            ++glyphs;
        }
    // Each of the eleven characters of "Участок №12", the space included, yields one glyph.
    EXPECT_EQ(glyphs, 11u);

    // a zero-width space sends the same text through a full layout
    int laidOutWidth = 0, laidOutHeight = 0;
    shaper.Measure(text + "\u200B", laidOutWidth, laidOutHeight);
    // Widths from the two paths may differ by up to 5 percent, but heights must match.
    EXPECT_NEAR(width, laidOutWidth, laidOutWidth * 0.05);
    EXPECT_EQ(height, laidOutHeight);

    const TShapedText lines = shaper.Shape("Участок\n12");
    // Two lines are at least 1.8 times as tall as one, and narrower, because "Участок" alone is
    // shorter than the full text.
    EXPECT_GE(lines.Height, height * 1.8);
    EXPECT_LT(lines.Width, width);
}

} // namespace
} // namespace vardel::mapengine::test
