#pragma once

#include "import/u_extractformat.h"
#include "platform/xml/Node.h"

#include <array>
#include <string>
#include <vector>

namespace vardel {

namespace xml {
class TDocument;
}

// The sections of the content tree, in the order they are shown.
enum TContentSection {
    csParcels, csOMS, csBounds, csZones, csCoastlines, csBuildings, csConstructions, csUncompleted, csCount
};

// The captions of the sections, indexed by TContentSection.
const std::array<const char*, csCount>& SectionCaptions();

// An object of the document as the tree shows it.
struct TContentNode {
    std::string Label;        // as read from the document
    xml::TNode Element;       // null when the node stands for no element
    bool HasGeometry = false;
    int Index = 0;            // position among all nodes of the tree, depth first from the quarter (0)
    bool Selected = false;    // chosen by the user (parcels)
    std::vector<TContentNode> Parts;
};

// Every object of a loaded document: the quarter and the eight sections.
struct TContentTree {
    bool Built = false;   // false: the document has no quarter element
    TContentNode Quarter;
    std::array<std::vector<TContentNode>, csCount> Sections;
    int NodeCount = 0;    // quarter, section nodes, objects and parts
};

// The label a node shows: with one blank on each side when its object has geometry.
std::string DisplayLabel(const TContentNode& node);

// Reads the tree of a document of `format`; `filter` narrows the parcels (see FilteredPath).
TContentTree BuildContentTree(const xml::TDocument& document, const TExtractFormat& format, const std::string& filter);

// The text of the first node `path` finds from `context`; "" when none.
std::string TextAt(const xml::TNode& context, const std::string& path);

// `path` with every "%s" replaced by `name`.
std::string PathOf(const std::string& path, const std::string& name);

} // namespace vardel
