/*
 * Builds the caption and value boxes of the detail panels for a parcel, a part or a survey control
 * point node. Each value is the text of the first node that an XPath expression finds from the
 * node's element. The document's TExtractFormat row picks the expression: the register families
 * read fixed snake_case paths, while the old family reads fields of its row and namespace-free
 * steps built by Any. Codes of land category, permitted use and encumbrance type are named through
 * the caller's TCodeNamer, and the parcel's State through ParcelStateName.
 */
#include "import/u_details.h"

#include "platform/os/Text.h"

#include <charconv>

namespace vardel {

namespace {

// A step that matches a child by its local name in any namespace; for example, Any("Area") gives
// *[local-name()="Area"].
std::string Any(const char* name) { return std::string("*[local-name()=\"") + name + "\"]"; }

std::string Location(const char* tail)
{
    return Any("Location") + "/" + Any("Address") + "/" + Any(tail);
}

// Gives "" without a lookup when no namer was supplied or the document holds no code, so an absent
// code never reaches a reference table.
std::string Named(const TCodeNamer& namer, const char* table, const char* field, const char* key,
                  const std::string& code)
{
    if (!namer || code.empty()) return {};
    return namer(table, field, key, code);
}

} // namespace

std::string ParcelStateName(const std::string& state)
{
    // The trimmed text must parse as an int; text that does not, and every code other than 1, 5,
    // 6, 7 and 8, gives "", which leaves the status box empty.
    const auto value = os::ParseNumber<int>(os::TrimView(state));
    if (!value) return {};
    switch (*value) {
    case 1: return "Ранее учтенный";
    case 5: return "Временный";
    case 6: return "Учтенный";
    case 7: return "Снят с учета";
    case 8: return "Аннулированный";
    default: return {};
    }
}

std::vector<TDetail> ParcelDetails(const TContentNode& parcel, const TExtractFormat& format, const TCodeNamer& namer)
{
    const xml::TNode& e = parcel.Element;
    const auto at = [&](const std::string& path) { return TextAt(e, path); };
    const auto attribute = [&](const char* name) { return e ? e.Attribute(name).value_or("") : std::string(); };
    // The element `name` below `parent`; "" for a document without it (no name).
    const auto child = [&](const std::string& parent, const char* name) {
        // Some rows leave Kladr, Okato or Inaccuracy as nullptr (the parcel scheme has no Kladr,
        // the passport no Okato), so a null name gives "" and is never appended to the path.
        return name ? at(parent + "/" + Any(name)) : std::string();
    };

    const std::string unifiedLandUse = at(format.UnifiedLandShown);

    std::string kladr, okato;
    // The register families keep both codes under the FIAS settlement level, while the old family
    // names the element per row (KLADR or Code_KLADR).
    if (format.Unified()) {
        kladr = at("address_location/address/address_fias/level_settlement/kladr");
        okato = at("address_location/address/address_fias/level_settlement/okato");
    } else {
        kladr = child(Any("Location") + "/" + Any("Address"), format.Kladr);
        okato = child(Any("Location") + "/" + Any("Address"), format.Okato);
    }

    std::string area, inaccuracy, address, reference, category, use, useByDoc, cost;
    if (format.Unified()) {
        area = at("params/area/value");
        inaccuracy = at("params/area/inaccuracy");
        address = at("address_location/address/note|address_location/address/readable_address");
        reference = at("address_location/rel_position/ref_point_name");
    } else {
        if (format.AreaInParcel) area = at(Any("Area") + "/" + Any("Area"));
        inaccuracy = child(Any("Area"), format.Inaccuracy);
        if (format.LocationAddress) {
            address = at(Location("Note"));
            reference = at(Any("Location") + "/" + Any("Elaboration") + "/" + Any("ReferenceMark"));
        }
    }
    category = at(format.UnifiedLand() ? "params/category/type/code" : format.Category);
    // The unified land family reads permitted use and cost from its register records, and the old
    // family from Utilization and CadastralCost. The construction-object family (efUnified) leaves
    // all three empty. kUtilizationKind is a union, so whichever of @Kind and @Utilization the
    // parcel has is read.
    if (format.UnifiedLand()) {
        use = at("params/permitted_use/permitted_use_established/land_use/code");
        useByDoc = at("params/permitted_use/permitted_use_established/by_document");
        cost = at("cost/value");
    } else if (!format.Unified()) {
        use = at(kUtilizationKind);
        useByDoc = at(Any("Utilization") + "/@ByDoc");
        cost = at(Any("CadastralCost") + "/@Value");
    }
    // Only the first encumbrance is shown, because TextAt takes the first node found; its type and
    // its name share this prefix.
    const std::string encumbrance = Any("Encumbrances") + "/" + Any("Encumbrance") + "/";

    // The boxes keep a fixed count and order, empty values included; the first classifier/document
    // pair is the permitted use and the second is the encumbrance.
    return {
        {"Кадастровый номер", os::Trim(parcel.Label)},
        {"Номер единого землеп.", unifiedLandUse},
        {"Дата постановки на учет", attribute("DateCreated")},
        {"Статус участка", ParcelStateName(attribute("State"))},
        {"Код КЛАДР", kladr},
        {"Код ОКАТО", okato},
        {"Площадь (кв. м.)", area},
        {"±", inaccuracy},
        {"Почтовый адрес", address},
        {"Уточнение местоположения", reference},
        {"Категория земель", Named(namer, "Категории_земель", "Наименование", "Код", category)},
        {"По классификатору", Named(namer, "Виды_использования", "Наименование", "ID", use)},
        {"По документам", useByDoc},
        {"По классификатору", Named(namer, "Виды_обременений", "Наименование", "ID", at(encumbrance + Any("Type")))},
        {"По документам", at(encumbrance + Any("Name"))},
        {"Кадастровая стоимость (руб.)", cost},
    };
}

std::vector<TDetail> PartDetails(const TContentNode& part, const TCodeNamer& namer)
{
    const auto at = [&](const std::string& path) { return TextAt(part.Element, path); };
    return {
        {"Номер", os::Trim(part.Label)},
        {"Площадь (кв. м.)", at(Any("Area") + "/" + Any("Area"))},
        {"По классификатору",
         Named(namer, "Виды_обременений", "Наименование", "ID", at(Any("Encumbrance") + "/" + Any("Type")))},
        {"По документам", at(Any("Encumbrance") + "/" + Any("Name"))},
    };
}

std::vector<TDetail> ControlPointDetails(const TContentNode& point)
{
    // Each value is the text of a direct child of the point element with that local name.
    const auto at = [&](const char* name) { return TextAt(point.Element, Any(name)); };
    return {{"Название", os::Trim(point.Label)}, {"Класс", at("PKlass")}, {"X", at("OrdX")}, {"Y", at("OrdY")}};
}

} // namespace vardel
