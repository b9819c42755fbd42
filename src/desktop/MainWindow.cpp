/*
 * Builds the program's main window: the map view in the middle, a dock listing the layers and a
 * dock showing log lines, and menus whose commands call the module's exports with the open
 * project's map application. Every command registered through AddCommand runs inside one wrapper:
 * it checks for an open project and the application folder, shows any exception as an error box,
 * and then calls AfterCommand. AfterCommand saves the project, puts the view back on a map window
 * if its window is gone, refreshes the layer list and redraws. Engine() gives the project's
 * application while a project is open and the idle one before that. While the sheets window is
 * open, a timer polls it and saves and redraws whenever it reports a change; opening another
 * project or closing the window stops the timer and closes the sheets first.
 */
#include "desktop/MainWindow.h"

#include "common/u_log.h"
#include "host/vardel_exports.h"
#include "mapinfo/u_projectwindows.h"
#include "platform/os/Encoding.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/ui/UiServices.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>


namespace vardel::desktop {

namespace {

// fromStdString reads the bytes as UTF-8, so every std::string shown here must already be UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// A text as the exports take it: in the ANSI code page.
std::string Host(const std::string& text) { return os::ToAnsi(text); }

// The project windows the map can show, by the kind CreateTPWindow takes (the legend window is no map).
constexpr int kMapWindowKinds[] = {0, 1, 10, 20};

// How often, in milliseconds, the timer asks the sheets window what it changed: at most two checks
// a second.
constexpr int kPapersPollMs = 500;
constexpr const char* kProgramVersion = "1.0";   // written into the metadata of a new project's layers

} // namespace

// An empty appPath stays empty so that NeedApp can ask for it later; idle_ exists from the start
// so that Engine() has something to answer before any project is open.
TMainWindow::TMainWindow(const std::string& appPath)
    : appPath_(appPath.empty() ? std::string() : os::AbsoluteFolder(appPath)), idle_(mapengine::CreateMapEngine())
{
    view_ = new TMapView(this);
    setCentralWidget(view_);

    auto* layersDock = new QDockWidget("Слои", this);
    layersDock->setObjectName("layers");
    layers_ = new TLayerList(*view_, layersDock);
    layersDock->setWidget(layers_);
    addDockWidget(Qt::LeftDockWidgetArea, layersDock);

    auto* messagesDock = new QDockWidget("Сообщения", this);
    messagesDock->setObjectName("messages");
    messages_ = new QPlainTextEdit(messagesDock);
    messages_->setReadOnly(true);
    messages_->setMaximumBlockCount(10000);
    messagesDock->setWidget(messages_);
    addDockWidget(Qt::BottomDockWidgetArea, messagesDock);
    // Lines may come from any thread: they reach the panel through its event queue.
    QPointer<QPlainTextEdit> panel(messages_);
    // The QPointer is null once the panel is destroyed, so a line already queued after that is
    // dropped instead of reaching a deleted widget.
    SetLogListener([panel](const std::string& line) {
        const QString text = Q(line);
        QMetaObject::invokeMethod(
            panel, [panel, text] { if (panel) panel->appendPlainText(text); }, Qt::QueuedConnection);
    });

    position_ = new QLabel(this);
    statusBar()->addPermanentWidget(position_);
    view_->OnPointer = [this](mapengine::TXY at) {
        // The label headed X shows the point's Y and the one headed Y shows its X, each with two
        // decimals.
        position_->setText(QString("X %1  Y %2").arg(at.Y, 0, 'f', 2).arg(at.X, 0, 'f', 2));
    };
    view_->OnIdentify = [this](const auto& hits) { ShowHits(hits); };
    // A click with the pick tool adds a sheet of kind 0 at the map point, then saves, refreshes
    // and redraws like any menu command.
    view_->OnPick = [this](mapengine::TXY at) {
        AddPaper(0, at.X, at.Y);
        AfterCommand();
    };

    papers_ = new QTimer(this);
    papers_->setInterval(kPapersPollMs);
    connect(papers_, &QTimer::timeout, this, [this] {
        // A null or empty answer means nothing changed; any other text triggers a save and a
        // redraw.
        const char* changed = UpdatePapers();
        if (changed && *changed) {
            SaveProject();
            view_->Redraw();
        }
    });

    BuildMenus();
    resize(1280, 800);
    resizeDocks({layersDock}, {260}, Qt::Horizontal);
    resizeDocks({messagesDock}, {140}, Qt::Vertical);
    // No engine yet, so the view shows a blank white area until a project is opened.
    view_->ShowWindow(nullptr, 0);
    UpdateTitle();
}

TMainWindow::~TMainWindow()
{
    // Cleared first, so no line written during or after destruction is queued to the panel.
    SetLogListener({});
    if (papers_->isActive()) ClosePapers();
}

mapengine::TMapEngine& TMainWindow::Engine()
{
    // The cast takes both the project's application and the idle one to be TMapEngine objects.
    return static_cast<mapengine::TMapEngine&>(project_ ? *project_->App : *idle_);
}

QAction* TMainWindow::AddCommand(QMenu* menu, const char* text, bool needsProject, std::function<void()> body)
{
    QAction* action = menu->addAction(text);
    // The order matters: the project check and NeedApp return before the body and skip
    // AfterCommand, while AfterCommand still runs when the body threw, so whatever the body
    // changed before failing is saved and drawn.
    connect(action, &QAction::triggered, this, [this, text, needsProject, body = std::move(body)] {
        if (needsProject && !project_) {
            ShowError(std::string("Команда \"") + text + "\" работает с открытым техническим планом: откройте или создайте его.");
            return;
        }
        if (!NeedApp()) return;
        try {
            body();
        } catch (const std::exception& e) {
            ShowError(e.what());
        }
        AfterCommand();
    });
    // Kept in menu order for RunCommand and CommandTexts; Exit, "Весь план" and the map tools are
    // added directly and are not in this list.
    commands_.push_back(action);
    return action;
}

void TMainWindow::BuildMenus()
{
    QMenu* plan = menuBar()->addMenu("&Технический план");
    AddCommand(plan, "Создать технический план...", false, [this] {
        // the new project is made with a map application of its own and then opened in place of the current one
        auto creating = mapengine::CreateMapEngine();
        // The export answers the folder in the ANSI code page; an empty answer leaves the current
        // project as it was.
        const std::string folder = os::FromAnsi(CreateDialog(creating.get(), 0, Host(appPath_).c_str(), kProgramVersion));
        if (!folder.empty()) OpenProject(folder);
    });
    AddCommand(plan, "Открыть технический план...", false, [this] {
        // The chooser starts in the open project's folder, or with no folder when none is open.
        const auto folder = ui::Ui().ChooseFolder(0, "Папка технического плана", project_ ? project_->PrjPath : "");
        if (folder) OpenProject(*folder);
    });
    plan->addSeparator();
    AddCommand(plan, "Информация о техническом плане...", true, [this] {
        InfoDialog(project_->App.get(), 0, Host(appPath_).c_str(), Host(project_->PrjPath).c_str());
    });
    AddCommand(plan, "Экспорт в XML...", true, [this] {
        TPXmlDialog(project_->App.get(), 0, Host(appPath_).c_str(), Host(project_->PrjPath).c_str());
    });
    AddCommand(plan, "Технический план (документ)...", true, [this] {
        TPDocDialog(project_->App.get(), 0, Host(appPath_).c_str(), Host(project_->PrjPath).c_str());
    });
    AddCommand(plan, "Декларация объекта недвижимости...", true, [this] {
        DeclarationDocDialog(project_->App.get(), 0, Host(appPath_).c_str(), Host(project_->PrjPath).c_str());
    });
    AddCommand(plan, "Акт обследования...", true, [this] {
        ActDocDialog(project_->App.get(), 0, Host(appPath_).c_str(), Host(project_->PrjPath).c_str());
    });
    plan->addSeparator();
    AddCommand(plan, "Импорт КВ или КПТ...", true,
               [this] { ImportDialog(project_->App.get(), 0, kProgVardel, Host(appPath_).c_str()); });
    AddCommand(plan, "Листы...", true, [this] {
        ShowPapers(project_->App.get(), 0, Host(appPath_).c_str(), 100);
        // Started only after the sheets window is shown, so polling covers the changes made in it.
        papers_->start();
    });
    AddCommand(plan, "Поэтажные планы...", true, [this] {
        PlansDialog(project_->App.get(), 0, Host(appPath_).c_str(), Host(project_->PrjPath).c_str(), 0, 0);
    });
    AddCommand(plan, "Подпись файлов...", false, [this] { SignDialog(0, Host(appPath_).c_str()); });
    plan->addSeparator();
    QAction* quit = plan->addAction("Выход");
    // Goes through closeEvent, which closes the sheets and saves.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* map = menuBar()->addMenu("&Карта");
    // One command per map window kind, titled by the export's own window title.
    for (int kind : kMapWindowKinds)
        AddCommand(map, TPWindowTitle(kind), true, [this, kind] { ShowProjectWindow(kind); });
    map->addSeparator();
    QToolBar* tools = addToolBar("Инструменты");
    tools->setObjectName("tools");
    QAction* whole = map->addAction("Весь план");
    connect(whole, &QAction::triggered, view_, &TMapView::ZoomWhole);
    tools->addAction(whole);
    auto* group = new QActionGroup(this);
    // QActionGroup is exclusive by default, so exactly one tool stays checked; it starts on the
    // view's current tool.
    for (TMapTool tool : {TMapTool::mtPan, TMapTool::mtZoomRect, TMapTool::mtIdentify, TMapTool::mtPick}) {
        QAction* action = map->addAction(MapToolName(tool));
        action->setCheckable(true);
        action->setChecked(tool == view_->Tool());
        group->addAction(action);
        tools->addAction(action);
        connect(action, &QAction::triggered, this, [this, tool] { view_->SetTool(tool); });
    }
}

// Asks once; cancelling the chooser makes the calling command stop before its body and before
// AfterCommand.
bool TMainWindow::NeedApp()
{
    if (!appPath_.empty()) return true;
    const auto folder = ui::Ui().ChooseFolder(0, "Папка приложения", "");
    if (!folder) return false;
    appPath_ = os::AbsoluteFolder(*folder);
    return true;
}

bool TMainWindow::RunCommand(const std::string& text)
{
    // The "&" marks are removed before comparing; the first matching action is triggered and runs
    // through the same wrapper as a menu click.
    for (QAction* action : commands_)
        if (action->text().remove('&').toStdString() == text) {
            action->trigger();
            return true;
        }
    return false;
}

std::vector<std::string> TMainWindow::CommandTexts() const
{
    std::vector<std::string> texts;
    for (const QAction* action : commands_) texts.push_back(action->text().toStdString());
    return texts;
}

void TMainWindow::OpenProject(const std::string& prjPath)
{
    // Thrown before anything changes, so the open project stays as it was.
    if (appPath_.empty()) throw TError("Не задана папка приложения: проект \"" + prjPath + "\" не открыт.");
    const std::string folder = os::AbsoluteFolder(prjPath);
    // Reopening the folder already open does nothing, not even a save.
    if (project_ && project_->PrjPath == folder) return;
    // the current project is saved and let go only when the new one has opened
    auto opened = std::make_unique<host::TProjectMap>(appPath_, folder, os::TLockMode::lmExclusive);
    if (project_) {
        if (papers_->isActive()) {
            papers_->stop();
            ClosePapers();
        }
        SaveProject();
    }
    // The previous project is destroyed here, after it was saved.
    project_ = std::move(opened);
    // The main window of kind 0 is shown and then fitted to its whole content.
    ShowProjectWindow(0);
    view_->ZoomWhole();
    UpdateTitle();
}

void TMainWindow::ShowProjectWindow(int kind)
{
    // Id 0 means no window was made; the view keeps showing the window it had.
    const int id = ::CreateTPWindow(project_->App.get(), 0, Host(appPath_).c_str(), kind, 0);   // the export, as a host calls it
    if (id == 0) return;   // the export has said why
    view_->ShowWindow(&Engine(), id);
    layers_->Refresh();
}

void TMainWindow::AfterCommand()
{
    SaveProject();
    // A command may close the view's window; the view then moves to the first remaining map
    // window, or to id 0 and a blank view when none remain.
    if (project_ && !view_->Window()) {
        const auto ids = Engine().MapWindowIds();
        view_->ShowWindow(&Engine(), ids.empty() ? 0 : ids.front());
    }
    layers_->Refresh();
    view_->Redraw();
}

void TMainWindow::SaveProject()
{
    if (!project_) return;
    // A failed save is reported, not thrown, so commands and closing go on.
    try {
        project_->Save();
    } catch (const std::exception& e) {
        ShowError(std::string("Изменения проекта не сохранены: ") + e.what());
    }
}

void TMainWindow::ShowHits(const std::vector<mapengine::TMapEngine::THit>& hits)
{
    QDialog dialog(this);
    dialog.setWindowTitle("Информация об объекте");
    auto* tree = new QTreeWidget(&dialog);
    tree->setColumnCount(2);
    tree->setHeaderLabels({"Поле", "Значение"});
    for (const auto& hit : hits) {
        // Each hit becomes a top item with its table and row number, with one child per column
        // name and value.
        auto* object = new QTreeWidgetItem(tree, {Q(hit.Table), QString("строка %1").arg(hit.Row)});
        for (const auto& [name, value] : hit.Columns) new QTreeWidgetItem(object, {Q(name), Q(value)});
    }
    // Placeholder row when the click hit nothing in the visible layers.
    if (hits.empty()) new QTreeWidgetItem(tree, {"Здесь нет объектов видимых слоев", ""});
    tree->expandAll();
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(tree);
    layout->addWidget(buttons);
    dialog.resize(520, 480);
    // Modal: returns only when the dialog is closed.
    dialog.exec();
}

void TMainWindow::ShowError(const std::string& text) { ui::Ui().MessageBox(0, text, "Ошибка", ui::TMsgButtons::mbOK); }

void TMainWindow::UpdateTitle()
{
    setWindowTitle(project_ ? Q("Технический план - " + project_->PrjPath) : QString("Технический план"));
}

void TMainWindow::closeEvent(QCloseEvent* event)
{
    // The timer is stopped before the sheets are closed so that no poll runs on a closed window;
    // the close is always accepted, even when saving fails.
    if (papers_->isActive()) {
        papers_->stop();
        ClosePapers();
    }
    SaveProject();
    event->accept();
}

} // namespace vardel::desktop
