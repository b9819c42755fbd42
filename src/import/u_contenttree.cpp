#include "import/u_contenttree.h"

#include "import/u_extract.h"
#include "platform/xml/Document.h"

#include <initializer_list>

namespace vardel {

namespace {

bool In(int code, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (c == code) return true;
    return false;
}

// `*[local-name()="name"]`: an element of that name in whatever namespace.
std::string Any(const char* name) { return std::string("*[local-name()=\"") + name + "\"]"; }

TContentNode Node(std::string label, const xml::TNode& element, bool hasGeometry)
{
    TContentNode node;
    node.Label = std::move(label);
    node.Element = element;
    node.HasGeometry = hasGeometry;
    return node;
}

bool Exists(const xml::TNode& context, const std::string& path) { return static_cast<bool>(context.SelectSingleNode(path)); }

std::string AttributeOf(const xml::TNode& element, const char* name) { return element.Attribute(name).value_or(""); }

std::string AfterLastColon(const std::string& text)
{
    const size_t colon = text.rfind(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

const char* QuarterName(int code)
{
    if (In(code, {1, 2, 102, 201, 202, 301})) return "CadastralBlock";
    if (code == 101) return "Cadastral_Block";
    if (In(code, {401, 501, 701})) return "quarter_cad_number";
    if (code == 601) return "cadastral_block";
    if (code == 1001) return "Zone";
    if (code == 1101) return "zone_territory_coastline_surveying";
    if (code == 1201) return "Bound";
    if (code == 1301) return "boundary_record";
    return nullptr;
}

TContentNode Quarter(const xml::TNode& element, int code)
{
    TContentNode node;
    if (In(code, {101, 102})) {
        node.Label = AttributeOf(element, "CadastralNumber");
        node.Element = element;
        // Old plans of territory write the contour of the quarter with the underscored name.
        node.HasGeometry = Exists(element, Any("SpatialData") + "/" + Any("EntitySpatial") + "|" + Any("SpatialData") + "/" +
                                               Any("Entity_Spatial"));
    } else if (code == 601) {
        node.Label = TextAt(element, ".//cadastral_number");
        node.Element = element;
        node.HasGeometry = Exists(element, "spatial_data/entity_spatial");
    } else if (In(code, {1001, 1101, 1201, 1301})) {
        node.Label = "0";
        node.Element = element;
    } else {
        node.Label = element.Text();
    }
    return node;
}

std::string ParcelGeometryTest(int code)
{
    if (In(code, {1, 101, 301})) return ".//" + Any("Entity_Spatial");
    if (In(code, {2, 102})) return ".//" + Any("EntitySpatial");
    if (In(code, {401, 501, 601, 1101})) return ".//" + Any("entity_spatial");
    return ".//" + Any(QuarterName(code));
}

std::string ParcelLabel(const xml::TNode& parcel, int code)
{
    if (code == 301) return parcel.Attribute("Definition").value_or("ЗУ1");
    if (In(code, {401, 501, 601})) return TextAt(parcel, ".//cad_number");
    if (code == 1101) return TextAt(parcel, ".//nominal_number");
    return AttributeOf(parcel, "CadastralNumber");
}

std::string PartLabel(const xml::TNode& part, const std::string& parcelNumber, int code)
{
    const auto numbered = [&](const std::string& number) { return ":" + parcelNumber + "/" + number; };
    if (In(code, {1, 101})) {
        const xml::TNode entry = part.SelectSingleNode(Any("Object_Entry") + "[@Type=\"002001001000\"]");
        if (entry) return AttributeOf(entry, "CadastralNumber");
        return numbered(AttributeOf(part, "Number_Record"));
    }
    if (In(code, {401, 501})) {
        const xml::TNode number = part.SelectSingleNode("part_number");
        return number ? numbered(number.Text()) : std::string("Некорректная часть");
    }
    // Codes 2 and 102; other documents are not expected to carry parts and are read the same way.
    if (part.LocalName() == "SubParcel") return numbered(AttributeOf(part, "NumberRecord"));
    return AttributeOf(part, "CadastralNumber");
}

std::string ParcelsPath(const std::string& filter)
{
    std::string path;
    for (const char* name : {"Parcel", "OffspringParcel", "NewParcel"})
        path += FilteredPath(".//" + Any(name), filter) + "|";
    return path + ".//land_record|.//forming_parcel";
}

void ReadParcels(const xml::TNode& root, int code, const std::string& filter, std::vector<TContentNode>& out)
{
    const std::string geometry = ParcelGeometryTest(code);
    const std::string parts = ".//" + Any("SubParcel") + "|.//" + Any("CompositionEZ") + "/" + Any("EntryParcel") + "|.//object_part";
    for (const xml::TNode& element : root.SelectNodes(ParcelsPath(filter))) {
        TContentNode parcel = Node(ParcelLabel(element, code), element, Exists(element, geometry));
        const std::string number = AfterLastColon(parcel.Label);
        for (const xml::TNode& part : element.SelectNodes(parts))
            parcel.Parts.push_back(Node(PartLabel(part, number, code), part, Exists(part, geometry)));
        out.push_back(std::move(parcel));
    }
}

// Reads the objects of a section: those whose label node exists when `labelRequired`.
void ReadObjects(const xml::TNode& root, const std::string& path, const std::string& labelPath,
                 const std::string& geometry, bool labelRequired, std::vector<TContentNode>& out)
{
    for (const xml::TNode& element : root.SelectNodes(path)) {
        const xml::TNode label = labelPath.empty() ? xml::TNode() : element.SelectSingleNode(labelPath);
        if (labelRequired && !label) continue;
        out.push_back(Node(label ? label.Text() : std::string(), element, !geometry.empty() && Exists(element, geometry)));
    }
}

void ReadBuildings(const xml::TNode& root, int code, const std::string& path, std::vector<TContentNode>& out)
{
    const bool unified = In(code, {401, 501, 601, 701});
    for (const xml::TNode& element : root.SelectNodes(path)) {
        if (unified)
            out.push_back(Node(TextAt(element, "./object/common_data/cad_number"), element, Exists(element, ".//entity_spatial")));
        else
            out.push_back(Node(AttributeOf(element, "CadastralNumber"), element, Exists(element, Any("EntitySpatial"))));
    }
}

void Number(TContentTree& tree)
{
    int index = 0;
    tree.Quarter.Index = index++;
    for (auto& section : tree.Sections) {
        ++index;   // the section node
        for (auto& node : section) {
            node.Index = index++;
            for (auto& part : node.Parts) part.Index = index++;
        }
    }
    tree.NodeCount = index;
}

} // namespace

const std::array<const char*, csCount>& SectionCaptions()
{
    static const std::array<const char*, csCount> captions = {
        "Участки", "Пункты ОМС", "Территориальные зоны", "Охранные зоны", "Береговые линии",
        "Здания", "Сооружения", "Объекты незавершенного строительства"};
    return captions;
}

std::string DisplayLabel(const TContentNode& node) { return node.HasGeometry ? " " + node.Label + " " : node.Label; }

std::string TextAt(const xml::TNode& context, const std::string& path)
{
    if (!context || path.empty()) return {};
    const xml::TNode node = context.SelectSingleNode(path);
    return node ? node.Text() : std::string();
}

std::string PathOf(const std::string& path, const std::string& name)
{
    std::string out;
    for (size_t at = 0; at < path.size(); ++at) {
        if (path.compare(at, 2, "%s") == 0) {
            out += name;
            ++at;
        } else {
            out += path[at];
        }
    }
    return out;
}

TContentTree BuildContentTree(const xml::TDocument& document, int code, const std::string& filter)
{
    TContentTree tree;
    const xml::TNode root = document.Root();
    const char* quarterName = QuarterName(code);
    if (!root || !quarterName) return tree;
    const xml::TNode quarter = root.SelectSingleNode(".//" + Any(quarterName));
    if (!quarter) return tree;
    tree.Built = true;
    tree.Quarter = Quarter(quarter, code);

    ReadParcels(root, code, filter, tree.Sections[csParcels]);

    const bool unified = In(code, {401, 501, 601});
    ReadObjects(root, ".//" + Any("OMSPoint") + " | .//oms_point", unified ? ".//p_name" : "./" + Any("PName"), "", false,
                tree.Sections[csOMS]);

    const std::string unifiedLabel = ".//b_object/reg_numb_border | .//object_public_easement/reg_numb_border";
    const std::string accountNumber = "./" + Any("AccountNumber");
    const std::string entitySpatial = ".//" + Any("EntitySpatial");
    std::string boundLabel = accountNumber;
    if (unified) boundLabel = unifiedLabel;
    else if (code == 1201) boundLabel = "./" + Any("SpecialNote") + "|.//" + Any("Name");
    else if (code == 1301) boundLabel = ".//reg_numb_border";
    ReadObjects(root,
                ".//" + Any("Bound") + " | .//subject_boundary | .//municipal_boundary | .//inhabited_locality_boundary"
                " | .//municipal_boundary_record | .//inhabited_locality_boundary_record",
                boundLabel, unified || code == 1301 ? ".//entity_spatial" : entitySpatial, true, tree.Sections[csBounds]);

    std::string zoneLabel = accountNumber;
    if (unified) zoneLabel = unifiedLabel;
    else if (code == 1101) zoneLabel = ".//reg_numb_border";
    ReadObjects(root,
                ".//" + Any("Zone") + " | .//zones_and_territories_record | .//zones_and_territories"
                " | .//public_easement_record | .//public_easement | .//surveying_project_record",
                zoneLabel, unified || code == 1101 ? ".//entity_spatial" : entitySpatial, true, tree.Sections[csZones]);

    // Coastlines are expected in the plans of territory and the zone extracts of the unified register only.
    ReadObjects(root, ".//coastline | .//coastline_boundaries/coastline_record",
                code == 601 ? unifiedLabel : ".//reg_numb_border", ".//entity_spatial", true, tree.Sections[csCoastlines]);

    ReadBuildings(root, code, ".//" + Any("Building") + " | .//build_record", tree.Sections[csBuildings]);
    ReadBuildings(root, code, ".//" + Any("Construction") + " | .//construction_record", tree.Sections[csConstructions]);
    ReadBuildings(root, code, ".//" + Any("Uncompleted") + " | .//object_under_construction_record",
                  tree.Sections[csUncompleted]);
    Number(tree);
    return tree;
}

} // namespace vardel
