#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vardel::tpxml {

// The kinds the project database stores as numbers. Each is an enum class whose values are the
// stored numbers, with one table that lists every value with its name (the element it is written
// under, or its label). KindName names a value; StoredKind is the checked conversion from a stored
// number for a reader that has a way on for a value it does not know, RequireStoredKind the one
// for a reader that has none.

template <class TKind>
struct TKindName {
    TKind Kind;
    const char* Name;
};

// The number a kind is stored as.
template <class TKind>
constexpr std::underlying_type_t<TKind> StoredValue(TKind kind)
{
    return static_cast<std::underlying_type_t<TKind>>(kind);
}

template <class TKind, std::size_t N>
constexpr const char* KindName(const TKindName<TKind> (&all)[N], TKind kind)
{
    for (const auto& entry : all)
        if (entry.Kind == kind) return entry.Name;
    return "";
}

// The kind of `all` stored as `stored`; nullopt for any other number.
template <class TKind, std::size_t N>
constexpr std::optional<TKind> StoredKind(const TKindName<TKind> (&all)[N], std::int64_t stored)
{
    for (const auto& entry : all)
        if (StoredValue(entry.Kind) == stored) return entry.Kind;
    return std::nullopt;
}

// Throws the TError for a stored number of `what` that is no kind: it names the value and the
// valid ones (`valid`).
[[noreturn]] void FailStoredKind(std::string_view what, std::int64_t stored, const std::string& valid);

// The kind of `all` stored as `stored`, for a reader that cannot go on without one.
template <class TKind, std::size_t N>
TKind RequireStoredKind(const TKindName<TKind> (&all)[N], std::int64_t stored, std::string_view what)
{
    if (const auto kind = StoredKind(all, stored)) return *kind;
    std::string valid;
    for (const auto& entry : all) valid += (valid.empty() ? "" : ", ") + std::to_string(StoredValue(entry.Kind));
    FailStoredKind(what, stored, valid);
}

// Kinds of object (OKS.OKS_Type; TP.Тип, the kind of object a plan is made for), named by the
// element of the package each is written under.
enum class TOksType : int {
    otUnifiedComplex = 1,
    otBuilding = 10,
    otConstruction = 20,
    otUncompleted = 30,   // an object of unfinished construction
    otFlat = 40,          // premises
    otCarParkingSpace = 50,
};
inline constexpr TKindName<TOksType> kOksTypes[] = {
    {TOksType::otUnifiedComplex, "UnifiedComplex"}, {TOksType::otBuilding, "Building"},
    {TOksType::otConstruction, "Construction"},     {TOksType::otUncompleted, "Uncompleted"},
    {TOksType::otFlat, "Flat"},                     {TOksType::otCarParkingSpace, "CarParkingSpace"}};

// Kinds of cadastral work (TP.Вид_заявления, the index of the item chosen), named by their item.
enum class TWorkKind : int { wkCreation = 0, wkFormation = 1, wkPartFormation = 2, wkChange = 3, wkPartChange = 4 };
inline constexpr TKindName<TWorkKind> kWorkKinds[] = {
    {TWorkKind::wkCreation, "Создание объекта недвижимости"},
    {TWorkKind::wkFormation, "Образование объекта недвижимости"},
    {TWorkKind::wkPartFormation, "Образование части объекта недвижимости"},
    {TWorkKind::wkChange, "Изменение объекта недвижимости"},
    {TWorkKind::wkPartChange, "Изменение части объекта недвижимости"}};

// States of an object (OKS.OKS_State), named as the object editor shows them.
enum class TOksState : int { osFormed = 0, osRegistered = 1, osExcluded = 2, osChanged = 3 };
inline constexpr TKindName<TOksState> kOksStates[] = {{TOksState::osFormed, "Образуемый"},
                                                      {TOksState::osRegistered, "Учтенный"},
                                                      {TOksState::osExcluded, "Исключаемый"},
                                                      {TOksState::osChanged, "Учтенный изменяемый"}};

// Premises and car-parking spaces inside an object (Flats.Flat_Type), named by their element.
enum class TFlatType : int { ftPremises = 0, ftCarParkingSpace = 1 };
inline constexpr TKindName<TFlatType> kFlatTypes[] = {{TFlatType::ftPremises, "Flat"},
                                                      {TFlatType::ftCarParkingSpace, "CarParkingSpace"}};

// States of premises (Flats.Flat_State): registered and unchanged, being formed, registered and
// being changed, to be removed. Named by the prefix of the element written for them in a plan of
// changes; premises that are only named have none.
enum class TFlatState : int { fsRegistered = 0, fsFormed = 1, fsChanged = 2, fsRemoved = 3 };
inline constexpr TKindName<TFlatState> kFlatStates[] = {
    {TFlatState::fsRegistered, ""}, {TFlatState::fsFormed, "New"}, {TFlatState::fsChanged, "Exist"},
    {TFlatState::fsRemoved, "Defunct"}};

// Parts of an object (OKSSub.Kind), named by the prefix of their element.
enum class TPartKind : int { pkNew = 0, pkExisting = 1 };
inline constexpr TKindName<TPartKind> kPartKinds[] = {{TPartKind::pkNew, "NewSub"},
                                                      {TPartKind::pkExisting, "ExistSub"}};

// Kinds of contour (Тип_контура of the map tables ОКС and ОКС_части). They are stored as their
// label, so the enum's values are only positions.
enum class TContourKind { ckFormed, ckExisting, ckDeleted };
inline constexpr TKindName<TContourKind> kContourKinds[] = {
    {TContourKind::ckFormed, "обр"}, {TContourKind::ckExisting, "сущ"}, {TContourKind::ckDeleted, "удал"}};
// The kind whose label is `stored` without regard to case; nullopt for any other text.
std::optional<TContourKind> ContourKindOf(std::string_view stored);

} // namespace vardel::tpxml
