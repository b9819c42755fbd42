#pragma once

#include "platform/mapengine/CoordSys.h"
#include "platform/mapengine/Table.h"
#include "platform/mapengine/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace vardel::mapengine {

// Identifier of the application's own window (WindowInfo(1011, 4) is its width).
inline constexpr int kApplicationWindowId = 1011;

// The styles an object is drawn with; empty texts leave the object's own.
struct TStyleSet {
    std::string Pen;      // border of a region
    std::string Line;     // a polyline or a line
    std::string Brush;
    std::string Symbol;
};

// One entry of a thematic shading by value.
struct TThemeValue {
    TValue Value;
    TStyleSet Style;
};

// One range of a shading by ranges: from Min (included) to Max (excluded, but for the last
// range, which includes its maximum).
struct TThemeRange {
    double Min = 0, Max = 0;
    TStyleSet Style;
};

// Shading of a layer by the value of an expression: by the listed values, or by ranges of a
// number when Ranges is not empty.
struct TTheme {
    std::string Expression;
    std::vector<TThemeValue> Values;
    std::vector<TThemeRange> Ranges;
    bool HasDefault = false;
    TStyleSet Default;
};

enum TLabelLine { llNone, llSimple, llArrow };

struct TLabelSettings {
    std::string Expression;            // empty: labels of the layer are off
    std::string Font = "Font (\"Arial\",0,9,0)";
    std::string Position = "Center";  // "Center", "Above Right", ...
    TLabelLine Line = llNone;
    bool Auto = false;
    bool Overlap = false;
    bool Parallel = false;
    bool Duplicates = false;
    bool PartialSegments = false;
    bool Visible = true;
    int Offset = 0;                    // points between the anchor and the text
};

struct TLayer {
    std::shared_ptr<TTable> Table;
    bool Visible = true;
    bool Editable = false;
    bool Selectable = true;
    TLabelSettings Label;
    std::vector<TTheme> Themes;        // the last one wins
};

// A map window: its place on the screen in paper inches, its layers top first and the part of
// the map it shows (centre and the width of the view in the window's distance units).
struct TMapWindow {
    int Id = 0;
    std::string Title;
    double X = 0, Y = 0;                 // inches
    double Width = 5, Height = 3.5;      // inches
    std::vector<TLayer> Layers;          // top first
    std::shared_ptr<const TCoordSys> Crs;
    double CenterX = 0, CenterY = 0;     // in Crs
    double Zoom = 1;                     // view width in DistanceUnits
    std::string DistanceUnits = "m";
    std::string AreaUnits = "sq m";
    std::string XYUnits = "m";
    std::string Display = "Position";
    bool Redraw = true;
    bool ScrollBars = false;
    bool SnapMode = false;
    std::string Dock;                    // "Floating", "Tabbed" or empty
    int EditLayer = -1;                  // 1-based, -1 when none

    int FindLayer(std::string_view nameOrNumber) const;   // 1-based, 0 when absent
    double CoordUnitsPerDistanceUnit() const;             // view width factor into Crs units
    // Bounds of the objects of the visible layers (or of layer `layer`, 1-based); false when
    // there are none.
    bool ContentBounds(int layer, TBox& box) const;
    void ZoomTo(const TBox& box);
};

// The open windows in the order of opening, and which of them is in front.
class TWindowList {
public:
    TMapWindow& Add(TMapWindow window);
    TMapWindow* Find(int id);
    TMapWindow& Require(int id);
    void Close(int id);
    void Clear();
    void BringToFront(int id) { front_ = id; }
    int Front() const { return front_; }
    int Count() const { return static_cast<int>(windows_.size()); }
    std::vector<int> Ids() const;   // in the order of opening
    TMapWindow& At(int index) { return *windows_.at(index); }   // 0-based
    // The table goes from every window; a window left without layers closes.
    void ForgetTable(const TTable* table);

private:
    std::vector<std::unique_ptr<TMapWindow>> windows_;
    int front_ = 0;
    int nextId_ = 101;
};

} // namespace vardel::mapengine
