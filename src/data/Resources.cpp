/*
 * Finds a compiled-in resource by an exact, case-sensitive name in a linear scan, and throws
 * TError when none matches.
 */
#include "data/Resources.h"

#include "platform/os/Error.h"

#include <string>

namespace vardel::data {

std::string_view ResourceText(std::string_view name)
{
    for (const TResource& resource : EmbeddedResources())
        if (resource.Name == name) return resource.Text;
    throw TError("Ресурс программы \"" + std::string(name) + "\" не найден.");
}

} // namespace vardel::data
