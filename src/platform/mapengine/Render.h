#pragma once

#include "platform/mapengine/Value.h"
#include "platform/mapengine/Window.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace vardel::mapengine {

// Values of an expression over the rows of a table: made once per layer, asked per row.
using TRowEvaluator = std::function<TValue(int row)>;
using TEvaluatorFactory = std::function<TRowEvaluator(const std::string& expression, TTable& table)>;

// An RGB raster owned by the drawing code.
class TRaster {
public:
    TRaster(int width, int height);
    ~TRaster();
    TRaster(const TRaster&) = delete;
    TRaster& operator=(const TRaster&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    cairo_surface_t* Surface() const { return surface_; }
    unsigned Pixel(int x, int y) const;   // 0xRRGGBB

private:
    int width_, height_;
    cairo_surface_t* surface_;
};

// Draws the window's layers bottom to top, with themes and labels, into a raster of the given
// pixel size at `dpi` dots per inch; the view keeps the window's centre and its width.
std::unique_ptr<TRaster> RenderWindow(const TMapWindow& window, int width, int height, double dpi,
                                      const TEvaluatorFactory& evaluate);

// Image files with the resolution written into them (JFIF density, PNG pHYs). Throw TError
// when the file cannot be written.
void SaveJpeg(const TRaster& raster, const std::filesystem::path& file, double dpi, int quality = 90);
void SavePng(const TRaster& raster, const std::filesystem::path& file, double dpi);

} // namespace vardel::mapengine
