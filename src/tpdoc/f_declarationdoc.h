#pragma once

#include "mapinfo/DialogFrame.h"
#include "platform/ui/Grid.h"
#include "tpdoc/u_report.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardel::tpdoc {

// Builds the declaration of the project open in `mi` and `con` into `folder` (its "report.xml"), with the
// progress window "Создание декларации объекта недвижимости" owned by `owner`. The answer is whether the
// declaration was made; a failure has been shown ("Ошибка") and leaves no document.
bool BuildDeclaration(TMapInfo& mi, db::TDatabase& con, const TCfgBase& cfg, const std::string& appPath,
                      const std::filesystem::path& folder, ui::TWindowHandle owner);

// The window "Декларация объекта недвижимости": the one row of "Декларация" (the right holder of the kind
// "cbType" chooses, the representative "cbAType" gives or not) and the declaration's documents, and the build,
// after which the document is shown. What is typed is kept in the project when the window builds or closes.
class TfmDeclarationDoc : public TDialogWindow {
public:
    TfmDeclarationDoc();
    ~TfmDeclarationDoc() override;

    void FormShow();
    void FormClose();
    void bbOkClick();
    void cbTypeChange();
    void cbATypeChange();
    // Copies a customer of the reference book "Заказчики_ТП" into the holder's or the representative's fields.
    void CopyCustomer(bool toAgent);
    void DocAdd();
    void DocDelete();

    // A control and the column of "Декларация" it edits (Bind: a text, a date or a kind of identity document).
    struct TBinding {
        std::string Control;
        std::string Column;
        int Bind = 0;
    };

    // The project's document the last build showed (nullopt when none was built).
    const std::optional<std::filesystem::path>& LastDocument() const { return lastDocument_; }

private:
    void Open();
    void ShowRow();
    void ShowDocRow();
    void SetField(const std::string& column, db::TValue value);
    void SetDocField(const std::string& column, db::TValue value);
    void TakeAddressText(const char* edit, const char* column);
    // Saves what is typed: the row, its addresses and the documents, together or not at all.
    void PostAll();

    std::unique_ptr<db::TDatabase> con_;
    std::unique_ptr<db::TDatabase> conSpr_;
    std::unique_ptr<db::TDataset> q_; // the row of "Декларация"
    std::unique_ptr<db::TDataset> docs_; // "Декларация_документы"
    std::unique_ptr<ui::IGridSource> docsSource_;
    std::vector<TBinding> bindings_;
    std::vector<std::string> docKinds_; // codes of "cbDocType" and "cbADocType", by item
    std::vector<std::int64_t> authorityDocs_; // keys of "cbADocument" by item (0: none)
    bool loading_ = false;
    std::optional<std::filesystem::path> lastDocument_;
};

// Runs the window modally over the project `prjPath` (the dialog frame of the exports); answers the document
// the last build showed.
std::optional<std::filesystem::path> RunDeclarationDocDialog(std::shared_ptr<mapengine::IMapInfoApp> mapInfo,
                                                             ui::TWindowHandle parent, const std::string& appPath,
                                                             const std::string& prjPath);

} // namespace vardel::tpdoc
