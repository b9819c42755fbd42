// The desktop program under the offscreen platform: the project's map drawn as the engine saves it, pan,
// zoom and resizing about the pointer, the layer list, identify, and menu commands that reach the module's
// exports with the project's map application and leave the map drawn anew.
#include "HostRun.h"
#include "TestSupport.h"

#include "common/u_config.h"
#include "desktop/MainWindow.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/ui/HeadlessUi.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace vardel::test {
namespace {

using desktop::TMainWindow;
using desktop::TMapTool;
using mapengine::TXY;

// Pixels that are not white: how much of the map a picture shows.
int Inked(const QImage& image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) inked += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return inked;
}

// The sample building's project, made once for all the tests, and a fresh main window over it per test
// with a scripted interface for the module's windows.
class DesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "test_desktop";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
        folder_ = new os::TTempFolder("desktop");
        app_ = (folder_->Path() / "app").string();
        prj_ = (folder_->Path() / "prj").string();
        ASSERT_EQ(Vardel(*folder_, "setup-app '" + app_ + "'").Status, 0);
        const auto made =
            Vardel(*folder_, "sample-project --app '" + app_ + "' --folder '" + prj_ + "' --kind building");
        ASSERT_EQ(made.Status, 0) << made.Err;
    }
    static void TearDownTestSuite() { delete folder_; }

    void SetUp() override
    {
        Window = std::make_unique<TMainWindow>(app_);
        Window->resize(900, 700);
        Window->show();
    }
    void TearDown() override { Window.reset(); }   // saves and lets the project go

    mapengine::TMapEngine& Engine() { return static_cast<mapengine::TMapEngine&>(*Window->Project()->App); }
    desktop::TMapView& View() { return Window->View(); }
    QPointF ToPixel(TXY at)
    {
        const auto* window = View().Window();
        const double scale = View().Scale();
        return {View().width() / 2.0 + (at.X - window->CenterX) * scale,
                View().height() / 2.0 - (at.Y - window->CenterY) * scale};
    }
    // The first object of `table` in the shown window.
    TXY CentreOf(const std::string& table)
    {
        for (const auto& layer : View().Window()->Layers)
            if (layer.Table->Name == table) return mapengine::Centroid(*layer.Table->ObjectAt(1));
        throw TError("нет слоя " + table);
    }
    void Click(QPointF at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, View().mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, View().mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&View(), &press);
        QApplication::sendEvent(&View(), &release);
    }

    static os::TTempFolder* folder_;
    static std::string app_, prj_;
    std::shared_ptr<ui::THeadlessUi> Script = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi Scope {Script};
    std::unique_ptr<TMainWindow> Window;
};

os::TTempFolder* DesktopTest::folder_ = nullptr;
std::string DesktopTest::app_, DesktopTest::prj_;

TEST_F(DesktopTest, TheMapIsWhatTheEngineSavesForTheSameView)
{
    Window->OpenProject(prj_);
    ASSERT_NE(View().Window(), nullptr);
    EXPECT_EQ(View().Window()->Title, "Технический план");
    const QImage& shown = View().Picture();
    ASSERT_EQ(shown.size(), View().size());
    EXPECT_GT(Inked(shown), 1000) << "the sample building is on the map";

    const std::string file = (folder_->Path() / "saved.png").string();
    const double dpi = View().logicalDpiX();
    Engine().Do("Save Window " + std::to_string(View().WindowId()) + " As \"" + file + "\" Type \"PNG\" Width " +
                std::to_string(View().width() / dpi) + " Units \"in\" Height " + std::to_string(View().height() / dpi) +
                " Units \"in\" Resolution " + std::to_string(dpi));
    const QImage saved = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), shown.size());
    EXPECT_TRUE(saved == shown);
}

TEST_F(DesktopTest, PanZoomAndResizeKeepTheMapWhereTheUserExpects)
{
    Window->OpenProject(prj_);
    const QPointF pointer(300, 200);
    struct TCase {
        const char* What;
        std::function<void(desktop::TMapView&)> Act;
        QPointF Before, After;   // a map point under Before is under After afterwards
        double Scale;            // the scale afterwards as a multiple of the one before
    };
    const TCase cases[] = {
        {"the wheel zooms in about the pointer",
         [&](auto& view) {
             QWheelEvent wheel(pointer, view.mapToGlobal(pointer), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(&view, &wheel);
         },
         pointer, pointer, 1.25},
        {"the wheel back zooms out", [&](auto& view) { view.ZoomAt(pointer, 1 / 1.25); }, pointer, pointer, 0.8},
        {"dragging moves the map with the pointer", [](auto& view) { view.PanBy({40, -25}); }, {100, 100}, {140, 75},
         1},
        {"a wider view shows more at the same scale", [](auto& view) { view.resize(view.width() + 200, view.height()); },
         {0, 0}, {100, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TXY before = View().ToMap(c.Before);
        const double scale = View().Scale();
        c.Act(View());
        const TXY after = View().ToMap(c.After);
        EXPECT_NEAR(after.X, before.X, 1e-6 / scale);
        EXPECT_NEAR(after.Y, before.Y, 1e-6 / scale);
        EXPECT_NEAR(View().Scale() / scale, c.Scale, 1e-9);
        EXPECT_EQ(View().Picture().size(), View().size());
    }

    // a rectangle around the object fits it; the whole plan holds it again
    const TXY centre = CentreOf("ОКС");
    const double pixel = 1 / View().Scale();   // the rectangle is whole pixels of the view before
    View().ZoomToRect(QRectF(ToPixel(centre) - QPointF(20, 20), ToPixel(centre) + QPointF(20, 20)).toRect());
    const TXY middle = View().ToMap(QPointF(View().width() / 2.0, View().height() / 2.0));
    EXPECT_NEAR(middle.X, centre.X, pixel);
    EXPECT_NEAR(middle.Y, centre.Y, pixel);
    EXPECT_NEAR(View().Window()->Zoom, 40 * pixel * View().width() / View().height(), pixel);
    View().ZoomWhole();
    const QPointF at = ToPixel(centre);
    EXPECT_TRUE(View().rect().contains(at.toPoint()));
}

TEST_F(DesktopTest, TheLayerListSwitchesLayersOffAndOn)
{
    Window->OpenProject(prj_);
    auto& layers = Window->Layers();
    ASSERT_EQ(layers.count(), static_cast<int>(View().Window()->Layers.size()));
    const int all = Inked(View().Picture());
    int oks = -1;
    for (int i = 0; i < layers.count(); ++i)
        if (layers.item(i)->text() == "ОКС") oks = i;
    ASSERT_GE(oks, 0);
    layers.item(oks)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(View().Window()->Layers[oks].Visible);
    EXPECT_LT(Inked(View().Picture()), all);
    layers.item(oks)->setCheckState(Qt::Checked);
    EXPECT_EQ(Inked(View().Picture()), all);
}

TEST_F(DesktopTest, IdentifyTellsTheColumnsOfWhatIsUnderThePointer)
{
    Window->OpenProject(prj_);
    std::vector<mapengine::TMapEngine::THit> told;
    View().OnIdentify = [&](const auto& hits) { told = hits; };
    View().SetTool(TMapTool::mtIdentify);
    Click(ToPixel(CentreOf("ОКС")));
    ASSERT_FALSE(told.empty());
    const auto oks = std::find_if(told.begin(), told.end(), [](const auto& hit) { return hit.Table == "ОКС"; });
    ASSERT_NE(oks, told.end());
    EXPECT_EQ(oks->Row, 1);
    EXPECT_FALSE(oks->Columns.empty());

    told = {{"x", 0, {}}};
    Click({2, 2});   // a corner of the whole plan's view: nothing there
    EXPECT_TRUE(told.empty());
}

TEST_F(DesktopTest, MenuCommandsCallTheExportsWithTheProjectsMapAndRedrawIt)
{
    // nothing open: a command that needs the plan says so
    ASSERT_TRUE(Window->RunCommand("Экспорт в XML..."));
    ASSERT_EQ(Script->Messages.size(), 1u);
    EXPECT_EQ(Script->Messages[0].Text,
              "Команда \"Экспорт в XML...\" работает с открытым техническим планом: откройте или создайте его.");
    EXPECT_FALSE(Window->RunCommand("Нет такой команды"));

    // the plan opened from the folder dialog, then the general information changed through its window
    Script->AnswerFile(prj_);
    ASSERT_TRUE(Window->RunCommand("Открыть технический план..."));
    ASSERT_NE(Window->Project(), nullptr);
    const int before = Inked(View().Picture());
    Engine().Do("Delete From ОКС");   // as a command would change a table
    Script->Set("edDogNo", "25-Т");
    Script->Click("bbClose");
    ASSERT_TRUE(Window->RunCommand("Информация о техническом плане..."));
    EXPECT_EQ(Script->PendingActions(), 0u);
    EXPECT_LT(Inked(View().Picture()), before) << "the map is drawn anew after the command";
    QApplication::processEvents();
    EXPECT_NE(Window->Messages().toPlainText().toStdString().find("Начало"), std::string::npos)
        << Window->Messages().toPlainText().toStdString();

    db::TDatabase prj(ConnectionString(prj_ + "/", kPrjDatabase));
    EXPECT_EQ(prj.Scalar("Select Номер_договора From TP").AsString(), "25-Т");

    // a project that is not there leaves the open one as it was
    EXPECT_THROW(
        try { Window->OpenProject((folder_->Path() / "none").string()); } catch (const TError& e) {
            EXPECT_NE(std::string(e.what()).find("Не найден рабочий набор проекта"), std::string::npos) << e.what();
            throw;
        },
        TError);
    EXPECT_NE(View().Window(), nullptr);
}

} // namespace
} // namespace vardel::test
