#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vardel::tpxml {

// The kinds the project database stores as numbers. Each is an enum class whose values are the
// stored numbers, with the list of its values, one function that names each value, and one
// checked conversion from a stored number: an optional for a reader that has a way on for a value
// it does not know, RequireStoredKind for one that has none.

// The number a kind is stored as.
template <class TKind>
constexpr std::underlying_type_t<TKind> StoredValue(TKind kind)
{
    return static_cast<std::underlying_type_t<TKind>>(kind);
}

// The kind among `all` stored as `stored`; nullopt for any other number.
template <class TKind, size_t N>
constexpr std::optional<TKind> StoredKind(const std::array<TKind, N>& all, std::int64_t stored)
{
    for (const TKind kind : all)
        if (StoredValue(kind) == stored) return kind;
    return std::nullopt;
}

// "1, 10, 20": the stored numbers of `all`, for messages about a value that is none of them.
template <class TKind, size_t N>
std::string StoredValues(const std::array<TKind, N>& all)
{
    std::string text;
    for (const TKind kind : all) text += (text.empty() ? "" : ", ") + std::to_string(StoredValue(kind));
    return text;
}

// Throws the TError for a stored number of `what` that is no kind: it names the value and the valid ones.
[[noreturn]] void FailStoredKind(std::string_view what, std::int64_t stored, const std::string& valid);

// The kind among `all` stored as `stored`, for a caller that cannot go on without one.
template <class TKind, size_t N>
TKind RequireStoredKind(const std::array<TKind, N>& all, std::int64_t stored, std::string_view what)
{
    if (const auto kind = StoredKind(all, stored)) return *kind;
    FailStoredKind(what, stored, StoredValues(all));
}

// --- kinds of object (OKS.OKS_Type, and TP.Тип: the kind of object the plan is made for) ----------

enum class TOksType : int {
    otUnifiedComplex = 1,
    otBuilding = 10,
    otConstruction = 20,
    otUncompleted = 30,     // an object of unfinished construction
    otFlat = 40,            // premises
    otCarParkingSpace = 50,
};
inline constexpr std::array kOksTypes {TOksType::otUnifiedComplex, TOksType::otBuilding,  TOksType::otConstruction,
                                       TOksType::otUncompleted,    TOksType::otFlat,      TOksType::otCarParkingSpace};
// The element of the package the kind is written under ("Building", ..., "UnifiedComplex").
const char* OksTypeElement(TOksType type);
std::optional<TOksType> OksTypeOf(std::int64_t stored);

// --- kinds of cadastral work (TP.Вид_заявления, the index of the item chosen) ----------------------

enum class TWorkKind : int {
    wkCreation = 0,
    wkFormation = 1,
    wkPartFormation = 2,
    wkChange = 3,
    wkPartChange = 4,
};
inline constexpr std::array kWorkKinds {TWorkKind::wkCreation, TWorkKind::wkFormation, TWorkKind::wkPartFormation,
                                        TWorkKind::wkChange, TWorkKind::wkPartChange};
// The item of the list the kind is chosen from ("Создание объекта недвижимости", ...).
const char* WorkKindName(TWorkKind kind);
std::optional<TWorkKind> WorkKindOf(std::int64_t stored);

// --- states of an object (OKS.OKS_State) ------------------------------------------------------------

enum class TOksState : int {
    osFormed = 0,       // "Образуемый"
    osRegistered = 1,   // "Учтенный"
    osExcluded = 2,     // "Исключаемый"
    osChanged = 3,      // "Учтенный изменяемый"
};
inline constexpr std::array kOksStates {TOksState::osFormed, TOksState::osRegistered, TOksState::osExcluded,
                                        TOksState::osChanged};
const char* OksStateName(TOksState state);
std::optional<TOksState> OksStateOf(std::int64_t stored);

// --- premises and car-parking spaces inside an object (Flats.Flat_Type, Flats.Flat_State) ----------

enum class TFlatType : int { ftPremises = 0, ftCarParkingSpace = 1 };
inline constexpr std::array kFlatTypes {TFlatType::ftPremises, TFlatType::ftCarParkingSpace};
// The element of one of them in a list of an object ("Flat", "CarParkingSpace").
const char* FlatTypeElement(TFlatType type);
std::optional<TFlatType> FlatTypeOf(std::int64_t stored);

enum class TFlatState : int {
    fsRegistered = 0,   // registered, data unchanged
    fsFormed = 1,       // being formed, not in the register yet
    fsChanged = 2,      // registered, data being changed
    fsRemoved = 3,      // to be removed from the register
};
inline constexpr std::array kFlatStates {TFlatState::fsRegistered, TFlatState::fsFormed, TFlatState::fsChanged,
                                         TFlatState::fsRemoved};
// The prefix of the element written for the state in a plan of changes ("New", "Exist", "Defunct";
// "" for premises that are only named).
const char* FlatStatePrefix(TFlatState state);
std::optional<TFlatState> FlatStateOf(std::int64_t stored);

// --- parts of an object (OKSSub.Kind) ----------------------------------------------------------------

enum class TPartKind : int { pkNew = 0, pkExisting = 1 };
inline constexpr std::array kPartKinds {TPartKind::pkNew, TPartKind::pkExisting};
// The prefix of the part's element ("NewSub", "ExistSub").
const char* PartKindPrefix(TPartKind kind);
std::optional<TPartKind> PartKindOf(std::int64_t stored);

// --- kinds of contour (Тип_контура of the map tables ОКС and ОКС_части) -----------------------------
// Stored as text: the enum's values are positions, the stored value is the label.

enum class TContourKind { ckFormed, ckExisting, ckDeleted };
inline constexpr std::array kContourKinds {TContourKind::ckFormed, TContourKind::ckExisting, TContourKind::ckDeleted};
// The label stored in Тип_контура: "обр", "сущ", "удал".
const char* ContourKindLabel(TContourKind kind);
// The kind whose label is `stored` without regard to case; nullopt for any other text.
std::optional<TContourKind> ContourKindOf(std::string_view stored);

} // namespace vardel::tpxml
