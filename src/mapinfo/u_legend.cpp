/*
 * Draws the legend signs of one kind from the legend table into picture files. It reads the window
 * size from the settings, selects that kind's sign objects into a query in Nn order, and opens or
 * clones a legend window. For each row it resizes and recentres the window on the sign, saves it
 * as a picture a quarter of the sign's size, and hands the sign to the caller before the next row
 * overwrites the file. All map work goes through one TMapInfo, whose IsSuccess flag ends the loop
 * at the first failed statement.
 */
#include "mapinfo/u_legend.h"

#include "common/u_config.h"
#include "common/u_format.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <cmath>

namespace vardel {

namespace {

// Name of the temporary selection that holds the signs; the column references q_usl.Описание and
// q_usl.obj below depend on it.
constexpr const char* kSignsQuery = "q_usl";

} // namespace

// Trims and parses the setting text; a value that does not parse, is not finite, or is zero or
// negative raises TError quoting the raw text: " 2.5 " gives 2.5, while "0" or "abc" throws.
double CfgNumber(const char* field, std::size_t width, const char* name)
{
    const std::string text = CfgText(field, width);
    const auto value = os::ParseNumber<double>(os::TrimView(text));
    if (!value || !std::isfinite(*value) || *value <= 0)
        throw TError(std::string("В настройках программы \"") + name + "\" - не положительное число: \"" + text + "\".");
    return *value;
}

int CloneWindow(TMapInfo& mi, int win)
{
    // The text WindowInfo answers for code 15 is run as a statement, and the new window is read
    // back as the front one; there is no window (0) when that text is empty or the statement
    // fails.
    const std::string statement = mi.WindowInfo(win, 15).AsString;
    if (statement.empty()) return 0;
    mi.Exec(statement);
    return mi.IsSuccess ? mi.FrontWindow() : 0;
}

int DrawLegendSigns(TMapInfo& mi, const TCfgBase& cfg, const std::string& kind, const std::string& file,
                    const std::string& type, int dpi, const std::function<void(const TLegendSign&)>& take)
{
    // the sizes are numbers before anything is opened
    const double windowWidth = CfgNumber(cfg.usl_width, sizeof cfg.usl_width, "usl_width");
    const double windowHeight = CfgNumber(cfg.usl_height, sizeof cfg.usl_height, "usl_height");
    mi.SetPaperUnits("cm");
    mi.SetCoordSys("Table", std::string(kLegendTable));
    mi.Exec("Select * From %s Where Тип = \"%q\" and Obj Order By Nn Into %s NoSelect",
            {std::string(kLegendTable), kind, std::string(kSignsQuery)});
    // A failed selection counts as no rows, which skips the window work but still reaches the
    // CloseTable below.
    const int rows = mi.IsSuccess ? static_cast<int>(mi.TableInfo(std::string(kSignsQuery), 8).AsInteger) : 0;
    if (rows > 0) {
        // An open legend window is cloned rather than drawn into; otherwise a new map of the
        // legend table is placed at the origin.
        const int open = mi.FindWindow(kLegendTitle, false);
        const int legend = open > 0 ? CloneWindow(mi, open) : mi.MapFrom(kLegendTable, "Position (0,0) Units \"cm\"");
        mi.SetWindow(legend, FormatStr("Title \"Условные знаки\" Width %s Units \"cm\" Height %s Units \"cm\" "
                                       "ScrollBars Off Printer Default Floating",
                                       {FormatGeneral(windowWidth), FormatGeneral(windowHeight)}));
        // The first row is fetched before the loop and each later pass moves to the next, so row
        // always matches the fetched record.
        mi.Fetch(kSignsQuery, fdFirst);
        for (int row = 0; row < rows && mi.IsSuccess; ++row) {
            if (row > 0) mi.Fetch(kSignsQuery, fdNext);
            TLegendSign sign {mi.Eval("q_usl.Описание").AsString, 0, 0};
            const double cx = mi.CentroidX("q_usl.obj"), cy = mi.CentroidY("q_usl.obj");
            // The extent is taken as the difference of the values ObjectGeography answers for
            // codes 3 and 1, and for codes 4 and 2.
            const double w = mi.ObjectGeography("q_usl.obj", 3).AsFloat - mi.ObjectGeography("q_usl.obj", 1).AsFloat;
            const double h = mi.ObjectGeography("q_usl.obj", 4).AsFloat - mi.ObjectGeography("q_usl.obj", 2).AsFloat;
            // A sign without a positive extent is still passed on, with size 0 and no picture.
            if (w > 0 && h > 0) {
                // the window shows the sign at its size; the picture is a quarter of it
                mi.SetWindow(legend, FormatStr("Width %s Units \"cm\" Height %s Units \"cm\"",
                                               {FormatGeneral(w), FormatGeneral(h)}));
                mi.SetMap(legend, FormatStr("Center (%s, %s) Scale 1 Units \"cm\" For 1 Units \"cm\"",
                                            {FormatGeneral(cx), FormatGeneral(cy)}));
                // A sign 8 cm by 4 cm is saved as a picture 2 cm by 1 cm.
                sign.Width = w / 4;
                sign.Height = h / 4;
                mi.SaveWindow(legend, file, type, sign.Width, sign.Height, dpi);
                // A failed save ends the loop before take, so the caller never receives a sign
                // whose picture was not written.
                if (!mi.IsSuccess) break;
            }
            take(sign);
        }
        if (legend > 0) mi.CloseWindow(legend, false);
    }
    // The query is closed even when there are no rows; CloseTable skips it when the selection was
    // never made.
    mi.CloseTable(kSignsQuery, ctRollback);
    return rows;
}

} // namespace vardel
