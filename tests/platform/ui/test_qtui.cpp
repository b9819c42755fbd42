// The windows on a screen: a window's controls shown as Qt widgets (under the offscreen platform), what
// the user does on the widgets reaching the controls and their handlers, errors in message boxes,
// modal windows closed by their buttons or refusing to close, and pictures of a window.
#include "TestSupport.h"

#include "platform/os/Process.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListControls.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/TreeView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace vardel::test {
namespace {

using namespace vardel::ui;

// Records message boxes instead of waiting for a user.
class TRecordingQtUi : public TQtUi {
public:
    TMsgAnswer MessageBox(TWindowHandle, const std::string& text, const std::string& caption, TMsgButtons) override
    {
        Messages.push_back(caption + ": " + text);
        return TMsgAnswer::maOK;
    }
    std::vector<std::string> Messages;
};

class QtUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 0); }

    std::shared_ptr<TRecordingQtUi> Ui = std::make_shared<TRecordingQtUi>();
    TScopedUi Scope {Ui};

    template <typename TWidget>
    TWidget& Widget(TForm& form, const std::string& name)
    {
        QWidget* widget = Ui->WidgetOf(*form.Find(name));
        auto* typed = dynamic_cast<TWidget*>(widget);
        if (!typed) throw std::runtime_error("нет виджета " + name);
        return *typed;
    }
};

// A rows source for the grid.
class TRows : public IGridSource {
public:
    explicit TRows(int count = 2) : count_(count) {}
    int RowCount() const override { return count_; }
    int CurrentRow() const override { return current_; }
    void MoveTo(int row) override { current_ = row; }
    std::string Cell(int row, std::string_view) const override { return row == 0 ? "первая" : "вторая"; }

private:
    int count_;
    int current_ = 0;
};

// Every kind of control becomes its widget, where the window puts it, showing what the control holds;
// the user's changes go back to the controls and their handlers.
TEST_F(QtUiTest, ControlsBecomeWidgetsAndUserChangesReachThem)
{
    TForm form("fmTest", "Проверка окна");
    form.Bounds = {0, 0, 400, 300};
    auto& label = form.Add<TLabel>("llName", "Наименование");
    label.Bounds = {8, 8, 120, 16};
    auto& edit = form.Add<TEdit>("edName");
    edit.Bounds = {130, 4, 200, 21};
    edit.SetText("Здание");
    auto& combo = form.Add<TComboBox>("cbKind");
    combo.Bounds = {130, 30, 200, 21};
    combo.AddItem("Здание", 10);
    combo.AddItem("Сооружение", 20);
    combo.SetItemIndex(0);
    auto& check = form.Add<TCheckBox>("cbUsed", "Использовать");
    check.Bounds = {8, 56, 200, 20};
    auto& pages = form.Add<TPageControl>("pcMain");
    pages.Bounds = {8, 80, 380, 150};
    auto& grid = pages.AddPage("ts0", "Список").Add<TGrid>("grRows");
    grid.Bounds = {0, 0, 370, 120};
    grid.Columns = {{"Name", "Имя", 100}};
    TRows rows;
    grid.Bind(&rows);
    pages.AddPage("ts1", "Второй");
    auto& ok = form.Add<TButton>("bbOK", "Сохранить");
    ok.Bounds = {300, 260, 90, 25};
    std::vector<std::string> changes;
    edit.OnChange = [&] {
        changes.push_back("имя " + edit.Text());
        label.Caption = "Наименование: " + edit.Text();   // a handler changing another control
    };
    combo.OnChange = [&] { changes.push_back("вид " + std::to_string(combo.SelectedData())); };
    check.OnChange = [&] { changes.push_back(std::string("флаг ") + (check.Checked() ? "да" : "нет")); };
    ok.OnClick = [&] { throw TError("Объект не сохранен: нет адреса."); };
    auto& tree = form.Add<TTreeView>("tvNodes");
    tree.Bounds = {220, 232, 70, 25};
    tree.AddRoot("Корень").Add("Ветка");

    form.Show();
    auto& qEdit = Widget<QLineEdit>(form, "edName");
    EXPECT_EQ(qEdit.text().toStdString(), "Здание");
    EXPECT_EQ(qEdit.geometry(), QRect(130, 4, 200, 21));
    EXPECT_EQ(Widget<QComboBox>(form, "cbKind").currentText().toStdString(), "Здание");
    EXPECT_EQ(Widget<QTabWidget>(form, "pcMain").tabText(1).toStdString(), "Второй");
    EXPECT_EQ(Widget<QTableWidget>(form, "grRows").item(1, 0)->text().toStdString(), "вторая");

    emit qEdit.textEdited("Склад");
    emit Widget<QComboBox>(form, "cbKind").activated(1);
    Widget<QCheckBox>(form, "cbUsed").setChecked(true);
    Widget<QPushButton>(form, "bbOK").click();
    EXPECT_THAT(changes, ::testing::ElementsAre("имя Склад", "вид 20", "флаг да"));
    EXPECT_EQ(Widget<QLabel>(form, "llName").text().toStdString(), "Наименование: Склад");
    EXPECT_THAT(Ui->Messages, ::testing::ElementsAre("Ошибка: Объект не сохранен: нет адреса."));
    EXPECT_TRUE(form.IsOpen());

    // a control hidden or disabled by a handler is hidden or disabled on the screen
    edit.Enabled = false;
    combo.Visible = false;
    Ui->ProcessMessages();
    EXPECT_FALSE(qEdit.isEnabled());
    EXPECT_TRUE(Widget<QComboBox>(form, "cbKind").isHidden());

    os::TTempFolder folder("qtui");
    const std::string picture = (folder.Path() / "окно.png").string();
    ASSERT_TRUE(Ui->SavePicture(form, picture));
    const QImage image(QString::fromStdString(picture));
    EXPECT_EQ(image.size(), QSize(400, 300));
    // a tree shown again and again keeps its nodes, and a node the user picks is selected in it
    Ui->ProcessMessages();
    auto& qTree = Widget<QTreeWidget>(form, "tvNodes");
    ASSERT_EQ(qTree.topLevelItemCount(), 1);
    qTree.topLevelItem(0)->child(0)->setSelected(true);
    ASSERT_NE(tree.Selected(), nullptr);
    EXPECT_EQ(tree.Selected()->Text, "Ветка");

    form.Close();
    EXPECT_EQ(Ui->WidgetOf(edit), nullptr);
}

// A modal window runs until one of its buttons closes it; closing by the title bar asks the window,
// which may refuse.
TEST_F(QtUiTest, ModalWindowClosesAsItsControlsSay)
{
    TForm form("fmModal", "Модальное окно");
    form.Bounds = {0, 0, 300, 120};
    auto& ok = form.Add<TButton>("bbOK", "OK", TModalResult::mrOK);
    ok.Bounds = {200, 80, 80, 25};
    bool mayClose = false;
    form.OnCloseQuery = [&](bool& canClose) { canClose = mayClose; };
    // what the user does once the window is up: the title bar's close first (refused), then OK
    auto& timer = form.Add<TTimer>("tmStart", 1);
    timer.Enabled = true;
    std::vector<std::string> steps;
    timer.OnTimer = [&] {
        timer.Enabled = false;
        auto& dialog = dynamic_cast<QDialog&>(*Ui->WidgetOf(ok)->window());
        dialog.reject();
        steps.push_back(form.IsOpen() ? "открыто" : "закрыто");
        mayClose = true;
        Widget<QPushButton>(form, "bbOK").click();
    };
    EXPECT_EQ(form.ShowModal(), TModalResult::mrOK);
    EXPECT_THAT(steps, ::testing::ElementsAre("открыто"));
    EXPECT_FALSE(form.IsOpen());
}

// A script's values given to the widgets reach the controls as the user's would.
TEST_F(QtUiTest, ScriptValuesGoThroughTheWidgets)
{
    TForm form("fmDrive", "Значения через виджеты");
    form.Bounds = {0, 0, 300, 200};
    auto& radio = form.Add<TRadioGroup>("rgKind", std::vector<std::string> {"Первый", "Второй"});
    radio.Bounds = {8, 8, 200, 70};
    auto& checks = form.Add<TCheckList>("clParts");
    checks.Bounds = {8, 80, 200, 80};
    for (const char* item : {"а", "б", "в"}) checks.AddItem(item);
    auto& edit = form.Add<TEdit>("edText");
    edit.Bounds = {8, 165, 200, 21};
    int changes = 0;
    checks.OnChange = [&] { ++changes; };
    form.Show();
    using TAction = TQtUi::TWidgetAction;
    EXPECT_TRUE(Ui->Drive(radio, TAction::waSet, "Второй"));
    EXPECT_TRUE(Ui->Drive(checks, TAction::waSet, "0,2"));
    EXPECT_TRUE(Ui->Drive(edit, TAction::waSet, "текст"));
    EXPECT_EQ(radio.ItemIndex(), 1);
    EXPECT_EQ(checks.ValueText(), "0,2");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(edit.Text(), "текст");
    EXPECT_FALSE(Ui->Drive(checks, TAction::waSet, "7"));   // the control refuses it in its own words
    EXPECT_FALSE(Ui->Drive(edit, TAction::waDblClick, ""));
    form.Close();
}

// Rows marked in a grid and nodes picked in a tree by a script's values, through their widgets.
TEST_F(QtUiTest, GridMarksAndTreeNodesGoThroughTheWidgets)
{
    TForm form("fmMarks", "Строки и узлы");
    form.Bounds = {0, 0, 420, 220};
    auto& grid = form.Add<TGrid>("grRows");
    grid.Bounds = {8, 8, 200, 200};
    grid.Columns = {{"Name", "Имя", 150}};
    TRows rows(4);
    grid.Bind(&rows);
    auto& tree = form.Add<TTreeView>("tvNodes");
    tree.Bounds = {212, 8, 200, 200};
    tree.MultiSelect = true;
    auto& block = tree.AddRoot("Квартал");
    block.Add("Участок 1");
    block.Add("Участок 2").Add("Часть");
    std::vector<std::string> changes;
    tree.OnChange = [&] { changes.push_back(tree.ValueText()); };
    form.Show();
    using TAction = TQtUi::TWidgetAction;

    const struct {
        TControl* Control;
        const char* Value;
        const char* Shown;   // the control's value afterwards
    } cases[] = {
        {&grid, "2", "2"},
        {&grid, "1,3", "1"},
        {&tree, "Квартал/Участок 2/Часть", "Квартал/Участок 2/Часть"},
        {&tree, "Участок 1,Часть", "Квартал/Участок 1,Квартал/Участок 2/Часть"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_TRUE(Ui->Drive(*c.Control, TAction::waSet, c.Value));
        EXPECT_EQ(c.Control->ValueText(), c.Shown);
    }
    EXPECT_EQ(grid.MarkedRows, (std::set<int> {1, 3}));
    // one change a pick, not one a node
    EXPECT_EQ(changes, (std::vector<std::string> {"Квартал/Участок 2/Часть", "Квартал/Участок 1,Квартал/Участок 2/Часть"}));
    for (const char* refused : {"Участок 9", "а,б"}) EXPECT_FALSE(Ui->Drive(tree, TAction::waSet, refused)) << refused;
    EXPECT_FALSE(Ui->Drive(grid, TAction::waSet, "1,9"));
    form.Close();
}

TEST(QtFileFilter, DialogFiltersInQtsWords)
{
    const struct {
        const char* Module;
        const char* Qt;
    } cases[] = {
        {"Образ документа|*.pdf", "Образ документа (*.pdf)"},
        {"Документы|*.pdf;*.zip|Все файлы|*.*", "Документы (*.pdf *.zip);;Все файлы (*.*)"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(QtFileFilter(c.Module), c.Qt) << c.Module;
}

// A screen a user sees: not the offscreen platforms of tests and pictures.
TEST(QtDisplay, OffscreenPlatformsAreNoScreen)
{
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto platform = keep("QT_QPA_PLATFORM");
    const auto display = keep("DISPLAY");
    const auto wayland = keep("WAYLAND_DISPLAY");
    const struct {
        const char* Platform;
        const char* Display;
        bool Screen;
    } cases[] = {
        {nullptr, nullptr, false}, {nullptr, ":0", true}, {"offscreen", ":0", false},
        {"minimal", nullptr, false}, {"xcb", nullptr, true},
    };
    for (const auto& c : cases) {
        if (c.Platform) setenv("QT_QPA_PLATFORM", c.Platform, 1);
        else unsetenv("QT_QPA_PLATFORM");
        if (c.Display) setenv("DISPLAY", c.Display, 1);
        else unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        EXPECT_EQ(os::DisplayAvailable(), c.Screen) << (c.Platform ? c.Platform : "-") << " " << (c.Display ? c.Display : "-");
    }
    if (platform) setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
    else unsetenv("QT_QPA_PLATFORM");
    if (display) setenv("DISPLAY", display->c_str(), 1);
    else unsetenv("DISPLAY");
    if (wayland) setenv("WAYLAND_DISPLAY", wayland->c_str(), 1);
}

} // namespace
} // namespace vardel::test
