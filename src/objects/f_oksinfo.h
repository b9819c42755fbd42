#pragma once

#include "mapinfo/DialogFrame.h"
#include "objects/u_columnedits.h"
#include "objects/u_listrows.h"
#include "objects/u_oksrows.h"
#include "objects/u_oksrules.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vardel {

// The data the map gives an object (contours and points of the project's map tables). They belong to
// another part of the module and are handed in; an empty member means the computation is not
// installed, and its button says so.
struct TDerivedData {
    // The area inaccuracy of the owner's contours, rounded to 0.1.
    std::function<double(TMapInfo& mi, std::int64_t ownerNumber)> AreaInaccuracy;
    // The distances of a car-parking space, written for the row `rowKey`; false on a failure.
    std::function<bool(TMapInfo& mi, db::TDatabase& prj, std::int64_t ownerNumber, std::int64_t rowKey)>
        CharacterPointDistances;
    std::function<bool(TMapInfo& mi, db::TDatabase& prj, std::int64_t ownerNumber, std::int64_t rowKey)>
        SpecificMarkDistances;
    // The cadastral blocks and parcels the owner's contours lie in.
    std::function<std::vector<std::string>(TMapInfo& mi, std::int64_t ownerNumber)> BlocksOfOwner;
    std::function<std::vector<std::string>(TMapInfo& mi, std::int64_t ownerNumber)> ParcelsOfOwner;
    // The contours of the object `oksId` from the survey catalogue `file`, replacing its old ones;
    // answers how many were written.
    std::function<int(TMapInfo& mi, db::TDatabase& prj, std::int64_t oksId, const std::string& file)> LoadContours;
    // The numbers of the characteristic points of the owner's car-parking contours (the distance windows
    // offer them).
    std::function<std::vector<std::int64_t>(TMapInfo& mi, std::int64_t ownerNumber)> PointNumbers;
};

// The windows the object editor opens that belong to other parts of the module; an empty member means
// that window is not installed, and its button says so.
struct TObjectEditors {
    // The location editor: the Locations row `id` ("" for a new one, then its key, "" when cleared).
    std::function<bool(ui::TWindowHandle owner, db::TDatabase& prj, db::TDatabase& ref, std::string& id, int winScale)>
        EditLocation;
    // The document card of the heritage document: the Documents row `id` ("" for a new one).
    std::function<bool(ui::TWindowHandle owner, db::TDatabase& prj, db::TDatabase& ref, std::string& id, int winScale)>
        EditDocument;
    // The premises editor: premises `flatId` (0 for a new one, then its key) of the object `oksId`.
    std::function<bool(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& prj, db::TDatabase& ref, int tpType,
                       int appType, std::int64_t oksId, std::int64_t& flatId, int winScale)>
        EditPremises;
    // The text of an address.
    std::function<std::string(db::TDatabase& prj, db::TDatabase& ref, const std::string& locationId)> AddressText;
    TDerivedData Derived;
};

// The lists of the window.
enum class TOksList {
    olKeyPars, olLocations, olBlocks, olOldNums, olParcels, olPrevNums, olWalls, olUses, olImagesGeo, olImagesScm,
    olImagesDrw, olPositions, olParts, olFlats, olMarks, olPoints, olComposite
};
inline constexpr size_t kOksListCount = 17;

// "Сведения об объекте недвижимости": one row of OKS (a new one when the key is 0: "Создать" makes it,
// and the window stays open to edit it) and every list that hangs on it. The lists write their rows at
// once; the object row and its heritage row wait for the OK button.
class TfmOksInfo : public TDialogWindow {
public:
    TfmOksInfo(db::TDatabase& prj, db::TDatabase& ref, int tpType, int appType, std::int64_t oksId,
               TObjectEditors editors = {});
    ~TfmOksInfo() override;

    void FormShow();
    void FormClose();
    // The facts the visibility rules read, as the window now shows them.
    TOksFacts Facts() const;
    std::int64_t OksID() const { return oksId_; }
    bool IsEdit() const { return isEdit_; }
    // The project's map (not owned); nullptr when there is none.
    TMapInfo* Map = nullptr;
    // An action of a list's buttons: 0 add, 1 edit, 2 delete, 3 up, 4 down, 5 paste / copy / recompute,
    // 6 from the map, 7 view.
    void ListButton(TOksList list, int tag);

private:
    void BuildMainPage(ui::TPage& page);
    void BuildListPage(ui::TControl& parent, TOksList list, int top, int height);
    void BuildHeritagePage(ui::TPage& page);
    void BuildWallsPage(ui::TPage& page);
    void BindObjectControls();

    void LoadObject();
    void WriteObject(const std::string& column, const db::TValue& value);
    void ApplyRules();
    void ArrangeMainPage();
    void ShowKeyParameter();
    void KindChanged();
    void StateChanged();
    void ShowPage(int tag);
    void Save();
    void sbContoursClick();

    void OpenList(TOksList list, std::int64_t key = 0);
    void OpenLists();
    std::int64_t CurrentKey(TOksList list) const;
    std::vector<std::int64_t> MarkedKeys(TOksList list);
    void DeleteMarked(TOksList list, const std::string& question);

    void KeyParAction(int tag);
    void LocationAction(int tag);
    void NumbersAction(TOksList list, int tag);
    void WallAction(int tag);
    void ImageAction(TOksList list, int tag);
    void FlatAction(int tag);
    void DistanceAction(TOksList list, int tag);
    void RowEditAction(TOksList list, int tag);
    void MoveMarked(TOksList list, int step);
    void PlainDelete(TOksList list);
    void LoadHeritage();
    void WriteHeritage(const std::string& column, const db::TValue& value);
    void HeritageDocument();

    TListRows& List(TOksList list) { return lists_[static_cast<size_t>(list)]; }
    const TListRows& List(TOksList list) const { return lists_[static_cast<size_t>(list)]; }

    db::TDatabase& con_;
    db::TDatabase& conSpr_;
    const int tpType_;
    const int appType_;
    std::int64_t oksId_;
    bool isEdit_;
    TObjectEditors editors_;
    std::unique_ptr<db::TDataset> qOks_;
    std::unique_ptr<db::TDataset> qCulturals_;
    THeritageRow heritage_;
    std::array<TListRows, kOksListCount> lists_;
    std::vector<std::string> purposeCodes_[3]; // d_AssBuilding, d_AssFlat, d_AssFlatTypes
    std::vector<std::string> keyTypeCodes_;
    std::vector<std::string> wallCodes_;
    bool filling_ = false;
    bool saved_ = false;
    TColumnEdits edits_;
};

// The object editor as the general-information window opens it: object `id` (0 for a new one, then its
// key) of a plan of kind `tpType` and kind of works `appType`; true when the object was saved.
bool RunOksInfo(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& prj, db::TDatabase& ref,
                const std::string& appPath, const std::string& prjPath, int tpType, int appType, int& id, int winScale,
                const TObjectEditors& editors = {});

} // namespace vardel
