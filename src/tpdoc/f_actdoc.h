#pragma once

#include "info/u_infoeditors.h"
#include "mapinfo/DialogFrame.h"
#include "tpdoc/u_report.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vardel {

class TDatasetGridSource;

namespace tpdoc {

// Builds the survey act of the project open in `mi` and `con` into `folder` (its "report.xml"), with the
// progress window "Создание акта обследования" owned by `owner`. A cancelled or failed build leaves the
// document as far as it got; the answer is whether it ran to its end.
bool BuildSurveyAct(TMapInfo& mi, db::TDatabase& con, const TCfgBase& cfg, const std::string& appPath,
                    const std::filesystem::path& folder, ui::TWindowHandle owner);

// The window "Акт обследования": the act's single row of "Акт_обследования" (created when the project has
// none) and its documents, then the build, after which the document is shown. The document row editor and
// the reference-book picker are those of `editors` (EditRow, PickFromSpr); a button whose editor is not
// installed says so.
class TfmActDoc : public TDialogWindow {
public:
    explicit TfmActDoc(TInfoEditors editors = {});
    ~TfmActDoc() override;

    void FormShow();
    void FormClose();
    void bbOkClick();
    // An action of the documents' buttons: 0 add, 1 edit (also a double click in the grid), 2 delete, 3 up,
    // 4 down, 5 copy from the stock list "Перечень_документов".
    void DocAction(int tag);
    void sbConclusionSprClick();

    // The project's document the last build showed (nullopt when none was built).
    const std::optional<std::filesystem::path>& LastDocument() const { return lastDocument_; }

private:
    void LoadAct();
    // Puts the value of a control into the act's row (left in edit until posted).
    void WriteAct(const char* column, const db::TValue& value);
    void PostPending();
    void OpenDocs(std::int64_t key);
    std::int64_t CurrentDoc() const;
    // Numbers the rows that have no place in the list yet after the others, in the order they came.
    void NumberNewDocs(const std::vector<std::int64_t>& before);
    void MoveDoc(int step);

    TInfoEditors editors_;
    std::unique_ptr<db::TDatabase> conSpr_;
    std::unique_ptr<db::TDatabase> con_;
    std::unique_ptr<db::TDataset> act_;
    std::unique_ptr<db::TDataset> docs_;
    std::unique_ptr<TDatasetGridSource> docsSource_;
    std::optional<std::filesystem::path> lastDocument_;
    bool filling_ = false;
};

// Runs the window modally over the project `prjPath` (the dialog frame of the exports) with the editors it
// opens; answers the document the last build showed.
std::optional<std::filesystem::path> RunActDocDialog(std::shared_ptr<mapengine::IMapInfoApp> mapInfo,
                                                     ui::TWindowHandle parent, const std::string& appPath,
                                                     const std::string& prjPath, const TInfoEditors& editors = {});

} // namespace tpdoc
} // namespace vardel
