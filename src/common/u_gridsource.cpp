/*
 * Presents an open dataset's records to a grid as zero-based rows over the dataset's one-based
 * record numbers, so moving in the grid moves the dataset's cursor.
 */
#include "common/u_gridsource.h"

namespace vardel {

int TDatasetGridSource::RowCount() const
{
    return dataset_.Active() ? dataset_.RecordCount() : 0;
}

int TDatasetGridSource::CurrentRow() const
{
    return RowCount() == 0 ? -1 : dataset_.RecNo() - 1;
}

void TDatasetGridSource::MoveTo(int row)
{
    if (row >= 0 && row < RowCount()) dataset_.SetRecNo(row + 1);
}

std::string TDatasetGridSource::Cell(int row, std::string_view field) const
{
    if (row < 0 || row >= RowCount()) return {};
    const int current = dataset_.RecNo();
    dataset_.SetRecNo(row + 1);
    const db::TField* f = dataset_.FindField(field);
    std::string text = f ? f->AsString() : std::string();
    // The cursor is put back, so reading a cell never changes the grid's current row.
    dataset_.SetRecNo(current);
    return text;
}

} // namespace vardel
