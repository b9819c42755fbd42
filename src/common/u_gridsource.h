#pragma once

#include "platform/db/Dataset.h"
#include "platform/ui/Grid.h"

namespace vardel {

// Shows the rows of a dataset in a grid; the grid's current row is the dataset's.
class TDatasetGridSource : public ui::IGridSource {
public:
    explicit TDatasetGridSource(db::TDataset& dataset) : dataset_(dataset) {}
    int RowCount() const override;
    int CurrentRow() const override;
    void MoveTo(int row) override;
    std::string Cell(int row, std::string_view field) const override;

private:
    db::TDataset& dataset_;
};

} // namespace vardel
