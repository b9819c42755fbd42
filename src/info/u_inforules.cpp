/*
 * Holds the fixed lists of the general-information window and the text rules built on them, with
 * no database access. Lookups go through function-local statics. The text helpers ReplaceFirst,
 * ReplaceEvery and Joined serve the placeholder expansion and the formula list.
 */
#include "info/u_inforules.h"

#include <algorithm>
#include <utility>

namespace vardel {

namespace {

void ReplaceFirst(std::string& text, const std::string& placeholder, const std::string& value)
{
    // A placeholder that is absent leaves the text unchanged.
    if (const auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
}

void ReplaceEvery(std::string& text, const std::string& placeholder, const std::string& value)
{
    // The search resumes just past the inserted value, so a value that itself contains the
    // placeholder is not replaced again and the loop ends. For example, "%oks_type %oks_type" with
    // "дом" is found at 0, then searched from 3.
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

std::string Joined(const std::vector<std::string>& items, const std::string& separator)
{
    std::string text;
    // The separator goes only before an item that follows non-empty text, so empty leading items
    // add neither text nor a separator.
    for (const auto& item : items) text += (text.empty() ? "" : separator) + item;
    return text;
}

} // namespace

const std::vector<std::string>& WorkKinds()
{
    static const std::vector<std::string> kinds {
        "Создание объекта недвижимости", "Образование объекта недвижимости", "Образование части объекта недвижимости",
        "Изменение объекта недвижимости", "Изменение части объекта недвижимости"};
    return kinds;
}

const std::vector<std::string>& ContractKinds()
{
    static const std::vector<std::string> kinds {"Договор", "Контракт"};
    return kinds;
}

// For example, "" gives "Договор" and "Контракт" stays "Контракт".
std::string ContractRule(const std::string& stored) { return stored.empty() ? ContractKinds().front() : stored; }

TRegionChoice RegionRule(const std::vector<std::string>& ids, const std::string& stored)
{
    // No regions gives Index -1 and an empty code.
    if (ids.empty()) return {};
    const auto found = std::find(ids.begin(), ids.end(), stored);
    // For example, ids {"77","50"} with stored "50" give {1,"50"}, while stored "99" falls back to
    // {0,"77"}.
    const int index = found == ids.end() ? 0 : static_cast<int>(found - ids.begin());
    return {index, ids[static_cast<size_t>(index)]};
}

std::string GeoPointSymbol(int type)
{
    // Kinds 0 and 5 share one clause. The first pair whose kind matches wins, so the order of
    // pairs does not matter.
    static const std::pair<int, const char*> kSymbols[] = {
        {0, "Symbol(33, 0, 14, \"ZEvizoridi\", 0, 0)"},           {5, "Symbol(33, 0, 14, \"ZEvizoridi\", 0, 0)"},
        {1, "Symbol(34, 0, 14, \"ZEvizoridi\", 0, 0)"},           {2, "Symbol(36, 0, 14, \"ZEvizoridi\", 0, 0)"},
        {3, "Symbol(41, 0,  6, \"MapInfo Cartographic\", 0, 0)"}, {4, "Symbol(40, 0,  9)"},
    };
    for (const auto& [kind, symbol] : kSymbols)
        if (kind == type) return symbol;
    // A kind with no pair, such as 6, gets the empty text.
    return {};
}

const std::vector<std::string>& ErrorFormulas()
{
    static const std::vector<std::string> formulas {
        "Mt = √(m_0²+m_1²)",
        "Mt = √(m_н²+m_п²+m_к²)",
        "Mt = √(m_т²+m_пр²)",
        "m_1 = (m_β/ρ*sinγ)√(d_1²+d_2²)",
        "m_1 = (m_β/ρ*sin(γ+δ)√((d_1*d_1/a)²+(d_2*d_3/b)²)",
        "m_1 = √(m_d²+m_β²*d²/ρ²)",
        "Mt = √(m_s²+m_g²)",
        "m_p = m_s√(a²+b²)",
        "m_p = (m_s/2)√(a²+h²)",
        "m_p_эт = √Σᵢ₌₁ⁿ m_f²",
        "m_p = √Σᵢ₌₁ᶜ m_p_эт²",
        "m_p = 0.35m_t*√Σᵢ₌₁ⁿ((yᵢ₊₁-yᵢ₋₁)² + (xᵢ₊₁-xᵢ₋₁)²)",
    };
    return formulas;
}

std::string JoinFormulas(const std::vector<int>& ticked)
{
    std::vector<std::string> chosen;
    const auto& formulas = ErrorFormulas();
    // The loop walks the formula list rather than the ticked list, so the output keeps list order.
    // For example, {3,0} gives formula 0 then 3, duplicates are used once, and indexes outside the
    // list are ignored.
    for (size_t i = 0; i < formulas.size(); ++i)
        if (std::find(ticked.begin(), ticked.end(), static_cast<int>(i)) != ticked.end()) chosen.push_back(formulas[i]);
    return Joined(chosen, ",\r\n");
}

std::string ExpandCauseTemplate(std::string text, const TCauseValues& values)
{
    ReplaceEvery(text, "%oks_type", values.PlanKind);
    ReplaceFirst(text, "%oks_count", std::to_string(values.ObjectCount));
    // Without an address the "%oks_addr" placeholder is left in the text for the user.
    if (values.Address) ReplaceFirst(text, "%oks_addr", *values.Address);
    ReplaceFirst(text, "%oks_build", values.Method);
    // Replacing "%oks_cad" first would match inside "%oks_cads" and leave a stray "s" after the
    // number.
    ReplaceFirst(text, "%oks_cads", Joined(values.PrevNumbers, ", "));
    ReplaceFirst(text, "%oks_cad", values.CadastralNumber);
    ReplaceFirst(text, "%prt_cad", values.PartNumber);
    ReplaceFirst(text, "%flt_count", std::to_string(values.PremisesCount));
    // The parameter is never known here, so it always becomes the blank to fill in.
    ReplaceFirst(text, "%oks_param", kParamBlank);
    return text;
}

} // namespace vardel
