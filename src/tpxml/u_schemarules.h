#pragma once

#include <string_view>

namespace vardel::tpxml {

// The checks the export makes before the package meets the published schema (Схемы/TP_v07), each
// mirroring one type of it, so that a value a check passes is one the schema takes and a value it
// refuses is reported in the export's own words rather than by the validator. Every check of the
// export uses these and no pattern of its own.
//
// A rule is a pattern that must match the whole value (the patterns carry their anchors: the
// export's check looks for a match anywhere). The schema's \d, like ours, takes any Unicode digit.

struct TSchemaRule {
    std::string_view Pattern;
    std::string_view SchemaType;   // the type it mirrors, for messages of the tests
};

// --- cadastral numbers (P_AllSimpleType_v03.xsd) -----------------------------------------------------

// CadastralBlockType: "77:01:0001001".
inline constexpr TSchemaRule kCadastralBlock {R"(^\d{2}:\d{2}:\d{6,7}$)", "CadastralBlockType"};
// sCadastralBlockTypeNull: a block, or "0:0:0" for an unknown one.
inline constexpr TSchemaRule kCadastralBlockNull {R"(^(\d{2}:\d{2}:\d{6,7}|0:0:0)$)", "sCadastralBlockTypeNull"};
// CadastralNumberType: "77:01:0001001:15".
inline constexpr TSchemaRule kCadastralNumber {R"(^\d{2}:\d{2}:\d{6,7}:\d+$)", "CadastralNumberType"};
// CadastralNumberNull: a number, or "0:0:0:n" for an object whose block is unknown.
inline constexpr TSchemaRule kCadastralNumberNull {R"(^(\d{2}:\d{2}:\d{6,7}:\d+|0:0:0:\d+)$)", "CadastralNumberNull"};
// nn2 (CadastralRegion of _CadastralNumbers_v02.xsd): the region codes of the map, at most two digits.
inline constexpr TSchemaRule kCadastralRegion {R"(^\d{1,2}$)", "nn2"};
// p10 (NumberRecord of an existing part, TP_v07.xsd): a positive integer of at most ten digits
// after any leading zeros.
inline constexpr TSchemaRule kNumberRecord {R"(^0*[1-9]\d{0,9}$)", "p10"};

// --- numbers of the objects (P_AllSimpleType_v03.xsd, _ParametersOKS_v04.xsd, TP_v07.xsd) -----------

// dPos21_1, dPos23_1 (Area of tArea, Value of KeyParameter and KeyParameterSubObject): a positive
// decimal written with one fraction digit, as the export rounds it.
inline constexpr TSchemaRule kPositiveDecimal1 {R"(^(\d*[1-9]\d*\.\d|\d+\.[1-9])$)", "dPos21_1"};
// d21_1, d23_1 (Inaccuracy of an area or a key parameter): a decimal with one fraction digit.
inline constexpr TSchemaRule kDecimal1 {R"(^-?\d+\.\d$)", "d21_1"};
// d23_1 (Depth and Height of tMaximumDepthHeight, TP_v07.xsd) as the project stores them.
inline constexpr TSchemaRule kDepthHeight {R"(^-?\d{1,22}(\.\d)?$)", "d23_1"};
// i4 (YearBuilt, YearUsed of _ParametersOKS_v04.xsd): a year of four digits.
inline constexpr TSchemaRule kYear {R"(^\d{4}$)", "i4"};
// i_Min1Max99 (DegreeReadiness, TP_v07.xsd): whole per cent from 1 to 99.
inline constexpr TSchemaRule kDegreeReadiness {R"(^([1-9]|[1-9][0-9])$)", "i_Min1Max99"};
// The codes of dTypeParameter that KeyParameterSubObject/@Type admits (_ParametersOKS_v04.xsd).
inline constexpr TSchemaRule kPartParameterType {R"(^(01|05|06)$)", "tKeyParameterSubObject/@Type"};
// The codes of dRealty that IncludedObject/ObjectType of a composite construction admits (TP_v07.xsd).
inline constexpr TSchemaRule kCompositeObjectType {R"(^(002001002000|002001004000)$)", "IncludedObject/ObjectType"};
// The denominator of Plan/@Scale, which the schema writes "1:\d+" (TP_v07.xsd).
inline constexpr TSchemaRule kPlanScale {R"(^\d+$)", "Plan/@Scale"};

// --- addresses (P_AllSimpleType_v03.xsd) -------------------------------------------------------------

// sFIAS: the identifier of an address object.
inline constexpr TSchemaRule kFias {R"(^[a-fA-F0-9]{8}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{12}$)",
                                    "sFIAS"};
// PostalCodeRFType.
inline constexpr TSchemaRule kPostalCode {R"(^\d{6}$)", "PostalCodeRFType"};

// --- persons and organisations (P_AllSimpleType_v03.xsd) ---------------------------------------------

// sNameNew: names of organisations.
inline constexpr TSchemaRule kName {R"(^( ?[0-9A-zА-яЁё&'"!№;%:?*()+/,.~@#$=|«»{}-])+$)", "sNameNew"};
// EmailAddressType.
inline constexpr TSchemaRule kEmail {R"(^[0-9a-zA-Z_.\-]{2,50}[@]{1}[0-9a-zA-Z_./-]{2,50}[.]{1}[a-zA-Z]{2,5}$)",
                                     "EmailAddressType"};
// SNILSType.
inline constexpr TSchemaRule kSnils {R"(^\d{11}$)", "SNILSType"};
// LegalPersonINNType.
inline constexpr TSchemaRule kLegalInn {R"(^\d{10}$)", "LegalPersonINNType"};
// OGRNCompanyType.
inline constexpr TSchemaRule kOgrn {R"(^[125]{1}\d{12}$)", "OGRNCompanyType"};
// OGRNSoleProprietorType.
inline constexpr TSchemaRule kOgrnip {R"(^[3]{1}\d{14}$)", "OGRNSoleProprietorType"};

// --- geometry (P_AllSimpleType_v03.xsd, _Spatial_v11.xsd) ---------------------------------------------

// sSk_Code: the pattern \d{2}\.\d{1,2} with at most four characters, which leaves two digits, a
// point and one digit ("77.1"; "77.12" is five characters and is refused).
inline constexpr TSchemaRule kCsCode {R"(^\d{2}\.\d$)", "sSk_Code"};

// The checks below run once per point of a contour: plain scans of ASCII digits rather than patterns.

// p22 (NumGeopoint, NumberMark, NumberPoint): a positive integer of at most 22 digits, written
// without leading zeros.
bool IsPositiveInteger22(std::string_view text);
// d38_2 (R, the radius of a circle): digits, optionally a point and at most two fraction digits.
bool IsRadius(std::string_view text);
// dPos20_2 (Distance of a car-parking space's location): digits, a point and two fraction digits.
bool IsDistance(std::string_view text);
// d20_2 (DeltaGeopoint): what the check of a point's error accepts, somewhere a digit, a point and
// two digits (the value is the map's number rounded to 0.01).
bool HasHundredths(std::string_view text);

} // namespace vardel::tpxml
