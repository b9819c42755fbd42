/*
 * Provides a code-list picker: a modal window with a filter box, a grid of rows from a caller's
 * statement, and OK and Cancel. SprSelectSql builds the statement text from a TSprSelectRequest.
 * Every change in the filter box reopens the dataset through Refresh, which makes the requested
 * value's row current and resizes the window to the number of rows. The first column serves as the
 * key and is hidden, while the rest become grid columns. RunSprSelect scales and shows the window,
 * then answers the chosen row's key.
 */
#include "tpxml/f_sprselect.h"

#include "common/u_config.h"
#include "common/u_gridsource.h"
#include "common/u_windowkit.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/StdControls.h"

#include <algorithm>

namespace vardel {

// Builds the statement in a fixed order: base, condition, filter, order. For example, Sql "Select
// ID, Name From T", Condition "Active=1", FilterColumn "Name" and OrderBy "Name" give "Select ID,
// Name From T Where Active=1 and UCase(Name) Like :F Order By Name" when filtered. The filter
// column is pasted into the text, so it must pass IsPlainName or a TError is thrown. The filter
// text itself only ever enters as :F.
std::string SprSelectSql(const TSprSelectRequest& request, bool filtered)
{
    std::string sql = request.Sql;
    if (!request.Condition.empty()) sql += " Where " + request.Condition;
    if (filtered) {
        if (!IsPlainName(request.FilterColumn))
            throw TError("Недопустимое имя столбца для отбора: \"" + request.FilterColumn + "\".");
        sql += (request.Condition.empty() ? " Where " : " and ") + std::string("UCase(") + request.FilterColumn +
               ") Like :F";
    }
    if (!request.OrderBy.empty()) sql += " Order By " + request.OrderBy;
    return sql;
}

namespace {

class TfmSprSelect : public ui::TForm {
public:
    // Refresh runs before the columns are built, because the columns come from the opened
    // dataset's fields. Field 0 is skipped, so the key stays hidden.
    TfmSprSelect(db::TDatabase& db, const TSprSelectRequest& request)
        : TForm("fmSprSelect", request.Caption), request_(request), rows_(db), source_(rows_)
    {
        auto& filter = Add<ui::TEdit>("edFilter");
        filter.OnChange = [this] { Refresh(); };
        auto& grid = Add<ui::TGrid>("dbgSpr");
        grid.Bind(&source_);
        auto& ok = Add<ui::TButton>("bbOk", "OK", ui::TModalResult::mrOK);
        ok.Default = true;
        auto& cancel = Add<ui::TButton>("bbCancel", "Отмена", ui::TModalResult::mrCancel);
        cancel.Cancel = true;
        // A double click on a row chooses it as OK does; a single click only moves to the row.
        grid.OnDblClick = [this] {
            if (rows_.RecordCount() > 0) Get<ui::TButton>("bbOk").Click();
        };
        Refresh();
        grid.Columns.clear();
        int width = 0;
        for (int i = 1; i < rows_.FieldCount(); ++i) {
            // A column without a given width gets 64.
            const int w = i - 1 < static_cast<int>(request.Widths.size()) ? request.Widths[i - 1] : 64;
            grid.Columns.push_back({rows_.Field(i).Name(), rows_.Field(i).Name(), w});
            width += w + 2;
        }
        // as wide as its columns: the controls follow the width
        const int w = std::max(width + 55, 400);
        Bounds = {0, 0, w, 400};
        PlaceControls(*this, {{"edFilter", {8, 8, w - 16, 21}},
                              {"dbgSpr", {8, 36, w - 16, 318}},
                              {"bbOk", {w - 176, 366, 80, 25}},
                              {"bbCancel", {w - 88, 366, 80, 25}}});
    }

    // Nothing is chosen when the dataset is empty or has no current record. The key comes from
    // KeyColumn, or from field 0 when no such field exists. A value starting with '{' keeps the 36
    // characters after the brace, which drops the braces of a GUID.
    std::optional<std::string> Chosen()
    {
        if (rows_.RecordCount() == 0 || rows_.RecNo() == 0) return std::nullopt;
        const db::TField* key = rows_.FindField(request_.KeyColumn);
        std::string value = key ? key->AsString() : rows_.Field(0).AsString();
        if (!value.empty() && value[0] == '{') value = value.substr(1, 36);
        return value;
    }

private:
    // The text is upper-cased and wrapped in %, and it is matched against UCase of the column, so
    // the filter finds rows that contain it regardless of case.
    void Refresh()
    {
        const std::string text = os::UpperCase(Get<ui::TEdit>("edFilter").Text());
        if (text.empty())
            rows_.Open(SprSelectSql(request_, false));
        else
            rows_.Open(SprSelectSql(request_, true), {{"F", db::TValue("%" + text + "%")}});
        // The row whose first shown column equals Current becomes current. When there is no such
        // row, or no shown column, the first row does.
        if (!(rows_.FieldCount() > 1 && rows_.Locate(rows_.Field(1).Name(), db::TValue(request_.Current))))
            rows_.First();
        Get<ui::TButton>("bbOk").Enabled = !rows_.IsEmpty();
        // The height follows the rows: 5 rows of one line give 6 * 16 + 100 = 196, and 30 rows
        // give 596, which is clamped to 450.
        const int height = (rows_.RecordCount() + 1) * 16 * std::max(request_.RowLines, 1) + 100;
        Bounds.Height = std::clamp(height, 60, 450);
    }

    TSprSelectRequest request_;
    db::TDataset rows_;
    TDatasetGridSource source_;
};

} // namespace

std::optional<std::string> RunSprSelect(ui::TWindowHandle owner, db::TDatabase& db, const TSprSelectRequest& request,
                                        int winScale)
{
    TfmSprSelect form(db, request);
    form.Owner = owner;
    // A winScale of zero or less is taken as 100.
    form.ScaleBy(winScale > 0 ? winScale : 100);
    if (ui::Ui().RunModal(form) != ui::TModalResult::mrOK) return std::nullopt;
    return form.Chosen();
}

} // namespace vardel
