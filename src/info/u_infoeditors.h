#pragma once

#include "mapinfo/u_mapinfo.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/ui/UiServices.h"

#include <functional>
#include <string>
#include <vector>

namespace vardel {

// How the reference-book picker hands the picked row to the window.
enum class TSprPickMode {
    pmAppendRows, // one new row of Target per row the user marks, columns copied by name
    pmFieldsByName, // each field of Fields from the picked row's column of the same name
    pmFieldsByIndex, // each field of Fields from the picked row's column at the same place of Positions
};

// What the general-information window asks of the picker "Справочник".
struct TSprPickRequest {
    TSprPickMode Mode = TSprPickMode::pmFieldsByName;
    std::string AppPath;
    db::TDatabase* Ref = nullptr; // the open reference database
    std::string Table; // the reference table shown
    db::TDataset* Target = nullptr; // receives the values: its current row, in edit or insert state, or
        // the appended rows
    std::vector<std::string> Fields; // the target fields of the two field modes
    std::vector<int> Positions; // pmFieldsByIndex: for each field, the 0-based place of its source among
        // the table's columns as "Select * From Table" gives them
    TMapInfo* MI = nullptr;
    int WinScale = 100;
};

// The request of a window (its application folder, map wrapper and scale: a TDialogWindow) for the reference
// table `table` of the open reference database `ref`, filling `target` as `mode` says.
template <typename TWindow>
TSprPickRequest PickRequestOf(const TWindow& window, db::TDatabase* ref, TSprPickMode mode, const std::string& table,
                              db::TDataset& target)
{
    TSprPickRequest request;
    request.Mode = mode;
    request.AppPath = window.AppPath;
    request.Ref = ref;
    request.Table = table;
    request.Target = &target;
    request.MI = window.MI.get();
    request.WinScale = window.WinScale;
    return request;
}

// The editors the general-information window opens. They belong to other parts of the module and
// are handed in by whoever opens the window; an empty member means that editor is not installed,
// and its button says so instead of doing anything.
struct TInfoEditors {
    // "Сведения о заказчике": the Clients row `id` ("" for a new one, then its key on return).
    std::function<bool(ui::TWindowHandle owner, db::TDatabase& prj, db::TDatabase& ref, std::string& id, int winScale)>
        EditClient;
    // "Исходный документ": the Basic_Documents row `id` ("" for a new one, then its key on return).
    std::function<bool(ui::TWindowHandle owner, db::TDatabase& prj, db::TDatabase& ref, std::string& id, int winScale)>
        EditBasicDocument;
    // "Перечень исходных документов": true when entries were copied into the project.
    std::function<bool(ui::TWindowHandle owner, db::TDatabase& ref, db::TDatabase& prj, int winScale)>
        StockBasicDocuments;
    // "Справочник": true when a row was picked (for pmAppendRows: when rows were appended).
    std::function<bool(ui::TWindowHandle owner, const TSprPickRequest& request)> PickFromSpr;
    // "Редактирование" / "Создание": the current row of `rows` (a table of `db`), or a new one; true when
    // the row was saved (posted).
    std::function<bool(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& db, const std::string& table,
                       db::TDataset& rows, bool edit, int winScale)>
        EditRow;
    // "Система координат": the current row of the project's list, or a new one; true when saved.
    std::function<bool(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& ref, db::TDataset& list, bool edit,
                       int winScale)>
        EditCoordSys;
    // "Список систем координат": true when systems were copied into the project.
    std::function<bool(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& prj, db::TDatabase& ref,
                       const std::string& srf, int winScale)>
        ChooseCoordSystems;
    // The object editor: object `id` (0 for a new one, then its key on return) of a plan of kind `tpType`
    // and kind of works `work`; true when the object was saved.
    std::function<bool(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& prj, db::TDatabase& ref,
                       const std::string& appPath, const std::string& prjPath, int tpType, int work, int& id,
                       int winScale)>
        EditObject;
    // The text of the Locations row `locationId` in automatic mode (a free description, else the
    // composed address).
    std::function<std::string(db::TDatabase& prj, db::TDatabase& ref, const std::string& locationId)> AddressText;
};

} // namespace vardel
