#include "platform/os/Error.h"

#include <cstring>

namespace vardel {

std::string SystemErrorText(int code)
{
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in `buffer`.
    return ::strerror_r(code, buffer, sizeof buffer);
}

} // namespace vardel
