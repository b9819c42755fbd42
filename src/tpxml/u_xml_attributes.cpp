/*
 * Builds the attribute sections of an export's XML from the project database: cadastral regions,
 * blocks and numbers, addresses, areas and key parameters, walls, floors, plans and positions,
 * cultural heritage and composite parts. Cadastral regions come from a map table queried through
 * ex.MI() instead. Each Write function takes the TTPExport, a parent node and either an object key
 * or the current dataset row. It reads child rows through Rows and appends elements in a fixed
 * order. Values are validated through ex.Check and CheckCode, and code after an ex.Fail call
 * usually still builds the element. Decimals go through RoundField, and plan files flow through
 * WritePlanImages into the export's applied-file registry.
 */
#include "tpxml/u_xml_attributes.h"
#include "tpxml/u_planimages.h"

#include "common/u_maptables.h"
#include "common/u_messages.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"
#include "tpxml/u_kinds.h"
#include "tpxml/u_xml_codelists.h"
#include "tpxml/u_xml_general.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace vardel::tpxml {

namespace {

// Treats a missing value and the few literal zero spellings as "not given". RoundField output for
// zero at one decimal is "0.0", which matches; "0.000" or "-0" would not.
bool IsZeroText(const std::string& text)
{
    return text.empty() || text == "0" || text == "0.0" || text == "0.00";
}

// Rounds the decimal digits of `text` (an optional "-", digits, an optional fraction) half away
// from zero.
std::string RoundDecimalText(std::string text, int decimals)
{
    // The sign is stripped first so the digit arithmetic below works on the magnitude only; that
    // is what makes the rounding go away from zero for negatives too.
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.erase(0, 1);
    }
    std::string whole = text;
    std::string fraction;
    if (const auto dot = text.find('.'); dot != std::string::npos) {
        whole = text.substr(0, dot);
        fraction = text.substr(dot + 1);
    }
    // Input like ".5" has no whole part; "0" keeps digits non-empty so the carry loop and the
    // final substr stay in range.
    if (whole.empty()) whole = "0";
    // Only the first dropped digit decides rounding. Example: "9.96" at 1 decimal gives whole "9",
    // fraction "96", and fraction[1] is '6', so up is true.
    const bool up = fraction.size() > static_cast<size_t>(decimals) && fraction[decimals] >= '5';
    // Pads with zeros or truncates to exactly `decimals` digits, so the last `decimals` characters
    // of digits are always the fraction.
    fraction.resize(decimals, '0');
    std::string digits = whole + fraction;
    // The carry runs right to left over whole and fraction together. For "9.96" digits is "99";
    // both become '0', i reaches -1, and a leading '1' gives "100", which splits into "10.0".
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i];
    }
    // For decimals 0 the whole digit string is the result; "2.5" becomes digits "3" and out "3".
    std::string out = digits.substr(0, digits.size() - decimals);
    if (decimals > 0) out += "." + digits.substr(digits.size() - decimals);
    // The minus is put back only if some digit is non-zero, so "-0.04" at 1 decimal yields "0.0"
    // rather than "-0.0".
    if (negative && digits.find_first_not_of('0') != std::string::npos) out.insert(out.begin(), '-');
    return out;
}

// Opens a query with exactly one named parameter bound to an integer key; every child-table lookup
// in this file goes through it.
db::TDataset Rows(TTPExport& ex, const std::string& sql, const std::string& param, std::int64_t key)
{
    return db::TDataset(ex.Prj(), sql, {{param, db::TValue(key)}});
}

} // namespace

// Returns an empty string for NaN or infinity, which callers and IsZeroText treat as "not given".
std::string RoundText(double value, int decimals)
{
    if (!std::isfinite(value)) return {};
    char buffer[64];
    // Fixed format with no precision writes the shortest decimal text that reads back to the same
    // double, so 2.25 becomes "2.25" and rounds to "2.3". Rounding the binary value directly could
    // fall just below the half.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // Very large magnitudes do not fit in 64 characters in fixed notation; to_chars then reports
    // value_too_large and the result is empty.
    if (ec != std::errc()) return {};
    return RoundDecimalText(std::string(buffer, end), decimals);
}

std::string RoundField(const db::TField& field, int decimals)
{
    // Null or whitespace-only fields give an empty string instead of the 0 that AsFloat might
    // return, so absent values stay distinguishable from real zeros.
    if (field.IsNull() || os::Trim(field.AsString()).empty()) return {};
    return RoundText(field.AsFloat(), decimals);
}

// Gives 0 for null or unparseable text. Callers use a key of 0 or below as "no linked row".
std::int64_t KeyOf(const db::TField& field)
{
    if (field.IsNull()) return 0;
    return os::ParseNumber<std::int64_t>(os::Trim(field.AsString())).value_or(0);
}

// Reads distinct non-empty regions of map objects whose contour kind is formed, existing or
// deleted. With ownerNumber > 0 the objects are also restricted to that owner number.
void WriteCadastralRegions(TTPExport& ex, xml::TNode node, std::int64_t ownerNumber)
{
    TMapInfo& mi = ex.MI();
    const std::string alias = "q_con";
    const std::string formed = KindName(kContourKinds, TContourKind::ckFormed);
    const std::string existing = KindName(kContourKinds, TContourKind::ckExisting);
    const std::string deleted = KindName(kContourKinds, TContourKind::ckDeleted);
    if (ownerNumber > 0)
        mi.Exec(
            "Select Регион From %s Where Номер_ОН=%d and Тип_контура in(\"%q\", \"%q\", \"%q\") and Len(Регион) > 0 "
            "Group By Регион Order By Регион Into %s NoSelect",
            {std::string(kMapObjects), ownerNumber, formed, existing, deleted, alias});
    else
        mi.Exec(
            "Select Регион From %s Where  Тип_контура in(\"%q\", \"%q\", \"%q\") and Len(Регион) > 0 Group By Регион "
            "Order By Регион Into %s NoSelect",
            {std::string(kMapObjects), formed, existing, deleted, alias});
    // A failed query writes nothing and leaves no temporary table to close.
    if (!mi.IsSuccess) return;
    std::vector<std::string> regions;
    // All regions are collected and the temporary query table closed before any checking or XML
    // writing.
    mi.Fetch(alias, fdFirst);
    while (!mi.EOT(alias)) {
        regions.push_back(std::string(os::Trim(mi.Eval("%s.Регион", {alias}).AsString)));
        mi.Fetch(alias, fdNext);
    }
    mi.CloseTable(alias, ctRollback);
    // The CadastralRegions list is written only when two or more regions are found; a single
    // region or none produces no element.
    if (regions.size() <= 1) return;
    xml::TNode list = AddNode(node, "CadastralRegions");
    for (const auto& region : regions) {
        ex.Check(region, kCadastralRegion, "Неправильный кадастровый округ: \"%s\".");
        AddText(list, "CadastralRegion", region);
    }
}

// With `all`, every block row goes into a CadastralBlocks wrapper. Without it, only the first
// block by Nn, ID is written directly under node. `allowNull` switches to the pattern that accepts
// the null form of a block.
void WriteCadastralBlocks(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool all, bool required, bool allowNull)
{
    db::TDataset q = Rows(ex, "Select * From OKSBlocks Where OKS_ID = :OKS_ID Order By Nn, ID", "OKS_ID", oksId);
    // Here a missing block clears CheckOK and shows an information message instead of calling
    // ex.Fail; no element is written either way.
    if (q.IsEmpty()) {
        if (required) {
            ex.CheckOK = false;
            ShowMessage(ex.Owner(), "Не указаны квартал (кварталы), в пределах которого (которых) расположен объект.",
                        kCaptionInfo);
        }
        return;
    }
    xml::TNode parent = all ? AddNode(node, "CadastralBlocks") : node;
    for (q.First(); !q.Eof(); q.Next()) {
        const std::string block = FieldText(q, "Cadastral_Block");
        ex.Check(block, allowNull ? kCadastralBlockNull : kCadastralBlock, "Неправильный кадастровый квартал: \"%s\".");
        AddText(parent, "CadastralBlock", block);
        if (!all) break;
    }
}

void WriteOldNumbers(TTPExport& ex, xml::TNode node, const std::string& table, const std::string& keyField,
                     std::int64_t key)
{
    // `table` and `keyField` are the program's own names, never user input.
    db::TDataset q = Rows(ex, "Select * From " + table + " Where " + keyField + " = :K Order By Nn, ID", "K", key);
    // No rows means no OldNumbers element at all. Each row becomes one OldNumber with Type and
    // Number always set, and Organ and Date only when present.
    if (q.IsEmpty()) return;
    xml::TNode list = AddNode(node, "OldNumbers");
    for (q.First(); !q.Eof(); q.Next()) {
        xml::TNode item = AddNode(list, "OldNumber");
        const std::string kind = FieldText(q, "Kind");
        CheckCode(ex, "dOldNumber", kind, "вид ранее присвоенного номера");
        item.SetAttribute("Type", kind);
        const std::string number = Cleaned(q.FieldByName("Number"));
        // The failure is reported, but the empty Number attribute is still written so the element
        // keeps its shape.
        if (number.empty()) ex.Fail("Не указан номер ранее присвоенного номерв.");
        item.SetAttribute("Number", number);
        const std::string organ = FieldText(q, "Organ");
        if (!organ.empty()) item.SetAttribute("Organ", organ);
        const std::string date = IsoDate(q.FieldByName("Number_Date"));
        if (!date.empty()) item.SetAttribute("Date", date);
    }
}

// Each OKSParcels row becomes one CadastralNumber under ParentCadastralNumbers, ordered by Nn, ID;
// without rows nothing is written.
void WriteParentParcels(TTPExport& ex, xml::TNode node, std::int64_t oksId)
{
    db::TDataset q = Rows(ex, "Select * From OKSParcels Where OKS_ID = :OKS_ID Order By Nn, ID", "OKS_ID", oksId);
    if (q.IsEmpty()) return;
    xml::TNode list = AddNode(node, "ParentCadastralNumbers");
    for (q.First(); !q.Eof(); q.Next()) {
        const std::string number = FieldText(q, "Cadastral_Number");
        ex.Check(number, kCadastralNumber, "Неправильный кадастровый номер участка \"%s\".");
        AddText(list, "CadastralNumber", number);
    }
}

void WritePrevNumbers(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool allowNull)
{
    db::TDataset q = Rows(ex, "Select * From OKSPrevNumbers Where OKS_ID = :OKS_ID Order By Nn, ID", "OKS_ID", oksId);
    xml::TNode list;
    for (q.First(); !q.Eof(); q.Next()) {
        const std::string number = Cleaned(q.FieldByName("Cadastral_Number"));
        if (number.empty()) continue;
        // The wrapper is created lazily on the first non-blank number, so a table holding only
        // blank rows yields no empty PrevCadastralNumbers element.
        if (!list) list = AddNode(node, "PrevCadastralNumbers");
        ex.Check(number, allowNull ? kCadastralNumberNull : kCadastralNumber,
                 "Неправильный кадастровый номер объектов недвижимости: \"%s\".");
        AddText(list, "CadastralNumber", number);
    }
}

void WriteMethod(TTPExport& ex, xml::TNode node, db::TDataset& row)
{
    const db::TField& method = row.FieldByName("Method");
    // Null, zero or negative methods mean "not set" and produce no element.
    if (method.IsNull() || method.AsInteger() <= 0) return;
    const std::string code = std::to_string(method.AsInteger());
    CheckCode(ex, "dMethodFormation", code, "способ образования объекта");
    AddText(node, "Method", code);
}

// Writes the Assignation block of a premises. Code "206002000000" takes the type/special-type
// branch; any other code may only get an AuxiliaryFlat or TotalAssets flag.
void WriteAssignationFlat(TTPExport& ex, xml::TNode node, db::TDataset& row, bool required)
{
    const std::string code = FieldText(row, "Ass_Flat");
    if (code.empty()) {
        if (required) ex.Fail("Не указано назначение помещения.");
        return;
    }
    xml::TNode assignation = AddNode(node, "Assignation");
    CheckCode(ex, "dAssFlat", code, "назначение помещения");
    AddText(assignation, "AssignationCode", code);
    if (code != "206002000000") {
        const db::TField& assets = row.FieldByName("Ass_FlatAssets");
        // Ass_FlatAssets 1 and 2 select the two flags; any other value, or null, adds neither.
        const std::int64_t kind = assets.IsNull() ? 0 : assets.AsInteger();
        if (kind == 1) AddText(assignation, "AuxiliaryFlat", "true");
        if (kind == 2) AddText(assignation, "TotalAssets", "true");
        return;
    }
    const std::string type = FieldText(row, "Ass_FlatType");
    // Ass_FlatType is split by position: the first ten characters plus "00" form AssignationType,
    // and characters 11–12 form SpecialType. Example: a 12-character value "xxxxxxxxxxYY" gives
    // "xxxxxxxxxx00" and "YY".
    const std::string head = type.substr(0, std::min<size_t>(type.size(), 10));
    const std::string special = type.size() > 10 ? type.substr(10, 2) : std::string();
    // Values of ten characters or fewer have no special part, and then no type is written at all.
    if (head.empty() || special.empty()) return;
    CheckCode(ex, "dAssFlatType", head + "00", "вид жилого помещения");
    AddText(assignation, "AssignationType", head + "00");
    // A special part of "00" means no special type; only AssignationType is written.
    if (special == "00") return;
    CheckCode(ex, "dSpecialTypeFlat", special, "специальный вид жилого помещения");
    AddText(assignation, "SpecialType", special);
}

// Rows are ordered by Wall so Material elements come out sorted by wall code.
void WriteElementsConstruct(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool required)
{
    db::TDataset q = Rows(ex, "Select * From OKSWalls Where OKS_ID = :OKS_ID Order By Wall, ID", "OKS_ID", oksId);
    // When walls are required but missing, an empty ElementsConstruct element is still added after
    // the failure.
    if (q.IsEmpty()) {
        if (required) {
            ex.Fail("Материал стен не указан.");
            AddNode(node, "ElementsConstruct");
        }
        return;
    }
    xml::TNode elements = AddNode(node, "ElementsConstruct");
    // The schema allows one DifferentWall, after every Material.
    std::string different;
    bool hasDifferent = false;
    for (q.First(); !q.Eof(); q.Next()) {
        const std::string wall = FieldText(q, "Wall");
        CheckCode(ex, "dWall", wall, "материал стен");
        AddNode(elements, "Material").SetAttribute("Wall", wall);
        // Only the first row with code "061001999000" supplies the DifferentWall text. Later rows
        // with the same code add another Material but do not replace the text.
        if (wall == "061001999000" && !hasDifferent) {
            hasDifferent = true;
            different = FieldText(q, "DifferentWall");
        }
    }
    // DifferentWall is appended after the loop so it follows every Material element.
    if (hasDifferent) AddText(elements, "DifferentWall", different);
}

void WriteExploitationChar(TTPExport& ex, xml::TNode node, db::TDataset& row, bool required)
{
    const std::string built = FieldText(row, "Year_Built");
    const std::string used = FieldText(row, "Year_Used");
    // When both years are missing, non-required data is skipped silently. Required data is
    // reported and still gets an empty ExploitationChar element.
    if (built.empty() && used.empty()) {
        if (!required) return;
        ex.Fail("Эксплуатационные характеристики ОКСа не указаны.");
    }
    xml::TNode item = AddNode(node, "ExploitationChar");
    if (!built.empty()) {
        ex.Check(built, kYear, "Неправильный год завершения строительства: \"%s\".");
        item.SetAttribute("YearBuilt", built);
    }
    // CenturyPeriod is written whenever present, without a pattern check, and independent of the
    // two years.
    const std::string century = FieldText(row, "Century_Period");
    if (!century.empty()) item.SetAttribute("CenturyPeriod", century);
    if (!used.empty()) {
        ex.Check(used, kYear, "Неправильный год ввода в эксплуатацию: \"%s\".");
        item.SetAttribute("YearUsed", used);
    }
}

void WriteFloors(TTPExport& ex, xml::TNode node, db::TDataset& row, bool required)
{
    const std::string levels = FieldText(row, "Levels");
    // A required but missing level count is reported, and Floors is still written with an empty
    // Floors attribute.
    if (levels.empty()) {
        if (!required) return;
        ex.Fail("Количество этажей не указано.");
    }
    xml::TNode floors = AddNode(node, "Floors");
    floors.SetAttribute("Floors", levels);
    const std::string underground = FieldText(row, "Levels_ug");
    if (!underground.empty()) floors.SetAttribute("UndergroundFloors", underground);
}

// Takes already-rounded text. A zero or empty value counts as missing: it is skipped when
// optional, and reported then written as-is when required.
void WriteArea(TTPExport& ex, xml::TNode node, const std::string& value, const std::string& inaccuracy, bool required)
{
    if (IsZeroText(value)) {
        if (!required) return;
        ex.Fail("Площадь не указана.");
    }
    xml::TNode area = AddNode(node, "Area");
    ex.Check(value, kPositiveDecimal1, "Неправильное значение площади: \"%s\".");
    AddText(area, "Area", value);
    // A zero inaccuracy is treated as not given, so "0.0" never appears as Inaccuracy.
    if (!IsZeroText(inaccuracy)) {
        ex.Check(inaccuracy, kDecimal1, "Неправильное значение погрешности определения площади: \"%s\".");
        AddText(area, "Inaccuracy", inaccuracy);
    }
}

void WriteObjectArea(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool required)
{
    // Only parameters of key type '05' are read here, from the row the dataset sits on after
    // opening. With no such row, value and inaccuracy stay empty and WriteArea decides by
    // `required`.
    db::TDataset q = Rows(ex, "Select * From OKSKeyParameters Where OKS_ID = :OKS_ID and KeyType = '05' Order By ID",
                          "OKS_ID", oksId);
    std::string value, inaccuracy;
    if (!q.IsEmpty()) {
        value = RoundField(q.FieldByName("KeyValue"), 1);
        inaccuracy = RoundField(q.FieldByName("KeyInaccuracy"), 1);
    }
    WriteArea(ex, node, value, inaccuracy, required);
}

// Each OKSKeyParameters row becomes one KeyParameter with Type and Value rounded to one decimal.
// Inaccuracy is added only when withInaccuracy is set and the rounded value is non-zero.
void WriteKeyParameters(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool withInaccuracy, bool required)
{
    db::TDataset q = Rows(ex, "Select * From OKSKeyParameters Where OKS_ID = :OKS_ID Order By ID", "OKS_ID", oksId);
    if (q.IsEmpty()) {
        if (required) {
            ex.Fail("Основной параметр не указан.");
            // As with walls, a required but missing list is reported and an empty KeyParameters
            // element is still added.
            AddNode(node, "KeyParameters");
        }
        return;
    }
    xml::TNode list = AddNode(node, "KeyParameters");
    for (q.First(); !q.Eof(); q.Next()) {
        xml::TNode item = AddNode(list, "KeyParameter");
        const std::string type = FieldText(q, "KeyType");
        CheckCode(ex, "dTypeParameter", type, "тип основной характеристики");
        item.SetAttribute("Type", type);
        const std::string value = RoundField(q.FieldByName("KeyValue"), 1);
        ex.Check(value, kPositiveDecimal1, "Неправильное значение основного параметра: \"%s\".");
        item.SetAttribute("Value", value);
        // The value check above still runs for every row; withInaccuracy only controls the
        // optional third attribute.
        if (!withInaccuracy) continue;
        const std::string inaccuracy = RoundField(q.FieldByName("KeyInaccuracy"), 1);
        if (IsZeroText(inaccuracy)) continue;
        ex.Check(inaccuracy, kDecimal1, "Неправильное погрешность основного параметра: \"%s\".");
        item.SetAttribute("Inaccuracy", inaccuracy);
    }
}

// `label` only enters the missing-address message. `kind` decides whether NumberRoom (premises) or
// WaterObjectName (construction) may be written.
void WriteAddress(TTPExport& ex, xml::TNode node, std::int64_t locationId, const std::string& label, TAddressKind kind,
                  const std::string& waterObject, bool required)
{
    // A missing location is reported when required, and execution continues into the lookup, so an
    // Address element is still built from whatever the query returns.
    if (locationId <= 0) {
        if (!required) return;
        ex.Fail("Адрес (описание местоположения) " + label + " не указан.");
    }
    db::TDataset q(ex.Prj());
    q.Open("Select ID, Is_Address, RussianFederation, Region, District_Name, District_Type, City_Name, City_Type, "
           "Urban_District_Name, Urban_District_Type, SovietVillage_Name, SovietVillage_Type, Locality_Name, "
           "Locality_Type, Street_Name, Street_Type, Level1_Value, Level1_Type, Level2_Value, Level2_Type, "
           "Level3_Value, Level3_Type, Apartment_Value, Apartment_Type, NumberRoom, Other, Note_Value, Code_FIAS, "
           "Postal_Code, EGR_Date From Locations Where ID = :ID",
           {{"ID", db::TValue(locationId)}});
    const bool empty = q.IsEmpty();
    // Every field read goes through this lambda, so an absent Locations row turns each value into
    // an empty string instead of reading fields of an empty dataset.
    auto value = [&](std::string_view name) { return empty ? std::string() : FieldText(q, name); };

    // Child elements are appended in the sequence of the calls below, so moving a call changes the
    // element order in the output.
    xml::TNode address = AddNode(node, "Address");
    const std::string fias = value("Code_FIAS");
    if (!fias.empty()) {
        ex.Check(fias, kFias,
                 "Неправильный код ФИАС в адресе: \"%s\".");
        AddText(address, "FIAS", fias);
    }
    const std::string postal = value("Postal_Code");
    if (!postal.empty()) {
        ex.Check(postal, kPostalCode, "Неправильный почтовый индекс в адресе: \"%s\".");
        AddText(address, "PostalCode", postal);
    }
    // RussianFederation is always written, even when empty after the failure is reported.
    const std::string federation = value("RussianFederation");
    if (federation.empty()) ex.Fail("Не указана \"Российская Федерация\" в адресе ОКСа.");
    AddText(address, "RussianFederation", federation);
    const std::string region = value("Region");
    // A missing region is reported only when a Locations row exists. With no row, the failure for
    // the missing location has already covered it.
    if (!region.empty())
        CheckCode(ex, "dRegionsRF", region, "код субъекта в адресе");
    else if (!empty)
        ex.Fail("Не указан код субъекта Российской Федерации в адресе.");
    AddText(address, "Region", region);

    // Writes one named address element with Name and Type only when its name field is filled. A
    // name without a type is still written, with an empty Type, and the gap is reported.
    auto named = [&](const char* element, const char* nameField, const char* typeField) {
        const std::string name = value(nameField);
        if (name.empty()) return;
        const std::string type = value(typeField);
        xml::TNode item = AddNode(address, element);
        item.SetAttribute("Name", name);
        item.SetAttribute("Type", type);
        if (type.empty()) ex.Fail("Не указан тип адресного элемента \"" + name + "\".");
    };
    named("District", "District_Name", "District_Type");
    named("City", "City_Name", "City_Type");
    named("UrbanDistrict", "Urban_District_Name", "Urban_District_Type");
    named("SovietVillage", "SovietVillage_Name", "SovietVillage_Type");
    named("Locality", "Locality_Name", "Locality_Type");
    named("Street", "Street_Name", "Street_Type");
    // Same pattern for numbered parts such as buildings and apartments, but attributes are set as
    // Type then Value and the message quotes the value.
    auto level = [&](const char* element, const char* valueField, const char* typeField) {
        const std::string text = value(valueField);
        if (text.empty()) return;
        const std::string type = value(typeField);
        xml::TNode item = AddNode(address, element);
        item.SetAttribute("Type", type);
        item.SetAttribute("Value", text);
        if (type.empty()) ex.Fail("Не указан тип адресного элемента \"" + text + "\".");
    };
    level("Level1", "Level1_Value", "Level1_Type");
    level("Level2", "Level2_Value", "Level2_Type");
    level("Level3", "Level3_Value", "Level3_Type");
    level("Apartment", "Apartment_Value", "Apartment_Type");
    const std::string other = value("Other");
    if (!other.empty()) AddText(address, "Other", other);
    const std::string note = value("Note_Value");
    if (!note.empty()) AddText(address, "Note", note);
    // Room numbers belong only to premises addresses and are ignored for other kinds.
    if (kind == TAddressKind::akPremises) {
        const std::string room = value("NumberRoom");
        if (!room.empty()) AddText(address, "NumberRoom", room);
    }
    if (kind == TAddressKind::akConstruction && !waterObject.empty()) AddText(address, "WaterObjectName", waterObject);
    // AddressOrLocation falls back to "0" when Is_Address is empty or the location row is missing.
    const std::string isAddress = value("Is_Address");
    address.SetAttribute("AddressOrLocation", isAddress.empty() ? "0" : isAddress);
}

void WriteFirstAddress(TTPExport& ex, xml::TNode node, std::int64_t oksId, const std::string& label,
                       TAddressKind kind, bool required)
{
    db::TDataset q = Rows(ex, "Select ID, Location_ID From OKSLocations Where OKS_ID = :OKS_ID Order By Nn, ID",
                          "OKS_ID", oksId);
    // Only the first location by Nn, ID is used. With no row, a key of 0 makes WriteAddress treat
    // the address as missing.
    const std::int64_t location = q.IsEmpty() ? 0 : KeyOf(q.FieldByName("Location_ID"));
    WriteAddress(ex, node, location, label, kind, "", required);
}

// Writes every linked location under one Locations element. `required` is passed on, so a row
// whose Location_ID is empty or zero is reported too.
void WriteLocations(TTPExport& ex, xml::TNode node, std::int64_t oksId, const std::string& label, TAddressKind kind,
                    const std::string& waterObject, bool required)
{
    db::TDataset q = Rows(ex, "Select ID, Location_ID From OKSLocations Where OKS_ID = :OKS_ID Order By Nn, ID",
                          "OKS_ID", oksId);
    if (q.IsEmpty()) {
        if (required) ex.Fail("Не указан адрес (описание местоположения) объекта недвижимости.");
        return;
    }
    xml::TNode locations = AddNode(node, "Locations");
    for (q.First(); !q.Eof(); q.Next())
        WriteAddress(ex, locations, KeyOf(q.FieldByName("Location_ID")), label, kind, waterObject, required);
}

// `premises` selects the flat table keyed by Flat_ID; otherwise the object table keyed by OKS_ID
// is used. `key` must match that choice.
void WritePermittedUses(TTPExport& ex, xml::TNode node, bool premises, std::int64_t key)
{
    db::TDataset q =
        premises ? Rows(ex, "Select * From FlatObjectPermittedUses Where Flat_ID=:Flat_ID Order By ID", "Flat_ID", key)
                 : Rows(ex, "Select * From OKSObjectPermittedUses Where OKS_ID=:OKS_ID Order By ID", "OKS_ID", key);
    // The list starts empty and is created on the first non-blank use, so blank rows alone give no
    // ObjectPermittedUses element.
    xml::TNode list;
    for (q.First(); !q.Eof(); q.Next()) {
        const std::string use = Cleaned(q.FieldByName("ObjectPermittedUse"));
        if (use.empty()) continue;
        if (!list) list = AddNode(node, "ObjectPermittedUses");
        AddText(list, "ObjectPermittedUse", use);
    }
}

namespace {

// Writes one Plan element per attached file of the position's plan that exists in the project
// folder. It returns how many were written, so callers can drop an empty Plans wrapper.
int WriteScannedPlanImages(TTPExport& ex, xml::TNode plans, db::TDataset& position, bool withLevel)
{
    const std::int64_t planId = KeyOf(position.FieldByName("Plan_ID"));
    db::TDataset files =
        Rows(ex, "Select * From PlansAppliedFiles Where Plan_ID=:Plan_ID Order By Nn, ID", "Plan_ID", planId);
    const fs::path projectFolder = ex.Prj().FileName().parent_path();
    int written = 0;
    for (files.First(); !files.Eof(); files.Next()) {
        // The stored name is cut after the last '/' or '\'. With no separator, npos + 1 wraps to 0
        // and the whole name is kept, so "a.pdf" and "plans\a.pdf" both give "a.pdf".
        const std::string stored = FieldText(files, "FileName");
        // the file lies in the project folder under its own name; the package takes a portable one
        const fs::path own = fs::u8path(stored.substr(stored.find_last_of("/\\") + 1));
        // The non-throwing is_regular_file overload is used, so an unreadable path counts as "not
        // found" instead of raising.
        std::error_code ec;
        const fs::path source = projectFolder / own;
        const std::string bare = os::PortableFileName(stored);
        // Names that reduce to ".", ".." or an empty portable name are rejected along with missing
        // files. Each rejected file gets an information message and is skipped without a Plan
        // element.
        if (bare.empty() || own == "." || own == ".." || !fs::is_regular_file(source, ec)) {
            ShowMessage(ex.Owner(),
                        "Прикрепленный файл " + stored + " не найден в папке проекта \"" +
                            (projectFolder / "").string() + "\".",
                        kCaptionInfo);
            continue;
        }
        // a file several plans share is copied once
        const std::string name =
            ex.ReserveApplied(bare, "plan file " + own.string(), "прикрепленного файла плана " + InQuotes(stored));
        // ReserveApplied maps the same file to the same package name, so AppliedWritten stops a
        // second copy when several plans share one file.
        if (!ex.AppliedWritten(name)) ex.CopyApplied(name, source);
        xml::TNode plan = AddNode(plans, "Plan");
        plan.SetAttribute("Name", ex.AppliedRef(name));
        const std::string scale = FieldText(files, "Scale");
        ex.Check(scale, kPlanScale, "Неправильный масштаб плана: \"%s\".");
        // The stored scale is the denominator only; the attribute gets the "1:" prefix, so a
        // stored "200" becomes "1:200".
        plan.SetAttribute("Scale", "1:" + scale);
        if (withLevel) {
            const std::string number = FieldText(position, "Level_Number");
            const std::string type = FieldText(position, "Level_Kind");
            if (!number.empty()) plan.SetAttribute("Number", number);
            // Type is set only when the code passes CheckCode; an invalid storey type is left off
            // rather than written.
            if (!type.empty() && CheckCode(ex, "dTypeStorey", type, "тип этажа")) plan.SetAttribute("Type", type);
        }
        ++written;
    }
    return written;
}

} // namespace

// A non-null, non-zero Kind means the plan is a set of attached files; null or 0 takes the other
// image path through WriteWindowPlanImages.
int WritePlanImages(TTPExport& ex, xml::TNode plans, db::TDataset& position, bool withLevel)
{
    const db::TField& kind = position.FieldByName("Kind");
    if (!kind.IsNull() && kind.AsInteger() != 0) return WriteScannedPlanImages(ex, plans, position, withLevel);
    return WriteWindowPlanImages(ex, plans, PlanPositionOf(position), withLevel);
}

namespace {

// All three owners select the same columns, so WritePlanImages and WritePositionInObject can read
// any result alike. Only the object query uses a left join, which keeps positions whose plan row
// is missing.
db::TDataset Positions(TTPExport& ex, TPositionOwner owner, std::int64_t key)
{
    const char* columns = "Select o.ID, o.Nn, NumberOnPlan, Plan_ID, Description, Kind, Level_Number, Level_Kind, "
                          "Level_Name, Doorway From ";
    switch (owner) {
    case TPositionOwner::poObject:
        return Rows(ex,
                    std::string(columns) + "OKSPositionInObject o Left Join Plans p On o.Plan_ID = p.ID "
                                           "Where OKS_ID=:OKS_ID Order By o.Nn, o.ID",
                    "OKS_ID", key);
    case TPositionOwner::poPremises:
        return Rows(ex,
                    std::string(columns) + "FlatsPositionInObject o Inner Join Plans p On o.Plan_ID = p.ID "
                                           "Where Flat_ID=:Flat_ID Order By o.Nn, o.ID",
                    "Flat_ID", key);
    // Parts, and any owner value not listed, fall through to the sub-position query below.
    case TPositionOwner::poPart:
        break;
    }
    return Rows(ex,
                std::string(columns) + "OKSSubPositionInObject o Inner Join Plans p On o.Plan_ID = p.ID "
                                       "Where Sub_ID=:Sub_ID Order By o.Nn, o.ID",
                "Sub_ID", key);
}

// A Plans element under `parent` holding the plans of the position row; left out when empty.
void WritePositionPlans(TTPExport& ex, xml::TNode parent, db::TDataset& position, bool withLevel)
{
    // The wrapper must exist before WritePlanImages can append to it; it is removed afterwards
    // when nothing was written.
    xml::TNode plans = AddNode(parent, "Plans");
    if (WritePlanImages(ex, plans, position, withLevel) == 0) plans.Remove();
}

} // namespace

// All positions of the object share one Plans element with level data on each Plan. If no position
// yields a file, the wrapper is removed.
void WriteObjectPlans(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool required)
{
    db::TDataset q = Positions(ex, TPositionOwner::poObject, oksId);
    if (q.IsEmpty()) {
        if (required)
            ex.Fail("Не указаны планы объекта недвижимости (планы всех этажей, при отсутствии этажности - план ОН).");
        return;
    }
    xml::TNode plans = AddNode(node, "Plans");
    int written = 0;
    for (q.First(); !q.Eof(); q.Next()) written += WritePlanImages(ex, plans, q, true);
    if (written == 0) plans.Remove();
}

// Runs the part position query only to test whether it returns rows.
bool PartHasPositions(TTPExport& ex, std::int64_t subId)
{
    return !Positions(ex, TPositionOwner::poPart, subId).IsEmpty();
}

// With carParking, Level elements sit directly under PositionInObject instead of a Levels wrapper,
// and only the first position is written.
void WritePositionInObject(TTPExport& ex, xml::TNode node, TPositionOwner owner, std::int64_t key, bool required,
                           bool carParking)
{
    db::TDataset q = Positions(ex, owner, key);
    if (q.IsEmpty()) {
        if (required) ex.Fail("Не внесены планы этажа для одного из ОКСов, его помещений или частей.");
        return;
    }
    q.First();
    // Levels are left out only for a single row with no level number. Example: one row with
    // Level_Number "" puts Position directly under PositionInObject; one row with "2", or any two
    // rows, gives Level elements.
    const bool withLevels = !(q.RecordCount() < 2 && FieldText(q, "Level_Number").empty());
    xml::TNode position = AddNode(node, "PositionInObject");
    // Without levels the Levels node stays a default TNode and is never used, because `level` then
    // stays `position`.
    xml::TNode levels = withLevels && !carParking ? AddNode(position, "Levels") : xml::TNode();
    for (; !q.Eof(); q.Next()) {
        xml::TNode level = position;
        if (withLevels) {
            // Number and Type are set even when empty, after the gap is reported, so each Level
            // keeps both attributes.
            level = AddNode(carParking ? position : levels, "Level");
            const std::string number = FieldText(q, "Level_Number");
            const std::string type = FieldText(q, "Level_Kind");
            if (number.empty()) ex.Fail("Не указан номер этажа для объекта, имеющего этажность.");
            if (type.empty())
                ex.Fail("Не указан тип этажа для объекта, имеющего этажность.");
            else
                CheckCode(ex, "dTypeStorey", type, "тип этажа");
            level.SetAttribute("Number", number);
            level.SetAttribute("Type", type);
        }
        xml::TNode place = AddNode(level, "Position");
        const std::string numberOnPlan = FieldText(q, "NumberOnPlan");
        if (numberOnPlan.empty()) ex.Fail("Не указан номер на плане.");
        place.SetAttribute("NumberOnPlan", numberOnPlan);
        // Level data already sits on the Level element, so the position's plans are written
        // without it.
        WritePositionPlans(ex, place, q, false);
        // Without levels there is a single position; a car-parking space has one level.
        if (!withLevels || carParking) break;
    }
}

// Writes nothing for a missing key, a missing row or Cultural_Type 0. Type 1 selects
// AssignmentEGROKN, and every other non-zero type selects InclusionEGROKN.
void WriteCulturalHeritage(TTPExport& ex, xml::TNode node, std::int64_t culturalId)
{
    if (culturalId <= 0) return;
    db::TDataset q = Rows(ex, "Select * From Culturals Where ID = :ID", "ID", culturalId);
    if (q.IsEmpty()) return;
    const db::TField& typeField = q.FieldByName("Cultural_Type");
    const std::int64_t type = typeField.IsNull() ? 0 : typeField.AsInteger();
    if (type == 0) return;
    xml::TNode heritage = AddNode(node, "CulturalHeritage");
    // RegNum, ObjCultural and NameCultural are always written, empty after a reported failure, so
    // the element keeps all three children.
    xml::TNode item = AddNode(heritage, type == 1 ? "AssignmentEGROKN" : "InclusionEGROKN");
    const std::string reg = FieldText(q, "RegNumber");
    if (reg.empty()) ex.Fail("Регистрационный номер ОКН не указан.");
    AddText(item, "RegNum", reg);
    const std::string obj = FieldText(q, "Cultural_Obj");
    if (obj.empty())
        ex.Fail("Вид объекта культурного наследия не указан.");
    else
        CheckCode(ex, "dCultural", obj, "вид объекта культурного наследия");
    AddText(item, "ObjCultural", obj);
    const std::string name = FieldText(q, "Cultural_Name");
    if (name.empty()) ex.Fail("Наименование ОКН не указан.");
    AddText(item, "NameCultural", name);
    const std::int64_t document = KeyOf(q.FieldByName("DetailsDocument_ID"));
    // The details document is appended under CulturalHeritage after the register element, not
    // inside it.
    if (document > 0) WriteDocumentByKey(ex, heritage, "DetailsDocument", document);
}

// H1 holds the depth and H2 the height. The element appears when either is filled, and then both
// children are written, an empty one after its failure is reported.
void WriteMaximumDepthHeight(TTPExport& ex, xml::TNode node, db::TDataset& row)
{
    const std::string depth = FieldText(row, "H1");
    const std::string height = FieldText(row, "H2");
    if (depth.empty() && height.empty()) return;
    xml::TNode item = AddNode(node, "MaximumDepthHeight");
    if (depth.empty())
        ex.Fail("Предельная глубина здания не указана.");
    else
        ex.Check(depth, kDepthHeight, "Неправильное значение предельной глубины здания: \"%s\".");
    AddText(item, "Depth", depth);
    if (height.empty())
        ex.Fail("Предельная высота здания не указана.");
    else
        ex.Check(height, kDepthHeight, "Неправильное значение предельной высоты здания: \"%s\".");
    AddText(item, "Height", height);
}

// Each CompositeConstruction row becomes one IncludedObject with its object type, optional name
// and either an Area or a KeyParameters list.
void WriteCompositeConstruction(TTPExport& ex, xml::TNode node, std::int64_t oksId)
{
    db::TDataset q =
        Rows(ex, "Select * From CompositeConstruction Where OKS_ID = :OKS_ID Order By Nn, ID", "OKS_ID", oksId);
    if (q.IsEmpty()) return;
    xml::TNode composite = AddNode(node, "CompositeConstruction");
    for (q.First(); !q.Eof(); q.Next()) {
        // The ObjectType key is resolved through d_OKSTypes to its Realty_ID; an unknown or empty
        // key leaves the type empty and reports it.
        xml::TNode included = AddNode(composite, "IncludedObject");
        db::TDataset type =
            Rows(ex, "Select Realty_ID From d_OKSTypes Where ID = :ID", "ID", KeyOf(q.FieldByName("ObjectType")));
        const std::string realty = type.IsEmpty() ? std::string() : FieldText(type, "Realty_ID");
        if (realty.empty())
            ex.Fail("Не указан вид объекта ОН сложной вещи.");
        else
            ex.Check(realty, kCompositeObjectType, "Неправильный вид объекта ОН сложной вещи: \"%s\".");
        AddText(included, "ObjectType", realty);
        const std::string name = FieldText(q, "ObjectName");
        if (!name.empty()) AddText(included, "Name", name);
        // Parameters of each included object come from a second query keyed by the composite row's
        // own ID.
        db::TDataset pars =
            Rows(ex, "Select * From CompositeConstruction_KeyParameters Where Cc_ID = :Cc_ID Order By ID", "Cc_ID",
                 q.FieldByName("ID").AsInteger());
        if (pars.IsEmpty()) continue;
        pars.First();
        // A sole parameter of key type "05", the same type WriteObjectArea reads, is written as a
        // required Area. Any other set, including two or more rows, becomes a KeyParameters list.
        if (pars.RecordCount() == 1 && FieldText(pars, "KeyType") == "05") {
            WriteArea(ex, included, RoundField(pars.FieldByName("KeyValue"), 1),
                      RoundField(pars.FieldByName("KeyInaccuracy"), 1), true);
            continue;
        }
        xml::TNode list = AddNode(included, "KeyParameters");
        for (; !pars.Eof(); pars.Next()) {
            xml::TNode item = AddNode(list, "KeyParameter");
            const std::string type = FieldText(pars, "KeyType");
            CheckCode(ex, "dTypeParameter", type, "тип основной характеристики");
            item.SetAttribute("Type", type);
            const std::string value = RoundField(pars.FieldByName("KeyValue"), 1);
            ex.Check(value, kPositiveDecimal1, "Неправильное значение основного параметра: \"%s\".");
            item.SetAttribute("Value", value);
            const std::string inaccuracy = RoundField(pars.FieldByName("KeyInaccuracy"), 1);
            // Unlike WriteKeyParameters, inaccuracy here needs no flag: any non-zero rounded value
            // is written.
            if (IsZeroText(inaccuracy)) continue;
            ex.Check(inaccuracy, kDecimal1, "Неправильное погрешность основного параметра: \"%s\".");
            item.SetAttribute("Inaccuracy", inaccuracy);
        }
    }
}

} // namespace vardel::tpxml
