#pragma once

#include "platform/db/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vardel::db {
class TField;
}
namespace vardel::ui {
class TDateEdit;
class TLabel;
} // namespace vardel::ui

namespace vardel::refbooks {

// A key the editors pass around as text ("" for none) as a statement's value: the number it
// spells, Null for an empty text (which finds no row), else the text itself.
db::TValue KeyValue(const std::string& key);
// The number a key text spells, if it spells one.
std::optional<std::int64_t> KeyNumber(const std::string& key);

// A date column in a nullable date edit (empty for Null), and the edit's date as the value stored
// ("yyyy-mm-dd", Null when empty). A stored text that is no date is refused with the edit's message.
void ShowDate(ui::TDateEdit& edit, const db::TField& field);
db::TValue DateValue(const ui::TDateEdit& edit);

// Labels of the fields a window needs: green when the field is filled, maroon while it is not.
inline constexpr std::uint32_t kColorFilled = 0x008000;
inline constexpr std::uint32_t kColorMissing = 0x800000;
void MarkLabel(ui::TLabel& label, bool filled);

} // namespace vardel::refbooks
