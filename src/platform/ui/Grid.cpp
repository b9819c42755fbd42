/*
 * Shows and moves through the rows of a source the grid does not own, and turns value text into a
 * current row and a set of marked rows.
 */
#include "platform/ui/Grid.h"

#include "platform/ui/ListControls.h"

#include <sstream>

namespace vardel::ui {

TGrid::TGrid(std::string name) : TControl(TControlKind::ckGrid, std::move(name)) {}

void TGrid::Bind(IGridSource* source)
{
    source_ = source;
    // Marked row numbers belong to the previous source, so they are dropped.
    MarkedRows.clear();
}

int TGrid::CurrentRow() const { return source_ ? source_->CurrentRow() : -1; }

void TGrid::MoveTo(int row)
{
    // A missing source, a row out of range or the row already current changes nothing and fires no
    // change event.
    if (!source_ || row < 0 || row >= source_->RowCount() || row == source_->CurrentRow()) return;
    source_->MoveTo(row);
    Changed();
}

void TGrid::SetValueText(const std::string& value)
{
    std::vector<int> rows;
    std::stringstream list(value);
    std::string part;
    while (std::getline(list, part, ',')) {
        const auto row = ParseIndex(part);
        // Every part is checked before anything changes, so one bad index leaves the marks and the
        // current row as they were.
        if (!row || !source_ || *row < 0 || *row >= source_->RowCount()) Refuse(value, "нет строки " + part);
        rows.push_back(*row);
    }
    if (rows.empty()) Refuse(value, "не задана строка");
    MarkedRows.clear();
    // For "3,5,7", rows 3, 5 and 7 are marked and row 3 becomes current; a single "4" only clears
    // the marks and moves to row 4.
    if (rows.size() > 1) MarkedRows.insert(rows.begin(), rows.end());
    MoveTo(rows.front());
}

std::string TGrid::ValueText() const { return std::to_string(CurrentRow()); }

void TGrid::DblClick()
{
    if (OnDblClick) OnDblClick();
}

} // namespace vardel::ui
