/*
 * Implements the extract viewer. TfmImport loads an XML registry extract or plan of territory,
 * checks its kind, shows its header and a content tree that can be filtered, and shows the details
 * of the parcel, part or control point picked in the tree. Import asks TfmImportDialog for the
 * target tables and switches, can limit the transfer to the parcels selected in the tree, and runs
 * TImportTransfer with progress in the status line and bar. The data of each tree node ties it to
 * the content node with the same index. RunImportDialog hosts the viewer in a dialog frame and
 * returns its result.
 */
#include "import/f_import.h"

#include "common/u_config.h"
#include "common/u_log.h"
#include "common/u_messages.h"
#include "common/u_windowkit.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"
#include "platform/ui/ListControls.h"
#include "platform/xml/Document.h"

#include <filesystem>
#include <set>

namespace vardel {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kColorGeometry = 0x008000;   // green
constexpr std::uint32_t kColorSection = 0x000080;    // navy
constexpr std::uint32_t kColorText = 0x000000;

const char* const kHeaderNames[] = {"llType", "llName", "llDate", "llNumber", "llOrganization", "llCoordSys"};
const char* const kHeaderCaptions[] = {"Тип файла:", "Имя файла:", "Дата:", "Номер:", "Выдан:", "Система координат:"};

// The number of a panel box: its position among the boxes of its panel.
std::string BoxName(const char* panel, size_t index) { return std::string("ed") + panel + std::to_string(index + 1); }

} // namespace

// ---- options -----------------------------------------------------------------------------------

TfmImportDialog::TfmImportDialog(TMapInfo& mi, const TExtractFormat& format, const TContentTree& tree)
    : TForm("fmImportDialog", "Импорт КВ или КПТ")
{
    Resizable = false;
    Add<ui::TCheckBox>("chInDoc", "Добавить в исходные документы").SetChecked(true);
    Add<ui::TCheckBox>("chDelete", "Удалять ранее созданные объекты");
    Add<ui::TCheckBox>("chXY", "Менять местами X и Y").SetChecked(true);

    // The lists offer the map's layers; with no layers every list is left without a selection
    // (-1).
    std::vector<std::string> tables;
    mi.CreateLayersList(tables, "", Param(lpMap));
    const auto has = [&](TContentSection s) { return !tree.Sections[s].empty(); };
    // Parcels being formed go into the project's own parcels, without boundary points of the register.
    const bool forming = format.Forming;
    const TContentNode& quarter = tree.Quarter;
    // One row per target table in display order: its switch (none for parts, which follow the
    // parcel switch), its list, its default table and whether the extract has such objects.
    // UpdatePoints reaches the point row as groups_[3], so the order matters.
    groups_ = {
        // A document of zones or boundaries has no quarter of its own: its quarter node is "0".
        {"chBlock", "cbBlock", "ГКН_Кварталы", quarter.Element && os::Trim(quarter.Label) != "0"},
        {"chParcel", "cbParcel", forming ? "Участки" : "ГКН_Участки", has(csParcels)},
        {nullptr, "cbSubParcel", forming ? "Участки" : "ГКН_Участки_части", has(csParcels)},
        {"chPoint", "cbPoint", "ГКН_Участки_точки", has(csParcels) && !forming},
        {"chOMS", "cbOMS", "ГКН_Пункты_ОМС", has(csOMS)},
        {"chBound", "cbBound", "ГКН_Границы", has(csBounds)},
        {"chZone", "cbZone", "ГКН_Зоны", has(csZones)},
        {"chCoastLine", "cbCoastLine", "ГКН_Зоны", has(csCoastlines)},
        {"chOKS", "cbOKS", "ГКН_Объекты_КС", has(csBuildings) || has(csConstructions) || has(csUncompleted)},
    };
    // Indexed in step with groups_; the part row's caption goes to a label, since that row has no
    // switch.
    const std::pair<const char*, const char*> captions[] = {
        {"chBlock", "Границы кварталов"}, {"chParcel", "Границы участков"}, {"cbSubParcel", "Границы частей уч-ов"},
        {"chPoint", "Поворотные точки"}, {"chOMS", "Пункты ОМС"}, {"chBound", "Территориальные зоны"},
        {"chZone", "Охранные зоны"}, {"chCoastLine", "Береговые линии"}, {"chOKS", "Объекты КС"}};
    for (size_t i = 0; i < groups_.size(); ++i) {
        const TGroup& group = groups_[i];
        auto& combo = Add<ui::TComboBox>(group.Combo);
        // The list shows the default table if the map has it (matched by SameText), otherwise the
        // first table, otherwise nothing. Example: tables {"Участки", "ГКН_Кварталы"} give index 1
        // for the block row and index 0 for the OMS row.
        int selected = tables.empty() ? -1 : 0;
        for (size_t t = 0; t < tables.size(); ++t) {
            combo.AddItem(tables[t]);
            if (os::SameText(tables[t], group.Default) && selected == 0) selected = static_cast<int>(t);
        }
        // the first entry, unless the default table is among them
        for (size_t t = 0; t < tables.size(); ++t)
            if (os::SameText(tables[t], group.Default)) {
                selected = static_cast<int>(t);
                break;
            }
        combo.SetItemIndex(selected);
        if (group.Check) {
            auto& check = Add<ui::TCheckBox>(group.Check, captions[i].second);
            check.Enabled = group.Available;
            // A switch starts on only when its objects are present and either it is the block
            // switch or its list shows the default table, so blocks are ticked even when another
            // table is selected.
            const bool isDefault = combo.ItemIndex() >= 0 && os::SameText(combo.Text(), group.Default);
            const bool isBlock = std::string(group.Check) == "chBlock";
            check.SetChecked(group.Available && (isBlock || isDefault));
        } else {
            Add<ui::TLabel>("llSubParcel", captions[i].second);
        }
    }
    // Options stores the item index plus one as the numbering, so index 0 becomes numbering value
    // 1.
    Add<ui::TRadioGroup>("rgPoints", std::vector<std::string> {"Порядок обхода", "Номер межевой точки", "Сквозная"})
        .SetItemIndex(0);
    Get<ui::TRadioGroup>("rgPoints").Caption = "Номера точек";
    for (const TGroup& group : groups_) {
        if (!group.Check) continue;
        // Each switch change reruns UpdatePoints, so the dependent controls follow the parcel and
        // point switches.
        Get<ui::TCheckBox>(group.Check).OnChange = [this] { UpdatePoints(); };
    }
    // Run once here so the first state already follows the same rules.
    UpdatePoints();
    auto& ok = Add<ui::TButton>("bbImport", "&Импорт", ui::TModalResult::mrOK);
    ok.Default = true;
    auto& cancel = Add<ui::TButton>("bbCancel", "Отмена", ui::TModalResult::mrCancel);
    cancel.Cancel = true;
    // the three switches, then a line for each table: its switch (or caption) and its list
    Bounds = {0, 0, 440, 470};
    PlaceControls(*this, {{"chInDoc", {8, 8, 424, 17}},
                          {"chDelete", {8, 30, 424, 17}},
                          {"chXY", {8, 52, 424, 17}},
                          {"rgPoints", {8, 336, 424, 90}},
                          {"bbImport", {262, 436, 84, 25}},
                          {"bbCancel", {352, 436, 80, 25}}});
    for (size_t i = 0; i < groups_.size(); ++i) {
        // Rows are 28 pixels apart from 80: the ninth row (i = 8) sits at 304, above the numbering
        // group at 336.
        const int top = 80 + static_cast<int>(i) * 28;
        Get<ui::TControl>(groups_[i].Check ? groups_[i].Check : "llSubParcel").Bounds = {8, top + 2, 184, 17};
        Get<ui::TControl>(groups_[i].Combo).Bounds = {196, top, 236, 21};
    }
    // On close, a switch whose list is empty is turned off, so no ticked switch is left without a
    // table.
    OnClose = [this] { UncheckEmpty(); };
}

// Points depend on parcels: turning parcels off clears and disables the point switch, and the part
// list and label follow the parcel switch. The numbering group is enabled only while points are
// on, and each list only while its switch is on.
void TfmImportDialog::UpdatePoints()
{
    auto& parcel = Get<ui::TCheckBox>("chParcel");
    auto& point = Get<ui::TCheckBox>("chPoint");
    if (!parcel.Checked() && point.Checked()) point.SetChecked(false);
    // groups_[3] is the point row, which is unavailable for parcels being formed or when the
    // extract has no parcels.
    point.Enabled = groups_[3].Available && parcel.Checked();
    Get<ui::TComboBox>("cbSubParcel").Enabled = parcel.Checked();
    Get<ui::TLabel>("llSubParcel").Enabled = parcel.Checked();
    Get<ui::TRadioGroup>("rgPoints").Enabled = point.Checked();
    for (const TGroup& group : groups_)
        if (group.Check) Get<ui::TComboBox>(group.Combo).Enabled = Get<ui::TCheckBox>(group.Check).Checked();
}

// Turns off every switch whose list shows no table.
void TfmImportDialog::UncheckEmpty()
{
    for (const TGroup& group : groups_)
        if (group.Check && Get<ui::TComboBox>(group.Combo).Text().empty())
            Get<ui::TCheckBox>(group.Check).SetChecked(false);
}

// Collects the choices as table names, where an empty name means that kind is not transferred.
// Parts and points are taken only with parcels, and the numbering is pnNone unless points are
// taken. Example: parcels on and points off give a part table, an empty PointTable and pnNone.
TImportOptions TfmImportDialog::Options()
{
    UncheckEmpty();
    const auto table = [&](const char* check, const char* combo) {
        if (check && !Get<ui::TCheckBox>(check).Checked()) return std::string();
        return Get<ui::TComboBox>(combo).Text();
    };
    TImportOptions options;
    options.InDoc = Get<ui::TCheckBox>("chInDoc").Checked();
    options.Delete = Get<ui::TCheckBox>("chDelete").Checked();
    options.SwapXY = Get<ui::TCheckBox>("chXY").Checked();
    options.BlockTable = table("chBlock", "cbBlock");
    options.ParcelTable = table("chParcel", "cbParcel");
    options.PartTable = options.ParcelTable.empty() ? std::string() : table(nullptr, "cbSubParcel");
    options.PointTable = options.ParcelTable.empty() ? std::string() : table("chPoint", "cbPoint");
    options.Numbering = static_cast<TPointNumbering>(Get<ui::TRadioGroup>("rgPoints").ItemIndex() + 1);
    if (options.PointTable.empty()) options.Numbering = pnNone;
    options.OmsTable = table("chOMS", "cbOMS");
    options.BoundTable = table("chBound", "cbBound");
    options.ZoneTable = table("chZone", "cbZone");
    options.CoastTable = table("chCoastLine", "cbCoastLine");
    options.OksTable = table("chOKS", "cbOKS");
    return options;
}

// ---- viewer ------------------------------------------------------------------------------------

TfmImport::TfmImport() : TDialogWindow("fmImport", "Просмотр КВ или КПТ"), tree_view_(Add<ui::TTreeView>("tvContent"))
{
    // Shows a file dialog for XML files and opens the chosen path; a cancelled dialog does
    // nothing.
    Add<ui::TButton>("sbOpen", "Открыть КВ или КПТ").OnClick = [this] {
        ui::TFileDialog dialog;
        dialog.Title = "Открыть КВ или КПТ";
        dialog.Filter = "Файлы КВ/КПТ|*.xml";
        if (const auto path = ui::Ui().OpenFile(Handle(), dialog)) OpenFile(*path);
    };
    Add<ui::TButton>("sbImport", "Импорт в MapInfo").OnClick = [this] { Import(); };
    Add<ui::TLabel>("llFilter", "Фильтр участков");
    Add<ui::TEdit>("edFilter");
    Add<ui::TButton>("sbFilter", "Применить фильтр").OnClick = [this] { ApplyFilter(); };
    Add<ui::TButton>("sbFilterClear", "Очистить фильтр").OnClick = [this] { ClearFilter(); };
    for (size_t i = 0; i < std::size(kHeaderNames); ++i) Add<ui::TLabel>(kHeaderNames[i], kHeaderCaptions[i]);
    // Several parcels may be chosen for the transfer.
    tree_view_.MultiSelect = true;
    // Each selection change refreshes the details panel, except while BuildTree is filling the
    // tree.
    tree_view_.OnChange = [this] { TreeChange(); };

    // The details of the node picked in the tree: a panel per kind on the right, a caption and a box a line.
    constexpr ui::TBounds kDetails {416, 170, 476, 350};
    // kLine is the row pitch and kCaption the caption width; each box takes the rest of the width:
    // 476 - 200 - 4 = 272 pixels.
    constexpr int kLine = 24, kCaption = 200;
    // Builds one hidden panel of read-only boxes, one row per detail, with captions from the
    // details passed in and names from BoxName.
    const auto panel = [&](const char* name, const char* key, const std::vector<TDetail>& boxes) {
        auto& p = AddAt<ui::TPanel>(*this, name, kDetails);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const int top = static_cast<int>(i) * kLine;
            // The caption's name is the box name with "ed" replaced by "lb": box edParcel1 has the
            // caption lbParcel1.
            AddAt<ui::TLabel>(p, "lb" + BoxName(key, i).substr(2), {0, top + 4, kCaption, 16}, boxes[i].Caption);
            AddAt<ui::TEdit>(p, BoxName(key, i), {kCaption + 4, top, kDetails.Width - kCaption - 4, 21}).ReadOnly = true;
        }
        p.Visible = false;
    };
    // The rows are laid out from details built for empty input; TreeChange later fills the boxes
    // by the same names.
    panel("pnParcel", "Parcel", ParcelDetails({}, ExtractFormat(TExtractCode::ecPlan), {}));
    panel("pnPart", "Part", PartDetails({}, {}));
    panel("pnOMS", "OMS", ControlPointDetails({}));
    // pnEmpty shows "(нет)" whenever no detail panel applies.
    AddAt<ui::TLabel>(AddAt<ui::TPanel>(*this, "pnEmpty", kDetails), "llEmpty", {0, 4, 100, 16}, "(нет)");
    Add<ui::TLabel>("llStatus", "");
    // The bar starts empty; Import sets its range to the tree's node count.
    Add<ui::TProgressBar>("pbImport").Set(0, 0);
    Bounds = {0, 0, 900, 556};
    PlaceControls(*this, {{"sbOpen", {8, 8, 150, 25}},
                          {"sbImport", {164, 8, 150, 25}},
                          {"llFilter", {330, 13, 110, 16}},
                          {"edFilter", {444, 10, 180, 21}},
                          {"sbFilter", {630, 8, 128, 25}},
                          {"sbFilterClear", {764, 8, 128, 25}},
                          {"tvContent", {8, 40, 400, 480}},
                          {"llStatus", {8, 530, 600, 16}},
                          {"pbImport", {616, 528, 276, 18}}});
    for (size_t i = 0; i < std::size(kHeaderNames); ++i)
        Get<ui::TLabel>(kHeaderNames[i]).Bounds = {kDetails.Left, 40 + static_cast<int>(i) * 20, kDetails.Width, 16};
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
    // Import and the filter stay disabled until a file's tree is built.
    for (const char* name : {"sbImport", "edFilter", "sbFilter", "sbFilterClear"})
        Get<ui::TControl>(name).Enabled = false;
}

TfmImport::~TfmImport() = default;

void TfmImport::Log(const std::string& text) { TryWriteLog(AppPath, Prog, text); }

// Runs on each showing. It opens the reference database; if that fails, an error is shown and the
// viewer carries on without it, so CodeName then answers empty names. It then resets the format
// and filter and shows the empty panel.
void TfmImport::FormShow()
{
    // Numbers are always parsed and printed with ".": nothing here depends on the process locale.
    const std::string connection = ConnectionString(AppPath, kRefDatabase);
    Log("Соединение со справочником: " + connection);
    try {
        conSpr_ = std::make_unique<db::TDatabase>(connection);
    } catch (const TError& e) {
        conSpr_.reset();
        ShowMessage(Handle(), e.what(), kCaptionError);
    }
    format_ = nullptr;
    filter_.clear();
    Get<ui::TPanel>("pnEmpty").Visible = true;
}

// Releases the tree, the document and the reference connection, so nothing of the file is kept
// after the window closes.
void TfmImport::FormClose()
{
    tree_view_.Clear();
    tree_ = {};
    doc_.reset();
    conSpr_.reset();
}

void TfmImport::ResetHeader()
{
    // Restores the bare captions; OpenFile replaces them with captions followed by the file's
    // values.
    for (size_t i = 0; i < std::size(kHeaderNames); ++i) Get<ui::TLabel>(kHeaderNames[i]).Caption = kHeaderCaptions[i];
}

// Resets the viewer before any check, so a failed open leaves an empty tree with import and
// filtering disabled. A missing file, a document that does not load, or a kind that ExtractCodeOf
// refuses is reported and the document is dropped; an accepted document gets its format, its
// header labels and its tree.
void TfmImport::OpenFile(const std::string& path)
{
    filter_.clear();
    ResetHeader();
    tree_view_.Clear();
    tree_ = {};
    format_ = nullptr;
    for (const char* name : {"sbImport", "edFilter", "sbFilter", "sbFilterClear"})
        Get<ui::TControl>(name).Enabled = false;
    Log("Загрузка файла: " + path);

    std::error_code missing;
    // The error-code overload does not throw, and any error counts as the file not being found.
    if (!fs::is_regular_file(path, missing)) {
        ShowMessage(Handle(), "Файл \"" + path + "\" не найден.", kCaptionError);
        doc_.reset();
        return;
    }
    auto document = std::make_unique<xml::TDocument>();
    xml::TXmlErrors errors;
    if (!document->Load(path, &errors)) {
        // A file that is not a well-formed document is reported, never shown as an empty one.
        std::string text =
            "Файл \"" + fs::path(path).filename().string() + "\" не является XML-документом и не может быть открыт.";
        // Only the first parse error is appended to the message.
        if (!errors.empty()) text += "\r\n" + errors.front().Message;
        ShowMessage(Handle(), text, kCaptionError);
        doc_.reset();
        return;
    }
    doc_ = std::move(document);
    // The kind code read from the document decides acceptance; a refused kind gets a warning, not
    // an error.
    const int code = ExtractCode(*doc_);
    const auto accepted = ExtractCodeOf(code);
    if (!accepted) {
        ShowMessage(Handle(), RefusalMessage(KindOf(code)), kCaptionWarning);
        doc_.reset();
        return;
    }
    format_ = &ExtractFormat(*accepted);
    header_ = ReadHeader(*doc_, *format_);
    Get<ui::TLabel>("llType").Caption = KindLabel(code);
    Get<ui::TLabel>("llName").Caption = "Имя файла:  " + fs::path(path).filename().string();
    Get<ui::TLabel>("llDate").Caption = "Дата:  " + header_.Date;
    Get<ui::TLabel>("llNumber").Caption = "Номер:  " + header_.Number;
    Get<ui::TLabel>("llOrganization").Caption = "Выдан:  " + header_.Organization;
    Get<ui::TLabel>("llCoordSys").Caption = "Система координат:  " + header_.CoordSystem;
    BuildTree();
    Log("Файл " + path + " дзагружен");
}

// Rebuilds the tree from the document with the current filter, while isUpdate_ keeps TreeChange
// out. The root carries the quarter's index; under it each section s carries -1 - s (section 0
// gets -1, section 2 gets -3), and each object and part carries its own index.
void TfmImport::BuildTree()
{
    isUpdate_ = true;
    tree_view_.Clear();
    // Without a document or format the tree is empty and not built, which disables import and
    // filtering.
    tree_ = doc_ && format_ ? BuildContentTree(*doc_, *format_, filter_) : TContentTree {};
    const bool built = doc_ && tree_.Built;
    for (const char* name : {"sbImport", "edFilter", "sbFilter", "sbFilterClear"})
        Get<ui::TControl>(name).Enabled = built;
    if (built) {
        auto& quarter = tree_view_.AddRoot(DisplayLabel(tree_.Quarter), tree_.Quarter.Index);
        int index = 1;
        for (size_t s = 0; s < csCount; ++s) {
            auto& section = quarter.Add(SectionCaptions()[s], -1 - static_cast<int>(s));
            ++index;
            for (const TContentNode& node : tree_.Sections[s]) {
                auto& item = section.Add(DisplayLabel(node), node.Index);
                for (const TContentNode& part : node.Parts) item.Add(DisplayLabel(part), part.Index);
            }
        }
    }
    isUpdate_ = false;
    // The root is selected only after isUpdate_ is cleared, so TreeChange is not skipped if the
    // selection notifies it.
    if (built) tree_view_.Select(tree_view_.Roots().front().get());
}

// The text is kept in filter_ for BuildContentTree; an empty box does the same as ClearFilter.
void TfmImport::ApplyFilter()
{
    filter_ = Get<ui::TEdit>("edFilter").Text();
    BuildTree();
}

void TfmImport::ClearFilter()
{
    filter_.clear();
    BuildTree();
}

// Marks each parcel whose index is among the data of the selected nodes and returns how many were
// marked. Selecting a section node and one parcel marks only that parcel, because section data are
// negative.
int TfmImport::MarkSelectedParcels()
{
    // A node stands for the object whose index it carries; sections carry negative numbers.
    std::set<int> selected;
    for (const ui::TTreeView::TNode* node : tree_view_.Selections()) selected.insert(node->Data);
    int count = 0;
    for (TContentNode& parcel : tree_.Sections[csParcels]) {
        parcel.Selected = selected.count(parcel.Index) > 0;
        count += parcel.Selected;
    }
    return count;
}

// Sections are navy. Data 0 is taken as the quarter, and the quarter, objects and parts are green
// with geometry and black without. Objects and parts are found by searching every section, and an
// index found nowhere is black.
std::uint32_t TfmImport::NodeColor(const ui::TTreeView::TNode& node) const
{
    if (node.Data < 0) return kColorSection;
    if (node.Data == 0) return tree_.Quarter.HasGeometry ? kColorGeometry : kColorText;
    for (const auto& section : tree_.Sections)
        for (const TContentNode& item : section) {
            if (item.Index == node.Data) return item.HasGeometry ? kColorGeometry : kColorText;
            for (const TContentNode& part : item.Parts)
                if (part.Index == node.Data) return part.HasGeometry ? kColorGeometry : kColorText;
        }
    return kColorText;
}

// Answers an empty name when the reference database is not open or lacks the table; otherwise the
// code is trimmed and looked up.
std::string TfmImport::CodeName(const std::string& table, const std::string& field, const std::string& key,
                                const std::string& code)
{
    if (!conSpr_ || !conSpr_->TableExists(table)) return {};
    return LookupValue(*conSpr_, table, field, key, db::TValue(os::Trim(code)));
}

// Shows the detail panel for the selected node. Level-2 nodes show parcel details in the parcels
// section and control-point details in the OMS section, level-3 nodes show part details, and
// anything else shows pnEmpty.
void TfmImport::TreeChange()
{
    if (isUpdate_) return;
    details_.clear();
    const ui::TTreeView::TNode* selected = tree_view_.Selected();
    const char* shown = "pnEmpty";
    const char* key = nullptr;
    if (selected && selected->Data > 0 && selected->Parent) {
        // Depth from the root: a part's parent is an object, whose parent is a section, whose
        // parent is the root, so a part's level is 3.
        const int level = selected->Parent->Parent ? (selected->Parent->Parent->Parent ? 3 : 2) : 1;
        // The section is recovered from the parent's data: -1 - (-3) = 2; a parent with
        // non-negative data gives -1, which matches no section.
        const int section = selected->Parent->Data < 0 ? -1 - selected->Parent->Data : -1;
        const TCodeNamer namer = [this](const std::string& t, const std::string& f, const std::string& k,
                                        const std::string& c) { return CodeName(t, f, k, c); };
        for (const auto& items : tree_.Sections)
            for (const TContentNode& item : items) {
                if (level == 2 && item.Index == selected->Data && section == csParcels) {
                    details_ = ParcelDetails(item, *format_, namer);
                    shown = "pnParcel";
                    key = "Parcel";
                } else if (level == 2 && item.Index == selected->Data && section == csOMS) {
                    details_ = ControlPointDetails(item);
                    shown = "pnOMS";
                    key = "OMS";
                }
                for (const TContentNode& part : item.Parts)
                    if (level == 3 && part.Index == selected->Data) {
                        details_ = PartDetails(part, namer);
                        shown = "pnPart";
                        key = "Part";
                    }
            }
    }
    for (const char* panel : {"pnParcel", "pnPart", "pnOMS", "pnEmpty"})
        Get<ui::TPanel>(panel).Visible = std::string(panel) == shown;
    // Boxes are filled by the names the constructor gave them; with pnEmpty no box is touched.
    if (key)
        for (size_t i = 0; i < details_.size(); ++i) Get<ui::TEdit>(BoxName(key, i)).SetText(details_[i].Value);
}

void TfmImport::Import()
{
    // Does nothing until a document is open and its tree built, and it needs the host's map
    // object.
    if (!doc_ || !format_ || !tree_.Built || !MI) return;
    Log("Импорт КВ/КПТ");
    TfmImportDialog dialog(*MI, *format_, tree_);
    dialog.Owner = Handle();
    // The options dialog is modal over the viewer; cancelling it leaves the map untouched.
    if (dialog.ShowModal() != ui::TModalResult::mrOK) return;
    TImportOptions options = dialog.Options();

    // Marks the tree's parcels from the current selection; the question is asked only when a
    // parcel table was chosen and at least one parcel is selected.
    const int selected = MarkSelectedParcels();
    if (!options.ParcelTable.empty() && selected > 0) {
        const std::string question = "Выбрано участков - " + std::to_string(selected) +
                                     ". Выполнять импорт выделенных участков?\r\n\r\nНажмите ДА для импорта только "
                                     "выбранных участков.\r\nНажмите НЕТ для импорта всех участков.";
        // Yes limits the transfer to the marked parcels; No transfers every parcel.
        options.OnlySelected =
            ShowMessage(Handle(), question, kCaptionInfo, ui::TMsgButtons::mbYesNo) == ui::TMsgAnswer::maYes;
    }

    auto& status = Get<ui::TLabel>("llStatus");
    auto& bar = Get<ui::TProgressBar>("pbImport");
    bar.Set(0, tree_.NodeCount);
    // The reference connection is null when FormShow could not open it.
    TImportTransfer transfer(*MI, {*doc_, *format_, tree_, header_}, options, conSpr_.get(), Handle());
    // Each step updates the label and bar, passes the step to the host's callback if one is set,
    // and handles pending window messages so the window repaints during the transfer.
    transfer.Progress = [&](const std::string& text, int position, int max) {
        status.Caption = text;
        bar.Set(position, max);
        if (OnProgress) OnProgress(text, position, max);
        ui::Ui().ProcessMessages();
    };
    // A thrown failure becomes the result's Failure text and is shown. The viewer closes with mrOK
    // either way, so callers read the outcome from Result, not from the modal result.
    try {
        result_ = transfer.Run();
    } catch (const std::exception& e) {
        // The transfer told nothing itself: its message names the object and what became of the layers.
        result_ = {};
        result_.Failure = e.what();
        ShowMessage(Handle(), result_.Failure, kCaptionError);
    }
    Log("Импорт КВ/КПТ завершен.");
    CloseWith(ui::TModalResult::mrOK);
}

// Runs the viewer in a dialog frame with lower-cased application folders and prog as the provider
// code, and returns the result copied from the window at the end. When a file is given, the show
// handler is wrapped so the file opens right after FormShow.
TImportResult RunImportDialog(ui::TWindowHandle parent, std::shared_ptr<mapengine::IMapInfoApp> mapInfo, int prog,
                              const std::string& appPath, const std::string& file, const TImportProgress& progress)
{
    TFrameSteps steps;
    steps.Folders = TFolderCase::fcAppLowerCased;
    steps.ProviderCode = prog;
    steps.Log = TFrameLog {"ImportDialog", prog, false};   // after the folders are stored; at the start of teardown
    TImportResult result;
    RunDialogFrame(
        parent, std::move(mapInfo), appPath, "", steps,
        [&] {
            auto window = std::make_unique<TfmImport>();
            window->Prog = prog;
            // Appending an empty element gives the system temporary folder with a trailing
            // separator.
            window->TmpPath = (os::SystemTempDir() / "").string();
            window->OnProgress = progress;
            if (!file.empty()) {
                auto* viewer = window.get();
                // The existing handler is kept so FormShow still opens the reference database
                // before the file is loaded.
                auto show = viewer->OnShow;
                viewer->OnShow = [viewer, show, file] {
                    if (show) show();
                    viewer->OpenFile(file);
                };
            }
            return window;
        },
        [&](TDialogWindow& window) { result = static_cast<TfmImport&>(window).Result(); });
    return result;
}

} // namespace vardel
