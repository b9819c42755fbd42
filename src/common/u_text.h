#pragma once

#include "platform/ui/UiServices.h"

#include <string>
#include <string_view>

namespace vardel {

// Replaces every character of code 1 to 31 except LF and CR by `replacement`, then trims
// blanks and control characters from both ends.
std::string CleanControlChars(std::string_view text, std::string_view replacement);

// CleanControlChars, and the characters '"', '/' and '\' replaced too (for file names).
std::string CleanFileName(std::string_view text, std::string_view replacement);

// Trims, then turns every en dash (U+2013) into "-", the first character included, and drops
// every character of code 32 or less that follows another such character.
std::string NormalizeBlanks(std::string_view text);

// The text in double quotes with every double quote doubled: a MapBasic string literal.
std::string QuoteMI(std::string_view text);

// `base` with `piece` added `count` times, at the end or at the front.
std::string RepeatStr(std::string_view base, std::string_view piece, int count, bool atEnd);

// Puts `value` in place of the first "%s" of `message` ("%%" stands for "%"); the value is never
// read as a format itself.
std::string FormatWith(std::string_view message, std::string_view value);

// When `text` has no non-empty match of `pattern` (which carries its own anchors): clears `ok`
// and, when `message` is not empty, shows it formatted with the text in a message box captioned
// "Ошибка" owned by `owner`. Returns whether the text matched.
bool CheckPattern(ui::TWindowHandle owner, std::string_view pattern, bool& ok, std::string_view text,
                  std::string_view message);

} // namespace vardel
