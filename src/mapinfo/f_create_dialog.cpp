/*
 * Implements the window that gathers what a new technical plan needs. On show it opens the
 * reference database and fills the region list. Each region change refills the coordinate-system
 * list from that region's CoordSystems rows plus a trailing "Другая..." entry, and LstCoordSys is
 * kept parallel to that list. A system change shows the entry's clause; for the last entry it lets
 * the map application pick one. OK is enabled only when both a folder and a clause are present,
 * and it hands the gathered values to CreateProject.
 */
#include "mapinfo/f_create_dialog.h"

#include "common/u_config.h"
#include "common/u_messages.h"
#include "common/u_windowkit.h"
#include "mapinfo/f_create.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/ListControls.h"

#include <filesystem>
#include <optional>

namespace vardel {

namespace {

constexpr const char* kOther = "Другая...";

// Selections the window makes itself fire the lists' change events: those are not the user's.
class TQuiet {
public:
    explicit TQuiet(bool& flag) : flag_(flag) { flag_ = true; }
    ~TQuiet() { flag_ = false; }
    TQuiet(const TQuiet&) = delete;
    TQuiet& operator=(const TQuiet&) = delete;

private:
    bool& flag_;
};

} // namespace

TfmCreate::TfmCreate() : TDialogWindow("fmCreate", "Создание технического плана")
{
    Resizable = false;
    Add<ui::TLabel>("lbPath", "Папка технического плана");
    auto& path = Add<ui::TEdit>("edPath");
    path.ReadOnly = true;
    auto& pick = Add<ui::TButton>("sbPath", "...");
    pick.Caption = "...";
    pick.OnClick = [this] { sbPathClick(); };
    Add<ui::TLabel>("lbRegion", "Субъект РФ");
    Add<ui::TComboBox>("cbRegion").OnChange = [this] { cbRegionChange(); };
    Add<ui::TLabel>("lbCoordSys", "Проекция для слоев");
    Add<ui::TComboBox>("cbCoordSys").OnChange = [this] { cbCoordSysChange(); };
    Add<ui::TLabel>("llCoordSys", "");
    auto& ok = Add<ui::TButton>("bbOk", "Создать");
    ok.Enabled = false;
    ok.Default = true;
    ok.OnClick = [this] { bbOkClick(); };
    auto& cancel = Add<ui::TButton>("bbCancel", "Отмена", ui::TModalResult::mrCancel);
    cancel.Cancel = true;
    Bounds = {0, 0, 480, 214};
    PlaceControls(*this, {{"lbPath", {8, 12, 200, 16}},
                          {"edPath", {8, 30, 430, 21}},
                          {"sbPath", {444, 30, 28, 21}},
                          {"lbRegion", {8, 60, 200, 16}},
                          {"cbRegion", {8, 78, 464, 21}},
                          {"lbCoordSys", {8, 108, 200, 16}},
                          {"cbCoordSys", {8, 126, 464, 21}},
                          {"llCoordSys", {8, 152, 464, 16}},
                          {"bbOk", {306, 180, 80, 25}},
                          {"bbCancel", {392, 180, 80, 25}}});
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
}

void TfmCreate::FormShow()
{
    LstCoordSys.clear();
    // The reference connection lives from show until close, because both change handlers query it.
    ref_ = std::make_unique<db::TDatabase>(ConnectionString(AppPath, kRefDatabase));
    auto& regions = Get<ui::TComboBox>("cbRegion");
    regions.Clear();
    regionIds_.clear();
    for (const auto& row : QueryRows(*ref_, "Select ID, Content From dRegionsRF Where Used=True Order By ID")) {
        regions.AddItem(row[0] + " - " + row[1]);
        regionIds_.push_back(row[0]);
    }
    // Called directly so that the first region is selected and its systems are listed as soon as
    // the window shows.
    cbRegionChange();
}

void TfmCreate::FormClose()
{
    LstCoordSys.clear();
    ref_.reset();
}

void TfmCreate::cbRegionChange()
{
    // Changes fired by this window's own SetItemIndex calls are ignored.
    if (quiet_) return;
    // Held in an optional so the guard can be released before cbCoordSysChange is called, which
    // would otherwise return at once.
    std::optional<TQuiet> quiet(std::in_place, quiet_);
    auto& regions = Get<ui::TComboBox>("cbRegion");
    if (regions.ItemIndex() < 0 && !regions.Items.empty()) regions.SetItemIndex(0);
    // The region code is the first two characters of the item text, which starts with the ID: an
    // item "AB - name" gives "AB".
    SRF = std::string(os::CutAtCharBoundary(regions.Text(), 2));
    auto& systems = Get<ui::TComboBox>("cbCoordSys");
    systems.Clear();
    LstCoordSys.clear();
    const std::string configured = CfgText(CfgBase.projection);
    int selected = -1;
    for (const auto& row : QueryRows(*ref_, "Select ID, Content From CoordSystems Where SRF=:SRF Order By ID",
                                     {{"SRF", db::TValue(SRF)}})) {
        // The entry whose ID matches the configured projection becomes the selection. With no
        // match the index stays -1, no clause is shown and OK stays disabled until the user picks
        // a system.
        if (row[0] == configured) selected = static_cast<int>(LstCoordSys.size());
        LstCoordSys.push_back(row[0]);
        systems.AddItem(row[1]);
    }
    // The empty ID marks the "Другая..." entry. Its slot later holds the clause the user picks.
    LstCoordSys.push_back("");
    systems.AddItem(kOther);
    systems.SetItemIndex(selected);
    // the clause shown belonged to the previous region's list
    Get<ui::TLabel>("llCoordSys").Caption.clear();
    quiet.reset();
    if (selected >= 0) cbCoordSysChange();
    UpdateOk();
}

void TfmCreate::cbCoordSysChange()
{
    if (quiet_) return;
    auto& systems = Get<ui::TComboBox>("cbCoordSys");
    if (systems.ItemIndex() < 0 && !systems.Items.empty()) {
        TQuiet quiet(quiet_);
        systems.SetItemIndex(0);
    }
    const int index = systems.ItemIndex();
    auto& shown = Get<ui::TLabel>("llCoordSys");
    // The last index is always the "Другая..." entry, whatever region is shown.
    if (index == static_cast<int>(LstCoordSys.size()) - 1) {
        std::string start = LstCoordSys.back();
        // A first pick starts from the configured projection, cut to at most 150 characters; a
        // later pick starts from the clause chosen before.
        if (start.empty()) start = std::string(os::CutAtCharBoundary(CfgText(CfgBase.projection), 150));
        const std::string answer = MI ? MI->ChooseProjection(Handle(), start, true) : std::string();
        if (!answer.empty()) {
            // Only the text after the first 9 characters is kept as the clause. An answer of 9
            // characters or fewer empties both the slot and the label, which disables OK.
            LstCoordSys.back() = answer.size() > 9 ? answer.substr(9) : std::string();
            shown.Caption = LstCoordSys.back();
        }
    } else if (index >= 0) {
        // A reference entry shows its Projection column, looked up by ID.
        shown.Caption = LookupValue(*ref_, "CoordSystems", "Projection", "ID", db::TValue(LstCoordSys[index]));
    }
    UpdateOk();
}

void TfmCreate::sbPathClick()
{
    ui::TFileDialog dialog;
    dialog.Title = "Папка технического плана";
    if (const auto name = ui::Ui().SaveFile(Handle(), dialog)) {
        std::error_code ec;
        // An existing name is refused, because CreateProject has to make the folder itself.
        if (std::filesystem::exists(std::filesystem::path(*name), ec))
            ShowMessage(Handle(), "Файл или папка с именем\r\n" + *name + "\r\nуже существует.", kCaptionInfo);
        else
            Get<ui::TEdit>("edPath").SetText((std::filesystem::path(*name) / "").string());
    }
    UpdateOk();
}

void TfmCreate::UpdateOk()
{
    Get<ui::TButton>("bbOk").Enabled =
        !Get<ui::TEdit>("edPath").Text().empty() && !Get<ui::TLabel>("llCoordSys").Caption.empty();
}

void TfmCreate::bbOkClick()
{
    const auto& systems = Get<ui::TComboBox>("cbCoordSys");
    const int index = systems.ItemIndex();
    TNewProject project;
    project.AppPath = AppPath;
    project.Folder = Get<ui::TEdit>("edPath").Text();
    project.SRF = SRF;
    // The last entry has no reference ID. For it CoordSysId and CoordSysText stay empty, so
    // CreateProject writes no CoordSystems row.
    if (index >= 0 && index + 1 < static_cast<int>(LstCoordSys.size())) {
        project.CoordSysId = LstCoordSys[index];
        project.CoordSysText = systems.Text();
    }
    project.Clause = Get<ui::TLabel>("llCoordSys").Caption;
    project.Version = Version;
    try {
        // Only a true answer closes the window. A false one, when the folder or the template copy
        // failed, leaves the window open without a message.
        if (CreateProject(*MI, project)) CloseWith(ui::TModalResult::mrOK);
    } catch (const TError& e) {
        ShowError(e.what());
    }
}

std::string TfmCreate::ResultFolder()
{
    // Read in the frame's closed callback, after the window has closed and before it is freed; any
    // result other than OK gives "".
    return ModalResult == ui::TModalResult::mrOK ? Get<ui::TEdit>("edPath").Text() : std::string();
}

std::string RunCreateDialog(ui::TWindowHandle parent, std::shared_ptr<mapengine::IMapInfoApp> mapInfo,
                            const std::string& appPath, const std::string& version)
{
    std::string folder;
    TFrameSteps steps;
    RunDialogFrame(
        parent, std::move(mapInfo), appPath, "", steps,
        [&] {
            auto window = std::make_unique<TfmCreate>();
            window->Version = version;
            return window;
        },
        [&](TDialogWindow& window) { folder = static_cast<TfmCreate&>(window).ResultFolder(); });
    return folder;
}

} // namespace vardel
