// Times saving a map window as an A4 JPEG at 300 dpi over 10 000 regions with labels, against
// libjpeg-turbo encoding a blank raster of the same pixel size (same quality). Each figure is the
// best of several runs.
#include "BenchTiming.h"
#include "platform/mapengine/Engine.h"
#include "platform/os/TempFolder.h"

#include <jpeglib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using vardel::mapengine::TMapEngine;

namespace {

// Encodes at quality 90 the rows that row(i) points to.
template <class TRow>
void Encode(int width, int height, int components, J_COLOR_SPACE space, const std::string& file, TRow row)
{
    FILE* out = std::fopen(file.c_str(), "wb");
    jpeg_compress_struct info {};
    jpeg_error_mgr error {};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    // TRUE is libjpeg's force_baseline argument to jpeg_set_quality.
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Writes one scanline per call, asking row for the current scanline index. row must return
    // width × components samples.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row(static_cast<int>(info.next_scanline))};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
}

void EncodeBlank(int width, int height, const std::string& file)
{
    // One all-255 row of RGB samples is reused for every scanline, so the encoder sees a uniformly
    // white raster.
    std::vector<JSAMPLE> line(static_cast<size_t>(width) * 3, 255);
    Encode(width, height, 3, JCS_RGB, file, [&](int) { return line.data(); });
}

// The saved page's pixels, decoded again (BGRX, as the window hands them to the encoder).
std::vector<JSAMPLE> DecodePage(const std::string& file, int& width, int& height)
{
    FILE* in = std::fopen(file.c_str(), "rb");
    jpeg_decompress_struct info {};
    jpeg_error_mgr error {};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in);
    jpeg_read_header(&info, TRUE);
    // JCS_EXT_BGRX is a libjpeg-turbo colour space with 4 bytes per pixel, the same layout
    // EncodePage feeds back to the encoder.
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    // The buffer holds width × height × 4 bytes, with each scanline read straight into its offset.
    std::vector<JSAMPLE> pixels(static_cast<size_t>(width) * height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {pixels.data() + static_cast<size_t>(info.output_scanline) * width * 4};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(in);
    return pixels;
}

// Encodes pixels the way the window's writer does (BGRX in).
void EncodePage(std::vector<JSAMPLE>& pixels, int width, int height, const std::string& file)
{
    Encode(width, height, 4, JCS_EXT_BGRX, file,
           [&](int i) { return pixels.data() + static_cast<size_t>(i) * width * 4; });
}

} // namespace

int main(int argc, char** argv)
{
    vardel::os::TTempFolder folder("bench_window");
    TMapEngine engine;
    engine.SetBaseFolder(folder.Path());
    engine.Do("Create Table Участки (Номер Char(10))");
    engine.Do("Create Map For Участки CoordSys Nonearth Units \"m\" Bounds (0, 0) (100000, 100000)");
    engine.Do("Set CoordSys Table Участки");
    engine.Do("Dim o As Object");
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j) {
            // Each region is 9 by 13 units on a 10 by 14 grid, leaving a 1-unit gap. The 100 × 100
            // loop gives 10 000 regions numbered i*100+j; for example, i=3, j=7 gives "307".
            const int x = i * 10, y = j * 14;
            engine.Do("Create Region Into Variable o 1 4 (" + std::to_string(x) + "," + std::to_string(y) + ") (" +
                      std::to_string(x + 9) + "," + std::to_string(y) + ") (" + std::to_string(x + 9) + "," +
                      std::to_string(y + 13) + ") (" + std::to_string(x) + "," + std::to_string(y + 13) +
                      ") Pen (1,2,0) Brush (2,16776960,16777215)");
            engine.Do("Insert Into Участки (Номер, obj) Values (\"" + std::to_string(i * 100 + j) + "\", o)");
        }
    engine.Do("Map From Участки Width 21 Units \"cm\" Height 29.7 Units \"cm\"");
    engine.Do("Set Map Layer 1 Label Font (\"Arial\",0,6,0) Position Center With Номер Auto On");
    // bench_window FOLDER keeps the labelled picture there to be looked at
    const std::string image = ((argc > 1 ? std::filesystem::path(argv[1]) : folder.Path()) / "a4.jpg").string();
    const std::string plainImage = (folder.Path() / "a4-plain.jpg").string();
    // save returns a callable that captures the file name by value, so it stays valid after the
    // temporary string is gone.
    auto save = [&](const std::string& file) {
        return [&engine, file] {
            engine.Do("Save Window FrontWindow() As \"" + file +
                      "\" Type \"JPEG\" Width 21 Units \"cm\" Height 29.7 Units \"cm\" Resolution 300");
        };
    };
    const double window = BestSeconds(5, save(image));
    const double windowCpu = BestCpuSeconds(5, save(image));
    // Turning labels off, then the layer's display, gives three timings: labelled, unlabelled, and
    // an empty window.
    engine.Do("Set Map Layer 1 Label Auto Off");
    const double unlabelled = BestSeconds(5, save(plainImage));
    engine.Do("Set Map Layer 1 Display Off");
    const double empty = BestSeconds(5, save(plainImage));
    // The pixel size comes from 21 / 2.54 × 300 = 2480.3, rounded to 2480, and 29.7 / 2.54 × 300 =
    // 3507.9, rounded to 3508.
    const int width = static_cast<int>(std::lround(21 / 2.54 * 300)),
              height = static_cast<int>(std::lround(29.7 / 2.54 * 300));
    const std::string blank = (folder.Path() / "blank.jpg").string();
    const double jpeg = BestSeconds(5, [&] { EncodeBlank(width, height, blank); });
    const double jpegCpu = BestCpuSeconds(5, [&] { EncodeBlank(width, height, blank); });
    std::printf("A4 at 300 dpi (%dx%d), 10 000 regions with labels: %.3f s (processor time %.3f s)\n", width, height,
                window, windowCpu);
    std::printf("  the same without labels:                          %.3f s\n", unlabelled);
    std::printf("  an empty window (raster and encoding only):       %.3f s\n", empty);
    std::printf("libjpeg-turbo, blank raster of the same size:      %.3f s (processor time %.3f s)\n", jpeg, jpegCpu);
    std::printf("ratio: %.2f (target: within 3); in processor time: %.2f\n", window / jpeg, windowCpu / jpegCpu);
    // What the page's content alone costs the encoder: the floor under any drawing.
    int pageWidth = 0, pageHeight = 0;
    // image was last written by the labelled CPU-time runs, since the later saves go to
    // plainImage. So this decodes the labelled page.
    std::vector<JSAMPLE> page = DecodePage(image, pageWidth, pageHeight);
    const std::string again = (folder.Path() / "again.jpg").string();
    const double own = BestSeconds(5, [&] { EncodePage(page, pageWidth, pageHeight, again); });
    std::printf("libjpeg-turbo, the saved page's own pixels:        %.3f s = %.2f x the blank raster (%.1f MB)\n", own,
                own / jpeg, std::filesystem::file_size(again) / 1e6);
    // The ratio of the labelled save to encoding that page's own pixels, so the encoder cost of
    // the content itself is excluded.
    std::printf("save / encoding of its own pixels: %.2f\n", window / own);
    return 0;
}
