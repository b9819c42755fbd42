/*
 * Builds the engine's refusal errors as TError values. Each message starts with a fixed Russian
 * phrase naming the object that was refused, then adds the reason or the names that were open at
 * the time. Two helpers are shared by the messages. NameList joins up to kListedNames names and
 * notes the total when there are more. QueryOrigin says which base table a query reads. Every
 * function builds its text from the arguments it is given and keeps no state between calls.
 */
#include "platform/mapengine/Errors.h"

#include "platform/mapengine/Table.h"
#include "platform/mapengine/Window.h"

#include <string>

namespace vardel::mapengine {

namespace {

// A list long enough to find a misspelt name in, short enough for a message box.
constexpr size_t kListedNames = 20;

template <class TNames, class TName>
std::string NameList(const TNames& items, TName name)
{
    // Every item is visited so that `count` ends as the total, but only the first kListedNames are
    // added to the list. With 25 open tables the list holds 20 names followed by the total 25.
    std::string list;
    size_t count = 0;
    for (const auto& item : items) {
        if (count++ >= kListedNames) continue;
        if (!list.empty()) list += ", ";
        list += name(item);
    }
    if (count > kListedNames) list += " … (всего " + std::to_string(count) + ")";
    return list;
}

// "это запрос к таблице B": what a query is, for the messages that refuse it.
std::string QueryOrigin(const TTable& query)
{
    // A query with no Base gets the plain phrase with no table name.
    return query.Base ? "это запрос к таблице " + query.Base->Name : std::string("это запрос");
}

} // namespace

TError TableNotOpen(std::string_view name, const std::vector<std::shared_ptr<TTable>>& open)
{
    std::string text = "Таблица " + std::string(name) + " не открыта";
    // An empty list gets its own ending, so the message never ends in a colon followed by nothing.
    if (open.empty()) return TError(text + "; открытых таблиц нет");
    return TError(text + "; открыты: " + NameList(open, [](const auto& table) { return table->Name; }));
}

TError TableNameTaken(std::string_view name, const TTable& holder)
{
    const std::string text = "Таблица с именем " + std::string(name) + " уже открыта";
    // A query has no file, so the query's origin is named instead of a path.
    if (holder.IsQuery) return TError(text + ": " + QueryOrigin(holder));
    return TError(text + " из файла \"" + holder.File.string() + "\"");
}

TError NotBaseTable(const TTable& query)
{
    return TError("Таблица " + query.Name + " не является базовой: " + QueryOrigin(query));
}

TError NotMappable(const TTable& table)
{
    return TError("Таблица " + table.Name + " не картографическая: в ней нет объектов и системы координат");
}

TError ColumnNotFound(std::string_view column, const TTable& table)
{
    std::string text = "Колонка " + std::string(column) + " не найдена в таблице " + table.Name;
    if (table.Columns.empty()) return TError(text + "; в таблице нет колонок");
    return TError(text + "; колонки таблицы: " + NameList(table.Columns, [](const TColumn& c) { return c.Name; }));
}

std::string_view EditRefusalReason(TEditRefusal why)
{
    switch (why) {
    case TEditRefusal::ReadOnly: return "так ее открыла команда Open Table … ReadOnly";
    case TEditRefusal::QueryRows: return "записи добавляются в базовую таблицу запроса";
    case TEditRefusal::ComputedColumns:
        return "колонки запроса с выражениями или группировкой изменяются только в базовой таблице";
    }
    // Reached only for a value outside the three enumerators, and gives an empty reason.
    return {};
}

TError TableNotEditable(const TTable& table, TEditRefusal why)
{
    const std::string reason(EditRefusalReason(why));
    // Each case adds the fixed reason from EditRefusalReason after a lead-in naming the table.
    // QueryRows and ComputedColumns also say which base table the query reads.
    switch (why) {
    case TEditRefusal::ReadOnly:
        return TError("Таблица " + table.Name + " открыта только для чтения: " + reason);
    case TEditRefusal::QueryRows:
        return TError("В таблицу " + table.Name + " нельзя добавлять записи: " + QueryOrigin(table) + ", " + reason);
    case TEditRefusal::ComputedColumns:
        return TError("Колонки таблицы " + table.Name + " вычислены и не изменяются: " + QueryOrigin(table) + ", " +
                      reason);
    }
    // Reached only for a value outside the enum. The message then names the table without giving a
    // reason.
    return TError("Таблица " + table.Name + " не изменяется");
}

TError RowNotEditable(const TTable& query, int row, TRowEdit edit)
{
    // The verb follows the edit asked for: Update gives "не изменяется", Delete gives "не
    // удаляется".
    const char* verb = edit == TRowEdit::Update ? " не изменяется: " : " не удаляется: ";
    // Only the rows of a grouped query (or of a view of one) stand for no base row.
    return TError("Запись " + std::to_string(row) + " таблицы " + query.Name + verb +
                  "она вычислена группировкой и не соответствует записи базовой таблицы");
}

TError WindowNotFound(std::string_view id, const TWindowList& windows)
{
    const std::string text = "Окно " + std::string(id) + " не существует";
    // Open windows are listed by their numeric identifiers, in the order that TWindowList::Ids
    // returns them.
    const std::vector<int> ids = windows.Ids();
    if (ids.empty()) return TError(text + "; открытых окон нет");
    return TError(text + "; открыты окна: " + NameList(ids, [](int open) { return std::to_string(open); }));
}

TError LayerNotFound(std::string_view layer, const TMapWindow& window)
{
    const std::string text = "Слой " + std::string(layer) + " не найден в окне карты";
    // A layer is listed under the name of its table. An empty window gets its own ending, with the
    // window's number.
    if (window.Layers.empty()) return TError(text + "; в окне " + std::to_string(window.Id) + " нет слоев");
    return TError(text + "; слои окна " + std::to_string(window.Id) + ": " +
                  NameList(window.Layers, [](const TLayer& l) { return l.Table->Name; }));
}

TError WrongArgumentCount(std::string_view function, size_t least, size_t most, size_t given)
{
    // A fixed count prints once, and a range prints both ends: least 2 and most 3 read "от 2 до
    // 3".
    const std::string wanted =
        least == most ? std::to_string(least) : "от " + std::to_string(least) + " до " + std::to_string(most);
    return TError("Неверное число аргументов функции " + std::string(function) + ": ожидается " + wanted +
                  ", передано " + std::to_string(given));
}

} // namespace vardel::mapengine
