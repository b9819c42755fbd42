/*
 * Drives the tool window that lists and edits the print sheets of the sheet layer in the host's
 * front map window. Refresh finds that layer and the layer the sheets must cover, reloads the list
 * with one entry per sheet, and mirrors the map selection into the list's checks. Each button runs
 * its work through Action, which clears the wrapper's error latch and turns exceptions into a
 * message box. Sheets are laid in grids around groups of objects, or added, resized, renumbered,
 * moved and deleted one by one. UpdateTable names the layer changed while the window was active,
 * and TakeUpdate hands it out once the window is inactive.
 */
#include "mapinfo/f_papers.h"

#include "common/u_config.h"
#include "common/u_format.h"
#include "common/u_messages.h"
#include "common/u_windowkit.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/ListControls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace vardel {

namespace {

constexpr const char* kNoSheets = "Нет листов";
constexpr const char* kPlanSheets = "План_листы";
constexpr const char* kTmp = "q_tmp";
constexpr const char* kPartsQuery = "q_bld_prt";
constexpr const char* kCellQuery = "q_bld_pnt";
constexpr int kMenuUnselectAll = 304;
constexpr int kMenuSelectTool = 1701;
constexpr int kMenuAddSheetTool = 1200;
constexpr int kWindowTypeMapper = 1;

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::string Real(double value) { return FormatGeneral(value); }

} // namespace

// Tiles the extent with sheets. The first row and the first column use the first sheet's size, the
// others the regular size, each being paper centimetres times the scale. Rows go downward from y0
// while their top is above minY, and columns go rightward while their left edge is below maxX, so
// the last row and column may overhang the extent.
std::vector<TSheetCell> SheetGrid(double minX, double minY, double maxX, double maxY, const TPaperFormat& f)
{
    // A size or scale that is not positive would make a grid without end.
    if (!(f.Scale > 0) || !(f.FirstWidth > 0) || !(f.FirstHeight > 0) || !(f.Width > 0) || !(f.Height > 0))
        throw TError("Неправильное значение размера листа или масштаба.");
    const double fw = f.FirstWidth * f.Scale, fh = f.FirstHeight * f.Scale;
    const double w = f.Width * f.Scale, h = f.Height * f.Scale;
    const double kx = std::trunc((maxX - minX) / fw);
    const double ky = std::trunc((maxY - minY) / fh);
    // The grid is centred as if it had kx+1 columns and ky+1 rows of first size. For example,
    // scale 100 and sheets of 20 by 30 give fw 2000 and fh 3000. Over an extent 0..5000 by 0..4000
    // that makes kx 2 and ky 1, x0 -500 and y0 5000. The result is three columns from -500 to 5500
    // and two rows from -1000 to 5000: six cells.
    const double x0 = minX + ((maxX - minX) / 2 - (kx + 1) * fw / 2);
    const double y0 = maxY - ((maxY - minY) / 2 - (ky + 1) * fh / 2);
    std::vector<TSheetCell> cells;
    bool firstRow = true;
    for (double y = y0; y > minY;) {
        const double ch = firstRow ? fh : h;
        bool firstColumn = true;
        for (double x = x0; x < maxX;) {
            const double cw = firstColumn ? fw : w;
            cells.push_back({x, y - ch, x + cw, y});
            x += cw;
            firstColumn = false;
        }
        y -= ch;
        firstRow = false;
    }
    return cells;
}

// Fits the sheet into a square window of kSheetWindowSide, keeping the sheet's aspect, then
// derives the window scale and the picture's size and scale denominator.
TSheetPicture SheetPicture(double dx, double dy, double scale)
{
    if (!(dx > 0) || !(dy > 0)) throw TError("Лист без ширины или высоты не может быть выведен в рисунок.");
    TSheetPicture p;
    if (dx >= dy) {
        p.WindowWidth = kSheetWindowSide;
        p.WindowHeight = kSheetWindowSide * dy / dx;
    } else {
        p.WindowWidth = kSheetWindowSide * dx / dy;
        p.WindowHeight = kSheetWindowSide;
    }
    // d: paper centimetres of the window per centimetre of the picture
    const double d = scale > 0 ? p.WindowWidth / (dx / scale) : 1;
    // m is map units per window unit. It is the same along either side, because the window keeps
    // the sheet's aspect.
    const double m = dx > dy ? dx / p.WindowWidth : dy / p.WindowHeight;
    p.WindowScale = m;
    p.PictureWidth = p.WindowWidth / d;
    p.PictureHeight = p.WindowHeight / d;
    // For a positive scale m*d reduces to the scale, so the denominator is scale*100. With dx
    // 4000, dy 2000 and scale 100 the picture is 40 by 20 and the denominator is 10000. Without a
    // scale the picture takes the window's size.
    p.Denominator = m * d * 100;
    return p;
}

std::string PaperEntryText(int number, double widthCm, double heightCm, double scale)
{
    // The number is right-aligned in six characters so that sorting by text follows the number for
    // up to six digits. The scale is shown times 100 and rounded: scale 2.5 gives "1:250".
    std::string padded = std::to_string(number);
    if (padded.size() < 6) padded.insert(0, 6 - padded.size(), ' ');
    return FormatStr("%s. %0.1fx%0.1f; 1:%d",
                     {padded, widthCm, heightCm, static_cast<std::int64_t>(std::llround(scale * 100))});
}

bool IsSheetTable(const std::string& table)
{
    // Plan sheet tables match by prefix; the other three sheet tables match by exact name.
    return StartsWith(table, kPlanSheets) || table == "ОКС_листы" || table == "Геодезические_построения_листы" ||
           table == "Схема_расположения_листы";
}

// ---- the sheets window --------------------------------------------------------------------

TfmPapers::TfmPapers() : TDialogWindow("fmPapers", kNoSheets)
{
    ToolWindow = true;
    // Every tool button starts disabled. EnableButtons turns them on once Refresh has found a
    // sheet layer.
    auto button = [this](const char* name, const char* hint, std::function<void()> click) {
        auto& b = Add<ui::TButton>(name, "");
        b.Hint = hint;
        b.Enabled = false;
        b.OnClick = std::move(click);
    };
    button("sbCreate", "Создать листы", [this] { sbCreateClick(); });
    button("sbAdd", "Добавить лист", [this] { sbAddClick(); });
    button("sbDel", "Удалить лист", [this] { sbDelClick(); });
    button("sbConfig", "Настройка листа", [this] { sbConfigClick(); });
    button("sbLabel", "Подписи листов", [this] { sbLabelClick(); });
    button("sbArray", "Нумерация листов", [this] { sbArrayClick(); });
    button("sbU", "Сдвинуть вверх", [this] { MoveSheets(0, 1); });
    button("sbD", "Сдвинуть вниз", [this] { MoveSheets(0, -1); });
    button("sbL", "Сдвинуть влево", [this] { MoveSheets(-1, 0); });
    button("sbR", "Сдвинуть вправо", [this] { MoveSheets(1, 0); });
    Add<ui::TCheckList>("lbPapers").OnChange = [this] { lbPapersClick(); };
    // the tool buttons in a row above the list
    Bounds = {0, 0, 282, 400};
    int left = 4;
    for (const char* name : {"sbCreate", "sbAdd", "sbDel", "sbConfig", "sbLabel", "sbArray", "sbU", "sbD", "sbL", "sbR"}) {
        Get<ui::TButton>(name).Bounds = {left, 4, 25, 25};
        left += 27;
    }
    Get<ui::TCheckList>("lbPapers").Bounds = {4, 34, 274, 362};
    // Showing the window activates it; the host's map window taking the focus deactivates it, and from
    // then on UpdatePapers hands out the changed sheets.
    OnActivate = [this] { FormActivate(); };
    OnDeactivate = [this] { FormDeactivate(); };
    // Closing clears InForm, frees the wrapper so that later actions do nothing, and gives the
    // focus back to the owner.
    OnClose = [this] {
        InForm = false;
        if (MI) MI.reset();
        ui::Ui().Activate(Owner);
    };
}

ui::TCheckList& TfmPapers::List() { return Get<ui::TCheckList>("lbPapers"); }

std::vector<int> TfmPapers::SelectedRows()
{
    std::vector<int> rows;
    const auto& items = List().Items;
    // Checked items map to row IDs by position, and the loop stops at the end of the shorter list.
    for (size_t i = 0; i < items.size() && i < RowIDs.size(); ++i)
        if (items[i].Checked) rows.push_back(RowIDs[i]);
    return rows;
}

bool TfmPapers::IsPlanSheets() const { return StartsWith(ShtLayer, kPlanSheets); }

template <typename TBody>
void TfmPapers::Action(TBody&& body)
{
    // Without a wrapper, as after the window has closed, every action does nothing.
    if (!MI) return;
    // every action starts afresh: an earlier failure must not silence this one
    MI->ErrorState(false, "");
    try {
        body();
    } catch (const std::exception& e) {
        ShowMessage(Handle(), e.what(), kCaptionError);
    }
}

void TfmPapers::CloseQuery(const std::string& name)
{
    if (MI->FindTable(name)) MI->CloseTable(name, ctRollback);
}

void TfmPapers::FormActivate()
{
    InForm = true;
    Refresh();
}

std::string TfmPapers::TakeUpdate()
{
    // While the window is active, its own actions keep UpdateTable. Once the window is inactive,
    // the changed table is handed out and Refresh clears it, so each change is handed out only
    // once.
    if (InForm) return {};
    std::string changed = UpdateTable;
    Refresh();
    return changed;
}

void TfmPapers::Refresh()
{
    Action([this] {
        // Refresh clears the pending change itself. Actions that changed the layer save
        // UpdateTable around their Refresh call and set it again afterwards.
        UpdateTable.clear();
        WinID = 0;
        ShtLayer.clear();
        MainLayer = "ОКС";
        // ОКС_части replaces ОКС as the layer to cover when it is open and passes the TableInfo
        // test; a plan sheet layer found below can override both.
        if (MI->FindTable("ОКС_части") && MI->TableInfo("ОКС_части", 8).AsInteger > 0) MainLayer = "ОКС_части";

        if (MI->NumWindows() > 0) {
            WinID = MI->FrontWindow();
            if (WinID > 0 && MI->WindowInfo(static_cast<std::int64_t>(WinID), 3).AsInteger == kWindowTypeMapper) {
                const int layers = MI->MapperInfo(static_cast<std::int64_t>(WinID), 9).AsInteger;
                // The first sheet table found in the front mapper's layer order becomes the sheet
                // layer; any later sheet layers are ignored.
                for (int i = 1; i <= layers && MI->IsSuccess; ++i) {
                    const std::string name =
                        MI->LayerInfo(static_cast<std::int64_t>(WinID), static_cast<std::int64_t>(i), 1).AsString;
                    if (!IsSheetTable(name)) continue;
                    ShtLayer = name;
                    if (StartsWith(name, kPlanSheets)) {
                        // A layer "План_листы<suffix>" pairs with the table "План<suffix>", which
                        // becomes the layer to cover when it is open and passes the same test.
                        const std::string plan = "План" + name.substr(std::string(kPlanSheets).size());
                        if (MI->FindTable(plan) && MI->TableInfo(plan, 8).AsInteger > 0) MainLayer = plan;
                    }
                    break;
                }
            }
        }

        auto& list = List();
        list.Items.clear();
        RowIDs.clear();
        Caption = ShtLayer.empty() ? kNoSheets : ShtLayer;
        if (!ShtLayer.empty()) {
            // sizes are read in the sheet table's own units
            MI->SetCoordSys("Table", ShtLayer);
            std::vector<std::pair<std::string, int>> entries;
            MI->Fetch(ShtLayer, fdFirst);
            while (MI->IsSuccess && !MI->EOT(ShtLayer)) {
                const std::string t = ShtLayer;
                const int number = MI->Eval(t + ".Номер_листа").AsInteger;
                const double scale = MI->Eval(t + ".Масштаб").AsFloat;
                double w = 0, h = 0;
                // A sheet without a scale or without an object is listed with zero width and
                // height.
                if (scale != 0 && !MI->Eval("Str$(" + t + ".obj)").AsString.empty()) {
                    // Dividing the object's extent by the sheet's scale gives back the paper size,
                    // because InsertSheet multiplied the paper size by that scale: an extent 2100
                    // wide at scale 100 lists as 21.0.
                    w = (MI->ObjectGeography(t + ".obj", 3).AsFloat - MI->ObjectGeography(t + ".obj", 1).AsFloat) /
                        scale;
                    h = (MI->ObjectGeography(t + ".obj", 4).AsFloat - MI->ObjectGeography(t + ".obj", 2).AsFloat) /
                        scale;
                }
                entries.emplace_back(PaperEntryText(number, w, h, scale), MI->RowID(t));
                MI->Fetch(t, fdNext);
            }
            // Text order is number order because the numbers are padded with spaces; entries with
            // equal text keep their fetch order.
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [text, row] : entries) {
                list.AddItem(text);
                RowIDs.push_back(row);
            }

            // entries of the sheets selected on the map are selected in the list
            if (MI->SelectionInfo(3).AsInteger > 0 && MI->SelectionInfo(1).AsString == ShtLayer) {
                MI->Exec("Select * From %s Into %s NoSelect", {std::string("Selection"), std::string(kTmp)});
                std::vector<int> numbers;
                MI->Fetch(kTmp, fdFirst);
                while (MI->IsSuccess && !MI->EOT(kTmp)) {
                    numbers.push_back(MI->Eval(std::string(kTmp) + ".Номер_листа").AsInteger);
                    MI->Fetch(kTmp, fdNext);
                }
                for (auto& item : list.Items) {
                    // The sheet number is read back from the entry text before its first dot. The
                    // checks therefore match by number, and every entry that shares a selected
                    // number is checked.
                    const int number = std::atoi(os::Trim(item.Text.substr(0, item.Text.find('.'))).c_str());
                    item.Checked = std::find(numbers.begin(), numbers.end(), number) != numbers.end();
                }
                CloseQuery(kTmp);
            }
        }
        EnableButtons();
    });
}

void TfmPapers::EnableButtons()
{
    // Laying, adding, labelling and numbering need only a mapper with a sheet layer; configuring,
    // deleting and moving also need at least one checked entry.
    const bool sheets = WinID > 0 && !ShtLayer.empty();
    const bool selected = sheets && !SelectedRows().empty();
    for (const char* name : {"sbCreate", "sbAdd", "sbLabel", "sbArray"}) Get<ui::TButton>(name).Enabled = sheets;
    for (const char* name : {"sbConfig", "sbDel", "sbU", "sbD", "sbL", "sbR"})
        Get<ui::TButton>(name).Enabled = selected;
}

void TfmPapers::lbPapersClick()
{
    Action([this] {
        const auto rows = SelectedRows();
        if (rows.empty()) {
            // With nothing checked, the map selection is dropped through kMenuUnselectAll;
            // otherwise the checked rows become the map selection.
            MI->RunMenuCommand(kMenuUnselectAll);
        } else {
            std::string list;
            for (const int row : rows) list += (list.empty() ? "" : ",") + std::to_string(row);
            MI->Exec("Select * From %s Where RowID in (%s)", {ShtLayer, list});
        }
        EnableButtons();
    });
}

void TfmPapers::InsertSheet(int number, double cx, double cy, double widthCm, double heightCm, double scale, int rowId)
{
    TMIVariable rect(*MI);
    // The rectangle is centred on (cx, cy) with the paper sizes times the scale: 21 by 29.7 at
    // scale 100 spans 2100 by 2970. A positive rowId rewrites that row; otherwise a new row is
    // added.
    const double hw = widthCm / 2 * scale, hh = heightCm / 2 * scale;
    MI->CreateRect(iiVariable, rect.Name(), cx - hw, cy - hh, cx + hw, cy + hh, kSheetStyle);
    const std::vector<std::string> fields {"Номер_листа", "Масштаб", "obj"};
    const std::vector<std::string> values {std::to_string(number), Real(scale), rect.Name()};
    if (rowId > 0) MI->Update(ShtLayer, fields, values, rowId);
    else MI->Insert(ShtLayer, fields, values);
}

bool TfmPapers::LayerHasObjects(const std::string& table)
{
    // The table's objects are gathered in a temporary query, which is closed again before the
    // answer is given.
    MI->Exec("Select * From %s Where obj Into %s NoSelect", {table, std::string(kPartsQuery)});
    const bool any = MI->TableInfo(std::string(kPartsQuery), 8).AsInteger > 0;
    CloseQuery(kPartsQuery);
    return any;
}

bool TfmPapers::BoundsOfWindow(double& minX, double& minY, double& maxX, double& maxY)
{
    // start from the limits of the coordinate system turned inside out: any object narrows them
    minX = MI->TableInfo(ShtLayer, 27).AsFloat;
    minY = MI->TableInfo(ShtLayer, 28).AsFloat;
    maxX = MI->TableInfo(ShtLayer, 25).AsFloat;
    maxY = MI->TableInfo(ShtLayer, 26).AsFloat;
    bool any = false;
    const std::int64_t win = WinID;
    const int layers = MI->MapperInfo(win, 9).AsInteger;
    // Only layers other than the sheet layer that pass the three LayerInfo tests are measured.
    // Each such layer's query extent widens the box.
    for (int i = 1; i <= layers && MI->IsSuccess; ++i) {
        const std::int64_t layer = i;
        const std::string name = MI->LayerInfo(win, layer, 1).AsString;
        if (name == ShtLayer || MI->LayerInfo(win, layer, 24).AsInteger != 0 ||
            MI->LayerInfo(win, layer, 9).AsInteger == 0 || !MI->LayerInfo(win, layer, 3).AsBoolean)
            continue;
        MI->Exec("Select * From %s Where obj Order By Col1 Desc Into %s NoSelect", {name, std::string(kPartsQuery)});
        const std::string q = kPartsQuery;
        if (MI->IsSuccess && MI->TableInfo(q, 8).AsInteger > 0) {
            const double x1 = MI->TableInfo(q, 20).AsFloat, y1 = MI->TableInfo(q, 21).AsFloat;
            const double x2 = MI->TableInfo(q, 22).AsFloat, y2 = MI->TableInfo(q, 23).AsFloat;
            // The first measured layer replaces the start values outright, so the min and max that
            // follow only widen from there.
            if (!any) minX = x1, minY = y1, maxX = x2, maxY = y2;
            minX = std::min(minX, x1), minY = std::min(minY, y1), maxX = std::max(maxX, x2), maxY = std::max(maxY, y2);
            any = true;
        }
        CloseQuery(kPartsQuery);
    }
    // False when no layer was measured or a statement failed; sbCreateClick then deletes nothing.
    return any && MI->IsSuccess;
}

void TfmPapers::sbCreateClick()
{
    Action([this] {
        if (ShtLayer.empty()) return;
        MI->SetCoordSys("Table", ShtLayer);
        double minX, minY, maxX, maxY;
        // nothing is deleted unless the objects the sheets must cover are there
        if (!BoundsOfWindow(minX, minY, maxX, maxY) || !LayerHasObjects(MainLayer)) {
            // The message is shown only when the statements succeeded, so a failed statement is
            // not followed by this message as well.
            if (MI->IsSuccess)
                ShowMessage(Handle(), "Нет объектов карты доступных для построения листов.", kCaptionError);
            return;
        }
        TPaperFormat format;
        MI->Exec("Select Max(Масштаб) From %s Into %s NoSelect", {ShtLayer, std::string(kTmp)});
        // The proposed scale is the largest scale among the existing sheets. With none, it is the
        // larger extent side over 15, rounded: 3000 map units give 200. If that rounds to 0, plan
        // sheets get 1 and the others get 5.
        format.Scale = MI->Eval(std::string(kTmp) + ".Col1").AsFloat;
        CloseQuery(kTmp);
        if (!MI->IsSuccess) return;
        if (format.Scale <= 0) format.Scale = std::round(std::max(maxX - minX, maxY - minY) / 15);
        if (format.Scale <= 0) format.Scale = IsPlanSheets() ? 1 : 5;
        if (!PaperSettingsDialog(Handle(), AppPath, 1, ShtLayer, false, format, WinScale)) return;

        // Delete with row 0 runs only after the dialog is confirmed and before the new sheets are
        // laid.
        MI->Delete(ShtLayer, 0);
        LaySheets(format);
        UpdateTable = ShtLayer;
        const std::string changed = UpdateTable;
        Refresh();
        UpdateTable = changed;
    });
}

void TfmPapers::LaySheets(const TPaperFormat& format)
{
    const double s = format.Scale;
    // The buffer reaches half the larger sheet side beyond the objects, so objects lying closer
    // together than that side fall into one buffer polygon and share a grid.
    const double w = std::max(format.FirstWidth, format.Width) * s;
    const double h = std::max(format.FirstHeight, format.Height) * s;
    TMIVariable cover(*MI);
    MI->Exec("Create Object As Buffer From %s Into Variable %s Width %f Units \"m\" Resolution 4",
             {MainLayer, cover.Name(), std::max(w, h) / 2});
    const int polygons = MI->ObjectInfo(cover.Name(), 21).AsInteger;
    int number = 1;
    TMIVariable part(*MI);
    TMIVariable cell(*MI);
    // Each buffer polygon groups the objects lying within it. That group's query extent is tiled,
    // only cells that intersect an object of the layer get a sheet, and the numbering runs on
    // across all groups.
    for (int i = 1; i <= polygons && MI->IsSuccess; ++i) {
        MI->ExtractNodes(part.Name(), cover.Name(), i, 1, 1, true);
        MI->Exec("Select * From %s Where obj within %s Into %s NoSelect",
                 {MainLayer, part.Name(), std::string(kPartsQuery)});
        const std::string q = kPartsQuery;
        if (!MI->IsSuccess || MI->TableInfo(q, 8).AsInteger == 0) {
            CloseQuery(kPartsQuery);
            continue;
        }
        const double minX = MI->TableInfo(q, 20).AsFloat, minY = MI->TableInfo(q, 21).AsFloat;
        const double maxX = MI->TableInfo(q, 22).AsFloat, maxY = MI->TableInfo(q, 23).AsFloat;
        CloseQuery(kPartsQuery);
        for (const TSheetCell& c : SheetGrid(minX, minY, maxX, maxY, format)) {
            if (!MI->IsSuccess) break;
            MI->CreateRect(iiVariable, cell.Name(), c.MinX, c.MaxY, c.MaxX, c.MinY, kSheetStyle);
            MI->Exec("Select * From %s Where obj Intersects %s Into %s NoSelect",
                     {MainLayer, cell.Name(), std::string(kCellQuery)});
            if (MI->TableInfo(std::string(kCellQuery), 8).AsInteger > 0)
                InsertSheet(number++, (c.MinX + c.MaxX) / 2, (c.MinY + c.MaxY) / 2, (c.MaxX - c.MinX) / s,
                            (c.MaxY - c.MinY) / s, s, 0);
            CloseQuery(kCellQuery);
        }
    }
}

void TfmPapers::sbAddClick()
{
    Action([this] {
        if (ShtLayer.empty()) return;
        MI->SetCoordSys("Table", ShtLayer);
        // This only starts the host's add-sheet tool. AddPaper places the sheet at the point it is
        // given.
        MI->RunMenuCommandID(kMenuAddSheetTool);
    });
}

void TfmPapers::AddPaper(double x, double y)
{
    Action([&] {
        // With no sheet layer, or when the front window is not the one the list was built for, the
        // call only switches back to the select tool, after clearing the latch so that the switch
        // still runs.
        if (ShtLayer.empty() || MI->FrontWindow() != WinID) {
            MI->ErrorState(false, "");
            MI->RunMenuCommand(kMenuSelectTool);
            return;
        }
        TPaperFormat format;
        // A new sheet takes the scale of the last row, or 5 when there is none, and the number one
        // above the largest number found.
        format.Scale = 5;
        if (MI->TableInfo(ShtLayer, 8).AsInteger > 0) {
            MI->Fetch(ShtLayer, fdLast);
            format.Scale = MI->Eval(ShtLayer + ".Масштаб").AsFloat;
        }
        MI->Exec("Select Max(Номер_листа) From %s Into %s NoSelect", {ShtLayer, std::string(kTmp)});
        format.Number = MI->Eval(std::string(kTmp) + ".Col1").AsInteger + 1;
        CloseQuery(kTmp);
        if (!MI->IsSuccess) return;
        if (!PaperSettingsDialog(Handle(), AppPath, 2, ShtLayer, true, format, WinScale)) return;
        MI->SetCoordSys("Table", ShtLayer);
        InsertSheet(format.Number, x, y, format.Width, format.Height, format.Scale, 0);
        Refresh();
        // Set after Refresh, which would otherwise clear it.
        UpdateTable = ShtLayer;
    });
}

void TfmPapers::sbConfigClick()
{
    Action([this] {
        const auto rows = SelectedRows();
        if (rows.empty() || ShtLayer.empty()) return;
        MI->SetCoordSys("Table", ShtLayer);
        const std::string t = ShtLayer;
        TPaperFormat format;
        // The settings start from the first checked sheet: its number, its scale, and its paper
        // size rounded to 0.1, which fills both the first and the regular size.
        MI->Fetch(t, fdRec, rows.front());
        format.Number = MI->Eval(t + ".Номер_листа").AsInteger;
        format.Scale = MI->Eval(t + ".Масштаб").AsFloat;
        if (format.Scale > 0 && !MI->Eval("Str$(" + t + ".obj)").AsString.empty()) {
            const double dx = MI->ObjectGeography(t + ".obj", 3).AsFloat - MI->ObjectGeography(t + ".obj", 1).AsFloat;
            const double dy = MI->ObjectGeography(t + ".obj", 4).AsFloat - MI->ObjectGeography(t + ".obj", 2).AsFloat;
            format.Width = format.FirstWidth = MI->RoundMI(dx / format.Scale, "0.1");
            format.Height = format.FirstHeight = MI->RoundMI(dy / format.Scale, "0.1");
        }
        if (!MI->IsSuccess) return;
        // With several sheets checked, each keeps its own number; a single sheet takes the number
        // from the dialog.
        const bool one = rows.size() == 1;
        if (!PaperSettingsDialog(Handle(), AppPath, 2, ShtLayer, one, format, WinScale)) return;
        for (const int row : rows) {
            if (!MI->IsSuccess) break;
            MI->Exec("Select * From %s Where RowID = %d Into %s NoSelect",
                     {ShtLayer, static_cast<std::int64_t>(row), std::string(kTmp)});
            // Each sheet is rebuilt in place around its old centroid, with the new size and scale.
            const double cx = MI->CentroidX(std::string(kTmp) + ".obj");
            const double cy = MI->CentroidY(std::string(kTmp) + ".obj");
            const int number = one ? format.Number : MI->Eval(std::string(kTmp) + ".Номер_листа").AsInteger;
            CloseQuery(kTmp);
            InsertSheet(number, cx, cy, format.Width, format.Height, format.Scale, row);
        }
        UpdateTable = ShtLayer;
        const std::string changed = UpdateTable;
        Refresh();
        UpdateTable = changed;
    });
}

void TfmPapers::sbArrayClick()
{
    Action([this] {
        if (ShtLayer.empty()) return;
        const bool selection = MI->SelectionInfo(3).AsInteger > 0 && MI->SelectionInfo(1).AsString == ShtLayer;
        int start = 1;
        // The dialog opens with mode 1, numbering the map selection, only when that selection lies
        // in the sheet layer; any other mode numbers the whole layer.
        int mode = selection ? 1 : -1;
        if (!PapersNumberDialog(Handle(), start, mode, WinScale)) return;
        const std::string source = mode == 1 ? std::string("Selection") : ShtLayer;
        // the rows of the source in fetch order, numbered one after another
        const int count = MI->TableInfo(source, 8).AsInteger;
        // Rows 1 to count of the source get start, start+1 and so on: start 5 over three rows
        // gives 5, 6 and 7.
        for (int row = 1; row <= count && MI->IsSuccess; ++row)
            MI->Update(source, {"Номер_листа"}, {std::to_string(start + row - 1)}, row);
        Refresh();
        UpdateTable = ShtLayer;
    });
}

void TfmPapers::MoveSheets(int dx, int dy)
{
    // Each checked sheet moves by its own scale, which is one paper centimetre: at scale 100 a
    // click moves it 100 map units.
    Action([&] {
        if (ShtLayer.empty()) return;
        MI->SetCoordSys("Table", ShtLayer);
        TMIVariable sheet(*MI);
        for (const int row : SelectedRows()) {
            if (!MI->IsSuccess) break;
            MI->Fetch(ShtLayer, fdRec, row);
            const double step = MI->Eval(ShtLayer + ".Масштаб").AsFloat;
            MI->Exec("%s = %s.obj", {sheet.Name(), ShtLayer});
            double box[4];
            for (int code = 1; code <= 4; ++code) box[code - 1] = MI->ObjectGeography(sheet.Name(), code).AsFloat;
            const double shift[4] = {dx * step, dy * step, dx * step, dy * step};
            // the far corner first, so that the rectangle never turns inside out
            const int order[4] = {dx > 0 || dy > 0 ? 3 : 1, dx > 0 || dy > 0 ? 4 : 2, dx > 0 || dy > 0 ? 1 : 3,
                                  dx > 0 || dy > 0 ? 2 : 4};
            for (const int code : order)
                if (shift[code - 1] != 0) MI->AlterObjectGeography(sheet.Name(), code, box[code - 1] + shift[code - 1]);
            MI->Update(ShtLayer, {"obj"}, {sheet.Name()}, row);
        }
    });
}

void TfmPapers::sbLabelClick()
{
    Action([this] {
        if (ShtLayer.empty() || WinID == 0) return;
        // The label state is read for the sheet layer by its quoted name. Labels that are on are
        // switched off; otherwise centred labels showing Номер_листа are switched on.
        const bool on = MI->LayerInfo(static_cast<std::int64_t>(WinID), TMapInfo::QuotedStr(ShtLayer), 28).AsBoolean;
        if (!MI->IsSuccess) return;
        if (on)
            MI->SetMap(WinID, FormatStr("Layer %s Label  Auto Off", {ShtLayer}));
        else
            MI->SetMap(WinID, FormatStr("Layer %s Label Position Center Font(\"Arial Cyr\",257,12,12632256,16777215) "
                                        "With Номер_листа Overlap On Auto On",
                                        {ShtLayer}));
    });
}

void TfmPapers::sbDelClick()
{
    Action([this] {
        const auto rows = SelectedRows();
        if (rows.empty() || ShtLayer.empty()) return;
        if (ShowMessage(Handle(), "Удалить выбранные листы?", kCaptionWarning, ui::TMsgButtons::mbYesNo) !=
            ui::TMsgAnswer::maYes)
            return;
        // the sheets picked in this list, whatever has been selected on the map since
        for (const int row : rows) MI->Delete(ShtLayer, row);
        // Saved before Refresh, which clears UpdateTable and may choose another sheet layer.
        const std::string changed = ShtLayer;
        Refresh();
        UpdateTable = changed;
    });
}

} // namespace vardel
