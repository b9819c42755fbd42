#pragma once

#include <filesystem>
#include <memory>

namespace vardel::raster {

enum TImageFormat { ifJpeg, ifPng };

// Writes an image file row band by row band, so that a picture never has to exist whole in
// memory. Rows come as 32-bit pixels 0x00RRGGBB in native byte order (Cairo's RGB24), top
// first; the resolution goes into the file (JFIF density, PNG pHYs).
class IImageWriter {
public:
    virtual ~IImageWriter() = default;
    // `count` rows, `stride` bytes apart.
    virtual void WriteRows(const unsigned char* rows, int stride, int count) = 0;
    // Throws TError when the file could not be written completely.
    virtual void Finish() = 0;
};

// Throws TError when the file cannot be created.
std::unique_ptr<IImageWriter> MakeImageWriter(TImageFormat format, const std::filesystem::path& file, int width,
                                              int height, double dpi, int jpegQuality = 90);

} // namespace vardel::raster
