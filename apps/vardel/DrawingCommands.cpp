// Drawing sheets and floor plans of a project without their windows on a screen.
#include "Commands.h"
#include "ProjectMap.h"

#include "common/u_config.h"
#include "common/u_lookups.h"
#include "mapinfo/f_create.h"
#include "mapinfo/f_papers.h"
#include "mapinfo/f_plans.h"
#include "mapinfo/u_projectwindows.h"
#include "platform/db/Database.h"
#include "platform/mapengine/Engine.h"
#include "platform/os/Error.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/ui/ListControls.h"

#include <cstdio>
#include <filesystem>

namespace vardel::app {

namespace {

namespace fs = std::filesystem;

// "17x17" as two sizes in centimetres.
std::pair<std::string, std::string> SizePair(const std::string& text, const char* option)
{
    const auto x = text.find_first_of("xх*");
    if (x == std::string::npos) throw TUsageError {std::string("размер листа - ШИРИНАxВЫСОТА в см (") + option + ")"};
    // The width is the text before the first separator, and the height is the text after it. When
    // the byte found is 0xD1, the separator is treated as two bytes long and skipped whole;
    // otherwise one byte is skipped. Example: "17x17" finds x at 2 and gives "17" and "17". With
    // no separator, the error names the option that was given.
    return {text.substr(0, x), text.substr(x + (static_cast<unsigned char>(text[x]) == 0xD1 ? 2 : 1))};
}

int PapersCommand(const TCommandLine& line)
{
    // The sheet settings are filled through the headless interface's Set and Click, so any other
    // interface is refused before the project is locked.
    auto* script = dynamic_cast<ui::THeadlessUi*>(&ui::Ui());
    if (!script) throw TError("Команда работает только без экрана.");
    const bool plan = line.Has("plan");
    // Exactly one of --plan and --window is required: both, or neither, makes the two Has results
    // equal.
    if (plan == line.Has("window")) throw TUsageError {"укажите план (--plan ID) или окно проекта (--window 1|10|20)"};
    const int kind = line.GetInt("window", 0);
    if (!plan && kind != 1 && kind != 10 && kind != 20)
        throw TUsageError {"окно проекта --window - 1, 10 или 20: " + line.Get("window")};
    // the sizes are checked before anything is opened
    const auto [w, h] = SizePair(line.Get("size", "17x17"), "--size");
    // Without --first, the first sheet of a row and column takes the same size as the others.
    const auto [fw, fh] = line.Has("first") ? SizePair(line.Get("first"), "--first") : std::make_pair(w, h);
    // The project is held exclusively while its map and tables are changed; a failed open exits
    // with 1.
    TProjectMap map(line, os::TLockMode::lmExclusive);
    if (!map.MI->IsSuccess) return 1;
    int win = 0;
    if (plan) {
        const int id = line.GetInt("plan", 0);
        db::TDatabase prj(ConnectionString(map.PrjPath, kPrjDatabase));
        const std::string description = LookupValue(prj, "Plans", "Description", "ID", db::TValue(id));
        // An empty description is taken to mean that no plan has this ID; the plan's window is
        // then named Description_ID.
        if (description.empty()) throw TError("План с кодом " + line.Get("plan") + " не найден.");
        win = ShowPlanWindow(*map.MI, map.PrjPath, id, description + "_" + std::to_string(id));
    } else {
        win = CreateTPWindow(*map.MI, kind);
    }
    // A zero window or a failed engine state ends the command before the sheets window is built.
    if (win == 0 || !map.MI->IsSuccess) return 1;

    TfmPapers papers;
    papers.AppPath = map.AppPath;
    // The sheets window gets its own TMapInfo over the same application as the project map, and
    // Refresh finds the sheet layer in it.
    papers.MI = std::make_unique<TMapInfo>(map.App, map.AppPath);
    papers.Refresh();
    if (papers.ShtLayer.empty()) throw TError("В окне карты нет слоя листов.");
    // With --list nothing is created or saved; only the sheet layer and the existing sheets are
    // printed.
    if (!line.Has("list")) {
        if (line.Has("first")) {
            // These settings are queued before sbCreateClick, because the creation consumes them;
            // actions still left afterwards end the command.
            script->Set("fmPaperSettings.cbFirst", "1");
            script->Set("fmPaperSettings.edFirstWidth", fw);
            script->Set("fmPaperSettings.edFirstHeight", fh);
        }
        script->Set("fmPaperSettings.edWidth", w);
        script->Set("fmPaperSettings.edHeight", h);
        if (line.Has("scale")) script->Set("fmPaperSettings.cbScale", line.Get("scale"));
        script->Click("fmPaperSettings.bbOk");
        papers.sbCreateClick();
        if (script->PendingActions() > 0) return 1;   // the format was refused or nothing was laid
        map.Save();
        if (!map.MI->IsSuccess) return 1;
    }
    // The sheet layer's name is printed first, then each sheet in the order of the lbPapers list.
    std::printf("%s\n", papers.ShtLayer.c_str());
    for (const auto& item : papers.Get<ui::TCheckList>("lbPapers").Items) std::printf("%s\n", item.Text.c_str());
    return 0;
}

int PlansCommand(const TCommandLine& line)
{
    TProjectMap map(line, os::TLockMode::lmExclusive);
    if (!map.MI->IsSuccess) return 1;
    TfmPlans window;
    window.AppPath = window.DicPath = map.AppPath;
    window.PrjPath = map.PrjPath;
    // Without --plan the ID is 0.
    window.PlanID = line.GetInt("plan", 0);
    window.MI = std::make_unique<TMapInfo>(map.App, map.AppPath);
    window.ShowModal();
    // The save happens after the modal window closes, whatever was done in it. The plans table is
    // then read from the project database and printed, one plan a line.
    map.Save();
    db::TDatabase prj(ConnectionString(map.PrjPath, kPrjDatabase));
    for (const auto& row :
         QueryRows(prj, "Select ID, Description, Kind, Level_Number From Plans Order By Description, ID"))
        std::printf("%s\t%s_%s\t%s\t%s\n", row[0].c_str(), row[1].c_str(), row[0].c_str(),
                    row[2] == "1" ? "образы" : "карта", row[3].c_str());
    // The exit code reflects the engine's state after the window and the save, not whether any
    // plan changed.
    return map.MI->IsSuccess ? 0 : 1;
}

} // namespace

void AddDrawingCommands(std::vector<TCommand>& commands)
{
    commands.push_back({"papers", "покрыть листами окно плана или окно проекта и показать список листов",
                        {{AppOption(), ProjectOption(),
                          {"plan", "ID", "окно плана этажа (План_листы_ID)", TValueKind::vkInteger},
                          {"window", "KIND",
                           "окно проекта: 1 чертеж контура, 10 схема геодезических построений,\n"
                           "20 схема расположения",
                           TValueKind::vkInteger},
                          {"size", "WxH", "размер листа в см (по умолчанию 17x17)"},
                          {"first", "WxH", "размер первого листа ряда и колонки"},
                          {"scale", "N", "знаменатель масштаба (500 - 1:500)", TValueKind::vkInteger},
                          {"list", "", "только показать листы", TValueKind::vkFlag}},
                         {}},
                        "Укажите --plan или --window. Листы сохраняются в таблице листов, окна - в рабочем "
                        "наборе проекта.",
                        PapersCommand, false, true});
    commands.push_back({"plans", "окно \"Управление планами\" проекта (планы этажей, файлы планов)",
                        {{AppOption(), ProjectOption(),
                          {"plan", "ID", "план, выбранный при открытии", TValueKind::vkInteger}},
                         {}},
                        "Таблицы планов и окна сохраняются в рабочем наборе проекта; печатается список планов.",
                        PlansCommand, true});
}

} // namespace vardel::app
