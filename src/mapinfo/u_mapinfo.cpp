/*
 * Wraps a map engine behind TMapInfo. Each statement is formatted from a template and arguments
 * and sent with Exec, and each function is evaluated with Eval, whose text answer becomes a
 * TEvalResult. Both share one error state: the first failure clears IsSuccess and fills ErrorStr,
 * and while it stays cleared Exec and Eval do nothing, so callers check IsSuccess once after a
 * sequence. Statement builders and function readers only assemble text, while composite operations
 * such as FindTable, CreateLayersList or SetNewProjection chain them. TMIVariable pairs Dim with
 * UnDim over its own lifetime.
 */
#include "mapinfo/u_mapinfo.h"

#include "common/u_messages.h"
#include "common/u_procs.h"
#include "platform/mapengine/MapInfoApp.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace vardel {

namespace {

using TArgs = std::vector<TFormatArg>;

// Widens an int to the 64-bit integer alternative that the format arguments take, so %d receives
// an integer.
std::int64_t I(int value) { return value; }

// Puts the separator only between items: {"a","b","c"} with ", " gives "a, b, c", and an empty
// list gives an empty string.
std::string Join(const std::vector<std::string>& items, std::string_view separator)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) text += (i ? std::string(separator) : std::string()) + items[i];
    return text;
}

// Glues items with no separator; this is how the point lists of the Create builders are sent.
std::string Concat(const std::vector<std::string>& items) { return Join(items, ""); }

// A file name put in double quotes unless it already stands in them.
std::string QuotedName(const std::string& name)
{
    // A name already in quotes loses them first, so they are not doubled: a quoted path becomes
    // its bare text and is then quoted once by QuotedStr.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        return TMapInfo::QuotedStr(name.substr(1, name.size() - 2));
    return TMapInfo::QuotedStr(name);
}

std::string Lower(const std::string& text) { return os::LowerCase(text); }

// Variable names unique in the process, whatever wrapper declares them.
std::atomic<unsigned> gVarSerial {0};

} // namespace

// isNewEntry_ records that the caller supplied the engine; only an engine created here receives
// Close All in the destructor.
TMapInfo::TMapInfo(std::shared_ptr<mapengine::IMapInfoApp> app, std::string appPath, ui::TWindowHandle owner)
    : isNewEntry_(app != nullptr), logPath_(std::move(appPath)), owner_(owner)
{
    // A failure to create the engine is kept as a failed state holding the message, with
    // isConnect_ false, so every later call returns without touching app_.
    try {
        app_ = app ? std::move(app) : std::shared_ptr<mapengine::IMapInfoApp>(mapengine::CreateMapEngine());
        isConnect_ = true;
        varCount_ = 0;
        // The error state must be clear before SetProgressBars, because Exec sends nothing while
        // IsSuccess is false.
        ErrorState(false, "");
        SetProgressBars(false);
    } catch (const std::exception& e) {
        ErrorState(true, e.what());
        app_.reset();
        isConnect_ = false;
    }
}

TMapInfo::~TMapInfo()
{
    try {
        // Close All is sent only to an engine this object created, so a shared engine keeps its
        // tables and windows; any error is shown and swallowed, since a destructor must not throw.
        if (isConnect_ && !isNewEntry_) app_->Do("Close All");
    } catch (const std::exception& e) {
        try { ShowMessage(owner_, e.what(), kCaptionError); } catch (...) {}
    }
    isConnect_ = false;
}

void TMapInfo::ErrorState(bool flag, const std::string& msg)
{
    // IsSuccess is the inverse of flag; ErrorState(false, "") is the clean state that lets Exec
    // and Eval run.
    IsSuccess = !flag;
    ErrorStr = msg;
}

void TMapInfo::Fail(const std::string& text, bool show)
{
    ErrorState(true, text);
    // The failure is always recorded, but a message is shown only when the caller asks and
    // ShowErrors is also set.
    if (show && ShowErrors) ShowMessage(owner_, text, kCaptionError);
}

void TMapInfo::Exec(std::string_view cmd, const TArgs& args)
{
    // Nothing is sent without a connection or after an earlier failure, which keeps the first
    // error in place across a chain of statements.
    if (!isConnect_ || !IsSuccess) return;
    std::string text;
    try {
        text = FormatStr(cmd, args);
        app_->Do(text);
    } catch (const std::exception& e) {
        // The message carries the formatted statement after a blank line; a failed Run Application
        // statement is recorded without a message box.
        Fail(std::string(e.what()) + "\r\n\r\n" + text, cmd.find("Run Application") == std::string_view::npos);
    }
}

// Fills every view of one answer. For "2.5", AsFloat is 2.5 and AsInteger is 2. For "T", AsBoolean
// is true, while AsFloat falls back to 0 because the text does not parse.
TEvalResult TMapInfo::Answer(std::string text) const
{
    TEvalResult result;
    result.AsBoolean = text == "T" || text == "t";
    result.AsFloat = os::ParseNumber<double>(os::TrimView(text)).value_or(0);
    result.AsVariant = text;
    result.AsString = std::move(text);
    result.AsInteger = static_cast<std::int32_t>(std::nearbyint(result.AsFloat));   // halves to even
    return result;
}

TEvalResult TMapInfo::Eval(std::string_view cmd, const TArgs& args)
{
    // Answers an all-default result when disconnected or after an earlier failure, so readers such
    // as CentroidX return 0 rather than throwing.
    if (!isConnect_ || !IsSuccess) return {};
    try {
        return Answer(app_->Eval(FormatStr(cmd, args)));
    } catch (const std::exception& e) {
        Fail(e.what(), true);
        return {};
    }
}

// name_ stays empty when Dim fails, and the destructor then skips UnDim.
TMIVariable::TMIVariable(TMapInfo& mi, const std::string& type) : mi_(mi), name_(mi.Dim(type)) {}

TMIVariable::~TMIVariable()
{
    try {
        if (!name_.empty()) mi_.UnDim(name_);
    } catch (...) {
        // a release that fails has been shown by the wrapper; a destructor must not throw
    }
}

void TMapInfo::SetCallBack(std::shared_ptr<mapengine::IMapInfoCallBack> callBack)
{
    // Without a connection the call is ignored and the error state is left as it is.
    if (!isConnect_) return;
    try {
        app_->SetCallBack(std::move(callBack));
    } catch (const std::exception& e) {
        Fail(e.what(), true);
    }
}

// ---- text helpers ---------------------------------------------------------------------------

std::string TMapInfo::StrToMI(std::string_view s)
{
    // A string literal of the map application's language is one line of text: each line break of
    // the text (CR LF, CR or LF) stands in it as one blank.
    return os::DoubleQuotes(os::OneLine(s));
}

// Wraps the escaped text of StrToMI in double quotes, giving a complete string literal.
std::string TMapInfo::QuotedStr(std::string_view s) { return '"' + StrToMI(s) + '"'; }

// The engine parses the number from a quoted literal passed to Val; a failure answers 0.
double TMapInfo::ValMI(const std::string& s) { return Eval("Val(%s)", {QuotedStr(s)}).AsFloat; }

double TMapInfo::RoundMI(double value, const std::string& bound)
{
    return Eval("Round(%g,%s)", {value, QuotedStr(bound)}).AsFloat;
}

std::string TMapInfo::RoundMIStr(double value, const std::string& bound)
{
    // Pads the engine's rounded text to the number of decimals in bound. With bound "0.01", an
    // answer of "3.1" gets one zero (3.10), and "3" becomes "3." and then "3.00". A bound without
    // a point leaves the answer as it is.
    std::string r = Eval("Round(%s,%s)", {FormatGeneral(value), QuotedStr(bound)}).AsString;
    const auto point = bound.find('.');
    if (point == std::string::npos) return r;
    const size_t k = bound.size() - point - 1;
    size_t c = 0;
    if (const auto dot = r.find('.'); dot == std::string::npos)
        r += '.';
    else
        c = r.size() - dot - 1;
    if (k > c) r.append(k - c, '0');
    return r;
}

std::string TMapInfo::TimerToStr(int seconds)
{
    // Splits seconds into hours, minutes and seconds: 3725 gives 1ч. 2м. 5с.
    return FormatStr("%dч. %dм. %dс.", {I(seconds / 3600), I(seconds % 3600 / 60), I(seconds % 60)});
}

std::string TMapInfo::StyleClause(const std::string& st, const std::string& keyword, bool upper)
{
    // Takes the text from keyword up to the first closing parenthesis after it and prefixes Make.
    // With upper, both the search and the result are in upper case, so "Pen (1,2,0) Brush
    // (2,255,0)" with PEN gives "MAKEPEN (1,2,0)". A missing keyword or closing parenthesis gives
    // an empty string.
    const std::string text = upper ? os::UpperCase(st) : st;
    const auto at = text.find(keyword);
    if (at == std::string::npos) return {};
    const auto close = text.find(')', at);
    if (close == std::string::npos) return {};
    return (upper ? "MAKE" : "Make") + text.substr(at, close - at + 1);
}

std::string TMapInfo::PenFromStr(const std::string& st) { return StyleClause(st, "PEN", true); }
std::string TMapInfo::BrushFromStr(const std::string& st) { return StyleClause(st, "BRUSH", true); }
std::string TMapInfo::FontFromStr(const std::string& st) { return StyleClause(st, "FONT", true); }

std::string TMapInfo::SymbolFromStr(const std::string& st)
{
    // CustomSymbol and FontSymbol are tried before Symbol because both contain it; this search is
    // case-sensitive, unlike the pen, brush and font readers.
    for (const char* keyword : {"CustomSymbol", "FontSymbol", "Symbol"})
        if (st.find(keyword) != std::string::npos) return StyleClause(st, keyword, false);
    return {};
}

// ---- statements ---------------------------------------------------------------------------------

std::string TMapInfo::IntoClause(TInsertInto ii, const std::string& winvar) const
{
    // Any other value yields no Into clause.
    switch (ii) {
    case iiWindow: return "Into Window " + winvar;
    case iiVariable: return "Into Variable " + winvar;
    }
    return {};
}

std::string TMapInfo::ValueText(const TMIValue& value)
{
    // Integers print as decimals and reals through FormatGeneral; strings go in unchanged, so a
    // string must already be valid statement text.
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
    if (const auto* real = std::get_if<double>(&value)) return FormatGeneral(*real);
    return std::get<std::string>(value);
}

std::string TMapInfo::ColumnText(const TMIValue& value)
{
    // An integer names a column by its position, as Col3; a string is taken as the column name.
    if (std::holds_alternative<std::int64_t>(value)) return "Col" + ValueText(value);
    return ValueText(value);
}

void TMapInfo::AddMap(int winId, const std::string& layers, bool animate)
{
    Exec("Add Map Window %d Layer %s%s", {I(winId), layers, std::string(animate ? " Animate" : "")});
}

void TMapInfo::AlterButtonItem(const std::string& handler, bool isEnable, bool enabled, bool isCheck, bool checked)
{
    // With isEnable false only the Check or Uncheck part is sent; with both flags false the
    // statement carries no option.
    std::string part = isEnable ? (enabled ? "Enable" : "Disable") : "";
    if (isCheck) part += checked ? " Check" : " Uncheck";
    Exec("Alter Button Item %s %s", {handler, part});
}

void TMapInfo::AlterObjectGeography(const std::string& obj, int geoCode, const TMIValue& geoValue)
{
    Exec("Alter Object %s Geography %d, %s", {obj, I(geoCode), ValueText(geoValue)});
}

void TMapInfo::AlterObjectInfo(const std::string& obj, int infoCode, const TMIValue& infoValue)
{
    Exec("Alter Object %s Info %d, %s", {obj, I(infoCode), ValueText(infoValue)});
}

void TMapInfo::AlterObjectNode(const std::string& obj, TAlterObject ao, int polNum, int nodeNum, double x, double y)
{
    const std::string prefix = FormatStr("Alter Object %s Node ", {obj});
    // A position clause exists only when both the polygon and node numbers are positive. Set and
    // Remove need it and are skipped without it, while Add is then sent without a position.
    const std::string position = polNum > 0 && nodeNum > 0 ? FormatStr("Position %d, %d", {I(polNum), I(nodeNum)}) : "";
    switch (ao) {
    case aoAdd: Exec(prefix + "Add %s (%g, %g)", {position, x, y}); break;
    case aoSet:
        if (!position.empty()) Exec(prefix + "Set %s (%g, %g)", {position, x, y});
        break;
    case aoRemove:
        if (!position.empty()) Exec(prefix + "Remove %s", {position});
        break;
    }
}

void TMapInfo::Browse(const std::string& expr, const std::string& tabs, const std::string& params)
{
    Exec("Browse %s From %s %s", {expr, tabs, params});
}

void TMapInfo::CloseAll(bool interactive) { Exec("Close All %s", {std::string(interactive ? "Interactive" : "")}); }

void TMapInfo::CloseTable(const std::string& tname, TCloseTableParams par)
{
    // A table that is not open is skipped rather than failing; ctCommit saves the table before it
    // is closed.
    if (!FindTable(tname)) return;
    if (par == ctCommit) CommitTable(tname, "", "");
    Exec("Close Table %s %s", {tname, std::string(par == ctInteractive ? "Interactive" : "")});
}

void TMapInfo::CloseWindow(int winId, bool interactive)
{
    // Window id 0 stands for no window, which FrontWindow and MapFrom answer after a failure.
    if (winId == 0) return;
    Exec("Close Window %d%s", {I(winId), std::string(interactive ? " Interactive" : "")});
}

void TMapInfo::CommitTable(const std::string& tname, const std::string& fspec, const std::string& crdSys)
{
    // An empty fspec saves in place; otherwise As plus the quoted path saves a copy, with crdSys
    // appended as given.
    Exec("Commit Table %s%s %s", {tname, fspec.empty() ? std::string() : " As " + QuotedStr(fspec), crdSys});
}

void TMapInfo::CommitTables(const std::vector<std::string>& tnames)
{
    if (tnames.empty()) return;
    Exec("Commit Table %s", {Join(tnames, ", ")});
}

void TMapInfo::CreateCollection(TInsertInto ii, const std::string& winvar, const std::vector<std::string>& points,
                                const std::vector<std::string>& region, const std::vector<std::string>& pline,
                                const std::string& stPen, const std::string& stBrush, const std::string& stSymbol)
{
    // The numbered placeholders reuse arguments: argument 7 (the pen) styles both the region and
    // the polyline, 8 is the region's brush and 9 the multipoint's symbol. The region is one
    // polygon of region.size() points.
    Exec("Create Collection %0:s Multipoint %1:d %4:s %9:s Region 1 %2:d %5:s %7:s %8:s Pline %3:d %6:s %7:s",
         {IntoClause(ii, winvar), I(static_cast<int>(points.size())), I(static_cast<int>(region.size())),
          I(static_cast<int>(pline.size())), Concat(points), Concat(region), Concat(pline), stPen, stBrush, stSymbol});
}

void TMapInfo::CreateIndex(const std::string& tabName, const std::string& index)
{
    size_t start = 0;
    // Issues one index per comma-separated column: "a,b" first takes start 0 to end 1 ("a"), then
    // start 2 to end 3 ("b"), and start 4 ends the loop.
    while (start <= index.size()) {
        const size_t end = std::min(index.find(',', start), index.size());
        Exec("Create Index On %s (%s)", {tabName, index.substr(start, end - start)});
        start = end + 1;
    }
}

void TMapInfo::CreateLine(TInsertInto ii, const std::string& winvar, double x1, double y1, double x2, double y2,
                          const std::string& style)
{
    Exec("Create Line %s (%g,%g)(%g,%g) %s", {IntoClause(ii, winvar), x1, y1, x2, y2, style});
}

void TMapInfo::CreateMap(const std::string& tname, const std::string& crdSys)
{
    Exec("Create Map For %s %s", {tname, crdSys});
}

void TMapInfo::CreateMultiPoint(TInsertInto ii, const std::string& winvar, const std::vector<std::string>& points,
                                const std::string& style)
{
    Exec("Create Multipoint %s %d %s %s",
         {IntoClause(ii, winvar), I(static_cast<int>(points.size())), Concat(points), style});
}

void TMapInfo::CreatePoint(TInsertInto ii, const std::string& winvar, double x, double y, const std::string& style)
{
    Exec("Create Point %s (%g, %g) %s", {IntoClause(ii, winvar), x, y, style});
}

void TMapInfo::CreatePolyline(TInsertInto ii, const std::string& winvar, const std::vector<std::string>& points,
                              const std::string& style)
{
    Exec("Create PLine %s %d %s %s",
         {IntoClause(ii, winvar), I(static_cast<int>(points.size())), Concat(points), style});
}

void TMapInfo::CreateRect(TInsertInto ii, const std::string& winvar, double x1, double y1, double x2, double y2,
                          const std::string& style)
{
    Exec("Create Rect %s (%g,%g)(%g,%g) %s", {IntoClause(ii, winvar), x1, y1, x2, y2, style});
}

void TMapInfo::CreateRegion(TInsertInto ii, const std::string& winvar, const std::vector<std::string>& points,
                            const std::string& style)
{
    Exec("Create Region %s %d %s %s",
         {IntoClause(ii, winvar), I(static_cast<int>(points.size())), Concat(points), style});
}

void TMapInfo::CreateTable(const std::string& name, const std::string& fields, const std::string& fileSpec,
                           const std::string& tabType)
{
    // An empty tabType omits the Type clause; the file spec always goes in quoted.
    Exec("Create Table %s (%s) File %s %s",
         {name, fields, QuotedStr(fileSpec), tabType.empty() ? std::string() : "Type " + tabType});
}

void TMapInfo::CreateText(TInsertInto ii, const std::string& winvar, const std::string& txt, double x1, double y1,
                          double x2, double y2, const std::string& fnt, const std::string& style)
{
    Exec("Create Text %s \"%q\" (%g,%g)(%g,%g) Font %s %s", {IntoClause(ii, winvar), txt, x1, y1, x2, y2, fnt, style});
}

void TMapInfo::Delete(const std::string& name, int rowId)
{
    // A positive rowId deletes that one row; 0 or less deletes every row of the table.
    Exec("Delete From %s %s", {name, rowId > 0 ? FormatStr("Where RowID=%d", {I(rowId)}) : std::string()});
}

void TMapInfo::DropMap(const std::string& tname) { Exec("Drop Map %s", {tname}); }
void TMapInfo::DropTable(const std::string& tname) { Exec("Drop Table %s", {tname}); }

void TMapInfo::ExtractNodes(const std::string& objRes, const std::string& obj, int polygonIndex, int beginNode,
                            int endNode, bool bRegion)
{
    Exec("%s = ExtractNodes(%s, %d, %d, %d, %d)",
         {objRes, obj, I(polygonIndex), I(beginNode), I(endNode), I(bRegion ? 1 : 0)});
}

void TMapInfo::Fetch(const std::string& name, TFetchDirection fd, int rec)
{
    static const char* const kWhere[] = {"First", "Last", "Next", "Prev"};
    // kWhere is indexed by fd, so its order must match fdFirst, fdLast, fdNext and fdPrev; fdRec
    // builds its clause from rec instead.
    const std::string where = fd == fdRec ? FormatStr("Rec %d", {I(rec)}) : kWhere[fd];
    Exec("Fetch %s From %s", {where, name});
}

void TMapInfo::ImportMIF(const std::string& fileName, const std::string& tabName, bool isOverwrite)
{
    // Both the source file and the table name go in as quoted literals; Overwrite is added only
    // when asked for.
    Exec("Import %s Type \"MIF\" Into %s %s",
         {QuotedStr(fileName), QuotedStr(tabName), std::string(isOverwrite ? "Overwrite" : "")});
}

void TMapInfo::ImportDXF(const std::string& fileName, const std::string& tabName, bool isOverwrite,
                         const std::string& coordSysTable)
{
    Exec("Import %s Type \"DXF\" Into %s %s CoordSys Table %s",
         {QuotedStr(fileName), QuotedStr(tabName), std::string(isOverwrite ? "Overwrite" : ""), coordSysTable});
}

void TMapInfo::Insert(const std::string& table, const std::vector<std::string>& fields,
                      const std::vector<std::string>& values)
{
    // Values beyond the number of fields are dropped; fewer values than fields records a failure
    // with a message and sends nothing.
    if (fields.empty() || !isConnect_ || !IsSuccess) return;
    if (values.size() < fields.size()) {
        Fail("Для вставки в таблицу " + table + " задано меньше значений, чем полей.", true);
        return;
    }
    const std::vector<std::string> used(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(fields.size()));
    Exec("Insert Into %s (%s) Values(%s)", {table, Join(fields, ","), Join(used, ",")});
}

void TMapInfo::InsertBySelect(const std::string& dstTable, const std::string& dstFields, const std::string& srcTable,
                              const std::string& srcFields)
{
    // The source columns default to the destination list; when both are empty, every column is
    // copied by position.
    const std::string source = srcFields.empty() ? dstFields : srcFields;
    if (!source.empty())
        Exec("Insert Into %s (%s) Select %s From %s", {dstTable, dstFields, source, srcTable});
    else
        Exec("Insert Into %s Select * From %s", {dstTable, srcTable});
}

void TMapInfo::LoadWorkspace(const std::string& wfile) { RunApplication(wfile); }

int TMapInfo::MapFrom(const std::string& tname, const std::string& params)
{
    Exec("Map From %s %s", {tname, params});
    // The new map window is in front right after Map From, so its id is read back; after a failure
    // this is 0.
    return FrontWindow();
}

void TMapInfo::MetaData(const std::string& tname, TMetadataType par, const std::string& keyName,
                        const std::string& value)
{
    // The key is a literal too: a quote in it must not end it.
    const std::string escaped = StrToMI(value);
    switch (par) {
    case mdSetKey: Exec("MetaData Table %s SetKey \"%q\" To \"%q\"", {tname, keyName, value}); break;
    // The escaped value goes in without surrounding quotes in the DropKey, SetTraverse and
    // Traverse forms, while SetKey quotes both the key and the value.
    case mdDropKey: Exec("MetaData Table %s DropKey \"%q\" %s", {tname, keyName, escaped}); break;
    case mdSetTraverse: Exec("MetaData Table %s SetTraverse \"%q\" %s", {tname, keyName, escaped}); break;
    case mdTraverse: Exec("MetaData %s Next Into Key \"%q\" Into Value %s", {tname, keyName, escaped}); break;
    case mdDestroy: Exec("MetaData %s Destroy", {tname}); break;
    }
}

void TMapInfo::ObjectsDisaggregate(const std::string& tname, TDisaggregateType dt, const std::string& data)
{
    // Any other TDisaggregateType sends no kind, and an empty tname or data omits its clause.
    const char* kind = dt == dtAll ? "All" : dt == dtCollection ? "Collection" : "";
    Exec("Objects Disaggregate %s %s %s", {tname.empty() ? std::string() : "Into Table " + tname, std::string(kind),
                                           data.empty() ? std::string() : "Data " + data});
}

void TMapInfo::OpenTable(const std::string& fspec, TOpenTableParamsSet params, const std::string& tname)
{
    std::string options = tname.empty() ? std::string() : "As " + tname;
    // The option bits add their keywords in a fixed order after the optional As alias.
    if (params & Param(otHide)) options += " Hide";
    if (params & Param(otReadOnly)) options += " ReadOnly";
    if (params & Param(otInteractive)) options += " Interactive";
    Exec("Open Table %s %s", {QuotedStr(fspec), options});
}

void TMapInfo::Print(const std::string& msg, bool cls)
{
    if (cls) Exec("Print Chr$(12)");
    Exec("Print \"%q\"", {msg});
}

void TMapInfo::RegisterTable(const std::string& dbFile, const std::string& dbType, const std::string& mpTable,
                             const std::string& mpFile)
{
    Exec("Register Table %s Type %s Table %s Into %s",
         {QuotedStr(dbFile), dbType, QuotedStr(mpTable), QuotedStr(mpFile)});
}

void TMapInfo::RemoveMap(int winId, const TMIValue& lname, bool interactive)
{
    Exec("Remove Map Window %d Layer %s%s",
         {I(winId), ValueText(lname), std::string(interactive ? " Interactive" : "")});
}

void TMapInfo::RollbackTable(const std::string& tname) { Exec("Rollback Table %s", {tname}); }

// Through QuotedName, callers may pass a path with or without quotes.
void TMapInfo::RunApplication(const std::string& app) { Exec("Run Application %s", {QuotedName(app)}); }

void TMapInfo::RunMenuCommand(int cmd) { Exec("Run Menu Command %d", {I(cmd)}); }
void TMapInfo::RunMenuCommandID(int cmd) { Exec("Run Menu Command ID %d", {I(cmd)}); }

void TMapInfo::SaveWorkspace(const std::string& wfile)
{
    if (wfile.empty())
        RunMenuCommand(109);
    else
        Exec("Save Workspace As %s", {QuotedName(wfile)});
}

void TMapInfo::SaveWindow(int winId, const std::string& file, const std::string& type, double width, double height,
                          int dpi)
{
    // Width and height are in centimetres; the file and the type go in as quoted literals.
    Exec("Save Window %d As %s Type %s Width %s Units \"cm\" Height %s Units \"cm\" Resolution %d",
         {I(winId), QuotedStr(file), QuotedStr(type), FormatGeneral(width), FormatGeneral(height), I(dpi)});
}

void TMapInfo::SetApplicationWindow(std::intptr_t handle)
{
    // The handle is passed as a 64-bit integer argument.
    Exec("Set Application Window %d", {static_cast<std::int64_t>(handle)});
}

void TMapInfo::SetCoordSys(const std::string& sysType, const TMIValue& sysValue)
{
    Exec("Set CoordSys %s %s", {sysType, ValueText(sysValue)});
}

void TMapInfo::SetDistanceUnits(const std::string& unt) { Exec("Set Distance Units %s", {QuotedStr(unt)}); }
void TMapInfo::SetFormatNumber(const std::string& f) { Exec("Set Format Number %s", {QuotedStr(f)}); }

void TMapInfo::SetMap(int winId, const std::string& params, const std::vector<std::string>& lclause)
{
    std::string layers;
    for (const auto& clause : lclause) layers += " " + clause;
    // A winId of 0 or less omits the Window clause; each layer clause is added after a blank.
    Exec("Set Map %s %s %s", {winId > 0 ? FormatStr("Window %d", {I(winId)}) : std::string(), params, layers});
}

void TMapInfo::SetMapRedraw(int winId, bool flg)
{
    if (winId <= 0) return;
    Exec("Set Map Window %d Redraw %s", {I(winId), std::string(flg ? "On" : "Off")});
}

void TMapInfo::SetNextDocument(std::intptr_t handle, int style)
{
    Exec("Set Next Document Parent %d Style %d", {static_cast<std::int64_t>(handle), I(style)});
}

void TMapInfo::SetPaperUnits(const std::string& units) { Exec("Set Paper Units %s", {QuotedStr(units)}); }

void TMapInfo::SetProgressBars(bool flag) { Exec("Set ProgressBars %s", {std::string(flag ? "On" : "Off")}); }

void TMapInfo::SetWindow(int winId, const std::string& params) { Exec("Set Window %d %s", {I(winId), params}); }

void TMapInfo::ShadeValues(int winId, const std::string& layerName, const std::string& expr, const std::string& ignore,
                           const std::vector<std::string>& value, const std::string& deflt)
{
    // The Ignore and Default clauses appear only when given, and the values are joined with
    // commas.
    Exec("Shade Window %d %s With %s %s Values %s %s",
         {I(winId), layerName, expr, ignore.empty() ? std::string() : "Ignore " + ignore, Join(value, ","),
          deflt.empty() ? std::string() : "Default " + deflt});
}

void TMapInfo::UnDim(const std::string& varName)
{
    // IsSuccess is not checked here, so variables are released even after an earlier failure, and
    // a failed release leaves the error state unchanged.
    if (!isConnect_ || varName.empty()) return;
    try {
        app_->Do("Undim " + varName);
    } catch (const std::exception& e) {
        if (ShowErrors) ShowMessage(owner_, e.what(), kCaptionError);
    }
}

void TMapInfo::Update(const std::string& table, const std::vector<std::string>& fields,
                      const std::vector<std::string>& values, int rowId)
{
    if (fields.empty() || !isConnect_ || !IsSuccess) return;
    if (values.size() < fields.size()) {
        Fail("Для изменения таблицы " + table + " задано меньше значений, чем полей.", true);
        return;
    }
    std::string pairs;
    for (size_t i = 0; i < fields.size(); ++i) pairs += fields[i] + "=" + values[i] + ",";
    // Each pair ends in a comma and the last one is removed; fields is not empty here, so there is
    // always a character to remove. Values beyond the fields are ignored.
    pairs.pop_back();
    Exec("Update %s Set %s %s", {table, pairs, rowId > 0 ? FormatStr("Where RowID=%d", {I(rowId)}) : std::string()});
}

std::string TMapInfo::Dim(const std::string& varType)
{
    try {
        // The process-wide serial makes the name unique across wrappers, while varCount_ grows
        // only when the declaration succeeds. An empty answer means nothing was declared.
        const std::string name = "Var" + std::to_string(++gVarSerial) + "_" + std::to_string(varCount_);
        Exec("Dim %s As %s", {name, varType});
        if (!IsSuccess || !isConnect_) return {};
        ++varCount_;
        return name;
    } catch (const std::exception& e) {
        ShowMessage(owner_, e.what(), kCaptionError);
        return {};
    }
}

// ---- functions --------------------------------------------------------------------------------

double TMapInfo::Area(const std::string& obj, const std::string& units)
{
    return Eval("Area(%s, %s)", {obj, QuotedStr(units)}).AsFloat;
}

double TMapInfo::CartesianDistance(double x1, double y1, double x2, double y2, const std::string& units)
{
    return Eval("CartesianDistance(%g, %g, %g, %g, %s)", {x1, y1, x2, y2, QuotedStr(units)}).AsFloat;
}

double TMapInfo::CartesianObjectLen(const std::string& expr, const std::string& units)
{
    // units goes in unquoted here, unlike in Area and CartesianDistance, so the caller supplies a
    // quoted literal or an expression; ObjectLen below works the same way.
    return Eval("CartesianObjectLen(%s,%s)", {expr, units}).AsFloat;
}

double TMapInfo::CentroidX(const std::string& obj) { return Eval("CentroidX(%s)", {obj}).AsFloat; }
double TMapInfo::CentroidY(const std::string& obj) { return Eval("CentroidY(%s)", {obj}).AsFloat; }

std::string TMapInfo::ChooseProjection(std::intptr_t handle, const std::string& crd, bool gb)
{
    // The value SystemInfo(7) answers is set back as the application window after the dialog, so
    // handle is the parent only for this call.
    const int previous = SystemInfo(7).AsInteger;
    SetApplicationWindow(handle);
    const std::string answer = Eval("ChooseProjection$(%s, %d)", {QuotedStr(crd), I(gb ? 1 : 0)}).AsString;
    SetApplicationWindow(previous);
    return answer;
}

TEvalResult TMapInfo::ColumnInfo(const TMIValue& tname, const TMIValue& col, int cmd)
{
    return Eval("ColumnInfo(%s,%s,%d)", {ValueText(tname), ColumnText(col), I(cmd)});
}

TEvalResult TMapInfo::CommandInfo(int cmd) { return Eval("CommandInfo(%d)", {I(cmd)}); }
std::string TMapInfo::CurrentBrush() { return Eval("CurrentBrush()").AsString; }
std::string TMapInfo::CurrentFont() { return Eval("CurrentFont()").AsString; }
std::string TMapInfo::CurrentPen() { return Eval("CurrentPen()").AsString; }
std::string TMapInfo::CurrentSymbol() { return Eval("CurrentSymbol()").AsString; }

bool TMapInfo::EOT(const std::string& name)
{
    // After a failure EOT answers true, so fetch loops that test it stop.
    if (!IsSuccess) return true;
    return Eval("EOT(%s)", {name}).AsBoolean;
}

int TMapInfo::FrontWindow()
{
    if (!IsSuccess) return 0;
    return Eval("FrontWindow()").AsInteger;
}

std::string TMapInfo::GetMetadata(const std::string& tname, const std::string& key)
{
    return Eval("GetMetadata$(%s,%s)", {tname, QuotedStr(key)}).AsString;
}

TEvalResult TMapInfo::LayerInfo(const TMIValue& winId, const TMIValue& layId, int cmd)
{
    return Eval("LayerInfo(%s,%s,%d)", {ValueText(winId), ValueText(layId), I(cmd)});
}

TEvalResult TMapInfo::MapperInfo(const TMIValue& winId, int cmd)
{
    return Eval("MapperInfo(%s,%d)", {ValueText(winId), I(cmd)});
}

int TMapInfo::NumCols(const std::string& tname) { return Eval("NumCols(%s)", {tname}).AsInteger; }
int TMapInfo::NumTables() { return Eval("NumTables()").AsInteger; }
int TMapInfo::NumWindows() { return Eval("NumWindows()").AsInteger; }

TEvalResult TMapInfo::ObjectGeography(const std::string& obj, int cmd)
{
    return Eval("ObjectGeography(%s,%d)", {obj, I(cmd)});
}

TEvalResult TMapInfo::ObjectInfo(const std::string& obj, int cmd) { return Eval("ObjectInfo(%s,%d)", {obj, I(cmd)}); }

double TMapInfo::ObjectLen(const std::string& expr, const std::string& units)
{
    return Eval("ObjectLen(%s,%s)", {expr, units}).AsFloat;
}

double TMapInfo::ObjectNodeX(const std::string& obj, int polNum, int nodeNum)
{
    return Eval("ObjectNodeX(%s,%d,%d)", {obj, I(polNum), I(nodeNum)}).AsFloat;
}

double TMapInfo::ObjectNodeY(const std::string& obj, int polNum, int nodeNum)
{
    return Eval("ObjectNodeY(%s,%d,%d)", {obj, I(polNum), I(nodeNum)}).AsFloat;
}

std::string TMapInfo::ProgramDirectory() { return Eval("ProgramDirectory$()").AsString; }
// Reads the RowID of the table's current row, as positioned by Fetch.
int TMapInfo::RowID(const std::string& table) { return Eval("%s.RowID", {table}).AsInteger; }
TEvalResult TMapInfo::SelectionInfo(int cmd) { return Eval("SelectionInfo(%d)", {I(cmd)}); }

TEvalResult TMapInfo::StyleAttr(const TMIValue& style, int cmd)
{
    return Eval("StyleAttr(%s,%d)", {ValueText(style), I(cmd)});
}

TEvalResult TMapInfo::SystemInfo(int cmd) { return Eval("SystemInfo(%d)", {I(cmd)}); }

TEvalResult TMapInfo::TableInfo(const TMIValue& tname, int cmd)
{
    return Eval("TableInfo(%s,%d)", {ValueText(tname), I(cmd)});
}

int TMapInfo::Timer() { return Eval("Timer()").AsInteger; }
std::string TMapInfo::UnitName(const std::string& unt) { return Eval("UnitName$(%s)", {QuotedStr(unt)}).AsString; }
int TMapInfo::WindowID(int winId) { return Eval("WindowID(%d)", {I(winId)}).AsInteger; }

TEvalResult TMapInfo::WindowInfo(const TMIValue& winId, int cmd)
{
    return Eval("WindowInfo(%s,%d)", {ValueText(winId), I(cmd)});
}

// ---- composite operations -----------------------------------------------------------------------

bool TMapInfo::FindTable(const std::string& tname)
{
    try {
        // Tables are numbered from 1, and the text TableInfo answers for code 1 is compared
        // exactly, including case.
        const int count = NumTables();
        for (int i = 1; i <= count; ++i)
            if (TableInfo(std::int64_t(i), 1).AsString == tname) return true;
    } catch (const std::exception& e) {
        ShowMessage(owner_, e.what(), kCaptionError);
    }
    return false;
}

int TMapInfo::FindWindow(const std::string& wname, bool isPart)
{
    try {
        const int count = NumWindows();
        for (int i = 1; i <= count; ++i) {
            const std::string title = WindowInfo(std::int64_t(i), 1).AsString;
            // Matches the whole title or, with isPart, any part of it, and answers the id from
            // WindowID rather than the position i.
            if (isPart ? title.find(wname) != std::string::npos : title == wname) return WindowID(i);
        }
    } catch (const std::exception& e) {
        ShowMessage(owner_, e.what(), kCaptionError);
    }
    return 0;
}

int TMapInfo::FindLayer(int winId, const std::string& lname)
{
    // A failed count read stops with 0; layers are numbered from 1, and the first whose LayerInfo
    // text equals lname gives the answer.
    const int count = MapperInfo(std::int64_t(winId), 9).AsInteger;
    if (!IsSuccess) return 0;
    for (int i = 1; i <= count; ++i)
        if (LayerInfo(std::int64_t(winId), std::int64_t(i), 1).AsString == lname) return i;
    return 0;
}

int TMapInfo::FindColumn(const std::string& tab, const std::string& fld, bool isPart)
{
    try {
        // Both names are lowered, so the match ignores case; the answer is the 1-based column
        // number, or 0 when none matches.
        const std::string wanted = Lower(fld);
        const int count = NumCols(tab);
        for (int i = 1; i <= count; ++i) {
            const std::string name = Lower(ColumnInfo(tab, std::int64_t(i), 1).AsString);
            if (isPart ? name.find(wanted) != std::string::npos : name == wanted) return i;
        }
    } catch (const std::exception& e) {
        ShowMessage(owner_, e.what(), kCaptionError);
    }
    return 0;
}

int TMapInfo::CreateLayersList(std::vector<std::string>& lst, const std::string& tabSel, TCrateLayersParamsSet params,
                               const std::vector<std::string>& filter)
{
    lst.clear();
    // The "(нет)" and Selection entries come first, so the answer counts them: with both present,
    // the first qualifying table has index 2. Selection is listed only when SelectionInfo(3) is
    // positive.
    if (params & Param(lpNone)) lst.push_back("(нет)");
    if ((params & Param(lpSelection)) && SelectionInfo(3).AsInteger > 0) lst.push_back("Selection");
    int selected = 0;
    const std::string wanted = Lower(tabSel);
    const int count = NumTables();
    for (int i = 1; i <= count; ++i) {
        const std::string name = TableInfo(std::int64_t(i), 1).AsString;
        const int type = TableInfo(std::int64_t(i), 3).AsInteger;
        const bool qualifies = ((params & Param(lpTable)) && type == 1) || ((params & Param(lpQuery)) && type == 2) ||
                               ((params & Param(lpMap)) && TableInfo(std::int64_t(i), 5).AsBoolean);
        // Names in filter are excluded by exact match; the last table whose lowered name equals
        // tabSel sets the answer, which stays 0 when none does.
        if (!qualifies || std::find(filter.begin(), filter.end(), name) != filter.end()) continue;
        lst.push_back(name);
        if (Lower(name) == wanted) selected = static_cast<int>(lst.size()) - 1;
    }
    return selected;
}

int TMapInfo::CreateFieldsList(std::vector<std::string>& lst, const std::string& tabName, bool isNone,
                               const std::string& fldSel)
{
    lst.clear();
    int selected = 0;
    const std::string wanted = Lower(fldSel);
    const int count = NumCols(tabName);
    for (int i = 1; i <= count; ++i) {
        const std::string name = ColumnInfo(tabName, std::int64_t(i), 1).AsString;
        lst.push_back(name);
        // A case-insensitive substring match where the last matching column wins; "(нет)" is
        // appended after the columns, so the indexes i - 1 stay valid.
        if (!wanted.empty() && Lower(name).find(wanted) != std::string::npos) selected = i - 1;
    }
    if (isNone) lst.push_back("(нет)");
    return selected;
}

void TMapInfo::SetNewProjection(const std::string& tname, const std::string& prj)
{
    // A table whose TableInfo code 5 answers false gets a map with the new projection directly.
    // Otherwise the table is saved with that projection into a copy, which is then written back
    // over the table's own file.
    if (!TableInfo(tname, 5).AsBoolean) {
        CreateMap(tname, prj);
        return;
    }
    // The interim copy lives in a private folder of its own, not in the shared temporary folder.
    os::TTempFolder folder("vardel-prj");
    const std::string temporary = (folder.Path() / "tmp_tab.tab").string();
    // The table's own path is read before it is closed, because it is needed to save back.
    const std::string own = TableInfo(tname, 19).AsString;
    CommitTable(tname, temporary, prj);
    // The original must be closed before its file is overwritten from the copy; the copy opens
    // under the name tmp_tab, taken from its file name, which the next two steps use.
    CloseTable(tname, ctRollback);
    OpenTable(temporary, 0, "");
    CommitTable("tmp_tab", own, "");
    CloseTable("tmp_tab", ctRollback);
    OpenTable(own, 0, "");
}

void TMapInfo::GetTableBoundsByObjects(const std::string& tname, double& minX, double& minY, double& maxX, double& maxY)
{
    // The coordinate system is set to the table's, so the bounds come out in its units.
    SetCoordSys("Table", tname);
    double* const targets[] = {&minX, &minY, &maxX, &maxY};
    // Codes 1 and 2 take the minimum and codes 3 and 4 the maximum of ObjectGeography over all
    // objects. Each result is written through targets into minX, minY, maxX and maxY in that
    // order, and each Select replaces tmp_bounds.
    for (int code = 1; code <= 4; ++code) {
        Exec(code <= 2 ? "Select Min(ObjectGeography(obj, %d)) From %s Into tmp_bounds NoSelect"
                       : "Select Max(ObjectGeography(obj, %d)) From %s Into tmp_bounds NoSelect",
             {I(code), tname});
        *targets[code - 1] = Eval("tmp_bounds.Col1").AsFloat;
    }
    if (FindTable("tmp_bounds")) CloseTable("tmp_bounds", ctRollback);
}

TEvalResult TMapInfo::CommandInfoFromStr(const std::string& miStr, int cmd)
{
    TEvalResult result;
    // cmd must lie from 1 to 8 and the text must start with MI:; otherwise the default result is
    // returned.
    if (cmd < 1 || cmd > 8 || miStr.rfind("MI:", 0) != 0 || !isConnect_) return result;
    std::string rest = miStr.substr(3);
    // Skips cmd - 1 comma-separated fields: for "MI:a,b,c" with cmd 2, rest goes from "a,b,c" to
    // "b,c" and the field is b. A cmd beyond the last field leaves the field empty.
    for (int skip = 1; skip < cmd; ++skip) {
        const auto comma = rest.find(',');
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    const std::string field = rest.substr(0, rest.find(','));
    try {
        // The field is evaluated on the engine directly, not through Eval, so a failure here is
        // shown but does not clear IsSuccess. AsInteger is then parsed as an integer rather than
        // rounded.
        const std::string text = app_->Eval(field);
        result = Answer(text);
        result.AsInteger = os::ParseNumber<int>(os::TrimView(text)).value_or(0);
    } catch (const std::exception& e) {
        ShowMessage(owner_, e.what(), kCaptionError);
        result = {};
    }
    return result;
}

void TMapInfo::CreateTextByFont(const std::string& r, const std::string& txt, const std::string& fnt, double oX,
                                double oY, double sc, TTextAlign hAlign, TTextAlign vAlign)
{
    // The height scales the font size by 0.048 and by sc; the width is that height times the
    // StrWidthK factor of the text for the font's name.
    const double h = StyleAttr(fnt, 3).AsInteger * 0.048 * sc;
    const double k = StrWidthK(txt, StyleAttr(fnt, 1).AsString);
    const double w = h * k;
    // The box is centred on the origin by default: with h 2 and w 6 at (10, 5), x runs from 7 to
    // 13 and y from 6 down to 4. taLeft gives x 10 to 16, and taTop gives y 5 down to 3.
    double x1 = oX - w / 2, x2 = oX + w / 2;
    if (hAlign == taLeft) x1 = oX, x2 = oX + w;
    if (hAlign == taRight) x1 = oX - w, x2 = oX;
    double y1 = oY + h / 2, y2 = oY - h / 2;
    if (vAlign == taTop) y1 = oY, y2 = oY - h;
    if (vAlign == taBottom) y1 = oY + h, y2 = oY;
    // The text object is created into the variable named by r.
    CreateText(iiVariable, r, txt, x1, y1, x2, y2, fnt, "");
}

void TMapInfo::ScaleWindow(int wnd, const std::string& lay)
{
    // With a layer name, the window zooms to that layer. Otherwise layers are scanned from the
    // last, skipping names that contain a parenthesis, and the first whose table answers positive
    // for TableInfo code 8 triggers Zoom Entire; if none qualifies, the view is left as it is.
    if (!lay.empty()) {
        SetMap(wnd, "Zoom Entire Layer " + lay);
        return;
    }
    const int count = MapperInfo(std::int64_t(wnd), 9).AsInteger;
    for (int i = count; i >= 1; --i) {
        const std::string name = LayerInfo(std::int64_t(wnd), std::int64_t(i), 1).AsString;
        if (name.find('(') != std::string::npos) continue;
        if (TableInfo(name, 8).AsInteger > 0) {
            SetMap(wnd, "Zoom Entire");
            return;
        }
    }
}

} // namespace vardel
