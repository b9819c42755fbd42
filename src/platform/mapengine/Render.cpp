#include "platform/mapengine/Render.h"

#include "platform/mapengine/Style.h"
#include "platform/os/Error.h"

#include <cairo.h>
#include <jpeglib.h>
#include <pango/pangocairo.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace vardel::mapengine {

namespace {

struct TFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using TFilePtr = std::unique_ptr<FILE, TFileCloser>;

TFilePtr OpenForWriting(const std::filesystem::path& file)
{
    TFilePtr handle(std::fopen(file.c_str(), "wb"));
    if (!handle) throw TError("Не удалось создать файл \"" + file.string() + "\"");
    return handle;
}

void SetColor(cairo_t* cr, double color, double alpha = 1)
{
    const auto rgb = static_cast<unsigned>(color);
    cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha);
}

// Parsed styles by their text: a layer repeats a few styles over many objects.
class TStyleCache {
public:
    const TStyleClause& Get(const std::string& text, const char* fallback)
    {
        const std::string key = text.empty() ? std::string(fallback) : text;
        const auto found = cache_.find(key);
        if (found != cache_.end()) return found->second;
        TStyleClause clause;
        try {
            clause = ParseStyle(key);
        } catch (const TError&) {
            clause = ParseStyle(fallback);   // a style the engine cannot read is drawn with the default
        }
        return cache_.emplace(key, std::move(clause)).first->second;
    }

private:
    std::unordered_map<std::string, TStyleClause> cache_;
};

TStyleClause StyleOr(const std::string& text, const char* fallback)
{
    try {
        if (!text.empty()) return ParseStyle(text);
    } catch (const TError&) {
        // a style the engine cannot read is drawn with the default
    }
    return ParseStyle(fallback);
}

// World to raster: the window's centre at the raster's middle, its view width across it.
struct TView {
    double CenterX, CenterY, Scale, HalfW, HalfH;
    double X(double x) const { return HalfW + (x - CenterX) * Scale; }
    double Y(double y) const { return HalfH - (y - CenterY) * Scale; }
};

class TPainter {
public:
    TPainter(cairo_t* cr, double dpi) : cr_(cr), dpi_(dpi) {}

    // true when the pen draws anything
    bool SetPen(const TStyleClause& pen)
    {
        const int pattern = static_cast<int>(pen.Number(1, 2));
        if (pattern <= 1) return false;
        const double width = pen.Number(0, 1);
        double px = width > 10 ? (width - 10) / 10 * dpi_ / 72 : std::max(width, 1.0) * dpi_ / 96;
        cairo_set_line_width(cr_, std::max(px, 0.5));
        SetColor(cr_, pen.Number(2));
        if (pattern == 2) {
            cairo_set_dash(cr_, nullptr, 0, 0);
        } else {
            const double dash[] = {px * (2 + pattern % 5), px * (1 + pattern % 3)};
            cairo_set_dash(cr_, dash, 2, 0);
        }
        return true;
    }

    // true when the brush fills anything; leaves the fill source set
    bool SetBrush(const TStyleClause& brush)
    {
        const int pattern = static_cast<int>(brush.Number(0, 1));
        if (pattern <= 1) return false;
        if (pattern == 2) {
            SetColor(cr_, brush.Number(1));
            return true;
        }
        hatch_.reset(MakeHatch(pattern, brush));
        cairo_set_source(cr_, hatch_.get());
        return true;
    }

    void Symbol(const TStyleClause& symbol, double x, double y)
    {
        const int code = static_cast<int>(symbol.Number(0, 35));
        const double size = symbol.Number(2, 12) * dpi_ / 72;
        const double r = size / 2;
        if (code == 31) return;
        cairo_new_path(cr_);
        SetColor(cr_, symbol.Number(1));
        cairo_set_dash(cr_, nullptr, 0, 0);
        cairo_set_line_width(cr_, std::max(1.0, dpi_ / 96));
        if (symbol.Args.size() > 3) {   // a font symbol: the fonts are not here, a cross stands for it
            cairo_move_to(cr_, x - r, y);
            cairo_line_to(cr_, x + r, y);
            cairo_move_to(cr_, x, y - r);
            cairo_line_to(cr_, x, y + r);
            cairo_stroke(cr_);
            return;
        }
        const bool hollow = code >= 38 && code <= 43;
        switch (hollow ? code - 6 : code) {
        case 32: cairo_rectangle(cr_, x - r, y - r, size, size); break;
        case 33: Polygon(x, y, r, 4, std::numbers::pi / 2); break;
        case 35: Star(x, y, r); break;
        case 36: Polygon(x, y, r, 3, std::numbers::pi / 2); break;
        case 37: Polygon(x, y, r, 3, -std::numbers::pi / 2); break;
        default: cairo_arc(cr_, x, y, r, 0, 2 * std::numbers::pi); break;
        }
        if (hollow) cairo_stroke(cr_);
        else cairo_fill(cr_);
    }

private:
    cairo_t* cr_;
    double dpi_;
    struct TPatternDeleter {
        void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
    };
    std::unique_ptr<cairo_pattern_t, TPatternDeleter> hatch_;

    cairo_pattern_t* MakeHatch(int pattern, const TStyleClause& brush)
    {
        const int cell = std::max(4, static_cast<int>(std::lround(8 * dpi_ / 96)));
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cell, cell);
        cairo_t* t = cairo_create(tile);
        if (brush.Args.size() > 2) {
            SetColor(t, brush.Number(2));
            cairo_paint(t);
        }
        SetColor(t, brush.Number(1));
        cairo_set_line_width(t, std::max(1.0, dpi_ / 96));
        const int kind = (pattern - 3) % 6;
        if (kind == 0 || kind == 4) { cairo_move_to(t, 0, cell / 2.0); cairo_line_to(t, cell, cell / 2.0); }
        if (kind == 1 || kind == 4) { cairo_move_to(t, cell / 2.0, 0); cairo_line_to(t, cell / 2.0, cell); }
        if (kind == 2 || kind == 5) { cairo_move_to(t, 0, cell); cairo_line_to(t, cell, 0); }
        if (kind == 3 || kind == 5) { cairo_move_to(t, 0, 0); cairo_line_to(t, cell, cell); }
        cairo_stroke(t);
        cairo_destroy(t);
        cairo_pattern_t* result = cairo_pattern_create_for_surface(tile);
        cairo_surface_destroy(tile);
        cairo_pattern_set_extend(result, CAIRO_EXTEND_REPEAT);
        return result;
    }

    void Polygon(double x, double y, double r, int corners, double start)
    {
        for (int i = 0; i < corners; ++i) {
            const double a = start + 2 * std::numbers::pi * i / corners;
            cairo_line_to(cr_, x + r * std::cos(a), y - r * std::sin(a));
        }
        cairo_close_path(cr_);
    }

    void Star(double x, double y, double r)
    {
        for (int i = 0; i < 10; ++i) {
            const double a = std::numbers::pi / 2 + std::numbers::pi * i / 5;
            const double d = i % 2 ? r * 0.4 : r;
            cairo_line_to(cr_, x + d * std::cos(a), y - d * std::sin(a));
        }
        cairo_close_path(cr_);
    }
};

const TThemeValue* MatchTheme(const TTheme& theme, const TValue& value)
{
    for (const auto& entry : theme.Values) {
        try {
            if (CompareValues(entry.Value, value) == 0) return &entry;
        } catch (const TError&) {
            return nullptr;
        }
    }
    return nullptr;
}

void AddPath(cairo_t* cr, const TObject& object, const TView& view, bool closed)
{
    cairo_new_path(cr);
    for (const auto& part : object.Parts) {
        if (part.empty()) continue;
        cairo_move_to(cr, view.X(part[0].X), view.Y(part[0].Y));
        for (size_t i = 1; i < part.size(); ++i) cairo_line_to(cr, view.X(part[i].X), view.Y(part[i].Y));
        if (closed) cairo_close_path(cr);
    }
}

struct TLabelBox {
    double X0, Y0, X1, Y1;
};

class TLabeler {
public:
    TLabeler(cairo_t* cr, double dpi) : cr_(cr), dpi_(dpi), layout_(pango_cairo_create_layout(cr)) {}
    ~TLabeler() { g_object_unref(layout_); }
    TLabeler(const TLabeler&) = delete;
    TLabeler& operator=(const TLabeler&) = delete;

    void SetFont(const std::string& fontText)
    {
        font_ = StyleOr(fontText, "Font (\"Arial\",0,9,0)");
        std::string family = font_.Text(0);
        if (family.size() > 4 && family.ends_with(" CYR")) family.resize(family.size() - 4);
        family += ",DejaVu Serif,DejaVu Sans";   // fallback for the fonts the system names
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, family.c_str());
        const int style = static_cast<int>(font_.Number(1));
        if (style & 1) pango_font_description_set_weight(description, PANGO_WEIGHT_BOLD);
        if (style & 2) pango_font_description_set_style(description, PANGO_STYLE_ITALIC);
        const double points = font_.Number(2, 9) > 0 ? font_.Number(2, 9) : 9;
        pango_font_description_set_absolute_size(description, points * dpi_ / 72 * PANGO_SCALE);
        pango_layout_set_font_description(layout_, description);
        pango_font_description_free(description);
    }

    void Draw(const std::string& text, double x, double y, const TLabelSettings& settings)
    {
        if (text.empty()) return;
        pango_layout_set_text(layout_, text.c_str(), static_cast<int>(text.size()));
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout_, &w, &h);
        const double offset = settings.Offset * dpi_ / 72;
        const std::string position = FoldKey(settings.Position);
        double left = x - w / 2.0, top = y - h / 2.0;
        if (position.find("above") != std::string::npos) top = y - h - offset;
        if (position.find("below") != std::string::npos) top = y + offset;
        if (position.find("right") != std::string::npos) left = x + offset;
        if (position.find("left") != std::string::npos) left = x - w - offset;
        const TLabelBox box {left, top, left + w, top + h};
        if (!settings.Overlap && Collides(box)) return;
        Place(box);
        cairo_set_dash(cr_, nullptr, 0, 0);
        SetColor(cr_, font_.Number(3));
        cairo_move_to(cr_, left, top);
        pango_cairo_show_layout(cr_, layout_);
    }

private:
    cairo_t* cr_;
    double dpi_;
    PangoLayout* layout_;
    TStyleClause font_;
    // placed labels by the grid cells they cover, so that a new label meets only its neighbours
    static constexpr double kCell = 128;
    std::unordered_map<long long, std::vector<TLabelBox>> placed_;

    template <typename F>
    static bool ForCells(const TLabelBox& box, F&& visit)
    {
        const auto x0 = static_cast<long long>(std::floor(box.X0 / kCell)), x1 = static_cast<long long>(std::floor(box.X1 / kCell));
        const auto y0 = static_cast<long long>(std::floor(box.Y0 / kCell)), y1 = static_cast<long long>(std::floor(box.Y1 / kCell));
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y)
                if (visit((x << 32) ^ (y & 0xFFFFFFFF))) return true;
        return false;
    }
    bool Collides(const TLabelBox& box) const
    {
        return ForCells(box, [&](long long cell) {
            const auto found = placed_.find(cell);
            if (found == placed_.end()) return false;
            for (const auto& other : found->second)
                if (box.X0 < other.X1 && other.X0 < box.X1 && box.Y0 < other.Y1 && other.Y0 < box.Y1) return true;
            return false;
        });
    }
    void Place(const TLabelBox& box)
    {
        ForCells(box, [&](long long cell) {
            placed_[cell].push_back(box);
            return false;
        });
    }
};

TXY LabelAnchor(const TObject& object)
{
    if (object.Kind == okPoint || object.Kind == okText) return object.Parts[0][0];
    if (object.Kind == okRegion || object.Kind == okRect) return Centroid(object);
    const auto& part = object.Parts[0];
    if (part.size() >= 2) {
        const size_t i = (part.size() - 1) / 2;
        return {(part[i].X + part[i + 1].X) / 2, (part[i].Y + part[i + 1].Y) / 2};
    }
    return part[0];
}

void DrawObject(cairo_t* cr, TPainter& painter, TLabeler& texts, TStyleCache& styles, const TObject& object,
                const TStyleSet* theme, const TView& view)
{
    auto pick = [&](const std::string TStyleSet::*field, const std::string& own, const char* fallback) -> const TStyleClause& {
        return styles.Get(theme && !(theme->*field).empty() ? theme->*field : own, fallback);
    };
    switch (object.Kind) {
    case okRegion:
    case okRect:
        if (painter.SetBrush(pick(&TStyleSet::Brush, object.Brush, "Brush (2,16777215,16777215)"))) {
            AddPath(cr, object, view, true);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
        }
        if (painter.SetPen(pick(&TStyleSet::Pen, object.Pen, "Pen (1,2,0)"))) {
            AddPath(cr, object, view, true);
            cairo_stroke(cr);
        }
        break;
    case okLine:
    case okPolyline:
        if (painter.SetPen(pick(&TStyleSet::Line, object.Pen, "Pen (1,2,0)"))) {
            AddPath(cr, object, view, false);
            cairo_stroke(cr);
        }
        break;
    case okPoint:
    case okMultiPoint: {
        const TStyleClause& symbol = pick(&TStyleSet::Symbol, object.Symbol, "Symbol (35,0,12)");
        for (const auto& part : object.Parts)
            for (const auto& node : part) painter.Symbol(symbol, view.X(node.X), view.Y(node.Y));
        break;
    }
    case okText: {
        TLabelSettings settings;
        settings.Overlap = true;
        settings.Position = "Right";
        texts.SetFont(object.Font);
        const TXY anchor = object.Parts[0][0];
        texts.Draw(object.Text, view.X(anchor.X), view.Y(anchor.Y), settings);
        break;
    }
    }
}

} // namespace

TRaster::TRaster(int width, int height)
    : width_(width), height_(height), surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height))
{
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        throw TError("Не удалось создать изображение " + std::to_string(width) + "x" + std::to_string(height));
    }
}

TRaster::~TRaster() { cairo_surface_destroy(surface_); }

unsigned TRaster::Pixel(int x, int y) const
{
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_));
    return row[x] & 0xFFFFFF;
}

std::unique_ptr<TRaster> RenderWindow(const TMapWindow& window, int width, int height, double dpi,
                                      const TEvaluatorFactory& evaluate)
{
    if (width < 1 || height < 1 || width > 30000 || height > 30000)
        throw TError("Неверный размер изображения: " + std::to_string(width) + "x" + std::to_string(height));
    auto raster = std::make_unique<TRaster>(width, height);
    cairo_t* cr = cairo_create(raster->Surface());
    struct TContextDeleter {
        void operator()(cairo_t* c) const { cairo_destroy(c); }
    };
    std::unique_ptr<cairo_t, TContextDeleter> context(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    const double viewWidth = window.Zoom * window.CoordUnitsPerDistanceUnit();
    const TView view {window.CenterX, window.CenterY, viewWidth > 0 ? width / viewWidth : 1, width / 2.0, height / 2.0};
    const TBox visible {window.CenterX - width / 2.0 / view.Scale, window.CenterY - height / 2.0 / view.Scale,
                        window.CenterX + width / 2.0 / view.Scale, window.CenterY + height / 2.0 / view.Scale};
    TPainter painter(cr, dpi);
    TLabeler labeler(cr, dpi);
    TLabeler texts(cr, dpi);
    TStyleCache styles;

    for (auto layer = window.Layers.rbegin(); layer != window.Layers.rend(); ++layer) {
        if (!layer->Visible) continue;
        TTable& table = *layer->Table;
        const TTheme* theme = layer->Themes.empty() ? nullptr : &layer->Themes.back();
        TRowEvaluator themeValue = theme ? evaluate(theme->Expression, table) : TRowEvaluator();
        const bool labels = layer->Label.Auto && layer->Label.Visible && !layer->Label.Expression.empty();
        TRowEvaluator labelValue = labels ? evaluate(layer->Label.Expression, table) : TRowEvaluator();
        if (labels) labeler.SetFont(layer->Label.Font);
        for (int row = 1; row <= table.RowCount(); ++row) {
            if (table.IsDeleted(row)) continue;
            TObjectPtr object = table.ObjectAt(row);
            if (!object || object->Parts.empty() || object->Parts[0].empty()) continue;
            if (window.Crs && object->Crs && !object->Crs->SameSystem(*window.Crs)) object = Transformed(object, window.Crs);
            if (!Bounds(*object).Overlaps(visible)) continue;
            const TStyleSet* style = nullptr;
            if (theme) {
                const TThemeValue* match = MatchTheme(*theme, themeValue(row));
                style = match ? &match->Style : theme->HasDefault ? &theme->Default : nullptr;
            }
            DrawObject(cr, painter, texts, styles, *object, style, view);
            if (labels) {
                const TXY anchor = LabelAnchor(*object);
                labeler.Draw(labelValue(row).AsText(), view.X(anchor.X), view.Y(anchor.Y), layer->Label);
            }
        }
    }
    cairo_surface_flush(raster->Surface());
    return raster;
}

void SaveJpeg(const TRaster& raster, const std::filesystem::path& file, double dpi, int quality)
{
    TFilePtr out = OpenForWriting(file);
    jpeg_compress_struct info {};
    jpeg_error_mgr error {};
    info.err = jpeg_std_error(&error);
    error.error_exit = [](j_common_ptr common) {
        char text[JMSG_LENGTH_MAX];
        (*common->err->format_message)(common, text);
        throw TError(std::string("Ошибка записи JPEG: ") + text);
    };
    struct TGuard {
        jpeg_compress_struct* Info;
        ~TGuard() { jpeg_destroy_compress(Info); }
    };
    jpeg_create_compress(&info);
    TGuard guard {&info};
    jpeg_stdio_dest(&info, out.get());
    info.image_width = static_cast<JDIMENSION>(raster.Width());
    info.image_height = static_cast<JDIMENSION>(raster.Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.write_JFIF_header = TRUE;
    info.density_unit = 1;   // dots per inch
    info.X_density = info.Y_density = static_cast<UINT16>(std::lround(dpi));
    jpeg_start_compress(&info, TRUE);
    const unsigned char* data = cairo_image_surface_get_data(raster.Surface());
    const int stride = cairo_image_surface_get_stride(raster.Surface());
    std::vector<JSAMPLE> line(static_cast<size_t>(raster.Width()) * 3);
    while (info.next_scanline < info.image_height) {
        const auto* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(info.next_scanline) * stride);
        for (int x = 0; x < raster.Width(); ++x) {
            line[x * 3] = static_cast<JSAMPLE>(pixels[x] >> 16);
            line[x * 3 + 1] = static_cast<JSAMPLE>(pixels[x] >> 8);
            line[x * 3 + 2] = static_cast<JSAMPLE>(pixels[x]);
        }
        JSAMPROW rows[] = {line.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    if (std::fflush(out.get()) != 0) throw TError("Не удалось записать файл \"" + file.string() + "\"");
}

void SavePng(const TRaster& raster, const std::filesystem::path& file, double dpi)
{
    TFilePtr out = OpenForWriting(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct TGuard {
        png_structp* Png;
        png_infop* Info;
        ~TGuard() { png_destroy_write_struct(Png, Info); }
    } guard {&png, &info};
    if (!info) throw TError("Ошибка записи PNG: нет памяти");
    if (setjmp(png_jmpbuf(png))) throw TError("Ошибка записи PNG: \"" + file.string() + "\"");
    png_init_io(png, out.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(raster.Width()), static_cast<png_uint_32>(raster.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const auto perMetre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
    png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    const unsigned char* data = cairo_image_surface_get_data(raster.Surface());
    const int stride = cairo_image_surface_get_stride(raster.Surface());
    std::vector<png_byte> line(static_cast<size_t>(raster.Width()) * 3);
    for (int y = 0; y < raster.Height(); ++y) {
        const auto* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < raster.Width(); ++x) {
            line[x * 3] = static_cast<png_byte>(pixels[x] >> 16);
            line[x * 3 + 1] = static_cast<png_byte>(pixels[x] >> 8);
            line[x * 3 + 2] = static_cast<png_byte>(pixels[x]);
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, info);
    if (std::fflush(out.get()) != 0) throw TError("Не удалось записать файл \"" + file.string() + "\"");
}

} // namespace vardel::mapengine
