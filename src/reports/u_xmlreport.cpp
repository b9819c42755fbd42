#include "reports/u_xmlreport.h"

#include "common/u_messages.h"
#include "platform/os/Base64.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Guid.h"
#include "platform/xml/Document.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace vardel {

namespace fs = std::filesystem;

namespace {

constexpr double kTwipsPerCm = 567;   // as the documents have always counted, not 566.9

// Paper sizes in twips and the pictures each takes (the largest picture that fits within the margins).
struct TPaperRule {
    int MaxWidth, MaxHeight;   // of the picture
    TPageSize Page;
};
constexpr TPaperRule kPaperRules[] = {
    {10206, 13608, {11907, 16840, false}},   // A4 portrait
    {15309, 7938, {16840, 11907, true}},     // A4 landscape
    {15309, 19845, {16840, 23814, false}},   // A3 portrait
    {22113, 13608, {23814, 16840, true}},    // A3 landscape
};
// A picture larger than every paper gets a page of its own size with these margins.
constexpr int kOwnPageExtraWidth = 1814, kOwnPageExtraHeight = 6701;

// The margins a page of each orientation gets: left and header.
constexpr const char* kPortraitLeft = "1134";
constexpr const char* kPortraitHeader = "567";
constexpr const char* kLandscapeLeft = "850";
constexpr const char* kLandscapeHeader = "850";

// The formulas of the picture shape type, as the word processor writes them.
constexpr const char* kImageFormulas[] = {
    "if lineDrawn pixelLineWidth 0", "sum @0 1 0",          "sum 0 0 @1",           "prod @2 1 2",
    "prod @3 21600 pixelWidth",      "prod @3 21600 pixelHeight", "sum @0 0 1",     "prod @6 1 2",
    "prod @7 21600 pixelWidth",      "sum @8 21600 0",      "prod @7 21600 pixelHeight", "sum @10 21600 0",
};

// Runs one operation of a document build: a failure is shown ("Ошибка") and the build goes on with the
// document as the operation left it.
template <typename TBody>
void Reported(TBody&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

std::string Centimetres(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string ReadWhole(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw TError("Не удалось открыть файл рисунка \"" + file + "\".");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw TError("Не удалось прочитать файл рисунка \"" + file + "\".");
    return bytes;
}

xml::TNode Child(xml::TDocument& doc, xml::TNode parent, const char* name,
                 std::initializer_list<std::pair<const char*, const char*>> attributes = {})
{
    xml::TNode node = doc.CreateElement(name);
    for (const auto& [attribute, value] : attributes) node.SetAttribute(attribute, value);
    return parent.AppendChild(node);
}

} // namespace

TPageSize PageForPicture(double widthCm, double heightCm)
{
    // nearest twip, ties to the even one
    const int w = static_cast<int>(std::nearbyint(widthCm * kTwipsPerCm));
    const int h = static_cast<int>(std::nearbyint(heightCm * kTwipsPerCm));
    for (const auto& rule : kPaperRules)
        if (w <= rule.MaxWidth && h <= rule.MaxHeight) return rule.Page;
    return {w + kOwnPageExtraWidth, h + kOwnPageExtraHeight, false};
}

namespace {

// The templates parsed so far, each kept with the bytes it was parsed from: a document made of a thousand
// pages copies its page template a thousand times instead of parsing it again, and a template that changed
// (even within the file system's time resolution) is parsed anew.
class TTemplates {
public:
    // Fills `document` from the template file `file` (empty when the file is missing or does not parse).
    void Fill(xml::TDocument& document, const std::string& file)
    {
        std::error_code error;
        if (file.empty() || !fs::is_regular_file(file, error)) return;
        std::string bytes;
        try {
            bytes = os::ReadFile(file);
        } catch (const TError&) {
            return;   // unreadable: no document, as for a missing file
        }
        const std::lock_guard lock(mutex_);
        TParsed& parsed = parsed_[file];
        if (!parsed.Document || parsed.Bytes != bytes) {
            parsed.Document = std::make_unique<xml::TDocument>();
            parsed.Document->LoadXml(bytes);
            parsed.Bytes = std::move(bytes);
        }
        document.LoadCopy(*parsed.Document);
    }

private:
    struct TParsed {
        std::unique_ptr<xml::TDocument> Document;
        std::string Bytes;
    };
    std::mutex mutex_;
    std::map<std::string, TParsed> parsed_;
};

TTemplates& Templates()
{
    static TTemplates templates;
    return templates;
}

} // namespace

TXmlReport::TXmlReport(const std::string& fn, bool& noBody)
{
    if (xmlRoot) Reported([&] { Templates().Fill(*xmlRoot, fn); });
    noBody = GetBody();
}

bool TXmlReport::GetBody()
{
    Body = xmlRoot ? xmlRoot->SelectSingleNode("/w:wordDocument/w:body") : xml::TNode();
    return !Body;
}

void TXmlReport::Assign(xml::TNode node)
{
    for (xml::TNode child = node.FirstChild(); child; child = child.NextSibling())
        Body.AppendChild(xmlRoot->ImportNode(child, true));
}

void TXmlReport::AddAttr(xml::TNode node, const std::vector<std::string>& names, const std::vector<std::string>& values)
{
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) node.SetAttribute(names[i], values[i]);
}

xml::TNode TXmlReport::AddField(const std::string& name, const std::string& defaultText)
{
    xml::TNode field = xmlRoot->CreateElement("w:fldSimple");
    field.SetAttribute("w:instr", " " + name + " \\* MERGEFORMAT ");
    field.AppendChild(xmlRoot->CreateElement("w:t")).SetText(defaultText);
    return field;
}

void TXmlReport::InsertXMLParam(xml::TNode root, const std::string& par, const std::string& value,
                                const std::string& defValue, bool firstOnly)
{
    Reported([&] {
        // compared as text, so that no name is ever read as part of an expression
        for (xml::TNode text : root.SelectNodes(".//w:t")) {
            if (text.Text() != par) continue;
            text.SetText(value.empty() ? defValue : value);
            if (firstOnly) break;
        }
    });
}

xml::TNode TXmlReport::InsertRow(xml::TNode tab, xml::TNode trPos, xml::TNode trClone,
                                 const std::vector<std::string>& values)
{
    xml::TNode row;
    Reported([&] {
        row = tab.InsertBefore(xmlRoot->ImportNode(trClone, true), trPos);
        xml::TNodeList texts = row.SelectNodes(".//w:t");
        for (size_t i = 0; i < texts.size() && i < values.size(); ++i)
            texts[i].SetText(values[i].empty() ? "-" : values[i]);
    });
    return row;
}

void TXmlReport::InsertBookmark(xml::TNode src, const std::string& name)
{
    Reported([&] {
        const xml::TNode first = src.SelectSingleNode(".//w:t");
        if (!first) return;
        const std::string id = std::to_string(bookmarks_++);
        xml::TNode start = xmlRoot->CreateElement("aml:annotation");
        AddAttr(start, {"aml:id", "w:type", "w:name"}, {id, "Word.Bookmark.Start", name});
        xml::TNode end = xmlRoot->CreateElement("aml:annotation");
        AddAttr(end, {"aml:id", "w:type"}, {id, "Word.Bookmark.End"});
        xml::TNode parent = first.Parent();
        const xml::TNode next = first.NextSibling();
        parent.InsertBefore(start, first);
        // the end goes after the text, also where the text is the last of its run
        if (next) parent.InsertBefore(end, next);
        else parent.AppendChild(end);
    });
}

void TXmlReport::InsertXMLPicture(xml::TNode pic, const std::string& fileName, double width, double height, bool picInfo)
{
    Reported([&] {
        const std::string data = os::Base64Encode(ReadWhole(fileName));   // read first: no half picture
        const std::string name = os::NewGuid();
        const std::string bin = "wordml:" + name;
        xml::TDocument& doc = *xmlRoot;
        xml::TNode pict = doc.CreateElement("w:pict");
        if (picInfo) {
            xml::TNode type = Child(doc, pict, "v:shapetype",
                                    {{"ID", "IMAGE"},
                                     {"coordsize", "21600,21600"},
                                     {"o:spt", "75"},
                                     {"o:preferrelative", "t"},
                                     {"path", "m@4@5l@4@11@9@11@9@5xe"},
                                     {"filled", "f"},
                                     {"stroked", "f"}});
            Child(doc, type, "v:stroke", {{"joinstyle", "miter"}});
            Child(doc, type, "v:path", {{"o:extrusionok", "f"}, {"gradientshapeok", "t"}, {"o:connecttype", "rect"}});
            Child(doc, type, "o:lock", {{"v:ext", "edit"}, {"aspectratio", "t"}});
            xml::TNode formulas = Child(doc, type, "v:formulas");
            for (const char* formula : kImageFormulas) Child(doc, formulas, "v:f", {{"eqn", formula}});
        }
        Child(doc, pict, "w:binData", {{"w:name", bin.c_str()}}).SetText(data);
        const std::string style = "width:" + Centimetres(width) + "cm;height:" + Centimetres(height) + "cm";
        xml::TNode shape = Child(doc, pict, "v:shape", {{"ID", name.c_str()}, {"type", ""}, {"style", style.c_str()}});
        Child(doc, shape, "v:imagedata", {{"src", bin.c_str()}, {"o:title", "sheet"}});
        pic.AppendChild(pict);
    });
}

void TXmlReport::SetPage(double psWidth, double psHeight, int& pgW)
{
    const TPageSize page = PageForPicture(psWidth, psHeight);
    pgW = page.Width;
    Reported([&] {
        for (xml::TNode size : Body.SelectNodes(".//w:pgSz"))
            AddAttr(size, {"w:w", "w:h", "w:orient"},
                    {std::to_string(page.Width), std::to_string(page.Height), page.Landscape ? "landscape" : "portrait"});
        for (xml::TNode margins : Body.SelectNodes(".//w:pgMar"))
            AddAttr(margins, {"w:left", "w:header"},
                    {page.Landscape ? kLandscapeLeft : kPortraitLeft, page.Landscape ? kLandscapeHeader : kPortraitHeader});
    });
}

void TXmlReport::Finish()
{
    if (!Body) return;
    xml::TNode last = Body.LastChild();
    while (last && last.Kind() != xml::TNodeKind::nkElement) last = last.PreviousSibling();
    if (!last || last.Name() != "w:p") return;   // already finished, or no closing paragraph
    const xml::TNode section = last.SelectSingleNode("w:pPr/w:sectPr");
    if (!section) return;
    Body.InsertBefore(xmlRoot->ImportNode(section, true), last);
    last.Remove();
}

TXmlTable::TXmlTable(xml::TNode item) : root(item)
{
    const xml::TNodeList rows = item.SelectNodes(".//w:tr");
    if (rows.empty()) return;
    tr = rows.back();
    if (rows.size() >= 2) th = rows[rows.size() - 2];
}

TXmlTable::~TXmlTable()
{
    if (IsTemplate && root && root.Parent()) root.Remove();
}

} // namespace vardel
