/*
 * Manages a project's floor plans and drawings stored in the project database, with a map window
 * for each plan. TfmPlans opens the project and reference databases each time it is shown. It
 * loads every Plans row with its first file and filters that list in memory. Its buttons open
 * TfmPlanEdit through EditPlan, and that form's file buttons open TfmPlanFile through
 * EditPlanFile, which calls AddPlanFile. MovePlanFile and DeletePlanFile keep each plan's Nn
 * numbers as 1..n. ShowPlanWindow opens or creates the plan's two tables before it builds the map
 * window.
 */
#include "mapinfo/f_plans.h"

#include "common/u_config.h"
#include "common/u_format.h"
#include "common/u_lookups.h"
#include "common/u_messages.h"
#include "common/u_windowkit.h"
#include "mapinfo/u_projectwindows.h"
#include "platform/os/Error.h"
#include "platform/os/Process.h"
#include "platform/os/Text.h"
#include "platform/ui/ListControls.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <optional>
#include <filesystem>

namespace vardel {

namespace fs = std::filesystem;

namespace {

// Rule colours field labels with these: green when the field is filled or acceptable, maroon when
// it is not.
constexpr std::uint32_t kGreen = 0x008000;
constexpr std::uint32_t kMaroon = 0x800000;
// Metadata key read from the ОКС table in ShowPlanWindow. kDefaultVersion is used when the key
// reads back empty, and the result goes to CreateTab.
constexpr const char* kVersionKey = "\\Tarmos\\Version";
constexpr const char* kDefaultVersion = "1.0";

// Trims, then parses; any text that is not an int gives 0, including an empty cell. Callers treat
// 0 as "no row", e.g. " 12 " gives 12 and "" gives 0, so FileButton returns early.
int ToInt(const std::string& text) { return os::ParseNumber<int>(os::TrimView(text)).value_or(0); }

// Answers true only when both paths resolve to the same existing object. It is false when either
// is missing or cannot be checked, so a target that does not exist yet never counts as the same.
bool SameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// The key of the plan's files in their order.
std::vector<int> PlanFileIds(db::TDatabase& con, int planId)
{
    std::vector<int> ids;
    // Ordering by Nn and then ID gives rows with equal Nn a fixed order, so Renumber can still
    // give them distinct numbers.
    for (const auto& row : QueryRows(con, "Select ID From PlansAppliedFiles Where Plan_ID = :Plan_ID Order By Nn, ID",
                                     {{"Plan_ID", db::TValue(planId)}}))
        ids.push_back(ToInt(row[0]));
    return ids;
}

// Writes 1..n into Nn following the vector's order, e.g. ids {7, 3, 9} get Nn 1, 2, 3. Both
// callers run it inside a TTransaction and commit afterwards.
void Renumber(db::TDatabase& con, const std::vector<int>& ids)
{
    for (size_t i = 0; i < ids.size(); ++i)
        con.Execute("Update PlansAppliedFiles Set Nn = :Nn Where ID = :ID",
                    {{"Nn", db::TValue(static_cast<int>(i + 1))}, {"ID", db::TValue(ids[i])}});
}

} // namespace

// ShowPlanWindow opens these tables, or creates them, as prjPath + name + ".tab".
std::string PlanTableName(int planId) { return "План_" + std::to_string(planId); }
std::string PlanSheetsTableName(int planId) { return "План_листы_" + std::to_string(planId); }

// ---- the plan's map window ------------------------------------------------------------------

int ShowPlanWindow(TMapInfo& mi, const std::string& prjPath, int planId, const std::string& planName)
{
    // the exact title: "План этажа_1" must not find "План этажа_10"
    if (const int open = mi.FindWindow(planName, false); open > 0) {
        // An already open window is only brought to the front; its tables are not reopened.
        mi.SetWindow(open, "Front");
        return open;
    }
    // The value TableInfo gives for ОКС with 29. It is passed to CreateTab for each new table and
    // appended to the final Set Map Window statement.
    const std::string c = mi.TableInfo(std::string("ОКС"), 29).AsString;
    std::string version = mi.GetMetadata("ОКС", kVersionKey);
    if (version.empty()) version = kDefaultVersion;
    const std::string plan = PlanTableName(planId), sheets = PlanSheetsTableName(planId);
    // For each of the two tables: skip it when already open, open the existing .tab under its own
    // name, otherwise create it.
    for (const std::string& table : {plan, sheets}) {
        if (mi.FindTable(table)) continue;
        std::error_code ec;
        // An error while checking existence is kept in ec and counts as "missing", so that case
        // goes to CreateTab.
        if (fs::exists(fs::path(prjPath + table + ".tab"), ec)) mi.OpenTable(prjPath + table + ".tab", 0, table);
        else CreateTab(mi, prjPath, table, c, version);
    }
    // ShowMapWindow clears the wrapper's error state before calling, so a failed open or create
    // here stops before any window is made.
    if (!mi.IsSuccess) return 0;
    // Layers in this order: ОКС_части, ОКС, the plan table, the sheets table. The window is placed
    // at 0,0 with width 18 and height 16.
    const int win = mi.MapFrom(FormatStr("%s,%s,%s,%s", {std::string("ОКС_части"), std::string("ОКС"), plan, sheets}),
                               FormatStr("Position (0, 0) Width %d Height %d", {std::int64_t(18), std::int64_t(16)}));
    if (!mi.IsSuccess || win == 0) return 0;
    // The title is exactly planName, which lets the FindWindow call above find this window on the
    // next call.
    mi.SetWindow(win, "Title " + TMapInfo::QuotedStr(planName) + " Printer Default Snap Mode On");
    // One label template serves both contour layers. Only the plan layer is made editable.
    const char* contour = "Layer %s Label Line None Font(\"Times new Roman CYR\", 0, 10, 0) Position Center With "
                          "Номер_контура Overlap On Auto On Visibility On";
    mi.SetMap(win, "Display Position Area Units \"sq m\"  Distance Units \"m\" Redraw On",
              {FormatStr(contour, {std::string("ОКС_части")}), FormatStr(contour, {std::string("ОКС")}),
               FormatStr("Layer %s Editable On", {plan})});
    SetOksWindowStyle(mi, win);
    // The window is scaled to the sheets table when its TableInfo value for 8 is positive;
    // otherwise default scaling is used.
    if (mi.TableInfo(sheets, 8).AsInteger > 0) mi.ScaleWindow(win, sheets);
    else mi.ScaleWindow(win);
    mi.Exec("Set Map Window %d %s", {std::int64_t(win), c});
    // Any failure of the last steps also answers 0 rather than the window.
    return mi.IsSuccess ? win : 0;
}

// ---- files of a plan ---------------------------------------------------------------------------

int AddPlanFile(db::TDatabase& con, const std::string& prjPath, int planId, const std::string& source,
                const std::string& name, int scale, TPlanFileAction action, ui::TWindowHandle owner)
{
    // Only the trimmed name is checked and used; the untrimmed name appears only in the error
    // text.
    const std::string typed = os::Trim(name);
    // the typed name stands in a path inside the project folder and must stay there
    if (typed.empty() || typed == "." || typed == ".." || typed.find_first_of("/\\:") != std::string::npos)
        throw TError("Недопустимое имя файла: \"" + name + "\".");
    // The stored name is the typed name plus the source's extension without its dot, e.g. source
    // "a.jpg" named "Этаж 1" gives "Этаж 1.jpg". A source without an extension gives "Этаж 1.".
    const fs::path from(source);
    std::string extension = from.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    const std::string fileName = FormatStr("%s.%s", {typed, extension});
    const fs::path target = fs::path(prjPath) / fileName;
    std::error_code ec;
    // Nothing is moved when the source already is the target file. Because SameFolder is false for
    // a missing target, a new target always takes this path.
    if (action == faMove && !SameFolder(from, target)) {
        if (fs::exists(target, ec)) {
            // Answering No returns 0 before any file or row is touched.
            if (ShowMessage(owner,
                            "Файл \"" + fileName + "\" уже есть в папке проекта.\r\nЗаменить его перенесенным файлом?",
                            kCaptionWarning, ui::TMsgButtons::mbYesNo) != ui::TMsgAnswer::maYes)
                return 0;
        }
        // A rename is tried first; any error from it, not only a different file system, falls back
        // to copy and remove.
        fs::rename(from, target, ec);
        if (ec) {
            // another file system: copy, then remove the original
            ec.clear();
            fs::copy_file(from, target, fs::copy_options::overwrite_existing, ec);
            // The source is removed only after the copy succeeded, so a failed copy leaves the
            // original in place.
            if (!ec) fs::remove(from, ec);
        }
        // A throw here happens before the insert, so no row is registered for a file that did not
        // arrive.
        if (ec) throw TError("Не удалось перенести файл \"" + source + "\" в папку проекта: " + ec.message());
    } else if (action == faCopy && !SameFolder(from, target)) {
        // A copy overwrites an existing file of that name without asking, unlike a move. With
        // faNone no file work is done and the row is registered with fileName as is.
        fs::copy_file(from, target, fs::copy_options::overwrite_existing, ec);
        if (ec) throw TError("Не удалось скопировать файл \"" + source + "\" в папку проекта: " + ec.message());
    }
    // Max of no rows is Null: the first file is number 1
    const db::TValue max = con.Scalar("Select Max(Nn) From PlansAppliedFiles Where Plan_ID=:Plan_ID",
                                      {{"Plan_ID", db::TValue(planId)}});
    // The new file goes last, e.g. Max(Nn) 3 gives 4 and no rows gives 1.
    const int nn = (max.IsNull() ? 0 : static_cast<int>(max.AsInteger())) + 1;
    // Answers the inserted row's key, which callers use to make that row current.
    return static_cast<int>(con.ExecuteInsert(
        "Insert Into PlansAppliedFiles(Plan_ID, Nn, Filename, Scale) Values(:Plan_ID, :Nn, :Filename, :Scale)",
        {{"Plan_ID", db::TValue(planId)},
         {"Nn", db::TValue(nn)},
         {"Filename", db::TValue(fileName)},
         {"Scale", db::TValue(scale)}}));
}

// Reads the plan's current order, swaps the file with its neighbour and rewrites every Nn. E.g.
// ids {4, 7, 9} with fileId 9 and step -1 become {4, 9, 7} with Nn 1, 2, 3.
void MovePlanFile(db::TDatabase& con, int planId, int fileId, int step)
{
    std::vector<int> ids = PlanFileIds(con, planId);
    const auto at = std::find(ids.begin(), ids.end(), fileId);
    // A file not in this plan writes nothing.
    if (at == ids.end()) return;
    const auto index = at - ids.begin();
    const auto other = index + step;
    // Moving the first file up or the last one down leaves the order as it is.
    if (other < 0 || other >= static_cast<std::ptrdiff_t>(ids.size())) return;
    std::swap(ids[static_cast<size_t>(index)], ids[static_cast<size_t>(other)]);
    // The transaction makes all renumbering updates commit together.
    db::TTransaction transaction(con);
    Renumber(con, ids);
    transaction.Commit();
}

// The Plan_ID condition means a fileId from another plan deletes nothing, though the renumbering
// still runs.
void DeletePlanFile(db::TDatabase& con, int planId, int fileId)
{
    db::TTransaction transaction(con);
    con.Execute("Delete From PlansAppliedFiles Where ID = :ID And Plan_ID = :Plan_ID",
                {{"ID", db::TValue(fileId)}, {"Plan_ID", db::TValue(planId)}});
    // The ids are read after the delete inside the same transaction, so the gap closes, e.g. Nn 1,
    // 2, 3 with 2 deleted become 1, 2.
    Renumber(con, PlanFileIds(con, planId));
    transaction.Commit();
}

// ---- rows for grids ----------------------------------------------------------------------------

std::string TRowsSource::Cell(int row, std::string_view field) const
{
    // Field names match case-insensitively. An unknown field, a row out of range (including
    // Current -1) or a short row all give "".
    const auto column =
        std::find_if(Fields.begin(), Fields.end(), [&](const std::string& f) { return os::SameText(f, field); });
    if (column == Fields.end() || row < 0 || row >= RowCount()) return {};
    const auto& values = Rows[static_cast<size_t>(row)];
    const auto index = static_cast<size_t>(column - Fields.begin());
    return index < values.size() ? values[index] : std::string();
}

// Empty when Current is -1, since Cell rejects negative rows.
std::string TRowsSource::Value(std::string_view field) const { return Cell(Current, field); }

// The first matching row becomes current; when none matches, Current is left as it was.
bool TRowsSource::Locate(std::string_view field, const std::string& value)
{
    for (int row = 0; row < RowCount(); ++row)
        if (Cell(row, field) == value) {
            Current = row;
            return true;
        }
    return false;
}

// ---- the file editor ---------------------------------------------------------------------------

namespace {

// Modal dialog that names one picked file and registers it through AddPlanFile; EditPlanFile reads
// FileId after OK.
class TfmPlanFile : public ui::TForm {
public:
    TfmPlanFile(db::TDatabase& con, const std::string& prjPath, int planId, const std::string& picked, int winScale)
        : ui::TForm("fmPlanFile", "Добавление файла плана или чертежа"), con_(con), prjPath_(prjPath), planId_(planId),
          picked_(picked)
    {
        Resizable = false;
        Add<ui::TLabel>("lbName", "Имя файла");
        auto& name = Add<ui::TEdit>("edName");
        Add<ui::TLabel>("lbScale", "Масштаб 1:");
        auto& scale = Add<ui::TEdit>("edScale");
        auto& action = Add<ui::TRadioGroup>("rgAction",
                                            std::vector<std::string> {"Перенести файл в папку проекта",
                                                                      "Скопировать файл в папку проекта",
                                                                      "Ничего не делать (файл есть в папке проета)"});
        action.Caption = " Файл находится за пределами папки проекта ";
        action.SetItemIndex(0);
        // The move/copy choice is shown only when the picked file's folder is not the project
        // folder. While hidden, bbOkClick uses faNone.
        action.Visible = !SameFolder(fs::path(picked).parent_path(), fs::path(prjPath));
        auto& ok = Add<ui::TButton>("bbOk", "OK");
        ok.Default = true;
        // OK starts disabled; UpdateOk enables it.
        ok.Enabled = false;
        ok.OnClick = [this] { bbOkClick(); };
        Add<ui::TButton>("bbCancel", "Отмена", ui::TModalResult::mrCancel).Cancel = true;
        name.OnChange = scale.OnChange = [this] { UpdateOk(); };
        // The suggested name is the picked file's name without folder and extension.
        name.SetText(fs::path(picked).stem().string());
        Bounds = {0, 0, 420, 210};
        PlaceControls(*this, {{"lbName", {8, 12, 100, 16}},
                              {"edName", {112, 8, 300, 21}},
                              {"lbScale", {8, 40, 100, 16}},
                              {"edScale", {112, 36, 100, 21}},
                              {"rgAction", {8, 66, 404, 96}},
                              {"bbOk", {246, 174, 80, 25}},
                              {"bbCancel", {332, 174, 80, 25}}});
        if (winScale != 100) ScaleBy(winScale);
    }

    // Key of the registered row; it stays 0 until AddPlanFile succeeds.
    int FileId = 0;

private:
    void UpdateOk()
    {
        // Only a whole integer passes, e.g. "500" passes while "1:500" and "" do not.
        const bool scaled = os::ParseNumber<int>(os::TrimView(Get<ui::TEdit>("edScale").Text())).has_value();
        Get<ui::TButton>("bbOk").Enabled = !os::Trim(Get<ui::TEdit>("edName").Text()).empty() && scaled;
    }

    void bbOkClick()
    {
        const auto& group = Get<ui::TRadioGroup>("rgAction");
        // A hidden group means the file is already in the project folder; any index other than 0
        // or 1 also gives faNone.
        const TPlanFileAction action = !group.Visible       ? faNone
                                       : group.ItemIndex() == 0 ? faMove
                                       : group.ItemIndex() == 1 ? faCopy
                                                                : faNone;
        try {
            FileId = AddPlanFile(con_, prjPath_, planId_, picked_, Get<ui::TEdit>("edName").Text(),
                                 ToInt(Get<ui::TEdit>("edScale").Text()), action, Handle());
        } catch (const TError& e) {
            ShowMessage(Handle(), e.what(), kCaptionError);
            return;
        }
        // 0 means the user declined to replace an existing file; the dialog then stays open.
        if (FileId > 0) CloseWith(ui::TModalResult::mrOK);
    }

    db::TDatabase& con_;
    std::string prjPath_;
    int planId_;
    std::string picked_;
};

// ---- the plan editor ---------------------------------------------------------------------------

class TfmPlanEdit : public ui::TForm {
public:
    // planId 0, or a key with no Plans row, opens the form in create mode. conD is accepted but
    // not kept.
    TfmPlanEdit(db::TDatabase& con, db::TDatabase& conD, const std::string& prjPath, int planId, int winScale)
        : ui::TForm("fmPlanEdit", "Редактирование плана"), con_(con), prjPath_(prjPath), planId_(planId),
          winScale_(winScale)
    {
        (void)conD;   // the level kinds are a code list of the project database
        Resizable = false;
        Add<ui::TLabel>("llDescription", "Описание плана");
        auto& description = Add<ui::TComboBox>("cbDescription", false);
        for (const char* item : {"План здания", "План сооружения", "План этажа", "Фрагмент плана здания",
                                 "Фрагмент плана сооружения", "Фрагмент плана этажа"})
            description.AddItem(item);
        // Index 0 is a map plan and 1 a list of scanned images. Rule shows the file grid only for
        // 1, and TfmPlans enables its map button only for Kind "0".
        Add<ui::TRadioGroup>("rgKind", std::vector<std::string> {"Карта MapInfo", "Список отсканированных образов"});
        Add<ui::TLabel>("lbLevelNumber", "Номер/обозн. этажа");
        Add<ui::TEdit>("edLevelNumber");
        Add<ui::TLabel>("llLevelKind", "Тип этажа");
        Add<ui::TComboBox>("cbLevelKind");
        Add<ui::TLabel>("lbDoorway", "Номер подъезда/пр.");
        Add<ui::TEdit>("edDoorway");
        auto& files = Add<ui::TGrid>("grFiles");
        files.Columns = {{"Nn", "№", 30}, {"Filename", "Файл", 200}, {"Scale", "Масштаб", 60}};
        files.Bind(&files_);
        const char* buttons[] = {"sbFileAdd", "sbFileView", "sbFileUp", "sbFileDown", "sbFileDel"};
        const char* hints[] = {"Добавить файл", "Просмотр файла", "Выше", "Ниже", "Удалить файл"};
        // Each button's tag selects its case in FileButton: 0 add, 1 view, 2 up, 3 down, 4 delete.
        for (int tag = 0; tag < 5; ++tag) {
            auto& b = Add<ui::TButton>(buttons[tag], "");
            b.Tag = tag;
            b.Hint = hints[tag];
            b.OnClick = [this, tag] { FileButton(tag); };
        }
        auto& create = Add<ui::TButton>("bbCreate", "&Создать");
        create.OnClick = [this] { bbCreateClick(); };
        Add<ui::TButton>("bbClose", "Закрыть", ui::TModalResult::mrOK).Cancel = true;
        // Any change to these fields re-applies Rule.
        for (const char* name : {"cbDescription", "rgKind", "edLevelNumber", "cbLevelKind", "edDoorway"})
            Find(name)->OnChange = [this] { Rule(); };
        OnShow = [this] { FormShow(); };
        OnClose = [this] { FormClose(); };
        Bounds = {0, 0, 540, 430};
        PlaceControls(*this, {{"llDescription", {8, 12, 150, 16}},
                              {"cbDescription", {164, 8, 368, 21}},
                              {"rgKind", {8, 36, 524, 64}},
                              {"lbLevelNumber", {8, 112, 150, 16}},
                              {"edLevelNumber", {164, 108, 120, 21}},
                              {"llLevelKind", {8, 140, 150, 16}},
                              {"cbLevelKind", {164, 136, 368, 21}},
                              {"lbDoorway", {8, 168, 150, 16}},
                              {"edDoorway", {164, 164, 120, 21}},
                              {"grFiles", {8, 194, 490, 190}},
                              {"sbFileAdd", {506, 194, 26, 25}},
                              {"sbFileView", {506, 224, 26, 25}},
                              {"sbFileUp", {506, 254, 26, 25}},
                              {"sbFileDown", {506, 284, 26, 25}},
                              {"sbFileDel", {506, 314, 26, 25}},
                              {"bbCreate", {352, 396, 90, 25}},
                              {"bbClose", {448, 396, 84, 25}}});
        if (winScale != 100) ScaleBy(winScale);
    }

    // True only when FormClose wrote the plan back.
    bool Saved = false;
    int PlanId() const { return planId_; }

private:
    void FormShow()
    {
        // quiet_ keeps Rule from running on the half-filled controls raised by the setters below.
        quiet_ = true;
        const auto rows =
            QueryRows(con_, "Select ID, Description, Kind, Level_Number, Level_Kind, Doorway From Plans Where ID = :ID",
                      {{"ID", db::TValue(planId_)}});
        // A key with no row switches to create mode, and six empty strings fill the controls.
        if (rows.empty()) planId_ = 0;
        Caption = planId_ == 0 ? "Создание плана" : "Редактирование плана";
        const std::vector<std::string> row = rows.empty() ? std::vector<std::string>(6) : rows[0];
        Get<ui::TComboBox>("cbDescription").SetValueText(row[1]);
        if (row[1].empty()) Get<ui::TComboBox>("cbDescription").SetItemIndex(-1);
        // A new plan shows no kind selected.
        Get<ui::TRadioGroup>("rgKind").SetItemIndex(planId_ == 0 ? -1 : ToInt(row[2]));
        Get<ui::TEdit>("edLevelNumber").SetText(row[3]);
        Get<ui::TEdit>("edDoorway").SetText(row[5]);
        auto& kinds = Get<ui::TComboBox>("cbLevelKind");
        // levelCodes_ is filled in step with the combo's items and row[4] is selected. FormClose
        // reads levelCodes_ at the combo's index, so the two lists must keep the same order.
        FillListFromQuery(kinds, levelCodes_, con_, "Select ID, Content From d_TypeStorey Order By ID", {}, true,
                          row[4]);
        quiet_ = false;
        // Files are loaded before Rule decides whether the grid is visible.
        OpenFiles(0);
        Rule();
    }

    void FormClose()
    {
        const std::string description = os::Trim(Get<ui::TComboBox>("cbDescription").Text());
        // Nothing is written for a plan never created or when the description is blank, so Saved
        // stays false.
        if (planId_ == 0 || description.empty()) return;
        const auto& kinds = Get<ui::TComboBox>("cbLevelKind");
        const int index = kinds.ItemIndex();
        // An index outside levelCodes_ gives an empty code; that stores Level_Kind as Null and
        // Level_Name as "".
        const std::string code = index >= 0 && index < static_cast<int>(levelCodes_.size()) ? levelCodes_[index] : "";
        const std::string levelName = code.empty() ? "" : kinds.Text();
        con_.Execute("Update Plans Set Description=:Description, Kind=:Kind, Level_Number=:Level_Number, "
                     "Level_Kind=:Level_Kind, Level_Name=:Level_Name, Doorway=:Doorway Where ID = :ID",
                     {{"Description", db::TValue(description)},
                      {"Kind", db::TValue(std::max(0, Get<ui::TRadioGroup>("rgKind").ItemIndex()))},
                      {"Level_Number", db::TValue(Get<ui::TEdit>("edLevelNumber").Text())},
                      {"Level_Kind", code.empty() ? db::TValue() : db::TValue(code)},
                      {"Level_Name", db::TValue(levelName)},
                      {"Doorway", db::TValue(Get<ui::TEdit>("edDoorway").Text())},
                      {"ID", db::TValue(planId_)}});
        Saved = true;
    }

    // Enables and shows controls for the current state. E.g. with level number "2" typed, the kind
    // combo appears and needs ItemIndex above 0 to turn its label green; with the number blank the
    // combo is hidden and counts as valid.
    void Rule()
    {
        if (quiet_) return;
        const bool exists = planId_ > 0;
        const bool described = !os::Trim(Get<ui::TComboBox>("cbDescription").Text()).empty();
        auto& kind = Get<ui::TComboBox>("cbLevelKind");
        kind.Visible = !os::Trim(Get<ui::TEdit>("edLevelNumber").Text()).empty();
        const bool kindOk = !kind.Visible || kind.ItemIndex() > 0;
        Get<ui::TLabel>("llDescription").Color = described ? kGreen : kMaroon;
        Get<ui::TLabel>("llLevelKind").Color = kindOk ? kGreen : kMaroon;
        auto& create = Get<ui::TButton>("bbCreate");
        // Create is offered only until the plan has a row. Until then kind, level number and level
        // kind are disabled.
        create.Visible = !exists;
        create.Enabled = described && kindOk;
        Get<ui::TRadioGroup>("rgKind").Enabled = exists;
        Get<ui::TEdit>("edLevelNumber").Enabled = exists;
        kind.Enabled = exists;
        // The file grid and its buttons appear only for an existing plan of the scanned kind.
        const bool scanned = exists && Get<ui::TRadioGroup>("rgKind").ItemIndex() == 1;
        Get<ui::TGrid>("grFiles").Visible = scanned;
        for (const char* name : {"sbFileAdd", "sbFileView", "sbFileUp", "sbFileDown", "sbFileDel"})
            Get<ui::TButton>(name).Visible = scanned;
    }

    void bbCreateClick()
    {
        const std::string description = os::Trim(Get<ui::TComboBox>("cbDescription").Text());
        if (description.empty()) return;
        // Only description, Kind 0 and doorway are inserted; the level fields are written later by
        // FormClose.
        planId_ = static_cast<int>(con_.ExecuteInsert(
            "Insert Into Plans (Description, Kind, Doorway) Values(:Description, :Kind, :Doorway)",
            {{"Description", db::TValue(description)},
             {"Kind", db::TValue(0)},
             {"Doorway", db::TValue(Get<ui::TEdit>("edDoorway").Text())}}));
        // Selecting kind 0 quietly keeps its OnChange from running Rule before the caption is
        // updated.
        quiet_ = true;
        Get<ui::TRadioGroup>("rgKind").SetItemIndex(0);
        quiet_ = false;
        Caption = "Редактирование плана";
        Rule();
    }

    // Reloads the plan's files from the database. locateId makes that row current when it is still
    // there; otherwise the first row is current.
    void OpenFiles(int locateId)
    {
        files_.Fields = {"ID", "Nn", "Filename", "Scale"};
        files_.Rows = QueryRows(
            con_, "Select ID, Nn, Filename, Scale From PlansAppliedFiles Where Plan_ID = :Plan_ID Order By Nn",
            {{"Plan_ID", db::TValue(planId_)}});
        files_.Current = files_.Rows.empty() ? -1 : 0;
        if (locateId > 0) files_.Locate("ID", std::to_string(locateId));
        // The grid is bound again so it picks up the replaced rows.
        Get<ui::TGrid>("grFiles").Bind(&files_);
    }

    void FileButton(int tag)
    {
        try {
            // 0 when the grid has no current row; every case except adding then returns at once.
            const int current = ToInt(files_.Value("ID"));
            switch (tag) {
            case 0: {
                ui::TFileDialog dialog;
                dialog.Title = "Файл плана или чертежа";
                dialog.Filter = "Файлы изображений (*.jpg)|*.jpg";
                dialog.InitialDir = prjPath_;
                // The dialog starts in the project folder and offers only .jpg files; cancelling
                // does nothing.
                const auto picked = ui::Ui().OpenFile(Handle(), dialog);
                if (!picked) return;
                int fileId = 0;
                // After OK the list is reloaded with the new row current.
                if (EditPlanFile(con_, prjPath_, planId_, *picked, fileId, winScale_)) OpenFiles(fileId);
                break;
            }
            case 1: {
                if (current == 0) return;
                // The file opens through xdg-open from the project folder with a 10-second limit.
                // Only a failure to start is reported.
                const auto result = os::RunProcess({"xdg-open", prjPath_ + files_.Value("Filename")}, {},
                                                   std::chrono::milliseconds(10000));
                if (!result.Started)
                    ShowMessage(Handle(),
                                "Не удалось открыть файл \"" + files_.Value("Filename") + "\": " + result.Error,
                                kCaptionError);
                break;
            }
            case 2:
            case 3:
                if (current == 0) return;
                MovePlanFile(con_, planId_, current, tag == 2 ? -1 : 1);
                // The moved file stays current after the reload.
                OpenFiles(current);
                break;
            case 4:
                if (current == 0) return;
                if (ShowMessage(Handle(), "Вы действительно хотите удалить выбранный файл?", kCaptionWarning,
                                ui::TMsgButtons::mbYesNo) != ui::TMsgAnswer::maYes)
                    return;
                DeletePlanFile(con_, planId_, current);
                // After a delete the first remaining file becomes current.
                OpenFiles(0);
                break;
            default: break;
            }
        } catch (const std::exception& e) {
            // Database errors and TError from the helpers are shown here; the form stays open.
            ShowMessage(Handle(), e.what(), kCaptionError);
        }
    }

    db::TDatabase& con_;
    std::string prjPath_;
    int planId_;
    int winScale_;
    bool quiet_ = false;
    std::vector<std::string> levelCodes_;
    TRowsSource files_;
};

} // namespace

// fileId is written only when the dialog closed with OK.
bool EditPlanFile(db::TDatabase& con, const std::string& prjPath, int planId, const std::string& picked, int& fileId,
                  int winScale)
{
    TfmPlanFile form(con, prjPath, planId, picked, winScale);
    if (form.ShowModal() != ui::TModalResult::mrOK) return false;
    fileId = form.FileId;
    return true;
}

// planId receives the form's key: the new key after Create, or 0 when the plan was never created
// or not found.
bool EditPlan(TMapInfo* /*mi*/, db::TDatabase& con, db::TDatabase& conD, const std::string& prjPath, int& planId,
              int winScale)
{
    TfmPlanEdit form(con, conD, prjPath, planId, winScale);
    form.ShowModal();
    planId = form.PlanId();
    return form.Saved;
}

// ---- the list window ---------------------------------------------------------------------------

TfmPlans::TfmPlans() : TDialogWindow("fmPlans", "Управление планами")
{
    // Every edit of the filter rebuilds the visible rows from all_ without querying.
    Add<ui::TEdit>("edFilter").OnChange = [this] { edFilterChange(); };
    Add<ui::TButton>("sbClear", "X").OnClick = [this] { Get<ui::TEdit>("edFilter").SetText(""); };
    auto& grid = Add<ui::TGrid>("grPlans");
    // Column fields match names in plans_.Fields set by edFilterChange.
    grid.Columns = {{"PlanName", "План", 200}, {"Level_Name", "Этаж", 100}, {"Level_Number", "Номер", 60}};
    grid.OnChange = [this] { UpdateButtons(); };
    const char* names[] = {"bbAdd", "bbEdit", "bbDelete", "bbMap"};
    const char* captions[] = {"Добавить", "Изменить", "Удалить", "Показать окно плана"};
    // The tag selects the action in ButtonClick: 0 add, 1 edit, 2 delete, 3 map window.
    for (int tag = 0; tag < 4; ++tag) {
        auto& b = Add<ui::TButton>(names[tag], captions[tag]);
        b.Tag = tag;
        b.OnClick = [this, tag] { ButtonClick(tag); };
    }
    Add<ui::TButton>("bbClose", "Закрыть", ui::TModalResult::mrCancel).Cancel = true;
    Bounds = {0, 0, 540, 400};
    PlaceControls(*this, {{"edFilter", {8, 8, 334, 21}},
                          {"sbClear", {346, 8, 26, 21}},
                          {"grPlans", {8, 36, 364, 318}},
                          {"bbAdd", {380, 36, 152, 25}},
                          {"bbEdit", {380, 66, 152, 25}},
                          {"bbDelete", {380, 96, 152, 25}},
                          {"bbMap", {380, 126, 152, 25}},
                          {"bbClose", {448, 366, 84, 25}}});
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
}

void TfmPlans::FormShow()
{
    try {
        // Both connections are opened again on each show. If one fails, the error is shown and
        // ButtonClick does nothing until both exist.
        conD_ = std::make_unique<db::TDatabase>(ConnectionString(DicPath, kRefDatabase));
        con_ = std::make_unique<db::TDatabase>(ConnectionString(PrjPath, kPrjDatabase));
        // PlanID, when positive, makes that plan the current row.
        OpenList(PlanID);
    } catch (const std::exception& e) {
        ShowMessage(Handle(), e.what(), kCaptionError);
    }
}

void TfmPlans::FormClose()
{
    // Releasing the connections here makes the next FormShow open fresh ones.
    con_.reset();
    conD_.reset();
}

void TfmPlans::OpenList(int locateId)
{
    all_.clear();
    if (!con_) return;
    // Each plan costs one extra query for its files.
    for (auto row : QueryRows(
             *con_, "Select ID, Description, Kind, Level_Name, Level_Number From Plans Order By Description, ID")) {
        const auto files =
            QueryRows(*con_, "Select Filename From PlansAppliedFiles Where Plan_ID = :Plan_ID Order By Nn",
                      {{"Plan_ID", db::TValue(ToInt(row[0]))}});
        // PlanName is Description + "_" + ID, e.g. "План этажа" with ID 12 gives "План этажа_12",
        // the same text ShowPlanWindow uses as the window title. PlanFile is the first file by Nn,
        // or "". These land at indexes 5 and 6 to match Fields in edFilterChange.
        row.push_back(row[1] + "_" + row[0]);
        row.push_back(files.empty() ? std::string() : files[0][0]);
        all_.push_back(std::move(row));
    }
    edFilterChange();
    // The located plan takes over from whatever edFilterChange kept current.
    if (locateId > 0) plans_.Locate("ID", std::to_string(locateId));
    Get<ui::TGrid>("grPlans").Bind(&plans_);
    UpdateButtons();
}

void TfmPlans::edFilterChange()
{
    // the filter is the user's text looked for in the names, never part of a statement
    const std::string filter = os::FoldCase(Get<ui::TEdit>("edFilter").Text());
    // The current ID is read before the rows are replaced, so a selection that still passes the
    // filter survives.
    const std::string current = plans_.Value("ID");
    plans_.Fields = {"ID", "Description", "Kind", "Level_Name", "Level_Number", "PlanName", "PlanFile"};
    plans_.Rows.clear();
    for (const auto& row : all_)
        if (filter.empty() || os::FoldCase(row[5]).find(filter) != std::string::npos) plans_.Rows.push_back(row);
    plans_.Current = plans_.Rows.empty() ? -1 : 0;
    if (!current.empty()) plans_.Locate("ID", current);
    UpdateButtons();
}

void TfmPlans::UpdateButtons()
{
    if (auto* map = dynamic_cast<ui::TButton*>(Find("bbMap")))
        map->Enabled = plans_.Current >= 0 && plans_.Value("Kind") == "0";
}

void TfmPlans::ButtonClick(int tag)
{
    try {
        if (!con_ || !conD_) return;
        // With the map button disabled, tag 3 goes on to the edit path below.
        if (tag == 3 && Get<ui::TButton>("bbMap").Enabled) {
            ShowMapWindow();
            return;
        }
        if (tag == 0 || tag == 1 || tag == 3) {
            // Tag 0 passes 0 to create a plan. EditPlan replaces id with the new key, so OpenList
            // can select the plan just made.
            int id = tag == 0 ? 0 : ToInt(plans_.Value("ID"));
            if (tag != 0 && id == 0) return;
            EditPlan(MI.get(), *con_, *conD_, PrjPath, id, WinScale);
            OpenList(id);
        } else if (tag == 2) {
            const int id = ToInt(plans_.Value("ID"));
            if (id == 0) return;
            if (ShowMessage(Handle(), "Вы действительно хотите удалить выбранную строку?", kCaptionWarning,
                            ui::TMsgButtons::mbYesNo) != ui::TMsgAnswer::maYes)
                return;
            con_->Execute("Delete From Plans Where ID = :ID", {{"ID", db::TValue(id)}});
            OpenList(0);
        }
    } catch (const std::exception& e) {
        ShowMessage(Handle(), e.what(), kCaptionError);
    }
}

int TfmPlans::ShowMapWindow()
{
    if (!MI || plans_.Current < 0) return 0;
    // The wrapper's error state is cleared so ShowPlanWindow's IsSuccess checks see only its own
    // calls.
    MI->ErrorState(false, "");
    return ShowPlanWindow(*MI, PrjPath, ToInt(plans_.Value("ID")), plans_.Value("PlanName"));
}

} // namespace vardel
