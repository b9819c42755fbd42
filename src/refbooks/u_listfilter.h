#pragma once

#include <string>
#include <string_view>

namespace vardel::refbooks {

// What follows "Like :Param" so that the escaped characters of a pattern are taken as they are.
inline constexpr const char* kLikeEscape = " Escape '\\'";

// `text` with each of "%", "_" and "\" escaped for a Like pattern followed by kLikeEscape.
std::string LikeLiteral(std::string_view text);
// The Like pattern (with kLikeEscape) of the values that contain `text` anywhere: what a user types
// into a list's filter is looked for as typed, its quotes and per cent signs included.
std::string ContainsPattern(std::string_view text);
// The pattern of the values that begin with `text`.
std::string PrefixPattern(std::string_view text);

} // namespace vardel::refbooks
