/*
 * Keeps the map windows and the list of open ones. A window finds a layer by its 1-based number or
 * by the case-folded name of its table, gathers the bounds of its layers' objects in its own
 * coordinate system, and sets its centre and zoom from such a box. The list owns each window
 * through a unique_ptr, so a reference from Add, Find or Require stays valid while other windows
 * are added. It hands out ids that only grow from 101, and it tracks which window is in front,
 * falling back to the last opened one when the front window closes.
 */
#include "platform/mapengine/Window.h"

#include "platform/mapengine/Errors.h"
#include "platform/mapengine/Expression.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace vardel::mapengine {

int TMapWindow::FindLayer(std::string_view nameOrNumber) const
{
    // A text that reads as an integer is taken only as a number. For example, "3" with two layers
    // gives 0 even when a table is named "3".
    if (const auto number = os::ParseNumber<int>(nameOrNumber))
        return *number >= 1 && *number <= static_cast<int>(Layers.size()) ? *number : 0;
    const std::string key = FoldKey(nameOrNumber);
    for (size_t i = 0; i < Layers.size(); ++i)
        if (FoldKey(Layers[i].Table->Name) == key) return static_cast<int>(i) + 1;
    return 0;
}

double TMapWindow::CoordUnitsPerDistanceUnit() const
{
    // Without a system, or in latitude/longitude, the zoom is already in coordinate units.
    // Otherwise the zoom is scaled by the ratio of the two units' factors.
    if (!Crs || Crs->IsLatLong()) return 1;
    return DistanceUnitFactor(DistanceUnits) / DistanceUnitFactor(Crs->Units());
}

bool TMapWindow::ContentBounds(int layer, TBox& box) const
{
    bool any = false;
    for (size_t i = 0; i < Layers.size(); ++i) {
        // A positive layer number picks just that layer, visible or not; 0 takes every visible
        // layer.
        if (layer > 0 ? static_cast<int>(i) + 1 != layer : !Layers[i].Visible) continue;
        TTable& table = *Layers[i].Table;
        for (int row = 1; row <= table.RowCount(); ++row) {
            if (table.IsDeleted(row)) continue;
            TObjectPtr object = table.ObjectAt(row);
            if (!object || object->Parts.empty()) continue;
            // Objects in another system are transformed first, so that every box is in the
            // window's own system.
            if (Crs && object->Crs && !object->Crs->SameSystem(*Crs)) object = Transformed(object, Crs);
            const TBox b = Bounds(*object);
            // The first box seeds the result; the min/max lines below then only widen it.
            if (!any) box = b;
            box.MinX = std::min(box.MinX, b.MinX);
            box.MinY = std::min(box.MinY, b.MinY);
            box.MaxX = std::max(box.MaxX, b.MaxX);
            box.MaxY = std::max(box.MaxY, b.MaxY);
            any = true;
        }
    }
    return any;
}

void TMapWindow::ZoomTo(const TBox& box)
{
    CenterX = (box.MinX + box.MaxX) / 2;
    CenterY = (box.MinY + box.MaxY) / 2;
    // The width is widened to keep the window's proportions. For example, a 10 by 10 box in a 5 by
    // 3.5 inch window gives max(10, 10*5/3.5) = 14.29.
    double width = std::max(box.MaxX - box.MinX, (box.MaxY - box.MinY) * Width / Height);
    if (width <= 0) width = 1;   // a single point: a view of one unit around it
    // Zoom is kept in distance units, so the width in coordinate units is divided by the factor.
    Zoom = width / CoordUnitsPerDistanceUnit();
}

TMapWindow& TWindowList::Add(TMapWindow window)
{
    // nextId_ only grows, so an id is never given out twice, even after windows close.
    window.Id = nextId_++;
    windows_.push_back(std::make_unique<TMapWindow>(std::move(window)));
    front_ = windows_.back()->Id;
    return *windows_.back();
}

TMapWindow* TWindowList::Find(int id)
{
    for (const auto& window : windows_)
        if (window->Id == id) return window.get();
    return nullptr;
}

TMapWindow& TWindowList::Require(int id)
{
    TMapWindow* window = Find(id);
    if (!window) throw WindowNotFound(std::to_string(id), *this);
    return *window;
}

std::vector<int> TWindowList::Ids() const
{
    std::vector<int> ids;
    for (const auto& window : windows_) ids.push_back(window->Id);
    return ids;
}

void TWindowList::Close(int id)
{
    Require(id);
    std::erase_if(windows_, [id](const auto& window) { return window->Id == id; });
    // When the front window closes, the last opened window that is still there comes to the front;
    // 0 when none is left.
    if (front_ == id) front_ = windows_.empty() ? 0 : windows_.back()->Id;
}

void TWindowList::Clear()
{
    windows_.clear();
    front_ = 0;
}

void TWindowList::ForgetTable(const TTable* table)
{
    std::vector<int> empty;
    for (const auto& window : windows_) {
        std::erase_if(window->Layers, [table](const TLayer& layer) { return layer.Table.get() == table; });
        if (window->Layers.empty()) empty.push_back(window->Id);
    }
    // Windows are closed only after the loop, because closing erases from windows_ while it is
    // being walked.
    for (int id : empty) Close(id);
}

} // namespace vardel::mapengine
