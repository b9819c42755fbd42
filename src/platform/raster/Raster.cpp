/*
 * Keeps a 24-bit picture as a Cairo image surface and draws on it with Pango text, strokes and
 * pasted pictures. It also turns JPEG and PNG file bytes into pictures, sizes and one-page PDFs.
 * TRaster owns one surface; each drawing method opens a short-lived Cairo context on it through
 * TCairo. Any code that reads or writes the pixel memory directly first flushes the surface, and
 * after writing it marks the surface dirty so Cairo sees the change. Decode chooses a decoder by
 * file signature and pairs the surface with the recorded resolution, which Inches, PictureSizeCm
 * and ImageAsPdf then use.
 */
#include "platform/raster/Raster.h"

#include "platform/raster/ImageWriter.h"
#include "platform/os/Error.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

namespace vardel::raster {

namespace fs = std::filesystem;

namespace {

struct TFileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The decompressor's state, destroyed however reading ends.
struct TJpegReader {
    // The libjpeg objects are members rather than locals so that the destructor can release the
    // decompressor after any return or throw.
    jpeg_decompress_struct Info {};
    jpeg_error_mgr Error {};
    TJpegReader()
    {
        Info.err = jpeg_std_error(&Error);
        // A captureless lambda converts to the C function pointer libjpeg expects; it turns a
        // fatal decoder error into a TError that unwinds out of the jpeg_ call in progress.
        Error.error_exit = [](j_common_ptr common) {
            char text[JMSG_LENGTH_MAX];
            (*common->err->format_message)(common, text);
            throw TError(text);
        };
        // Warnings are discarded, so only fatal errors reach the caller.
        Error.output_message = [](j_common_ptr) {};
        jpeg_create_decompress(&Info);
    }
    ~TJpegReader() { jpeg_destroy_decompress(&Info); }
    TJpegReader(const TJpegReader&) = delete;
    TJpegReader& operator=(const TJpegReader&) = delete;
};

struct TSurfaceFree {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using TSurface = std::unique_ptr<cairo_surface_t, TSurfaceFree>;

// Dots per inch across and down; 0 where the file records none.
struct TResolution {
    double X = 0;
    double Y = 0;
};

// Decodes the JPEG the reader's source holds into a new picture and reads its resolution.
TSurface DecodeJpeg(TJpegReader& reader, TResolution& resolution)
{
    jpeg_read_header(&reader.Info, TRUE);
    // BGRX puts each pixel's bytes in the order B, G, R, unused, which is how Cairo's RGB24 lies
    // in memory on a little-endian machine; the scanlines can therefore go straight into the
    // surface.
    reader.Info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&reader.Info);
    const int width = static_cast<int>(reader.Info.output_width);
    const int height = static_cast<int>(reader.Info.output_height);
    TSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw TError("Не удалось создать изображение " + std::to_string(width) + "x" + std::to_string(height) + ".");
    // The flush comes before the raw pixel memory is touched, and mark_dirty below after it is
    // written, so Cairo neither holds pending drawing nor caches stale pixels.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    while (reader.Info.output_scanline < reader.Info.output_height) {
        // Each scanline goes into its surface row at output_scanline × stride, because Cairo may
        // pad rows beyond 4 × width bytes.
        JSAMPROW row = data + static_cast<size_t>(reader.Info.output_scanline) * stride;
        jpeg_read_scanlines(&reader.Info, &row, 1);
    }
    jpeg_finish_decompress(&reader.Info);
    cairo_surface_mark_dirty(surface.get());
    // JFIF density: unit 1 is dots per inch, 2 dots per centimetre, 0 only an aspect ratio.
    const double perInch = reader.Info.density_unit == 1 ? 1 : reader.Info.density_unit == 2 ? 2.54 : 0;
    // Example: density 118 with unit 2 gives 118 × 2.54 = 299.72 dpi; unit 0 multiplies by 0, so
    // only an aspect ratio yields no resolution.
    resolution = {reader.Info.X_density * perInch, reader.Info.Y_density * perInch};
    return surface;
}

// The resolution a PNG file records in its pHYs chunk (pixels per metre), read off its chunks.
TResolution PngResolution(std::string_view bytes)
{
    const auto number = [&bytes](size_t at) {
        std::uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    // A PNG begins with an 8-byte signature; each chunk then has 4 length bytes, 4 type bytes, its
    // data and a 4-byte CRC, which is why a chunk spans 12 + length bytes.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = number(at);
        const std::string_view type = bytes.substr(at + 4, 4);
        // pHYs must come before the image data, so the scan stops at IDAT or IEND; it also stops
        // at a length that would run past the end. Since at + 12 ≤ size holds here, the
        // subtraction cannot wrap.
        if (type == "IDAT" || type == "IEND" || length > bytes.size() - at - 12) break;
        if (type == "pHYs" && length >= 9) {
            // The unit byte follows the two 4-byte values at chunk data offsets 0 and 4; only unit
            // 1 (metres) gives a real resolution.
            const bool metres = bytes[at + 16] == 1;
            if (!metres) break;
            // Pixels per metre × 0.0254 gives dots per inch; for example, 3780 × 0.0254 ≈ 96.01.
            return {number(at + 8) * 0.0254, number(at + 12) * 0.0254};
        }
        at += 12 + length;
    }
    return {};
}

TSurface DecodePng(std::string_view bytes)
{
    struct TSource {
        std::string_view Rest;
    } source {bytes};
    const cairo_read_func_t read = [](void* closure, unsigned char* data, unsigned int length) {
        auto* from = static_cast<TSource*>(closure);
        // A short read reports a read error, so a truncated file fails through the surface status
        // rather than reading past the buffer.
        if (from->Rest.size() < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, from->Rest.data(), length);
        from->Rest.remove_prefix(length);
        return CAIRO_STATUS_SUCCESS;
    };
    TSurface surface(cairo_image_surface_create_from_png_stream(read, &source));
    if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS)
        throw TError(std::string("Не удалось прочитать изображение PNG: ") + cairo_status_to_string(status));
    return surface;
}

void SetSource(cairo_t* cr, std::uint32_t color)
{
    // Example: 0x336699 splits into 0x33, 0x66 and 0x99, which become 0.2, 0.4 and 0.6.
    cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
}

// Gives a Cairo context to one drawing call and releases it when the call ends; it is not
// copyable, so it is released only once.
struct TCairo {
    explicit TCairo(cairo_surface_t* surface) : Cr(cairo_create(surface)) {}
    ~TCairo() { cairo_destroy(Cr); }
    TCairo(const TCairo&) = delete;
    TCairo& operator=(const TCairo&) = delete;
    cairo_t* Cr;
};

struct TLayout {
    TLayout(cairo_t* cr, std::string_view text, const std::string& family, double points)
        : Layout(pango_cairo_create_layout(cr))
    {
        // Cairo units are pixels; the system's sizes are points of a 96 dpi screen.
        pango_cairo_context_set_resolution(pango_layout_get_context(Layout), 96);
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, family.c_str());
        // Pango sizes are in 1/PANGO_SCALE units; at the 96 dpi set above, a 12-point font is 16
        // pixels high.
        pango_font_description_set_size(font, static_cast<int>(points * PANGO_SCALE));
        pango_layout_set_font_description(Layout, font);
        pango_font_description_free(font);
        pango_layout_set_text(Layout, text.data(), static_cast<int>(text.size()));
    }
    ~TLayout() { g_object_unref(Layout); }
    TLayout(const TLayout&) = delete;
    TLayout& operator=(const TLayout&) = delete;
    std::pair<int, int> Size() const
    {
        int w = 0, h = 0;
        pango_layout_get_pixel_size(Layout, &w, &h);
        return {w, h};
    }
    PangoLayout* Layout;
};

} // namespace

// Throws when Cairo cannot make a surface of this size, then paints the whole picture with
// `background`.
TRaster::TRaster(int width, int height, std::uint32_t background)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)), width_(width), height_(height)
{
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
        throw TError("Не удалось создать изображение " + std::to_string(width) + "x" + std::to_string(height) + ".");
    TCairo c(surface_);
    SetSource(c.Cr, background);
    cairo_paint(c.Cr);
}

TRaster::~TRaster()
{
    // A moved-from raster holds null here and frees nothing.
    if (surface_) cairo_surface_destroy(surface_);
}

TRaster::TRaster(TRaster&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)), width_(other.width_), height_(other.height_)
{
}

TRaster& TRaster::operator=(TRaster&& other) noexcept
{
    // Swapping hands the old surface to `other`, whose destructor frees it.
    std::swap(surface_, other.surface_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    return *this;
}

TRaster TRaster::LoadJpeg(const fs::path& file)
{
    std::unique_ptr<std::FILE, TFileClose> in(std::fopen(file.c_str(), "rb"));
    if (!in) throw TError("Не удалось открыть изображение \"" + file.string() + "\": " + SystemErrorText(errno));
    try {
        TJpegReader reader;
        jpeg_stdio_src(&reader.Info, in.get());
        TResolution resolution;
        TRaster image;
        // Ownership passes from the TSurface to the raster's raw pointer, which the TRaster
        // destructor frees from then on. The resolution is read but not kept.
        image.surface_ = DecodeJpeg(reader, resolution).release();
        image.width_ = cairo_image_surface_get_width(image.surface_);
        image.height_ = cairo_image_surface_get_height(image.surface_);
        return image;
    } catch (const TError& e) {
        // Decoder errors are thrown again with the file name added; the failure to open the file
        // above is reported separately with the system error text.
        throw TError("Файл \"" + file.string() + "\" не является изображением JPEG: " + e.what());
    }
}

std::uint32_t TRaster::Pixel(int x, int y) const
{
    // Coordinates outside the picture give 0 (black) instead of reading out of bounds.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    // Each pixel takes 4 bytes; the mask drops the unused top byte so the result is 0xRRGGBB.
    return *reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride + 4 * x) & 0xFFFFFF;
}

void TRaster::Paste(const TRaster& image, int x, int y)
{
    TCairo c(surface_);
    // Parts of `image` outside this picture are clipped by Cairo.
    cairo_set_source_surface(c.Cr, image.surface_, x, y);
    cairo_paint(c.Cr);
}

void TRaster::SetHeight(int height, std::uint32_t background)
{
    // Cairo surfaces have a fixed size, so a new raster is made and the old picture pasted at its
    // top. A smaller height crops the bottom rows.
    TRaster grown(width_, height, background);
    grown.Paste(*this, 0, 0);
    *this = std::move(grown);
}

std::pair<int, int> TRaster::TextSize(std::string_view text, const std::string& family, double points) const
{
    TCairo c(surface_);
    // Measures with a context on this same surface, so the result matches what Text draws.
    return TLayout(c.Cr, text, family, points).Size();
}

void TRaster::Text(std::string_view text, const std::string& family, double points, int x, int y)
{
    TCairo c(surface_);
    TLayout layout(c.Cr, text, family, points);
    // Text is always black.
    SetSource(c.Cr, 0);
    // pango_cairo_show_layout places the layout's top-left corner at the current point, so `y` is
    // the top of the text.
    cairo_move_to(c.Cr, x, y);
    pango_cairo_show_layout(c.Cr, layout.Layout);
}

void TRaster::TextCentered(std::string_view text, const std::string& family, double points, int y)
{
    const int width = TextSize(text, family, points).first;
    // Example: in an 800-pixel-wide picture a 300-pixel text starts at x = 250; a text wider than
    // the picture gets a negative x and is clipped on both sides.
    Text(text, family, points, (width_ - width) / 2, y);
}

void TRaster::Polyline(const std::vector<std::pair<double, double>>& points, std::uint32_t color, double width)
{
    // An empty list draws nothing; otherwise the path starts at the first point and joins the
    // others in order.
    if (points.empty()) return;
    TCairo c(surface_);
    SetSource(c.Cr, color);
    cairo_set_antialias(c.Cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(c.Cr, width);
    cairo_move_to(c.Cr, points.front().first, points.front().second);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(c.Cr, points[i].first, points[i].second);
    cairo_stroke(c.Cr);
}

void TRaster::SaveJpeg(const fs::path& file, int quality, int dpi) const
{
    cairo_surface_flush(surface_);
    const fs::path temporary = file.string() + ".tmp";
    try {
        auto writer = MakeImageWriter(ifJpeg, temporary, width_, height_, dpi, quality);
        writer->WriteRows(cairo_image_surface_get_data(surface_), cairo_image_surface_get_stride(surface_), height_);
        writer->Finish();
        fs::rename(temporary, file);
    } catch (...) {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from replacing the original exception,
        // which is rethrown.
        fs::remove(temporary, ec);
        throw;
    }
}

std::optional<TImageFormat> ImageFormatOf(std::string_view bytes)
{
    // JPEG files start with FF D8 FF and PNG files with its fixed 8-byte signature; any other data
    // gives nullopt.
    if (bytes.starts_with("\xFF\xD8\xFF")) return ifJpeg;
    if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return ifPng;
    return std::nullopt;
}

namespace {

// A picture file decoded, with the resolution it records.
struct TDecoded {
    TSurface Picture;
    TResolution Resolution;
    // Width and Height are read from the decoded surface, so they are the pixel sizes in every
    // case.
    int Width = 0, Height = 0;
};

TDecoded Decode(std::string_view bytes)
{
    const auto format = ImageFormatOf(bytes);
    if (!format) throw TError("Файл не является изображением JPEG или PNG.");
    TDecoded decoded;
    if (*format == ifJpeg) {
        try {
            TJpegReader reader;
            // The memory source reads `bytes` in place; the decoder finishes within this scope,
            // while `bytes` is still alive.
            jpeg_mem_src(&reader.Info, reinterpret_cast<const unsigned char*>(bytes.data()),
                         static_cast<unsigned long>(bytes.size()));
            decoded.Picture = DecodeJpeg(reader, decoded.Resolution);
        } catch (const TError& e) {
            throw TError(std::string("Не удалось прочитать изображение JPEG: ") + e.what());
        }
    } else {
        decoded.Picture = DecodePng(bytes);
        decoded.Resolution = PngResolution(bytes);
    }
    decoded.Width = cairo_image_surface_get_width(decoded.Picture.get());
    decoded.Height = cairo_image_surface_get_height(decoded.Picture.get());
    return decoded;
}

// The size the picture is meant to have on paper, in inches.
std::pair<double, double> Inches(const TDecoded& decoded)
{
    // Some writers record 1 dot per inch where they mean none; such a page would be a field.
    constexpr double kScreenDpi = 96, kLeastDpi = 36;
    // Example: 2400 pixels recorded at 300 dpi make 8 inches; a recorded 1 dpi is below 36, so 960
    // pixels count at 96 dpi as 10 inches.
    const auto dpi = [&](double recorded) { return recorded >= kLeastDpi ? recorded : kScreenDpi; };
    return {decoded.Width / dpi(decoded.Resolution.X), decoded.Height / dpi(decoded.Resolution.Y)};
}

} // namespace

std::pair<double, double> PictureSizeCm(std::string_view bytes)
{
    const auto [width, height] = Inches(Decode(bytes));
    return {width * 2.54, height * 2.54};
}

std::string ImageAsPdf(std::string_view bytes)
{
    TDecoded decoded = Decode(bytes);
    const TSurface& picture = decoded.Picture;
    if (*ImageFormatOf(bytes) == ifJpeg)
        // The document keeps the file's own compressed data; `bytes` outlives the document's making.
        cairo_surface_set_mime_data(picture.get(), CAIRO_MIME_TYPE_JPEG,
                                    reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                                    nullptr);
    const int width = decoded.Width, height = decoded.Height;
    constexpr double kPoints = 72;
    const auto [inchesWide, inchesHigh] = Inches(decoded);
    double pageWidth = inchesWide * kPoints;
    double pageHeight = inchesHigh * kPoints;
    // A PDF page is at most 200 inches a side.
    constexpr double kLargestPage = 200 * kPoints;
    // Shrinks the page, keeping its proportions, when either side exceeds the limit. Example:
    // 30000 pixels at 96 dpi is 22500 points, so fit = 14400 / 22500 = 0.64.
    const double fit = std::min({1.0, kLargestPage / pageWidth, kLargestPage / pageHeight});
    pageWidth *= fit;
    pageHeight *= fit;

    std::string pdf;
    const cairo_write_func_t write = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    TSurface page(cairo_pdf_surface_create_for_stream(write, &pdf, pageWidth, pageHeight));
    {
        TCairo c(page.get());
        // Maps picture pixels to page points; for example, 960 pixels on a 720-point page scale by
        // 0.75.
        cairo_scale(c.Cr, pageWidth / width, pageHeight / height);
        cairo_set_source_surface(c.Cr, picture.get(), 0, 0);
        cairo_paint(c.Cr);
        cairo_show_page(c.Cr);
    }
    // The PDF is written through the write callback into `pdf` only when the surface is finished,
    // which is why the context block closes first and the status is checked afterwards.
    cairo_surface_finish(page.get());
    if (const cairo_status_t status = cairo_surface_status(page.get()); status != CAIRO_STATUS_SUCCESS)
        throw TError(std::string("Не удалось составить документ PDF: ") + cairo_status_to_string(status));
    return pdf;
}

} // namespace vardel::raster
