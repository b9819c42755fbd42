/*
 * Holds one constant description for each accepted document code and hands these out by code.
 * kFormats is a constexpr array written with C++20 designated initializers, so each row names only
 * what differs from the defaults of TExtractFormat, and those names must appear in the struct's
 * declaration order or the table does not compile. Header sets and paths that several rows share
 * are the named constants above the table. ExtractFormat finds a row by a linear scan, and its int
 * overload first checks the number against kExtractCodes. ExtractName and ExtractCodeOf read the
 * table and the code list.
 */
#include "import/u_extractformat.h"

#include "platform/os/Error.h"

#include <string>

namespace vardel {

namespace {

// Headers of the documents (see TExtractHeaderPaths).
constexpr TExtractHeaderPaths kUnderscoredHeader {
    R"(.//*[local-name()="Certification_Doc"]/*[local-name()="Number"])",
    R"(.//*[local-name()="Certification_Doc"]/*[local-name()="Date"])",
    R"(.//*[local-name()="Certification_Doc"]/*[local-name()="Organization"])",
    R"(.//*[local-name()="Coord_System"]/@Name)"};
// ReadHeader evaluates these from the root, so each finds the first element of that name anywhere
// below it.
constexpr TExtractHeaderPaths kRegisterHeader {".//registration_number", ".//date_formation", ".//organ_registr_rights",
                                               ".//sk_id"};
// The zone and boundary extracts of the register name no coordinate system.
constexpr TExtractHeaderPaths kRegisterHeaderWithoutSystem {".//registration_number", ".//date_formation",
                                                            ".//organ_registr_rights", ""};
// All four paths are empty, and ReadHeader skips empty paths, so the parcel scheme's header stays
// blank.
constexpr TExtractHeaderPaths kNoHeader {"", "", "", ""};

// Paths that several documents share.
constexpr const char* kUnderscoredGeometry = R"(.//*[local-name()="Entity_Spatial"])";
// A register parcel counts as having geometry when an entity_spatial element, in any namespace,
// lies anywhere below it.
constexpr const char* kRegisterGeometry = R"(.//*[local-name()="entity_spatial"])";
// Evaluated from the quarter element; the union accepts both spellings of the spatial element
// under SpatialData, so the underscored and the joined plans share it.
constexpr const char* kPlanContour = R"(*[local-name()="SpatialData"]/*[local-name()="EntitySpatial"]|)"
                                     R"(*[local-name()="SpatialData"]/*[local-name()="Entity_Spatial"])";
// From an object to its contours: the Spatial_Element children of its own Entity_Spatial child;
// the next constant is the same path with joined names.
constexpr const char* kUnderscoredObjectContours =
    R"(./*[local-name()="Entity_Spatial"]/*[local-name()="Spatial_Element"])";
constexpr const char* kJoinedObjectContours = R"(./*[local-name()="EntitySpatial"]/*[local-name()="SpatialElement"])";
// The underscored documents keep the category in an attribute of Category; the joined ones keep it
// as the Category element's text.
constexpr const char* kUnderscoredCategory = "Category/@Category";
constexpr const char* kJoinedCategory = R"(*[local-name()="Category"])";
// The underscored rows use this both as the number the viewer shows and as the number passed on
// for the unified land use.
constexpr const char* kPrecedingLandUnit = "Unified_Land_Unit/Preceding_Land_Unit";
// When a parcel lists several parent numbers, the viewer shows only the first, because TextAt
// takes the first node.
constexpr const char* kParentNumbers = R"(*[local-name()="ParentCadastralNumbers"]/*[local-name()="CadastralNumber"])";
// From a register parcel to the number of the common land it belongs to, found anywhere below it.
constexpr const char* kCommonLand = ".//common_land_cad_number/cad_number";
// The zone register row uses this for zones and coastlines, and the boundary register row for
// boundaries.
constexpr const char* kRegisterContours = "contours_location/contours/contour";

// One row per code; what a row leaves out is the default of TExtractFormat.
constexpr TExtractFormat kFormats[] = {
    {.Code = TExtractCode::ecParcelOld,
     .Name = "Выписка",
     .Schema = TSchemaFamily::sfU,
     .Header = kUnderscoredHeader,
     .ParcelGeometry = kUnderscoredGeometry,
     .PartLabels = TPartLabels::plUnderscored,
     .ContourNumber = "@Number_Record",
     .AreaInParcel = true,
     .Inaccuracy = "Innccuracy",
     .Kladr = "Code_KLADR",
     .Okato = "Code_OKATO",
     .LocationAddress = true,
     .UnderscoredAddress = true,
     .Category = kUnderscoredCategory,
     .UnifiedLandShown = kPrecedingLandUnit,
     .UnifiedLandUse = kPrecedingLandUnit,
     .ObjectContours = kUnderscoredObjectContours},
    {.Code = TExtractCode::ecParcel,
     .Name = "Выписка",
     .ContourNumber = "@NumberRecord",
     .AreaInParcel = true,
     .Inaccuracy = "Inaccuracy",
     .Kladr = "KLADR",
     .Okato = "OKATO",
     .LocationAddress = true,
     .Category = kJoinedCategory,
     .UnifiedLandShown = kParentNumbers,
     .UnifiedLandUse =
         R"(.//*[local-name()="Parcel"]/*[local-name()="CompositionEZ"]/../@*[local-name()="CadastralNumber"])",
     .ObjectContours = kJoinedObjectContours},
    {.Code = TExtractCode::ecPlanOld,
     .Name = "План территории",
     .Schema = TSchemaFamily::sfU,
     .Header = kUnderscoredHeader,
     .Quarter = "Cadastral_Block",
     .QuarterLabel = "@CadastralNumber",
     .QuarterShown = true,
     .QuarterContour = kPlanContour,
     .ParcelGeometry = kUnderscoredGeometry,
     .PartLabels = TPartLabels::plUnderscored,
     .ContourNumber = "@Number_Record",
     .AreaInParcel = true,
     .Inaccuracy = "Innccuracy",
     .Kladr = "Code_KLADR",
     .Okato = "Code_OKATO",
     .LocationAddress = true,
     .UnderscoredAddress = true,
     .Category = kUnderscoredCategory,
     .UnifiedLandShown = kPrecedingLandUnit,
     .UnifiedLandUse = kPrecedingLandUnit,
     .ObjectContours = kUnderscoredObjectContours},
    {.Code = TExtractCode::ecPlan,
     .Name = "План территории",
     .QuarterLabel = "@CadastralNumber",
     .QuarterShown = true,
     .QuarterContour = kPlanContour,
     .ContourNumber = "@NumberRecord",
     .AreaInParcel = true,
     .Inaccuracy = "Inaccuracy",
     .Kladr = "KLADR",
     .Okato = "OKATO",
     .LocationAddress = true,
     .Category = kJoinedCategory,
     .UnifiedLandShown = kParentNumbers,
     .UnifiedLandUse = kParentNumbers,
     .ObjectContours = kJoinedObjectContours},
    {.Code = TExtractCode::ecObject,
     .Name = "Выписка",
     .ParcelGeometry = R"(.//*[local-name()="CadastralBlock"])",
     .ContourNumber = "@NumberRecord",
     .AreaInParcel = true,
     .Inaccuracy = "Inaccuracy",
     .Kladr = "KLADR",
     .Okato = "OKATO",
     .LocationAddress = true,
     .ObjectContours = kJoinedObjectContours},
    {.Code = TExtractCode::ecObjectPassport,
     .Name = "Паспорт",
     .ParcelGeometry = R"(.//*[local-name()="CadastralBlock"])",
     .ContourNumber = "@NumberRecord",
     .AreaInParcel = true,
     .Inaccuracy = "Inaccuracy",
     .Kladr = "KLADR",
     .LocationAddress = true,
     .ObjectContours = kJoinedObjectContours},
    {.Code = TExtractCode::ecParcelScheme,
     .Name = "Схема ЗУ на КПТ",
     .Schema = TSchemaFamily::sfU,
     .PointDetails = false,
     .Header = kNoHeader,
     .ParcelGeometry = kUnderscoredGeometry,
     .ParcelLabel = "@Definition",
     .ParcelLabelDefault = "ЗУ1",
     .ContourNumber = "@Definition",
     .Forming = true,
     .AreaInParcel = true,
     .Category = kUnderscoredCategory,
     .ObjectContours = kUnderscoredObjectContours},
    {.Code = TExtractCode::ecLandParams,
     .Name = "Выписка",
     .Family = TExtractFamily::efUnifiedLand,
     .Schema = TSchemaFamily::sfE,
     .Header = kRegisterHeader,
     .Quarter = "quarter_cad_number",
     .ParcelGeometry = kRegisterGeometry,
     .ParcelLabel = ".//cad_number",
     .PartLabels = TPartLabels::plUnified,
     .UnifiedLandShown = kCommonLand,
     .UnifiedLandUse = kCommonLand},
    {.Code = TExtractCode::ecLandProperty,
     .Name = "Выписка ЕГРН",
     .Family = TExtractFamily::efUnifiedLand,
     .Schema = TSchemaFamily::sfE,
     .Header = kRegisterHeader,
     .Quarter = "quarter_cad_number",
     .ParcelGeometry = kRegisterGeometry,
     .ParcelLabel = ".//cad_number",
     .PartLabels = TPartLabels::plUnified,
     .UnifiedLandShown = kCommonLand,
     .UnifiedLandBySubtype = true},
    {.Code = TExtractCode::ecPlanRegister,
     .Name = "План территории",
     .Family = TExtractFamily::efUnifiedLand,
     .Schema = TSchemaFamily::sfE,
     .Header = kRegisterHeader,
     .Quarter = "cadastral_block",
     .QuarterLabel = ".//cadastral_number",
     .QuarterShown = true,
     .QuarterContour = "spatial_data/entity_spatial",
     .ParcelGeometry = kRegisterGeometry,
     .ParcelLabel = ".//cad_number",
     .CoastLabel = ".//b_object/reg_numb_border | .//object_public_easement/reg_numb_border",
     .UnifiedLandShown = kCommonLand,
     .UnifiedLandUse = kCommonLand,
     .CoastContours = "b_contours_location/contours/contour",
     .CoastName =
         "b_object_zones_and_territories/water/water_object_name | b_object_coastline/water/water_object_name"},
    {.Code = TExtractCode::ecObjectRegister,
     .Name = "Выписка ЕГРН",
     .Family = TExtractFamily::efUnified,
     .Schema = TSchemaFamily::sfE,
     .Header = kRegisterHeader,
     .Quarter = "quarter_cad_number",
     .ParcelGeometry = R"(.//*[local-name()="quarter_cad_number"])"},
    {.Code = TExtractCode::ecZone,
     .Name = "КВ о зонах",
     .Quarter = "Zone",
     .QuarterLabel = nullptr,
     .QuarterShown = true,
     .ParcelGeometry = R"(.//*[local-name()="Zone"])"},
    {.Code = TExtractCode::ecZoneRegister,
     .Name = "Выписка ЕГРН о зонах",
     .Schema = TSchemaFamily::sfE,
     .PointFixing = false,
     .Header = kRegisterHeaderWithoutSystem,
     .Quarter = "zone_territory_coastline_surveying",
     .QuarterLabel = nullptr,
     .QuarterShown = true,
     .ParcelGeometry = kRegisterGeometry,
     .ParcelLabel = ".//nominal_number",
     .ZoneLabel = ".//reg_numb_border",
     .ZoneGeometry = ".//entity_spatial",
     .ParcelContours = ".//zu_contours_location/contours/contour",
     .ZoneContours = kRegisterContours,
     .ZoneName = "type_boundary/value",
     .ZoneDocName = "type_boundary/value",
     .CoastContours = kRegisterContours,
     .CoastName = "coastline/type_boundary"},
    {.Code = TExtractCode::ecBound,
     .Name = "КВ о границах",
     .Quarter = "Bound",
     .QuarterLabel = nullptr,
     .QuarterShown = true,
     .ParcelGeometry = R"(.//*[local-name()="Bound"])",
     .BoundLabel = R"(./*[local-name()="SpecialNote"]|.//*[local-name()="Name"])"},
    {.Code = TExtractCode::ecBoundRegister,
     .Name = "Выписка ЕГРН о границах",
     .Schema = TSchemaFamily::sfE,
     .Header = kRegisterHeaderWithoutSystem,
     .Quarter = "boundary_record",
     .QuarterLabel = nullptr,
     .QuarterShown = true,
     .ParcelGeometry = R"(.//*[local-name()="boundary_record"])",
     .BoundLabel = ".//reg_numb_border",
     .BoundGeometry = ".//entity_spatial",
     .BoundContours = kRegisterContours,
     .BoundName = "municipal_boundary/type_boundary/value"},
};

} // namespace

// The array has static storage, so the returned reference stays valid. The first row with the code
// wins, so a second row with the same code would never be returned.
const TExtractFormat& ExtractFormat(TExtractCode code)
{
    for (const TExtractFormat& format : kFormats)
        if (format.Code == code) return format;
    // Every code has its row (the tests hold the table to that).
    throw TError("Нет описания документа с кодом " + std::to_string(static_cast<int>(code)) + ".");
}

const TExtractFormat& ExtractFormat(int code)
{
    // Codes outside kExtractCodes fail here and end in the TError, for example -1 (unknown root),
    // 0 and 100 (outdated) or 300.
    if (const auto known = ExtractCodeOf(code)) return ExtractFormat(*known);
    std::string valid;
    // Lists the known codes in kExtractCodes order, separated by ", ": "1, 2, 101, 102, …, 1301".
    for (const TExtractCode known : kExtractCodes)
        valid += (valid.empty() ? "" : ", ") + std::to_string(static_cast<int>(known));
    throw TError("Неизвестный вид документа (код " + std::to_string(code) + "). Известны коды: " + valid + ".");
}

const char* ExtractName(TExtractCode code)
{
    // A code without a row throws here as it does in ExtractFormat.
    return ExtractFormat(code).Name;
}

std::optional<TExtractCode> ExtractCodeOf(int stored)
{
    // Membership is checked against the list, because casting any int to TExtractCode would
    // succeed even for a value that names no enumerator.
    for (const TExtractCode code : kExtractCodes)
        if (static_cast<int>(code) == stored) return code;
    return std::nullopt;
}

} // namespace vardel
