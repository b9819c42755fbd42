/*
 * A modal card that edits one row of Clients. The constructor lays out a kind combo and two panels
 * at the same place, one for a person and one for an organization, whose edits are bound to
 * columns. FormShow opens the row by ID or inserts a new one, fills every control, and only then
 * sets IsBeginEdit so that edit changes write into the dataset. CheckFields recolours the required
 * labels and enables OK through CheckClient. bbOKClick saves the typed addresses and the row in
 * one transaction, and FormClose cancels whatever was not posted.
 */
#include "cards/f_clientedit.h"

#include "cards/u_cardwindow.h"

#include "common/u_config.h"
#include "common/u_rowtexts.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/ListControls.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>

namespace vardel {

namespace {

// The colours CheckFields paints a required label with: satisfied or not.
constexpr std::uint32_t kGreen = 0x008000;
constexpr std::uint32_t kMaroon = 0x800000;

// Indexed by the TClientKind value. ClientKindName, ClientKindOf and the combo's item index all
// convert directly between index and kind, so this order must match the enum.
constexpr const char* kClientKindNames[kClientKindCount] = {
    "Физическое лицо", "Юридическое лицо", "Орган государственной власти, орган местного самоуправления",
    "Иностранное юридическое лицо"};

// The edits of the card and the columns of "Clients" they write.
constexpr TBoundEdit kPersonEdits[] = {
    {"lbFamilyName", "Фамилия", "edFamilyName", "Person_FamilyName"},
    {"lbFirstName", "Имя", "edFirstName", "Person_FirstName"},
    {"lbPatronymic", "Отчество", "edPatronymic", "Person_Patronymic"},
    {"lbSNILS", "СНИЛС", "edSNILS", "Person_SNILS"},
};

// Country and RegNumber are also foreign-only controls; they are hidden for other organizations
// but are still loaded and written like the rest.
constexpr TBoundEdit kOrganizationEdits[] = {
    {"llOrganizationName", "Название организации", "edOrganizationName", "Organization_Name"},
    {"llOrganizationINN", "ИНН организации", "edINN", "Organization_INN"},
    {"lbOGRN", "ОГРН организации", "edOGRN", "Organization_OGRN"},
    {"llOrganizationCountry", "Страна регистрации", "edCountry", "Organization_Country"},
    {"lbRegNumber", "Регистрационный номер", "edRegNumber", "Organization_RegNumber"},
};

// What only a foreign legal entity shows, label and field: its registration abroad (the plan names its
// country, number, date and address).
constexpr std::pair<const char*, const char*> kForeignControls[] = {
    {"llOrganizationCountry", "edCountry"},
    {"lbRegNumber", "edRegNumber"},
    {"lbRegDate", "deRegDate"},
    {"lbOrganizationAddress", "edOrganizationAddress"},
};

// The read-only texts of the identity document.
struct TDocumentText {
    const char* Label;
    const char* Caption;
    const char* Control;
};

// Filled only by ShowDocument from Documents; nothing typed here is written back.
constexpr TDocumentText kDocumentTexts[] = {
    {"lbDocName", "Наименование", "edDocName"}, {"lbDocSeries", "Серия", "edDocSeries"},
    {"lbDocNumber", "Номер", "edDocNumber"},    {"lbDocDate", "Дата выдачи", "edDocDate"},
    {"lbDocOrgan", "Кем выдан", "edDocOrgan"},
};

// Text made only of blanks counts as not given.
bool Given(const std::string& text) { return !os::TrimView(text).empty(); }

// A date as the system shows it, "dd.mm.yyyy"; a text that is no date as it is.
std::string ShortDate(const db::TField& field)
{
    // A value that is no date is shown trimmed, as stored.
    const auto date = FieldDate(field);
    if (!date) return os::Trim(field.AsString());
    char text[16];
    std::snprintf(text, sizeof text, "%02u.%02u.%04d", static_cast<unsigned>(date->day()),
                  static_cast<unsigned>(date->month()), static_cast<int>(date->year()));
    return text;
}

// A key held as text: its number, nothing when it is empty or not a number.
std::optional<std::int64_t> KeyOf(const std::string& text) { return os::ParseNumber<std::int64_t>(os::Trim(text)); }

// The label sits 3 px below the 21 px edit's top to line up with its text. The edit is returned so
// that callers can attach OnChange or set ReadOnly.
ui::TEdit& AddField(ui::TControl& parent, const std::string& label, const std::string& caption,
                    const std::string& control, int top)
{
    parent.Add<ui::TLabel>(label, caption).Bounds = {8, top + 3, 150, 16};
    auto& edit = parent.Add<ui::TEdit>(control);
    edit.Bounds = {160, top, 260, 21};
    return edit;
}

} // namespace

// No range check: the caller must pass a kind in 0..kClientKindCount-1.
std::string ClientKindName(TClientKind kind) { return kClientKindNames[static_cast<int>(kind)]; }

// Null, text that is no number, and numbers out of range all fall back to person: "2" gives the
// third kind, while "7" or "x" give ckPerson.
TClientKind ClientKindOf(const db::TValue& value)
{
    if (value.IsNull()) return TClientKind::ckPerson;
    const auto index = os::ParseNumber<int>(os::Trim(value.AsString()));
    return index && *index >= 0 && *index < kClientKindCount ? static_cast<TClientKind>(*index) : TClientKind::ckPerson;
}

// A person needs a family and a first name. Any other kind needs a name, both INN and OGRN, and a
// country only when foreign. Example: a legal entity with a name and INN but no OGRN gets OK
// false.
TClientCheck CheckClient(const TClientFields& fields)
{
    TClientCheck check;
    check.FIO = Given(fields.FamilyName) && Given(fields.FirstName);
    check.OrganizationName = Given(fields.OrganizationName);
    check.OrganizationINN = Given(fields.INN) && Given(fields.OGRN);
    check.OrganizationCountry = fields.Kind != TClientKind::ckForeignLegalEntity || Given(fields.Country);
    check.OK = fields.Kind == TClientKind::ckPerson
                   ? check.FIO
                   : check.OrganizationName && check.OrganizationINN && check.OrganizationCountry;
    return check;
}

// Both panels take the same bounds; cbClientTypeChange keeps exactly one of them visible.
TfmClientEdit::TfmClientEdit(db::TDatabase& prj, db::TDatabase& ref, TDocumentEditor editDocument)
    : TForm("fmClientEdit", "Сведения о заказчике"), con_(prj), conSpr_(ref), editDocument_(std::move(editDocument))
{
    Resizable = false;
    Bounds = {0, 0, 500, 470};
    Add<ui::TLabel>("lbClientType", "Тип заказчика").Bounds = {8, 11, 150, 16};
    auto& kind = Add<ui::TComboBox>("cbClientType");
    kind.Bounds = {160, 8, 320, 21};
    for (int i = 0; i < kClientKindCount; ++i) kind.AddItem(ClientKindName(static_cast<TClientKind>(i)), i);
    kind.OnChange = [this] { cbClientTypeChange(); };

    auto& person = Add<ui::TPanel>("pnPerson");
    person.Bounds = {0, 36, 500, 360};
    person.Add<ui::TLabel>("llFIO", "ФИО").Bounds = {8, 0, 150, 16};
    int top = 20;
    for (const TBoundEdit& e : kPersonEdits) {
        // e is captured by value because the handler outlives the loop; each edit writes its own
        // column.
        AddField(person, e.Label, e.Caption, e.Control, top).OnChange = [this, e] { SetFromEdit(e.Control, e.Column); };
        top += 26;
    }
    // After the four person edits top is 124, so the hint goes at 101, which is 3 px below the
    // SNILS edit at 98.
    person.Add<ui::TLabel>("lbSNILSDigits", "(11 цифр)").Bounds = {424, top - 23, 60, 16};
    AddField(person, "lbAddress", "Адрес", "edAddress", top);
    top += 30;
    person.Add<ui::TLabel>("lbDocument", "Документ, удостоверяющий личность").Bounds = {8, top + 3, 300, 16};
    auto& document = person.Add<ui::TButton>("sbDocument", "...");
    document.Bounds = {456, top, 24, 21};
    document.Hint = "Изменить документ";
    // The button is disabled when no document editor was given.
    document.Enabled = static_cast<bool>(editDocument_);
    document.OnClick = [this] { sbDocumentClick(); };
    top += 26;
    for (const TDocumentText& t : kDocumentTexts) {
        AddField(person, t.Label, t.Caption, t.Control, top).ReadOnly = true;
        top += 26;
    }

    auto& organization = Add<ui::TPanel>("pnOrganization");
    organization.Bounds = {0, 36, 500, 360};
    top = 0;
    for (const TBoundEdit& e : kOrganizationEdits) {
        AddField(organization, e.Label, e.Caption, e.Control, top).OnChange = [this, e] {
            SetFromEdit(e.Control, e.Column);
        };
        top += 26;
    }
    // 29 and 55 are the INN row (26) and the OGRN row (52) plus 3.
    organization.Add<ui::TLabel>("lbINNDigits", "(10 цифр)").Bounds = {424, 29, 60, 16};
    organization.Add<ui::TLabel>("lbOGRNDigits", "(13 цифр)").Bounds = {424, 55, 60, 16};
    // After five edits top is 130: the date goes there and the address at 156.
    organization.Add<ui::TLabel>("lbRegDate", "Дата регистрации").Bounds = {8, top + 3, 150, 16};
    auto& registered = organization.Add<ui::TDateEdit>("deRegDate");
    registered.Bounds = {160, top, 120, 21};
    registered.OnChange = [this] { deRegDateChange(); };
    AddField(organization, "lbOrganizationAddress", "Адрес", "edOrganizationAddress", top + 26);

    // OK starts disabled until CheckFields finds the card complete.
    AddClosingButtons(*this, "bbOK", "&OK", "bbCancel", "Отмена", 480, 405, [this] { bbOKClick(); }).Enabled = false;
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
}

void TfmClientEdit::FormShow()
{
    // Cleared while filling, so the edits' OnChange handlers neither write the loaded text back
    // nor run CheckFields half-way.
    IsBeginEdit = false;
    // An ID that is no number becomes a null parameter, finds no row, and so leads to an insert.
    const auto key = KeyOf(ID);
    q_ = std::make_unique<db::TDataset>(con_, "Select * From Clients Where ID = :ID",
                                        db::TParams {{"ID", key ? db::TValue(*key) : db::TValue()}});
    IsInsert = q_->IsEmpty();
    if (IsInsert) {
        // The next Nn is taken before Insert and set on the new row.
        const std::int64_t nn = NextNn(con_, "Clients");
        q_->Insert();
        q_->FieldByName("Nn").SetValue(db::TValue(nn));
    } else {
        q_->Edit();
    }
    Get<ui::TComboBox>("cbClientType")
        .SetItemIndex(static_cast<int>(ClientKindOf(q_->FieldByName("Client_Type").Value())));
    // Both panels are filled whatever the kind, so switching kinds keeps the other kind's values
    // in the row.
    for (const std::span<const TBoundEdit> edits :
         {std::span<const TBoundEdit>(kPersonEdits), std::span<const TBoundEdit>(kOrganizationEdits)})
        for (const TBoundEdit& e : edits) Get<ui::TEdit>(e.Control).SetText(q_->FieldByName(e.Column).AsString());
    Get<ui::TDateEdit>("deRegDate").SetDate(FieldDate(q_->FieldByName("Organization_RegDate")));
    ShowAddress();
    ShowDocument();
    IsBeginEdit = true;
    // Called once IsBeginEdit is set, so Client_Type is written and the labels and OK are checked
    // for the loaded row.
    cbClientTypeChange();
}

void TfmClientEdit::FormClose()
{
    // Whatever did not end with "&OK" leaves the table as it was.
    if (q_ && q_->Active() && q_->State() != db::TDatasetState::dsBrowse) q_->Cancel();
    // Handlers that run after this find q_ empty and return.
    q_.reset();
}

void TfmClientEdit::cbClientTypeChange()
{
    if (!q_) return;
    // No selection (-1) is taken as person (0).
    const int kind = std::max(Get<ui::TComboBox>("cbClientType").ItemIndex(), 0);
    q_->FieldByName("Client_Type").SetValue(db::TValue(kind));
    const bool person = kind == static_cast<int>(TClientKind::ckPerson);
    const bool foreign = kind == static_cast<int>(TClientKind::ckForeignLegalEntity);
    Get<ui::TPanel>("pnPerson").Visible = person;
    Get<ui::TPanel>("pnOrganization").Visible = !person;
    for (const auto& [label, field] : kForeignControls)
        Get<ui::TControl>(label).Visible = Get<ui::TControl>(field).Visible = foreign;
    CheckFields();
}

void TfmClientEdit::SetFromEdit(const std::string& control, const std::string& column)
{
    if (!IsBeginEdit || !q_) return;
    const std::string& text = Get<ui::TEdit>(control).Text();
    // An empty edit stores null rather than an empty string; a text of blanks is kept as typed.
    q_->FieldByName(column).SetValue(text.empty() ? db::TValue() : db::TValue(text));
    CheckFields();
}

void TfmClientEdit::deRegDateChange()
{
    if (!IsBeginEdit || !q_) return;
    const auto& date = Get<ui::TDateEdit>("deRegDate").Date();
    // The date is not among the required fields, so no CheckFields.
    q_->FieldByName("Organization_RegDate").SetValue(StoredDate(date));
}

void TfmClientEdit::CheckFields()
{
    if (!IsBeginEdit) return;
    const auto text = [this](const char* control) { return Get<ui::TEdit>(control).Text(); };
    const TClientCheck check = CheckClient(
        {static_cast<TClientKind>(std::max(Get<ui::TComboBox>("cbClientType").ItemIndex(), 0)), text("edFamilyName"),
         text("edFirstName"), text("edOrganizationName"), text("edINN"), text("edOGRN"), text("edCountry")});
    const auto paint = [this](const char* label, bool satisfied) {
        Get<ui::TLabel>(label).Color = satisfied ? kGreen : kMaroon;
    };
    paint("llFIO", check.FIO);
    paint("llOrganizationName", check.OrganizationName);
    paint("llOrganizationINN", check.OrganizationINN);
    paint("llOrganizationCountry", check.OrganizationCountry);
    Get<ui::TButton>("bbOK").Enabled = check.OK;
}

void TfmClientEdit::ShowAddress()
{
    Get<ui::TEdit>("edAddress").SetText(LocationText(con_, conSpr_, q_->FieldByName("Person_Location_ID").AsString()));
    Get<ui::TEdit>("edOrganizationAddress")
        .SetText(LocationText(con_, conSpr_, q_->FieldByName("Organization_Location_ID").AsString()));
}

void TfmClientEdit::ShowDocument()
{
    // Cleared first, so an empty key or a key with no Documents row leaves the texts blank.
    for (const TDocumentText& t : kDocumentTexts) Get<ui::TEdit>(t.Control).SetText({});
    const auto key = KeyOf(q_->FieldByName("Person_Document_ID").AsString());
    if (!key) return;
    db::TDataset doc(con_,
                     "Select ID, Code_Document, NameDoc, Series, Number, DateDoc, IssueOrgan From Documents "
                     "Where ID = :ID",
                     {{"ID", db::TValue(*key)}});
    if (doc.IsEmpty()) return;
    std::string name = doc.FieldByName("NameDoc").AsString();
    if (os::Trim(name).empty())
        name = LookupValue(conSpr_, "dAllDocuments", "Content", "ID", doc.FieldByName("Code_Document").Value());
    Get<ui::TEdit>("edDocName").SetText(name);
    Get<ui::TEdit>("edDocSeries").SetText(doc.FieldByName("Series").AsString());
    Get<ui::TEdit>("edDocNumber").SetText(doc.FieldByName("Number").AsString());
    Get<ui::TEdit>("edDocDate").SetText(ShortDate(doc.FieldByName("DateDoc")));
    Get<ui::TEdit>("edDocOrgan").SetText(doc.FieldByName("IssueOrgan").AsString());
}

void TfmClientEdit::sbDocumentClick()
{
    if (!editDocument_ || !q_) return;
    db::TField& column = q_->FieldByName("Person_Document_ID");
    std::string document = column.AsString();
    // False from the editor means no change; the editor may change document in place.
    if (!editDocument_(Handle(), document)) return;
    if (os::Trim(document).empty()) {
        column.Clear();
    } else if (const auto key = KeyOf(document)) {
        column.SetValue(db::TValue(*key));
    } else {
        // The column keeps its old key when the editor returns a key that is no number.
        throw TError("Документ заказчика не изменен: ключ документа \"" + document + "\" не является числом.");
    }
    ShowDocument();
}

// Until the location editor is installed an address is typed as its text: a changed text becomes a new
// address row, an emptied one clears the link.
void TfmClientEdit::TakeAddressText(const char* edit, const char* column)
{
    const std::string text = os::Trim(Get<ui::TEdit>(edit).Text());
    db::TField& field = q_->FieldByName(column);
    // An unchanged text keeps the link. Any changed text inserts a new address row, even when
    // another row already holds the same text.
    if (text == LocationText(con_, conSpr_, field.AsString())) return;
    field.SetValue(text.empty() ? db::TValue() : db::TValue(InsertAddressText(con_, text)));
}

void TfmClientEdit::bbOKClick()
{
    // Keeps the handlers from writing while the save itself changes fields.
    IsBeginEdit = false;
    try {
        // the customer and the addresses typed for it are saved together or not at all
        db::TTransaction saving(con_);
        // The address rows are inserted before Post, so their keys go into the row inside the same
        // transaction.
        TakeAddressText("edAddress", "Person_Location_ID");
        TakeAddressText("edOrganizationAddress", "Organization_Location_ID");
        const std::int64_t key = q_->Post();
        saving.Commit();
        // the key the database gave the new row
        if (IsInsert) ID = std::to_string(key);
    } catch (...) {
        IsBeginEdit = true; // the row is still being edited: the card stays open with it
        throw;
    }
    // Reached only when Post and Commit succeeded.
    CloseWith(ui::TModalResult::mrOK);
}

bool RunClientEdit(ui::TWindowHandle owner, const std::string& appPath, db::TDatabase& prj, db::TDatabase& ref,
                   std::string& id, int winScale, const TDocumentEditor& editDocument)
{
    TfmClientEdit form(prj, ref, editDocument);
    form.AppPath = appPath;
    // A scale of zero or less is taken as 100.
    form.WinScale = winScale > 0 ? winScale : 100;
    form.ID = id;
    if (!ShowCardModal(form, owner, form.WinScale)) return false;
    // id changes only on OK; for a new row it becomes the key Post returned.
    id = form.ID;
    return true;
}

} // namespace vardel
