/*
 * Describes the tables and standard map windows of a project and builds them through the map
 * wrapper. Table schemas live in two static lists: ProjectTableNames joins their names, and
 * ProjectTableFields answers a schema by exact name or by the "План" prefixes. CreateTab makes a
 * table file only where none exists yet, then makes it mappable and stamps its metadata.
 * CreateTPWindow looks up a window kind by number. It either brings a window of that title to the
 * front or opens a new one from the kind's layers, size and layer clauses; for styled kinds it
 * then shades the ОКС layers with the value lists that OksStyleValues and OksPartStyleValues
 * build.
 */
#include "mapinfo/u_projectwindows.h"

#include "common/u_format.h"
#include "common/u_messages.h"

#include <filesystem>
#include <map>

namespace vardel {

namespace {

// Schema shared by every "_листы" table; ProjectTableFields also answers it for any name beginning
// with "План_листы".
constexpr const char* kSheetFields = "Номер_листа Integer, Масштаб Float";
constexpr const char* kLegendTable = "Условные_знаки";
constexpr const char* kLegendCoordSys = "CoordSys Nonearth Units \"cm\" Bounds(0,0)(2000, 2000)";

// Name and field list of each table, built once on first call. ProjectTableNames lists these
// before those of LaterTables, and ProjectTableFields searches these before it tries the "План"
// prefixes.
const std::vector<std::pair<std::string, std::string>>& FixedTables()
{
    static const std::vector<std::pair<std::string, std::string>> tables = {
        {"ГКН_Кварталы", "Квартал Char(13), Документ Char(100)"},
        {"ГКН_Участки",
         "Квартал Char(13),Номер Char (25),Тип Char (2),Статус Char(5),Номер_контура Char(25),Тип_контура Char(5),"
         "Площадь Decimal(20,2),Погрешность Decimal(20,2),Mt Float,Метод_измерений Char(254),Код_КЛАДР Char(20),"
         "Местоположение Char(254),Категория_земель Char(254),Вид_использования Char(254),Стоимость Decimal(20,2),"
         "Дата_постановки Char(12),Документ Char(100)"},
        {"ГКН_Участки_части",
         "Квартал Char(13),Номер Char(25),Тип Char(2),Статус Char(5),Номер_контура Char(25),Площадь Decimal(20,2),"
         "Погрешность Decimal(20,2),Ограничение Char(254)"},
        {"ГКН_Участки_точки",
         "Номер Char(25),Статус Char(5),Привязка Char(5),Закрепление Char(254),Mt Float,X Float,Y Float"},
        {"ГКН_Пункты_ОМС",
         "Тип Char(10),Наименование_сети char(254),Класс Char(254),Название Char(254),Номер Char(254),"
         "Подпись char(50),Xгео Decimal(20,2),Yгео Decimal(20,2),Квартал Char(13)"},
        {"ГКН_Границы", "Квартал Char(13),Учетный_номер Char(100),Номер_контура Char(25),Наименование Char(254)"},
        {"ГКН_Зоны",
         "Квартал Char(13),Учетный_номер Char(100),Номер_контура Char(25),Наименование Char(254),"
         "Наименование_док Char(254)"},
        {"ГКН_Объекты_КС",
         "Квартал Char(13),Тип Char(2),Номер Char(25),Номер_контура Char(25),Назначение Char(254),Радиус Float,"
         "Площадь Decimal(20,1),Местоположение Char(254),Стоимость Decimal (20,2)"},
        {"ОКС",
         "Nn Integer, Номер_ОН Integer, Тип_ОН char(3), Номер_контура char(40), Тип_контура char(10), "
         "Расположение char(10), Радиус Float, Метод_измерений char(60), Mt Float, Глубина Float, Высота Float, "
         "Система_координат Char(12), Регион char(2), ID_контура char(10)"},
        {"ОКС_точки",
         "Nn Integer, Nпол Integer, Номер_точки Integer, Метод_измерений char(60), Mt Float, Глубина Float, "
         "Высота Float, Примечание char(254), ID_контура char(10)"},
        {"ОКС_части",
         "Nn Integer, Номер_части Integer, Тип_части char(3), Номер_контура Char(40), Тип_контура char(10), "
         "Расположение char(10), Радиус Float, Метод_измерений char(60), Mt Float, Система_координат Char(12), "
         "ID_контура char(10)"},
        {"ОКС_части_точки",
         "Nn Integer, Nпол Integer, Номер_точки Integer, Метод_измерений char(60), Mt Float, Примечание char(254), "
         "ID_контура char(10)"},
        {"ОКС_листы", kSheetFields},
    };
    return tables;
}

// Searched by ProjectTableFields only after the "План" prefixes, so only a name that begins with
// neither prefix reaches these entries.
const std::vector<std::pair<std::string, std::string>>& LaterTables()
{
    static const std::vector<std::pair<std::string, std::string>> tables = {
        {"Геодезические_построения",
         "ID Integer, Тип SmallInt, Название char(250), X Float, Y Float,Состояние_наружное_знака char(20),"
         "Состояние_центра_знака char(20),Состояние_марки_знака char(20), ID_контура char(10)"},
        {"Геодезические_построения_листы", kSheetFields},
        {"Схема_расположения", "ID Integer, Подпись char(250)"},
        {"Схема_расположения_листы", kSheetFields},
        {kLegendTable, "Nn Integer, Тип char(10), Описание char(250), Подпись Char(200)"},
    };
    return tables;
}

// Display clauses and layer clauses of the standard windows.
constexpr const char* kDisplayMetres = "Display Position Area Units \"sq m\"  Distance Units \"m\" Redraw On";
constexpr const char* kDisplayCentimetres = "Display Position Area Units \"sq cm\"  Distance Units \"cm\"";

// Keys are the numbers used in TWindowKind::LayerSettings. Each text holds one %s that
// CreateTPWindow fills with the layer name. at() on a key missing here throws std::out_of_range.
const std::map<int, const char*>& LayerClauses()
{
    static const std::map<int, const char*> clauses = {
        {1, "Layer %s Label Line Simple Font(\"Times new Roman CYR\", 0, 8, 0) Position Below Right With Номер_точки "
            "Overlap On Auto On Visibility On"},
        {2, "Layer %s Label Line None Font(\"Times new Roman CYR\", 0, 10, 0) Position Center With Номер_контура "
            "Overlap On Auto On Visibility On"},
        {3, "Layer %s Editable On Label Line None Font(\"Times new Roman CYR\", 0, 10, 0) Position Center With "
            "Номер_контура Overlap On Auto On Visibility On"},
        {4, "Layer %s Label Line None Font(\"Times new Roman CYR\", 0, 11, 0) Position Above Right With Название "
            "Parallel On Overlap On PartialSegments On Duplicates On Offset 1 Auto On"},
        {5, "Layer %s Label Line None Font(\"Times new Roman CYR\", 0, 8, 0) Position Above With Название Parallel On "
            "Overlap On PartialSegments On Duplicates On Offset 1 Auto On"},
        {6, "Layer %s Label Line None Font(\"Times new Roman CYR\", 0, 10, 255) Position Center With Квартал "
            "Overlap On Auto On Visibility On"},
        {7, "Layer %s Selectable Off Label Line None Font(\"Times new Roman CYR\", 0, 10, 255) Position Center With "
            "Квартал Overlap On Auto On Visibility On"},
        {8, "Layer %s Selectable Off"},
        {9, "Layer %s Editable On Label Line None Font(\"Times new Roman CYR\", 0, 11, 0) Position Above Right With "
            "Название Parallel On Overlap On PartialSegments On Duplicates On Offset 1 Auto On"},
        {10, "Layer %s Label Line None Font(\"Times new Roman CYR\", 0, 11, 0) Position Center With (\":\" + Номер) "
             "Parallel On Overlap On PartialSegments On Duplicates On Auto On"},
        {11, "Layer %s Editable On"},
    };
    return clauses;
}

// Layers are joined with commas into the MapFrom layer list. LayerSettings pairs a LayerClauses
// key with the layer it applies to. Styled makes CreateTPWindow call SetOksWindowStyle. ZoomTable
// names the table whose coordinate system is set before the window is scaled.
struct TWindowKind {
    const char* Title;
    std::vector<std::string> Layers;
    bool WideBlanks;   // two blanks before Width and Height
    bool Legend;       // the legend window: centimetres, sized after the application window
    std::vector<std::pair<int, std::string>> LayerSettings;
    bool Styled;
    const char* ZoomTable;
};

// Kinds exist only for 0, 1, 10, 20 and 90; any other number answers nullptr. The pointer refers
// into a function-local static map, so it stays valid for the life of the program.
const TWindowKind* FindKind(int kind)
{
    static const std::map<int, TWindowKind> kinds = {
        {0,
         {"Технический план",
          {"ОКС_части_точки", "ОКС_точки", "ОКС_части", "ОКС", "Геодезические_построения", "ГКН_Объекты_КС",
           "ГКН_Пункты_ОМС", "ГКН_Участки_части", "ГКН_Участки", "ГКН_Кварталы", "ГКН_Границы", "ГКН_Зоны"},
          false, false,
          {{1, "ОКС_части_точки"}, {1, "ОКС_точки"}, {2, "ОКС_части"}, {3, "ОКС"}, {4, "Геодезические_построения"},
           {5, "ГКН_Пункты_ОМС"}, {6, "ГКН_Кварталы"}},
          true, "ОКС"}},
        {1,
         {"Чертеж контура объекта недвижимости",
          {"ОКС_части_точки", "ОКС_точки", "ОКС_части", "ОКС", "ГКН_Кварталы", "ГКН_Границы", "ГКН_Зоны", "ОКС_листы"},
          false, false,
          {{1, "ОКС_части_точки"}, {1, "ОКС_точки"}, {2, "ОКС_части"}, {3, "ОКС"}, {7, "ГКН_Кварталы"},
           {8, "ГКН_Границы"}, {8, "ГКН_Зоны"}},
          true, "ОКС"}},
        {10,
         {"Схема геодезических построений",
          {"Геодезические_построения", "ОКС_части", "ОКС", "ГКН_Кварталы", "ГКН_Границы", "ГКН_Зоны",
           "Геодезические_построения_листы"},
          true, false,
          {{9, "Геодезические_построения"}, {7, "ГКН_Кварталы"}, {8, "ГКН_Границы"}, {8, "ГКН_Зоны"}},
          true, "Геодезические_построения"}},
        {20,
         {"Схема расположения объекта недвижимости",
          {"ОКС_части", "ОКС", "Схема_расположения", "ГКН_Участки", "ГКН_Кварталы", "ГКН_Границы", "ГКН_Зоны",
           "Схема_расположения_листы"},
          true, false,
          {{2, "ОКС_части"}, {3, "ОКС"}, {10, "ГКН_Участки"}, {7, "ГКН_Кварталы"}, {8, "ГКН_Границы"},
           {8, "ГКН_Зоны"}},
          true, "ОКС"}},
        {90, {"Условные обозначения", {kLegendTable}, true, true, {{11, kLegendTable}}, false, kLegendTable}},
    };
    const auto found = kinds.find(kind);
    return found == kinds.end() ? nullptr : &found->second;
}

// One value entry of a shading: the value, no fill, the pen, the line and the symbol, with the pen and
// the line padded so that "Line" and "Symbol" start at fixed columns.
std::string StyleEntry(const std::string& value, const std::string& pen, const std::string& line,
                       const std::string& symbol)
{
    // Appends blanks up to `width`; a longer text is returned unchanged, and the columns after it
    // then shift. For example, "Pen(20,2,0) " is 12 characters and gains 8 blanks to reach 20.
    auto pad = [](std::string text, size_t width) {
        if (text.size() < width) text.append(width - text.size(), ' ');
        return text;
    };
    return "\"" + value + "\" Brush(1,0,0) " + pad("Pen" + pen + " ", 20) + pad("Line" + line + " ", 21) + symbol;
}

// The outer loop in AddType runs over positions and the inner loop over kinds, which gives the
// column order сущ КС, обр КС, сущ НЗ, обр НЗ, сущ ПЗ, обр ПЗ.
constexpr const char* kPositions[] = {"КС", "НЗ", "ПЗ"};
constexpr const char* kKinds[] = {"сущ", "обр"};

// Entries of a type: `styles` holds the pen and the line per column (сущ КС, обр КС, сущ НЗ, ...).
void AddType(std::vector<std::string>& values, const std::string& type,
             const std::vector<std::pair<std::string, std::string>>& styles, const std::string& symbol)
{
    // `styles` must hold at least six pairs, one per column, because `column` indexes it without a
    // bound check. For type "ЗД", the first entry's value is "ЗД_сущ_КС".
    size_t column = 0;
    for (const char* position : kPositions)
        for (const char* kind : kKinds) {
            const auto& [pen, line] = styles[column++];
            values.push_back(StyleEntry(type + "_" + kind + "_" + position, pen, line, symbol));
        }
}

// Uses each pen also as the line style, so a value draws its outline and its line alike.
std::vector<std::pair<std::string, std::string>> Same(const std::vector<std::string>& pens)
{
    std::vector<std::pair<std::string, std::string>> styles;
    for (const auto& pen : pens) styles.emplace_back(pen, pen);
    return styles;
}

constexpr const char* kContourSymbol = "Symbol(34,0,12)";
constexpr const char* kDefaultStyle = "Brush(1,0,0) Pen(20,2,0) Line(20,2,0) Symbol(34,0,12)";

} // namespace

// Built once: the 13 fixed names followed by the 5 later ones, 18 in total. No name in the list
// begins with "План", so the prefix cases of ProjectTableFields never come from here.
const std::vector<std::string>& ProjectTableNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& [name, fields] : FixedTables()) list.push_back(name);
        for (const auto& [name, fields] : LaterTables()) list.push_back(name);
        return list;
    }();
    return names;
}

std::optional<std::string> ProjectTableFields(const std::string& table)
{
    for (const auto& [name, fields] : FixedTables())
        if (table == name) return fields;
    // "План_листы" is tested first because "План" is its prefix; with the tests reversed, sheet
    // tables would get "Nn char(10)".
    if (table.starts_with("План_листы")) return std::string(kSheetFields);
    if (table.starts_with("План")) return std::string("Nn char(10)");
    for (const auto& [name, fields] : LaterTables())
        if (table == name) return fields;
    return std::nullopt;
}

// The path is simply `folder` + `table` + ".tab", so `folder` must already end with a separator.
// If the file exists, only a message is shown and nothing is closed or changed. An error while
// checking existence is held in `ec` and treated as "absent".
void CreateTab(TMapInfo& mi, const std::string& folder, const std::string& table, const std::string& crdSys,
               const std::string& version)
{
    const std::string file = FormatStr("%s%s.tab", {folder, table});
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(file), ec)) {
        ShowMessage(0, "Таблица \"" + file + "\" уже существует и не будет пересоздана.", kCaptionInfo);
        return;
    }
    // Closes any open table under this alias without saving, so that the name is free for
    // CreateTable.
    mi.CloseTable(table, ctRollback);
    // CreateTable runs only for names with a known schema; the statements after it run in every
    // case.
    if (const auto fields = ProjectTableFields(table)) mi.CreateTable(table, *fields, file, "");
    // The legend table always gets its own non-earth centimetre system, whatever `crdSys` is.
    mi.CreateMap(table, table == kLegendTable ? std::string(kLegendCoordSys) : crdSys);
    mi.MetaData(table, mdSetKey, "\\Tarmos\\Program", "Тармос: Технический план");
    mi.MetaData(table, mdSetKey, "\\Tarmos\\Version", version);
}

bool IsTPWindowKind(int kind) { return FindKind(kind) != nullptr; }

const char* TPWindowTitle(int kind)
{
    const TWindowKind* window = FindKind(kind);
    return window ? window->Title : nullptr;
}

// Answers the window id, or 0 for an unknown kind or a failed MapFrom. Title matching is partial
// (isPart true), so an existing window whose title merely contains this one is reused and brought
// to the front, with no layers or styles applied.
int CreateTPWindow(TMapInfo& mi, int kind)
{
    const TWindowKind* window = FindKind(kind);
    if (!window) return 0;
    if (const int found = mi.FindWindow(window->Title, true)) {
        mi.SetWindow(found, "Front");
        return found;
    }
    std::string layers;
    for (const auto& layer : window->Layers) layers += (layers.empty() ? "" : ",") + layer;
    // Defaults are 18 by 16. The legend instead takes attributes 4 and 5 that WindowInfo reports
    // for the fixed window id, less 2 and 6 respectively.
    double width = 18, height = 16;
    if (window->Legend) {
        width = mi.WindowInfo(std::int64_t(1011), 4).AsFloat - 2;
        height = mi.WindowInfo(std::int64_t(1011), 5).AsFloat - 6;
    }
    // WideBlanks changes only the spacing of the clause text; the values are the same.
    const char* place =
        window->WideBlanks ? "Position (0, 0)  Width %f  Height %f" : "Position (0, 0) Width %f Height %f";
    const int winId = mi.MapFrom(layers, FormatStr(place, {width, height}));
    // Returns before any further statement when MapFrom failed or answered 0; a failure leaves the
    // wrapper's latch set for the caller.
    if (!mi.IsSuccess || winId == 0) return 0;
    mi.SetWindow(winId, FormatStr("Title \"%q\" Printer Default Snap Mode On", {std::string(window->Title)}));
    std::vector<std::string> clauses;
    // Each pair formats its clause with the layer name. For example, {1, "ОКС_точки"} gives "Layer
    // ОКС_точки Label Line Simple Font(...) Position Below Right With Номер_точки ...".
    for (const auto& [clause, layer] : window->LayerSettings)
        clauses.push_back(FormatStr(LayerClauses().at(clause), {layer}));
    // The legend window reports area and distance in centimetres, matching its non-earth
    // centimetre table; the other windows use metres.
    mi.SetMap(winId, window->Legend ? kDisplayCentimetres : kDisplayMetres, clauses);
    if (window->Styled) SetOksWindowStyle(mi, winId);
    // Sets the session coordinate system from ZoomTable before ScaleWindow scales the new window,
    // with no layer named.
    mi.SetCoordSys("Table", std::string(window->ZoomTable));
    mi.ScaleWindow(winId, "");
    return winId;
}

// Six types with six columns each give 36 entries. ЗД, СОР and ОНС share one pen set, and every
// type but МЕТ uses kContourSymbol. Each value key has the form type_kind_position, such as
// "СОР_обр_НЗ".
std::vector<std::string> OksStyleValues()
{
    std::vector<std::string> values;
    const auto building = Same({"(20,2,0)", "(20,2,16711680)", "(20,23,255)", "(20,23,16711680)", "(20,24,0)",
                                "(20,24,16711680)"});
    for (const char* type : {"ЗД", "СОР", "ОНС"}) AddType(values, type, building, kContourSymbol);
    AddType(values, "ПОМ",
            Same({"(30,2,0)", "(20,2,16711680)", "(30,2,255)", "(20,2,16711680)", "(30,2,0)", "(20,2,16711680)"}),
            kContourSymbol);
    AddType(values, "ММ",
            Same({"(30,2,255)", "(20,2,255)", "(30,2,255)", "(20,2,255)", "(30,2,255)", "(20,2,255)"}), kContourSymbol);
    AddType(values, "МЕТ", Same(std::vector<std::string>(6, "(1,2,255)")),
            "Symbol(52,255,6,\"MapInfo Cartographic\",0,0)");
    return values;
}

// Five types with six columns each give 30 entries, and there is no МЕТ. Only ЗД has pens that
// differ from its lines.
std::vector<std::string> OksPartStyleValues()
{
    std::vector<std::string> values;
    AddType(values, "ЗД",
            {{"(20,6,0)", "(20,2,0)"},
             {"(20,6,16711680)", "(20,2,16711680)"},
             {"(20,6,255)", "(20,23,255)"},
             {"(20,6,16711680)", "(20,23,16711680)"},
             {"(20,6,0)", "(20,24,0)"},
             {"(20,6,16711680)", "(20,24,16711680)"}},
            kContourSymbol);
    const auto construction = Same({"(20,6,0)", "(20,6,16711680)", "(20,6,255)", "(20,6,16711680)", "(20,6,0)",
                                    "(20,6,16711680)"});
    for (const char* type : {"СОР", "ОНС"}) AddType(values, type, construction, kContourSymbol);
    AddType(values, "ПОМ",
            Same({"(30,6,0)", "(20,6,16711680)", "(30,6,255)", "(20,6,16711680)", "(30,6,0)", "(20,6,16711680)"}),
            kContourSymbol);
    AddType(values, "ММ",
            Same({"(30,6,255)", "(20,6,255)", "(30,6,255)", "(20,6,255)", "(30,6,255)", "(20,6,255)"}), kContourSymbol);
    return values;
}

// Each expression joins three fields with "_", so a row's text has the same form as the value
// keys, for example "ЗД_сущ_КС". kDefaultStyle is passed as the default style, and the ignore text
// is empty.
void SetOksWindowStyle(TMapInfo& mi, int winId)
{
    mi.ShadeValues(winId, "ОКС", "Тип_ОН+\"_\"+Тип_контура+\"_\"+Расположение", "", OksStyleValues(), kDefaultStyle);
    mi.ShadeValues(winId, "ОКС_части", "Тип_части+\"_\"+Тип_контура+\"_\"+Расположение", "", OksPartStyleValues(),
                   kDefaultStyle);
}

} // namespace vardel
