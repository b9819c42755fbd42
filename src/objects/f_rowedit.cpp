/*
 * Edits one row of a list table in a window laid out from the editor's spec, with one label and
 * one control per field stacked from top to bottom. FormShow fills the code lists and loads the
 * row, or the new-row defaults when the key is 0. CheckFields then colours the labels and enables
 * OK after every change, and Save inserts or updates the row through the dataset. Specs with key
 * parameters also get a grid of CompositeConstruction_KeyParameters rows, which works only once
 * the row has a key, so a new row is created first and the window stays open. The filling_ flag
 * keeps the change handlers quiet while the code itself sets controls.
 */
#include "objects/f_rowedit.h"

#include "cards/u_cardwindow.h"
#include "common/u_gridsource.h"
#include "common/u_lookups.h"
#include "common/u_rowtexts.h"
#include "common/u_windowkit.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListControls.h"
#include "refbooks/u_fields.h"

namespace vardel {

namespace {

constexpr int kWidth = 456;
constexpr int kMemoHeight = 60;
// The key parameters of the edited row, ordered by their keys.
constexpr const char* kKeyParsSql = "Select * From CompositeConstruction_KeyParameters Where Cc_ID = :ID Order By ID";
// The KeyType that InsertKeyParameter writes into every new key parameter; the building query in
// ApplyRules filters on the same literal.
constexpr const char* kAreaParameter = "05";

// These kinds are combo boxes whose items FormShow loads; codes_ keeps their codes.
bool IsList(TFieldKind kind) { return kind == TFieldKind::fkCode || kind == TFieldKind::fkPointNumber; }

// The label's name is the control's name with its first two characters replaced by "ll", e.g.
// "edNumber" gives "llNumber", which ApplyRules looks up.
std::string LabelName(const TRowField& field) { return "ll" + std::string(field.Control).substr(2); }

} // namespace

TfmRowEdit::TfmRowEdit(TRowEditor editor, TRowContext context, std::int64_t rowKey)
    : TForm(RowEditorSpec(editor).Name, RowEditorSpec(editor).Caption), spec_(RowEditorSpec(editor)),
      context_(std::move(context)), rowKey_(rowKey)
{
    Resizable = false;
    // top is the running y: each field takes 18 for its label, then the control's height plus 8,
    // e.g. 18 + 21 + 8 = 47 for an edit and 18 + 60 + 8 = 86 for a memo.
    int top = 8;
    for (const auto& field : spec_.Fields) {
        AddLabel(*this, LabelName(field), field.Label, {8, top, kWidth, 16});
        top += 18;
        ui::TControl* control = nullptr;
        switch (field.Kind) {
        case TFieldKind::fkMemo: control = &AddAt<ui::TMemo>(*this, field.Control, {8, top, kWidth, kMemoHeight}); break;
        case TFieldKind::fkDate: control = &AddAt<ui::TDateEdit>(*this, field.Control, {8, top, 140, 21}); break;
        case TFieldKind::fkCode: control = &AddAt<ui::TComboBox>(*this, field.Control, {8, top, kWidth, 21}); break;
        case TFieldKind::fkPointNumber:
            control = &AddAt<ui::TComboBox>(*this, field.Control, {8, top, 140, 21}, false);
            break;
        default: control = &AddAt<ui::TEdit>(*this, field.Control, {8, top, kWidth, 21}); break;
        }
        // A user change re-checks all fields; while filling_ is set, the programmatic changes are
        // ignored.
        control->OnChange = [this] {
            if (!filling_) CheckFields();
        };
        top += control->Bounds.Height + 8;
    }
    // The panel is 160 high, plus an 8 gap, which gives 168.
    if (spec_.KeyParameters) {
        BuildKeyParameters(top);
        top += 168;
    }
    // With key parameters, OK first creates the row and the window remains open; Cancel reads
    // "Закрыть" because by then the row may already be written.
    const bool staged = spec_.KeyParameters;
    AddClosingButtons(*this, "bbOK", staged ? "Создать" : "OK", "bbCancel", staged ? "Закрыть" : "Отмена", kWidth + 8,
                      top + 4, [this] { Save(); });
    // The height leaves 40 below the last field for the button row.
    Bounds = {0, 0, kWidth + 16, top + 40};
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
}

TfmRowEdit::~TfmRowEdit() = default;

void TfmRowEdit::BuildKeyParameters(int top)
{
    auto& panel = AddAt<ui::TPanel>(*this, "pnKeyPars", {8, top, kWidth, 160});
    AddLabel(panel, "llKeyPars", "Основные характеристики", {0, 0, kWidth, 16});
    auto& grid = AddAt<ui::TGrid>(panel, "grKeyPars", {0, 18, kWidth, 106});
    grid.Columns = {{"KeyType", "Тип", 60}, {"KeyValue", "Значение", 120}, {"KeyInaccuracy", "Погрешность", 120}};
    grid.OnChange = [this] { ShowKeyParameter(); };
    // Each change of the type or value writes the current key parameter at once, run under Guarded
    // so that an error thrown by WriteKeyParameter, such as a non-numeric value, stays within
    // Guarded.
    AddAt<ui::TComboBox>(panel, "cbKeyType", {0, 130, 220, 21}).OnChange = [this] {
        if (!filling_) Guarded(Handle(), [this] { WriteKeyParameter(); });
    };
    AddAt<ui::TEdit>(panel, "edKeyValue", {228, 130, 150, 21}).OnChange = [this] {
        if (!filling_) Guarded(Handle(), [this] { WriteKeyParameter(); });
    };
    auto& add = AddAt<ui::TButton>(panel, "sbKeyAdd", {396, 128, 25, 25}, "");
    add.Hint = "Добавить";
    add.OnClick = [this] { Guarded(Handle(), [this] { AddKeyParameter(); }); };
    auto& del = AddAt<ui::TButton>(panel, "sbKeyDel", {424, 128, 25, 25}, "");
    del.Hint = "Удалить";
    del.OnClick = [this] { Guarded(Handle(), [this] { DeleteKeyParameter(); }); };
}

void TfmRowEdit::FormShow()
{
    filling_ = true;
    // codes_ is indexed like spec_.Fields; fields that are not lists keep empty vectors.
    codes_.assign(spec_.Fields.size(), {});
    for (size_t i = 0; i < spec_.Fields.size(); ++i) {
        const TRowField& field = spec_.Fields[i];
        if (!IsList(field.Kind)) continue;
        auto& list = Get<ui::TComboBox>(field.Control);
        list.Clear();
        for (const auto& [code, text] : FieldItems(field.Items, context_)) {
            // Code lists show texts, while point-number lists show the codes themselves, so
            // FieldText reads a point number from the combo's text.
            list.AddItem(field.Kind == TFieldKind::fkCode ? text : code);
            codes_[i].push_back(code);
        }
    }
    // With key 0 the dataset opens empty, and Save inserts into it.
    row_ = std::make_unique<db::TDataset>(context_.Prj, "Select * From " + std::string(spec_.Table) + " Where ID = :ID",
                                          db::TParams {{"ID", db::TValue(rowKey_)}});
    // A nonzero key that matches no row is an error.
    if (rowKey_ != 0 && row_->IsEmpty())
        throw TError("Строка списка \"" + std::string(spec_.Caption) + "\" с ключом " + std::to_string(rowKey_) +
                     " не найдена.");
    LoadRow();
    if (spec_.KeyParameters) OpenKeyParameters();
    // filling_ is cleared before CheckFields, so the labels are coloured once from the loaded
    // values.
    filling_ = false;
    CheckFields();
}

void TfmRowEdit::FormClose()
{
    // A dataset left in insert or edit state, e.g. when Post threw in Save, is cancelled.
    if (row_ && row_->Active() && row_->State() != db::TDatasetState::dsBrowse) row_->Cancel();
    // The grid is unbound before the source and then the dataset are freed, since the source
    // refers to the dataset.
    if (auto* grid = dynamic_cast<ui::TGrid*>(Find("grKeyPars"))) grid->Bind(nullptr);
    keyParsSource_.reset();
    keyPars_.reset();
}

// The row's values in the controls; a new row shows the values it will start with.
void TfmRowEdit::LoadRow()
{
    // An existing row answers from its column; a new row answers from the spec's NewRow defaults,
    // or with "" when the column has none.
    auto valueOf = [this](const char* column) -> std::string {
        if (rowKey_ != 0) return row_->FieldByName(column).AsString();
        for (const auto& [name, value] : spec_.NewRow)
            if (std::string_view(name) == column) return value.AsString();
        return {};
    };
    for (size_t i = 0; i < spec_.Fields.size(); ++i) {
        const TRowField& field = spec_.Fields[i];
        const std::string value = valueOf(field.Column);
        switch (field.Kind) {
        case TFieldKind::fkCode: {
            auto& list = Get<ui::TComboBox>(field.Control);
            const auto& codes = codes_[i];
            const auto found = std::find(codes.begin(), codes.end(), value);
            // A value missing from the codes, including "", leaves nothing selected (-1).
            list.SetItemIndex(found == codes.end() ? -1 : static_cast<int>(found - codes.begin()));
            break;
        }
        case TFieldKind::fkDate:
            // A new row's date control keeps whatever it shows.
            if (rowKey_ != 0) refbooks::ShowDate(Get<ui::TDateEdit>(field.Control), row_->FieldByName(field.Column));
            break;
        case TFieldKind::fkPointNumber: Get<ui::TComboBox>(field.Control).SetValueText(value); break;
        default: Get<ui::TEdit>(field.Control).SetText(value); break;
        }
    }
}

std::string TfmRowEdit::FieldText(const TRowField& field)
{
    // The index comes from pointer arithmetic, so field must be an element of spec_.Fields.
    const auto index = static_cast<size_t>(&field - spec_.Fields.data());
    switch (field.Kind) {
    case TFieldKind::fkCode: {
        const int item = Get<ui::TComboBox>(field.Control).ItemIndex();
        const auto& codes = codes_.at(index);
        // No selection, or an index beyond the codes, gives "".
        return item >= 0 && item < static_cast<int>(codes.size()) ? codes[static_cast<size_t>(item)] : std::string();
    }
    case TFieldKind::fkPointNumber: return Get<ui::TComboBox>(field.Control).Text();
    case TFieldKind::fkDate: return Get<ui::TDateEdit>(field.Control).ValueText();
    default: return Get<ui::TEdit>(field.Control).Text();
    }
}

db::TValue TfmRowEdit::FieldValue(const TRowField& field)
{
    // Text that is empty after trimming becomes a null value.
    const std::string text = os::Trim(FieldText(field));
    if (text.empty()) return db::TValue();
    switch (field.Kind) {
    case TFieldKind::fkNumber: return db::TValue(*os::ParseTypedNumber(text));
    case TFieldKind::fkPointNumber: return db::TValue(*os::ParseNumber<std::int64_t>(text));
    case TFieldKind::fkDate:
        return refbooks::DateValue(Get<ui::TDateEdit>(field.Control));
    default: return TextOrNull(text);
    }
}

// Required fields: the label green when filled, maroon when not. Any field holding a value its kind
// cannot take is maroon too. OK only when nothing is maroon.
void TfmRowEdit::CheckFields()
{
    bool ready = true;
    for (const auto& field : spec_.Fields) {
        const std::string text = FieldText(field);
        const bool empty = os::TrimView(text).empty();
        // An empty field is valid only when it is optional; a non-empty field must pass
        // FieldFilled for its kind.
        const bool valid = empty ? !field.Required : FieldFilled(field.Kind, text);
        auto& label = Get<ui::TLabel>(LabelName(field));
        // A valid optional field gets colour 0 instead of a mark.
        if (field.Required || !valid) refbooks::MarkLabel(label, valid);
        else label.Color = 0;
        ready = ready && valid;
    }
    Get<ui::TButton>("bbOK").Enabled = ready;
    // The rules run after every check, so labels and key types follow the current values.
    ApplyRules();
}

// What the editors' table cannot say: the label of a part's number follows the part's kind, and a
// building of a complex has only its area as a key parameter.
void TfmRowEdit::ApplyRules()
{
    // For parts, a first field of "1" labels the number "Учетный номер"; any other value labels it
    // "Обозначение".
    if (spec_.Editor == TRowEditor::rePart)
        Get<ui::TLabel>("llNumber").Caption =
            FieldText(spec_.Fields.front()) == "1" ? "Учетный номер" : "Обозначение";
    if (spec_.KeyParameters) {
        // The key-parameter panel stays disabled until the row has a key.
        Get<ui::TPanel>("pnKeyPars").Enabled = rowKey_ != 0;
        const bool building = FieldText(spec_.Fields.front()) == "10";
        // filling_ is saved and restored rather than cleared, so a caller that set it keeps it
        // set; refilling cbKeyType fires OnChange, and the flag stops that from writing a key
        // parameter.
        const bool was = filling_;
        filling_ = true;
        // The current parameter's type is passed so the refilled list can select it again.
        const std::string current =
            keyPars_ && !keyPars_->IsEmpty() ? keyPars_->FieldByName("KeyType").AsString() : std::string();
        FillListFromQuery(Get<ui::TComboBox>("cbKeyType"), keyTypeCodes_, context_.Prj,
                          building ? "Select ID, Content From d_TypeParameters Where ID = \"05\""
                                   : "Select ID, Content From d_TypeParameters Order By ID",
                          {}, false, current);
        filling_ = was;
    }
}

void TfmRowEdit::Save()
{
    Guarded(Handle(), [&] {
        const bool inserting = rowKey_ == 0;
        if (inserting) {
            row_->Insert();
            // A new row gets its parent key, Nn when numbered, Owner_Kind when the spec asks for
            // it, and the NewRow defaults; the field values are written after them, so a field
            // that is also in NewRow takes the control's value.
            row_->FieldByName(spec_.ParentColumn).SetValue(db::TValue(context_.ParentKey));
            if (spec_.Numbered) row_->FieldByName("Nn").SetValue(db::TValue(NextNn(context_.Prj, spec_.Table)));
            if (spec_.OwnerKind) row_->FieldByName("Owner_Kind").SetValue(db::TValue(context_.OwnerKind));
            for (const auto& [column, value] : spec_.NewRow) row_->FieldByName(column).SetValue(value);
        } else {
            row_->Edit();
        }
        for (const auto& field : spec_.Fields) row_->FieldByName(field.Column).SetValue(FieldValue(field));
        // Post answers the key, which is kept so that later saves edit this same row.
        rowKey_ = row_->Post();
        // written_ lets RunRowEdit report success even if the window is then closed with
        // "Закрыть".
        written_ = true;
        // The window closes unless a new row with key parameters was just created.
        if (!spec_.KeyParameters || !inserting) {
            CloseWith(ui::TModalResult::mrOK);
            return;
        }
        // created: the window stays to take the key parameters, the first of them the area
        row_->Open("Select * From " + std::string(spec_.Table) + " Where ID = :ID", {{"ID", db::TValue(rowKey_)}});
        Get<ui::TButton>("bbOK").Caption = "Сохранить";
        // The first key parameter is inserted and selected in the grid.
        OpenKeyParameters(InsertKeyParameter());
        ApplyRules();
    });
}

// ---- key parameters of a composite's object ------------------------------------------------------

void TfmRowEdit::OpenKeyParameters(std::int64_t key)
{
    const db::TParams params {{"ID", db::TValue(rowKey_)}};
    // The first call creates the dataset and its grid source; later calls reopen the same dataset,
    // so the source stays bound to it.
    if (!keyPars_) {
        keyPars_ = std::make_unique<db::TDataset>(context_.Prj, kKeyParsSql, params);
        keyParsSource_ = std::make_unique<TDatasetGridSource>(*keyPars_);
    } else {
        keyPars_->Open(kKeyParsSql, params);
    }
    // Key 0 leaves the cursor where Open puts it.
    if (key != 0) keyPars_->Locate("ID", db::TValue(key));
    Get<ui::TGrid>("grKeyPars").Bind(keyParsSource_.get());
    ShowKeyParameter();
}

void TfmRowEdit::ShowKeyParameter()
{
    // Nothing is shown before the key parameters are first opened.
    if (!keyPars_) return;
    const bool was = filling_;
    // filling_ stops the control updates below from writing back through WriteKeyParameter.
    filling_ = true;
    const bool empty = keyPars_->IsEmpty();
    auto& type = Get<ui::TComboBox>("cbKeyType");
    const std::string code = empty ? std::string() : keyPars_->FieldByName("KeyType").AsString();
    const auto found = std::find(keyTypeCodes_.begin(), keyTypeCodes_.end(), code);
    type.SetItemIndex(found == keyTypeCodes_.end() ? -1 : static_cast<int>(found - keyTypeCodes_.begin()));
    Get<ui::TEdit>("edKeyValue").SetText(empty ? std::string() : keyPars_->FieldByName("KeyValue").AsString());
    filling_ = was;
}

void TfmRowEdit::WriteKeyParameter()
{
    // With no current key parameter there is nothing to write.
    if (!keyPars_ || keyPars_->IsEmpty()) return;
    const std::string text = os::Trim(Get<ui::TEdit>("edKeyValue").Text());
    const auto value = os::ParseTypedNumber(text);
    // Empty text writes null; non-numeric text throws before the dataset is edited.
    if (!text.empty() && !value) throw TError("Значение характеристики \"" + text + "\" не является числом.");
    const int type = Get<ui::TComboBox>("cbKeyType").ItemIndex();
    keyPars_->Edit();
    // With no type selected, the stored KeyType is left as it is.
    if (type >= 0 && type < static_cast<int>(keyTypeCodes_.size()))
        keyPars_->FieldByName("KeyType").SetValue(db::TValue(keyTypeCodes_[static_cast<size_t>(type)]));
    keyPars_->FieldByName("KeyValue").SetValue(value ? db::TValue(*value) : db::TValue());
    keyPars_->Post();
}

void TfmRowEdit::AddKeyParameter()
{
    // Key parameters need the row's key, so nothing happens before the first save.
    if (rowKey_ == 0) return;
    // A first field of "10" (a building) allows only one key parameter.
    if (FieldText(spec_.Fields.front()) == "10" && keyPars_ && !keyPars_->IsEmpty()) {
        ShowMessage(Handle(), "Для здания может быть внесена только одна характеристика.", kCaptionInfo);
        return;
    }
    OpenKeyParameters(InsertKeyParameter());
}

// A new key parameter of the row, of the kind "area"; answers its key.
std::int64_t TfmRowEdit::InsertKeyParameter()
{
    return context_.Prj.ExecuteInsert(
        "Insert Into CompositeConstruction_KeyParameters (Cc_ID, KeyType) Values (:ID, :T)",
        {{"ID", db::TValue(rowKey_)}, {"T", db::TValue(kAreaParameter)}});
}

void TfmRowEdit::DeleteKeyParameter()
{
    if (!keyPars_ || keyPars_->IsEmpty() || !Ask(Handle(), "Вы действительно хотите удалить выбранную строку?")) return;
    context_.Prj.Execute("Delete From CompositeConstruction_KeyParameters Where ID = :ID",
                         {{"ID", db::TValue(keyPars_->FieldByName("ID").AsInteger())}});
    // Reopening drops the deleted row from the grid, and the cursor goes where Open puts it.
    OpenKeyParameters();
}

bool RunRowEdit(ui::TWindowHandle owner, TRowEditor editor, const TRowContext& context, std::int64_t& rowKey,
                int winScale)
{
    TfmRowEdit form(editor, context, rowKey);
    const bool ok = ShowCardModal(form, owner, winScale);
    // The key is copied back whenever the form got one, so a row created and then closed with
    // "Закрыть" is still reported by its key.
    if (form.RowKey() != 0) rowKey = form.RowKey();
    // The result is true when OK closed the window or any save wrote the row, e.g. after "Создать"
    // followed by "Закрыть".
    return ok || form.Written();
}

} // namespace vardel
