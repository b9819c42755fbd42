#pragma once

#include "mapinfo/DialogFrame.h"
#include "objects/f_oksinfo.h"
#include "objects/u_columnedits.h"
#include "objects/u_listrows.h"
#include "objects/u_flatrules.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vardel {

// The windows and computations the premises editor uses that belong to other parts of the module; an
// empty member means it is not installed, and its button says so.
struct TFlatEditors {
    // The location editor: the Locations row `id` ("" for a new one, then its key, "" when cleared).
    std::function<bool(ui::TWindowHandle owner, db::TDatabase& prj, db::TDatabase& ref, std::string& id, int winScale)>
        EditLocation;
    TDerivedData Derived;
};

// The lists of the window.
enum class TFlatList { flOldNums, flPrevNums, flPositions, flUses, flMarks, flPoints };
inline constexpr size_t kFlatListCount = 6;

// "Информация о помещении": one row of Flats, a premises or a car-parking space of the object `oksId`
// (a new one when the key is 0: "Создать" makes it and the window stays open to edit it), and the
// lists that hang on it. The lists write their rows at once; the row itself waits for the OK button.
class TfmFlatEdit : public TDialogWindow {
public:
    TfmFlatEdit(db::TDatabase& prj, db::TDatabase& ref, int tpType, int appType, std::int64_t oksId,
                std::int64_t flatId, TFlatEditors editors = {});
    ~TfmFlatEdit() override;

    std::int64_t FlatID() const { return flatId_; }
    bool IsEdit() const { return isEdit_; }
    TFlatFacts Facts() const;
    // The project's map (not owned); nullptr when there is none.
    TMapInfo* Map = nullptr;
    // An action of a list's buttons: 0 add, 1 edit, 2 delete, 3 up, 4 down, 5 recompute from the map.
    void ListButton(TFlatList list, int tag);

private:
    void BuildMainPage(ui::TPage& page);
    void BuildListPage(ui::TControl& parent, TFlatList list, int top, int height);
    void FormShow();
    void FormClose();
    void LoadRow();
    void WriteRow(const std::string& column, const db::TValue& value);
    void ApplyRules();
    void ShowPage(int tag);
    void Save();
    void WriteAddress();
    void AddressClick();

    void OpenList(TFlatList list, std::int64_t key = 0);
    void OpenLists();
    std::int64_t CurrentKey(TFlatList list) const;
    void RowEditAction(TFlatList list, int tag);
    void Recompute();

    TListRows& List(TFlatList list) { return lists_[static_cast<size_t>(list)]; }
    const TListRows& List(TFlatList list) const { return lists_[static_cast<size_t>(list)]; }

    db::TDatabase& con_;
    db::TDatabase& conSpr_;
    const int tpType_;
    const int appType_;
    const std::int64_t oksId_;
    std::int64_t flatId_;
    bool isEdit_;
    TFlatEditors editors_;
    std::unique_ptr<db::TDataset> qFlt_;
    std::array<TListRows, kFlatListCount> lists_;
    std::vector<std::string> purposeCodes_;     // d_AssFlat
    std::vector<std::string> flatTypeCodes_;    // d_AssFlatTypes
    std::string shownAddress_;                  // the address text as the window showed it
    db::TValue objectAddress_;                  // the object's address a new premises starts with
    bool filling_ = false;
    TColumnEdits edits_;
};

// The premises editor as the object editor opens it: premises `flatId` (0 for a new one, then its key)
// of the object `oksId` in a plan of kind `tpType` and kind of works `appType`; true when it was saved.
bool RunFlatEdit(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& prj, db::TDatabase& ref, int tpType,
                 int appType, std::int64_t oksId, std::int64_t& flatId, int winScale, const TFlatEditors& editors = {});

} // namespace vardel
