// What the desktop program shows of the engine's map windows: pictures in memory and the objects
// under a pointer.
#include "platform/mapengine/Engine.h"

#include "platform/os/Error.h"

#include <algorithm>
#include <cmath>

namespace vardel::mapengine {

namespace {

double SegmentDistance(TXY p, TXY a, TXY b)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y, length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

// Whether a pointer at `point` is on `object`: inside a region, or near a line, a point or a text.
bool UnderPointer(const TObject& object, TXY point, double tolerance)
{
    if (object.Kind == okRegion || object.Kind == okRect) return ContainsPoint(object, point);
    for (const auto& part : object.Parts) {
        if (part.size() == 1 && std::hypot(part[0].X - point.X, part[0].Y - point.Y) <= tolerance) return true;
        for (size_t i = 1; i < part.size(); ++i)
            if (SegmentDistance(point, part[i - 1], part[i]) <= tolerance) return true;
    }
    return false;
}

} // namespace

TEvaluatorFactory TMapEngine::RowEvaluators()
{
    return [this](const std::string& text, TTable& table) -> TRowEvaluator {
        TTokenStream tokens(text);
        std::shared_ptr<TExpr> expr = ParseExpression(tokens);
        tokens.ExpectEnd();
        Bind(*expr, {{&table, 0}});
        return [this, expr, &table](int row) {
            try {
                return Evaluate(*expr, {{&table, row}});
            } catch (const TError&) {
                return TValue();   // a row the expression cannot be computed for gets no label or theme
            }
        };
    };
}

void TMapEngine::DrawWindow(int id, int width, int height, double dpi, raster::IImageWriter& writer)
{
    DrawWindowImage(windows_.Require(id), width, height, dpi, RowEvaluators(), writer);
}

std::vector<TMapEngine::THit> TMapEngine::ObjectsAt(int id, double x, double y, double tolerance)
{
    TMapWindow& window = windows_.Require(id);
    std::vector<THit> hits;
    for (const TLayer& layer : window.Layers) {
        if (!layer.Visible) continue;
        TTable& table = *layer.Table;
        // Candidates from the table's own index; a table in another system is looked through whole,
        // its objects in the window's system as they are drawn.
        const bool same = !window.Crs || !table.Crs || table.Crs->SameSystem(*window.Crs);
        std::vector<int> rows;
        if (same)
            for (int entry : table.Index().Query({x - tolerance, y - tolerance, x + tolerance, y + tolerance}))
                rows.push_back(entry + 1);
        else
            for (int row = 1; row <= table.RowCount(); ++row) rows.push_back(row);
        for (int row : rows) {
            if (table.IsDeleted(row)) continue;
            TObjectPtr object = table.ObjectAt(row);
            if (object && !same) object = Transformed(object, window.Crs);
            if (!object || !UnderPointer(*object, {x, y}, tolerance)) continue;
            THit hit {table.Name, row, {}};
            for (size_t c = 0; c < table.Columns.size(); ++c)
                hit.Columns.emplace_back(table.Columns[c].Name, table.Cell(row, static_cast<int>(c)).AsText());
            hits.push_back(std::move(hit));
        }
    }
    return hits;
}

} // namespace vardel::mapengine
