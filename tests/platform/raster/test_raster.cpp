/*
 * A picture is drawn in memory, saved as JPEG with quality 90 and resolution 150, and read back to
 * check its size, resolution and a few pixels. Pixels are 0xRRGGBB, as the red 0xFF0000 line
 * shows. They are checked against thresholds, because JPEG compression shifts colours. A second
 * test requires load errors to name the file.
 */
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/raster/Raster.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vardel::test {
namespace {

TEST(TRaster, JpegRoundTripKeepsSizeResolutionAndDrawing)
{
    os::TTempFolder folder {"raster"};
    raster::TRaster picture(200, 100);
    raster::TRaster block(20, 10, 0x000000);
    picture.Paste(block, 50, 40);
    picture.Polyline({{0, 90}, {199, 90}}, 0xFF0000, 5);
    picture.TextCentered("Масштаб 1:500", "Aryal Cyr", 12, 5);
    const auto file = folder.Path() / "p.jpg";
    picture.SaveJpeg(file, 90, 150);

    const raster::TRaster read = raster::TRaster::LoadJpeg(file);
    EXPECT_EQ(read.Width(), 200);
    EXPECT_EQ(read.Height(), 100);
    // Point (60, 45) lies inside the black 20 by 10 block pasted at (50, 40), so its blue channel
    // stays low.
    EXPECT_LT(read.Pixel(60, 45) & 0xFF, 0x40u);             // the pasted block
    EXPECT_GT(read.Pixel(100, 90) >> 16 & 0xFF, 0xA0u);      // the red line
    EXPECT_LT(read.Pixel(100, 90) & 0xFF, 0x60u);
    EXPECT_GT(read.Pixel(150, 60) & 0xFF, 0xC0u);             // background
    const std::string bytes = ReadText(file);
    // The test expects 1 at byte 13 of the file, and at byte 15 the 150 given to SaveJpeg.
    EXPECT_EQ(static_cast<unsigned char>(bytes[13]), 1u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[15]), 150u);
    const auto [width, height] = picture.TextSize("Масштаб 1:500", "Aryal Cyr", 12);
    EXPECT_GT(width, 50);
    EXPECT_GT(height, 10);
}

TEST(TRaster, AFileThatIsNoJpegIsNamedInTheError)
{
    os::TTempFolder folder {"raster"};
    const auto file = folder.Path() / "not.jpg";
    WriteText(file, "not a picture");
    try {
        raster::TRaster::LoadJpeg(file);
        FAIL() << "no error";
    } catch (const TError& e) {
        EXPECT_NE(std::string(e.what()).find("not.jpg"), std::string::npos) << e.what();
    }
    // A missing file gives an error text that starts with the quoted path, followed by the reason.
    EXPECT_ERROR(raster::TRaster::LoadJpeg(folder.Path() / "missing.jpg"),
                 "Не удалось открыть изображение \"" + (folder.Path() / "missing.jpg").string() + "\": ");
}

} // namespace
} // namespace vardel::test
