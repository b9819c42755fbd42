/*
 * Builds the content tree of a registry extract. It finds the quarter element, then reads the
 * parcels with their parts, the OMS points, bounds, zones, coastlines, buildings, constructions
 * and uncompleted objects into fixed sections through XPath queries. Element names are matched
 * through local-name() in any namespace, next to the plain lowercase names of the unified
 * register. Each node keeps its label, its element and whether geometry lies beneath it. Number
 * then gives every node a running index.
 */
#include "import/u_contenttree.h"

#include "import/u_extract.h"
#include "platform/xml/Document.h"


namespace vardel {

namespace {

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

// The selected node converts to true only when the path matched at least one node.
bool Exists(const xml::TNode& context, const std::string& path)
{
    return static_cast<bool>(context.SelectSingleNode(path));
}

std::string AttributeOf(const xml::TNode& element, const char* name) { return element.Attribute(name).value_or(""); }

// For example, "50:12:0101:15" gives "15"; text without a colon comes back whole.
std::string AfterLastColon(const std::string& text)
{
    const size_t colon = text.rfind(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

// The labels of boundaries and zones in the records of the unified register with land parcels.
constexpr const char* kRegisterBorderLabel = ".//b_object/reg_numb_border | .//object_public_easement/reg_numb_border";
constexpr const char* kRegisterGeometry = ".//entity_spatial";

// Without a QuarterLabel path the label is "0", and a missing label node gives an empty label. The
// element and geometry are set only when QuarterShown; an empty QuarterContour path means no
// geometry.
TContentNode Quarter(const xml::TNode& element, const TExtractFormat& format)
{
    TContentNode node;
    if (!format.QuarterLabel) {
        node.Label = "0";
    } else {
        const xml::TNode label = element.SelectSingleNode(format.QuarterLabel);
        node.Label = label ? label.Text() : std::string();
    }
    if (format.QuarterShown) {
        node.Element = element;
        node.HasGeometry = *format.QuarterContour && Exists(element, format.QuarterContour);
    }
    return node;
}

// When no label node is found, the format's ParcelLabelDefault is used.
std::string ParcelLabel(const xml::TNode& parcel, const TExtractFormat& format)
{
    const xml::TNode label = parcel.SelectSingleNode(format.ParcelLabel);
    return label ? label.Text() : format.ParcelLabelDefault;
}

// `numbered` joins the parcel number and a part number: parcel number "15" with record "3" gives
// ":15/3". plUnderscored prefers the CadastralNumber of the typed Object_Entry, and plJoined falls
// through to the shared reading below the switch.
std::string PartLabel(const xml::TNode& part, const std::string& parcelNumber, const TExtractFormat& format)
{
    const auto numbered = [&](const std::string& number) { return ":" + parcelNumber + "/" + number; };
    switch (format.PartLabels) {
    case TPartLabels::plUnderscored: {
        const xml::TNode entry = part.SelectSingleNode(Any("Object_Entry") + "[@Type=\"002001001000\"]");
        if (entry) return AttributeOf(entry, "CadastralNumber");
        return numbered(AttributeOf(part, "Number_Record"));
    }
    case TPartLabels::plUnified: {
        const xml::TNode number = part.SelectSingleNode("part_number");
        return number ? numbered(number.Text()) : std::string("Некорректная часть");
    }
    case TPartLabels::plJoined: break;
    }
    // Documents other than parcel extracts and plans are not expected to carry parts and are read the same way.
    if (part.LocalName() == "SubParcel") return numbered(AttributeOf(part, "NumberRecord"));
    return AttributeOf(part, "CadastralNumber");
}

// Only the three namespaced parcel kinds pass through FilteredPath. land_record and forming_parcel
// are appended unfiltered, so the filter never narrows them.
std::string ParcelsPath(const std::string& filter)
{
    std::string path;
    for (const char* name : {"Parcel", "OffspringParcel", "NewParcel"})
        path += FilteredPath(".//" + Any(name), filter) + "|";
    return path + ".//land_record|.//forming_parcel";
}

// The same geometry path tests both the parcels and their parts. Parts are searched at any depth
// below each parcel and numbered with the part of the parcel label after its last colon.
void ReadParcels(const xml::TNode& root, const TExtractFormat& format, const std::string& filter,
                 std::vector<TContentNode>& out)
{
    const std::string geometry = format.ParcelGeometry;
    const std::string parts =
        ".//" + Any("SubParcel") + "|.//" + Any("CompositionEZ") + "/" + Any("EntryParcel") + "|.//object_part";
    for (const xml::TNode& element : root.SelectNodes(ParcelsPath(filter))) {
        TContentNode parcel = Node(ParcelLabel(element, format), element, Exists(element, geometry));
        const std::string number = AfterLastColon(parcel.Label);
        for (const xml::TNode& part : element.SelectNodes(parts))
            parcel.Parts.push_back(Node(PartLabel(part, number, format), part, Exists(part, geometry)));
        out.push_back(std::move(parcel));
    }
}

// Reads the objects of a section: those whose label node exists when `labelRequired`.
void ReadObjects(const xml::TNode& root, const std::string& path, const std::string& labelPath,
                 const std::string& geometry, bool labelRequired, std::vector<TContentNode>& out)
{
    // An empty labelPath yields a null label, so with labelRequired every element would be
    // skipped. Without it, the label is empty text. An empty geometry path always gives
    // HasGeometry false, as for the OMS points.
    for (const xml::TNode& element : root.SelectNodes(path)) {
        const xml::TNode label = labelPath.empty() ? xml::TNode() : element.SelectSingleNode(labelPath);
        if (labelRequired && !label) continue;
        out.push_back(
            Node(label ? label.Text() : std::string(), element, !geometry.empty() && Exists(element, geometry)));
    }
}

void ReadBuildings(const xml::TNode& root, const TExtractFormat& format, const std::string& path,
                   std::vector<TContentNode>& out)
{
    for (const xml::TNode& element : root.SelectNodes(path)) {
        // Unified documents take cad_number text, empty when it is absent, and look for geometry
        // at any depth. Other formats read the CadastralNumber attribute and test only a direct
        // EntitySpatial child.
        if (format.Unified())
            out.push_back(Node(TextAt(element, "./object/common_data/cad_number"), element,
                               Exists(element, ".//entity_spatial")));
        else
            out.push_back(
                Node(AttributeOf(element, "CadastralNumber"), element, Exists(element, Any("EntitySpatial"))));
    }
}

// Indices follow preorder: the quarter, then each section's own node, then each object followed by
// its parts. One parcel with two parts gives quarter 0, the parcels section 1, the parcel 2, the
// parts 3 and 4, and the OMS section 5. Empty sections still take an index.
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

// Captions are ordered by section index and built once, on the first call.
const std::array<const char*, csCount>& SectionCaptions()
{
    static const std::array<const char*, csCount> captions = {
        "Участки", "Пункты ОМС", "Территориальные зоны", "Охранные зоны", "Береговые линии",
        "Здания", "Сооружения", "Объекты незавершенного строительства"};
    return captions;
}

std::string DisplayLabel(const TContentNode& node) { return node.HasGeometry ? " " + node.Label + " " : node.Label; }

// Answers empty text for a null context, an empty path or no match.
std::string TextAt(const xml::TNode& context, const std::string& path)
{
    if (!context || path.empty()) return {};
    const xml::TNode node = context.SelectSingleNode(path);
    return node ? node.Text() : std::string();
}

// Replaces each "%s" with `name`; ++at skips the 's'. A lone '%' is copied as it is. For example
// "./%s/Text" with "Name" gives "./Name/Text".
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

// When there is no root or no quarter element, the tree comes back with Built false, empty
// sections and no numbering.
TContentTree BuildContentTree(const xml::TDocument& document, const TExtractFormat& format, const std::string& filter)
{
    TContentTree tree;
    const xml::TNode root = document.Root();
    if (!root) return tree;
    const xml::TNode quarter = root.SelectSingleNode(".//" + Any(format.Quarter));
    if (!quarter) return tree;
    tree.Built = true;
    tree.Quarter = Quarter(quarter, format);

    ReadParcels(root, format, filter, tree.Sections[csParcels]);

    // Unified land documents read OMS names, bound and zone labels and their geometry from fixed
    // register paths instead of the format's paths.
    const bool land = format.UnifiedLand();
    ReadObjects(root, ".//" + Any("OMSPoint") + " | .//oms_point", land ? ".//p_name" : "./" + Any("PName"), "", false,
                tree.Sections[csOMS]);

    ReadObjects(root,
                ".//" + Any("Bound") + " | .//subject_boundary | .//municipal_boundary | .//inhabited_locality_boundary"
                " | .//municipal_boundary_record | .//inhabited_locality_boundary_record",
                land ? kRegisterBorderLabel : format.BoundLabel, land ? kRegisterGeometry : format.BoundGeometry, true,
                tree.Sections[csBounds]);

    ReadObjects(root,
                ".//" + Any("Zone") + " | .//zones_and_territories_record | .//zones_and_territories"
                " | .//public_easement_record | .//public_easement | .//surveying_project_record",
                land ? kRegisterBorderLabel : format.ZoneLabel, land ? kRegisterGeometry : format.ZoneGeometry, true,
                tree.Sections[csZones]);

    // Coastlines are expected in the plans of territory and the zone extracts of the unified register only.
    ReadObjects(root, ".//coastline | .//coastline_boundaries/coastline_record", format.CoastLabel, ".//entity_spatial",
                true, tree.Sections[csCoastlines]);

    ReadBuildings(root, format, ".//" + Any("Building") + " | .//build_record", tree.Sections[csBuildings]);
    ReadBuildings(root, format, ".//" + Any("Construction") + " | .//construction_record",
                  tree.Sections[csConstructions]);
    ReadBuildings(root, format, ".//" + Any("Uncompleted") + " | .//object_under_construction_record",
                  tree.Sections[csUncompleted]);
    // Runs last, because each index depends on the node counts of all earlier sections.
    Number(tree);
    return tree;
}

} // namespace vardel
