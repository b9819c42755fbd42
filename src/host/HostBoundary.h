#pragma once

#include "common/u_messages.h"

#include <string>

namespace vardel::host {

// A host string (ANSI code page, may be null) as UTF-8 text.
std::string FromHost(const char* text);

// Keeps `utf8` converted to the ANSI code page in the result buffer of one export and returns it;
// the pointer stays valid until that export returns its next result.
class TResultBuffer {
public:
    const char* Set(const std::string& utf8);

private:
    std::string text_;
};

// Runs the body of an export: no exception crosses into the host. A failure is shown in a
// message box "Ошибка" and the export returns `fallback`.
template <typename TResult, typename TBody>
TResult Guarded(TResult fallback, TBody&& body) noexcept
{
    try {
        return body();
    } catch (const std::exception& e) {
        try { ShowError(e.what()); } catch (...) {}
    } catch (...) {
        try { ShowError("Непредвиденная ошибка."); } catch (...) {}
    }
    return fallback;
}

template <typename TBody>
void Guarded(TBody&& body) noexcept
{
    Guarded(0, [&] { body(); return 0; });
}

} // namespace vardel::host
