#pragma once

#include <string>

namespace vardel::os {

// A fresh random GUID: 36 lower-case characters in 8-4-4-4-12 hexadecimal groups, no braces.
std::string NewGuid();

} // namespace vardel::os
