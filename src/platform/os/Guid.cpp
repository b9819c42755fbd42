/*
 * Makes a random UUID with libuuid and returns its 36-character lower-case text form.
 */
#include "platform/os/Guid.h"

#include <uuid/uuid.h>

namespace vardel::os {

std::string NewGuid()
{
    uuid_t value;
    ::uuid_generate_random(value);
    char text[37];
    ::uuid_unparse_lower(value, text);
    return text;
}

} // namespace vardel::os
