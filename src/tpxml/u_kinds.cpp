/*
 * Implements the non-template parts of the stored-kind helpers: the thrown error for an unknown
 * stored number, and the lookup of a contour kind by its label.
 */
#include "tpxml/u_kinds.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"

namespace vardel::tpxml {

// For example, what "TP.Тип", stored 5 and valid "1, 10" give "TP.Тип: неизвестное значение 5
// (допустимые значения: 1, 10)."
void FailStoredKind(std::string_view what, std::int64_t stored, const std::string& valid)
{
    throw TError(std::string(what) + ": неизвестное значение " + std::to_string(stored) + " (допустимые значения: " +
                 valid + ").");
}

// The label is compared without regard to case, so "ОБР" gives ckFormed.
std::optional<TContourKind> ContourKindOf(std::string_view stored)
{
    for (const auto& entry : kContourKinds)
        if (os::SameText(stored, entry.Name)) return entry.Kind;
    return std::nullopt;
}

} // namespace vardel::tpxml
