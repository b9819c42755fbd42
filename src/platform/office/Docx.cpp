// WordprocessingML 2003 to Office Open XML: the parts of a .docx made from one in-memory 2003 document.
#include "platform/office/Docx.h"

#include "platform/os/Base64.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Process.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Zip.h"
#include "platform/xml/Document.h"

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

// The elements of the subset that keep their place and meaning: copied with their attributes. A 2003 name
// that changed maps to its new one; what is not here (and not handled apart below) is left out.
const std::map<std::string, std::string>& KeptElements()
{
    static const std::map<std::string, std::string> kept = [] {
        std::map<std::string, std::string> names;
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
            names.emplace(same, same);
        names["sz-cs"] = "szCs";
        names["vmerge"] = "vMerge";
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
    const xml::TNode fonts = run.SelectSingleNode("w:rPr/w:rFonts");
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

// The package being made: the parts' documents, relationships of the main part, media.
class TConverter {
public:
    // The parts of the package, as the archive takes them.
    std::vector<os::TZipEntry> Entries;

    void Convert(const xml::TDocument& source)
    {
        const xml::TNode root = source.Root();
        if (!root || root.LocalName() != "wordDocument" || root.NamespaceUri() != kWordMl2003)
            throw TError("Документ не в формате WordprocessingML 2003: нет элемента wordDocument.");
        xml::TDocument document;
        Start(document, "document");
        xml::TNode body = document.Root().AppendChild(document.CreateElement("w:body"));
        for (xml::TNode child = root.FirstChild(); child; child = child.NextSibling()) {
            if (!IsWord(child)) continue;
            if (child.LocalName() == "body") ConvertChildren(child, body, document);
            else if (child.LocalName() == "styles") WriteStyles(child);
        }
        Save(document, "word/document.xml");
        WritePackage();
    }

private:
    std::vector<TPart> parts_;
    std::vector<std::pair<std::string, std::string>> relations_;   // id, type + target
    std::set<std::string> mediaKinds_;
    int pictures_ = 0, headers_ = 0, nextRelation_ = 1;

    static bool IsWord(xml::TNode node) { return node.Kind() == xml::TNodeKind::nkElement && node.NamespaceUri() == kWordMl2003; }

    static void Start(xml::TDocument& document, const char* rootName)
    {
        for (const auto& [prefix, uri] : kOoxml) document.RegisterNamespace(prefix, uri);
        std::string skeleton = std::string("<w:") + rootName;
        for (const auto& [prefix, uri] : kOoxml) skeleton += std::string(" xmlns:") + prefix + "=\"" + uri + "\"";
        skeleton += "/>";
        if (!document.LoadXml(skeleton)) throw TError("Не удалось начать часть документа DOCX.");
    }

    void Save(const xml::TDocument& document, const std::string& name) { Entries.push_back({name, document.Xml()}); }

    std::string Relation(const std::string& type, const std::string& target)
    {
        const std::string id = "rId" + std::to_string(nextRelation_++);
        relations_.emplace_back(id, "Type=\"" + std::string(kRelationships) + "/" + type + "\" Target=\"" + target + "\"");
        return id;
    }

    void ConvertChildren(xml::TNode from, xml::TNode to, xml::TDocument& out)
    {
        for (xml::TNode child = from.FirstChild(); child; child = child.NextSibling()) ConvertNode(child, to, out);
    }

    void ConvertNode(xml::TNode node, xml::TNode to, xml::TDocument& out)
    {
        if (node.Kind() != xml::TNodeKind::nkElement) return;
        const std::string uri = node.NamespaceUri(), local = node.LocalName();
        if (uri == kAml && local == "annotation") return Bookmark(node, to, out);
        if (uri == kAuxHint) return ConvertChildren(node, to, out);   // wx:sect, wx:sub-section: wrappers
        if (uri != kWordMl2003) return;
        if (local == "hlink") return ConvertChildren(node, to, out);
        if (local == "r") return Run(node, to, out);
        if (local == "pict") {
            // a picture straight in a paragraph stands in a run of its own
            xml::TNode run = to.AppendChild(out.CreateElement("w:r"));
            return Picture(node, run, out);
        }
        if (local == "fldSimple") return Field(node, to, out);
        if (local == "sectPr") return Section(node, to, out);
        const auto kept = KeptElements().find(local);
        if (kept == KeptElements().end()) return;
        xml::TNode copy = to.AppendChild(out.CreateElement("w:" + kept->second));
        CopyAttributes(node, copy);
        if (local == "t") {
            copy.SetText(node.Text());
            copy.SetAttribute("xml:space", "preserve");
            return;
        }
        ConvertChildren(node, copy, out);
        if (local == "tc" && !copy.SelectSingleNode("w:p")) copy.AppendChild(out.CreateElement("w:p"));
    }

    static void CopyAttributes(xml::TNode from, xml::TNode to)
    {
        for (const xml::TNode attribute : from.Attributes()) {
            if (attribute.NamespaceUri() != kWordMl2003) continue;
            to.SetAttribute("w:" + AttributeName(attribute.LocalName()), attribute.Text());
        }
    }

    // A run; bookmarks and fields the 2003 document keeps inside it go around it, where the new format
    // wants them.
    void Run(xml::TNode node, xml::TNode to, xml::TDocument& out)
    {
        std::vector<xml::TNode> before, after;
        for (xml::TNode child = node.FirstChild(); child; child = child.NextSibling())
            if (child.Kind() == xml::TNodeKind::nkElement && child.NamespaceUri() == kAml)
                (child.Attribute("w:type").value_or("").find(".Start") != std::string::npos ? before : after)
                    .push_back(child);
        for (const xml::TNode& mark : before) Bookmark(mark, to, out);
        xml::TNode run = to.AppendChild(out.CreateElement("w:r"));
        const bool symbols = WingdingsRun(node);
        std::vector<xml::TNode> fields;
        for (xml::TNode child = node.FirstChild(); child; child = child.NextSibling()) {
            if (!IsWord(child)) continue;
            if (child.LocalName() == "pict") Picture(child, run, out);
            else if (child.LocalName() == "fldSimple") fields.push_back(child);
            else ConvertNode(child, run, out);
        }
        if (symbols) {
            for (xml::TNode fonts : run.SelectNodes("w:rPr/w:rFonts"))
                for (const char* attribute : {"w:ascii", "w:hAnsi", "w:cs"}) fonts.SetAttribute(attribute, kSymbolFont);
            for (xml::TNode text : run.SelectNodes("w:t")) text.SetText(FromWingdings(text.Text()));
        }
        for (const xml::TNode& field : fields) Field(field, to, out);
        for (const xml::TNode& mark : after) Bookmark(mark, to, out);
    }

    static void Bookmark(xml::TNode node, xml::TNode to, xml::TDocument& out)
    {
        const std::string type = node.Attribute("w:type").value_or("");
        const std::string id = node.Attribute("aml:id").value_or("0");
        if (type == "Word.Bookmark.Start") {
            xml::TNode start = to.AppendChild(out.CreateElement("w:bookmarkStart"));
            start.SetAttribute("w:id", id);
            start.SetAttribute("w:name", node.Attribute("w:name").value_or(""));
        } else if (type == "Word.Bookmark.End") {
            to.AppendChild(out.CreateElement("w:bookmarkEnd")).SetAttribute("w:id", id);
        }
    }

    // A simple field: its shown text in runs.
    void Field(xml::TNode node, xml::TNode to, xml::TDocument& out)
    {
        xml::TNode field = to.AppendChild(out.CreateElement("w:fldSimple"));
        field.SetAttribute("w:instr", node.Attribute("w:instr").value_or(""));
        for (xml::TNode child = node.FirstChild(); child; child = child.NextSibling()) {
            if (!IsWord(child)) continue;
            if (child.LocalName() == "t") {
                xml::TNode run = field.AppendChild(out.CreateElement("w:r"));
                ConvertNode(child, run, out);
            } else {
                ConvertNode(child, field, out);
            }
        }
    }

    // Section properties: the headers and footers the 2003 format keeps inline go to parts of their own.
    void Section(xml::TNode node, xml::TNode to, xml::TDocument& out)
    {
        xml::TNode section = to.AppendChild(out.CreateElement("w:sectPr"));
        for (xml::TNode child = node.FirstChild(); child; child = child.NextSibling()) {
            if (!IsWord(child) || (child.LocalName() != "hdr" && child.LocalName() != "ftr")) continue;
            const bool header = child.LocalName() == "hdr";
            std::string kind = child.Attribute("w:type").value_or("odd");
            if (kind == "odd") kind = "default";
            const std::string name = (header ? "header" : "footer") + std::to_string(++headers_) + ".xml";
            xml::TDocument part;
            Start(part, header ? "hdr" : "ftr");
            ConvertChildren(child, part.Root(), part);
            if (!part.Root().SelectSingleNode("w:p")) part.Root().AppendChild(part.CreateElement("w:p"));
            Save(part, "word/" + name);
            parts_.push_back({"/word/" + name, std::string("application/vnd.openxmlformats-officedocument.wordprocessingml.") +
                                                   (header ? "header" : "footer") + "+xml"});
            xml::TNode reference = section.AppendChild(out.CreateElement(header ? "w:headerReference" : "w:footerReference"));
            reference.SetAttribute("w:type", kind);
            reference.SetAttribute("r:id", Relation(header ? "header" : "footer", name));
        }
        for (xml::TNode child = node.FirstChild(); child; child = child.NextSibling())
            if (!IsWord(child) || (child.LocalName() != "hdr" && child.LocalName() != "ftr")) ConvertNode(child, section, out);
    }

    // A picture: its Base64 data as a media part, shown inline at the size of its shape.
    void Picture(xml::TNode node, xml::TNode run, xml::TDocument& out)
    {
        const xml::TNode data = node.SelectSingleNode("w:binData");
        const xml::TNode shape = node.SelectSingleNode("v:shape");
        if (!data || !shape) return;
        const auto decoded = os::Base64Decode(data.Text());
        if (!decoded) return;   // no picture in it
        const std::string& bytes = *decoded;
        const bool png = bytes.rfind("\x89PNG", 0) == 0, jpeg = bytes.rfind("\xFF\xD8", 0) == 0;
        if (!png && !jpeg) return;   // a kind of picture the subset does not carry
        const std::string kind = png ? "png" : "jpeg";
        mediaKinds_.insert(kind);
        const int number = ++pictures_;
        const std::string name = "image" + std::to_string(number) + "." + kind;
        Entries.push_back({"word/media/" + name, bytes, true});   // a picture is compressed already
        const std::string id = Relation("image", "media/" + name);
        const auto [cx, cy] = ShapeSize(shape.Attribute("style").value_or(""));
        xml::TNode inline_ = run.AppendChild(out.CreateElement("w:drawing")).AppendChild(out.CreateElement("wp:inline"));
        for (const char* side : {"distT", "distB", "distL", "distR"}) inline_.SetAttribute(side, "0");
        Sized(inline_.AppendChild(out.CreateElement("wp:extent")), cx, cy);
        xml::TNode docPr = inline_.AppendChild(out.CreateElement("wp:docPr"));
        docPr.SetAttribute("id", std::to_string(number));
        docPr.SetAttribute("name", name);
        xml::TNode graphic = inline_.AppendChild(out.CreateElement("a:graphic")).AppendChild(out.CreateElement("a:graphicData"));
        graphic.SetAttribute("uri", "http://schemas.openxmlformats.org/drawingml/2006/picture");
        xml::TNode pic = graphic.AppendChild(out.CreateElement("pic:pic"));
        xml::TNode names = pic.AppendChild(out.CreateElement("pic:nvPicPr"));
        xml::TNode cNvPr = names.AppendChild(out.CreateElement("pic:cNvPr"));
        cNvPr.SetAttribute("id", std::to_string(number));
        cNvPr.SetAttribute("name", name);
        names.AppendChild(out.CreateElement("pic:cNvPicPr"));
        xml::TNode fill = pic.AppendChild(out.CreateElement("pic:blipFill"));
        fill.AppendChild(out.CreateElement("a:blip")).SetAttribute("r:embed", id);
        fill.AppendChild(out.CreateElement("a:stretch")).AppendChild(out.CreateElement("a:fillRect"));
        xml::TNode shapeProperties = pic.AppendChild(out.CreateElement("pic:spPr"));
        xml::TNode transform = shapeProperties.AppendChild(out.CreateElement("a:xfrm"));
        xml::TNode offset = transform.AppendChild(out.CreateElement("a:off"));
        offset.SetAttribute("x", "0");
        offset.SetAttribute("y", "0");
        Sized(transform.AppendChild(out.CreateElement("a:ext")), cx, cy);
        xml::TNode geometry = shapeProperties.AppendChild(out.CreateElement("a:prstGeom"));
        geometry.SetAttribute("prst", "rect");
        geometry.AppendChild(out.CreateElement("a:avLst"));
    }

    static void Sized(xml::TNode node, long long cx, long long cy)
    {
        node.SetAttribute("cx", std::to_string(cx));
        node.SetAttribute("cy", std::to_string(cy));
    }

    // "width:12.50cm;height:8.00cm" (also pt and in) in EMU.
    static std::pair<long long, long long> ShapeSize(const std::string& style)
    {
        const auto length = [&](const std::string& key) -> long long {
            const size_t at = style.find(key + ":");
            if (at == std::string::npos) return 0;
            const char* start = style.c_str() + at + key.size() + 1;
            char* end = nullptr;
            const double value = std::strtod(start, &end);
            const std::string unit(end, end + std::min<size_t>(2, std::strlen(end)));
            const double cm = unit == "pt" ? value * 2.54 / 72 : unit == "in" ? value * 2.54 : unit == "mm" ? value / 10 : value;
            return std::llround(cm * kEmuPerCm);
        };
        return {length("width"), length("height")};
    }

    void WriteStyles(xml::TNode styles)
    {
        xml::TDocument part;
        Start(part, "styles");
        ConvertChildren(styles, part.Root(), part);
        Save(part, "word/styles.xml");
        parts_.push_back({"/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"});
        Relation("styles", "styles.xml");
    }

    void WritePackage()
    {
        std::string types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
        for (const auto& kind : mediaKinds_)
            types += "<Default Extension=\"" + kind + "\" ContentType=\"image/" + kind + "\"/>";
        types += "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
        for (const auto& part : parts_)
            types += "<Override PartName=\"" + part.Name + "\" ContentType=\"" + part.ContentType + "\"/>";
        types += "</Types>";
        Entries.push_back({"[Content_Types].xml", types});
        Entries.push_back({"_rels/.rels",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"" +
                                    std::string(kPackageRelationships) + "\"><Relationship Id=\"rId1\" Type=\"" +
                                    kRelationships + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"});
        std::string relations = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"" +
                                std::string(kPackageRelationships) + "\">";
        for (const auto& [id, rest] : relations_) relations += "<Relationship Id=\"" + id + "\" " + rest + "/>";
        relations += "</Relationships>";
        Entries.push_back({"word/_rels/document.xml.rels", relations});
    }
};

} // namespace

void WriteDocx(const xml::TDocument& wordml, const fs::path& docx)
{
    TConverter converter;
    converter.Convert(wordml);
    os::ZipEntries(converter.Entries, docx);
}

void ConvertToPdf(const fs::path& docx, const fs::path& pdf, std::chrono::seconds limit)
{
    // the office suite would print any other file as text: only a package goes to it
    char magic[2] = {};
    std::ifstream(docx, std::ios::binary).read(magic, 2);
    if (magic[0] != 'P' || magic[1] != 'K')
        throw TError("Файл \"" + docx.string() + "\" - не документ DOCX: PDF не создан.");
    // the office suite writes "<name>.pdf" into an output folder of ours, then it is moved into place
    os::TTempFolder work("vardel-pdf");
    const fs::path profile = work.Path() / "profile", out = work.Path() / "out";
    fs::create_directories(out);
    const os::TProcessResult run = os::RunProcess(
        {"soffice", "-env:UserInstallation=file://" + profile.string(), "--headless", "--norestore",
         "--convert-to", "pdf", "--outdir", out.string(), fs::absolute(docx).string()},
        work.Path(), std::chrono::duration_cast<std::chrono::milliseconds>(limit), work.Path() / "soffice.log");
    if (!run.Started)
        throw TError("Не найден офисный пакет для создания PDF (LibreOffice, программа soffice): " + run.Error);
    if (run.TimedOut)
        throw TError("Офисный пакет не создал PDF из \"" + docx.string() + "\" за " + std::to_string(limit.count()) +
                     " с: преобразование прервано.");
    const fs::path made = out / (docx.stem().string() + ".pdf");
    std::error_code error;
    if (run.ExitCode != 0 || !fs::exists(made, error))
        throw TError("Офисный пакет не создал PDF из \"" + docx.string() + "\" (код завершения " +
                     std::to_string(run.ExitCode) + "): " + os::ReadFile(work.Path() / "soffice.log"));
    os::CopyFileReplacing(made, pdf);
}

} // namespace vardel::office
