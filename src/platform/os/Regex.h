#pragma once

#include <memory>
#include <string>
#include <string_view>

struct pcre2_real_code_8;

namespace vardel::os {

// A compiled regular expression over UTF-8 text (PCRE2 with UTF and Unicode properties, so that
// classes such as [А-Яа-яЁё] and \w cover Cyrillic). The pattern carries its own anchors.
class TRegex {
public:
    // Throws TError with the compiler's message and offset when the pattern is not valid.
    explicit TRegex(std::string_view pattern);
    ~TRegex();
    TRegex(TRegex&&) noexcept;
    TRegex& operator=(TRegex&&) noexcept;

    // True when some non-empty part of `text` matches.
    bool HasNonEmptyMatch(std::string_view text) const;

    // True when `text` matches (an empty match counts).
    bool Matches(std::string_view text) const;

private:
    bool Find(std::string_view text, unsigned options) const;

    struct TCodeFree {
        void operator()(pcre2_real_code_8* code) const;
    };
    std::unique_ptr<pcre2_real_code_8, TCodeFree> code_;
};

} // namespace vardel::os
