// The object editor of a plan, without a screen.
#include "Commands.h"
#include "ProjectMap.h"

#include "common/u_config.h"
#include "host/InstalledEditors.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <cstdio>

namespace vardel::app {

namespace {

// The window runs over the project's own map and the plan's kind and kind of works; the object's key and
// what hangs on it are printed afterwards, one list a line.
int ObjectCommand(const TCommandLine& line)
{
    // The key is trimmed before it is checked, so " 12 " is read as 12 and " new " as new.
    const std::string which = os::Trim(line.Get("object"));
    const auto number = os::ParseNumber<int>(which);
    // Only new or a whole number above 0 passes: 0, -3 or a word end the command with an error
    // before the project is opened.
    if (which != "new" && (!number || *number <= 0))
        return ShowError("Объект \"" + which + "\" не указан: ожидается ключ объекта (число больше 0) или new.");
    // An exclusive lock is taken because the editor writes to the project. When opening fails, MI
    // is left unsuccessful and the command returns 1 with no message of its own.
    TProjectMap map(line, os::TLockMode::lmExclusive);
    if (!map.MI->IsSuccess) return 1;
    db::TDatabase prj(ConnectionString(map.PrjPath, kPrjDatabase));
    db::TDatabase ref(ConnectionString(map.AppPath, kRefDatabase));
    // Only the first TP row is read. Its two columns give the plan's kind and the kind of
    // application, both passed to the editor.
    const auto plan = QueryRows(prj, "Select Top 1 Тип, Вид_заявления From TP");
    if (plan.empty()) return ShowError("В базе технического плана нет записи о техническом плане (таблица TP).");
    // new does not parse as a number, so it gives id 0. The existence check below skips 0, and the
    // editor gets 0 as its object key.
    int id = number.value_or(0);
    if (id > 0 && prj.Scalar("Select Count(*) From OKS Where ID = :ID", {{"ID", db::TValue(id)}}).AsInteger() == 0)
        return ShowError("Объект недвижимости с ключом " + std::to_string(id) + " не найден.");
    const auto editors = host::InstalledInfoEditors();
    // Kind values that are empty or not whole numbers reach the editor as 0.
    editors.EditObject(0, map.MI.get(), prj, ref, map.AppPath, map.PrjPath,
                       os::ParseNumber<int>(plan[0][0]).value_or(0), os::ParseNumber<int>(plan[0][1]).value_or(0), id,
                       100);
    // The map is saved only after the window has closed, and before the counts are printed.
    map.Save();
    std::printf("Объект\t%d\n", id);
    static const char* const kLists[][2] = {
        {"Адреса", "OKSLocations"},          {"Характеристики", "OKSKeyParameters"}, {"Кварталы", "OKSBlocks"},
        {"Участки", "OKSParcels"},           {"Материалы стен", "OKSWalls"},          {"Помещения", "Flats"},
    };
    // Each line is a caption, a tab and the number of rows in that table whose OKS_ID equals id.
    for (const auto& [caption, table] : kLists)
        std::printf("%s\t%lld\n", caption,
                    static_cast<long long>(
                        prj.Scalar(std::string("Select Count(*) From ") + table + " Where OKS_ID = :ID",
                                   {{"ID", db::TValue(id)}})
                            .AsInteger()));
    // A failure that MI recorded while the window was open makes the status 1, even though the
    // counts were printed.
    return map.MI->IsSuccess ? 0 : 1;
}

} // namespace

void AddObjectCommands(std::vector<TCommand>& commands)
{
    commands.push_back({"object",
                        "окно \"Сведения об объекте недвижимости\" одного объекта проекта",
                        {{AppOption(), ProjectOption(),
                          {"object", "N|new", "ключ объекта (OKS.ID) или new для нового", TValueKind::vkText, true}},
                         {}},
                        "Новый объект создается кнопкой \"Создать\"; окно остается открытым для его сведений.\n"
                        "Списки записываются в базу проекта сразу, сам объект - кнопками \"Создать\" и \"Сохранить\".\n"
                        "После закрытия окна печатаются ключ объекта и число строк его списков.",
                        ObjectCommand,
                        true});
}

} // namespace vardel::app
