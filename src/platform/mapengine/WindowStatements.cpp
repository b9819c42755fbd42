// The map window statements and functions of the map application's language.
#include "platform/mapengine/Engine.h"

#include "platform/mapengine/Errors.h"
#include "platform/mapengine/Functions.h"
#include "platform/mapengine/Render.h"
#include "platform/mapengine/Style.h"
#include "platform/os/Encoding.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace vardel::mapengine {

namespace fs = std::filesystem;

namespace {

// The application's own window as the engine reports it: 1280 by 720 screen pixels.
constexpr double kApplicationWidthIn = 1280.0 / 96;
// At 96 pixels per inch the application's window measures 13.33 by 7.5 inches; WindowInfo converts
// these into paper units.
constexpr double kApplicationHeightIn = 720.0 / 96;

// A name the table does not have is a mistake of the statement, unless it is a variable.
void RequireBoundNames(const TExpr& expr, const TTable& table,
                       const std::function<bool(const std::string&)>& isVariable)
{
    // Arguments are checked before the node itself, so the error names the first unbound name met
    // in a depth-first walk.
    for (const auto& arg : expr.Args) RequireBoundNames(*arg, table, isVariable);
    // A name that Bind left unbound (bkNone) and that no variable holds has no column in the
    // table.
    if (expr.Kind == ekName && expr.Bind == bkNone && !isVariable(expr.Name))
        throw ColumnNotFound(expr.Name, table);
}

std::string Num(double value) { return FormatNumber(value); }

bool ReadOnOff(TTokenStream& tokens)
{
    // Only the words On and Off are taken here.
    if (tokens.Accept("on")) return true;
    if (tokens.Accept("off")) return false;
    tokens.Fail("ожидается On или Off");
}

// The canonical text of a style clause: "Pen (1,2,0)", "Font (\"Arial\",0,9,0)".
std::string CanonicalStyle(const std::string& text)
{
    const TStyleClause clause = ParseStyle(text);
    std::vector<bool> quoted(clause.Args.size(), false);
    // Only Font's first argument and Symbol's fourth are written in quotes; every other argument
    // is written as it stands.
    if (clause.Keyword == "font" && !quoted.empty()) quoted[0] = true;
    if (clause.Keyword == "symbol" && quoted.size() > 3) quoted[3] = true;
    std::string keyword = clause.Keyword;
    // ParseStyle gives the keyword in lower case (it is compared with "font" above), so only its
    // first letter is raised: "pen" becomes "Pen".
    keyword[0] = static_cast<char>(keyword[0] - 'a' + 'A');
    return StyleText(keyword, clause.Args, quoted);
}

bool IsStyleWord(const TTokenStream& tokens)
{
    // A style word counts only when "(" follows it. A word such as Line that starts some other
    // clause is therefore left to that clause.
    return (tokens.IsWord("pen") || tokens.IsWord("brush") || tokens.IsWord("symbol") || tokens.IsWord("line") ||
            tokens.IsWord("font")) &&
           tokens.IsSymbol("(", 1);
}

std::string StyleSetText(const TStyleSet& style)
{
    std::string text;
    auto add = [&](const std::string& clause, const char* keyword) {
        if (clause.empty()) return;
        std::string out = clause;
        // ReadStyleSet stores a line style as "Pen (...)", so the three letters "Pen" are swapped
        // back: "Pen (2,2,0)" is written as "Line (2,2,0)".
        if (std::string_view(keyword) == "Line") out = "Line" + clause.substr(3);   // kept as a pen
        text += (text.empty() ? "" : " ") + out;
    };
    // Clauses are written in the order Brush, Pen, Line, Symbol, joined by single spaces; empty
    // ones are skipped.
    add(style.Brush, "Brush");
    add(style.Pen, "Pen");
    add(style.Line, "Line");
    add(style.Symbol, "Symbol");
    return text;
}

} // namespace

// ---- helpers ----

int TMapEngine::WindowArgument(const TValue& id)
{
    // The number is rounded before use, so 2.6 means window 3.
    const int number = IntegerOf(std::round(id.AsNumber()));
    if (windows_.Find(number)) return number;
    // An existing id wins. Otherwise a number from 1 to Count is a 1-based position in the order
    // of opening: with windows 101 and 102 open, 2 gives 102.
    if (number >= 1 && number <= windows_.Count()) return windows_.At(number - 1).Id;
    throw WindowNotFound(id.AsText(), windows_);
}

double TMapEngine::PaperInches(TTokenStream& tokens, double value)
{
    // Paper units default to paperUnits_. A Units clause after the number overrides them for this
    // one value only.
    std::string units = paperUnits_;
    if (tokens.Accept("units")) units = tokens.ExpectString();
    // The value is scaled by its unit's factor over the inch's factor, so 2.54 Units "cm" comes
    // out as 1 inch.
    return value * DistanceUnitFactor(units) / DistanceUnitFactor("in");
}

void TMapEngine::ReadPosition(TTokenStream& tokens, TMapWindow& window)
{
    tokens.ExpectSymbol("(");
    const double x = tokens.ExpectNumber();
    tokens.ExpectSymbol(",");
    const double y = tokens.ExpectNumber();
    tokens.ExpectSymbol(")");
    // Passing 1 gives just the factor of the optional Units clause after the parenthesis, and that
    // factor is applied to both coordinates.
    const double factor = PaperInches(tokens, 1);
    window.X = x * factor;
    window.Y = y * factor;
}

std::string TMapEngine::ReadStyleClause(TTokenStream& tokens)
{
    return CanonicalStyle(std::string(tokens.ExpectClause()));
}

TStyleSet TMapEngine::ReadStyleSet(TTokenStream& tokens)
{
    TStyleSet style;
    while (IsStyleWord(tokens)) {
        // The word is read before ReadStyleClause consumes it and decides which slot the clause
        // fills. A repeated word replaces the earlier clause.
        const std::string word = FoldKey(tokens.Peek().Text);
        std::string clause = ReadStyleClause(tokens);
        if (word == "pen") style.Pen = clause;
        else if (word == "line") style.Line = "Pen" + clause.substr(4);
        else if (word == "brush") style.Brush = clause;
        else if (word == "symbol") style.Symbol = clause;
    }
    return style;
}

void TMapEngine::RequireBound(const TExpr& expr, const TTable& table)
{
    // A name that is a variable counts as bound, even though the table has no such column.
    RequireBoundNames(expr, table, [this](const std::string& name) { return FindVariable(name) != nullptr; });
}

// ---- statements ----

void TMapEngine::MapFrom(TTokenStream& tokens)
{
    tokens.Expect("from");
    TMapWindow window;
    do {
        // The tables are read in the order listed, and the first one becomes the top layer.
        auto table = RequireTable(tokens.ExpectName());
        if (!table->Mappable()) throw NotMappable(*table);
        TLayer layer;
        layer.Table = table;
        window.Layers.push_back(std::move(layer));
    } while (tokens.AcceptSymbol(","));
    while (!tokens.AtEnd()) {
        if (tokens.Accept("position")) {
            ReadPosition(tokens, window);
        } else if (tokens.Accept("width")) {
            window.Width = PaperInches(tokens, tokens.ExpectNumber());
        } else if (tokens.Accept("height")) {
            window.Height = PaperInches(tokens, tokens.ExpectNumber());
        } else if (tokens.Accept("max") || tokens.Accept("min")) {
        } else {
            tokens.Fail("неизвестный параметр Map From");
        }
    }
    // Sizes are in inches by now. A zero or negative size fails before the window is added.
    if (window.Width <= 0 || window.Height <= 0) throw TError("Неверный размер окна карты");
    // The window takes the system of its top layer's table. Distance units follow that system's
    // units, except in latitude/longitude, where the engine's distanceUnits_ is used.
    window.Crs = window.Layers.front().Table->Crs;
    window.XYUnits = window.Crs->IsLatLong() ? "degree" : window.Crs->Units();
    window.DistanceUnits = window.Crs->IsLatLong() ? distanceUnits_ : window.Crs->Units();
    // The view covers the content of the visible layers. With no objects it covers the system's
    // bounds if there are any; otherwise centre (0, 0) and zoom 1 remain.
    if (TBox box; window.ContentBounds(0, box)) window.ZoomTo(box);
    else if (window.Crs->Bounds()) window.ZoomTo(*window.Crs->Bounds());
    window.Title = window.Layers.front().Table->Name + " Карта";
    // Add gives the window its id and puts it in front.
    windows_.Add(std::move(window));
}

void TMapEngine::AddMap(TTokenStream& tokens)
{
    tokens.Expect("map");
    // Without a Window clause the front window is used. With no window open, Front is 0 and
    // Require throws.
    int id = windows_.Front();
    if (tokens.Accept("window")) id = WindowArgument(Evaluate(*ParseExpression(tokens), {}));
    // Auto and, further down, Animate are accepted and ignored.
    tokens.Accept("auto");
    tokens.Expect("layer");
    TMapWindow& window = windows_.Require(id);
    std::vector<TLayer> added;
    do {
        auto table = RequireTable(tokens.ExpectName());
        if (!table->Mappable()) throw NotMappable(*table);
        TLayer layer;
        layer.Table = table;
        added.push_back(std::move(layer));
    } while (tokens.AcceptSymbol(","));
    tokens.Accept("animate");
    tokens.ExpectEnd();
    // The new tables go on top as a block, in the order listed: Add Map Layer a, b over [c] gives
    // [a, b, c].
    window.Layers.insert(window.Layers.begin(), added.begin(), added.end());
}

void TMapEngine::SetMap(TTokenStream& tokens)
{
    int id = windows_.Front();
    if (tokens.Accept("window")) id = WindowArgument(Evaluate(*ParseExpression(tokens), {}));
    // An id of 0 means no window is open.
    if (id == 0) throw TError("Нет окна карты");
    TMapWindow& window = windows_.Require(id);
    while (!tokens.AtEnd()) {
        if (tokens.Accept("center")) {
            tokens.ExpectSymbol("(");
            // The centre is taken as given, in the window's coordinate system; no conversion is
            // made.
            window.CenterX = tokens.ExpectNumber();
            tokens.ExpectSymbol(",");
            window.CenterY = tokens.ExpectNumber();
            tokens.ExpectSymbol(")");
        } else if (tokens.Accept("zoom")) {
            if (tokens.Accept("entire")) {
                int layer = 0;
                if (tokens.Accept("layer")) {
                    const TToken& token = tokens.Next();
                    // The next token is read as a layer number or a table name.
                    layer = window.FindLayer(token.Text);
                    if (layer == 0) throw LayerNotFound(token.Text, window);
                }
                // When the chosen layers have no objects, the view stays as it was.
                if (TBox box; window.ContentBounds(layer, box)) window.ZoomTo(box);
            } else {
                const double zoom = tokens.ExpectNumber();
                const std::string units = tokens.Accept("units") ? tokens.ExpectString() : window.DistanceUnits;
                if (zoom <= 0) throw TError("Неверный масштаб окна карты");
                // The zoom is converted into the window's distance units: Zoom 5 Units "km" in a
                // window measured in "m" gives 5000.
                window.Zoom = zoom * DistanceUnitFactor(units) / DistanceUnitFactor(window.DistanceUnits);
            }
        } else if (tokens.Accept("scale")) {
            const double paper = tokens.ExpectNumber();
            const std::string paperUnits = tokens.Accept("units") ? tokens.ExpectString() : paperUnits_;
            tokens.Expect("for");
            const double distance = tokens.ExpectNumber();
            const std::string units = tokens.Accept("units") ? tokens.ExpectString() : window.DistanceUnits;
            const double paperIn = paper * DistanceUnitFactor(paperUnits) / DistanceUnitFactor("in");
            if (paperIn <= 0 || distance <= 0) throw TError("Неверный масштаб окна карты");
            // The zoom is the window's width in paper inches over paperIn, times the distance. For
            // example, 1 in for 10 km in a 5 inch window, with the window in km, gives 5 * 10 =
            // 50.
            window.Zoom = window.Width / paperIn * distance * DistanceUnitFactor(units) /
                          DistanceUnitFactor(window.DistanceUnits);
        } else if (tokens.Accept("distance")) {
            tokens.Expect("units");
            const std::string units = tokens.ExpectString();
            // The zoom is rescaled so that the view stays the same: 2 in "km" switched to "m"
            // becomes 2000.
            window.Zoom *= DistanceUnitFactor(window.DistanceUnits) / DistanceUnitFactor(units);
            window.DistanceUnits = units;
        } else if (tokens.Accept("area")) {
            tokens.Expect("units");
            window.AreaUnits = tokens.ExpectString();
            AreaUnitFactor(window.AreaUnits);
        } else if (tokens.Accept("xy")) {
            tokens.Expect("units");
            window.XYUnits = tokens.ExpectString();
        } else if (tokens.Accept("display")) {
            window.Display = tokens.ExpectName();
        } else if (tokens.Accept("redraw")) {
            window.Redraw = ReadOnOff(tokens);
        } else if (tokens.Accept("preserve")) {
            // Preserve takes one word and has no effect.
            tokens.ExpectName();
        } else if (tokens.Accept("layer")) {
            // SetLayer returns at the first word it does not know and leaves that word unread, so
            // the rest of Set Map goes on in this loop.
            SetLayer(window, tokens);
        } else if (tokens.IsWord("coordsys")) {
            // The centre is moved into the new system before Crs is replaced. Zoom and
            // DistanceUnits are kept as they were.
            auto crs = ParseCoordSysClause(tokens);
            std::vector<TXY> center {{window.CenterX, window.CenterY}};
            window.Crs->Transform(center, *crs);
            window.CenterX = center[0].X;
            window.CenterY = center[0].Y;
            window.Crs = crs;
        } else {
            tokens.Fail("неизвестный параметр Set Map");
        }
    }
}

void TMapEngine::SetLayer(TMapWindow& window, TTokenStream& tokens)
{
    const TToken& name = tokens.Next();
    const int index = window.FindLayer(name.Text);
    if (index == 0) throw LayerNotFound(name.Text, window);
    TLayer& layer = window.Layers[index - 1];
    while (!tokens.AtEnd()) {
        if (tokens.Accept("editable")) {
            layer.Editable = ReadOnOff(tokens);
            // EditLayer holds the index of the layer most recently made editable. Switching
            // another layer's Editable off leaves it unchanged.
            if (layer.Editable) window.EditLayer = index;
            else if (window.EditLayer == index) window.EditLayer = -1;
        } else if (tokens.Accept("selectable")) {
            layer.Selectable = ReadOnOff(tokens);
        } else if (tokens.Accept("display")) {
            const std::string mode = FoldKey(tokens.ExpectName());
            // Off hides the layer; Graphic and Value show it. Global also shows it and adds a
            // theme with no expression that holds only a default style; WindowStatements writes
            // such a theme back as Display Global.
            layer.Visible = mode != "off";
            if (mode == "global") {
                TTheme global;
                global.HasDefault = true;
                global.Default = ReadStyleSet(tokens);
                layer.Themes.push_back(std::move(global));
            } else if (mode != "off" && mode != "graphic" && mode != "value") {
                tokens.Fail("неизвестный режим Display");
            }
        } else if (tokens.Accept("zoom")) {
            // The zoom range, its units and its On/Off are read and dropped, so that the statement
            // reads through.
            tokens.ExpectSymbol("(");
            tokens.ExpectNumber();
            tokens.ExpectSymbol(",");
            tokens.ExpectNumber();
            tokens.ExpectSymbol(")");
            if (tokens.Accept("units")) tokens.ExpectString();
            if (tokens.IsWord("on") || tokens.IsWord("off")) ReadOnOff(tokens);
        } else if (tokens.Accept("arrows") || tokens.Accept("centroids") || tokens.Accept("nodes")) {
            // Arrows, Centroids and Nodes take On or Off, which is dropped.
            ReadOnOff(tokens);
        } else if (tokens.Accept("label")) {
            SetLabel(layer.Label, tokens);
        } else {
            // The unknown word stays unread for the caller.
            return;   // the next clause of Set Map
        }
    }
}

void TMapEngine::SetLabel(TLabelSettings& label, TTokenStream& tokens)
{
    while (!tokens.AtEnd()) {
        if (tokens.Accept("line")) {
            const std::string kind = FoldKey(tokens.ExpectName());
            if (kind == "none") label.Line = llNone;
            else if (kind == "simple") label.Line = llSimple;
            else if (kind == "arrow") label.Line = llArrow;
            else tokens.Fail("ожидается None, Simple или Arrow");
        } else if (tokens.Accept("position")) {
            std::string position;
            while (tokens.IsWord("center") || tokens.IsWord("above") || tokens.IsWord("below") ||
                   tokens.IsWord("left") || tokens.IsWord("right")) {
                std::string word = tokens.Next().Text;
                // Each word is written as an upper-case first letter followed by the folded rest,
                // so "ABOVE right" becomes "Above Right".
                word = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0]))) + FoldKey(word).substr(1);
                position += (position.empty() ? "" : " ") + word;
            }
            if (position.empty()) tokens.Fail("ожидается положение подписи");
            label.Position = position;
        } else if (tokens.IsWord("font") && tokens.IsSymbol("(", 1)) {
            label.Font = ReadStyleClause(tokens);
        } else if (tokens.Accept("with")) {
            // The expression is kept as source text, from its first token up to the next token (or
            // the end), with trailing blanks cut: "With Name Auto On" keeps "Name". Parsing here
            // checks only that it reads as an expression.
            const size_t begin = tokens.Peek().Offset;
            auto expr = ParseExpression(tokens);
            const size_t end = tokens.AtEnd() ? tokens.Source().size() : tokens.Peek().Offset;
            std::string text = tokens.Source().substr(begin, end - begin);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            label.Expression = text;
        } else if (tokens.Accept("parallel")) {
            label.Parallel = ReadOnOff(tokens);
        } else if (tokens.Accept("auto")) {
            label.Auto = ReadOnOff(tokens);
        } else if (tokens.Accept("overlap")) {
            label.Overlap = ReadOnOff(tokens);
        } else if (tokens.Accept("duplicates")) {
            label.Duplicates = ReadOnOff(tokens);
        } else if (tokens.Accept("partialsegments")) {
            label.PartialSegments = ReadOnOff(tokens);
        } else if (tokens.Accept("offset")) {
            label.Offset = IntegerOf(tokens.ExpectNumber());
        } else if (tokens.Accept("max")) {
            // Max takes an optional number, which is dropped.
            if (!tokens.AtEnd() && tokens.Peek().Kind == tkNumber) tokens.ExpectNumber();
        } else if (tokens.Accept("visibility")) {
            if (tokens.Accept("zoom")) {
                tokens.ExpectSymbol("(");
                tokens.ExpectNumber();
                tokens.ExpectSymbol(",");
                tokens.ExpectNumber();
                tokens.ExpectSymbol(")");
                if (tokens.Accept("units")) tokens.ExpectString();
                // A zoom range for labels is read and dropped, and the labels are shown.
                label.Visible = true;
            } else {
                label.Visible = ReadOnOff(tokens);
            }
        } else {
            // The unknown word ends the label clauses and returns to SetLayer, which then also
            // returns.
            return;
        }
    }
}

void TMapEngine::SetWindow(TTokenStream& tokens)
{
    const TValue idValue = Evaluate(*ParseExpression(tokens), {});
    // The id is compared as text with "1011". The rest of that statement is skipped unread, and
    // nothing changes.
    if (SameWord(idValue.AsText(), std::to_string(kApplicationWindowId))) {
        while (!tokens.AtEnd()) tokens.Next();   // the application's own window is the host's
        return;
    }
    // Any other id goes through WindowArgument, so a 1-based position works here too.
    TMapWindow& window = windows_.Require(WindowArgument(idValue));
    while (!tokens.AtEnd()) {
        if (tokens.Accept("title")) {
            // The title is any expression; its printed text becomes the title.
            window.Title = Evaluate(*ParseExpression(tokens), {}).AsText();
        } else if (tokens.Accept("front")) {
            windows_.BringToFront(window.Id);
        } else if (tokens.Accept("position")) {
            ReadPosition(tokens, window);
        } else if (tokens.Accept("width")) {
            const double width = PaperInches(tokens, tokens.ExpectNumber());
            if (width <= 0) throw TError("Неверный размер окна карты");
            window.Width = width;
        } else if (tokens.Accept("height")) {
            const double height = PaperInches(tokens, tokens.ExpectNumber());
            if (height <= 0) throw TError("Неверный размер окна карты");
            window.Height = height;
        } else if (tokens.Accept("scrollbars")) {
            window.ScrollBars = ReadOnOff(tokens);
        } else if (tokens.Accept("printer")) {
            if (!tokens.Accept("default")) tokens.Fail("ожидается Default");
        } else if (tokens.Accept("floating") || tokens.Accept("docked")) {
            // Floating and Docked both store "Floating".
            window.Dock = "Floating";
        } else if (tokens.Accept("tabbed")) {
            window.Dock = "Tabbed";
        } else if (tokens.Accept("snap")) {
            tokens.Expect("mode");
            window.SnapMode = ReadOnOff(tokens);
        } else if (tokens.Accept("restore") || tokens.Accept("max") || tokens.Accept("min") || tokens.Accept("show") ||
                   tokens.Accept("hide")) {
        } else {
            tokens.Fail("неизвестный параметр Set Window");
        }
    }
}

void TMapEngine::Shade(TTokenStream& tokens)
{
    int id = windows_.Front();
    // As in Set Map, the front window is used unless a Window clause names another.
    if (tokens.Accept("window")) id = WindowArgument(Evaluate(*ParseExpression(tokens), {}));
    if (id == 0) throw TError("Нет окна карты");
    TMapWindow& window = windows_.Require(id);
    const TToken& layerName = tokens.Next();
    const int index = window.FindLayer(layerName.Text);
    if (index == 0) throw LayerNotFound(layerName.Text, window);
    tokens.Expect("with");
    TTheme theme;
    // The theme keeps its expression as source text, cut the same way as a label expression.
    const size_t begin = tokens.Peek().Offset;
    auto expr = ParseExpression(tokens);
    theme.Expression =
        tokens.Source().substr(begin, (tokens.AtEnd() ? tokens.Source().size() : tokens.Peek().Offset) - begin);
    while (!theme.Expression.empty() && theme.Expression.back() == ' ') theme.Expression.pop_back();
    TTable& table = *window.Layers[index - 1].Table;
    // The expression is bound to the layer's table. Any name that is neither a column nor a
    // variable then fails the statement.
    Bind(*expr, {{&table, 0}});
    RequireBound(*expr, table);
    // The Ignore value is evaluated and then dropped.
    if (tokens.Accept("ignore")) Evaluate(*ParseExpression(tokens), {});
    if (tokens.Accept("ranges")) {
        ReadRanges(tokens, theme);
    } else {
        tokens.Expect("values");
        do {
            TThemeValue entry;
            // Each value is evaluated once, now, with no row; its style set follows it.
            entry.Value = Evaluate(*ParseExpression(tokens), {});
            entry.Style = ReadStyleSet(tokens);
            theme.Values.push_back(std::move(entry));
        } while (tokens.AcceptSymbol(","));
    }
    if (tokens.Accept("default")) {
        theme.HasDefault = true;
        theme.Default = ReadStyleSet(tokens);
    }
    tokens.ExpectEnd();
    // The theme is appended to the layer's list.
    window.Layers[index - 1].Themes.push_back(std::move(theme));
}

// "Ranges [Apply Color|Size|All] [Use Color|Size|All] [Round r] min : max style, ...": how
// the styles blend between ranges is the map application's business on screen; here each
// range keeps the style it is given.
void TMapEngine::ReadRanges(TTokenStream& tokens, TTheme& theme)
{
    // Apply, Use and Round may come in any order and any number of times; they are read and
    // dropped.
    for (;;) {
        if (tokens.Accept("apply") || tokens.Accept("use")) {
            if (!tokens.Accept("color") && !tokens.Accept("size") && !tokens.Accept("all"))
                tokens.Fail("ожидается Color, Size или All");
        } else if (tokens.Accept("round")) {
            tokens.ExpectNumber();
        } else {
            break;
        }
    }
    do {
        TThemeRange range;
        range.Min = Evaluate(*ParseExpression(tokens), {}).AsNumber();
        tokens.ExpectSymbol(":");
        range.Max = Evaluate(*ParseExpression(tokens), {}).AsNumber();
        // Written as !(Min <= Max), the test also rejects NaN. A range whose Min equals its Max is
        // allowed.
        if (!(range.Min <= range.Max)) throw TError("Неверный диапазон: " + Num(range.Min) + " : " + Num(range.Max));
        range.Style = ReadStyleSet(tokens);
        theme.Ranges.push_back(std::move(range));
    } while (tokens.AcceptSymbol(","));
}

void TMapEngine::RemoveMap(TTokenStream& tokens)
{
    tokens.Expect("map");
    int id = windows_.Front();
    if (tokens.Accept("window")) id = WindowArgument(Evaluate(*ParseExpression(tokens), {}));
    TMapWindow& window = windows_.Require(id);
    tokens.Expect("layer");
    std::vector<int> remove;
    do {
        const TToken& token = tokens.Next();
        const int index = window.FindLayer(token.Text);
        if (index == 0) throw LayerNotFound(token.Text, window);
        remove.push_back(index);
    } while (tokens.AcceptSymbol(","));
    tokens.Accept("interactive");
    tokens.ExpectEnd();
    // Erasing from the highest index first keeps the lower indices valid: removing 1 and 3 from
    // [a, b, c] erases c, then a, and leaves [b].
    std::sort(remove.rbegin(), remove.rend());
    for (int index : remove) window.Layers.erase(window.Layers.begin() + index - 1);
    // EditLayer is reset, since the indices of the layers left may have shifted.
    window.EditLayer = -1;
    // A window left with no layers closes.
    if (window.Layers.empty()) windows_.Close(window.Id);
}

void TMapEngine::CloseWindow(TTokenStream& tokens)
{
    // The id or position is resolved before the optional Interactive is read.
    const int id = WindowArgument(Evaluate(*ParseExpression(tokens), {}));
    tokens.Accept("interactive");
    tokens.ExpectEnd();
    windows_.Close(id);
}

void TMapEngine::SaveStatement(TTokenStream& tokens)
{
    // Save Window and Save Workspace are the two forms; any other word fails.
    if (tokens.Accept("window")) return SaveWindow(tokens);
    if (tokens.Accept("workspace")) {
        tokens.Expect("as");
        const fs::path file = ResolvePath(tokens.ExpectString());
        tokens.ExpectEnd();
        return SaveWorkspace(file);
    }
    throw TError("Неизвестная команда: Save " + tokens.Peek().Text);
}

void TMapEngine::SaveWindow(TTokenStream& tokens)
{
    const TMapWindow& window = windows_.Require(WindowArgument(Evaluate(*ParseExpression(tokens), {})));
    tokens.Expect("as");
    const fs::path file = ResolvePath(tokens.ExpectString());
    std::string type = "BMP";
    // Without clauses the image takes the window's own size in inches at 96 dpi.
    double width = window.Width, height = window.Height, dpi = 96;
    while (!tokens.AtEnd()) {
        if (tokens.Accept("type")) type = tokens.ExpectString();
        else if (tokens.Accept("width")) width = PaperInches(tokens, tokens.ExpectNumber());
        else if (tokens.Accept("height")) height = PaperInches(tokens, tokens.ExpectNumber());
        else if (tokens.Accept("resolution")) dpi = tokens.ExpectNumber();
        else if (tokens.Accept("copyright")) tokens.ExpectString();
        else tokens.Fail("неизвестный параметр Save Window");
    }
    // Only resolutions from 1 to 2400 dpi are accepted.
    if (dpi < 1 || dpi > 2400) throw TError("Неверное разрешение изображения: " + Num(dpi));
    const std::string kind = FoldKey(type);
    // Type is matched without regard to case, so "PNG" and "png" both work.
    if (kind != "jpeg" && kind != "png") throw TError("Тип изображения " + type + " не поддерживается");
    // The pixel size is the size in inches times dpi, rounded: 5 inches at 96 dpi gives 480
    // pixels.
    const int pixelsW = static_cast<int>(std::lround(width * dpi));
    const int pixelsH = static_cast<int>(std::lround(height * dpi));
    // The image shows the window's view (its centre and width) at the asked size.
    SaveWindowImage(window, pixelsW, pixelsH, dpi, RowEvaluators(), file, kind == "jpeg" ? raster::ifJpeg : raster::ifPng);
}

// ---- workspaces ----

std::string TMapEngine::WindowStatements(const TMapWindow& window, const fs::path& folder) const
{
    (void)folder;
    // The window is written as statements that rebuild it when run: Map From, Set Window
    // FrontWindow(), Set Map, and then each layer's settings and themes.
    std::ostringstream out;
    out << "Map From ";
    // Table names are written in Layers order, top first, so Map From rebuilds the same order.
    for (size_t i = 0; i < window.Layers.size(); ++i) out << (i ? "," : "") << window.Layers[i].Table->Name;
    // Position and sizes are written in inches with explicit units, so they read back the same
    // whatever the paper units are.
    out << "\n  Position (" << Num(window.X) << "," << Num(window.Y) << ") Units \"in\"\n  Width " << Num(window.Width)
        << " Units \"in\" Height " << Num(window.Height) << " Units \"in\"\n";
    // FrontWindow() refers to the window that the Map From just above has opened, since Add puts
    // the new window in front.
    out << "Set Window FrontWindow() Title " << os::Quoted(window.Title) << (window.SnapMode ? " Snap Mode On" : "")
        << (window.ScrollBars ? " ScrollBars On" : "") << "\n";
    // The zoom is written with its units, the same as the distance units written next.
    out << "Set Map\n  Center (" << Num(window.CenterX) << "," << Num(window.CenterY) << ")\n  Zoom "
        << Num(window.Zoom) << " Units " << os::Quoted(window.DistanceUnits) << "\n  Distance Units "
        << os::Quoted(window.DistanceUnits) << " Area Units " << os::Quoted(window.AreaUnits) << " XY Units "
        << os::Quoted(window.XYUnits) << "\n  Display " << window.Display << " Redraw "
        << (window.Redraw ? "On" : "Off") << "\n";
    for (size_t i = 0; i < window.Layers.size(); ++i) {
        const TLayer& layer = window.Layers[i];
        const TLabelSettings& label = layer.Label;
        // Layers are named by number (i + 1), which FindLayer accepts even when two layers share a
        // table name.
        out << "Set Map Layer " << i + 1 << " Display " << (layer.Visible ? "Graphic" : "Off") << " Editable "
            << (layer.Editable ? "On" : "Off") << " Selectable " << (layer.Selectable ? "On" : "Off");
        if (!label.Expression.empty()) {
            out << "\n  Label Line " << (label.Line == llNone ? "None" : label.Line == llSimple ? "Simple" : "Arrow")
                << " Position " << label.Position << " " << label.Font << " With " << label.Expression << " Parallel "
                << (label.Parallel ? "On" : "Off") << " Auto " << (label.Auto ? "On" : "Off") << " Overlap "
                << (label.Overlap ? "On" : "Off") << " Duplicates " << (label.Duplicates ? "On" : "Off")
                << " PartialSegments " << (label.PartialSegments ? "On" : "Off") << " Offset " << label.Offset
                << " Visibility " << (label.Visible ? "On" : "Off");
        }
        out << "\n";
        for (const TTheme& theme : layer.Themes) {
            // A theme with no expression comes only from Display Global.
            if (theme.Expression.empty()) {
                out << "Set Map Layer " << i + 1 << " Display Global " << StyleSetText(theme.Default) << "\n";
                continue;
            }
            if (!theme.Ranges.empty()) {
                out << "Shade " << i + 1 << " With " << theme.Expression << " Ranges";
                for (size_t r = 0; r < theme.Ranges.size(); ++r)
                    out << (r ? "," : "") << "\n  " << Num(theme.Ranges[r].Min) << " : " << Num(theme.Ranges[r].Max)
                        << " " << StyleSetText(theme.Ranges[r].Style);
                if (theme.HasDefault) out << "\n  Default " << StyleSetText(theme.Default);
                out << "\n";
                continue;
            }
            out << "Shade " << i + 1 << " With " << theme.Expression << " Values";
            for (size_t v = 0; v < theme.Values.size(); ++v) {
                const TValue& value = theme.Values[v].Value;
                // Text values are quoted, and any other value is written as it prints.
                out << (v ? "," : "") << "\n  " << (value.Kind == vkString ? os::Quoted(value.Text) : value.AsText())
                    << " " << StyleSetText(theme.Values[v].Style);
            }
            if (theme.HasDefault) out << "\n  Default " << StyleSetText(theme.Default);
            out << "\n";
        }
    }
    return out.str();
}

void TMapEngine::SaveWorkspace(const fs::path& file)
{
    const fs::path folder = file.parent_path();
    std::ostringstream out;
    // Header lines start with "!", which RunApplication skips.
    out << "!Workspace\n!Version 950\n!Charset WindowsCyrillic\n";
    for (const auto& table : tables_) {
        // Query tables are not written.
        if (table->IsQuery) continue;
        std::error_code ec;
        fs::path path = table->File;
        // A table stored in the workspace's own folder is written by its file name alone. With the
        // error-code overload, paths that cannot be compared count as different instead of
        // throwing.
        if (!folder.empty() && fs::equivalent(path.parent_path(), folder, ec)) path = path.filename();
        out << "Open Table " << os::Quoted(path.string()) << " As " << table->Name << " Interactive\n";
    }
    // Every window other than the front one is written first, and the front window last. Its Map
    // From then runs last, so it ends up in front again.
    for (int i = 0; i < windows_.Count(); ++i) {
        const TMapWindow& window = windows_.At(i);
        if (window.Id != windows_.Front()) out << WindowStatements(window, folder);
    }
    if (TMapWindow* front = windows_.Find(windows_.Front())) out << WindowStatements(*front, folder);
    // statement lines are split at the newline; lines that continue a statement start with blanks
    std::ofstream stream(file, std::ios::binary);
    if (!stream) throw TError("Не удалось создать файл \"" + file.string() + "\"");
    // The text is written in the ANSI code page; RunApplication reads it back with FromAnsi.
    const std::string text = os::ToAnsi(out.str());
    stream << text;
    // The flush is checked so that a failed write is reported.
    if (!stream.flush()) throw TError("Не удалось записать файл \"" + file.string() + "\"");
}

void TMapEngine::RunApplication(TTokenStream& tokens)
{
    // Menu commands act on the user's windows (show the selection, save the workspace): the
    // engine has no menus, so a command is accepted and has nothing to do.
    if (tokens.Accept("menu")) {
        tokens.Expect("command");
        const bool byId = tokens.Accept("id");
        const double command = tokens.ExpectNumber();
        tokens.ExpectEnd();
        // Only the plain number 304 clears the selection; with Id, or any other command, nothing
        // happens.
        if (!byId && command == 304) selection_.reset();   // "Unselect All"
        return;
    }
    tokens.Expect("application");
    const fs::path file = ResolvePath(tokens.ExpectString());
    tokens.ExpectEnd();
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw TError("Не удалось открыть файл \"" + file.string() + "\"");
    std::stringstream buffer;
    buffer << stream.rdbuf();
    const std::string text = os::FromAnsi(buffer.str());

    // Statements run relative to the workspace's folder; one that fails is reported and skipped.
    std::vector<std::string> statements;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // A trailing carriage return is cut, so CRLF files read the same as LF files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and "!" header lines are skipped.
        if (line.empty() || line[0] == '!') continue;
        // An indented line continues the previous statement and is joined to it with a space; an
        // indented first line starts a statement of its own.
        if ((line[0] == ' ' || line[0] == '\t') && !statements.empty()) statements.back() += " " + line;
        else statements.push_back(line);
    }
    // baseFolder_ is switched to the workspace's folder for the run and put back afterwards.
    const fs::path saved = baseFolder_;
    baseFolder_ = file.parent_path();
    for (const auto& statement : statements) {
        try {
            Do(statement);
        } catch (const TError& error) {
            // The error goes to the status text only when a callback is set; the next statement
            // then runs.
            if (callBack_) callBack_->SetStatusText("Рабочий набор " + file.filename().string() + ": " + error.what());
        }
    }
    baseFolder_ = saved;
}

// ---- functions ----

namespace functions {

TValue NumWindows(const TFunctionCall& call) { return TValue::Num(call.Windows().Count()); }

// This is 0 when no window is open.
TValue FrontWindow(const TFunctionCall& call) { return TValue::Num(call.Windows().Front()); }

TValue WindowId(const TFunctionCall& call)
{
    const int index = call.Integer(0);
    // The index is a 1-based position in the order of opening.
    if (index < 1 || index > call.Windows().Count()) throw TError("Неверный номер окна: " + std::to_string(index));
    return TValue::Num(call.Windows().At(index - 1).Id);
}

TValue WindowInfo(const TFunctionCall& call)
{
    const TValue id = call.Arg(0);
    const int what = call.Integer(1);
    // The application's window is checked before any lookup, and it answers only attributes 4 and
    // 5.
    if (std::lround(id.AsNumber()) == kApplicationWindowId) {
        if (what == 4) return TValue::Num(call.InPaperUnits(kApplicationWidthIn));
        if (what == 5) return TValue::Num(call.InPaperUnits(kApplicationHeightIn));
        throw TError("Неверный номер атрибута WindowInfo: " + std::to_string(what));
    }
    const TMapWindow& window = call.Window(id);
    switch (what) {
    case 1: return TValue::Str(window.Title);
    case 3: return TValue::Num(1);   // a map window
    case 4: return TValue::Num(call.InPaperUnits(window.Width));
    case 5: return TValue::Num(call.InPaperUnits(window.Height));
    case 6: return TValue::Num(call.InPaperUnits(window.X));
    case 7: return TValue::Num(call.InPaperUnits(window.Y));
    case 15: return TValue::Str(call.CloneStatements(window));
    default: throw TError("Неверный номер атрибута WindowInfo: " + std::to_string(what));
    }
}

TValue MapperInfo(const TFunctionCall& call)
{
    const TMapWindow& window = call.Window(call.Arg(0));
    // half is half the view's width in coordinate units, and halfH scales it by the window's
    // proportions. Zoom 10 km in an "m" system with a 5 by 3.5 inch window gives half 5000 and
    // halfH 3500.
    const double half = window.Zoom * window.CoordUnitsPerDistanceUnit() / 2;
    const double halfH = half * window.Height / window.Width;
    const int code = call.Integer(1);
    switch (code) {
    case 1: return TValue::Num(window.Zoom);
    // This is the view width in distance units per paper unit of the window's width.
    case 2: return TValue::Num(window.Zoom / call.InPaperUnits(window.Width));
    case 3: return TValue::Num(window.CenterX);
    case 4: return TValue::Num(window.CenterY);
    case 5: return TValue::Num(window.CenterX - half);
    case 6: return TValue::Num(window.CenterY - halfH);
    case 7: return TValue::Num(window.CenterX + half);
    case 8: return TValue::Num(window.CenterY + halfH);
    case 9: return TValue::Num(static_cast<double>(window.Layers.size()));
    case 10: return TValue::Num(window.EditLayer);
    case 11: return TValue::Str(window.XYUnits);
    case 12: return TValue::Str(window.DistanceUnits);
    case 13: return TValue::Str(window.AreaUnits);
    case 14: return TValue::Bool(window.ScrollBars);
    case 15: {
        const std::string display = FoldKey(window.Display);
        // Display Scale gives 0, Zoom 1, Position 2, and any other display 3.
        return TValue::Num(display == "scale" ? 0 : display == "zoom" ? 1 : display == "position" ? 2 : 3);
    }
    case 17: return TValue::Str(window.Crs->ClauseWithoutBounds());
    default: throw TError("Неверный номер атрибута MapperInfo: " + std::to_string(code));
    }
}

TValue LayerInfo(const TFunctionCall& call)
{
    const TMapWindow& window = call.Window(call.Arg(0));
    const std::string name = call.Text(1);
    const int index = window.FindLayer(name);
    if (index == 0) throw LayerNotFound(name, window);
    const TLayer& layer = window.Layers[index - 1];
    const int code = call.Integer(2);
    switch (code) {
    case 1: return TValue::Str(layer.Table->Name);
    case 2: return TValue::Bool(layer.Editable);
    case 3: return TValue::Bool(layer.Selectable);
    case 7: return TValue::Bool(false);   // no cosmetic layer here
    case 8: return TValue::Str(layer.Table->File.string());
    // This gives 0 when the layer is hidden, 1 when it has no themes, and 3 when it has at least
    // one.
    case 9: return TValue::Num(!layer.Visible ? 0 : layer.Themes.empty() ? 1 : 3);
    case 24: return TValue::Num(0);   // an ordinary layer
    // Auto counts only when the layer has a label expression.
    case 28: return TValue::Bool(layer.Label.Auto && !layer.Label.Expression.empty());
    default: throw TError("Неверный номер атрибута LayerInfo: " + std::to_string(code));
    }
}

} // namespace functions

} // namespace vardel::mapengine
