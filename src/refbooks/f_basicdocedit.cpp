/*
 * Edits one row of Basic_Documents in a modal form and describes the linked Documents row as text.
 * Load runs when the form is shown: it reads the row by ID, and an empty result puts the form in
 * insert mode. ShowDocument fills the memo through DescribeDocument and enables OK only while a
 * document key is held. "Документ..." opens the document card on a copy of the key. Save inserts
 * or updates the row, and RunBasicDocEdit hands the form's ID back after OK.
 */
#include "refbooks/f_basicdocedit.h"

#include "common/u_config.h"
#include "common/u_format.h"
#include "common/u_messages.h"
#include "common/u_rowtexts.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/Form.h"
#include "refbooks/f_document.h"
#include "refbooks/u_fields.h"
#include "refbooks/u_layout.h"

namespace vardel {

namespace {

using namespace refbooks;

// Input documents are chosen among the documents of the input data.
constexpr int kInputDocumentMask = 1;
constexpr const char* kInputDocumentGroup = "0700";

std::string ShortDate(const db::TField& field)
{
    // Formats the field through a date control that is not added to any form, so the text is the
    // same as what the date fields of the forms show.
    ui::TDateEdit date("deShown");
    ShowDate(date, field);
    return date.ValueText();
}

// Non-empty pieces joined by a blank.
std::string Joined(std::initializer_list<std::string> pieces)
{
    // Pieces that are blank after trimming are skipped; the others are kept as they are. {"Серия
    // AB", "", ""} gives "Серия AB" with no stray blanks.
    std::string text;
    for (const auto& piece : pieces)
        if (!os::TrimView(piece).empty()) text += (text.empty() ? "" : " ") + piece;
    return text;
}

class TfmBasicDocEdit : public ui::TForm {
public:
    // winScale_ is kept only to pass on to the document card this form opens.
    TfmBasicDocEdit(db::TDatabase& con, db::TDatabase& conSpr, std::string id, int winScale)
        : TForm("fmBasicDocEdit", "Исходный документ"), ID(std::move(id)), con_(con), conSpr_(conSpr),
          winScale_(winScale)
    {
        Bounds = {0, 0, 480, 330};
        Resizable = false;
        Place(Add<ui::TCheckBox>("cbIsAppendix", "Включить в приложение"), 8, 8, 220, 17);
        Place(Add<ui::TCheckBox>("cbIsInputData", "Включить в исходные данные"), 240, 8, 220, 17);
        Place(Add<ui::TLabel>("llScale", "Масштаб 1:"), 8, 36, 80, 16);
        Place(Add<ui::TEdit>("edScale"), 90, 32, 100, 21);
        Place(Add<ui::TLabel>("llDateCreate", "Дата создания"), 8, 64, 120, 16);
        Place(Add<ui::TDateEdit>("deDateCreate"), 130, 60, 110, 21);
        Place(Add<ui::TLabel>("llDateUpdate", "Дата обновления"), 250, 64, 110, 16);
        Place(Add<ui::TDateEdit>("deDateUpdate"), 360, 60, 110, 21);
        Place(Add<ui::TLabel>("llDocument", "Документ"), 8, 94, 120, 16);
        auto& text = Place(Add<ui::TMemo>("mmDocument"), 8, 112, 462, 150);
        text.ReadOnly = true;
        Place(Add<ui::TButton>("bbDocument", "Документ..."), 8, 268, 100, 25).OnClick = [this] { EditDocument(); };
        // Save is the action of the OK button.
        AddCloseButtons(*this, "bbOK", "&OK", 470, 296, [this] { Save(); });
        OnShow = [this] { Load(); };
    }

    std::string ID;

private:
    void Load()
    {
        db::TDataset row(con_,
                         "Select ID, IsAppendix, IsInputData, Document_ID, Scale, Date_Create, Date_Update, Nn "
                         "From Basic_Documents Where ID = :ID",
                         {{"ID", KeyValue(ID)}});
        // A missing row means a new entry: the controls keep their defaults and documentId_ stays
        // empty, so OK starts disabled.
        isInsert_ = row.IsEmpty();
        if (!isInsert_) {
            Get<ui::TCheckBox>("cbIsAppendix").SetChecked(row.FieldByName("IsAppendix").AsBool());
            Get<ui::TCheckBox>("cbIsInputData").SetChecked(row.FieldByName("IsInputData").AsBool());
            Get<ui::TEdit>("edScale").SetText(row.FieldByName("Scale").AsString());
            ShowDate(Get<ui::TDateEdit>("deDateCreate"), row.FieldByName("Date_Create"));
            ShowDate(Get<ui::TDateEdit>("deDateUpdate"), row.FieldByName("Date_Update"));
            documentId_ = row.FieldByName("Document_ID").AsString();
        }
        // Runs in both cases, so the memo, the label mark and the OK state always match
        // documentId_.
        ShowDocument();
    }

    void ShowDocument()
    {
        const std::string text = DescribeDocument(con_, conSpr_, documentId_);
        // A key whose document is gone counts as no document.
        if (text.empty()) documentId_.clear();
        Get<ui::TMemo>("mmDocument").SetText(text);
        MarkLabel(Get<ui::TLabel>("llDocument"), !documentId_.empty());
        Get<ui::TButton>("bbOK").Enabled = !documentId_.empty();
    }

    void EditDocument()
    {
        // The card works on a copy, so a cancelled card leaves the chosen document as it was.
        std::string id = documentId_;
        if (!RunDocumentCard(Handle(), kInputDocumentMask, con_, conSpr_, id, kInputDocumentGroup, "", winScale_))
            return;
        documentId_ = id;
        ShowDocument();
    }

    db::TValue Scale()
    {
        const std::string text = os::Trim(Get<ui::TEdit>("edScale").Text());
        // A blank scale is stored as a null value, not as zero.
        if (text.empty()) return db::TValue();
        const auto scale = os::ParseNumber<std::int64_t>(text);
        // "0", "-5" or any text ParseNumber cannot read is refused with the text quoted; "500"
        // gives 500.
        if (!scale || *scale <= 0) throw TError("Масштаб должен быть целым положительным числом: \"" + text + "\".");
        return db::TValue(*scale);
    }

    void Save()
    {
        // The OK button is disabled without a document, but the rule is enforced here as well.
        if (documentId_.empty()) throw TError("Исходный документ не сохранен: не выбран документ.");
        db::TParams params {
            {"IsAppendix", db::TValue(Get<ui::TCheckBox>("cbIsAppendix").Checked())},
            {"IsInputData", db::TValue(Get<ui::TCheckBox>("cbIsInputData").Checked())},
            {"Document_ID", KeyValue(documentId_)},
            {"Scale", Scale()},
            {"Date_Create", DateValue(Get<ui::TDateEdit>("deDateCreate"))},
            {"Date_Update", DateValue(Get<ui::TDateEdit>("deDateUpdate"))},
        };
        if (isInsert_) {
            // Nn is computed only for a new row; an update leaves the stored Nn as it is.
            params.push_back({"Nn", db::TValue(NextNn(con_, "Basic_Documents"))});
            // The key returned by the insert becomes ID and isInsert_ is cleared, so a second Save
            // on the same form updates this row instead of adding another.
            ID = std::to_string(con_.ExecuteInsert(
                "Insert Into Basic_Documents(IsAppendix, IsInputData, Document_ID, Scale, Date_Create, Date_Update, "
                "Nn) Values(:IsAppendix, :IsInputData, :Document_ID, :Scale, :Date_Create, :Date_Update, :Nn)",
                params));
            isInsert_ = false;
        } else {
            params.push_back({"ID", KeyValue(ID)});
            con_.Execute("Update Basic_Documents Set IsAppendix=:IsAppendix, IsInputData=:IsInputData, "
                         "Document_ID=:Document_ID, Scale=:Scale, Date_Create=:Date_Create, "
                         "Date_Update=:Date_Update Where ID = :ID",
                         params);
        }
    }

    db::TDatabase& con_;
    db::TDatabase& conSpr_;
    int winScale_;
    bool isInsert_ = true;
    std::string documentId_;
};

} // namespace

std::string DescribeDocument(db::TDatabase& db, db::TDatabase& ref, const std::string& documentId)
{
    // A blank key returns "" without querying the database.
    if (os::TrimView(documentId).empty()) return {};
    db::TDataset doc(db,
                     "Select ID, Code_Document, NameDoc, Series, Number, DateDoc, IssueOrgan, Desc, AppliedFile, "
                     "AppliedFile_Type, AppliedFile_Size, AppliedFile_Sign From Documents Where ID = :ID",
                     {{"ID", KeyValue(documentId)}});
    if (doc.IsEmpty()) return {};
    std::string name = doc.FieldByName("NameDoc").AsString();
    // A blank name falls back to Content of the kind in dAllDocuments of the reference database,
    // looked up by Code_Document.
    if (os::TrimView(name).empty())
        name = LookupValue(ref, "dAllDocuments", "Content", "ID", doc.FieldByName("Code_Document").Value());
    const std::string series = doc.FieldByName("Series").AsString();
    const std::string number = doc.FieldByName("Number").AsString();
    const std::string date = ShortDate(doc.FieldByName("DateDoc"));
    // Three lines for the memo, joined by CRLF: the name, then series, number and date, then the
    // issuing body. Series "AB", number "12" and no date give the middle line "Серия AB № 12".
    std::string text = name + "\r\n" +
                       Joined({series.empty() ? "" : "Серия " + series, number.empty() ? "" : "№ " + number,
                               date.empty() ? "" : "от " + date}) +
                       "\r\n" + doc.FieldByName("IssueOrgan").AsString();
    if (!doc.FieldByName("AppliedFile").IsNull()) {
        text +=
            "\r\n" + FormatStr("Приложен образ %s (%.2f Mb)", {doc.FieldByName("AppliedFile_Type").AsString(),
                                                               doc.FieldByName("AppliedFile_Size").AsFloat() / 1024});
        // The signature is only reported when an image is attached.
        if (!doc.FieldByName("AppliedFile_Sign").IsNull()) text += " подписан ЭЦП";
    }
    return text;
}

bool RunBasicDocEdit(ui::TWindowHandle owner, db::TDatabase& db, db::TDatabase& ref, std::string& id, int winScale)
{
    return RunEditorWindow(
        owner, winScale, [&] { return std::make_unique<TfmBasicDocEdit>(db, ref, id, winScale); },
        [&](ui::TForm& form, ui::TModalResult result) {
            // Any result but OK leaves id untouched and answers false; after OK, id is the form's
            // ID, which Save sets for a new row.
            if (result != ui::TModalResult::mrOK) return false;
            id = static_cast<TfmBasicDocEdit&>(form).ID;
            return true;
        });
}

} // namespace vardel
