#pragma once

#include <string>
#include <string_view>

namespace vardel::os {

// Standard Base64 (A-Z a-z 0-9 + /, "=" padding), no line breaks.
std::string Base64Encode(std::string_view bytes);

} // namespace vardel::os
