#pragma once

#include "platform/db/Dataset.h"
#include "platform/ui/StdControls.h"

#include <functional>
#include <map>
#include <string>

namespace vardel {

// The edits of a window that each write one column of the window's row as the user types. A text the
// column cannot take yet (a number half typed) is remembered rather than written, and stops the save
// instead of the typing.
class TColumnEdits {
public:
    // How a window writes a value into its row; the row is open (edited or inserted) when `row` answers it.
    using TWrite = std::function<void(const std::string& column, const db::TValue& value)>;

    TColumnEdits(std::function<db::TDataset*()> row, const bool& filling, TWrite write)
        : row_(std::move(row)), filling_(filling), write_(std::move(write))
    {
    }

    // Binds `control` to `column`; `label` names the field in the refusal.
    void Bind(ui::TEdit& control, const std::string& column, const std::string& label);
    // Throws TError "<refusal>: <why>" while a column's text could not be stored.
    void CheckStored(const std::string& refusal) const;

private:
    std::function<db::TDataset*()> row_;
    const bool& filling_;
    TWrite write_;
    std::map<std::string, std::string> invalid_;   // column: why its control's text cannot be stored
};

} // namespace vardel
