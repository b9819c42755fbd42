/*
 * Renders a map window to a raster image one band of rows at a time. A scene is built once on the
 * calling thread: layers from last to first, each visible object turned into the window's system,
 * styled through its layer's last theme, and listed under every band it reaches. Labels are placed
 * past collisions on a grid, and texts are shaped. TBandPipeline then draws bands into four
 * reusable Cairo surfaces, on the calling thread and on at most one helper, while the calling
 * thread writes finished bands to the image writer strictly in order. SaveWindowImage writes to a
 * ".part" file and renames it only once the image is complete.
 */
#include "platform/mapengine/Render.h"

#include "platform/mapengine/ScanFiller.h"
#include "platform/mapengine/Style.h"
#include "platform/mapengine/TextShaper.h"
#include "platform/os/Error.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <numbers>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vardel::mapengine {

namespace {

// Rows drawn at a time: a band of an A4 page at 300 dpi stays in the processor's cache.
constexpr int kBandRows = 128;
// Bands between the drawing threads and the writer.
constexpr int kBandSlots = 4;

void SetColor(cairo_t* cr, double color)
{
    // The colour is a packed RGB number. For example, 16711680 has a top byte of 255 and gives
    // (1,0,0).
    const auto rgb = static_cast<unsigned>(color);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
}

// Parsed styles by their text: a layer repeats a few styles over many objects. Entries never
// move, so the scene keeps pointers to them.
class TStyleCache {
public:
    const TStyleClause& Get(const std::string& text, const char* fallback)
    {
        // An empty text takes the fallback clause. An unreadable text is cached under its own key
        // with the fallback's parse, so it fails only once.
        const std::string& key = text.empty() ? Fallback(fallback) : text;
        const auto found = cache_.find(key);
        if (found != cache_.end()) return found->second;
        TStyleClause clause;
        try {
            clause = ParseStyle(key);
        } catch (const TError&) {
            clause = ParseStyle(fallback);   // a style the engine cannot read is drawn with the default
        }
        // unordered_map nodes keep their address when the map rehashes, so the reference returned
        // lives as long as the cache.
        return cache_.emplace(key, std::move(clause)).first->second;
    }

private:
    std::unordered_map<std::string, TStyleClause> cache_;
    std::unordered_map<const char*, std::string> fallbacks_;
    // Keyed by pointer, so each fallback literal keeps one stable string to serve as the key
    // above.
    const std::string& Fallback(const char* text) { return fallbacks_.try_emplace(text, text).first->second; }
};

// World to page pixels: the window's centre at the page's middle, its view width across it.
struct TView {
    double CenterX, CenterY, Scale, HalfW, HalfH;
    // Page X grows with world X. Example: CenterX 100, Scale 2, HalfW 400 puts x = 150 at 500.
    double X(double x) const { return HalfW + (x - CenterX) * Scale; }
    // Page Y grows downward, so Y is flipped.
    double Y(double y) const { return HalfH - (y - CenterY) * Scale; }
};

double PenPixels(const TStyleClause& pen, double dpi)
{
    const double width = pen.Number(0, 1);
    // Widths over 10 are scaled by dpi/72 after subtracting 10 and dividing by 10. For example, 25
    // at 300 dpi gives 6.25 px. Smaller widths count as pixels at 96 dpi with a floor of 1: 2 at
    // 300 dpi gives 6.25 px. Nothing goes below half a pixel.
    const double px = width > 10 ? (width - 10) / 10 * dpi / 72 : std::max(width, 1.0) * dpi / 96;
    return std::max(px, 0.5);
}

void AddPath(cairo_t* cr, const TObject& object, const TView& view, bool closed)
{
    cairo_new_path(cr);
    for (const auto& part : object.Parts) {
        if (part.empty()) continue;
        // Each part becomes its own subpath, and with `closed` each one is closed.
        cairo_move_to(cr, view.X(part[0].X), view.Y(part[0].Y));
        for (size_t i = 1; i < part.size(); ++i) cairo_line_to(cr, view.X(part[i].X), view.Y(part[i].Y));
        if (closed) cairo_close_path(cr);
    }
}

struct TPixelBox {
    double X0, Y0, X1, Y1;
};

// Pens, brushes and symbols on one thread's bands. Solid pens and brushes, which draw nearly
// every object of a map, go through the scan filler; hatches, dashes and symbols through
// Cairo. Hatch tiles are made once per brush.
class TPainter {
public:
    explicit TPainter(double dpi) : dpi_(dpi) {}

    // Must be set for each band before drawing. The painter only borrows the context, the surface
    // and the filler.
    void Attach(cairo_t* cr, cairo_surface_t* surface, TScanFiller* filler)
    {
        cr_ = cr;
        surface_ = surface;
        filler_ = filler;
    }

    // Fills a region with the brush: `box` is its box on the page.
    void Fill(const TStyleClause& brush, const TObject& object, const TView& view, const TPixelBox& box)
    {
        // The fill pattern is the first argument, defaulting to 1. A pattern of 1 or less draws no
        // fill.
        const int pattern = IntegerOf(brush.Number(0, 1));
        if (pattern <= 1) return;
        if (pattern == 2 && object.Parts.size() <= kMaxFilledRings) {
            // When Begin turns down the box, the fill draws nothing on this band.
            if (!filler_->Begin(box.X0, box.Y0, box.X1, box.Y1)) return;
            AddRings(object, view);
            PaintFilled(brush.Number(1), box);
            return;
        }
        // A solid brush on a region with too many rings falls back to Cairo's even-odd fill.
        if (pattern == 2) {
            SetColor(cr_, brush.Number(1));
        } else {
            // Hatches are keyed by the clause's address, which holds because cache entries never
            // move.
            auto& hatch = hatches_[&brush];
            if (!hatch) hatch.reset(MakeHatch(pattern, brush));
            cairo_set_source(cr_, hatch.get());
        }
        cairo_new_path(cr_);
        AddPath(cr_, object, view, true);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr_);
    }

    // Draws the lines of an object (a region's border when `closed`) with the pen.
    void Stroke(const TStyleClause& pen, const TObject& object, const TView& view, bool closed, const TPixelBox& box)
    {
        // The pen pattern is the second argument, defaulting to 2, and 1 or less draws nothing.
        const int pattern = IntegerOf(pen.Number(1, 2));
        if (pattern <= 1) return;
        const double width = PenPixels(pen, dpi_);
        if (pattern == 2) {
            // The box grows by half the line width plus one pixel on every side, so the whole
            // outline lies inside what the filler is given.
            const double h = width / 2 + 1;
            if (!filler_->Begin(box.X0 - h, box.Y0 - h, box.X1 + h, box.Y1 + h)) return;
            AddOutline(object, view, closed, width / 2);
            PaintFilled(pen.Number(2), {box.X0 - h, box.Y0 - h, box.X1 + h, box.Y1 + h});
            return;
        }
        cairo_set_line_width(cr_, width);
        SetColor(cr_, pen.Number(2));
        // Dash lengths follow from the pattern. For example, pattern 5 gives {2w, 3w}.
        const double dash[] = {width * (2 + pattern % 5), width * (1 + pattern % 3)};
        cairo_set_dash(cr_, dash, 2, 0);
        cairo_new_path(cr_);
        AddPath(cr_, object, view, closed);
        cairo_stroke(cr_);
    }

    void Symbol(const TStyleClause& symbol, double x, double y)
    {
        const int code = IntegerOf(symbol.Number(0, 35));
        // The third argument is a size scaled by dpi/72. For example, 12 at 96 dpi gives 16 px.
        const double size = symbol.Number(2, 12) * dpi_ / 72;
        const double r = size / 2;
        // Code 31 draws nothing.
        if (code == 31) return;
        cairo_new_path(cr_);
        SetColor(cr_, symbol.Number(1));
        // A dash left by Stroke would break the symbol's outline.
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
        // Codes 38–43 are drawn as the outlines of the shapes for 32–37. For example, 38 gives an
        // outlined square. Any code not listed gets a disc.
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

    // Pixels around a symbol's point that its drawing may reach.
    static double SymbolReach(const TStyleClause& symbol, double dpi)
    {
        // Half the size is the shape's radius; 0.75 of it leaves a margin, and the line width is
        // added. For example, 12 at 96 dpi gives 13 px.
        return symbol.Number(2, 12) * dpi / 72 * 0.75 + std::max(1.0, dpi / 96);
    }

private:
    // Rings a region may have for its holes to be found by nesting; beyond, Cairo's even-odd
    // rule fills it.
    static constexpr size_t kMaxFilledRings = 64;

    cairo_t* cr_ = nullptr;
    cairo_surface_t* surface_ = nullptr;
    TScanFiller* filler_ = nullptr;
    double dpi_;
    std::vector<TXY> nodes_;
    std::vector<TXY> disc_;
    double discRadius_ = 0;
    struct TPatternDeleter {
        void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
    };
    std::map<const TStyleClause*, std::unique_ptr<cairo_pattern_t, TPatternDeleter>> hatches_;

    void PaintFilled(double color, const TPixelBox& box)
    {
        // Cairo must have finished with the pixels before the filler writes them directly.
        cairo_surface_flush(surface_);
        filler_->Paint(static_cast<uint32_t>(color));
        // Tells Cairo the pixels changed behind its back.
        MarkDirty(box);
    }

    void MarkDirty(const TPixelBox& box)
    {
        const int x = std::max(0, static_cast<int>(std::floor(box.X0)));
        // Marks the box's columns over the whole band height, with two columns of slack on the
        // right.
        cairo_surface_mark_dirty_rectangle(surface_, x, 0, std::max(0, static_cast<int>(std::ceil(box.X1)) + 2 - x),
                                           cairo_image_surface_get_height(surface_));
    }

    // The rings of a region, each turned by its depth among the others: an outer ring one way,
    // a hole the other, an island in a hole the first way again.
    void AddRings(const TObject& object, const TView& view)
    {
        for (size_t i = 0; i < object.Parts.size(); ++i) {
            const auto& ring = object.Parts[i];
            if (ring.size() < 3) continue;
            int depth = 0;
            // A lone ring needs no depth test.
            for (size_t j = 0; j < object.Parts.size() && object.Parts.size() > 1; ++j)
                if (j != i && RingContains(object.Parts[j], ring[0])) ++depth;
            // Each edge is given in the direction its depth calls for, whatever the ring's own
            // winding, so holes turn against their islands.
            const bool reverse = (SignedArea(ring) < 0) != (depth % 2 == 1);
            for (size_t k = 0, n = ring.size(); k < n; ++k) {
                const TXY& a = ring[k];
                const TXY& b = ring[(k + 1) % n];
                if (reverse) filler_->Edge(view.X(b.X), view.Y(b.Y), view.X(a.X), view.Y(a.Y));
                else filler_->Edge(view.X(a.X), view.Y(a.Y), view.X(b.X), view.Y(b.Y));
            }
        }
    }

    // Twice the area; only its sign is used.
    static double SignedArea(const std::vector<TXY>& ring)
    {
        double area = 0;
        for (size_t i = 0, n = ring.size(); i < n; ++i)
            area += ring[i].X * ring[(i + 1) % n].Y - ring[(i + 1) % n].X * ring[i].Y;
        return area;
    }

    static bool RingContains(const std::vector<TXY>& ring, TXY p)
    {
        bool inside = false;
        // Same even-odd ray cast as for containment.
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
            if ((ring[i].Y > p.Y) != (ring[j].Y > p.Y) &&
                p.X < (ring[j].X - ring[i].X) * (p.Y - ring[i].Y) / (ring[j].Y - ring[i].Y) + ring[i].X)
                inside = !inside;
        return inside;
    }

    // A solid line as the union of a quadrilateral along each segment and a disc on each joint
    // (round joins, butt ends), all turning the same way.
    void AddOutline(const TObject& object, const TView& view, bool closed, double h)
    {
        MakeDisc(h);
        for (const auto& part : object.Parts) {
            nodes_.clear();
            for (const TXY& node : part) {
                const TXY p {view.X(node.X), view.Y(node.Y)};
                // Consecutive nodes that land on the same page point are merged, so no segment has
                // zero length and the division below never meets one.
                if (nodes_.empty() || p.X != nodes_.back().X || p.Y != nodes_.back().Y) nodes_.push_back(p);
            }
            // A closed part whose last page point repeats the first is opened, so its closing
            // segment is not drawn twice.
            if (closed && nodes_.size() > 2 && nodes_.front().X == nodes_.back().X &&
                nodes_.front().Y == nodes_.back().Y)
                nodes_.pop_back();
            const size_t n = nodes_.size();
            if (n < 2) continue;
            // A closed part of only two nodes is drawn as one segment, not a ring.
            const bool ring = closed && n > 2;
            const size_t segments = ring ? n : n - 1;
            for (size_t i = 0; i < segments; ++i) {
                const TXY a = nodes_[i], b = nodes_[(i + 1) % n];
                const double dx = b.X - a.X, dy = b.Y - a.Y, length = std::hypot(dx, dy);
                // The segment's normal, of length h.
                const double nx = -dy / length * h, ny = dx / length * h;
                // The four edges trace the quadrilateral in one fixed direction, the same one the
                // disc uses.
                filler_->Edge(a.X + nx, a.Y + ny, b.X + nx, b.Y + ny);
                filler_->Edge(b.X + nx, b.Y + ny, b.X - nx, b.Y - ny);
                filler_->Edge(b.X - nx, b.Y - ny, a.X - nx, a.Y - ny);
                filler_->Edge(a.X - nx, a.Y - ny, a.X + nx, a.Y + ny);
            }
            // Open lines get discs only at their inner joints, which leaves butt ends; rings get
            // one at every node.
            for (size_t i = ring ? 0 : 1; i < (ring ? n : n - 1); ++i) {
                const TXY c = nodes_[i];
                for (size_t k = 0, m = disc_.size(); k < m; ++k)
                    filler_->Edge(c.X + disc_[k].X, c.Y + disc_[k].Y, c.X + disc_[(k + 1) % m].X,
                                  c.Y + disc_[(k + 1) % m].Y);
            }
        }
    }

    // A disc of radius r within Cairo's default tolerance, turning as the segment outlines do.
    void MakeDisc(double r)
    {
        // The disc is cached by radius, so objects with the same pen width reuse it.
        if (!disc_.empty() && discRadius_ == r) return;
        discRadius_ = r;
        const double tolerance = 0.1;
        // Each chord stays within 0.1 px of the circle. Example: r = 5 gives acos(0.98) ≈ 0.2003,
        // π/0.2003 ≈ 15.7, so 16 corners, clamped to 8–256. A radius of 0.1 or less gets 4
        // corners.
        const int corners =
            r <= tolerance
                ? 4
                : std::clamp(static_cast<int>(std::ceil(std::numbers::pi / std::acos(1 - tolerance / r))), 8, 256);
        disc_.clear();
        for (int k = 0; k < corners; ++k) {
            const double a = -2 * std::numbers::pi * k / corners;
            disc_.push_back({r * std::cos(a), r * std::sin(a)});
        }
    }

    cairo_pattern_t* MakeHatch(int pattern, const TStyleClause& brush)
    {
        // The cell is 8 px at 96 dpi, scaled and at least 4. For example, 300 dpi gives 25.
        const int cell = std::max(4, static_cast<int>(std::lround(8 * dpi_ / 96)));
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cell, cell);
        cairo_t* t = cairo_create(tile);
        // A third argument paints the tile's background; without it the tile stays transparent.
        if (brush.Args.size() > 2) {
            SetColor(t, brush.Number(2));
            cairo_paint(t);
        }
        SetColor(t, brush.Number(1));
        cairo_set_line_width(t, std::max(1.0, dpi_ / 96));
        // Patterns from 3 cycle every six: horizontal, vertical, rising diagonal, falling
        // diagonal, grid, cross-hatch. Pattern 9 is horizontal again.
        const int kind = (pattern - 3) % 6;
        if (kind == 0 || kind == 4) { cairo_move_to(t, 0, cell / 2.0); cairo_line_to(t, cell, cell / 2.0); }
        if (kind == 1 || kind == 4) { cairo_move_to(t, cell / 2.0, 0); cairo_line_to(t, cell / 2.0, cell); }
        if (kind == 2 || kind == 5) { cairo_move_to(t, 0, cell); cairo_line_to(t, cell, 0); }
        if (kind == 3 || kind == 5) { cairo_move_to(t, 0, 0); cairo_line_to(t, cell, cell); }
        cairo_stroke(t);
        cairo_destroy(t);
        cairo_pattern_t* result = cairo_pattern_create_for_surface(tile);
        // The pattern holds its own reference to the tile, so the tile can be released here.
        cairo_surface_destroy(tile);
        cairo_pattern_set_extend(result, CAIRO_EXTEND_REPEAT);
        return result;
    }

    void Polygon(double x, double y, double r, int corners, double start)
    {
        for (int i = 0; i < corners; ++i) {
            const double a = start + 2 * std::numbers::pi * i / corners;
            // Y is subtracted because page Y grows downward. A start of π/2 puts the first corner
            // at the top.
            cairo_line_to(cr_, x + r * std::cos(a), y - r * std::sin(a));
        }
        cairo_close_path(cr_);
    }

    void Star(double x, double y, double r)
    {
        for (int i = 0; i < 10; ++i) {
            const double a = std::numbers::pi / 2 + std::numbers::pi * i / 5;
            // Ten points alternate between the full radius and 0.4 of it, starting at the top,
            // which gives a five-pointed star.
            const double d = i % 2 ? r * 0.4 : r;
            cairo_line_to(cr_, x + d * std::cos(a), y - d * std::sin(a));
        }
        cairo_close_path(cr_);
    }
};

const TStyleSet* MatchTheme(const TTheme& theme, const TValue& value)
{
    if (!theme.Ranges.empty()) {
        // With ranges, only numbers can match.
        if (value.Kind != vkNumber) return nullptr;
        const double v = value.Number;
        for (size_t i = 0; i < theme.Ranges.size(); ++i) {
            const TThemeRange& range = theme.Ranges[i];
            // Ranges are half-open, [Min, Max), except the last, which includes its Max. Example:
            // for [0,10) and [10,20], 10 matches the second range and so does 20.
            if (range.Min <= v && (v < range.Max || (v == range.Max && i + 1 == theme.Ranges.size())))
                return &range.Style;
        }
        return nullptr;
    }
    for (const auto& entry : theme.Values) {
        try {
            if (CompareValues(entry.Value, value) == 0) return &entry.Style;
        } catch (const TError&) {
            // A value that cannot be compared with the theme's values matches nothing.
            return nullptr;
        }
    }
    return nullptr;
}

TXY LabelAnchor(const TObject& object)
{
    if (object.Kind == okPoint || object.Kind == okText) return object.Parts[0][0];
    if (object.Kind == okRegion || object.Kind == okRect) return Centroid(object);
    const auto& part = object.Parts[0];
    if (part.size() >= 2) {
        // Lines are labelled at the middle of their middle segment. Example: 5 nodes give i = 2,
        // halfway between nodes 2 and 3 (0-based).
        const size_t i = (part.size() - 1) / 2;
        return {(part[i].X + part[i + 1].X) / 2, (part[i].Y + part[i + 1].Y) / 2};
    }
    return part[0];
}

// Labels already placed on the page, by the grid cells they cover, so that a new label meets
// only its neighbours.
class TLabelGrid {
public:
    bool Collides(const TPixelBox& box) const
    {
        return ForCells(box, [&](long long cell) {
            const auto found = placed_.find(cell);
            if (found == placed_.end()) return false;
            for (const auto& other : found->second)
                if (box.X0 < other.X1 && other.X0 < box.X1 && box.Y0 < other.Y1 && other.Y0 < box.Y1) return true;
            return false;
        });
    }
    void Place(const TPixelBox& box)
    {
        ForCells(box, [&](long long cell) {
            placed_[cell].push_back(box);
            // Answering false makes ForCells visit every cell.
            return false;
        });
    }

private:
    static constexpr double kCell = 128;
    std::unordered_map<long long, std::vector<TPixelBox>> placed_;

    template <typename F>
    static bool ForCells(const TPixelBox& box, F&& visit)
    {
        const auto x0 = static_cast<long long>(std::floor(box.X0 / kCell)),
                   x1 = static_cast<long long>(std::floor(box.X1 / kCell));
        const auto y0 = static_cast<long long>(std::floor(box.Y0 / kCell)),
                   y1 = static_cast<long long>(std::floor(box.Y1 / kCell));
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y)
                if (visit((x << 32) ^ (y & 0xFFFFFFFF))) return true;
        return false;
    }
};

struct TPlacedText {
    TShapedText Glyphs;   // on the page
    double Color = 0;
};

// One object as it is drawn: the styles it ends up with after the layer's theme.
struct TItem {
    const TObject* Object = nullptr;
    const TStyleClause* Pen = nullptr;     // the border of a region, a line's pen
    const TStyleClause* Fill = nullptr;    // a region's brush, a point's symbol
    int Text = -1;                         // a text object's glyphs in TScene::Texts
    TPixelBox Box {};                      // the object's nodes on the page
};

// The page prepared once: objects in drawing order, texts and labels laid out, and for each
// band of rows the objects and labels that reach into it. Bands only read it.
struct TScene {
    TView View {};
    int Width = 0, Height = 0, Bands = 0;
    double Dpi = 96;
    std::vector<TObjectPtr> Objects;
    std::vector<TItem> Items;
    std::vector<TPlacedText> Texts;
    // For each band, the indices into Items and into Texts of what reaches that band.
    std::vector<std::vector<int>> BandItems, BandLabels;

    void AddToBands(std::vector<std::vector<int>>& bands, int index, double top, double bottom)
    {
        if (bottom < 0 || top >= Height) return;
        // Rows are mapped to bands by integer division. Example: top −5 and bottom 200 give bands
        // 0 to 1.
        const int first = std::max(0, static_cast<int>(std::floor(top)) / kBandRows);
        const int last = std::min(Bands - 1, static_cast<int>(std::floor(bottom)) / kBandRows);
        for (int band = first; band <= last; ++band) bands[band].push_back(index);
    }
};

class TSceneBuilder {
public:
    // Labels and text objects each get their own shaper, so each keeps its own font.
    explicit TSceneBuilder(TScene& scene) : scene_(scene), labels_(scene.Dpi), texts_(scene.Dpi) {}

    void AddLayer(const TLayer& layer, const TMapWindow& window, const TBox& visible, const TEvaluatorFactory& evaluate)
    {
        TTable& table = *layer.Table;
        // Only the layer's last theme is applied.
        const TTheme* theme = layer.Themes.empty() ? nullptr : &layer.Themes.back();
        TRowEvaluator themeValue = theme ? evaluate(theme->Expression, table) : TRowEvaluator();
        const bool labels = layer.Label.Auto && layer.Label.Visible && !layer.Label.Expression.empty();
        TRowEvaluator labelValue = labels ? evaluate(layer.Label.Expression, table) : TRowEvaluator();
        if (labels) labels_.SetFont(layer.Label.Font);
        for (int row = 1; row <= table.RowCount(); ++row) {
            if (table.IsDeleted(row)) continue;
            TObjectPtr object = table.ObjectAt(row);
            // Rows without an object, or without a first node, are skipped. LabelAnchor and text
            // placement rely on that first node.
            if (!object || object->Parts.empty() || object->Parts[0].empty()) continue;
            if (window.Crs && object->Crs && !object->Crs->SameSystem(*window.Crs))
                object = Transformed(object, window.Crs);
            const TBox bounds = Bounds(*object);
            if (!bounds.Overlaps(visible)) continue;
            const TStyleSet* style = nullptr;
            if (theme) {
                const TStyleSet* match = MatchTheme(*theme, themeValue(row));
                // A value that matches no theme entry takes the theme's default, or else the
                // object's own styles.
                style = match ? match : theme->HasDefault ? &theme->Default : nullptr;
            }
            AddObject(object, bounds, style);
            if (labels) AddLabel(labelValue(row).AsText(), LabelAnchor(*object), layer.Label);
        }
    }

    // Labels go over every layer's objects.
    void Finish()
    {
        // Labels are listed into bands only once every layer is in, and DrawBand draws them after
        // the objects.
        for (int index : labelOrder_) {
            const TPixelBox& box = labelBoxes_[index];
            scene_.AddToBands(scene_.BandLabels, index, box.Y0 - 1, box.Y1 + 1);
        }
    }

private:
    TScene& scene_;
    TStyleCache styles_;
    TTextShaper labels_, texts_;
    TLabelGrid placed_;
    std::vector<int> labelOrder_;
    std::unordered_map<int, TPixelBox> labelBoxes_;

    const TStyleClause& Pick(const TStyleSet* theme, const std::string TStyleSet::*field, const std::string& own,
                             const char* fallback)
    {
        // A theme's non-empty field wins over the object's own clause; the fallback covers an
        // empty or unreadable result.
        return styles_.Get(theme && !(theme->*field).empty() ? theme->*field : own, fallback);
    }

    void AddObject(const TObjectPtr& object, const TBox& bounds, const TStyleSet* theme)
    {
        TItem item;
        item.Object = object.get();
        // The pixels a pen or symbol reaches past the object's nodes; they widen the range of
        // bands the object is listed in.
        double reach = 0;
        switch (object->Kind) {
        case okRegion:
        case okRect:
            item.Fill = &Pick(theme, &TStyleSet::Brush, object->Brush, "Brush (2,16777215,16777215)");
            item.Pen = &Pick(theme, &TStyleSet::Pen, object->Pen, "Pen (1,2,0)");
            reach = PenPixels(*item.Pen, scene_.Dpi);
            break;
        case okLine:
        case okPolyline:
            item.Pen = &Pick(theme, &TStyleSet::Line, object->Pen, "Pen (1,2,0)");
            reach = PenPixels(*item.Pen, scene_.Dpi);
            break;
        case okPoint:
        case okMultiPoint:
            item.Fill = &Pick(theme, &TStyleSet::Symbol, object->Symbol, "Symbol (35,0,12)");
            reach = TPainter::SymbolReach(*item.Fill, scene_.Dpi);
            break;
        case okText: {
            texts_.SetFont(object->Font);
            const TXY anchor = object->Parts[0][0];
            TPlacedText text {texts_.Shape(object->Text), texts_.FontColor()};
            // The text starts at its anchor and is centred on it vertically.
            const double left = scene_.View.X(anchor.X), top = scene_.View.Y(anchor.Y) - text.Glyphs.Height / 2.0;
            text.Glyphs.MoveBy(left, top);
            item.Text = static_cast<int>(scene_.Texts.size());
            const double height = text.Glyphs.Height;
            scene_.Texts.push_back(std::move(text));
            scene_.Objects.push_back(object);
            scene_.Items.push_back(item);
            // The band range runs from one text height above the top to two below, with room to
            // spare. A text item keeps an empty Box.
            scene_.AddToBands(scene_.BandItems, static_cast<int>(scene_.Items.size()) - 1, top - height,
                              top + 2 * height);
            return;
        }
        }
        // MaxY gives the top edge because page Y is flipped.
        item.Box = {scene_.View.X(bounds.MinX), scene_.View.Y(bounds.MaxY), scene_.View.X(bounds.MaxX),
                    scene_.View.Y(bounds.MinY)};
        scene_.Objects.push_back(object);
        scene_.Items.push_back(item);
        scene_.AddToBands(scene_.BandItems, static_cast<int>(scene_.Items.size()) - 1, item.Box.Y0 - reach - 1,
                          item.Box.Y1 + reach + 1);
    }

    void AddLabel(const std::string& text, TXY anchor, const TLabelSettings& settings)
    {
        if (text.empty()) return;
        int w = 0, h = 0;
        labels_.Measure(text, w, h);
        const double x = scene_.View.X(anchor.X), y = scene_.View.Y(anchor.Y);
        // The offset is scaled by dpi/72. The position text is read for the words above, below,
        // right and left; without them the label is centred. When both sides are named, the later
        // test (left, below) wins.
        const double offset = settings.Offset * scene_.Dpi / 72;
        const std::string position = FoldKey(settings.Position);
        double left = x - w / 2.0, top = y - h / 2.0;
        if (position.find("above") != std::string::npos) top = y - h - offset;
        if (position.find("below") != std::string::npos) top = y + offset;
        if (position.find("right") != std::string::npos) left = x + offset;
        if (position.find("left") != std::string::npos) left = x - w - offset;
        const TPixelBox box {left, top, left + w, top + h};
        // Unless overlap is allowed, a label that meets one already placed is dropped.
        if (!settings.Overlap && placed_.Collides(box)) return;
        // The label takes its place in the grid before the page test, so even one off the page
        // keeps later labels out of its spot.
        placed_.Place(box);
        // A label entirely off the page is not shaped or drawn.
        if (box.X1 < 0 || box.X0 > scene_.Width || box.Y1 < 0 || box.Y0 > scene_.Height) return;
        TPlacedText placed {labels_.Shape(text), labels_.FontColor()};
        placed.Glyphs.MoveBy(left, top);
        const int index = static_cast<int>(scene_.Texts.size());
        scene_.Texts.push_back(std::move(placed));
        labelOrder_.push_back(index);
        labelBoxes_.emplace(index, box);
    }
};

void DrawItem(cairo_t* cr, TPainter& painter, const TScene& scene, const TItem& item)
{
    const TObject& object = *item.Object;
    switch (object.Kind) {
    case okRegion:
    case okRect:
        // A region's fill comes first, so its border is drawn over it.
        painter.Fill(*item.Fill, object, scene.View, item.Box);
        painter.Stroke(*item.Pen, object, scene.View, true, item.Box);
        break;
    case okLine:
    case okPolyline:
        painter.Stroke(*item.Pen, object, scene.View, false, item.Box);
        break;
    case okPoint:
    case okMultiPoint:
        for (const auto& part : object.Parts)
            for (const auto& node : part) painter.Symbol(*item.Fill, scene.View.X(node.X), scene.View.Y(node.Y));
        break;
    case okText:
        SetColor(cr, scene.Texts[item.Text].Color);
        scene.Texts[item.Text].Glyphs.Draw(cr);
        break;
    }
}

struct TSurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using TSurfacePtr = std::unique_ptr<cairo_surface_t, TSurfaceDeleter>;

struct TContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

void DrawBand(const TScene& scene, TPainter& painter, cairo_surface_t* surface, int band)
{
    std::unique_ptr<cairo_t, TContextDeleter> context(cairo_create(surface));
    cairo_t* cr = context.get();
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Each band starts white, because the slot still holds the band drawn before it.
    cairo_paint(cr);
    // Moves page row band × 128 to the surface's first row, so Cairo can draw in page coordinates.
    cairo_translate(cr, 0, -band * kBandRows);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    // The filler writes into the surface's pixels and is told which page row the band starts at.
    TScanFiller filler(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface),
                       cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
                       band * kBandRows);
    painter.Attach(cr, surface, &filler);
    for (int index : scene.BandItems[band]) DrawItem(cr, painter, scene, scene.Items[index]);
    for (int index : scene.BandLabels[band]) {
        SetColor(cr, scene.Texts[index].Color);
        scene.Texts[index].Glyphs.Draw(cr);
    }
    // Clears the borrowed pointers before the filler and context go out of scope.
    painter.Attach(nullptr, nullptr, nullptr);
    // Cairo must finish before the writer reads the pixels.
    cairo_surface_flush(surface);
}

// Bands are drawn in any order by the threads and written strictly in order; a slot is
// drawn again only after its previous band has been written.
class TBandPipeline {
public:
    TBandPipeline(const TScene& scene, raster::IImageWriter& writer)
        : scene_(scene), writer_(writer), ready_(scene.Bands, 0)
    {
        for (int i = 0; i < kBandSlots; ++i) {
            slots_.emplace_back(cairo_image_surface_create(CAIRO_FORMAT_RGB24, scene.Width, kBandRows));
            if (cairo_surface_status(slots_.back().get()) != CAIRO_STATUS_SUCCESS)
                throw TError("Не удалось создать изображение " + std::to_string(scene.Width) + "x" +
                             std::to_string(kBandRows));
        }
    }

    void Run()
    {
        std::thread helper;
        struct TStopper {
            TBandPipeline& Pipeline;
            std::thread& Helper;
            // Runs on every exit from Run, including a rethrown failure, so the helper is always
            // stopped and joined.
            ~TStopper()
            {
                {
                    std::lock_guard lock(Pipeline.mutex_);
                    Pipeline.stop_ = true;
                }
                Pipeline.changed_.notify_all();
                if (Helper.joinable()) Helper.join();
            }
        } stopper {*this, helper};
        // The helper is started only for more than two bands and more than one hardware thread.
        // The calling thread draws too.
        if (scene_.Bands > 2 && std::thread::hardware_concurrency() > 1) helper = std::thread([this] { Help(); });
        TPainter painter(scene_.Dpi);
        for (int band = 0; band < scene_.Bands; ++band) {
            std::unique_lock lock(mutex_);
            // While the band to be written is not ready, the calling thread rethrows a helper's
            // failure, draws whichever band is next claimable (maybe a later one), or waits.
            while (!ready_[band]) {
                if (failure_) std::rethrow_exception(failure_);
                if (Claimable()) {
                    const int claimed = next_++;
                    lock.unlock();
                    // Drawn outside the lock; a failure here goes straight out of Run.
                    DrawBand(scene_, painter, Slot(claimed), claimed);
                    lock.lock();
                    ready_[claimed] = 1;
                    continue;
                }
                changed_.wait(lock);
            }
            lock.unlock();
            // The last band may be short. For example, a height of 300 gives 3 bands, the last
            // with 44 rows.
            const int rows = std::min(kBandRows, scene_.Height - band * kBandRows);
            cairo_surface_t* surface = Slot(band);
            writer_.WriteRows(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), rows);
            lock.lock();
            // Writing a band frees its slot for the band four further on, hence the wake-up.
            ++written_;
            lock.unlock();
            changed_.notify_all();
        }
    }

private:
    const TScene& scene_;
    raster::IImageWriter& writer_;
    std::vector<TSurfacePtr> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<char> ready_;
    int next_ = 0, written_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;

    cairo_surface_t* Slot(int band) const { return slots_[band % kBandSlots].get(); }
    // A band may be claimed only once the band before it in the same slot has been written. For
    // example, with 2 bands written, bands up to 5 can be claimed.
    bool Claimable() const { return next_ < scene_.Bands && next_ < written_ + kBandSlots; }

    void Help()
    {
        TPainter painter(scene_.Dpi);
        std::unique_lock lock(mutex_);
        for (;;) {
            // Also wakes when every band is claimed, so the helper ends.
            changed_.wait(lock, [this] { return stop_ || Claimable() || next_ >= scene_.Bands; });
            if (stop_ || next_ >= scene_.Bands) return;
            const int claimed = next_++;
            lock.unlock();
            try {
                DrawBand(scene_, painter, Slot(claimed), claimed);
            } catch (...) {
                lock.lock();
                // The failure is handed to Run, which rethrows it while waiting.
                failure_ = std::current_exception();
                changed_.notify_all();
                return;
            }
            lock.lock();
            ready_[claimed] = 1;
            changed_.notify_all();
        }
    }
};

void CheckImageSize(int width, int height)
{
    // Each side must be from 1 to 30000 pixels.
    if (width < 1 || height < 1 || width > 30000 || height > 30000)
        throw TError("Неверный размер изображения: " + std::to_string(width) + "x" + std::to_string(height));
}

} // namespace

void DrawWindowImage(const TMapWindow& window, int width, int height, double dpi, const TEvaluatorFactory& evaluate,
                     raster::IImageWriter& writer)
{
    CheckImageSize(width, height);
    TScene scene;
    scene.Width = width;
    scene.Height = height;
    scene.Dpi = dpi;
    // The band count rounds up. For example, 1000 rows give 8 bands.
    scene.Bands = (height + kBandRows - 1) / kBandRows;
    scene.BandItems.resize(scene.Bands);
    scene.BandLabels.resize(scene.Bands);
    const double viewWidth = window.Zoom * window.CoordUnitsPerDistanceUnit();
    // Scale is pixels per coordinate unit, the width over the window's view width. A view width of
    // zero or less gives a scale of 1.
    scene.View = {window.CenterX, window.CenterY, viewWidth > 0 ? width / viewWidth : 1, width / 2.0, height / 2.0};
    const TView& view = scene.View;
    const TBox visible {window.CenterX - width / 2.0 / view.Scale, window.CenterY - height / 2.0 / view.Scale,
                        window.CenterX + width / 2.0 / view.Scale, window.CenterY + height / 2.0 / view.Scale};
    TSceneBuilder builder(scene);
    // Layers are added last to first, so the first layer is drawn last and ends up on top.
    for (auto layer = window.Layers.rbegin(); layer != window.Layers.rend(); ++layer)
        if (layer->Visible) builder.AddLayer(*layer, window, visible, evaluate);
    builder.Finish();
    TBandPipeline(scene, writer).Run();
}

void SaveWindowImage(const TMapWindow& window, int width, int height, double dpi, const TEvaluatorFactory& evaluate,
                     const std::filesystem::path& file, raster::TImageFormat format)
{
    CheckImageSize(width, height);
    std::error_code error;
    const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    // The folder is checked before any drawing starts.
    if (!std::filesystem::is_directory(folder, error)) throw TError("Папка \"" + folder.string() + "\" не существует");
    // Written beside the file and put in its place when complete: a failure leaves the former
    // file as it was and no half image.
    std::filesystem::path part = file;
    part += ".part";
    try {
        std::unique_ptr<raster::IImageWriter> writer = raster::MakeImageWriter(format, part, width, height, dpi);
        DrawWindowImage(window, width, height, dpi, evaluate, *writer);
        writer->Finish();
        // rename replaces any existing file only once the image is complete.
        std::filesystem::rename(part, file);
    } catch (const std::filesystem::filesystem_error&) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        // Filesystem errors are reported with the target file's name. Any other failure is
        // rethrown as it is, after the part file is removed.
        throw TError("Не удалось записать файл \"" + file.string() + "\"");
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw;
    }
}

} // namespace vardel::mapengine
