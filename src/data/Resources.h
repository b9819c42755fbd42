#pragma once

#include <span>
#include <string_view>

namespace vardel::data {

// A file of resources/ compiled into the library: its path under resources/ and its text.
struct TResource {
    std::string_view Name;
    std::string_view Text;
};

// Every compiled-in resource, in the order the build lists them.
std::span<const TResource> EmbeddedResources();

// The text of the resource `name` ("schema/project.sql"). Throws TError when there is none.
std::string_view ResourceText(std::string_view name);

} // namespace vardel::data
