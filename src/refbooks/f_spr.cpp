/*
 * Shows one reference table in a grid and either just keeps it or hands picked rows to the caller.
 * RunSpr uses the request's connection or opens its own, then runs TfmSpr as an editor window and
 * answers with Picked(). When the form is shown, Open reads the table's column types and records
 * its counter and GUID columns in skipped_. It then opens rows_ with SprSql and builds the grid
 * without those columns or binary ones. The toolbar edits rows_ itself through RunSprEdit. Pick
 * copies the chosen rows into the request's Target or Value, depending on Kind, and relies on
 * skipped_ already being filled by Open.
 */
#include "refbooks/f_spr.h"

#include "common/u_gridsource.h"
#include "common/u_messages.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "refbooks/f_spredit.h"
#include "refbooks/u_listfilter.h"
#include "refbooks/u_layout.h"

#include <algorithm>
#include <memory>
#include <set>

namespace vardel {

namespace {

using namespace refbooks;

// Only counter and GUID columns are left out of copies, so an appended target row gets its own
// keys; the names are compared case-insensitively.
bool IsCopiedType(const std::string& accessType)
{
    return !os::SameText(accessType, "COUNTER") && !os::SameText(accessType, "GUID");
}

class TfmSpr : public ui::TForm {
public:
    // rows_ is built on db and source_ on rows_, which is valid because rows_ is declared before
    // source_.
    TfmSpr(const TSprRequest& request, db::TDatabase& db)
        : TForm("fmSpr", "Справочник"), request_(request), db_(db), rows_(db), source_(rows_)
    {
        Bounds = {0, 0, 640, 440};
        auto& toolbar = Place(Add<ui::TPanel>("pnToolBar"), 0, 0, 640, 30);
        Place(toolbar.Add<ui::TButton>("sbAdd", "Добавить"), 4, 3, 90, 24).OnClick = [this] { EditRow(false); };
        Place(toolbar.Add<ui::TButton>("sbEdit", "Изменить"), 98, 3, 90, 24).OnClick = [this] { EditRow(true); };
        Place(toolbar.Add<ui::TButton>("sbDelete", "Удалить"), 192, 3, 90, 24).OnClick = [this] { DeleteRow(); };
        // A hidden toolbar takes its buttons with it: none of them can be pressed.
        toolbar.Visible = request.ToolBar;
        for (const auto& button : toolbar.Children()) button->Visible = request.ToolBar;
        Place(Add<ui::TLabel>("llFilter", "Отбор"), 300, 38, 40, 16);
        Place(Add<ui::TEdit>("edFilter"), 344, 34, 292, 21).OnChange = [this] { ApplyFilter(); };
        auto& grid = Place(Add<ui::TGrid>("dbgSpr"), 4, 60, 632, 330);
        grid.OnDblClick = [this] {
            // A double click picks the row in the selection modes and edits it otherwise.
            if (Selecting()) Get<ui::TButton>("bbSelect").Click();
            else if (request_.ToolBar) EditRow(true);
        };
        // Shown only in the selection modes, and Default lets Enter press it; a double click goes
        // through this same button, so both paths run Pick.
        auto& select = Place(Add<ui::TButton>("bbSelect", "Выбрать", ui::TModalResult::mrOK), 460, 402, 85, 25);
        select.Visible = Selecting();
        select.Default = true;
        select.OnClick = [this] { Pick(); };
        Place(Add<ui::TButton>("bbClose", "Закрыть", ui::TModalResult::mrCancel), 551, 402, 85, 25).Cancel = true;
        // The grid and skipped_ are filled only here, when the form is shown, so Pick and
        // AppendRow assume the form has been shown first.
        OnShow = [this] { Open(); };
    }

    bool Picked() const { return picked_; }

private:
    // Every kind except skOpen is a selection mode.
    bool Selecting() const { return request_.Kind != TSprKind::skOpen; }

    void Open()
    {
        // Types come from the table's schema, and names are folded so that, for example, "ID" and
        // "id" match the same entry.
        for (const auto& column : db_.TableColumns(request_.Table))
            if (!IsCopiedType(column.Type)) skipped_.insert(os::FoldCase(column.Name));
        rows_.Open(SprSql(request_.Table));
        auto& grid = Get<ui::TGrid>("dbgSpr");
        grid.Columns.clear();
        for (int i = 0; i < rows_.FieldCount(); ++i) {
            const db::TField& field = rows_.Field(i);
            if (skipped_.count(os::FoldCase(field.Name())) || os::SameText(field.DeclaredType(), "LONGBINARY"))
                continue;
            grid.Columns.push_back({field.Name(), field.Name(), 150});
        }
        grid.Bind(&source_);
    }

    // Keeps the rows with the typed text in any of their text columns; the text is a value, never
    // a part of the statement.
    void ApplyFilter()
    {
        const std::string text = Get<ui::TEdit>("edFilter").Text();
        std::string expression;
        // Each text column with a plain name adds "[Name] Like :F" plus the escape clause, joined
        // by " or ". With text columns Name and Note the filter is "[Name] Like :F… or [Note] Like
        // :F…", and both share the single parameter F.
        if (!text.empty())
            for (int i = 0; i < rows_.FieldCount(); ++i)
                if (db::IsTextType(rows_.Field(i).DeclaredType()) && IsPlainName(rows_.Field(i).Name()))
                    expression += std::string(expression.empty() ? "" : " or ") + "[" + rows_.Field(i).Name() +
                                  "] Like :F" + kLikeEscape;
        // Typed text with no text column to search keeps no rows rather than all of them; an empty
        // text leaves the expression empty.
        if (!text.empty() && expression.empty()) expression = "1 = 0";
        rows_.SetFilter(expression, {{"F", db::TValue(ContainsPattern(text))}});
        // Marks are row positions, which the new filter has just changed.
        Get<ui::TGrid>("dbgSpr").MarkedRows.clear();
    }

    void EditRow(bool edit)
    {
        // The editor changes rows_ in place (the current row, or a new one), and rebinding makes
        // the grid show the result.
        RunSprEdit(Handle(), request_.MI, db_, request_.Table, rows_, edit, request_.WinScale);
        Get<ui::TGrid>("dbgSpr").Bind(&source_);
    }

    void DeleteRow()
    {
        if (rows_.IsEmpty()) return;
        if (ShowMessage(Handle(), "Вы действительно хотите удалить выбранную строку?", kCaptionWarning,
                        ui::TMsgButtons::mbYesNo) != ui::TMsgAnswer::maYes)
            return;
        rows_.Delete();
    }

    // The rows "Выбрать" takes: the marked ones, or the current one when none is marked.
    std::vector<int> ChosenRows()
    {
        auto& grid = Get<ui::TGrid>("dbgSpr");
        std::vector<int> rows;
        for (const int row : grid.MarkedRows)
            if (row >= 0 && row < rows_.RecordCount()) rows.push_back(row);
        if (rows.empty() && !rows_.IsEmpty()) rows.push_back(grid.CurrentRow());
        return rows;
    }

    // Finds the picked row's column for the k-th target field: by name through Fields[k], or by
    // position through Index[k], which must lie in 0..FieldCount-1. Otherwise it throws, naming
    // the number, or "?" when Index is shorter than k.
    const db::TField& Column(size_t k)
    {
        if (request_.FieldSearch == TFieldSerch::fsByName) {
            if (k >= request_.Fields.size()) throw TError("Не задано поле для выбора из справочника.");
            return rows_.FieldByName(request_.Fields[k]);
        }
        if (k >= request_.Index.size() || request_.Index[k] < 0 || request_.Index[k] >= rows_.FieldCount())
            throw TError("В справочнике \"" + request_.Table + "\" нет столбца с номером " +
                         (k < request_.Index.size() ? std::to_string(request_.Index[k]) : std::string("?")) + ".");
        return rows_.Field(request_.Index[k]);
    }

    db::TDataset& Target()
    {
        if (!request_.Target) throw TError("Не задан набор данных для выбора из справочника.");
        return *request_.Target;
    }

    // Grid rows count from 0 and SetRecNo from 1, so row 0 is record 1. skSelectFields and
    // skSelectStr take only the first chosen row. Any throw leaves picked_ false.
    void Pick()
    {
        const std::vector<int> rows = ChosenRows();
        if (rows.empty()) return;
        switch (request_.Kind) {
        case TSprKind::skOpen: return;
        case TSprKind::skSelectDataSet:
            for (const int row : rows) {
                rows_.SetRecNo(row + 1);
                AppendRow(Target());
            }
            break;
        case TSprKind::skSelectFields: {
            rows_.SetRecNo(rows.front() + 1);
            db::TDataset& target = Target();
            for (size_t k = 0; k < request_.Fields.size(); ++k)
                target.FieldByName(request_.Fields[k]).SetValue(Column(k).Value());
            break;
        }
        case TSprKind::skSelectStr:
            rows_.SetRecNo(rows.front() + 1);
            if (!request_.Value) throw TError("Не задано значение для выбора из справочника.");
            *request_.Value = Column(0).AsString();
            break;
        }
        // Reached only after every step succeeded; skOpen returns earlier, so it always answers
        // false.
        picked_ = true;
    }

    // One new row of `target` with every column of the picked row that it has, keys aside.
    void AppendRow(db::TDataset& target)
    {
        // Target fields are matched to picked-row columns by name. Fields missing from the picked
        // row, read-only fields and counter or GUID fields keep what Insert gave them.
        target.Insert();
        for (int i = 0; i < target.FieldCount(); ++i) {
            db::TField& field = target.Field(i);
            const db::TField* source = rows_.FindField(field.Name());
            if (!source || !field.CanModify() || skipped_.count(os::FoldCase(field.Name()))) continue;
            field.SetValue(source->Value());
        }
        target.Post();
    }

    const TSprRequest& request_;
    db::TDatabase& db_;
    db::TDataset rows_;
    TDatasetGridSource source_;
    std::set<std::string> skipped_; // counter and GUID columns, folded
    bool picked_ = false;
};

} // namespace

std::string SprSql(const std::string& table)
{
    // The table name is spliced into the statement, so anything but a plain name is refused.
    if (!IsPlainName(table)) throw TError("Недопустимое имя справочника: \"" + table + "\".");
    std::string sql = "Select * From " + table;
    // The stock texts of the kind of works are the rows of kind 2 of that code list.
    if (os::SameText(table, "dCadastralContents")) sql += " Where Kind = 2";
    return sql;
}

bool RunSpr(ui::TWindowHandle owner, const TSprRequest& request)
{
    // Holds the connection opened here when the request gives none; it lives until RunSpr returns,
    // which covers the whole modal window.
    std::unique_ptr<db::TDatabase> own;
    db::TDatabase* db = request.Connection;
    if (!db) {
        try {
            own = std::make_unique<db::TDatabase>(ConnectionString(request.AppPath, request.DatabaseFile));
        } catch (const std::exception& e) {
            ShowMessage(
                owner, std::string("Файл справочников не найден.\r\nПроверьте настройки программы.\r\n\r\n") + e.what(),
                kCaptionError);
            return false;
        }
        db = own.get();
    }
    return RunEditorWindow(
        owner, request.WinScale, [&] { return std::make_unique<TfmSpr>(request, *db); },
        [](ui::TForm& form, ui::TModalResult) { return static_cast<TfmSpr&>(form).Picked(); });
}

} // namespace vardel
