/*
 * Holds the fixed description of the tables the row editor edits, and supplies the items of their
 * lists. The descriptions are built once into a static vector. FindStockTable returns pointers
 * into it, and EditorControlName derives each field's control name from its kind and column.
 * ListItems takes items from fixed arrays or from a query, choosing table names by whether the
 * open database is the reference one.
 */
#include "refbooks/u_stocktables.h"

#include "common/u_config.h"
#include "platform/db/Database.h"
#include "platform/os/Text.h"

#include <algorithm>

namespace vardel::refbooks {

namespace {

using K = TEditorKind;
using L = TListSource;

// These are masks for TEditorField::ShownFor, where bit k is customer kind k. That kind is the
// index that the ekIndex field "Тип_заказчика" stores and kClientKinds lists. kPerson is kind 0
// only, kOrganisation is kinds 1 to 3, and kForeign is kind 3 only.
constexpr unsigned kPerson = 1u << 0;
constexpr unsigned kOrganisation = (1u << 1) | (1u << 2) | (1u << 3);
constexpr unsigned kForeign = 1u << 3;

// Each entry gives the table, the panel name and the fields in display order. A field that names
// only its column and caption is a plain edit, takes no list and is shown for every customer kind.
// Only "Перечень_документов" adds an extra part.
std::vector<TStockTable> MakeStockTables()
{
    return {
        {"dCadastralContents", "pnCadastralContents", {{"Content", "Описание кадастровых работ", K::ekMemo}}},
        {"Средства_измерения",
         "pnDevices",
         {{"Наименование", "Наименование"},
          {"Сертификат", "Сертификат (заводской номер)"},
          {"Свидетельство", "Свидетельство о поверке", K::ekMemo},
          {"Регистрация_номер", "Номер в реестре средств измерений"},
          {"Регистрация_срок_действия", "Срок действия регистрации"}}},
        {"Перечень_документов",
         "pnDocuments",
         {{"Наименование", "Наименование"},
          {"Серия", "Серия"},
          {"Номер", "Номер"},
          {"Дата_выдачи", "Дата выдачи", K::ekDate},
          {"Автор", "Кем выдан"},
          {"Особые_отметки", "Особые отметки", K::ekMemo},
          {"В_приложение", "В приложение", K::ekCheck},
          {"В_исходные_документы", "В исходные документы", K::ekCheck}},
         TStockExtra::seDocumentKind},
        {"Кадастровые_инженеры",
         "pnEngineers",
         {{"КИ_Фамилия", "Фамилия"},
          {"КИ_Имя", "Имя"},
          {"КИ_Отчество", "Отчество"},
          {"КИ_СНИЛС", "СНИЛС"},
          {"КИ_ИНН", "ИНН"},
          {"КИ_ОГРНИП", "ОГРНИП"},
          {"КИ_Номер", "Номер квалификационного аттестата"},
          {"КИ_Номер_регистрации", "Номер регистрации в реестре"},
          {"КИ_СРО_Номер", "Номер в реестре СРО"},
          {"КИ_СРО_Дата", "Дата включения в реестр СРО", K::ekDate},
          {"КИ_СРО", "Наименование СРО", K::ekMemo},
          {"КИ_Телефон", "Телефон"},
          {"КИ_Адрес", "Почтовый адрес"},
          {"КИ_EMail", "Адрес электронной почты"},
          {"КИ_Организация", "Юридическое лицо"},
          {"КИ_Организация_Адрес", "Адрес юридического лица", K::ekMemo}}},
        {"Геопункты",
         "pnGeoPoints",
         {{"Тип", "Тип пункта", K::ekIndex, L::lsGeoNets},
          {"Наименование_сети", "Наименование сети", K::ekList, L::lsGeoNets},
          {"Класс_сети", "Класс сети"},
          {"Название", "Название пункта"},
          {"Тип_МЗ", "Тип знака", K::ekList, L::lsGeoTypes},
          {"X", "X, м", K::ekNumber},
          {"Y", "Y, м", K::ekNumber},
          {"Состояние_наружное_знака", "Состояние наружного знака", K::ekChoice, L::lsSignStates},
          {"Состояние_центра_знака", "Состояние центра знака", K::ekChoice, L::lsSignStates},
          {"Состояние_марки_знака", "Состояние марки знака", K::ekChoice, L::lsSignStates},
          {"Состояние_дата", "Дата обследования", K::ekDate},
          {"CsCode", "Система координат", K::ekCode, L::lsCoordSystems}}},
        {"Формулы_расчета", "pnFormulas", {{"Формула", "Формула", K::ekMemo}}},
        {"Размеры_листов",
         "pnPaperSizes",
         {{"Наименование", "Наименование"},
          {"Ширина", "Ширина, см", K::ekNumber},
          {"Высота", "Высота, см", K::ekNumber}}},
        {"Заказчики_ТП",
         "pnClients",
         {{"Тип_заказчика", "Тип заказчика", K::ekIndex, L::lsClientKinds},
          {"Заказчик_фамилия", "Фамилия", K::ekEdit, L::lsNone, kPerson},
          {"Заказчик_имя", "Имя", K::ekEdit, L::lsNone, kPerson},
          {"Заказчик_отчество", "Отчество", K::ekEdit, L::lsNone, kPerson},
          {"Заказчик_СНИЛС", "СНИЛС", K::ekEdit, L::lsNone, kPerson},
          {"Заказчик", "Название организации", K::ekEdit, L::lsNone, kOrganisation},
          {"Заказчик_ИНН", "ИНН", K::ekEdit, L::lsNone, kOrganisation},
          {"Заказчик_ОГРН", "ОГРН", K::ekEdit, L::lsNone, kOrganisation},
          {"Агент_фамилия", "Фамилия представителя", K::ekEdit, L::lsNone, kOrganisation},
          {"Агент_имя", "Имя представителя", K::ekEdit, L::lsNone, kOrganisation},
          {"Агент_отчество", "Отчество представителя", K::ekEdit, L::lsNone, kOrganisation},
          {"Заказчик_должность", "Должность представителя", K::ekEdit, L::lsNone, kOrganisation},
          {"Заказчик_страна", "Страна регистрации", K::ekEdit, L::lsNone, kForeign}}},
        {"Заключения_КИ", "pnConclusions", {{"Заключение_КИ", "Заключение кадастрового инженера", K::ekMemo}}},
    };
}

// Codes each item either by its position as a decimal string or by its own text. kClientKinds with
// indexCodes gives {"0", "Физическое лицо"} up to {"3", …}, while kSignStates gives the same code
// and text.
std::vector<TListItem> FixedItems(const auto& texts, bool indexCodes)
{
    std::vector<TListItem> items;
    for (size_t i = 0; i < texts.size(); ++i)
        items.push_back({indexCodes ? std::to_string(i) : std::string(texts[i]), texts[i]});
    return items;
}

// Takes the first value of each result row as the code and the second as the text, keeping the
// query's row order.
std::vector<TListItem> QueryItems(db::TDatabase& db, const std::string& sql)
{
    std::vector<TListItem> items;
    for (auto& row : QueryRows(db, sql)) items.push_back({std::move(row.at(0)), std::move(row.at(1))});
    return items;
}

} // namespace

const std::vector<TStockTable>& StockTables()
{
    // Built on the first call. As a function-local static it is initialised once even with several
    // threads, so pointers from FindStockTable stay valid for the program's life.
    static const std::vector<TStockTable> tables = MakeStockTables();
    return tables;
}

const TStockTable* FindStockTable(std::string_view table)
{
    const auto& tables = StockTables();
    // The first entry whose name matches by os::SameText wins; nullptr when none does.
    const auto found = std::find_if(tables.begin(), tables.end(),
                                    [table](const TStockTable& stock) { return os::SameText(stock.Table, table); });
    return found == tables.end() ? nullptr : &*found;
}

std::string EditorControlName(const TEditorField& field)
{
    // The prefix follows the kind: "mm" for memo, "de" for date, "cb" for check and every list
    // kind, "ed" for edit and number. For example, {"КИ_СРО_Дата", ekDate} gives "deКИ_СРО_Дата".
    switch (field.Kind) {
    case K::ekMemo: return std::string("mm") + field.Column;
    case K::ekDate: return std::string("de") + field.Column;
    case K::ekCheck:
    case K::ekList:
    case K::ekChoice:
    case K::ekIndex:
    case K::ekCode: return std::string("cb") + field.Column;
    case K::ekEdit:
    case K::ekNumber: break;
    }
    return std::string("ed") + field.Column;
}

bool IsReferenceDatabase(const db::TDatabase& db)
{
    // Only the file name of the database path is compared, so the folder the database sits in does
    // not matter.
    return os::SameText(db.FileName().filename().string(), kRefDatabase);
}

std::vector<TListItem> ListItems(db::TDatabase& db, TListSource source)
{
    const bool ref = IsReferenceDatabase(db);
    switch (source) {
    case L::lsNone: return {};
    case L::lsGeoNets:
        // The reference database names its lists dGeoNets and dGeoTypes; any other database names
        // them d_GeoNets and d_GeoTypes.
        return QueryItems(db, ref ? "Select ID, Наименование From dGeoNets Order By ID"
                                  : "Select ID, Наименование From d_GeoNets Order By ID");
    case L::lsGeoTypes:
        return QueryItems(db, ref ? "Select ID, Наименование From dGeoTypes Order By ID"
                                  : "Select ID, Наименование From d_GeoTypes Order By ID");
    case L::lsSignStates: return FixedItems(kSignStates, false);
    case L::lsCoordSystems:
        // In the reference database only systems whose region has Used set are offered. The Where
        // on the joined region also drops systems that have no matching region.
        return QueryItems(db, ref ? "Select cs.ID, cs.Content From CoordSystems cs Left Join dRegionsRF r "
                                    "On r.ID = cs.SRF Where r.Used Order By cs.ID"
                                  : "Select ID, Content From CoordSystems Order By ID");
    // Client kinds are stored as indices, which match the ShownFor bits.
    case L::lsClientKinds: return FixedItems(kClientKinds, true);
    }
    // Reached only for a value outside the enumerators.
    return {};
}

} // namespace vardel::refbooks
