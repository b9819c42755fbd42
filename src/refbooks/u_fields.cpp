/*
 * Converts the editors' text keys and dates to and from stored values, and colours the labels of
 * required fields.
 */
#include "refbooks/u_fields.h"

#include "platform/db/Dataset.h"
#include "platform/os/Text.h"
#include "platform/ui/StdControls.h"

#include <cstdio>

namespace vardel::refbooks {

std::optional<std::int64_t> KeyNumber(const std::string& key)
{
    return os::ParseNumber<std::int64_t>(os::TrimView(key));
}

db::TValue KeyValue(const std::string& key)
{
    // A blank key such as "  " is Null; " 42 " becomes the number 42; "A7" stays text.
    if (os::TrimView(key).empty()) return db::TValue();
    if (const auto number = KeyNumber(key)) return db::TValue(*number);
    return db::TValue(key);
}

void ShowDate(ui::TDateEdit& edit, const db::TField& field)
{
    if (field.IsNull()) {
        edit.SetDate(std::nullopt);
        return;
    }
    // Dates are stored as "yyyy-mm-dd", with the time of day after them where one was given.
    const std::string text = os::Trim(field.AsString());
    // Only the first ten characters, the "yyyy-mm-dd" part, reach the edit, so a stored time of
    // day is not shown.
    edit.SetValueText(text.substr(0, 10));
}

db::TValue DateValue(const ui::TDateEdit& edit)
{
    const auto& date = edit.Date();
    if (!date) return db::TValue();
    char text[16];
    // The year is zero-padded to four digits and the month and day to two, e.g. year 987 is
    // written "0987".
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date->year()),
                  static_cast<unsigned>(date->month()), static_cast<unsigned>(date->day()));
    return db::TValue(std::string(text));
}

void MarkLabel(ui::TLabel& label, bool filled) { label.Color = filled ? kColorFilled : kColorMissing; }

} // namespace vardel::refbooks
