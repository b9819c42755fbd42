#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vardel {

// The rules of the general-information window that need no database: what its fixed lists hold and
// how its stock texts are put together.

// The items of "Вид кад. работ" (cbApp); TP.Вид_заявления stores the index.
const std::vector<std::string>& WorkKinds();
// The items of the contract kind (cbDogType); TP.Тип_договора stores the text.
const std::vector<std::string>& ContractKinds();
// The contract kind a stored text stands for: an empty text is the first kind, any other is kept.
std::string ContractRule(const std::string& stored);

// Which region of the used ones (`ids`, in the order listed) the window shows for the stored code
// `stored`, and the code it stores: the stored one when it is listed, else the first one (nothing when
// no region is used).
struct TRegionChoice {
    int Index = -1;
    std::string Code;
};
TRegionChoice RegionRule(const std::vector<std::string>& ids, const std::string& stored);

// The symbol clause of a geodetic point of kind `type` (Геопункты.Тип) on the map; "" for a kind
// that has none.
std::string GeoPointSymbol(int type);

// The captions of "Втавка формул", in order: the accuracy of characteristic points, then the error of
// areas.
const std::vector<std::string>& ErrorFormulas();
// How many of ErrorFormulas() belong to the first group.
inline constexpr int kPointFormulaCount = 7;
// The ticked formulas (0-based indexes, in any order) as they are inserted: in the order of the list,
// joined by ",\r\n"; "" when none.
std::string JoinFormulas(const std::vector<int>& ticked);

// What the placeholders of a stock text of the cadastral works stand for, read for the plan and its
// current object.
struct TCauseValues {
    std::string PlanKind; // %oks_type: the plan kind's title, lower-cased
    int ObjectCount = 0; // %oks_count
    std::optional<std::string> Address; // %oks_addr; nothing when it cannot be composed here
    std::string Method; // %oks_build: the method of formation
    std::vector<std::string> PrevNumbers; // %oks_cads
    std::string CadastralNumber; // %oks_cad
    std::string PartNumber; // %prt_cad: the first part's number
    int PremisesCount = 0; // %flt_count
};
// The blank the user fills in for %oks_param.
inline constexpr const char* kParamBlank = "______________";
// Replaces the placeholders of `text` (case matters): every "%oks_type", then the first occurrence of
// each of the others in the order "%oks_count", "%oks_addr", "%oks_build", "%oks_cads", "%oks_cad",
// "%prt_cad", "%flt_count", "%oks_param" ("%oks_cads" goes before "%oks_cad", which begins it).
// "%oks_addr" stays when the address is not known.
std::string ExpandCauseTemplate(std::string text, const TCauseValues& values);

} // namespace vardel
