#pragma once

// The engine's recurring refusals, one constructor each. Every message names its object and says
// why; it begins with the text the engine has always given, so that callers and stored
// expectations looking for that text still find it.

#include "platform/os/Error.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace vardel::mapengine {

class TTable;
class TWindowList;
struct TMapWindow;

// "Таблица X не открыта", listing the open tables.
TError TableNotOpen(std::string_view name, const std::vector<std::shared_ptr<TTable>>& open);

// A name asked for a new table (or query) that an open one already has.
TError TableNameTaken(std::string_view name, const TTable& holder);

// A statement that works on base tables only was given a query.
TError NotBaseTable(const TTable& query);

// Objects were asked of a table that has none.
TError NotMappable(const TTable& table);

// "Колонка c не найдена в таблице T", listing the table's columns.
TError ColumnNotFound(std::string_view column, const TTable& table);

// Why a table refuses an edit.
enum class TEditRefusal {
    ReadOnly,          // opened ReadOnly
    QueryRows,         // a query has no rows of its own to add to
    ComputedColumns,   // a query's computed columns stand for no column of its base
};

// The reason as the message gives it.
std::string_view EditRefusalReason(TEditRefusal why);

TError TableNotEditable(const TTable& table, TEditRefusal why);

// What was asked of a row of a query that stands for no single base row.
enum class TRowEdit { Update, Delete };

TError RowNotEditable(const TTable& query, int row, TRowEdit edit);

// "Окно N не существует", listing the open windows.
TError WindowNotFound(std::string_view id, const TWindowList& windows);

// "Слой X не найден в окне карты", listing the window's layers.
TError LayerNotFound(std::string_view layer, const TMapWindow& window);

// "Неверное число аргументов функции F", with the count it takes and the count given.
TError WrongArgumentCount(std::string_view function, size_t least, size_t most, size_t given);

} // namespace vardel::mapengine
