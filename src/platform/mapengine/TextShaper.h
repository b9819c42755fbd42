#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct _PangoLayout PangoLayout;

namespace vardel::mapengine {

using TScaledFontPtr = std::shared_ptr<cairo_scaled_font_t>;

// Glyphs of one font, placed in the text's own pixels (its top-left corner at 0, 0) or, once
// moved, on the page.
struct TGlyphRun {
    TScaledFontPtr Font;
    std::vector<cairo_glyph_t> Glyphs;
};

struct TShapedText {
    std::vector<TGlyphRun> Runs;
    int Width = 0, Height = 0;   // pixels of the logical box
    void MoveBy(double dx, double dy);
    // Any thread may draw a shaped text: only Cairo's scaled fonts are used.
    void Draw(cairo_t* cr) const;
};

// Lays out label texts with Pango in a font given as a style clause ("Font (\"Arial\",0,9,0)"),
// with fallback families for the fonts the system names. Texts of the common alphabets are
// put together from glyphs laid out once per character; anything else (other scripts,
// several lines) goes through a full Pango layout. One thread uses a shaper.
class TTextShaper {
public:
    explicit TTextShaper(double dpi);
    ~TTextShaper();
    TTextShaper(const TTextShaper&) = delete;
    TTextShaper& operator=(const TTextShaper&) = delete;

    void SetFont(const std::string& fontText);
    double FontColor() const { return color_; }
    // Size in pixels of the text's logical box.
    void Measure(std::string_view text, int& width, int& height);
    TShapedText Shape(std::string_view text);

private:
    struct TPart {
        int Font;        // index into fonts_
        unsigned long Glyph;
        int X, Y;        // Pango units from the character's origin on the baseline
    };
    struct TCharShape {
        std::vector<TPart> Parts;
        int Width = 0, Ascent = 0, Descent = 0;   // Pango units
    };
    using TCharMap = std::unordered_map<char32_t, TCharShape>;

    double dpi_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
    PangoLayout* layout_;
    double color_ = 0;
    TCharMap* chars_ = nullptr;
    std::unordered_map<std::string, TCharMap> fontsByText_;
    std::vector<TScaledFontPtr> fonts_;

    int FontIndex(cairo_scaled_font_t* font);
    const TCharShape& Char(char32_t c, std::string_view utf8);
    // false when the text needs a full layout
    bool Simple(std::string_view text) const;
    template <typename F>
    void ForChars(std::string_view text, F&& visit);
    TShapedText FromLayout(std::string_view text);
};

} // namespace vardel::mapengine
