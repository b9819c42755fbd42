#pragma once

#include "common/u_config.h"
#include "platform/ui/UiServices.h"

#include <string>
#include <vector>

namespace vardel {

class TMapInfo;
namespace db {
class TDatabase;
class TDataset;
} // namespace db

// What the reference-book picker "Справочник" is opened for.
enum class TSprKind {
    skOpen, // the table is only shown and kept with the toolbar
    skSelectDataSet, // "Выбрать" appends one row to Target per marked row
    skSelectFields, // "Выбрать" sets Fields of Target's current row from the picked row
    skSelectStr, // "Выбрать" puts one column of the picked row into *Value
};
// How a target field finds its column in the picked row.
enum class TFieldSerch {
    fsByName, // the column named like the field
    fsByIndex, // the column at the position given beside the field (Index)
};

struct TSprRequest {
    TSprKind Kind = TSprKind::skOpen;
    TMapInfo* MI = nullptr; // given to the row editor
    std::string AppPath; // the folder of DatabaseFile (ending with a separator)
    std::string DatabaseFile = kRefDatabase;
    std::string Table; // the table shown; one of the program's own
    db::TDatabase* Connection = nullptr; // an open connection; otherwise the file is opened
    db::TDataset* Target = nullptr; // skSelectDataSet, skSelectFields
    std::vector<std::string> Fields; // skSelectFields: the target's fields; skSelectStr: the column
    TFieldSerch FieldSearch = TFieldSerch::fsByName;
    std::vector<int> Index; // fsByIndex: the picked row's column of each field (from 0)
    std::string* Value = nullptr; // skSelectStr: receives the column's text
    bool ToolBar = true; // the toolbar with add, edit and delete is shown
    int WinScale = 100;
};

// "Справочник" (TfmSpr): shows the table of the request in a grid (the rows with Kind = 2 of
// "dCadastralContents"), keeps it with the row editor from its toolbar, and in the selection modes
// takes the picked row on "Выбрать" or a double click. Answers true when a row was picked
// (skSelectFields, skSelectStr) or rows were appended (skSelectDataSet); false for skOpen. When the
// database cannot be opened it shows "Файл справочников не найден.\r\nПроверьте настройки
// программы.\r\n\r\n" followed by the failure, caption "Ошибка".
bool RunSpr(ui::TWindowHandle owner, const TSprRequest& request);

// The statement that shows `table` in the picker.
std::string SprSql(const std::string& table);

} // namespace vardel
