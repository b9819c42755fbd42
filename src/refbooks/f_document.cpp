/*
 * Shows and saves one row of Documents in a modal card whose kind is picked from a kind table,
 * chosen through version, group and kind lists. Load fills the fields while isBeginEdit_ is false;
 * ApplyVersion then loads the groups, and FillKinds the kinds of the current group. Only after
 * that is isBeginEdit_ set, so the list handlers and Check ignore the changes that the filling
 * itself makes. kindCode_, kind_ and groupGrp_ carry the choice between the lists. Save writes it
 * with the fields and attachments, and RunDocumentCard returns the form's ID after OK, or "" after
 * a deletion.
 */
#include "refbooks/f_document.h"

#include "common/u_messages.h"
#include "common/u_viewfiles.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/Form.h"
#include "platform/ui/ListControls.h"
#include "refbooks/u_docfiles.h"
#include "refbooks/u_dockinds.h"
#include "refbooks/u_documents.h"
#include "refbooks/u_fields.h"
#include "refbooks/u_layout.h"

#include <vector>

namespace vardel {

namespace {

using namespace refbooks;

// The card selects what it shows; kSavedRow adds ShortNameDoc and AppliedFile_Size for the dataset
// that Save posts.
constexpr const char* kCardRow = "Select ID, Code_Document, NameDoc, Series, Number, DateDoc, IssueOrgan, Desc, "
                                 "AppliedFile, AppliedFile_Type, AppliedFile_Name, AppliedFile_Sign, Insert_Date "
                                 "From Documents Where ID = :ID";
constexpr const char* kSavedRow = "Select ID, Code_Document, NameDoc, Series, Number, DateDoc, IssueOrgan, Desc, "
                                  "AppliedFile, AppliedFile_Type, AppliedFile_Name, AppliedFile_Sign, ShortNameDoc, "
                                  "AppliedFile_Size, Insert_Date From Documents Where ID = :ID";

class TfmDocument : public ui::TForm {
public:
    TfmDocument(db::TDatabase& con, db::TDatabase& conSpr, int prgMask, std::string id, std::string grpDef,
                std::string def)
        : TForm("fmDocument", "Документ"), ID(std::move(id)), con_(con), conSpr_(conSpr), grpDef_(std::move(grpDef)),
          def_(std::move(def)), prgMask_(prgMask)
    {
        Bounds = {0, 0, 560, 470};
        Resizable = false;
        Label("llVersion", "Версия справочника документов", 8, 8);
        auto& version = Place(Add<ui::TComboBox>("cbVersion"), 8, 24, 536, 21);
        for (const auto& item : kDocKindVersions) version.AddItem(item.Caption);
        // Each list reaches its handler through Changed, so nothing reacts until Load has
        // finished.
        version.OnChange = [this] { Changed(&TfmDocument::ApplyVersion); };
        Label("llGroup", "Группа документов", 8, 52);
        Place(Add<ui::TComboBox>("cbGroup"), 8, 68, 536, 21).OnChange = [this] { Changed(&TfmDocument::PickGroup); };
        Label("llKind", "Вид документа", 8, 96);
        Place(Add<ui::TComboBox>("cbKind"), 8, 112, 536, 21).OnChange = [this] { Changed(&TfmDocument::PickKind); };
        Label("llName", "Неформализованное описание", 8, 140);
        Place(Add<ui::TEdit>("edName"), 8, 156, 536, 21);
        auto& createName =
            Place(Add<ui::TButton>("sbCreateName", "Создать неформализованное описание"), 8, 180, 260, 22);
        // Copies the name of the current kind, which is empty when no kind is chosen or the code
        // is not in the table.
        createName.OnClick = [this] { Get<ui::TEdit>("edName").SetText(kind_.Name); };
        Label("llSeries", "Серия", 8, 210, 120);
        Place(Add<ui::TEdit>("edSeries"), 8, 226, 120, 21);
        Label("llNumber", "Номер", 136, 210, 200);
        Place(Add<ui::TEdit>("edNumber"), 136, 226, 200, 21).OnChange = [this] { Check(); };
        Label("llDate", "Дата выдачи", 344, 210, 120);
        Place(Add<ui::TDateEdit>("deDate"), 344, 226, 120, 21);
        Label("llIssueOrgan", "Кем выдан", 8, 254);
        Place(Add<ui::TEdit>("edIssueOrgan"), 8, 270, 536, 21);
        Label("llDesc", "Особые отметки", 8, 298);
        Place(Add<ui::TMemo>("mmDesc"), 8, 314, 536, 40);

        AddAttachmentBoxes(*this, 360, 536,
                           FileActions(
                               *this, applied_, sign_, [this] { Check(); }, [this] { View(); }));
        Place(Add<ui::TButton>("bbDelete", "&Удалить"), 8, 434, 90, 25).OnClick = [this] { Delete(); };
        AddCloseButtons(*this, "bbOK", "&OK", 544, 434, [this] { Save(); });
        OnShow = [this] { Load(); };
    }

    std::string ID;

private:
    // A label above its field, as wide as the field (or 260).
    void Label(const char* name, const char* caption, int left, int top, int width = 260)
    {
        Place(Add<ui::TLabel>(name, caption), left, top, width, 16);
    }

    // Reacts to a list only once the card is filled: filling it changes the lists too.
    void Changed(void (TfmDocument::*handler)())
    {
        if (!isBeginEdit_) return;
        (this->*handler)();
        Check();
    }

    void Load()
    {
        // The version is set first, so that ApplyVersion reads the table of the initial version
        // for prgMask_.
        Get<ui::TComboBox>("cbVersion").SetItemIndex(InitialDocVersion(prgMask_));
        db::TDataset row(con_, kCardRow, {{"ID", KeyValue(ID)}});
        isInsert_ = row.IsEmpty();
        // A new card has no row, so every field reads as "".
        const auto text = [&row](const char* field) {
            return row.IsEmpty() ? std::string() : row.FieldByName(field).AsString();
        };
        kindCode_ = text("Code_Document");
        // A new card, or a row with no kind, takes the default kind passed in by the caller.
        if (kindCode_.empty()) kindCode_ = def_;
        Get<ui::TEdit>("edName").SetText(text("NameDoc"));
        Get<ui::TEdit>("edSeries").SetText(text("Series"));
        Get<ui::TEdit>("edNumber").SetText(text("Number"));
        Get<ui::TEdit>("edIssueOrgan").SetText(text("IssueOrgan"));
        Get<ui::TMemo>("mmDesc").SetText(text("Desc"));
        if (!isInsert_) ShowDate(Get<ui::TDateEdit>("deDate"), row.FieldByName("DateDoc"));
        applied_.SetStored(!isInsert_ && !row.FieldByName("AppliedFile").IsNull());
        storedType_ = text("AppliedFile_Type");
        storedName_ = text("AppliedFile_Name");
        sign_.SetStored(!isInsert_ && !row.FieldByName("AppliedFile_Sign").IsNull());
        Get<ui::TButton>("bbDelete").Enabled = !isInsert_;
        // isBeginEdit_ is still false here, so the list changes made by ApplyVersion call no
        // handler.
        ApplyVersion();
        isBeginEdit_ = true;
        Check();
    }

    // The kind table of the chosen version, the names of the kind and of its group in it.
    void ApplyVersion()
    {
        // Saves and restores the flag: from Load it is false and stays false; from the version
        // list it is true and is true again after the refill.
        const bool editing = std::exchange(isBeginEdit_, false);
        sprName_ = DocKindTable(Get<ui::TComboBox>("cbVersion").ItemIndex());
        // A code missing from this version's table is still kept in kind_, with empty names, so
        // the chosen code survives a switch of version.
        kind_ = FindDocKind(conSpr_, sprName_, kindCode_).value_or(TDocKind {kindCode_, {}, {}, {}});
        groupGrp_ = DocGroupOfKind(conSpr_, sprName_, kindCode_, grpDef_);
        auto& groups = Get<ui::TComboBox>("cbGroup");
        groups.Clear();
        groupCodes_.clear();
        for (const auto& group : DocGroups(conSpr_, sprName_)) {
            groups.AddItem(group.Name);
            // groupCodes_ runs parallel to the items of cbGroup, so a list index is an index here
            // too; the group that equals groupGrp_ is selected.
            groupCodes_.push_back(group.Grp);
            if (group.Grp == groupGrp_) groups.SetItemIndex(static_cast<int>(groupCodes_.size()) - 1);
        }
        FillKinds();
        isBeginEdit_ = editing;
    }

    void FillKinds()
    {
        auto& list = Get<ui::TComboBox>("cbKind");
        list.Clear();
        kinds_ = DocKinds(conSpr_, sprName_, groupGrp_);
        for (size_t i = 0; i < kinds_.size(); ++i) {
            list.AddItem(kinds_[i].Name);
            // Only a kind whose code equals kindCode_ is selected.
            if (kinds_[i].Code == kindCode_) list.SetItemIndex(static_cast<int>(i));
        }
    }

    // A group chosen anew clears the kind: the kinds of another group are offered.
    void PickGroup()
    {
        const int index = Get<ui::TComboBox>("cbGroup").ItemIndex();
        // Index -1, with nothing chosen, leaves no group, and FillKinds then asks for the kinds of
        // "".
        groupGrp_ = index >= 0 ? groupCodes_[static_cast<size_t>(index)] : std::string();
        kindCode_.clear();
        kind_ = {};
        // The flag is dropped so that refilling cbKind cannot reach PickKind through Changed.
        isBeginEdit_ = false;
        FillKinds();
        isBeginEdit_ = true;
    }

    void PickKind()
    {
        const int index = Get<ui::TComboBox>("cbKind").ItemIndex();
        // kind_ and kindCode_ always change together, so the names that Save writes belong to the
        // code it writes.
        kind_ = index >= 0 ? kinds_[static_cast<size_t>(index)] : TDocKind {};
        kindCode_ = kind_.Code;
    }

    void Check()
    {
        if (!isBeginEdit_) return;
        const bool kindOk = IsCompleteKindCode(kindCode_);
        const std::string number = Get<ui::TEdit>("edNumber").Text();
        MarkLabel(Get<ui::TLabel>("llKind"), kindOk);
        MarkLabel(Get<ui::TLabel>("llNumber"), !os::TrimView(number).empty());
        // OK follows CanSaveDocument; View is enabled only when the attachment state is asApplied.
        Get<ui::TButton>("bbOK").Enabled = CanSaveDocument(kindCode_, number);
        Get<ui::TButton>("bbView").Enabled = applied_.State() == TAppliedState::asApplied;
        ShowAttachments(*this, applied_, storedType_, storedName_, sign_);
    }

    void Save()
    {
        const std::string number = Get<ui::TEdit>("edNumber").Text();
        // The button is disabled in this case; the rule holds whatever presses it.
        if (!CanSaveDocument(kindCode_, number))
            throw TError("Документ не сохранен: нужны вид документа (код из 12 символов) и номер.");
        db::TDataset row(con_, kSavedRow, {{"ID", KeyValue(ID)}});
        // The row is looked up again by ID, so a card whose row is missing inserts one and any
        // other card edits its row.
        if (row.IsEmpty()) row.Insert();
        else row.Edit();
        const std::string name = Get<ui::TEdit>("edName").Text();
        row.FieldByName("Code_Document").SetValue(db::TValue(kindCode_));
        // A blank description is saved as the kind's name.
        row.FieldByName("NameDoc").SetValue(db::TValue(os::TrimView(name).empty() ? kind_.Name : name));
        row.FieldByName("ShortNameDoc").SetValue(db::TValue(kind_.ShortName));
        row.FieldByName("Series").SetValue(db::TValue(Get<ui::TEdit>("edSeries").Text()));
        row.FieldByName("Number").SetValue(db::TValue(number));
        row.FieldByName("DateDoc").SetValue(DateValue(Get<ui::TDateEdit>("deDate")));
        row.FieldByName("IssueOrgan").SetValue(db::TValue(Get<ui::TEdit>("edIssueOrgan").Text()));
        row.FieldByName("Desc").SetValue(db::TValue(Get<ui::TMemo>("mmDesc").Text()));
        applied_.Store(row, kDocumentImage);
        sign_.Store(row, kDocumentSign);
        row.Post();
        // After Post, ID holds the row's key, for a new row as well; RunDocumentCard returns that
        // key.
        ID = row.FieldByName("ID").AsString();
    }

    void View()
    {
        // Writes the stored attachment of row ID to a file, opens it through the shell and then
        // closes the card.
        ShellOpen(Handle(), WriteAppliedFile(con_, ID));
        Close();
    }

    void Delete()
    {
        const auto key = KeyNumber(ID);
        // An ID that KeyNumber cannot read, or a false answer from DeleteDocumentAsked, leaves the
        // card open.
        if (!key || !DeleteDocumentAsked(Handle(), con_, *key)) return;
        // ID is cleared before closing with OK, so the caller receives "" for the deleted
        // document.
        ID.clear();
        CloseWith(ui::TModalResult::mrOK);
    }

    db::TDatabase& con_;
    db::TDatabase& conSpr_;
    std::string sprName_;
    std::string grpDef_;
    std::string def_;
    int prgMask_;
    bool isInsert_ = true;
    bool isBeginEdit_ = false;
    TAttachedFile applied_;
    TAttachedFile sign_;
    std::string storedType_;
    std::string storedName_;
    std::string kindCode_;
    TDocKind kind_;
    std::string groupGrp_;
    std::vector<std::string> groupCodes_;
    std::vector<TDocKind> kinds_;
};

} // namespace

bool RunDocumentCard(ui::TWindowHandle owner, int prgMask, db::TDatabase& prj, db::TDatabase& ref, std::string& id,
                     const std::string& defaultGroup, const std::string& defaultKind, int winScale)
{
    return RunEditorWindow(
        owner, winScale,
        [&] { return std::make_unique<TfmDocument>(prj, ref, prgMask, id, defaultGroup, defaultKind); },
        [&](ui::TForm& form, ui::TModalResult result) {
            // Any result but OK leaves id untouched; after OK, id is the saved key, or "" after
            // Delete.
            if (result != ui::TModalResult::mrOK) return false;
            id = static_cast<TfmDocument&>(form).ID;
            return true;
        });
}

} // namespace vardel
