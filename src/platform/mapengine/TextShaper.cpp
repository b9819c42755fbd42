/*
 * Turns text into glyph runs on cairo scaled fonts, positioned in device units with the text's
 * top-left at the origin. SetFont builds a Pango font description on a layout tied to a 1x1 image
 * surface and points chars_ at a character cache shared by every clause with the same description.
 * Measure and Shape assemble text made only of plain characters from cached single-character
 * shapes, which Char lays out with Pango once each. Any other text goes through a full Pango
 * layout, with FromLayout building the glyph runs. Cached parts name fonts by index into fonts_,
 * which holds a reference to each scaled font. Char dereferences chars_, so SetFont must precede
 * Measure and Shape.
 */
#include "platform/mapengine/TextShaper.h"

#include "platform/mapengine/Style.h"
#include "platform/mapengine/Value.h"
#include "platform/os/Error.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace vardel::mapengine {

namespace {

TStyleClause FontOr(const std::string& text)
{
    // Only TError is caught: an empty or unreadable clause falls back to the default font, other
    // exceptions propagate.
    try {
        if (!text.empty()) return ParseStyle(text);
    } catch (const TError&) {
        // a font the engine cannot read is drawn with the default
    }
    return ParseStyle("Font (\"Arial\",0,9,0)");
}

// The next character of valid UTF-8 at `at`, or false (the text is left to Pango).
bool NextChar(std::string_view text, size_t& at, char32_t& c, size_t& length)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // The lead byte gives the length: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four; a continuation or other byte gives 0.
    length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return false;
    // For D0 9F: D0 >> 5 is 6, so length 2 and c = 0x10, then (0x10 << 6) | 0x1F = 0x41F. On
    // failure `at` is left unchanged.
    c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return false;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    at += length;
    return true;
}

// Characters that Pango lays out one after another without joining, reordering or marks:
// Latin, Cyrillic, Greek, punctuation, currency and letter-like signs.
bool PlainChar(char32_t c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x300 && c != 0xAD) || (c >= 0x370 && c < 0x483) ||
           (c >= 0x48A && c < 0x530) || (c >= 0x2010 && c < 0x2028) || (c >= 0x2030 && c < 0x205F) ||
           (c >= 0x20A0 && c < 0x20D0) || (c >= 0x2100 && c < 0x2190);
}

TScaledFontPtr Hold(cairo_scaled_font_t* font)
{
    // Takes its own reference so the font outlives Pango's use of it; the deleter drops that
    // reference.
    return TScaledFontPtr(cairo_scaled_font_reference(font), cairo_scaled_font_destroy);
}

} // namespace

void TShapedText::MoveBy(double dx, double dy)
{
    for (auto& run : Runs)
        for (auto& glyph : run.Glyphs) {
            glyph.x += dx;
            glyph.y += dy;
        }
}

void TShapedText::Draw(cairo_t* cr) const
{
    for (const auto& run : Runs) {
        cairo_set_scaled_font(cr, run.Font.get());
        // Glyph positions are absolute in the context's user space, so each run only needs its
        // font set first.
        cairo_show_glyphs(cr, run.Glyphs.data(), static_cast<int>(run.Glyphs.size()));
    }
}

TTextShaper::TTextShaper(double dpi)
    : dpi_(dpi), surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1)), cr_(cairo_create(surface_)),
      layout_(pango_cairo_create_layout(cr_))
{
}

TTextShaper::~TTextShaper()
{
    g_object_unref(layout_);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void TTextShaper::SetFont(const std::string& fontText)
{
    const TStyleClause font = FontOr(fontText);
    color_ = font.Number(3);
    std::string family = font.Text(0);
    // Removes a trailing " CYR", e.g. "Arial CYR" becomes "Arial"; the length test keeps a bare "
    // CYR" intact.
    if (family.size() > 4 && family.ends_with(" CYR")) family.resize(family.size() - 4);
    family += ",DejaVu Serif,DejaVu Sans";   // fallback for the fonts the system names
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, family.c_str());
    const int style = IntegerOf(font.Number(1));
    // Bit 1 of the style number sets bold, bit 2 italic; other bits are ignored here.
    if (style & 1) pango_font_description_set_weight(description, PANGO_WEIGHT_BOLD);
    if (style & 2) pango_font_description_set_style(description, PANGO_STYLE_ITALIC);
    const double points = font.Number(2, 9) > 0 ? font.Number(2, 9) : 9;
    // Pixels per em scaled to Pango units: 9 points at 96 dpi is 9 * 96 / 72 = 12 pixels.
    pango_font_description_set_absolute_size(description, points * dpi_ / 72 * PANGO_SCALE);
    pango_layout_set_font_description(layout_, description);
    char* key = pango_font_description_to_string(description);
    // The description's text is the cache key, so clauses that differ only in colour share one
    // character cache.
    chars_ = &fontsByText_[key];
    g_free(key);
    pango_font_description_free(description);
}

int TTextShaper::FontIndex(cairo_scaled_font_t* font)
{
    // Linear search by pointer; fonts_ only grows, so an index stored in a cached part stays
    // valid.
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].get() == font) return static_cast<int>(i);
    fonts_.push_back(Hold(font));
    return static_cast<int>(fonts_.size()) - 1;
}

const TTextShaper::TCharShape& TTextShaper::Char(char32_t c, std::string_view utf8)
{
    const auto found = chars_->find(c);
    if (found != chars_->end()) return found->second;
    // The character is laid out alone; its width, baseline and glyph offsets are in Pango units
    // relative to its own origin.
    pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
    TCharShape shape;
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    shape.Width = logical.width;
    shape.Ascent = pango_layout_get_baseline(layout_);
    shape.Descent = logical.height - shape.Ascent;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout_, 0);
    int x = 0;
    for (GSList* item = line ? line->runs : nullptr; item; item = item->next) {
        const auto* run = static_cast<PangoGlyphItem*>(item->data);
        cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
        const int font = scaled ? FontIndex(scaled) : -1;
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
            // Empty and unknown glyphs are dropped but their advance still moves x, so later
            // glyphs keep their places.
            if (font >= 0 && glyph.glyph != PANGO_GLYPH_EMPTY && !(glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG))
                shape.Parts.push_back({font, glyph.glyph, x + glyph.geometry.x_offset, glyph.geometry.y_offset});
            x += glyph.geometry.width;
        }
    }
    return chars_->emplace(c, std::move(shape)).first->second;
}

bool TTextShaper::Simple(std::string_view text) const
{
    size_t at = 0, length = 0;
    char32_t c = 0;
    // Any invalid UTF-8 or any character outside PlainChar sends the whole text to the full
    // layout; empty text counts as simple.
    while (at < text.size())
        if (!NextChar(text, at, c, length) || !PlainChar(c)) return false;
    return true;
}

template <typename F>
void TTextShaper::ForChars(std::string_view text, F&& visit)
{
    size_t at = 0, length = 0;
    char32_t c = 0;
    while (at < text.size()) {
        const size_t start = at;
        // The result of NextChar is ignored because Simple has already checked the text.
        NextChar(text, at, c, length);
        visit(Char(c, text.substr(start, length)));
    }
}

void TTextShaper::Measure(std::string_view text, int& width, int& height)
{
    if (!Simple(text)) {
        pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
        pango_layout_get_pixel_size(layout_, &width, &height);
        return;
    }
    int w = 0, ascent = 0, descent = 0;
    ForChars(text, [&](const TCharShape& shape) {
        w += shape.Width;
        ascent = std::max(ascent, shape.Ascent);
        descent = std::max(descent, shape.Descent);
    });
    // Width sums advances and height is the tallest ascent plus the deepest descent, each rounded
    // up to whole pixels.
    width = PANGO_PIXELS_CEIL(w);
    height = PANGO_PIXELS_CEIL(ascent + descent);
}

TShapedText TTextShaper::Shape(std::string_view text)
{
    if (!Simple(text)) return FromLayout(text);
    TShapedText shaped;
    int w = 0, ascent = 0, descent = 0;
    // The first pass only finds the tallest ascent, so the second can put every glyph on one
    // common baseline at y = ascent.
    ForChars(text, [&](const TCharShape& shape) {
        ascent = std::max(ascent, shape.Ascent);
        descent = std::max(descent, shape.Descent);
    });
    ForChars(text, [&](const TCharShape& shape) {
        for (const TPart& part : shape.Parts) {
            // Consecutive parts on the same scaled font share a run; each font change starts a new
            // run, because Draw sets one font per run.
            if (shaped.Runs.empty() || shaped.Runs.back().Font != fonts_[part.Font])
                shaped.Runs.push_back({fonts_[part.Font], {}});
            shaped.Runs.back().Glyphs.push_back({part.Glyph, static_cast<double>(w + part.X) / PANGO_SCALE,
                                                 static_cast<double>(ascent + part.Y) / PANGO_SCALE});
        }
        w += shape.Width;
    });
    shaped.Width = PANGO_PIXELS_CEIL(w);
    shaped.Height = PANGO_PIXELS_CEIL(ascent + descent);
    return shaped;
}

TShapedText TTextShaper::FromLayout(std::string_view text)
{
    pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
    TShapedText shaped;
    pango_layout_get_pixel_size(layout_, &shaped.Width, &shaped.Height);
    PangoLayoutIter* iter = pango_layout_get_iter(layout_);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        // A null run marks the end of a line; continue in a do-while jumps to the condition, so
        // the iterator still advances.
        if (!run) continue;
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(iter, nullptr, &logical);
        const int baseline = pango_layout_iter_get_baseline(iter);
        cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
        if (!scaled) continue;
        TGlyphRun glyphs {Hold(scaled), {}};
        // Glyphs start at the run's logical x and sit on its line's baseline, so multi-line text
        // keeps each line's position.
        int x = logical.x;
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
            if (glyph.glyph != PANGO_GLYPH_EMPTY && !(glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG))
                glyphs.Glyphs.push_back({glyph.glyph, static_cast<double>(x + glyph.geometry.x_offset) / PANGO_SCALE,
                                         static_cast<double>(baseline + glyph.geometry.y_offset) / PANGO_SCALE});
            x += glyph.geometry.width;
        }
        // Runs that held only dropped glyphs are not added, so Draw never shows an empty run.
        if (!glyphs.Glyphs.empty()) shaped.Runs.push_back(std::move(glyphs));
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return shaped;
}

} // namespace vardel::mapengine
