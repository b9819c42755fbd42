#include "tpxml/u_kinds.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"

namespace vardel::tpxml {

void FailStoredKind(std::string_view what, std::int64_t stored, const std::string& valid)
{
    throw TError(std::string(what) + ": неизвестное значение " + std::to_string(stored) + " (допустимые значения: " +
                 valid + ").");
}

const char* OksTypeElement(TOksType type)
{
    switch (type) {
    case TOksType::otUnifiedComplex: return "UnifiedComplex";
    case TOksType::otBuilding: return "Building";
    case TOksType::otConstruction: return "Construction";
    case TOksType::otUncompleted: return "Uncompleted";
    case TOksType::otFlat: return "Flat";
    case TOksType::otCarParkingSpace: return "CarParkingSpace";
    }
    return "";
}

std::optional<TOksType> OksTypeOf(std::int64_t stored)
{
    return StoredKind(kOksTypes, stored);
}

const char* WorkKindName(TWorkKind kind)
{
    switch (kind) {
    case TWorkKind::wkCreation: return "Создание объекта недвижимости";
    case TWorkKind::wkFormation: return "Образование объекта недвижимости";
    case TWorkKind::wkPartFormation: return "Образование части объекта недвижимости";
    case TWorkKind::wkChange: return "Изменение объекта недвижимости";
    case TWorkKind::wkPartChange: return "Изменение части объекта недвижимости";
    }
    return "";
}

std::optional<TWorkKind> WorkKindOf(std::int64_t stored)
{
    return StoredKind(kWorkKinds, stored);
}

const char* OksStateName(TOksState state)
{
    switch (state) {
    case TOksState::osFormed: return "Образуемый";
    case TOksState::osRegistered: return "Учтенный";
    case TOksState::osExcluded: return "Исключаемый";
    case TOksState::osChanged: return "Учтенный изменяемый";
    }
    return "";
}

std::optional<TOksState> OksStateOf(std::int64_t stored)
{
    return StoredKind(kOksStates, stored);
}

const char* FlatTypeElement(TFlatType type)
{
    return type == TFlatType::ftCarParkingSpace ? "CarParkingSpace" : "Flat";
}

std::optional<TFlatType> FlatTypeOf(std::int64_t stored)
{
    return StoredKind(kFlatTypes, stored);
}

const char* FlatStatePrefix(TFlatState state)
{
    switch (state) {
    case TFlatState::fsRegistered: return "";
    case TFlatState::fsFormed: return "New";
    case TFlatState::fsChanged: return "Exist";
    case TFlatState::fsRemoved: return "Defunct";
    }
    return "";
}

std::optional<TFlatState> FlatStateOf(std::int64_t stored)
{
    return StoredKind(kFlatStates, stored);
}

const char* PartKindPrefix(TPartKind kind)
{
    return kind == TPartKind::pkNew ? "NewSub" : "ExistSub";
}

std::optional<TPartKind> PartKindOf(std::int64_t stored)
{
    return StoredKind(kPartKinds, stored);
}

const char* ContourKindLabel(TContourKind kind)
{
    switch (kind) {
    case TContourKind::ckFormed: return "обр";
    case TContourKind::ckExisting: return "сущ";
    case TContourKind::ckDeleted: return "удал";
    }
    return "";
}

std::optional<TContourKind> ContourKindOf(std::string_view stored)
{
    for (const TContourKind kind : kContourKinds)
        if (os::SameText(stored, ContourKindLabel(kind))) return kind;
    return std::nullopt;
}

} // namespace vardel::tpxml
