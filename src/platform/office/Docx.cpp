// WordprocessingML 2003 to Office Open XML: the parts of a .docx made from one in-memory 2003 document.
#include "platform/office/Docx.h"

#include "platform/os/Base64.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Process.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Zip.h"
#include "platform/xml/Document.h"
#include "platform/xml/Writer.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vardel::office {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWordMl2003 = "http://schemas.microsoft.com/office/word/2003/wordml";
constexpr const char* kAml = "http://schemas.microsoft.com/aml/2001/core";
constexpr const char* kVml = "urn:schemas-microsoft-com:vml";
constexpr const char* kAuxHint = "http://schemas.microsoft.com/office/word/2003/auxHint";

// The namespaces of the parts written.
constexpr std::pair<const char*, const char*> kOoxml[] = {
    {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
};
constexpr const char* kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";

constexpr double kEmuPerCm = 360000;

// The elements of the subset that keep their place and meaning: copied with their attributes, under the
// name they are written with (a 2003 name that changed maps to its new one); what is not here (and not
// handled apart below) is left out.
using TKeptElements = std::map<std::string, std::string, std::less<>>;
const TKeptElements& KeptElements()
{
    static const TKeptElements kept = [] {
        TKeptElements names;
        for (const char* same :
             {"p",        "r",         "t",          "tbl",       "tr",        "tc",          "pPr",       "rPr",
              "tblPr",    "trPr",      "tcPr",       "tblGrid",   "gridCol",   "jc",          "spacing",   "ind",
              "b",        "i",         "u",          "sz",        "color",     "vertAlign",   "tblW",      "tcW",
              "tblBorders", "tcBorders", "top",      "left",      "bottom",    "right",       "insideH",   "insideV",
              "shd",      "tblLayout", "tblCellMar", "gridSpan",  "vAlign",    "br",          "tab",       "tabs",
              "pStyle",   "rStyle",    "tblStyle",   "keepNext",  "keepLines", "pageBreakBefore", "caps",  "strike",
              "highlight", "noProof",  "lang",       "trHeight",  "tblHeader", "cantSplit",   "tblInd",    "rFonts",
              "pgSz",     "pgMar",     "cols",       "titlePg",   "type",      "widowControl", "outlineLvl",
              "textAlignment", "bCs", "iCs", "smallCaps", "vanish", "tblpPr", "tcMar", "noWrap", "style", "name",
              "basedOn",  "next",      "docDefaults", "rPrDefault", "pPrDefault", "contextualSpacing"})
            names.emplace(same, std::string("w:") + same);
        names["sz-cs"] = "w:szCs";
        names["vmerge"] = "w:vMerge";
        return names;
    }();
    return kept;
}

// Attributes whose 2003 names changed.
std::string AttributeName(const std::string& local)
{
    if (local == "h-ansi") return "hAnsi";
    if (local == "fareast") return "eastAsia";
    return local;
}

// Characters of the Wingdings symbol font as the documents use them (a tick, a cross, boxes), in Unicode: the
// office suite here has no Wingdings and would print the letters.
constexpr std::pair<const char*, const char*> kWingdings[] = {
    {"ü", "✔"}, {"û", "✘"}, {"þ", "☑"}, {"ý", "☒"}, {"¨", "☐"}, {"o", "☐"},
};
constexpr const char* kSymbolFont = "DejaVu Sans";

// A run in Wingdings: its text in Unicode, in a font that has the symbols.
bool WingdingsRun(xml::TNode run)
{
    const auto child = [](xml::TNode parent, std::string_view local) {
        xml::TNode node = parent ? parent.FirstChild() : xml::TNode();
        while (node && !(node.Kind() == xml::TNodeKind::nkElement && node.LocalNameView() == local &&
                         node.NamespaceView() == kWordMl2003))
            node = node.NextSibling();
        return node;
    };
    const xml::TNode fonts = child(child(run, "rPr"), "rFonts");
    return fonts && fonts.Attribute("w:ascii").value_or("") == "Wingdings";
}

std::string FromWingdings(const std::string& text)
{
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        bool mapped = false;
        for (const auto& [symbol, unicode] : kWingdings)
            if (text.compare(i, std::strlen(symbol), symbol) == 0) {
                shown += unicode;
                i += std::strlen(symbol);
                mapped = true;
                break;
            }
        if (!mapped) shown += text[i++];
    }
    return shown;
}

struct TPart {
    std::string Name;   // "word/header1.xml"
    std::string ContentType;
};

// The package being made: the parts written as text while the 2003 document is walked once (no second
// tree), relationships of the main part, media.
class TConverter {
public:
    // The parts of the package, as the archive takes them.
    std::vector<os::TZipEntry> Entries;

    void Convert(const xml::TDocument& source)
    {
        const xml::TNode root = source.Root();
        // The root must be wordDocument in the 2003 namespace; anything else throws before any
        // part is written, so Entries stays empty and the archive is never made.
        if (!root || root.LocalNameView() != "wordDocument" || root.NamespaceView() != kWordMl2003)
            throw TError("Документ не в формате WordprocessingML 2003: нет элемента wordDocument.");
        xml::TWriter document;
        Start(document, "w:document");
        document.Start("w:body");
        // Only body and styles among the root's children are read; other 2003 children (such as
        // document properties or fonts) produce nothing in the package.
        for (xml::TNode child = root.FirstChild(); child; child = child.NextSibling()) {
            if (!IsWord(child)) continue;
            if (child.LocalNameView() == "body") ConvertChildren(child, document);
            else if (child.LocalNameView() == "styles") WriteStyles(child);
        }
        // This closes w:body; Save then closes the w:document root, so the writer must hold
        // exactly those two open elements here.
        document.End();
        Save(document, "word/document.xml");
        // WritePackage reads parts_, mediaKinds_ and relations_, so it has to come last, after the
        // body and styles have added every part, picture and relationship.
        WritePackage();
    }

private:
    // Each entry becomes an Override line in [Content_Types].xml; pictures are covered by
    // per-extension Default lines instead.
    std::vector<TPart> parts_;
    // The second string is already the Type and Target attribute text, spliced as is into a
    // Relationship element by WritePackage.
    std::vector<std::pair<std::string, std::string>> relations_;   // id, type + target
    std::set<std::string> mediaKinds_;
    // headers_ counts headers and footers together, so a section with one header and one footer
    // yields header1.xml and footer2.xml; pictures_ numbers media and drawing ids from 1.
    int pictures_ = 0, headers_ = 0, nextRelation_ = 1;
    bool symbols_ = false;   // inside a run in Wingdings

    static bool IsWord(xml::TNode node)
    {
        return node.Kind() == xml::TNodeKind::nkElement && node.NamespaceView() == kWordMl2003;
    }

    // A part's root element with the namespaces of the parts declared on it.
    static void Start(xml::TWriter& out, const char* rootName)
    {
        out.Start(rootName);
        // Every part's root gets all the prefixes in kOoxml, even those it does not use, so any
        // element copied into any part can use any of them.
        for (const auto& [prefix, uri] : kOoxml) out.Attribute(std::string("xmlns:") + prefix, uri);
    }

    void Save(xml::TWriter& out, const std::string& name)
    {
        // Closes the part's root element opened by Start; the caller must leave nothing else open,
        // or the part's XML is cut short.
        out.End();
        Entries.push_back({name, out.Take()});
    }

    std::string Relation(const std::string& type, const std::string& target)
    {
        // Ids run rId1, rId2 and so on in the order parts are met, all in the single
        // word/_rels/document.xml.rels; the package-level rels file has its own separate rId1.
        const std::string id = "rId" + std::to_string(nextRelation_++);
        // Targets are relative to the word folder, hence "styles.xml" and "media/image1.png"
        // without the word/ prefix.
        relations_.emplace_back(id, "Type=\"" + std::string(kRelationships) + "/" + type + "\" Target=\"" + target + "\"");
        return id;
    }

    void ConvertChildren(xml::TNode from, xml::TWriter& out)
    {
        for (xml::TNode child = from.FirstChild(); child; child = child.NextSibling()) ConvertNode(child, out);
    }

    // Whether a cell gets a paragraph of its own: the new format wants one in every cell.
    static bool HasParagraph(xml::TNode cell)
    {
        for (xml::TNode child = cell.FirstChild(); child; child = child.NextSibling()) {
            if (child.Kind() != xml::TNodeKind::nkElement) continue;
            if (IsWord(child) && child.LocalNameView() == "p") return true;
            // The aux-hint wrappers are unwrapped by ConvertNode, so a paragraph nested inside one
            // still ends up in the cell and counts here.
            if (child.NamespaceView() == kAuxHint && HasParagraph(child)) return true;
        }
        return false;
    }

    void ConvertNode(xml::TNode node, xml::TWriter& out)
    {
        // Text, comments and whitespace between elements are dropped; text reaches the output only
        // through a t element.
        if (node.Kind() != xml::TNodeKind::nkElement) return;
        const std::string_view uri = node.NamespaceView(), local = node.LocalNameView();
        // Annotations that are not bookmark starts or ends reach Bookmark but write nothing.
        if (uri == kAml && local == "annotation") return Bookmark(node, out);
        if (uri == kAuxHint) return ConvertChildren(node, out);   // wx:sect, wx:sub-section: wrappers
        // Elements of any other namespace, such as VML outside a pict, are dropped together with
        // their whole subtree.
        if (uri != kWordMl2003) return;
        if (local == "hlink") return ConvertChildren(node, out);
        if (local == "r") return Run(node, out);
        if (local == "pict") {
            // a picture straight in a paragraph stands in a run of its own
            out.Start("w:r");
            Picture(node, out);
            return out.End();
        }
        if (local == "fldSimple") return Field(node, out);
        if (local == "sectPr") return Section(node, out);
        // Lookup by string_view works without building a std::string thanks to the transparent
        // comparator of TKeptElements.
        const auto kept = KeptElements().find(local);
        // An element outside the kept set is skipped with all its children, so kept elements
        // nested under it are lost too.
        if (kept == KeptElements().end()) return;
        out.Start(kept->second);
        CopyAttributes(node, out);
        if (local == "t") {
            // Keeps leading and trailing spaces of the text, which XML consumers otherwise may
            // trim.
            out.Attribute("xml:space", "preserve");
            // symbols_ is only set by Run, so the Wingdings mapping applies only to t elements met
            // while converting a run marked as Wingdings.
            out.Text(symbols_ ? FromWingdings(node.Text()) : node.Text());
        } else {
            ConvertChildren(node, out);
            // An empty cell or one with only properties gets an empty w:p after its content, as
            // the new format wants a paragraph in each cell.
            if (local == "tc" && !HasParagraph(node)) {
                out.Start("w:p");
                out.End();
            }
        }
        out.End();
    }

    // The attributes of the 2003 namespace under their new names; in a Wingdings run the fonts become one
    // that has the symbols.
    void CopyAttributes(xml::TNode from, xml::TWriter& out) const
    {
        // Only rFonts inside a Wingdings run is rewritten; other elements' attributes pass through
        // with just the name mapping.
        const bool fonts = symbols_ && from.LocalNameView() == "rFonts";
        for (const xml::TNode attribute : from.Attributes()) {
            // Attributes of other namespaces, such as aux hints, are dropped.
            if (attribute.NamespaceView() != kWordMl2003) continue;
            const std::string name = AttributeName(attribute.LocalName());
            // The three font slots are skipped here and written again below with kSymbolFont, so
            // each appears exactly once; other attributes such as eastAsia keep their value.
            if (fonts && (name == "ascii" || name == "hAnsi" || name == "cs")) continue;
            out.Attribute("w:" + name, attribute.Text());
        }
        if (fonts)
            for (const char* attribute : {"w:ascii", "w:hAnsi", "w:cs"}) out.Attribute(attribute, kSymbolFont);
    }

    // A run; bookmarks and fields the 2003 document keeps inside it go around it, where the new format
    // wants them.
    void Run(xml::TNode node, xml::TWriter& out)
    {
        // before gets annotations whose w:type contains ".Start"; after gets every other aml
        // child, which Bookmark writes only when it is a bookmark end.
        std::vector<xml::TNode> before, after, fields;
        for (xml::TNode child = node.FirstChild(); child; child = child.NextSibling())
            if (child.Kind() == xml::TNodeKind::nkElement && child.NamespaceView() == kAml)
                (child.Attribute("w:type").value_or("").find(".Start") != std::string::npos ? before : after)
                    .push_back(child);
        for (const xml::TNode& mark : before) Bookmark(mark, out);
        out.Start("w:r");
        // Set before the children are converted so both the rFonts inside rPr and the t elements
        // see it; it is cleared again below so later runs start unmarked.
        symbols_ = WingdingsRun(node);
        for (xml::TNode child = node.FirstChild(); child; child = child.NextSibling()) {
            if (!IsWord(child)) continue;
            if (child.LocalNameView() == "pict") Picture(child, out);
            else if (child.LocalNameView() == "fldSimple") fields.push_back(child);
            else ConvertNode(child, out);
        }
        symbols_ = false;
        out.End();
        // Fields follow the run and precede the trailing bookmark ends, keeping a bookmark that
        // ends in the run around the field's text.
        for (const xml::TNode& field : fields) Field(field, out);
        for (const xml::TNode& mark : after) Bookmark(mark, out);
    }

    static void Bookmark(xml::TNode node, xml::TWriter& out)
    {
        const std::string type = node.Attribute("w:type").value_or("");
        // A missing aml:id becomes "0", so start and end without ids still pair up with each
        // other.
        const std::string id = node.Attribute("aml:id").value_or("0");
        if (type == "Word.Bookmark.Start") {
            out.Start("w:bookmarkStart");
            out.Attribute("w:id", id);
            out.Attribute("w:name", node.Attribute("w:name").value_or(""));
            out.End();
        } else if (type == "Word.Bookmark.End") {
            out.Start("w:bookmarkEnd");
            out.Attribute("w:id", id);
            out.End();
        }
    }

    // A simple field: its shown text in runs.
    void Field(xml::TNode node, xml::TWriter& out)
    {
        out.Start("w:fldSimple");
        out.Attribute("w:instr", node.Attribute("w:instr").value_or(""));
        for (xml::TNode child = node.FirstChild(); child; child = child.NextSibling()) {
            if (!IsWord(child)) continue;
            // A bare t inside the 2003 field is wrapped in a run of its own, since w:t is only
            // valid inside w:r; runs and other children convert as usual.
            if (child.LocalNameView() == "t") {
                out.Start("w:r");
                ConvertNode(child, out);
                out.End();
            } else {
                ConvertNode(child, out);
            }
        }
        out.End();
    }

    static bool HeaderOrFooter(xml::TNode node)
    {
        return IsWord(node) && (node.LocalNameView() == "hdr" || node.LocalNameView() == "ftr");
    }

    // Section properties: the headers and footers the 2003 format keeps inline go to parts of their own.
    void Section(xml::TNode node, xml::TWriter& out)
    {
        // References are written before the other section properties, as the sectPr content order
        // of the new format puts header and footer references first.
        out.Start("w:sectPr");
        for (xml::TNode child = node.FirstChild(); child; child = child.NextSibling()) {
            if (!HeaderOrFooter(child)) continue;
            const bool header = child.LocalNameView() == "hdr";
            // A missing type counts as odd; odd becomes default, and other kinds such as even or
            // first are copied unchanged.
            std::string kind = child.Attribute("w:type").value_or("odd");
            if (kind == "odd") kind = "default";
            const std::string name = (header ? "header" : "footer") + std::to_string(++headers_) + ".xml";
            xml::TWriter part;
            Start(part, header ? "w:hdr" : "w:ftr");
            ConvertChildren(child, part);
            // An empty header or footer gets one empty paragraph, as the part must hold at least
            // one.
            if (!HasParagraph(child)) {
                part.Start("w:p");
                part.End();
            }
            Save(part, "word/" + name);
            parts_.push_back({"/word/" + name, std::string("application/vnd.openxmlformats-officedocument.wordprocessingml.") +
                                                   (header ? "header" : "footer") + "+xml"});
            out.Start(header ? "w:headerReference" : "w:footerReference");
            out.Attribute("w:type", kind);
            // The relationship target is the bare name, resolved relative to word/ where the part
            // was saved.
            out.Attribute("r:id", Relation(header ? "header" : "footer", name));
            out.End();
        }
        for (xml::TNode child = node.FirstChild(); child; child = child.NextSibling())
            if (!HeaderOrFooter(child)) ConvertNode(child, out);
        out.End();
    }

    // A picture: its Base64 data as a media part, shown inline at the size of its shape.
    void Picture(xml::TNode node, xml::TWriter& out)
    {
        const xml::TNode data = node.SelectSingleNode("w:binData");
        const xml::TNode shape = node.SelectSingleNode("v:shape");
        // A pict without binary data or without a shape, such as a drawn shape, produces no
        // drawing but still leaves its run in place.
        if (!data || !shape) return;
        auto decoded = os::Base64Decode(data.Text());
        if (!decoded) return;   // no picture in it
        const std::string& bytes = *decoded;
        // rfind with position 0 tests only for a prefix: the data must begin with the PNG or JPEG
        // file signature.
        const bool png = bytes.rfind("\x89PNG", 0) == 0, jpeg = bytes.rfind("\xFF\xD8", 0) == 0;
        if (!png && !jpeg) return;   // a kind of picture the subset does not carry
        const std::string kind = png ? "png" : "jpeg";
        // The set records each extension once so WritePackage writes one Default content type per
        // kind.
        mediaKinds_.insert(kind);
        const std::string number = std::to_string(++pictures_);
        const std::string name = "image" + number + "." + kind;
        Entries.push_back({"word/media/" + name, std::move(*decoded), true});   // a picture is compressed already
        const std::string id = Relation("image", "media/" + name);
        // A shape with no style, or without width or height, gives 0 for that size.
        const auto [cx, cy] = ShapeSize(shape.Attribute("style").value_or(""));
        const auto element = [&](const char* tag, std::initializer_list<std::pair<const char*, std::string>> attributes) {
            out.Start(tag);
            for (const auto& [attribute, value] : attributes) out.Attribute(attribute, value);
        };
        const auto leaf = [&](const char* tag, std::initializer_list<std::pair<const char*, std::string>> attributes) {
            element(tag, attributes);
            out.End();
        };
        // element leaves its tag open; the matching End calls below and the five at the end close
        // them in reverse order.
        element("w:drawing", {});
        element("wp:inline", {{"distT", "0"}, {"distB", "0"}, {"distL", "0"}, {"distR", "0"}});
        leaf("wp:extent", {{"cx", std::to_string(cx)}, {"cy", std::to_string(cy)}});
        // The picture number doubles as the drawing id, unique within the document since pictures_
        // only grows.
        leaf("wp:docPr", {{"id", number}, {"name", name}});
        element("a:graphic", {});
        element("a:graphicData", {{"uri", "http://schemas.openxmlformats.org/drawingml/2006/picture"}});
        element("pic:pic", {});
        element("pic:nvPicPr", {});
        leaf("pic:cNvPr", {{"id", number}, {"name", name}});
        leaf("pic:cNvPicPr", {});
        out.End();   // pic:nvPicPr
        element("pic:blipFill", {});
        leaf("a:blip", {{"r:embed", id}});
        element("a:stretch", {});
        leaf("a:fillRect", {});
        out.End();   // a:stretch
        out.End();   // pic:blipFill
        element("pic:spPr", {});
        element("a:xfrm", {});
        leaf("a:off", {{"x", "0"}, {"y", "0"}});
        leaf("a:ext", {{"cx", std::to_string(cx)}, {"cy", std::to_string(cy)}});
        out.End();   // a:xfrm
        element("a:prstGeom", {{"prst", "rect"}});
        leaf("a:avLst", {});
        out.End();   // a:prstGeom
        out.End();   // pic:spPr
        for (int level = 0; level < 5; ++level) out.End();   // pic:pic, a:graphicData, a:graphic, wp:inline, w:drawing
    }

    // "width:12.50cm;height:8.00cm" (also pt and in) in EMU.
    static std::pair<long long, long long> ShapeSize(const std::string& style)
    {
        const auto length = [&](const std::string& key) -> long long {
            // The first occurrence of the key followed by a colon is taken; the number starts
            // right after the colon.
            const size_t at = style.find(key + ":");
            if (at == std::string::npos) return 0;
            const char* start = style.c_str() + at + key.size() + 1;
            char* end = nullptr;
            const double value = std::strtod(start, &end);
            // The unit is the next two characters, or fewer when the style ends, e.g. "cm;" gives
            // "cm" and a final "in" gives "in".
            const std::string unit(end, end + std::min<size_t>(2, std::strlen(end)));
            // Any unit other than pt, in or mm counts as cm: "width:12.50cm" gives 12.5 cm,
            // 4500000 EMU; "height:72pt" gives 2.54 cm, 914400 EMU.
            const double cm = unit == "pt" ? value * 2.54 / 72 : unit == "in" ? value * 2.54 : unit == "mm" ? value / 10 : value;
            // Rounds to the nearest whole EMU, since the drawing extents take integers.
            return std::llround(cm * kEmuPerCm);
        };
        return {length("width"), length("height")};
    }

    void WriteStyles(xml::TNode styles)
    {
        xml::TWriter part;
        Start(part, "w:styles");
        // Style elements and their kept children are copied with the same rules as the body,
        // including renamed attributes.
        ConvertChildren(styles, part);
        Save(part, "word/styles.xml");
        parts_.push_back({"/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"});
        // The returned id is not needed: the styles part is found through its relationship type,
        // not referenced by id.
        Relation("styles", "styles.xml");
    }

    void WritePackage()
    {
        std::string types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
        // Only png and jpeg can be present, as Picture drops every other kind.
        for (const auto& kind : mediaKinds_)
            types += "<Default Extension=\"" + kind + "\" ContentType=\"image/" + kind + "\"/>";
        types += "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
        for (const auto& part : parts_)
            types += "<Override PartName=\"" + part.Name + "\" ContentType=\"" + part.ContentType + "\"/>";
        types += "</Types>";
        Entries.push_back({"[Content_Types].xml", types});
        // The package relationships always point to word/document.xml under a fixed rId1, which
        // Convert always writes.
        Entries.push_back({"_rels/.rels",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"" +
                                    std::string(kPackageRelationships) + "\"><Relationship Id=\"rId1\" Type=\"" +
                                    kRelationships + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"});
        std::string relations = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"" +
                                std::string(kPackageRelationships) + "\">";
        // Relationships appear in the order their ids were handed out.
        for (const auto& [id, rest] : relations_) relations += "<Relationship Id=\"" + id + "\" " + rest + "/>";
        relations += "</Relationships>";
        Entries.push_back({"word/_rels/document.xml.rels", relations});
    }
};

} // namespace

void WriteDocx(const xml::TDocument& wordml, const fs::path& docx)
{
    TConverter converter;
    // Convert fills Entries completely, or throws before the archive is touched.
    converter.Convert(wordml);
    os::ZipEntries(converter.Entries, docx);
}

void ConvertToPdf(const fs::path& docx, const fs::path& pdf, std::chrono::seconds limit)
{
    // the office suite would print any other file as text: only a package goes to it
    char magic[2] = {};
    // An unreadable or shorter file leaves magic partly or wholly zero, so it fails the check
    // below rather than reaching soffice.
    std::ifstream(docx, std::ios::binary).read(magic, 2);
    // "PK" opens every ZIP archive, and a .docx is one; any other ZIP would pass this check too.
    if (magic[0] != 'P' || magic[1] != 'K')
        throw TError("Файл \"" + docx.string() + "\" - не документ DOCX: PDF не создан.");
    // the office suite writes "<name>.pdf" into an output folder of ours, then it is moved into place
    os::TTempFolder work("vardel-pdf");
    // A user profile inside the temporary folder gives each run a profile of its own instead of
    // the user's default one.
    const fs::path profile = work.Path() / "profile", out = work.Path() / "out";
    // soffice is told to write into this folder, so the result is easy to find and nothing lands
    // next to the input.
    fs::create_directories(out);
    const os::TProcessResult run = os::RunProcess(
        {"soffice", "-env:UserInstallation=file://" + profile.string(), "--headless", "--norestore",
         "--convert-to", "pdf", "--outdir", out.string(), fs::absolute(docx).string()},
        work.Path(), std::chrono::duration_cast<std::chrono::milliseconds>(limit), work.Path() / "soffice.log");
    // Started is false when soffice could not be launched, e.g. when it is not installed or not on
    // the path.
    if (!run.Started)
        throw TError("Не найден офисный пакет для создания PDF (LibreOffice, программа soffice): " + run.Error);
    if (run.TimedOut)
        throw TError("Офисный пакет не создал PDF из \"" + docx.string() + "\" за " + std::to_string(limit.count()) +
                     " с: преобразование прервано.");
    // soffice names the output after the input's stem: "report.docx" becomes out/report.pdf.
    const fs::path made = out / (docx.stem().string() + ".pdf");
    // The error_code overload of exists reports failures in error instead of throwing, so a
    // missing file just fails the check.
    std::error_code error;
    // A zero exit code is not trusted alone: the PDF must also exist, and otherwise the log is
    // read into the error message.
    if (run.ExitCode != 0 || !fs::exists(made, error))
        throw TError("Офисный пакет не создал PDF из \"" + docx.string() + "\" (код завершения " +
                     std::to_string(run.ExitCode) + "): " + os::ReadFile(work.Path() / "soffice.log"));
    // Only a finished PDF reaches the target path; an existing file there is replaced.
    os::CopyFileReplacing(made, pdf);
}

} // namespace vardel::office
