/*
 * Converts host strings from the ANSI code page to UTF-8, with null read as empty, and keeps UTF-8
 * results converted back for the host.
 */
#include "host/HostBoundary.h"

#include "platform/os/Encoding.h"

namespace vardel::host {

std::string FromHost(const char* text) { return text ? os::FromAnsi(text) : std::string(); }

const char* TResultBuffer::Set(const std::string& utf8)
{
    text_ = os::ToAnsi(utf8);
    return text_.c_str();
}

} // namespace vardel::host
