// The desktop program: the main window with the module's menu and the project's map.
#include "Commands.h"

#include "desktop/MainWindow.h"
#include "platform/os/Process.h"
#include "platform/os/Error.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QPixmap>

#include <filesystem>
#include <memory>
#include <optional>

namespace vardel::app {

namespace {

int GuiCommand(const TCommandLine& line)
{
    const std::string picture = line.Get("screenshot", "");
    if (picture.empty() && !os::DisplayAvailable())
        throw TError("Нет экрана для окна программы: запустите в сеансе рабочего стола (DISPLAY) или задайте "
                     "--screenshot FILE.");
    // The application lives in this call, so that it goes before the program's exit handlers run.
    static int argc = 1;
    static char name[] = "vardel";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    // The module's windows go to the screen; with a picture asked for nobody answers them, so they stay
    // scripted and their messages are printed (the host's interface, set by the caller).
    auto screen = std::make_shared<ui::TQtUi>();
    std::optional<ui::TScopedUi> onScreen;
    if (picture.empty()) onScreen.emplace(screen);
    desktop::TMainWindow window(line.Has("app") ? line.Get("app") : std::string());
    screen->SetHostWindow(&window);
    if (line.Has("project")) window.OpenProject(line.Get("project"));
    window.show();
    if (picture.empty()) return QApplication::exec();

    QApplication::processEvents();
    window.View().Redraw();
    const std::filesystem::path file = std::filesystem::absolute(picture);
    std::error_code ignored;   // a folder that cannot be made is reported with the picture
    std::filesystem::create_directories(file.parent_path(), ignored);
    if (!window.grab().save(QString::fromStdString(file.string()), "PNG"))
        throw TError("Снимок окна программы не записан в файл \"" + file.string() + "\".");
    if (!window.View().Problem().empty()) throw TError("Карта проекта не нарисована: " + window.View().Problem());
    return 0;
}

} // namespace

void AddGuiCommands(std::vector<TCommand>& commands)
{
    commands.push_back({"gui",
                        "окно программы: меню модуля и карта проекта",
                        {{{"app", "DIR", "папка приложения (без нее спрашивается при первой команде)"},
                          {"project", "DIR", "открыть проект технического плана"},
                          {"screenshot", "FILE", "без экрана: снимок окна с картой проекта в PNG и выход"}},
                         {}},
                        "Команды меню вызывают экспорты модуля с картографическим приложением проекта; после\n"
                        "каждой изменения проекта сохраняются и карта рисуется заново. Сообщения журнала - в\n"
                        "нижней панели.",
                        GuiCommand});
}

} // namespace vardel::app
