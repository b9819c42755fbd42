#pragma once

#include "platform/ui/UiServices.h"

#include <string>

namespace vardel {

class TMapInfo;
namespace db {
class TDatabase;
class TDataset;
} // namespace db

// "Редактирование" / "Создание" (TfmSprEdit): the row editor of the user's stock tables
// ("dCadastralContents", "Средства_измерения", "Перечень_документов", "Кадастровые_инженеры",
// "Геопункты", "Формулы_расчета", "Размеры_листов", "Заказчики_ТП", "Заключения_КИ"), also on the
// project's "Геопункты" and "Средства_измерения". Shows the panel of `table`; with `edit` it edits
// the current row of `rows` (an open dataset of that table of `db`), otherwise it adds one.
// "Сохранить" applies the table's save rules and posts; closing otherwise changes nothing.
// Answers true when saved; false without showing anything for `edit` on an empty dataset. A
// failure is shown in a message box.
bool RunSprEdit(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& db, const std::string& table, db::TDataset& rows,
                bool edit, int winScale);

} // namespace vardel
