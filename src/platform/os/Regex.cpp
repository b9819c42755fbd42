// Wraps PCRE2's 8-bit API behind TRegex. The width macro must come before pcre2.h so that
// pcre2_code is the pcre2_real_code_8 type named in the header. The constructor compiles once and
// throws with PCRE2's message on failure. Both queries go through Find, which makes fresh match
// data on each call and differs only in the match options.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/os/Regex.h"

#include "platform/os/Error.h"

#include <pcre2.h>

namespace vardel::os {

namespace {

struct TMatchDataFree {
    void operator()(pcre2_match_data* data) const { ::pcre2_match_data_free(data); }
};

} // namespace

// The deleter is defined here so that the header needs no pcre2.h.
void TRegex::TCodeFree::operator()(pcre2_code* code) const { ::pcre2_code_free(code); }

TRegex::TRegex(std::string_view pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    // PCRE2_UCP makes \w, \d and POSIX classes use Unicode properties, not just ASCII.
    code_.reset(::pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr));
    if (!code_) {
        PCRE2_UCHAR message[256];
        ::pcre2_get_error_message(error, message, sizeof message);
        // offset is the byte position in the pattern where compilation failed.
        throw TError("Ошибка в регулярном выражении \"" + std::string(pattern) + "\" (позиция " +
                     std::to_string(offset) + "): " + reinterpret_cast<const char*>(message));
    }
}

TRegex::~TRegex() = default;
TRegex::TRegex(TRegex&&) noexcept = default;
TRegex& TRegex::operator=(TRegex&&) noexcept = default;

bool TRegex::Find(std::string_view text, unsigned options) const
{
    std::unique_ptr<pcre2_match_data, TMatchDataFree> data(
        ::pcre2_match_data_create_from_pattern(code_.get(), nullptr));
    // Invalid UTF-8 in the subject gives a negative code: no match.
    const int rc = ::pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                 options, data.get(), nullptr);
    // rc 0 still means a match (only the offset vector was too small). Negative values are "no
    // match" or an error.
    return rc >= 0;
}

// PCRE2_NOTEMPTY rejects an empty match, so a pattern like "x*" on "abc" gives false here but true
// through Matches.
bool TRegex::HasNonEmptyMatch(std::string_view text) const { return Find(text, PCRE2_NOTEMPTY); }

bool TRegex::Matches(std::string_view text) const { return Find(text, 0); }

} // namespace vardel::os
