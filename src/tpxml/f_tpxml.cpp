/*
 * Runs the "Экспорт в XML" window, which sets the options of a technical-plan package and starts
 * its export. FormShow opens the reference and project databases, reads the plan type from table
 * TP, and hides the input-file group for premises and parking spaces. FormClose saves the window
 * state and releases both connections. The "..." button edits the Input_Data files and recounts
 * them. Export (bbOkClick) asks for a target file, runs TTPExport with the checked options, and
 * keeps its result for RunTPXmlDialog.
 */
#include "tpxml/f_tpxml.h"

#include "common/u_config.h"
#include "common/u_messages.h"
#include "common/u_procs.h"
#include "common/u_winstate.h"
#include "platform/os/Error.h"
#include "platform/ui/StdControls.h"
#include "tpxml/f_filelist.h"

namespace vardel {

namespace {

// The name under which the window's state is saved in the project database.
constexpr const char* kStateTable = "Окно_технический_план_xml";

} // namespace

// Export has no modal result, so pressing it runs bbOkClick and leaves the window open. Only
// Cancel closes it.
TfmTPXml::TfmTPXml() : TDialogWindow("fmTPXml", "Экспорт в XML")
{
    Resizable = false;
    Bounds = {0, 0, 420, 260};
    Add<ui::TCheckBox>("cbFolder", "Размещать приложения в отдельной папке").Bounds = {8, 8, 400, 17};
    Add<ui::TCheckBox>("cbSign", "Подписать файлы ЭЦП").Bounds = {8, 30, 400, 17};
    Add<ui::TCheckBox>("cbZip", "Создать zip-архив автоматически").Bounds = {8, 52, 400, 17};
    auto& group = Add<ui::TGroupBox>("gbFiles");
    group.Caption = "Образы разделов технического плана ";
    group.Bounds = {8, 80, 400, 80};
    group.Add<ui::TLabel>("lbInputData", "Исходные данные (сведения о состоянии геопунктов)").Bounds = {8, 20, 340, 16};
    auto& pick = group.Add<ui::TButton>("sbInputData", "...");
    pick.Bounds = {360, 16, 28, 25};
    pick.Hint = "Выбор файлов";
    pick.OnClick = [this] { sbInputDataClick(); };
    group.Add<ui::TLabel>("llInputDataInfo", "Документов:").Bounds = {8, 48, 340, 16};
    auto& ok = Add<ui::TButton>("bbOk", "Экспорт");
    ok.Default = true;
    ok.Bounds = {240, 200, 80, 25};
    ok.OnClick = [this] { bbOkClick(); };
    auto& cancel = Add<ui::TButton>("bbCancel", "Отмена", ui::TModalResult::mrCancel);
    cancel.Cancel = true;
    cancel.Bounds = {328, 200, 80, 25};
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
}

TfmTPXml::~TfmTPXml() = default;

// Any failure here is shown, not thrown, and the connections opened before it stay open. A stored
// type that is not in kOksTypes leaves planType_ empty, so the input-file group stays visible.
void TfmTPXml::FormShow()
{
    try {
        ref_ = std::make_unique<db::TDatabase>(ConnectionString(AppPath, kRefDatabase));
        prj_ = std::make_unique<db::TDatabase>(ConnectionString(PrjPath, kPrjDatabase));
        db::TDataset tp(*prj_, "Select Top 1 * From TP");
        if (tp.IsEmpty()) throw TError("В базе технического плана нет записи о техническом плане (таблица TP).");
        planType_ = tpxml::StoredKind(tpxml::kOksTypes, tp.FieldByName("Тип").AsInteger());
        Caption += " версии 07";
        auto& group = Get<ui::TGroupBox>("gbFiles");
        // A plan of premises or of a car-parking space lists no input files of its own here.
        if (planType_ == tpxml::TOksType::otFlat || planType_ == tpxml::TOksType::otCarParkingSpace) {
            Bounds.Width = 310;
            Bounds.Height = 190;
            group.Visible = false;
        } else {
            group.Visible = true;
            ShowInputDataCount();
        }
        // The saved state is applied after the size is set for the plan type.
        LoadWindowState(*this, kStateTable, *prj_);
    } catch (const std::exception& e) {
        ShowMessage(Handle(), e.what(), kCaptionError);
    }
}

// The state is saved only when the project database was opened. A save error is shown and the
// connections are still released.
void TfmTPXml::FormClose()
{
    if (prj_) {
        try {
            SaveWindowState(*this, kStateTable, *prj_);
        } catch (const std::exception& e) {
            ShowMessage(Handle(), e.what(), kCaptionError);
        }
    }
    prj_.reset();
    ref_.reset();
}

// Shows the number of rows currently in Input_Data.
void TfmTPXml::ShowInputDataCount()
{
    const auto count = prj_->Scalar("Select Count(*) From Input_Data").AsInteger();
    Get<ui::TLabel>("llInputDataInfo").Caption = "Документов: " + std::to_string(count);
}

// The list dialog can add and delete rows, so the count is read again when it closes.
void TfmTPXml::sbInputDataClick()
{
    if (!prj_) return;
    RunFileListDialog(Handle(), *prj_, "Select * From Input_Data", ".pdf", WinScale);
    ShowInputDataCount();
}

// Needs both databases and MapInfo. A fresh GUID names the document and the default file,
// "GKUOKS_" followed by the GUID. Cancelling the save dialog changes nothing. lastFolder_ is set
// before Run, so a Run that throws changes the folder but not lastResult_.
void TfmTPXml::bbOkClick()
{
    if (!prj_ || !ref_ || !MI) {
        ShowMessage(Handle(), "База технического плана не открыта.", kCaptionError);
        return;
    }
    tpxml::TTPExport exporter(*prj_, *ref_, *MI, AppPath, Handle());
    exporter.DocGUID = NewGuid();
    ui::TFileDialog dialog;
    dialog.Title = "Экспорт в XML";
    dialog.Filter = "Файл экспорта (XML)|*.";
    dialog.FileName = "GKUOKS_" + exporter.DocGUID;
    const auto chosen = ui::Ui().SaveFile(Handle(), dialog);
    if (!chosen) return;
    tpxml::TExportRequest request;
    request.Folder = *chosen;
    request.SeparateFolder = Get<ui::TCheckBox>("cbFolder").Checked();
    request.Sign = Get<ui::TCheckBox>("cbSign").Checked();
    request.Zip = Get<ui::TCheckBox>("cbZip").Checked();
    lastFolder_ = request.Folder;
    lastResult_ = exporter.Run(request);
}

// Uses the default frame steps. result stays nullopt unless the window reports the result of an
// export.
std::optional<bool> RunTPXmlDialog(std::shared_ptr<mapengine::IMapInfoApp> mapInfo, ui::TWindowHandle parent,
                                   const std::string& appPath, const std::string& prjPath)
{
    std::optional<bool> result;
    TFrameSteps steps;
    RunDialogFrame(parent, std::move(mapInfo), appPath, prjPath, steps,
                         [] { return std::make_unique<TfmTPXml>(); },
                         [&](TDialogWindow& window) { result = static_cast<TfmTPXml&>(window).LastResult(); });
    return result;
}

} // namespace vardel
