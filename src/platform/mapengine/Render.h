#pragma once

#include "platform/raster/ImageWriter.h"
#include "platform/mapengine/Value.h"
#include "platform/mapengine/Window.h"

#include <filesystem>
#include <functional>
#include <string>

namespace vardel::mapengine {

// Values of an expression over the rows of a table: made once per layer, asked per row.
using TRowEvaluator = std::function<TValue(int row)>;
using TEvaluatorFactory = std::function<TRowEvaluator(const std::string& expression, TTable& table)>;

// Draws the window's layers bottom to top with their themes, then the labels of every layer,
// at `dpi` dots per inch into an image file of the given pixel size; the view keeps the
// window's centre and its width. The picture is drawn and written band by band (two bands at
// a time where the machine has a second core), so it is never held whole in memory. Throws
// TError for a size out of range or a file that cannot be written.
void SaveWindowImage(const TMapWindow& window, int width, int height, double dpi, const TEvaluatorFactory& evaluate,
                     const std::filesystem::path& file, raster::TImageFormat format);

// The same picture handed to `writer` band by band (a file, or a screen's image in memory);
// `writer` is not finished here.
void DrawWindowImage(const TMapWindow& window, int width, int height, double dpi, const TEvaluatorFactory& evaluate,
                     raster::IImageWriter& writer);

} // namespace vardel::mapengine
