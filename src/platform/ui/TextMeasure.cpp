/*
 * Measures one line of text by laying it out with Pango on a fresh Cairo font map at 96 dpi and
 * reading the layout's pixel size; every Pango object is released by its owning pointer when the
 * call returns.
 */
#include "platform/ui/TextMeasure.h"

#include "platform/os/Error.h"

#include <memory>
#include <pango/pangocairo.h>

namespace vardel::ui {

namespace {

struct TGObjectUnref {
    void operator()(void* object) const { ::g_object_unref(object); }
};
struct TFontDescriptionFree {
    void operator()(PangoFontDescription* description) const { ::pango_font_description_free(description); }
};

constexpr double kScreenDpi = 96.0;

} // namespace

TTextExtent MeasureText(const std::string& text, const std::string& font, double points)
{
    // A font map of our own: the default one belongs to the thread that made it first.
    std::unique_ptr<PangoFontMap, TGObjectUnref> map(::pango_cairo_font_map_new());
    std::unique_ptr<PangoContext, TGObjectUnref> context(::pango_font_map_create_context(map.get()));
    // Without a context nothing can be measured, so the call fails with a TError.
    if (!context) throw TError("Не удалось создать контекст для измерения текста.");
    ::pango_cairo_context_set_resolution(context.get(), kScreenDpi);

    std::unique_ptr<PangoFontDescription, TFontDescriptionFree> description(::pango_font_description_new());
    ::pango_font_description_set_family(description.get(), font.empty() ? "Sans" : font.c_str());
    ::pango_font_description_set_size(description.get(), static_cast<int>(points * PANGO_SCALE));

    std::unique_ptr<PangoLayout, TGObjectUnref> layout(::pango_layout_new(context.get()));
    ::pango_layout_set_font_description(layout.get(), description.get());
    ::pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));

    TTextExtent extent;
    ::pango_layout_get_pixel_size(layout.get(), &extent.Width, &extent.Height);
    return extent;
}

} // namespace vardel::ui
