// Every window the exports open, checked as it opens: nothing outside its parent or on top of a sibling,
// no caption wider than its control. The windows of a plan's data entry have their own checks beside their
// tests; these are the others: project creation, the extract viewer and its options, the sheets and their
// dialogs, the floor plans, the reference books and their row editors, the stock documents, the pickers,
// the export and signing windows.
#include "LayoutCheckingUi.h"
#include "TestSupport.h"

#include "common/u_config.h"
#include "common/u_log.h"
#include "data/AppFolder.h"
#include "host/ProjectMap.h"
#include "host/vardel_exports.h"
#include "platform/db/Database.h"
#include "platform/os/Encoding.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/Form.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/ui/Layout.h"
#include "refbooks/f_spr.h"
#include "refbooks/f_sprbasicdocs.h"
#include "sample/u_sample.h"
#include "tpxml/f_sprselect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace vardel::test {
namespace {

TEST(WindowLayouts, TheWindowsOutsideTheDataEntryAreLaidOutCleanly)
{
    os::TTempFolder folder("layouts");
    // Appending "" makes both paths end in a separator, as the exports expect for folders.
    const std::string app = (folder.Path() / "app" / "").string(), prj = (folder.Path() / "prj" / "").string();
    data::SetupAppFolder(app);
    sample::MakeSampleProject(app, prj, sample::TSampleKind::skBuilding);
    // The exports take the host's encoding; the direct calls below (TProjectMap, ConnectionString,
    // TSprRequest) keep the UTF-8 paths.
    const std::string hostApp = os::ToAnsi(app), hostPrj = os::ToAnsi(prj);
    const std::string image = (folder.Path() / "plan.png").string();
    WriteText(image, "not a picture: the window takes the file as it is");
    const std::string extract = (SharedDir() / "samples" / "extracts" / "kpt10_21_02_010107.xml").string();

    // The scope makes this checking UI the current one for everything below. It collects layout
    // faults in Problems and captions in Shown.
    auto ui = std::make_shared<TLayoutCheckingUi>();
    ui::TScopedUi scope(ui);
    host::TProjectMap project(app, prj, os::TLockMode::lmExclusive);
    // The project's application object serves as the map pointer passed to the exports.
    void* map = project.App.get();
    db::TDatabase ref(ConnectionString(app, kRefDatabase));
    db::TDatabase prjDb(ConnectionString(prj, kPrjDatabase));

    struct TCase {
        const char* What;
        std::vector<const char*> Captions;   // the windows it must have opened
        std::function<void()> Run;
    };
    // Clicks and file answers given before the call that opens a modal window are used as its
    // windows appear. PendingActions must be 0 after each case, so every one was consumed. For
    // example, bbCancel is queued, then CreateDialog opens and that click closes it.
    const TCase cases[] = {
        {"project creation", {"Создание технического плана"},
         [&] {
             ui->Click("bbCancel");
             CreateDialog(nullptr, 0, hostApp.c_str(), "1.0");
         }},
        {"the extract viewer and its options", {"Просмотр КВ или КПТ", "Импорт КВ или КПТ"},
         [&] {
             ui->Click("sbOpen");
             ui->AnswerFile(extract);
             ui->Click("sbImport");
             ui->Click("bbCancel");
             ImportDialog(map, 0, kProgVardel, hostApp.c_str());
         }},
        {"the sheets and their settings", {"Формат листов"},
         [&] {
             // The sheets need the plan window first. ShowPapers opens a modeless window, checked
             // as the only one. ClosePapers closes it so the next case can open it again.
             ASSERT_NE(CreateTPWindow(map, 0, hostApp.c_str(), 1, 0), 0);
             ShowPapers(map, 0, hostApp.c_str(), 100);
             ASSERT_EQ(ui->Modeless().size(), 1u);
             ui->Click("fmPapers.sbCreate");
             ui->ProcessMessages();
             ClosePapers();
         }},
        {"the sheets' numbering", {"Нумерация листов"},
         [&] {
             // Cases run in order: this one relies on the plan window opened by the case before.
             ShowPapers(map, 0, hostApp.c_str(), 100);
             ui->Click("fmPapers.sbCreate");
             ui->Click("fmPaperSettings.bbOk");
             ui->Click("fmPapers.sbArray");
             ui->ProcessMessages();
             ClosePapers();
         }},
        {"the floor plans, a plan and a file of it",
         {"Управление планами", "Редактирование плана", "Добавление файла плана или чертежа"},
         [&] {
             // Picks the first plan, opens its editor, switches the kind and adds the picture
             // file, all before PlansDialog opens.
             ui->Set("grPlans", "0");
             ui->Click("bbEdit");
             ui->Set("rgKind", "Список отсканированных образов");
             ui->Click("sbFileAdd");
             ui->AnswerFile(image);
             PlansDialog(map, 0, hostApp.c_str(), hostPrj.c_str(), 0, 0);
         }},
        {"the stock documents", {"Перечень исходных документов"}, [&] { RunSprBasicDocs(0, ref, prjDb, 100); }},
        {"the export window", {"Экспорт в XML"}, [&] { TPXmlDialog(map, 0, hostApp.c_str(), hostPrj.c_str()); }},
        {"the printed plan's window", {"Технический план"}, [&] { TPDocDialog(map, 0, hostApp.c_str(), hostPrj.c_str()); }},
        {"the signing window", {"Подпись файлов"}, [&] { SignDialog(0, hostApp.c_str()); }},
        {"a list to pick from", {"Единицы"},
         [&] {
             TSprSelectRequest request;
             request.Caption = "Единицы";
             request.Sql = "Select ID, Content From dRegionsRF";
             request.FilterColumn = "Content";
             request.KeyColumn = "ID";
             request.Widths = {300};
             RunSprSelect(0, ref, request, 100);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Shown is cleared per case, so each case's captions are checked only against its own
        // windows. Contains allows extra windows.
        ui->Shown.clear();
        c.Run();
        for (const char* caption : c.Captions) EXPECT_THAT(ui->Shown, ::testing::Contains(std::string(caption)));
        EXPECT_EQ(ui->PendingActions(), 0u);
    }

    // each reference book the user keeps, with its row editor
    for (const char* table : {"dCadastralContents", "Средства_измерения", "Перечень_документов", "Кадастровые_инженеры",
                              "Геопункты", "Формулы_расчета", "Размеры_листов", "Заказчики_ТП", "Заключения_КИ"}) {
        SCOPED_TRACE(table);
        TSprRequest request;
        request.AppPath = app;
        request.Table = table;
        request.Connection = &ref;
        ui->Shown.clear();
        ui->Click("sbAdd");
        RunSpr(0, request);
        // The queued sbAdd opens the row editor, so each book shows exactly two windows: the book
        // and its editor.
        EXPECT_EQ(ui->Shown.size(), 2u) << ::testing::PrintToString(ui->Shown);
    }
    // Layout problems from every case are checked once here. Any message box fails the test and is
    // printed as "caption: text".
    EXPECT_THAT(ui->Problems, ::testing::IsEmpty());
    std::vector<std::string> messages;
    for (const auto& message : ui->Messages) messages.push_back(message.Caption + ": " + message.Text);
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

} // namespace
} // namespace vardel::test
