#pragma once

#include "info/u_infoeditors.h"
#include "mapinfo/DialogFrame.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace vardel {

class TDatasetGridSource;

// The lists of the window "Информация о техническом плане".
enum class TInfoList { ilClients, ilDocs, ilGeos, ilDevs, ilCS, ilOks };

// "Информация о техническом плане": the TP row of the project (every control writes its column at
// once; the window has only "Закрыть") and the plan's lists of customers, input documents, geodetic
// points (mirrored on the map), measuring devices, coordinate systems and objects.
class TfmInfo : public TDialogWindow {
public:
    explicit TfmInfo(TInfoEditors editors = {});
    ~TfmInfo() override;

    void FormShow();
    void FormClose();
    // An action of a list's buttons: 0 add, 1 edit (also a double click in its grid), 2 delete, 3 up,
    // 4 down, 5 pick from a reference book or, for objects, copy; the geodetic points and the measuring
    // devices pick with 3.
    void ListButton(TInfoList list, int tag);
    void sbCauseSprClick();
    void bbCISprClick();
    void sbCadResSprClick();
    void sbCadResSROClick();
    void sbFormulaClick();
    void edDocSearchChange();

    // TP.Тип, read at show and whenever the plan kind is chosen.
    int TPType = 0;
    // The rows of a list (nullptr before show or after close).
    db::TDataset* Rows(TInfoList list) const;

private:
    struct TListRows {
        std::unique_ptr<db::TDataset> Rows;
        std::unique_ptr<TDatasetGridSource> Source;
    };

    void BuildGeneralPage(ui::TPage& page);
    void BuildEngineerPage(ui::TPage& page);
    void BuildGeoPage(ui::TPage& page);
    void BuildListPage(ui::TControl& parent, TInfoList list, int top, int height);
    void BuildConclusionPage(ui::TPage& page);
    void BindControls();

    void LoadTP();
    void WriteTP(const std::string& column, const db::TValue& value);
    void ApplyRegionRule();
    void cbTPTypeChange();
    void ShowPage(int index);

    void OpenList(TInfoList list, std::int64_t key);
    std::int64_t CurrentKey(TInfoList list) const;
    std::vector<std::int64_t> ShownKeys(TInfoList list);
    void PostPending(TInfoList list);
    void MoveRow(TInfoList list, int step);

    // Runs an editor that takes a row's key as text: on the current row (`edit`) or on a new one; the list
    // is shown again on the row it answers.
    void EditByKey(TInfoList list, bool edit, const std::function<bool(std::string& id)>& run);
    void ClientAction(int tag);
    void DeleteClient(std::int64_t key);
    // A customer taken from the reference book as a new row; answers its key, 0 when none was taken.
    std::int64_t PickClient();
    void DocAction(int tag);
    // Deletes the marked entries (or the current one) after the question.
    void DeleteDocuments();
    void GeoAction(int tag);
    void DeviceAction(int tag);
    void CoordSysAction(int tag);
    void OksAction(int tag);
    bool PickRows(TInfoList list, const std::string& table);
    bool PickIntoTP(TSprPickMode mode, const std::string& table, const std::vector<std::string>& fields,
                    const std::vector<int>& positions);
    void MirrorCurrentGeoPoint();
    std::string ExpandCause(const std::string& text);

    TListRows& List(TInfoList list) { return lists_[static_cast<size_t>(list)]; }
    const TListRows& List(TInfoList list) const { return lists_[static_cast<size_t>(list)]; }

    TInfoEditors editors_;
    std::unique_ptr<db::TDatabase> conSpr_;
    std::unique_ptr<db::TDatabase> con_;
    std::unique_ptr<db::TDataset> qTP_;
    std::vector<std::string> regionIds_;
    std::array<TListRows, 6> lists_;
    bool filling_ = false;
};

// The export InfoDialog: the window over the project `prjPath` in the dialog frame (folders
// lower-cased, log lines "Начало InfoDialog" and "Конец InfoDialog"), with the editors it opens.
void RunInfoDialog(std::shared_ptr<mapengine::IMapInfoApp> mapInfo, ui::TWindowHandle parent,
                   const std::string& appPath, const std::string& prjPath, const TInfoEditors& editors = {});

} // namespace vardel
