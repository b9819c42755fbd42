// The window of the general information of a plan, without a screen.
#include "Commands.h"
#include "ProjectMap.h"

#include "common/u_config.h"
#include "host/InstalledEditors.h"
#include "info/f_info.h"
#include "platform/db/Database.h"

#include <cstdio>

namespace vardel::app {

namespace {

// The window runs in the export's frame over the project's own map; what the plan holds afterwards is
// printed, one list a line.
int InfoCommand(const TCommandLine& line)
{
    TProjectMap map(line, os::TLockMode::lmExclusive);
    if (!map.MI->IsSuccess) return 1;
    RunInfoDialog(map.App, 0, map.AppPath, map.PrjPath, host::InstalledInfoEditors());
    map.Save();
    db::TDatabase prj(ConnectionString(map.PrjPath, kPrjDatabase));
    static const char* const kLists[][2] = {
        {"Заказчики", "Clients"},
        {"Исходные документы", "Basic_Documents"},
        {"Геопункты", "Геопункты"},
        {"Средства измерения", "Средства_измерения"},
        {"Системы координат", "CoordSystems"},
        {"Объекты недвижимости", "OKS"},
    };
    for (const auto& [caption, table] : kLists)
        std::printf("%s\t%lld\n", caption,
                    static_cast<long long>(prj.Scalar(std::string("Select Count(*) From ") + table).AsInteger()));
    return map.MI->IsSuccess ? 0 : 1;
}

} // namespace

void AddInfoCommands(std::vector<TCommand>& commands)
{
    commands.push_back({"info",
                        "окно \"Информация о техническом плане\" проекта (общие сведения, списки)",
                        {{AppOption(), ProjectOption()}, {}},
                        "Каждое изменение записывается в базу проекта сразу; пункты геодезической сети - и на карту.\n"
                        "После закрытия окна печатается число строк каждого списка.",
                        InfoCommand,
                        true});
}

} // namespace vardel::app
