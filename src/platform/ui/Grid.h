#pragma once

#include "platform/ui/Control.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::ui {

// What a grid shows: rows of a dataset with a current row. The data layer's datasets are adapted to
// it; the grid never owns its source.
class IGridSource {
public:
    virtual ~IGridSource() = default;
    virtual int RowCount() const = 0;
    virtual int CurrentRow() const = 0;   // -1 when empty
    virtual void MoveTo(int row) = 0;
    virtual std::string Cell(int row, std::string_view field) const = 0;
};

// A grid bound to a source, with columns and marked (multi-selected) rows.
// Value: a row index makes that row current; several indexes separated by commas mark those rows
// and make the first one current.
class TGrid : public TControl {
public:
    struct TColumn {
        std::string Field;
        std::string Title;
        int Width = 64;
    };

    explicit TGrid(std::string name);
    void Bind(IGridSource* source);
    IGridSource* Source() const { return source_; }
    int CurrentRow() const;
    void MoveTo(int row);
    void SetValueText(const std::string& value) override;
    std::string ValueText() const override;
    // What a double click on the current row does (fires OnDblClick).
    void DblClick();

    std::vector<TColumn> Columns;
    std::set<int> MarkedRows;
    std::function<void()> OnDblClick;

private:
    IGridSource* source_ = nullptr;
};

} // namespace vardel::ui
