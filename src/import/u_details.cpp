#include "import/u_details.h"

#include "platform/os/Text.h"

#include <charconv>
#include <initializer_list>

namespace vardel {

namespace {

bool In(int code, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (c == code) return true;
    return false;
}

std::string Any(const char* name) { return std::string("*[local-name()=\"") + name + "\"]"; }

std::string Location(const char* tail)
{
    return Any("Location") + "/" + Any("Address") + "/" + Any(tail);
}

std::string Named(const TCodeNamer& namer, const char* table, const char* field, const char* key, const std::string& code)
{
    if (!namer || code.empty()) return {};
    return namer(table, field, key, code);
}

} // namespace

std::string ParcelStateName(const std::string& state)
{
    const std::string text = os::Trim(state);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
    switch (value) {
    case 1: return "Ранее учтенный";
    case 5: return "Временный";
    case 6: return "Учтенный";
    case 7: return "Снят с учета";
    case 8: return "Аннулированный";
    default: return {};
    }
}

std::vector<TDetail> ParcelDetails(const TContentNode& parcel, int code, const TCodeNamer& namer)
{
    const xml::TNode& e = parcel.Element;
    const bool unified = In(code, {401, 501, 601, 701});
    const bool unifiedLand = In(code, {401, 501, 601});
    const auto at = [&](const std::string& path) { return TextAt(e, path); };
    const auto attribute = [&](const char* name) { return e ? e.Attribute(name).value_or("") : std::string(); };

    std::string unifiedLandUse;
    if (In(code, {1, 101})) unifiedLandUse = at("Unified_Land_Unit/Preceding_Land_Unit");
    else if (In(code, {2, 102})) unifiedLandUse = at(Any("ParentCadastralNumbers") + "/" + Any("CadastralNumber"));
    else if (unifiedLand) unifiedLandUse = at(".//common_land_cad_number/cad_number");

    std::string kladr, okato;
    if (unified) {
        kladr = at("address_location/address/address_fias/level_settlement/kladr");
        okato = at("address_location/address/address_fias/level_settlement/okato");
    } else {
        if (In(code, {1, 101})) kladr = at(Location("Code_KLADR"));
        else if (In(code, {2, 102, 201, 202})) kladr = at(Location("KLADR"));
        if (In(code, {1, 101})) okato = at(Location("Code_OKATO"));
        else if (In(code, {2, 102, 201})) okato = at(Location("OKATO"));
    }

    std::string area, inaccuracy, address, reference, category, use, useByDoc, cost;
    if (unified) {
        area = at("params/area/value");
        inaccuracy = at("params/area/inaccuracy");
        address = at("address_location/address/note|address_location/address/readable_address");
        reference = at("address_location/rel_position/ref_point_name");
    } else {
        if (In(code, {1, 2, 101, 102, 201, 202, 301})) area = at(Any("Area") + "/" + Any("Area"));
        if (In(code, {1, 101})) inaccuracy = at(Any("Area") + "/" + Any("Innccuracy"));
        else if (In(code, {2, 102, 201, 202})) inaccuracy = at(Any("Area") + "/" + Any("Inaccuracy"));
        if (In(code, {1, 2, 101, 102, 201, 202})) {
            address = at(Location("Note"));
            reference = at(Any("Location") + "/" + Any("Elaboration") + "/" + Any("ReferenceMark"));
        }
    }
    if (In(code, {1, 101, 301})) category = at("Category/@Category");
    else if (In(code, {2, 102})) category = at(Any("Category"));
    else if (unifiedLand) category = at("params/category/type/code");
    if (unifiedLand) {
        use = at("params/permitted_use/permitted_use_established/land_use/code");
        useByDoc = at("params/permitted_use/permitted_use_established/by_document");
        cost = at("cost/value");
    } else if (!unified) {
        use = at(Any("Utilization") + "/@Kind");
        useByDoc = at(Any("Utilization") + "/@ByDoc");
        cost = at(Any("CadastralCost") + "/@Value");
    }
    const std::string encumbrance = Any("Encumbrances") + "/" + Any("Encumbrance") + "/";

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
    const auto at = [&](const char* name) { return TextAt(point.Element, Any(name)); };
    return {{"Название", os::Trim(point.Label)}, {"Класс", at("PKlass")}, {"X", at("OrdX")}, {"Y", at("OrdY")}};
}

} // namespace vardel
