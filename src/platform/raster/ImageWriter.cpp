/*
 * Writes an image in rows to a JPEG or PNG file through one IImageWriter interface. The caller
 * gives 32-bit pixels, stored as B, G, R, X bytes, in rows of a given stride. It calls WriteRows
 * any number of times and then Finish, which flushes the codec and closes the file with error
 * checking. Both writers turn libjpeg's and libpng's fatal errors into TError. MakeImageWriter
 * chooses the writer, and the file is created as soon as the writer is.
 */
#include "platform/raster/ImageWriter.h"

#include "platform/os/Error.h"

#include <jpeglib.h>
#include <png.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace vardel::raster {

namespace {

// A 32-bit pixel value 0xXXRRGGBB lies in memory as B, G, R, X only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "pixels are read as B, G, R, X bytes");

struct TFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using TFilePtr = std::unique_ptr<FILE, TFileCloser>;

TFilePtr OpenForWriting(const std::filesystem::path& file)
{
    // "wb" truncates an existing file. On failure errno says why.
    TFilePtr handle(std::fopen(file.c_str(), "wb"));
    if (!handle) throw TError("Не удалось создать файл \"" + file.string() + "\": " + SystemErrorText(errno));
    return handle;
}

void CloseWritten(TFilePtr& out, const std::filesystem::path& file)
{
    // The flush happens first, so a write error is caught while the file is still open.
    const bool flushed = std::fflush(out.get()) == 0 && !std::ferror(out.get());
    // errno is saved before fclose, which may change it.
    const int flushError = errno;
    // release hands the FILE to fclose, so the deleter will not close it a second time.
    const bool closed = std::fclose(out.release()) == 0;
    if (!flushed || !closed)
        throw TError("Не удалось записать файл \"" + file.string() +
                     "\": " + SystemErrorText(flushed ? errno : flushError));
}

// The compressor's own state, destroyed however the writer ends.
struct TJpegCompressor {
    jpeg_compress_struct Info {};
    jpeg_error_mgr Error {};
    TJpegCompressor()
    {
        Info.err = jpeg_std_error(&Error);
        // libjpeg's default error_exit ends the process. Throwing here unwinds to the caller
        // instead.
        Error.error_exit = [](j_common_ptr common) {
            char text[JMSG_LENGTH_MAX];
            (*common->err->format_message)(common, text);
            throw TError(std::string("Ошибка записи JPEG: ") + text);
        };
        // jpeg_create_compress must come after err is set, because it reports its own errors
        // through it.
        jpeg_create_compress(&Info);
    }
    ~TJpegCompressor() { jpeg_destroy_compress(&Info); }
    TJpegCompressor(const TJpegCompressor&) = delete;
    TJpegCompressor& operator=(const TJpegCompressor&) = delete;
};

// JPEG through libjpeg-turbo, which reads the pixels as they are (no conversion pass).
class TJpegWriter : public IImageWriter {
public:
    TJpegWriter(const std::filesystem::path& file, int width, int height, double dpi, int quality)
        : file_(file), out_(OpenForWriting(file))
    {
        jpeg_compress_struct& info = jpeg_.Info;
        // Compressed data goes straight to out_. The file stays owned by out_.
        jpeg_stdio_dest(&info, out_.get());
        info.image_width = static_cast<JDIMENSION>(width);
        info.image_height = static_cast<JDIMENSION>(height);
        info.input_components = 4;
        // JCS_EXT_BGRX is a libjpeg-turbo color space that reads the 4-byte pixels directly and
        // ignores the fourth byte.
        info.in_color_space = JCS_EXT_BGRX;
        // jpeg_set_defaults needs in_color_space already set, because it chooses the output color
        // space from it.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, quality, TRUE);
        info.write_JFIF_header = TRUE;
        info.density_unit = 1;   // dots per inch
        // A dpi of 96 is stored as 96. The value is rounded, not truncated.
        info.X_density = info.Y_density = static_cast<UINT16>(std::lround(dpi));
        // TRUE writes complete tables, so the file can be decoded on its own.
        jpeg_start_compress(&info, TRUE);
    }

    void WriteRows(const unsigned char* rows, int stride, int count) override
    {
        // The pointer array is reused across calls and only grows to the largest batch.
        pointers_.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            pointers_[i] = const_cast<JSAMPROW>(rows + static_cast<size_t>(i) * stride);   // read only
        JDIMENSION done = 0;
        // jpeg_write_scanlines may take fewer rows than offered, so the loop resumes at the first
        // row not yet taken.
        while (done < static_cast<JDIMENSION>(count))
            done += jpeg_write_scanlines(&jpeg_.Info, pointers_.data() + done, static_cast<JDIMENSION>(count) - done);
    }

    void Finish() override
    {
        // jpeg_finish_compress writes the end of the stream and must come before the file is
        // closed.
        jpeg_finish_compress(&jpeg_.Info);
        CloseWritten(out_, file_);
    }

private:
    std::filesystem::path file_;
    TFilePtr out_;
    // Members are destroyed in reverse order, so the compressor is destroyed before out_ would
    // close the file. Without Finish, out_ closes the file with no check for errors.
    TJpegCompressor jpeg_;
    std::vector<JSAMPROW> pointers_;
};

// The writer's libpng state, destroyed however the writer ends.
struct TPngState {
    // Null error callbacks leave libpng to report errors by longjmp to the jump buffer set in each
    // method.
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // With no write struct there is no info struct. The constructor's check of Info covers both
    // cases.
    png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
    TPngState() = default;
    ~TPngState() { png_destroy_write_struct(&Png, &Info); }
    TPngState(const TPngState&) = delete;
    TPngState& operator=(const TPngState&) = delete;
};

// PNG through libpng; the filler byte is dropped and the order swapped by libpng itself.
class TPngWriter : public IImageWriter {
public:
    TPngWriter(const std::filesystem::path& file, int width, int height, double dpi)
        : file_(file), out_(OpenForWriting(file))
    {
        png_structp png = png_.Png;
        png_infop info = png_.Info;
        if (!info) throw TError("Ошибка записи PNG: нет памяти");
        // setjmp must be in the function that calls libpng, so each method sets it again. A libpng
        // error jumps back here with a non-zero value, and the TError is thrown from this frame.
        if (setjmp(png_jmpbuf(png))) throw TError("Ошибка записи PNG: \"" + file_.string() + "\"");
        png_init_io(png, out_.get());
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // PNG stores resolution per metre. For example, 96 dpi divided by 0.0254 gives 3779.5,
        // which rounds to 3780.
        const auto perMetre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
        png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
        png_write_info(png, info);
        // After png_write_info, this tells libpng that each input pixel has a filler byte last and
        // should be stripped. The file still holds 3 bytes per pixel, as declared in IHDR.
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        // The input order B, G, R is swapped to the R, G, B the file needs.
        png_set_bgr(png);
    }

    void WriteRows(const unsigned char* rows, int stride, int count) override
    {
        if (setjmp(png_jmpbuf(png_.Png))) throw TError("Ошибка записи PNG: \"" + file_.string() + "\"");
        // Each row is read from the caller's buffer at its own stride. libpng converts it on the
        // way out, so the buffer is not changed.
        for (int i = 0; i < count; ++i) png_write_row(png_.Png, rows + static_cast<size_t>(i) * stride);
    }

    void Finish() override
    {
        if (setjmp(png_jmpbuf(png_.Png))) throw TError("Ошибка записи PNG: \"" + file_.string() + "\"");
        png_write_end(png_.Png, png_.Info);
        CloseWritten(out_, file_);
    }

private:
    std::filesystem::path file_;
    TFilePtr out_;
    TPngState png_;
};

} // namespace

std::unique_ptr<IImageWriter> MakeImageWriter(TImageFormat format, const std::filesystem::path& file, int width,
                                              int height, double dpi, int jpegQuality)
{
    if (format == ifJpeg) return std::make_unique<TJpegWriter>(file, width, height, dpi, jpegQuality);
    // Every format other than ifJpeg gives PNG, and the JPEG quality is then unused.
    return std::make_unique<TPngWriter>(file, width, height, dpi);
}

} // namespace vardel::raster
