/*
 * Each bound edit writes its converted text on every change, except while filling or without an
 * active row. A text that fails to convert is kept per column and cleared by the next good one;
 * CheckStored then refuses the save.
 */
#include "objects/u_columnedits.h"

#include "common/u_rowtexts.h"
#include "platform/os/Error.h"

namespace vardel {

void TColumnEdits::Bind(ui::TEdit& control, const std::string& column, const std::string& label)
{
    control.OnChange = [this, &control, column, label] {
        db::TDataset* row = row_();
        if (filling_ || !row || !row->Active()) return;
        try {
            write_(column, TypedValue(row->FieldByName(column), control.Text(), label));
            invalid_.erase(column);
        } catch (const TError& e) {
            invalid_[column] = e.what();
        }
    };
}

void TColumnEdits::CheckStored(const std::string& refusal) const
{
    // Only one reason is reported: the first failing column in name order, so with both "Area" and
    // "Name" failing the refusal names "Area".
    if (!invalid_.empty()) throw TError(refusal + ": " + invalid_.begin()->second);
}

} // namespace vardel
