/*
 * Keeps the stock list of input documents in the reference database and copies chosen entries into
 * the project. Each Refresh reopens rows_ with SprBasicDocsSql, with the filter text passed as
 * parameter :F. It then puts the current position back on a given entry, or on the first one.
 * Adding, editing and deleting go through RunBasicDocEdit and DeleteStockEntry on the reference
 * database, and each is followed by a Refresh. "&Выбрать" collects the entry keys of the chosen
 * rows and passes them to CopyStockEntries. RunSprBasicDocs answers true only for an OK close with
 * at least one entry copied.
 */
#include "refbooks/f_sprbasicdocs.h"

#include "common/u_gridsource.h"
#include "common/u_messages.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Text.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "refbooks/f_basicdocedit.h"
#include "refbooks/u_documents.h"
#include "refbooks/u_listfilter.h"
#include "refbooks/u_layout.h"

#include <vector>

namespace vardel {

namespace {

using namespace refbooks;

class TfmSprBasicDocs : public ui::TForm {
public:
    // conSpr is the reference database, which rows_ reads and edits go to; con is the project,
    // which only receives copies.
    TfmSprBasicDocs(db::TDatabase& conSpr, db::TDatabase& con, int winScale)
        : TForm("fmSprBasicDocs", "Перечень исходных документов"), conSpr_(conSpr), con_(con), winScale_(winScale),
          rows_(conSpr), source_(rows_)
    {
        Bounds = {0, 0, 760, 420};
        auto& toolbar = Place(Add<ui::TPanel>("pnToolBar"), 0, 0, 760, 30);
        Place(toolbar.Add<ui::TButton>("sbAdd", "Добавить"), 4, 3, 90, 24).OnClick = [this] { EditEntry(false); };
        Place(toolbar.Add<ui::TButton>("sbEdit", "Изменить"), 98, 3, 90, 24).OnClick = [this] { EditEntry(true); };
        Place(toolbar.Add<ui::TButton>("sbDelete", "Удалить"), 192, 3, 90, 24).OnClick = [this] { DeleteEntry(); };
        Place(toolbar.Add<ui::TLabel>("llFilter", "Отбор по наименованию"), 300, 8, 150, 16);
        // Every keystroke reruns the query with the new text and returns to the first entry.
        Place(toolbar.Add<ui::TEdit>("edFilter"), 450, 4, 300, 21).OnChange = [this] { Refresh(0); };
        auto& grid = Place(Add<ui::TGrid>("dbgDocs"), 4, 34, 752, 340);
        // Field names follow the aliases of SprBasicDocsSql; "AppliedFile_Type" is the computed
        // image text, not the stored type.
        grid.Columns = {{"NameDoc", "Наименование", 300}, {"Series", "Серия", 60},           {"Number", "Номер", 90},
                        {"DateDoc", "Дата", 80},          {"AppliedFile_Type", "Образ", 90}, {"Scale", "Масштаб", 60}};
        grid.OnDblClick = [this] { EditEntry(true); };
        auto& select = Place(Add<ui::TButton>("bbSelect", "&Выбрать", ui::TModalResult::mrOK), 580, 386, 85, 25);
        select.OnClick = [this] { Select(); };
        Place(Add<ui::TButton>("bbClose", "Закрыть", ui::TModalResult::mrCancel), 671, 386, 85, 25).Cancel = true;
        OnShow = [this] { Refresh(0); };
    }

    bool Copied() const { return copied_ > 0; }

private:
    // Reads the list again and makes the entry `entryId` current (the first one when 0).
    void Refresh(std::int64_t entryId)
    {
        const std::string filter = Get<ui::TEdit>("edFilter").Text();
        if (filter.empty()) rows_.Open(SprBasicDocsSql(false));
        else rows_.Open(SprBasicDocsSql(true), {{"F", db::TValue(ContainsPattern(filter))}});
        // If the entry is no longer listed, for example because the filter now hides it, the first
        // row becomes current.
        if (entryId == 0 || !rows_.Locate("ID", db::TValue(entryId))) rows_.First();
        auto& grid = Get<ui::TGrid>("dbgDocs");
        // Marks are positions in the old result, so they are cleared.
        grid.MarkedRows.clear();
        grid.Bind(&source_);
    }

    // Column 0 is b.ID, the stock entry's key; an empty list gives 0.
    std::int64_t CurrentEntry() { return rows_.IsEmpty() ? 0 : rows_.Field(0).AsInteger(); }

    void EditEntry(bool edit)
    {
        if (edit && rows_.IsEmpty()) return;
        // A new entry starts from an empty id, and the same reference database is passed for both
        // of the editor's databases.
        std::string id = edit ? std::to_string(CurrentEntry()) : std::string();
        // After a successful edit, Refresh makes the entry whose key is now in id current.
        if (RunBasicDocEdit(Handle(), conSpr_, conSpr_, id, winScale_)) Refresh(std::stoll(id));
    }

    void DeleteEntry()
    {
        if (rows_.IsEmpty()) return;
        if (ShowMessage(Handle(), "Вы действительно хотите удалить выбранную строку?", kCaptionWarning,
                        ui::TMsgButtons::mbYesNo) != ui::TMsgAnswer::maYes)
            return;
        DeleteStockEntry(conSpr_, CurrentEntry());
        Refresh(0);
    }

    void Select()
    {
        auto& grid = Get<ui::TGrid>("dbgDocs");
        // Copied from the grid so that, with nothing marked, the current row can stand in;
        // std::set visits rows in ascending order.
        std::set<int> marked = grid.MarkedRows;
        if (marked.empty() && !rows_.IsEmpty()) marked.insert(grid.CurrentRow());
        std::vector<std::int64_t> entries;
        for (const int row : marked) {
            if (row < 0 || row >= rows_.RecordCount()) continue;
            // Moving the dataset to the row lets CurrentEntry read that row's key; rows out of
            // range were skipped above.
            rows_.SetRecNo(row + 1);
            entries.push_back(CurrentEntry());
        }
        // Keeps the count of copied entries, which Copied tests for more than zero.
        copied_ = CopyStockEntries(conSpr_, con_, entries);
    }

    db::TDatabase& conSpr_;
    db::TDatabase& con_;
    int winScale_;
    db::TDataset rows_;
    TDatasetGridSource source_;
    int copied_ = 0;
};

} // namespace

std::string SprBasicDocsSql(bool filtered)
{
    // The left join keeps entries with no Documents row, whose document columns are then Null. The
    // image text is the type, a space, then the size divided by 1024 and rounded to 2 places, with
    // "Mb" appended. For example, type "pdf" and size 3072 give "pdf 3Mb".
    std::string sql = "Select b.ID, IsAppendix, IsInputData, Document_ID, Scale, Date_Create, Date_Update, d.ID, "
                      "NameDoc, Series, Number, DateDoc, IIf(Len(AppliedFile_Type) > 0, AppliedFile_Type & \" \" & "
                      "Round(AppliedFile_Size/1024, 2) & \"Mb\", \"\") as AppliedFile_Type "
                      "From Basic_Documents b Left Join Documents d On b.Document_ID = d.ID";
    // The name filter is a parameter, never spliced text.
    if (filtered) sql += std::string(" Where NameDoc Like :F") + kLikeEscape;
    return sql + " Order By b.Nn, b.ID";
}

bool RunSprBasicDocs(ui::TWindowHandle owner, db::TDatabase& ref, db::TDatabase& prj, int winScale)
{
    return RunEditorWindow(
        owner, winScale, [&] { return std::make_unique<TfmSprBasicDocs>(ref, prj, winScale); },
        [](ui::TForm& form, ui::TModalResult result) {
            // Both are needed: an OK close with nothing copied answers false.
            return result == ui::TModalResult::mrOK && static_cast<TfmSprBasicDocs&>(form).Copied();
        });
}

} // namespace vardel
