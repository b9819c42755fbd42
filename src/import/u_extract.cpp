/*
 * Classifies an opened registry document and reads its header. ExtractCode looks up the root
 * element's name in a table of classes and adds a refinement taken from the document's first
 * Version attribute. KindOf, KindLabel and RefusalMessage turn that code into what the viewer
 * shows, or into the reason it refuses the document. ReadHeader evaluates the header paths of a
 * format row from the root. XPathLiteral and FilteredPath build the expression that narrows the
 * parcels.
 */
#include "import/u_extract.h"

#include "platform/os/Text.h"
#include "platform/xml/Document.h"

#include <charconv>
#include <map>
#include <optional>
#include <string>

namespace vardel {

namespace {

// How a root class is refined: with a Version attribute (by its value) and without one.
struct TRootClass {
    int Class;
    int (*WithVersion)(int version);
    int WithoutVersion;
};

// For parcel extracts, versions 5 and 6 give 1 and version 7 gives 2, so a KVZU with Version 7
// gets 0 + 2 = 2. Every other version gives 0, which is kOutdatedExtract.
int ExtractVersion(int v) { return v == 5 || v == 6 ? 1 : v == 7 ? 2 : 0; }
int PlanVersion(int v) { return v == 8 ? 1 : 0; }
int AnyVersionOne(int) { return 1; }
int SchemaVersion(int v) { return v == 1 ? 1 : 0; }
int AnyVersionZero(int) { return 0; }

const std::map<std::string, TRootClass>& Roots()
{
    // The lambda runs once, on the first call; every later call returns the same map.
    static const std::map<std::string, TRootClass> roots = [] {
        std::map<std::string, TRootClass> map;
        for (const char* name : {"Region_Cadastr_Vidimus_KP", "Region_Cadastr_Vidimus_KV", "KPZU", "KVZU"})
            map[name] = {0, ExtractVersion, 2};
        for (const char* name : {"Region_Cadastr", "KPT"}) map[name] = {100, PlanVersion, 2};
        for (const char* name : {"KVOKS", "KPOKS"}) map[name] = {200, AnyVersionOne, 2};
        map["SchemaParcels"] = {300, SchemaVersion, 2};
        // The register roots reach their x01 code only without a Version attribute; with one they
        // give x00, such as 400, which kExtractCodes does not hold.
        map["extract_base_params_land"] = {400, AnyVersionZero, 1};
        map["extract_about_property_land"] = {500, AnyVersionZero, 1};
        map["extract_cadastral_plan_territory"] = {600, AnyVersionZero, 1};
        for (const char* name : {"extract_base_params_build", "extract_about_property_build",
                                 "extract_base_params_construction", "extract_about_property_construction",
                                 "extract_base_params_under_construction", "extract_about_property_under_construction",
                                 "extract_about_property_unified_real_estate_complex"})
            map[name] = {700, AnyVersionZero, 1};
        map["KVZone"] = {1000, AnyVersionZero, 1};
        map["extract_about_zone"] = {1100, AnyVersionZero, 1};
        map["KVBound"] = {1200, AnyVersionZero, 1};
        map["extract_about_boundary"] = {1300, AnyVersionZero, 1};
        return map;
    }();
    return roots;
}

std::optional<int> Version(const xml::TDocument& document)
{
    // The first Version attribute anywhere in the document, in document order, decides, even when
    // it is not on the root.
    const xml::TNode attribute = document.SelectSingleNode("//@Version");
    if (!attribute) return std::nullopt;
    const auto value = os::ParseNumber<long long>(os::Trim(attribute.Text()));
    if (!value) return std::nullopt;
    // Reduced into 0..255 with negatives wrapped: 263 gives 7, and -1 gives (-1 + 256) % 256 =
    // 255.
    return static_cast<int>(((*value % 256) + 256) % 256);
}

} // namespace

int ExtractCode(const xml::TDocument& document)
{
    const xml::TNode root = document.Root();
    if (!root) return -1;
    const auto it = Roots().find(root.Name());
    if (it == Roots().end()) return -1;
    const TRootClass& rootClass = it->second;
    const auto version = Version(document);
    // Region_Cadastr with Version 8 gives 100 + 1 = 101; without a Version it gives 100 + 2 = 102.
    return rootClass.Class + (version ? rootClass.WithVersion(*version) : rootClass.WithoutVersion);
}

TExtractKind KindOf(int code)
{
    // The parcel extracts and plans of territory of the versions before these are read by the
    // import of old documents.
    if (code == kOutdatedExtract) return TExtractKind::ekOutdatedExtract;
    if (code == kOutdatedPlan) return TExtractKind::ekOutdatedPlan;
    return ExtractCodeOf(code) ? TExtractKind::ekAccepted : TExtractKind::ekUnknown;
}

std::string KindLabel(int code)
{
    const auto accepted = ExtractCodeOf(code);
    return accepted ? std::string("Тип файла:  ") + ExtractName(*accepted) : std::string();
}

std::string RefusalMessage(TExtractKind kind)
{
    const char* menu = "Тармос - Импорт - Импорт КВ и КПТ (старые)";
    switch (kind) {
    case TExtractKind::ekOutdatedExtract:
        return std::string("Выбранная выписка является устаревшей.\rДля ее импорта воспользуйтесь инструментом:\r\r") +
               menu;
    case TExtractKind::ekOutdatedPlan:
        return std::string("Выбранный КПТ является устаревшим.\rДля его импорта воспользуйтесь инструментом:\r\r") +
               menu;
    case TExtractKind::ekUnknown: return "Выбранный неизвестный тип файла.";
    case TExtractKind::ekAccepted: break;
    }
    return {};
}

TExtractHeader ReadHeader(const xml::TDocument& document, const TExtractFormat& format)
{
    const auto text = [&](const char* path) {
        // An empty path (all of kNoHeader, or the coordinate system of the zone and boundary
        // register extracts) gives "" without a query, as does a document without a root.
        if (!*path || !document.Root()) return std::string();
        const xml::TNode node = document.Root().SelectSingleNode(path);
        return node ? node.Text() : std::string();
    };
    return {text(format.Header.Number), text(format.Header.Date), text(format.Header.Organization),
            text(format.Header.CoordSystem)};
}

std::string XPathLiteral(const std::string& text)
{
    // An XPath 1.0 literal has no escape, so the text is wrapped in whichever quote it lacks; only
    // text holding both kinds needs concat.
    if (text.find('"') == std::string::npos) return "\"" + text + "\"";
    if (text.find('\'') == std::string::npos) return "'" + text + "'";
    // For a"b'c the loop emits "a", then '"', then "b'c", giving concat("a",'"',"b'c"). Text with
    // both kinds always yields at least the two arguments concat requires. Every piece ends in a
    // comma, and the last comma becomes the closing parenthesis.
    std::string parts = "concat(";
    size_t start = 0;
    while (start < text.size()) {
        const size_t quote = text.find('"', start);
        if (quote == std::string::npos) {
            parts += "\"" + text.substr(start) + "\",";
            break;
        }
        if (quote > start) parts += "\"" + text.substr(start, quote - start) + "\",";
        parts += "'\"',";
        start = quote + 1;
    }
    parts.back() = ')';
    return parts;
}

std::string FilteredPath(const std::string& path, const std::string& filter)
{
    if (filter.empty()) return path;
    // These are the from and to arguments of translate. Each lower-case Latin or Cyrillic letter
    // maps to the upper-case letter at the same position, so both lists must keep the same length
    // and order.
    static const std::string kFold =
        ",\"abcdefghijklmnopqrstuvwxyzёйцукенгшщзхъфывапролджэячсмитьбю\", "
        "\"ABCDEFGHIJKLMNOPQRSTUVWXYZЁЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ\")";
    // The filter is upper-cased and the document text is translated to upper case, so case is
    // ignored; the literal keeps any quotes in the filter from ending the expression.
    const std::string wanted = XPathLiteral(os::UpperCase(filter));
    // descendant-or-self::* converts to the string value of its first node, which is the element
    // itself, and that value holds all the text below it.
    const std::string byText = "[contains(translate(descendant-or-self::*" + kFold + "," + wanted + ")]";
    const std::string byAttribute = "[count(descendant-or-self::*[translate(@*" + kFold + "=" + wanted +
                                    "]|descendant-or-self::*[contains(translate(@*" + kFold + "," + wanted + ")])>0]";
    // The union of two predicated copies of the path holds an element that matches both predicates
    // only once.
    return path + byText + "|" + path + byAttribute;
}

} // namespace vardel
