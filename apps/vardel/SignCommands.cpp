// The command that runs the signing window.
#include "Commands.h"

#include "tpxml/f_sign.h"

namespace vardel::app {

void AddSignCommands(std::vector<TCommand>& commands)
{
    // app is the only named option. Any number of FILE arguments fill the dialog's list, and the
    // exit status is 0 only when RunSignDialog returns true.
    TCommand sign {"sign", "окно подписи файлов (подпись и добавление подписи)",
                   {{{"app", "DIR", "папка приложения (сертификаты в Certificates, корневые в Certificates/Roots)",
                      TValueKind::vkText, true}},
                    {"FILE", "файлы, которые окно показывает в списке", 0, TArguments::kAny}},
                   "Состояние 0, только когда все файлы списка подписаны и проверены.",
                   [](const TCommandLine& line) { return RunSignDialog(0, line.Get("app"), line.Positional()) ? 0 : 1; }};
    // Windowed makes Main take --ui, --screenshot and a script for this command.
    sign.Windowed = true;
    commands.push_back(std::move(sign));
}

} // namespace vardel::app
