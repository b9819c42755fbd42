#pragma once

#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Form.h"

#include <functional>
#include <memory>
#include <string>

namespace vardel {

// Edits the document `documentId` (a "Documents" key as text, "" for a new one) in a window owned by
// `owner`; answers true when the document was saved, `documentId` then holding its key ("" when the
// document was deleted).
using TDocumentEditor = std::function<bool(ui::TWindowHandle owner, std::string& documentId)>;

// Kinds of customer in the order of the list "cbClientType"; the index is stored as "Client_Type".
enum class TClientKind { ckPerson, ckLegalEntity, ckAuthority, ckForeignLegalEntity };
inline constexpr int kClientKindCount = 4;
std::string ClientKindName(TClientKind kind);
// The kind stored as `value`; anything else (Null included) is the first kind.
TClientKind ClientKindOf(const db::TValue& value);

// What the customer card checks: the texts of the fields its labels stand for.
struct TClientFields {
    TClientKind Kind = TClientKind::ckPerson;
    std::string FamilyName;
    std::string FirstName;
    std::string OrganizationName;
    std::string INN;
    std::string OGRN;
    std::string Country;
};

// The state of the checked labels (true: green, false: maroon) and of "&OK". A person needs a surname
// and a first name; an organisation a name, its INN and OGRN; a foreign one also its country. Only
// the labels of the panel the kind shows count for "&OK"; a text of blanks counts as empty.
struct TClientCheck {
    bool FIO = true;
    bool OrganizationName = true;
    bool OrganizationINN = true;
    bool OrganizationCountry = true;
    bool OK = false;
};
TClientCheck CheckClient(const TClientFields& fields);

// The card "Сведения о заказчике": one row of the project's "Clients".
class TfmClientEdit : public ui::TForm {
public:
    TfmClientEdit(db::TDatabase& prj, db::TDatabase& ref, TDocumentEditor editDocument);

    std::string AppPath;
    int WinScale = 100;
    std::string ID; // the customer's key as text; "" for a new one
    bool IsInsert = false;
    bool IsBeginEdit = false; // the card is filled: changes from now on are the user's

    void FormShow();
    void FormClose();
    void cbClientTypeChange();
    void deRegDateChange();
    void sbDocumentClick();
    void TakeAddressText(const char* edit, const char* column);
    void bbOKClick();
    void CheckFields();

private:
    void ShowAddress();
    void ShowDocument();
    void SetFromEdit(const std::string& control, const std::string& column);

    db::TDatabase& con_;
    db::TDatabase& conSpr_;
    TDocumentEditor editDocument_;
    std::unique_ptr<db::TDataset> q_;
};

// Shows the card for the customer `id` ("" for a new one) owned by `owner`; the identity document is
// edited through `editDocument`. Answers true when the card was closed with "&OK", `id` then holding
// the saved row's key; otherwise "Clients" is left as it was. A failure is shown ("Ошибка").
bool RunClientEdit(ui::TWindowHandle owner, const std::string& appPath, db::TDatabase& prj, db::TDatabase& ref,
                   std::string& id, int winScale, const TDocumentEditor& editDocument);

} // namespace vardel
