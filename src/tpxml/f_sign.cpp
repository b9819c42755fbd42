/*
 * Runs the "Подпись файлов" window, where the user gathers files, signs each one with a
 * certificate picked from a store and checks the result. TfmSign keeps the file list in entries_.
 * Its grid reads that list through TListSource, and every change to the list ends in
 * UpdateButtons. SignAll reads the signing settings, asks ChooseCertificate for a signer through
 * the "Выбор сертификата" window, and then signs and checks the files one by one while it moves
 * the progress bar. RunSignDialog builds the window inside the dialog frame, fills it with the
 * given files and reports AllSigned once it closes.
 */
#include "tpxml/f_sign.h"

#include "common/u_messages.h"
#include "platform/os/Error.h"
#include "platform/ui/ListControls.h"
#include "common/u_signfiles.h"

#include <algorithm>
#include <ctime>
#include <system_error>

namespace vardel {

namespace fs = std::filesystem;

namespace {

// Given in the 0xRRGGBB form that EntryColor answers.
constexpr std::uint32_t kColorSigned = 0x000080;   // navy
constexpr std::uint32_t kColorText = 0x000000;

// Uses the error_code overload, so a failing existence check answers false instead of throwing.
bool SignatureExists(const std::string& path)
{
    std::error_code error;
    return fs::exists(SignatureFileOf(path), error);
}

// The certificate choice: a list of the certificates that can sign, OK and Cancel.
class TfmCertChoice : public ui::TForm {
public:
    // Adds one item per entry, in the order of entries, so an item's index is the index of its
    // entry. ChooseCertificate calls this only with a non-empty list, so item 0 exists when it is
    // selected.
    explicit TfmCertChoice(const std::vector<sign::TStoreEntry>& entries) : TForm("fmCertChoice", "Выбор сертификата")
    {
        Bounds = {0, 0, 480, 160};
        Resizable = false;
        Add<ui::TLabel>("lbPrompt", "Пожалуйста, выберите сертификат для подписи.").Bounds = {8, 8, 460, 16};
        auto& list = Add<ui::TComboBox>("cbCertificate");
        list.Bounds = {8, 32, 460, 24};
        for (const auto& entry : entries)
            list.AddItem(entry.Certificate.SubjectName() + " (" + entry.Certificate.IssuerName() + ", до " +
                         entry.Certificate.NotAfterText() + ")");
        list.SetItemIndex(0);
        auto& ok = Add<ui::TButton>("bbOk", "OK", ui::TModalResult::mrOK);
        ok.Bounds = {300, 120, 80, 25};
        ok.Default = true;
        auto& cancel = Add<ui::TButton>("bbCancel", "Отмена", ui::TModalResult::mrCancel);
        cancel.Bounds = {388, 120, 80, 25};
        cancel.Cancel = true;
    }
};

} // namespace

// The selected index is checked against entries, so a list with no selection (index -1) also gives
// nullopt.
std::optional<std::size_t> ChooseCertificateWindow(ui::TWindowHandle owner,
                                                   const std::vector<sign::TStoreEntry>& entries)
{
    TfmCertChoice window(entries);
    window.Owner = owner;
    if (window.ShowModal() != ui::TModalResult::mrOK)
        return std::nullopt;
    int index = window.Get<ui::TComboBox>("cbCertificate").ItemIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

// The field "Signed" gives "1" or "0". Any other field gives the file name without its folder, so
// "C:\docs\a.pdf" shows as "a.pdf". A row outside entries_ throws through at().
std::string TfmSign::TListSource::Cell(int row, std::string_view field) const
{
    const TSignEntry& entry = owner_.entries_.at(static_cast<std::size_t>(row));
    if (field == "Signed")
        return entry.Signed ? "1" : "0";
    return fs::path(entry.Path).filename().string();
}

// list_ and progress_ are created in the initializer list, in their declared order. source_ is
// declared earlier, so it already exists when the grid binds to it.
TfmSign::TfmSign()
    : TDialogWindow("fmSign", "Подпись файлов"),
      list_(Add<ui::TGrid>("lbFiles")),
      progress_(Add<ui::TProgressBar>("pb"))
{
    Bounds = {0, 0, 520, 360};
    list_.Bounds = {8, 8, 400, 300};
    list_.Columns = {{"Name", "Файл", 390}};
    list_.Bind(&source_);
    progress_.Bounds = {8, 316, 504, 16};
    progress_.Set(0, 0);
    // The buttons stack down the right edge, 33 apart: Add at 8, Delete at 41, Clear at 74, Sign
    // at 107 and Close at 140.
    int top = 8;
    auto button = [&](const char* name, const char* caption) -> ui::TButton& {
        auto& b = Add<ui::TButton>(name, caption);
        b.Bounds = {416, top, 96, 25};
        top += 33;
        return b;
    };
    // Each chosen path is appended as it is, so a file chosen twice shows up twice.
    button("bbAdd", "Добавить").OnClick = [this] {
        for (const std::string& path : ui::OpenFiles(Handle(), {"Добавить", "Файлы для подписи|*.*", "", "", "", true}))
            AddFile(path);
    };
    button("bbDelete", "Удалить").OnClick = [this] { DeleteSelected(); };
    button("bbClear", "Очистить").OnClick = [this] {
        if (ShowMessage(Handle(), "Очистить список файлов?", kCaptionWarning, ui::TMsgButtons::mbYesNo) ==
            ui::TMsgAnswer::maYes)
            ClearList();
    };
    button("bbSign", "Подписать").OnClick = [this] { SignAll(); };
    // Close ends the modal loop with mrClose, and Cancel = true makes Esc press it.
    auto& close = button("bbClose", "Закрыть");
    close.ModalResult = ui::TModalResult::mrClose;
    close.Cancel = true;
    // The buttons are refreshed again on show, because AddFile may have filled the list between
    // construction and show.
    OnShow = [this] { UpdateButtons(); };
    UpdateButtons();
}

std::uint32_t TfmSign::EntryColor(std::size_t index) const
{
    return entries_.at(index).Signed ? kColorSigned : kColorText;
}

// Delete, Clear and Sign are enabled only while the list holds at least one entry.
void TfmSign::UpdateButtons()
{
    const bool any = !entries_.empty();
    for (const char* name : {"bbDelete", "bbClear", "bbSign"})
        Get<ui::TButton>(name).Enabled = any;
}

// Signed is read from disk when the file is added: a file that already has a signature file shows
// as signed.
void TfmSign::AddFile(const std::string& path)
{
    entries_.push_back({path, SignatureExists(path)});
    UpdateButtons();
}

// Deletes the marked rows, or the current row when none is marked. It erases from the highest
// index down, so earlier erasures do not shift the rows still to go: marked {1, 3} erases 3 first,
// then 1. Rows outside the list are skipped. The current row then returns to 0.
void TfmSign::DeleteSelected()
{
    std::set<int> rows = list_.MarkedRows;
    if (rows.empty() && list_.CurrentRow() >= 0)
        rows.insert(list_.CurrentRow());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it >= 0 && static_cast<std::size_t>(*it) < entries_.size())
            entries_.erase(entries_.begin() + *it);
    list_.MarkedRows.clear();
    source_.MoveTo(0);
    UpdateButtons();
}

void TfmSign::ClearList()
{
    entries_.clear();
    list_.MarkedRows.clear();
    source_.MoveTo(0);
    UpdateButtons();
}

// Loads the certificates in store that can sign at the current time, asking for store passwords
// through the UI. An empty result is thrown as a TError, so it lands in the same handler and shows
// the same message as a failed read.
std::optional<sign::TStoreEntry> TfmSign::ChooseCertificate(const fs::path& store)
{
    std::vector<sign::TStoreEntry> entries;
    try {
        entries = sign::SigningCertificates(store, UiPasswordPrompt(Handle()), std::time(nullptr));
        if (entries.empty())
            throw TError("В папке " + store.string() + " нет действующего сертификата для подписи");
    } catch (const TError& e) {
        ShowMessage(Handle(),
                    std::string("Сертификат не найден. Пожалуйста, обратитесь к системному администратору.!\r\n\r\n") +
                        e.what(),
                    kCaptionError);
        return std::nullopt;
    }
    std::optional<std::size_t> chosen = ChooseCertificateWindow(Handle(), entries);
    if (!chosen)
        return std::nullopt;  // the user closed the choice
    // The chosen entry is moved out of the local vector, which is discarded anyway.
    return std::move(entries[*chosen]);
}

// allSigned_ is reset before anything else, so a cancelled choice or unreadable settings leave
// AllSigned false. A failure on one file shows a message and the loop goes on to the next file.
void TfmSign::SignAll()
{
    allSigned_ = false;
    if (entries_.empty())
        return;
    TSignSettings settings;
    try {
        settings = ReadSignSettings(AppPath);
    } catch (const TError& e) {
        ShowMessage(Handle(),
                    std::string("Не удалось прочитать настройки подписи.\r\nПожалуйста, обратитесь к системному "
                                "администратору.\r\n\r\n") +
                        e.what(),
                    kCaptionError);
        return;
    }
    std::optional<sign::TStoreEntry> signer = ChooseCertificate(settings.StoreFolder);
    if (!signer)
        return;

    bool allSigned = true;
    const int count = static_cast<int>(entries_.size());
    progress_.Set(0, count);
    for (int i = 0; i < count; ++i) {
        TSignEntry& entry = entries_[static_cast<std::size_t>(i)];
        bool written = false;
        try {
            SignFile(entry.Path, signer->Certificate);
            written = true;
        } catch (const std::exception& e) {
            allSigned = false;
            ShowMessage(Handle(), e.what(), "Ошибка подписи");
        }
        // Signed is read back from disk whether or not signing succeeded, so the list shows what
        // actually exists.
        entry.Signed = SignatureExists(entry.Path);
        // A file is checked only when SignFile returned without throwing.
        if (written) {
            try {
                CheckSignedFile(entry.Path, settings.RootsFolder);
            } catch (const std::exception& e) {
                allSigned = false;
                ShowMessage(Handle(), std::string("Ошибка ЭЦП:\r\r") + e.what(), kCaptionError);
            }
        }
        progress_.Set(i + 1, count);
        // Lets the window repaint the progress bar and handle input between files.
        ui::Ui().ProcessMessages();
    }
    allSigned_ = allSigned;
    if (allSigned)
        ShowMessage(Handle(), "Все файлы успешно подписаны.", kCaptionInfo);
    // The bar is set back to empty after the run, whatever its outcome.
    progress_.Set(0, count);
}

// Runs the frame without a project path, with lower-cased app folders and without reading the
// config, choosing a provider or creating MapInfo. The factory fills the new window with files.
// The second callback copies AllSigned, and the result stays false unless that callback runs.
bool RunSignDialog(ui::TWindowHandle parent, const std::string& appPath, const std::vector<std::string>& files)
{
    TFrameSteps steps;
    steps.Folders = TFolderCase::fcAppLowerCased;
    steps.ReadConfig = false;
    steps.ProviderCode = std::nullopt;
    steps.CreateMapInfo = false;
    bool allSigned = false;
    RunDialogFrame(
        parent, nullptr, appPath, "", steps,
        [&files] {
            auto window = std::make_unique<TfmSign>();
            for (const auto& file : files)
                window->AddFile(file);
            return window;
        },
        [&allSigned](TDialogWindow& window) { allSigned = static_cast<TfmSign&>(window).AllSigned(); });
    return allSigned;
}

} // namespace vardel
