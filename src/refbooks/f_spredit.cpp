/*
 * Edits one row of a stock table in a dialog laid out from that table's TStockTable description.
 * The constructor stacks one labelled control per field, and for document kinds it adds group and
 * kind lists and attachment boxes. When the dialog is shown, Load fills the controls from the
 * caller's current row, or leaves them empty for a new row, and keeps the stored values in
 * original_. Save first converts every control to a value. Only then does it open Edit or Insert
 * on the caller's dataset, set the columns and Post, and it cancels the pending change if anything
 * fails. Because the dataset belongs to the caller, a posted row is at once visible there.
 */
#include "refbooks/f_spredit.h"

#include "common/u_config.h"
#include "common/u_messages.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/Form.h"
#include "platform/ui/ListControls.h"
#include "refbooks/u_docfiles.h"
#include "refbooks/u_dockinds.h"
#include "refbooks/u_fields.h"
#include "refbooks/u_stocktables.h"
#include "refbooks/u_layout.h"

#include <map>

namespace vardel {

namespace {

using namespace refbooks;

class TfmSprEdit : public ui::TForm {
public:
    // rows is the caller's dataset; with edit, its current row is the one changed.
    TfmSprEdit(TMapInfo* mi, db::TDatabase& db, const TStockTable& stock, db::TDataset& rows, bool edit)
        : TForm("fmSprEdit", edit ? "Редактирование" : "Создание"), MI(mi), db_(db), stock_(stock), rows_(rows),
          edit_(edit)
    {
        Resizable = false;
        auto& panel = Add<ui::TPanel>(stock.Panel);
        // top grows with each control added and ends as the panel's height; the dialog adds 44 for
        // its buttons.
        int top = 8;
        if (stock.Extra == TStockExtra::seDocumentKind) {
            AddLabeled(panel, panel.Add<ui::TComboBox>("cbGroup"), "llGroup", "Группа документов", top, 21).OnChange =
                [this] {
                    // loaded_ stops this handler while Load selects the group, since
                    // LoadDocumentKind then refills the kinds itself before choosing the stored
                    // one.
                    if (loaded_) FillStockKinds();
                };
            AddLabeled(panel, panel.Add<ui::TComboBox>("cbKind"), "llKind", "Вид документа", top, 21);
        }
        for (const TEditorField& field : stock.Fields) AddField(panel, field, top);
        if (stock.Extra == TStockExtra::seDocumentKind) AddAttachments(panel, top);
        panel.Bounds = {0, 0, 460, top};
        AddCloseButtons(*this, "bbSave", "Сохранить", 450, top + 8, [this] { Save(); });
        Bounds = {0, 0, 460, top + 44};
        OnShow = [this] { Load(); };
    }

    TMapInfo* MI;

private:
    template <typename T>
    T& AddLabeled(ui::TControl& panel, T& control, std::string label, const char* caption, int& top, int height)
    {
        Place(panel.Add<ui::TLabel>(std::move(label), caption), 8, top, 440, 16);
        Place(control, 8, top + 16, 440, height);
        top += 16 + height + 6;
        return control;
    }

    void AddField(ui::TControl& panel, const TEditorField& field, int& top)
    {
        const std::string name = EditorControlName(field);
        // ShowForKind finds a field's label by this "ll" + Column name.
        const std::string label = std::string("ll") + field.Column;
        switch (field.Kind) {
        case TEditorKind::ekCheck:
            Place(panel.Add<ui::TCheckBox>(name, field.Caption), 8, top, 440, 17);
            // A check box carries its own caption, so it has no label and takes only 23 pixels.
            top += 23;
            return;
        case TEditorKind::ekMemo: AddLabeled(panel, panel.Add<ui::TMemo>(name), label, field.Caption, top, 60); return;
        case TEditorKind::ekDate:
            AddLabeled(panel, panel.Add<ui::TDateEdit>(name), label, field.Caption, top, 21);
            return;
        case TEditorKind::ekList:
            AddLabeled(panel, panel.Add<ui::TComboBox>(name, false), label, field.Caption, top, 21);
            return;
        case TEditorKind::ekChoice:
        case TEditorKind::ekIndex:
        case TEditorKind::ekCode: {
            auto& list = AddLabeled(panel, panel.Add<ui::TComboBox>(name), label, field.Caption, top, 21);
            // Only customer-kind lists re-run ShowForKind when changed.
            if (field.List == TListSource::lsClientKinds) list.OnChange = [this] { ShowForKind(); };
            return;
        }
        case TEditorKind::ekEdit:
        case TEditorKind::ekNumber:
            AddLabeled(panel, panel.Add<ui::TEdit>(name), label, field.Caption, top, 21);
            return;
        }
    }

    void AddAttachments(ui::TControl& panel, int& top)
    {
        // Moves top past the boxes, using the height AddAttachmentBoxes returns, plus 6.
        top += 6 + AddAttachmentBoxes(panel, top, 440, FileActions(*this, applied_, sign_, [this] { ShowFiles(); }));
    }

    // The value the current row holds in `column`; Null for a new row or a column the dataset lacks.
    db::TValue Stored(const char* column)
    {
        // A new row always reads Null, even if the dataset is positioned on some row.
        const db::TField* field = edit_ ? rows_.FindField(column) : nullptr;
        return field ? field->Value() : db::TValue();
    }

    void Load()
    {
        for (const TEditorField& field : stock_.Fields) {
            const db::TValue value = Stored(field.Column);
            // Kept so that an index list left with no item saves its stored value unchanged.
            original_[field.Column] = value;
            ShowField(field, value);
        }
        if (stock_.Extra == TStockExtra::seDocumentKind) LoadDocumentKind();
        // Visibility is set after the values are in, so it matches the stored customer kind.
        ShowForKind();
        loaded_ = true;
    }

    void ShowField(const TEditorField& field, const db::TValue& value)
    {
        const std::string name = EditorControlName(field);
        const std::string text = value.AsString();
        switch (field.Kind) {
        case TEditorKind::ekCheck: Get<ui::TCheckBox>(name).SetChecked(value.AsBool()); return;
        case TEditorKind::ekDate:
            // Only the first 10 characters of the trimmed text are shown; Null leaves the control
            // empty.
            if (!value.IsNull()) Get<ui::TDateEdit>(name).SetValueText(os::Trim(text).substr(0, 10));
            return;
        case TEditorKind::ekEdit:
        case TEditorKind::ekNumber:
        case TEditorKind::ekMemo: Get<ui::TEdit>(name).SetText(text); return;
        case TEditorKind::ekList:
        case TEditorKind::ekChoice:
        case TEditorKind::ekIndex:
        case TEditorKind::ekCode: break;
        }
        auto& list = Get<ui::TComboBox>(name);
        // codes is parallel to the list items: codes[i] is the code of item i.
        auto& codes = codes_[name];
        for (const auto& item : ListItems(db_, field.List)) {
            list.AddItem(item.Text);
            codes.push_back(item.Code);
        }
        if (field.Kind == TEditorKind::ekIndex) {
            // A new row takes the first item, as the tables' defaults do.
            const auto index = value.IsNull() ? std::optional<std::int64_t>(0) : os::ParseNumber<std::int64_t>(text);
            if (index && *index >= 0 && *index < static_cast<std::int64_t>(list.Items.size()))
                list.SetItemIndex(static_cast<int>(*index));
            return;
        }
        if (text.empty()) return;
        // Code lists match the stored code exactly; the other lists match item text ignoring case.
        const bool byCode = field.Kind == TEditorKind::ekCode;
        for (size_t i = 0; i < list.Items.size(); ++i)
            if (byCode ? codes[i] == text : os::SameText(list.Items[i].Text, text)) {
                list.SetItemIndex(static_cast<int>(i));
                return;
            }
        if (field.Kind == TEditorKind::ekList) {
            // A free list takes the stored text even when it is not one of its items.
            list.SetValueText(text);
            return;
        }
        // A stored value the list does not offer stays one of its items, so that saving keeps it.
        list.AddItem(text);
        // The added item's code is the text itself, so FieldValue returns the stored value
        // unchanged.
        codes.push_back(text);
        list.SetItemIndex(static_cast<int>(list.Items.size()) - 1);
    }

    db::TValue FieldValue(const TEditorField& field)
    {
        const std::string name = EditorControlName(field);
        // An empty text is saved as Null.
        const auto textValue = [](const std::string& text) { return text.empty() ? db::TValue() : db::TValue(text); };
        switch (field.Kind) {
        case TEditorKind::ekCheck: return db::TValue(Get<ui::TCheckBox>(name).Checked());
        case TEditorKind::ekDate: return DateValue(Get<ui::TDateEdit>(name));
        case TEditorKind::ekEdit:
        case TEditorKind::ekMemo: return textValue(Get<ui::TEdit>(name).Text());
        case TEditorKind::ekNumber: return NumberValue(field, Get<ui::TEdit>(name).Text());
        case TEditorKind::ekList:
        case TEditorKind::ekChoice: return textValue(Get<ui::TComboBox>(name).Text());
        case TEditorKind::ekIndex:
        case TEditorKind::ekCode: break;
        }
        const int index = Get<ui::TComboBox>(name).ItemIndex();
        // With no item chosen, an index list gives back its stored value and a code list gives
        // Null.
        if (index < 0) return field.Kind == TEditorKind::ekIndex ? original_[field.Column] : db::TValue();
        if (field.Kind == TEditorKind::ekIndex) return db::TValue(index);
        return db::TValue(codes_[name][static_cast<size_t>(index)]);
    }

    static db::TValue NumberValue(const TEditorField& field, std::string text)
    {
        // Trims the text and reads a comma as the decimal point, so "1,5" is 1.5. A non-number
        // throws before the dataset is touched, because Save converts all values first.
        text = os::Trim(text);
        if (text.empty()) return db::TValue();
        for (char& c : text)
            if (c == ',') c = '.';
        const auto number = os::ParseNumber<double>(text);
        if (!number)
            throw TError(std::string("Значение поля \"") + field.Caption + "\" должно быть числом: \"" + text + "\".");
        return db::TValue(*number);
    }

    // The fields of the customer kind chosen (the person's for kind 0, the organisation's and its
    // representative's for kinds 1 to 3, the country for kind 3).
    void ShowForKind()
    {
        const auto* kind = dynamic_cast<ui::TComboBox*>(Find("cbТип_заказчика"));
        // Only tables with the customer-kind list have fields to switch, so any other table
        // returns here.
        if (!kind) return;
        const int index = kind->ItemIndex();
        for (const TEditorField& field : stock_.Fields) {
            if (field.ShownFor == 0) continue;
            // ShownFor is a bit mask over item positions, and 0 means always shown. A mask of 6
            // shows the field for items 1 and 2; with no item chosen, every masked field is
            // hidden.
            const bool shown = index >= 0 && (field.ShownFor & (1u << index)) != 0;
            Get<ui::TControl>(EditorControlName(field)).Visible = shown;
            Get<ui::TControl>(std::string("ll") + field.Column).Visible = shown;
        }
    }

    void LoadDocumentKind()
    {
        const std::string kind = Stored("Тип").AsString();
        auto& groups = Get<ui::TComboBox>("cbGroup");
        stockGroups_ = StockDocGroups(db_);
        // The group is derived from the stored kind code, and the group with that code is
        // selected.
        const std::string group = StockDocGroupOf(kind);
        for (size_t i = 0; i < stockGroups_.size(); ++i) {
            groups.AddItem(stockGroups_[i].Name);
            if (stockGroups_[i].Code == group) groups.SetItemIndex(static_cast<int>(i));
        }
        FillStockKinds();
        auto& kinds = Get<ui::TComboBox>("cbKind");
        // Kinds are refilled for the selected group before the stored kind is looked up by its
        // code.
        for (size_t i = 0; i < stockKinds_.size(); ++i)
            if (stockKinds_[i].Code == kind) kinds.SetItemIndex(static_cast<int>(i));
        // Attachments record only whether a file is stored; the type and name are kept for
        // display.
        applied_.SetStored(!Stored("Изображение").IsNull());
        storedType_ = Stored("Изображение_тип").AsString();
        storedName_ = Stored("Изображение_название").AsString();
        sign_.SetStored(!Stored("Изображение_подпись").IsNull());
        ShowFiles();
    }

    void FillStockKinds()
    {
        auto& kinds = Get<ui::TComboBox>("cbKind");
        kinds.Clear();
        // With no group chosen, the kinds are looked up for an empty group code.
        stockKinds_ = StockDocKinds(db_, StockGroup());
        for (const auto& kind : stockKinds_) kinds.AddItem(kind.Name);
    }

    std::string StockGroup()
    {
        const int index = Get<ui::TComboBox>("cbGroup").ItemIndex();
        return index >= 0 ? stockGroups_[static_cast<size_t>(index)].Code : std::string();
    }

    void ShowFiles() { ShowAttachments(*this, applied_, storedType_, storedName_, sign_); }

    void Set(const char* column, db::TValue value)
    {
        // Columns missing from the dataset are skipped silently.
        if (db::TField* field = rows_.FindField(column)) field->SetValue(std::move(value));
    }

    void SaveDocumentKind()
    {
        const int index = Get<ui::TComboBox>("cbKind").ItemIndex();
        // The stored kind is built from the group code and the chosen kind's code, or "" when no
        // kind is chosen; an empty result is saved as Null.
        const std::string kind =
            StockDocKindToStore(StockGroup(), index >= 0 ? stockKinds_[static_cast<size_t>(index)].Code : "");
        Set("Тип", kind.empty() ? db::TValue() : db::TValue(kind));
        // The short name is looked up in dAllDocuments by ID equal to the stored kind.
        Set("Вид_документа", db::TValue(LookupValue(db_, "dAllDocuments", "ShortName", "ID", db::TValue(kind))));
        applied_.Store(rows_, kStockImage);
        sign_.Store(rows_, kStockSign);
    }

    void Save()
    {
        std::vector<std::pair<const char*, db::TValue>> values;
        // All values are converted before Edit or Insert, so a conversion that throws leaves the
        // dataset as it was.
        for (const TEditorField& field : stock_.Fields) values.emplace_back(field.Column, FieldValue(field));
        if (edit_) rows_.Edit();
        else rows_.Insert();
        try {
            for (auto& [column, value] : values) Set(column, std::move(value));
            // The stock texts of the kind of works are the rows of kind 2 of their code list.
            if (os::SameText(stock_.Table, "dCadastralContents")) Set("Kind", db::TValue(2));
            if (stock_.Extra == TStockExtra::seDocumentKind) SaveDocumentKind();
            rows_.Post();
        } catch (...) {
            // Drops the pending edit or insert so that the row stays as it was, then passes the
            // failure on.
            rows_.Cancel();
            throw;
        }
    }

    db::TDatabase& db_;
    const TStockTable& stock_;
    db::TDataset& rows_;
    bool edit_;
    bool loaded_ = false;
    std::map<std::string, std::vector<std::string>> codes_; // by control name
    std::map<std::string, db::TValue> original_; // by column
    // Both are parallel to the items of cbGroup and cbKind, by position.
    std::vector<TDocKind> stockGroups_;
    std::vector<TDocKind> stockKinds_;
    TAttachedFile applied_;
    TAttachedFile sign_;
    std::string storedType_;
    std::string storedName_;
};

} // namespace

bool RunSprEdit(ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& db, const std::string& table, db::TDataset& rows,
                bool edit, int winScale)
{
    return RunEditorWindow(
        owner, winScale,
        [&]() -> std::unique_ptr<ui::TForm> {
            const TStockTable* stock = FindStockTable(table);
            // An unknown table throws; with edit and an empty dataset there is no row to edit, so
            // no form is made.
            if (!stock) throw TError("Таблица \"" + table + "\" не редактируется в справочнике.");
            if (edit && rows.IsEmpty()) return nullptr;
            return std::make_unique<TfmSprEdit>(mi, db, *stock, rows, edit);
        },
        [](ui::TForm&, ui::TModalResult result) { return result == ui::TModalResult::mrOK; });
}

} // namespace vardel
