#pragma once

#include <stdexcept>
#include <string>

namespace vardel {

// The one exception type of the module. Its text is meant for the user: it is what ends up
// in the message box at the edge, so it is written in the system's own words.
class TError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text of errno value `code`, as the operating system words it.
std::string SystemErrorText(int code);

} // namespace vardel
