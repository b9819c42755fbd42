#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vardel::os {

// Standard Base64 (A-Z a-z 0-9 + /, "=" padding), no line breaks.
std::string Base64Encode(std::string_view bytes);
// The bytes of standard Base64 text; blanks and line breaks are skipped. nullopt for text that is not
// Base64.
std::optional<std::string> Base64Decode(std::string_view text);

} // namespace vardel::os
