#pragma once

#include "mapinfo/u_mapinfo.h"

#include <functional>
#include <string>

namespace vardel {

struct TCfgBase;

// The map table of the conventional signs and the window that shows them.
inline constexpr const char* kLegendTable = "Условные_знаки";
inline constexpr const char* kLegendTitle = "Условные обозначения";

// One sign of a drawing's legend, as it is printed: its description, and its picture's size in centimetres
// (a quarter of the sign as drawn in the table; 0 for a sign without extent, which has no picture).
struct TLegendSign {
    std::string Description;
    double Width = 0, Height = 0;
};

// A copy of window `win` in front, made from the statement that recreates it; 0 when there is none.
int CloneWindow(TMapInfo& mi, int win);

// Draws the signs of legend kind `kind` ("10" contour drawing, "20" scheme of geodetic constructions, "30"
// disposition scheme, "40" floor plan) of the table "Условные_знаки" in the order of Nn: each sign with an
// extent is saved with Save Window into `file` (`type` "JPEG" or "PNG", `dpi`), and `take` receives it while
// the file holds its picture. The legend window (a copy of "Условные обозначения" when it is open) takes the
// size the settings give (usl_width, usl_height: numbers, else TError) and is closed afterwards. Answers the
// number of signs; 0 leaves nothing drawn.
int DrawLegendSigns(TMapInfo& mi, const TCfgBase& cfg, const std::string& kind, const std::string& file,
                    const std::string& type, int dpi, const std::function<void(const TLegendSign&)>& take);

// A number of the settings record (a window size in cm, a resolution); TError naming the setting otherwise.
double CfgNumber(const char* field, std::size_t width, const char* name);

} // namespace vardel
