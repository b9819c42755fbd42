#pragma once

#include <array>
#include <optional>

namespace vardel {

// The registry documents the viewer takes, by the code ExtractCode gives them: the class of the
// root element plus its refinement by the document's Version.
enum class TExtractCode : int {
    ecParcelOld = 1,          // KVZU, KPZU and the regional forms, versions 05 and 06
    ecParcel = 2,             // the same, version 07 or no version
    ecPlanOld = 101,          // KPT and Region_Cadastr, version 08
    ecPlan = 102,             // the same without a version
    ecObject = 201,           // KVOKS, KPOKS with a version
    ecObjectPassport = 202,   // the same without one
    ecParcelScheme = 301,     // SchemaParcels, version 1: parcels being formed on a plan of territory
    ecLandParams = 401,       // extract_base_params_land
    ecLandProperty = 501,     // extract_about_property_land
    ecPlanRegister = 601,     // extract_cadastral_plan_territory
    ecObjectRegister = 701,   // extracts of the unified register about buildings, constructions, complexes
    ecZone = 1001,            // KVZone
    ecZoneRegister = 1101,    // extract_about_zone
    ecBound = 1201,           // KVBound
    ecBoundRegister = 1301,   // extract_about_boundary
};
inline constexpr std::array kExtractCodes {
    TExtractCode::ecParcelOld,    TExtractCode::ecParcel,       TExtractCode::ecPlanOld,
    TExtractCode::ecPlan,         TExtractCode::ecObject,       TExtractCode::ecObjectPassport,
    TExtractCode::ecParcelScheme, TExtractCode::ecLandParams,   TExtractCode::ecLandProperty,
    TExtractCode::ecPlanRegister, TExtractCode::ecObjectRegister, TExtractCode::ecZone,
    TExtractCode::ecZoneRegister, TExtractCode::ecBound,        TExtractCode::ecBoundRegister};

// How a document writes its parcels and construction objects. What follows the family is read
// by the family; what differs between documents of one family is a field of their row.
enum class TExtractFamily {
    efOld,           // elements and attributes of the cadastral documents; the zone and boundary
                     // extracts of the unified register read their few parcels in this way too
    efUnified,       // records of the unified register: a construction object (701)
    efUnifiedLand,   // records of the unified register with land parcels (401, 501, 601)
};

// How spatial elements and ordinates are named: Entity_Spatial with underscores (U), EntitySpatial
// (C), entity_spatial with child elements (E).
enum class TSchemaFamily { sfU, sfC, sfE };

// How the label of a parcel's part is made.
enum class TPartLabels {
    plJoined,        // a SubParcel by its NumberRecord, an entry by its CadastralNumber
    plUnderscored,   // an entry of a unified land use by its Object_Entry, else by Number_Record
    plUnified,       // by part_number
};

// From a parcel of the cadastral documents to the code of its permitted use by the classifier: the
// old documents write it as Utilization/@Kind, the plans of territory 10 and the parcel extracts 07
// as Utilization/@Utilization.
inline constexpr const char* kUtilizationKind =
    R"(*[local-name()="Utilization"]/@Kind | *[local-name()="Utilization"]/@Utilization)";

// Where the header of a document stands: XPath expressions from the root element, "" when the
// document has no such value.
struct TExtractHeaderPaths {
    const char* Number;
    const char* Date;
    const char* Organization;
    const char* CoordSystem;
};

// The facts of one kind of registry document, chosen once by its code when the document is
// opened. Paths are XPath expressions (element names in any namespace where the documents use
// several); a default stands for the joined-name documents of the old family (KVZU 07, KPT).
struct TExtractFormat {
    TExtractCode Code;
    const char* Name;   // the kind shown in the viewer's header ("План территории")
    TExtractFamily Family = TExtractFamily::efOld;
    TSchemaFamily Schema = TSchemaFamily::sfC;
    bool PointDetails = true;   // ordinates carry their number, precision and fixing
    bool PointFixing = true;    // ... and among them the fixing (E family)

    TExtractHeaderPaths Header {R"(.//*[local-name()="CertificationDoc"]/*[local-name()="Number"])",
                                R"(.//*[local-name()="CertificationDoc"]/*[local-name()="Date"])",
                                R"(.//*[local-name()="CertificationDoc"]/*[local-name()="Organization"])",
                                R"(.//*[local-name()="CoordSystem"]/@Name)"};

    // --- the content tree ---
    const char* Quarter = "CadastralBlock";   // the local name of the quarter element
    // From the quarter element to its label, "." for its own text; nullptr for a document of zones
    // or boundaries, whose quarter node is labelled "0".
    const char* QuarterLabel = ".";
    bool QuarterShown = false;        // the quarter node stands for the element (a caption otherwise)
    const char* QuarterContour = "";  // from the quarter element to its contour; "" none
    // From a parcel or part to a node that marks it as having geometry.
    const char* ParcelGeometry = R"(.//*[local-name()="EntitySpatial"])";
    const char* ParcelLabel = "@CadastralNumber";   // from a parcel to its label
    const char* ParcelLabelDefault = "";            // when the label's node is missing
    TPartLabels PartLabels = TPartLabels::plJoined;
    // Labels and geometry marks of boundaries and zones (the unified land family has its own).
    const char* BoundLabel = R"(./*[local-name()="AccountNumber"])";
    const char* BoundGeometry = R"(.//*[local-name()="EntitySpatial"])";
    const char* ZoneLabel = R"(./*[local-name()="AccountNumber"])";
    const char* ZoneGeometry = R"(.//*[local-name()="EntitySpatial"])";
    const char* CoastLabel = ".//reg_numb_border";

    // --- parcels (the unified land family has its own) ---
    const char* ParcelContours = R"(*[local-name()="Contours"]/*[local-name()="Contour"])";
    const char* ContourNumber = "";   // from a contour to its number; "" none (the unified register: number_pp)
    bool Forming = false;             // parcels being formed: status "образ", numbered by their Definition
    bool AreaInParcel = false;        // the viewer shows the parcel's Area/Area
    const char* Inaccuracy = nullptr; // the element beside Area/Area with its inaccuracy
    const char* Kladr = nullptr;      // the element of Location/Address with the KLADR code
    const char* Okato = nullptr;      // ... with the OKATO code
    bool LocationAddress = false;     // the address is Location/Address with Note and Elaboration
    bool UnderscoredAddress = false;  // the address writes Soviet_Village and Urban_District
    const char* Category = "";        // from a parcel to its category of land
    const char* UnifiedLandShown = "";     // the viewer's number of the unified land use
    const char* UnifiedLandUse = "";       // the transfer's number of the unified land use
    bool UnifiedLandBySubtype = false;     // a parcel of subtype 02 is itself a unified land use

    // --- boundaries, zones and coastlines in the transfer (the unified land family has its own) ---
    const char* BoundContours = R"(*[local-name()="Boundaries"]/*[local-name()="Boundary"])";
    const char* BoundName = R"(*[local-name()="Description"])";
    const char* ZoneContours = "";    // "" : the zone element is its own contour
    const char* ZoneName = R"(*[local-name()="Description"])";
    const char* ZoneDocName = R"(*[local-name()="Description"])";
    const char* CoastContours = "";
    const char* CoastName = "";

    // --- construction objects ---
    const char* ObjectContours = "contours/contour";   // from an object to its contours

    bool Unified() const { return Family != TExtractFamily::efOld; }
    bool UnifiedLand() const { return Family == TExtractFamily::efUnifiedLand; }
};

// The row of `code`.
const TExtractFormat& ExtractFormat(TExtractCode code);
// The row of the code `code` as ExtractCode gives it; a code the viewer does not take is a TError
// naming it and the codes it takes.
const TExtractFormat& ExtractFormat(int code);
// The kind of document shown for `code` ("План территории").
const char* ExtractName(TExtractCode code);
// The code stored as `stored`; nullopt for a number that is no document the viewer takes.
std::optional<TExtractCode> ExtractCodeOf(int stored);

} // namespace vardel
