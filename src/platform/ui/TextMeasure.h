#pragma once

#include <string>

namespace vardel::ui {

struct TTextExtent {
    int Width = 0;    // pixels
    int Height = 0;   // pixels: the line height of the font
};

// Extent of one line of UTF-8 text drawn in the font family `font` at `points` on a 96 dpi screen.
// Fontconfig picks the nearest installed font; an unknown family falls back to the default sans.
TTextExtent MeasureText(const std::string& text, const std::string& font, double points);

} // namespace vardel::ui
