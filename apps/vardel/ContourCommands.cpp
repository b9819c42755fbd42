// The contours of an object from the engineer's survey catalogue.
#include "Commands.h"
#include "ProjectMap.h"

#include "common/u_config.h"
#include "common/u_ownernumber.h"
#include "derived/u_contourload.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <cstdio>

namespace vardel::app {

namespace {

// The values an option takes, as the map tables store them; anything else is a wrong command line.
std::string Choice(const TCommandLine& line, const std::string& option, const std::vector<std::string>& values,
                   const std::string& fallback)
{
    // An absent option answers the fallback, which is itself one of the values; anything else, as
    // --kind abc, is refused with the list "обр, сущ".
    const std::string value = line.Get(option, fallback);
    if (std::find(values.begin(), values.end(), value) != values.end()) return value;
    std::string list;
    for (const auto& v : values) list += (list.empty() ? "" : ", ") + v;
    throw TUsageError {"неверное значение --" + option + " \"" + value + "\" (" + list + ")"};
}

// The row `key` of `table` (OKSSub, Flats) must belong to the object; the refusal reads
// "<what> с ключом N <missing> в объекте M.".
void RequireInObject(db::TDatabase& prj, const char* table, std::int64_t key, std::int64_t object,
                     const std::string& what, const std::string& missing)
{
    // Counts rows with both this ID and this OKS_ID, so a key that exists under another object is
    // refused too.
    if (prj.Scalar(std::string("Select Count(*) From ") + table + " Where ID = :ID and OKS_ID = :OKS",
                   {{"ID", db::TValue(key)}, {"OKS", db::TValue(object)}})
            .AsInteger() == 0)
        throw TError(what + " с ключом " + std::to_string(key) + " " + missing + " в объекте " +
                     std::to_string(object) + ".");
}

// The owner's rows must be in the project: a contour of a missing object would be exported by nobody.
std::int64_t OwnerNumber(db::TDatabase& prj, std::int64_t object, const TCommandLine& line)
{
    // The object is checked first, so a missing object is reported before any part or premises
    // check.
    if (prj.Scalar("Select Count(*) From OKS Where ID = :ID", {{"ID", db::TValue(object)}}).AsInteger() == 0)
        throw TError("Объект недвижимости с ключом " + std::to_string(object) + " не найден в проекте.");
    if (line.Has("sub")) {
        // A part is loaded on its own: with --sub, neither --part nor --marks may be given.
        if (line.Has("part") || line.Has("marks"))
            throw TUsageError {"--sub (часть объекта) не сочетается с --part и --marks"};
        // --sub is an integer option, so its stored value has already been checked and the
        // fallback 0 is not reached.
        const std::int64_t sub = line.GetInt("sub", 0);
        RequireInObject(prj, "OKSSub", sub, object, "Часть", "не найдена");
        return sub;
    }
    // Neither --sub nor --part: the contours belong to the object itself, whose key is the owner
    // number.
    if (!line.Has("part")) return object;
    const std::int64_t flat = line.GetInt("part", 0);
    RequireInObject(prj, "Flats", flat, object, "Помещение", "не найдено");
    // For a premises the number comes from PremisesOwnerNumber of the object and Flats keys, not
    // from the Flats key alone.
    return PremisesOwnerNumber(object, flat);
}

// The owner kind the contours take by default: the object's, or for a premises "ПОМ" and for a
// car-parking space "ММ" (the distances are read off the "ММ" contours).
std::string DefaultOwnerKind(db::TDatabase& prj, const TCommandLine& line)
{
    // Without --part, the object's own kind is used, also when --sub loads a part of it.
    if (!line.Has("part")) return OwnerKindOf(prj, line.GetInt("object", 0));
    const auto type = prj.Scalar("Select Flat_Type From Flats Where ID = :ID", {{"ID", db::TValue(line.GetInt("part", 0))}});
    // Flat_Type 1 is a car-parking space; any other value gives a premises.
    return type.AsInteger() == 1 ? "ММ" : "ПОМ";
}

// The coordinate system the contours are written in: the one asked for, or the project's first.
std::string CoordSystem(db::TDatabase& prj, const TCommandLine& line)
{
    if (line.Has("coordsys")) {
        const std::string id = line.Get("coordsys");
        // A named system must exist in the project's CoordSystems table.
        if (prj.Scalar("Select Count(*) From CoordSystems Where ID = :ID", {{"ID", db::TValue(id)}}).AsInteger() == 0)
            throw TError("Система координат \"" + id + "\" не найдена в проекте.");
        return id;
    }
    return FirstCoordSystem(prj);
}

int ContoursCommand(const TCommandLine& line)
{
    TContourLoad load;
    // Option values are checked before the project is opened, so a wrong one is a usage error that
    // locks nothing.
    load.ContourKind = Choice(line, "kind", {"обр", "сущ"}, "обр");
    load.Position = Choice(line, "position", {"КС", "НЗ", "ПЗ"}, "НЗ");
    const std::vector<std::string> ownerKinds {"ЗД", "СОР", "ОНС", "ПОМ", "ММ"};
    if (line.Has("owner")) load.OwnerKind = Choice(line, "owner", ownerKinds, "");
    // --mt is a text option parsed here as a real number; "0", "-1" or "abc" are refused.
    const auto mt = os::ParseNumber<double>(line.Get("mt", "0.1"));
    if (!mt || *mt <= 0) throw TUsageError {"--mt: средняя квадратическая погрешность в метрах, больше нуля"};
    load.Mt = *mt;

    // The load replaces contours, so the project is opened exclusively.
    TProjectMap map(line, os::TLockMode::lmExclusive);
    if (!map.MI->IsSuccess) return 1;
    db::TDatabase prj(ConnectionString(map.PrjPath, kPrjDatabase));
    load.OwnerNumber = OwnerNumber(prj, line.GetInt("object", 0), line);
    // Part is set only by --sub; it picks the Номер_части label in the printed count.
    load.Part = line.Has("sub");
    // An explicit --owner wins over the default, which needs the project and so comes after
    // opening it.
    if (load.OwnerKind.empty()) load.OwnerKind = DefaultOwnerKind(prj, line);
    load.CoordSystem = CoordSystem(prj, line);
    // The syntax demands exactly one FILE, so front() always has an element.
    const std::string file = line.Positional().front();
    if (line.Has("marks")) {
        // With --marks the file is read as marks and the command ends here; the catalogue branch
        // below is not taken.
        const int count = LoadMarks(*map.MI, ReadMarks(os::ReadFile(file), file), load);
        std::printf("Специальных меток: %d (Номер_ОН %lld)\n", count, static_cast<long long>(load.OwnerNumber));
        return 0;
    }
    const int count = LoadContours(*map.MI, ReadCatalogueFile(*map.MI, file), load);
    std::printf("Контуров: %d (%s %lld)\n", count, load.Part ? "Номер_части" : "Номер_ОН",
                static_cast<long long>(load.OwnerNumber));
    return 0;
}

} // namespace

void AddContourCommands(std::vector<TCommand>& commands)
{
    // The object key is required and integer-checked by the parser; FILE takes exactly one
    // argument (Least 1, Most 1).
    commands.push_back(
        {"contours",
         "контуры объекта и их характерные точки из каталога координат",
         {{AppOption(), ProjectOption(),
           {"object", "N", "ключ объекта недвижимости (OKS.ID)", TValueKind::vkInteger, true},
           {"part", "N", "ключ помещения или машино-места в объекте (Flats.ID)", TValueKind::vkInteger},
           {"sub", "N", "ключ части объекта (OKSSub.ID): контуры части в ОКС_части", TValueKind::vkInteger},
           {"kind", "обр|сущ", "вид контуров (по умолчанию обр)", TValueKind::vkText},
           {"position", "КС|НЗ|ПЗ", "расположение (по умолчанию НЗ)", TValueKind::vkText},
           {"owner", "ЗД|СОР|ОНС|ПОМ|ММ",
            "вид объекта (по умолчанию по виду объекта: ЗД, СОР, ОНС, и для его части; с --part ПОМ, для машино-места ММ)",
            TValueKind::vkText},
           {"marks", "", "каталог специальных меток машино-места: каждая строка \"имя X Y\" - одна метка",
            TValueKind::vkFlag},
           {"mt", "M", "средняя квадратическая погрешность точек, м (по умолчанию 0.1)", TValueKind::vkText},
           {"coordsys", "ID", "система координат проекта (по умолчанию первая)", TValueKind::vkText}},
          {"FILE", "каталог: строки \"имя X Y\" (.txt, .csv), файл обмена .mif или чертеж .dxf", 1, 1}},
         "Прежние контуры объекта (кроме специальных меток) заменяются, с --marks - прежние специальные метки;\n"
         "при ошибке в каталоге не меняется ничего.\n"
         "Формат каталога описан в README (раздел \"Contours from a survey catalogue\").",
         ContoursCommand});
}

} // namespace vardel::app
