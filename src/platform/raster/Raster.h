#pragma once

#include "platform/raster/ImageWriter.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace vardel::raster {

// A picture in memory (24-bit colour) that can be loaded from a JPEG file, drawn on with images,
// texts and lines, and saved as JPEG with its resolution in the JFIF header. Colours are 0xRRGGBB.
class TRaster {
public:
    TRaster(int width, int height, std::uint32_t background = 0xFFFFFF);
    ~TRaster();
    TRaster(TRaster&& other) noexcept;
    TRaster& operator=(TRaster&& other) noexcept;
    TRaster(const TRaster&) = delete;
    TRaster& operator=(const TRaster&) = delete;

    // Throws TError naming the file when it cannot be read or is not a JPEG image.
    static TRaster LoadJpeg(const std::filesystem::path& file);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint32_t Pixel(int x, int y) const;

    // Copies `image` with its top-left corner at (x, y).
    void Paste(const TRaster& image, int x, int y);
    // Makes the picture `height` pixels high, keeping what is drawn; new rows take `background`.
    void SetHeight(int height, std::uint32_t background = 0xFFFFFF);

    // Texts in black, in `family` (a missing family falls back to a font that has the letters) at
    // `points` (96 pixels per inch); `y` is the top of the text.
    void Text(std::string_view text, const std::string& family, double points, int x, int y);
    void TextCentered(std::string_view text, const std::string& family, double points, int y);
    // Width and height in pixels of a text as Text draws it.
    std::pair<int, int> TextSize(std::string_view text, const std::string& family, double points) const;

    // Lines are drawn pixel-exact, without smoothing.
    void Polyline(const std::vector<std::pair<double, double>>& points, std::uint32_t color, double width);

    // Written beside `file` and renamed into place. Throws TError.
    void SaveJpeg(const std::filesystem::path& file, int quality, int dpi) const;


private:
    TRaster() = default;
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// The kind of picture file `bytes` hold, told by their signature; nullopt for anything else.
std::optional<TImageFormat> ImageFormatOf(std::string_view bytes);

// The size in centimetres (width, height) a picture file (JPEG or PNG) is meant to have on paper: its pixels
// at the resolution it records, or at 96 dpi when it records none. Throws TError when it cannot be read.
std::pair<double, double> PictureSizeCm(std::string_view bytes);

// A PDF document of one page that shows the picture file `bytes` (JPEG or PNG) at its size: the
// picture's recorded resolution, or 96 dpi when it records none, makes the page size. A JPEG goes
// into the document as it is, without being encoded again. Throws TError when the picture cannot
// be read.
std::string ImageAsPdf(std::string_view bytes);

} // namespace vardel::raster
