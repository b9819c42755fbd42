#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vardel::data {

// The statements of a script: text split at ";" outside quoted text and names, "--" comments
// removed, blank statements dropped. Throws TError on quoted text left open.
std::vector<std::string> SplitSqlScript(std::string_view script);

} // namespace vardel::data
