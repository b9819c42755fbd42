/*
 * Reads MapInfo tables, MIF files and DXF drawings through GDAL into TTable rows, converting each
 * feature's style string to the application's Pen, Brush, Symbol and Font clauses, and writes
 * tables back with the reverse conversion. A write never touches the live files until it is
 * decided: WriteFresh makes "~new" parts, a journal listing the parts written is put in place
 * whole, and only then are the parts renamed over the table. RecoverCommit replays a decided
 * commit or discards an undecided one, and runs before every read of a native table and every
 * write. WriteTables extends this to several tables with one common journal and a link file per
 * table pointing to it. An optional observer hears the stages "written", "journaled" and
 * "renamed".
 */
#include "platform/mapengine/TabFile.h"

#include "platform/os/Encoding.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <cctype>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace vardel::mapengine {

namespace fs = std::filesystem;

namespace {

// Case-insensitive match of `word` at the start of `text` that must end at the text's end or a
// non-alphanumeric character: "Data" matches "DATA 5" but not "Database".
bool SameWordPrefix(const std::string& text, const char* word)
{
    const size_t n = std::strlen(word);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return text.size() == n || !std::isalnum(static_cast<unsigned char>(text[n]));
}

// Every part a table may have: removal, recovery and moving-in walk only this list.
const char* const kExtensions[] = {".tab", ".dat", ".map", ".id", ".ind", ".cpg"};

// A function-local static, so the observer exists before first use; it stays empty until
// SetCommitObserver sets it.
std::function<void(const std::string&)>& Observer()
{
    static std::function<void(const std::string&)> observer;
    return observer;
}

void Notify(const std::string& stage)
{
    if (Observer()) Observer()(stage);
}

// Lets unique_ptr close a dataset through GDALClose, which also finishes GDAL's writes to its
// files.
struct TDatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using TDataset = std::unique_ptr<GDALDataset, TDatasetCloser>;

void RegisterDrivers()
{
    // The lambda runs once, on the first call, as a static initializer; drivers must be registered
    // before any Open or GetDriverByName.
    static const bool once = [] {
        GDALAllRegister();
        // GDAL's complaints reach the user inside the engine's own messages, not on stderr
        CPLSetErrorHandler(CPLQuietErrorHandler);
        return true;
    }();
    (void)once;
}

std::string GdalMessage()
{
    // GDAL's last error as a ": message" suffix for TError texts, or nothing when none is
    // recorded; callers reset the error first so an older message is not appended.
    const char* message = CPLGetLastErrorMsg();
    return message && *message ? std::string(": ") + message : std::string();
}

// Inserts a suffix before the extension: "dir/ОКС.TAB" with "~new" and ".map" gives
// "dir/ОКС~new.map".
fs::path WithSuffix(const fs::path& file, const std::string& suffix, const std::string& extension)
{
    return file.parent_path() / (file.stem().string() + suffix + extension);
}

// The table's own commit journal, named without an extension; it holds the blank-separated
// extensions that WriteFresh wrote.
fs::path JournalOf(const fs::path& file) { return WithSuffix(file, "~commit", ""); }

// A table committed together with others points to the journal of their common commit.
fs::path UnitLinkOf(const fs::path& file) { return WithSuffix(file, "~unit", ""); }
// The common journal of a multi-table commit; WriteTables names it after its first table.
fs::path UnitJournalOf(const fs::path& file) { return WithSuffix(file, "~unit-commit", ""); }
// A small file of the commit while it is written, before it takes its name.
fs::path PartFile(const fs::path& file) { return fs::path(file.string() + ".part"); }

// Where one part of the table `file` lives: the table file under its own name, the other parts
// beside it with their extension in the case of the table's ("ОКС.TAB" goes with "ОКС.DAT").
fs::path PartOf(const fs::path& file, const std::string& extension)
{
    // The table file itself keeps its exact name and case.
    if (extension == ".tab") return file;
    const std::string own = file.extension().string();
    // Upper case is chosen when no character after the dot is lower case: ".TAB" gives ".DAT",
    // while ".Tab" and ".tab" give ".dat".
    const bool upper = !own.empty() && std::all_of(own.begin() + 1, own.end(),
                                                   [](char c) { return !std::islower(static_cast<unsigned char>(c)); });
    std::string cased = extension;
    if (upper)
        std::transform(cased.begin(), cased.end(), cased.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return WithSuffix(file, "", cased);
}

void SyncFile(const fs::path& path)
{
    // A path that cannot be opened is skipped without error; a read-only descriptor also works for
    // a folder, whose fsync makes the renames in it durable.
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// ---- styles: the application's clauses and GDAL's style strings ----

std::string Hex(long color)
{
    // Keeps the low 24 bits as six hex digits: 16711680 gives "#ff0000".
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06lx", color & 0xFFFFFF);
    return buf;
}

// Splits the text between the first '(' and the last ')' at commas outside quotes, dropping spaces
// outside quotes: "Pen (1, 2,0)" gives {"1","2","0"}; a clause without parentheses gives nothing.
std::vector<std::string> ClauseNumbers(const std::string& clause)
{
    std::vector<std::string> parts;
    const size_t open = clause.find('(');
    const size_t close = clause.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return parts;
    std::string current;
    bool quoted = false;
    for (size_t i = open + 1; i < close; ++i) {
        const char c = clause[i];
        // The quote character itself is kept in the argument, so a font name comes out still
        // quoted.
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            parts.push_back(current);
            current.clear();
        } else if (c != ' ' || quoted) {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

// GDAL style string for an object; a text object instead reuses the LABEL tool kept by ReadStyle,
// with only its t: parameter replaced by the current text.
std::string OgrStyle(const TObject& object)
{
    if (object.Kind == okText && !object.Label.empty()) {
        // the label as read, with the text as it is now
        const size_t at = object.Label.find("t:\"");
        size_t end = at == std::string::npos ? at : at + 3;
        while (end != std::string::npos && end < object.Label.size() && object.Label[end] != '"')
            end += object.Label[end] == '\\' ? 2 : 1;
        if (at == std::string::npos || end >= object.Label.size()) return object.Label;
        std::string text;
        // Escapes quotes and backslashes, the reverse of the unescaping in ReadStyle.
        for (const char c : object.Text) text += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        return object.Label.substr(0, at + 3) + text + object.Label.substr(end);
    }
    std::string style;
    auto add = [&style](const std::string& tool) {
        if (!style.empty()) style += ";";
        style += tool;
    };
    if (!object.Brush.empty()) {
        const auto p = ClauseNumbers(object.Brush);
        if (p.size() >= 2) {
            // "Brush (2,16711680,0)" becomes
            // BRUSH(fc:#ff0000,bc:#000000,id:"mapinfo-brush-2,ogr-brush-1"); the pattern travels
            // in the id so that ReadStyle can recover it.
            std::string tool = "BRUSH(fc:" + Hex(std::atol(p[1].c_str()));
            if (p.size() >= 3) tool += ",bc:" + Hex(std::atol(p[2].c_str()));
            tool += ",id:\"mapinfo-brush-" + p[0] + ",ogr-brush-1\")";
            add(tool);
        }
    }
    if (!object.Pen.empty()) {
        const auto p = ClauseNumbers(object.Pen);
        if (p.size() >= 3) {
            const int width = std::atoi(p[0].c_str());
            // A width above 10 is written in points: 15 gives (15 - 10) / 10 = 0.5pt; widths up to
            // 10 are pixels. ReadStyle maps 0.5pt back to 10 + 5 = 15.
            const std::string w = width > 10 ? FormatNumber((width - 10) / 10.0) + "pt" : std::to_string(width) + "px";
            add("PEN(w:" + w + ",c:" + Hex(std::atol(p[2].c_str())) + ",id:\"mapinfo-pen-" + p[1] + ",ogr-pen-0\")");
        }
    }
    if (!object.Symbol.empty()) {
        const auto p = ClauseNumbers(object.Symbol);
        // Three arguments (shape, colour, size) make a plain symbol; six or more make a font
        // symbol with the font at p[3] and the angle at p[5].
        if (p.size() >= 3 && p.size() < 4)
            add("SYMBOL(a:0,c:" + Hex(std::atol(p[1].c_str())) + ",s:" + p[2] + "pt,id:\"mapinfo-sym-" + p[0] +
                ",ogr-sym-0\")");
        else if (p.size() >= 6)
            add("SYMBOL(a:" + p[5] + ",c:" + Hex(std::atol(p[1].c_str())) + ",s:" + p[2] + "pt,id:\"font-sym-" + p[0] +
                ",ogr-sym-9\",f:" + p[3] + ")");
    }
    return style;
}

// Finds `name:` only where a parameter begins (start, after '(' or ','), so looking for "c" does
// not match inside "fc:"; the value runs to the next ',' or ')' outside quotes, with quotes kept.
std::string Param(const std::string& tool, const std::string& name)
{
    size_t at = 0;
    while ((at = tool.find(name + ":", at)) != std::string::npos) {
        if (at == 0 || tool[at - 1] == '(' || tool[at - 1] == ',') break;
        ++at;
    }
    if (at == std::string::npos) return {};
    size_t begin = at + name.size() + 1, end = begin;
    bool quoted = false;
    while (end < tool.size() && (quoted || (tool[end] != ',' && tool[end] != ')'))) {
        if (tool[end] == '"') quoted = !quoted;
        ++end;
    }
    return tool.substr(begin, end - begin);
}

// Only the seven-character "#rrggbb" form is read; anything else, including an absent parameter,
// gives colour 0.
long Color(const std::string& hex) { return hex.size() == 7 ? std::strtol(hex.c_str() + 1, nullptr, 16) : 0; }

// The digits right after the prefix: "mapinfo-pen-2,ogr-pen-0" with "mapinfo-pen-" gives "2"; a
// missing prefix gives an empty string.
std::string IdNumber(const std::string& id, const std::string& prefix)
{
    const size_t at = id.find(prefix);
    if (at == std::string::npos) return {};
    size_t end = at + prefix.size();
    while (end < id.size() && std::isdigit(static_cast<unsigned char>(id[end]))) ++end;
    return id.substr(at + prefix.size(), end - at - prefix.size());
}

// The first NAME( tool in the style string through its closing ')' outside quotes, both
// parentheses included; empty when the tool is absent.
std::string Tool(const std::string& style, const std::string& name)
{
    const size_t at = style.find(name + "(");
    if (at == std::string::npos) return {};
    size_t end = at;
    bool quoted = false;
    while (end < style.size() && (quoted || style[end] != ')')) {
        if (style[end] == '"') quoted = !quoted;
        ++end;
    }
    return style.substr(at, end - at + 1);
}

// Reverses OgrStyle: a LABEL on a point turns the object into a text object and ends there;
// otherwise PEN, BRUSH and SYMBOL tools become clauses, with defaults for the parts GDAL left out.
void ReadStyle(const char* styleText, TObject& object)
{
    if (!styleText) return;
    const std::string style = styleText;
    if (const auto label = Tool(style, "LABEL"); !label.empty() && object.Kind == okPoint) {
        object.Kind = okText;
        // The whole tool is kept so that OgrStyle can write it back with only the text changed.
        object.Label = label;
        std::string text = Param(label, "t");
        // Strips the surrounding quotes, then drops each backslash and keeps the character after
        // it.
        if (text.size() >= 2 && text.front() == '"') text = text.substr(1, text.size() - 2);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            object.Text += text[i];
        }
        // The f: font becomes a Font clause whose other three arguments are zero.
        if (const auto font = Param(label, "f"); !font.empty()) object.Font = "Font (" + font + ",0,0,0)";
        return;
    }
    if (const auto pen = Tool(style, "PEN"); !pen.empty()) {
        std::string pattern = IdNumber(Param(pen, "id"), "mapinfo-pen-");
        if (pattern.empty()) pattern = "2";
        const std::string w = Param(pen, "w");
        int width = 1;
        // A value ending in "pt" maps back as OgrStyle wrote it: 0.5pt gives 10 + round(5) = 15;
        // any other value is a plain width, and without w: the width stays 1.
        if (w.size() > 2 && w.substr(w.size() - 2) == "pt")
            width = 10 + IntegerOf(std::round(ParseNumber(w) * 10));
        else if (!w.empty()) width = IntegerOf(ParseNumber(w));
        object.Pen =
            "Pen (" + std::to_string(width) + "," + pattern + "," + std::to_string(Color(Param(pen, "c"))) + ")";
    }
    if (const auto brush = Tool(style, "BRUSH"); !brush.empty()) {
        std::string pattern = IdNumber(Param(brush, "id"), "mapinfo-brush-");
        if (pattern.empty()) pattern = "2";
        object.Brush = "Brush (" + pattern + "," + std::to_string(Color(Param(brush, "fc")));
        // The background colour is added only when bc: is present, so a two-argument Brush stays
        // two-argument.
        if (!Param(brush, "bc").empty()) object.Brush += "," + std::to_string(Color(Param(brush, "bc")));
        object.Brush += ")";
    }
    if (const auto symbol = Tool(style, "SYMBOL"); !symbol.empty()) {
        const std::string id = Param(symbol, "id");
        const long color = Color(Param(symbol, "c"));
        const int size = IntegerOf(ParseNumber(Param(symbol, "s")));
        // An f: parameter marks a font symbol, written with six arguments: number, colour, size,
        // font, 0 and the a: angle.
        if (const auto font = Param(symbol, "f"); !font.empty()) {
            object.Symbol = "Symbol (" + IdNumber(id, "font-sym-") + "," + std::to_string(color) + "," +
                            std::to_string(size) + "," + font + ",0," + FormatNumber(ParseNumber(Param(symbol, "a"))) +
                            ")";
        } else {
            std::string shape = IdNumber(id, "mapinfo-sym-");
            if (shape.empty()) shape = "35";
            object.Symbol = "Symbol (" + shape + "," + std::to_string(color) + "," + std::to_string(size) + ")";
        }
    }
}

// ---- reading ----

// Bounds of a native table from the header of its .map file: the scale and displacement that
// turn the file's integer coordinates (-1e9..1e9) into the table's own.
std::optional<TBox> ReadMapBounds(const fs::path& tabFile)
{
    fs::path map = tabFile;
    map.replace_extension(".map");
    // Tries ".map", then ".MAP"; the header must be 0x190 bytes long and carry the expected value
    // at 0x100.
    if (!fs::exists(map)) {
        map.replace_extension(".MAP");
        if (!fs::exists(map)) return std::nullopt;
    }
    std::ifstream in(map, std::ios::binary);
    char header[0x190];
    if (!in.read(header, sizeof header)) return std::nullopt;
    int32_t magic;
    std::memcpy(&magic, header + 0x100, 4);
    if (magic != 42424242) return std::nullopt;
    double xScale, yScale, xDispl, yDispl;
    std::memcpy(&xScale, header + 0x170, 8);
    std::memcpy(&yScale, header + 0x178, 8);
    std::memcpy(&xDispl, header + 0x180, 8);
    std::memcpy(&yDispl, header + 0x188, 8);
    if (xScale == 0 || yScale == 0) return std::nullopt;
    // An integer coordinate x maps back to (x - displ) / scale; taking both ends of -1e9..1e9 and
    // sorting them with min/max handles a negative scale. Scale 1000 and displacement 0 give
    // -1e6..1e6.
    const double x1 = (-1e9 - xDispl) / xScale, x2 = (1e9 - xDispl) / xScale;
    const double y1 = (-1e9 - yDispl) / yScale, y2 = (1e9 - yDispl) / yScale;
    return TBox {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The coordinate system recorded in the .map header, for the tables whose system GDAL does not
// report (it reports none for a table without objects). The datum is written out by its
// ellipsoid and shift parameters; GDAL gives it back its number where it knows one.
std::optional<std::string> ReadMapCoordSys(const fs::path& tabFile)
{
    fs::path map = tabFile;
    map.replace_extension(".map");
    std::ifstream in(map, std::ios::binary);
    char header[0x200];
    if (!in.read(header, sizeof header)) return std::nullopt;
    int32_t magic;
    std::memcpy(&magic, header + 0x100, 4);
    if (magic != 42424242) return std::nullopt;
    // Projection, ellipsoid and units are single bytes; a units code missing from the table yields
    // no clause.
    const int projection = static_cast<unsigned char>(header[0x16d]);
    const int ellipsoid = static_cast<unsigned char>(header[0x16e]);
    const int unitsCode = static_cast<unsigned char>(header[0x16f]);
    static const std::map<int, const char*> unitNames = {
        {0, "mi"}, {1, "km"}, {2, "in"}, {3, "ft"}, {4, "yd"}, {5, "mm"}, {6, "cm"}, {7, "m"},
        {8, "survey ft"}, {9, "nmi"}, {30, "li"}, {31, "ch"}, {32, "rd"}, {13, "degree"}};
    const auto unit = unitNames.find(unitsCode);
    if (unit == unitNames.end()) return std::nullopt;
    auto number = [&](int offset) {
        double value;
        std::memcpy(&value, header + offset, 8);
        return FormatNumber(value);
    };
    // Projection 0 is written as a non-earth system with its units only.
    if (projection == 0) return "CoordSys Nonearth Units \"" + std::string(unit->second) + "\"";
    std::string clause =
        "CoordSys Earth Projection " + std::to_string(projection) + ", 9999, " + std::to_string(ellipsoid);
    // Eight doubles from 0x1c0 follow the ellipsoid in file order.
    for (int offset = 0x1c0; offset < 0x200; offset += 8)
        clause += ", " + number(offset); // shifts, rotations, scale, meridian
    // For any projection but 1, the units and six more doubles from 0x190 follow.
    if (projection != 1) {
        clause += ", \"" + std::string(unit->second) + "\"";
        for (int offset = 0x190; offset < 0x1c0; offset += 8) clause += ", " + number(offset);
    }
    return clause;
}

// The value between the first and last quote, with a doubled quote inside read as one: "a""b" in
// quotes gives a"b. Fewer than two quotes give an empty string.
std::string Unquote(const std::string& text)
{
    const size_t open = text.find('"');
    const size_t close = text.rfind('"');
    if (open == std::string::npos || close <= open) return {};
    std::string value;
    for (size_t i = open + 1; i < close; ++i) {
        value += text[i];
        if (text[i] == '"' && i + 1 < close && text[i + 1] == '"') ++i;
    }
    return value;
}

// Collects the quoted key/value lines between begin_metadata and end_metadata in the .tab text, in
// file order, converted from ANSI to UTF-8; reading stops at end_metadata.
std::vector<std::pair<std::string, std::string>> ReadMetadata(const fs::path& tabFile)
{
    std::vector<std::pair<std::string, std::string>> keys;
    std::ifstream in(tabFile, std::ios::binary);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Trailing blanks and tabs are cut; an all-blank line becomes empty, since
        // find_last_not_of gives npos and npos + 1 is 0.
        const std::string trimmed = line.substr(0, line.find_last_not_of(" \t") + 1);
        if (SameWordPrefix(trimmed, "begin_metadata")) {
            inside = true;
            continue;
        }
        if (SameWordPrefix(trimmed, "end_metadata")) break;
        if (!inside) continue;
        const std::string utf8 = os::FromAnsi(trimmed);
        // "key" = "value"; the key itself holds no quote
        const size_t keyOpen = utf8.find('"');
        const size_t keyClose = keyOpen == std::string::npos ? keyOpen : utf8.find('"', keyOpen + 1);
        const size_t equals = keyClose == std::string::npos ? keyClose : utf8.find('=', keyClose);
        // A line without a quoted key followed by '=' is skipped.
        if (equals == std::string::npos) continue;
        keys.emplace_back(utf8.substr(keyOpen + 1, keyClose - keyOpen - 1), Unquote(utf8.substr(equals + 1)));
    }
    return keys;
}

// The CoordSys line of a MIF header, kept whole.
std::optional<std::string> MifCoordSys(const fs::path& mif)
{
    // Only the header is searched: the scan stops at the Data line, so a CoordSys word among the
    // data is never taken.
    std::ifstream in(mif, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        const std::string trimmed = line.substr(start);
        if (SameWordPrefix(trimmed, "Data")) break;
        if (SameWordPrefix(trimmed, "CoordSys")) return os::FromAnsi(trimmed);
    }
    return std::nullopt;
}

// Maps a GDAL field to a column: 16-bit integers to small int, booleans to logical, 64-bit to
// integer, reals with a width to decimal with width and precision and without one to float, date
// and datetime to date; every other type is char, 254 wide when GDAL gives no width.
TColumn ColumnOf(const OGRFieldDefn& field)
{
    TColumn column;
    column.Name = field.GetNameRef();
    switch (field.GetType()) {
    case OFTInteger:
        column.Type = field.GetSubType() == OFSTInt16     ? ctSmallInt
                      : field.GetSubType() == OFSTBoolean ? ctLogical
                                                          : ctInteger;
        break;
    case OFTInteger64: column.Type = ctInteger; break;
    case OFTReal:
        if (field.GetWidth() > 0) {
            column.Type = ctDecimal;
            column.Width = field.GetWidth();
            column.Decimals = field.GetPrecision();
        } else {
            column.Type = ctFloat;
        }
        break;
    case OFTDate:
    case OFTDateTime: column.Type = ctDate; break;
    default:
        column.Type = ctChar;
        column.Width = field.GetWidth() > 0 ? field.GetWidth() : 254;
        break;
    }
    return column;
}

TValue ValueOf(const OGRFeature& feature, int index, const TColumn& column)
{
    // An unset or null field gives the type's empty value: empty text for char and date, false for
    // logical, 0 for the rest.
    if (!feature.IsFieldSetAndNotNull(index))
        return column.Type == ctChar || column.Type == ctDate ? TValue::Str({})
               : column.Type == ctLogical                     ? TValue::Bool(false)
                                                              : TValue::Num(0);
    switch (column.Type) {
    case ctChar: return TValue::Str(feature.GetFieldAsString(index));
    case ctLogical: return TValue::Bool(feature.GetFieldAsInteger(index) != 0);
    case ctDate: {
        int y = 0, m = 0, d = 0, h, mi, tz;
        float s;
        feature.GetFieldAsDateTime(index, &y, &m, &d, &h, &mi, &s, &tz);
        char buf[16];
        // Dates become eight-digit year-month-day text, the form WriteFresh splits back; time and
        // zone are dropped.
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        return TValue::Str(buf);
    }
    default: return TValue::Num(feature.GetFieldAsDouble(index));
    }
}

} // namespace


// Replaces the process-wide observer; an empty function turns notification off.
void SetCommitObserver(std::function<void(const std::string& stage)> observer) { Observer() = std::move(observer); }

bool TableFilesExist(const fs::path& file)
{
    // A table counts as present when any of its .tab, .dat or .map parts exists.
    return fs::exists(file) || fs::exists(PartOf(file, ".dat")) || fs::exists(PartOf(file, ".map"));
}

void RemoveTableFiles(const fs::path& file)
{
    std::error_code ec;
    // Errors land in ec, so parts that are absent are simply skipped.
    for (const char* extension : kExtensions) fs::remove(PartOf(file, extension), ec);
}

namespace {

// Moves the new parts of `file` ("~new" files, `written` lists their extensions) into place and
// removes the parts the new table has not got.
void MoveIn(const fs::path& file, const std::vector<std::string>& written)
{
    // A listed part whose ~new file is gone counts as already moved in, so recovery can run this
    // again after an interruption; an unlisted part is deleted so that nothing of the old table
    // remains beside the new one.
    std::error_code ec;
    for (const char* extension : kExtensions) {
        const fs::path fresh = WithSuffix(file, "~new", extension);
        const bool isNew = std::find(written.begin(), written.end(), extension) != written.end();
        // rename without an error_code throws when it fails, which stops the commit before the
        // journal is removed.
        if (isNew && fs::exists(fresh)) fs::rename(fresh, PartOf(file, extension));
        else if (!isNew) fs::remove(PartOf(file, extension), ec);
    }
}

void RemoveFresh(const fs::path& file)
{
    std::error_code ec;
    // Removes leftover ~new parts, ignoring the ones that do not exist.
    for (const char* extension : kExtensions) fs::remove(WithSuffix(file, "~new", extension), ec);
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The members of a common commit as its journal lists them: a line per table, its extensions
// written, a tab and the table's file.
std::vector<std::pair<fs::path, std::vector<std::string>>> UnitMembers(const fs::path& journal)
{
    std::vector<std::pair<fs::path, std::vector<std::string>>> members;
    std::ifstream in(journal, std::ios::binary);
    // A line without a tab is skipped; the path is everything after the first tab, which is why
    // WriteTables refuses file names holding tabs or line breaks.
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        members.emplace_back(fs::path(line.substr(tab + 1)), Words(line.substr(0, tab)));
    }
    return members;
}

// Finishes a common commit whose journal was written: every member is moved in, then the journal
// and the members' links go. Run again after an interruption, it does what was left.
void FinishUnit(const fs::path& journal)
{
    // Every member is moved in before the journal is removed: an interruption leaves the journal
    // listing all members, and the next run repeats the moves, MoveIn skipping those already done.
    const auto members = UnitMembers(journal);
    for (const auto& [file, written] : members) {
        MoveIn(file, written);
        Notify("renamed");
    }
    std::error_code ec;
    // Without an error_code this throws on failure, leaving the links in place for a later
    // RecoverCommit.
    fs::remove(journal);
    for (const auto& member : members) fs::remove(UnitLinkOf(member.first), ec);
}

} // namespace

// Brings a table to a consistent state after an interrupted write: first the common commit it took
// part in, then its own journal, then the leftover ~new and .part files.
void RecoverCommit(const fs::path& file)
{
    std::error_code ec;
    if (const fs::path link = UnitLinkOf(file); fs::exists(link)) {
        // Committed with other tables: when their common journal is there, the commit was decided and
        // every member is finished now; without it the commit never happened, and the new files go.
        const fs::path journal = os::ReadFile(link);
        // An empty link, or one naming a journal that is gone, means the common commit was never
        // decided or was already finished.
        if (!journal.empty() && fs::exists(journal)) FinishUnit(journal);
        fs::remove(link, ec);
    }
    const fs::path journal = JournalOf(file);
    if (fs::exists(journal)) {
        // The new files were complete when the journal was written: finish moving them in.
        MoveIn(file, Words(os::ReadFile(journal)));
        fs::remove(journal);
    }
    // Once both journals are handled, any ~new part left belongs to a commit that was never
    // decided.
    RemoveFresh(file);
    // Journals and links that an interruption left half written decided nothing.
    for (const fs::path& part : {PartFile(JournalOf(file)), PartFile(UnitLinkOf(file)), PartFile(UnitJournalOf(file))})
        fs::remove(part, ec);
}

namespace {

// The first layer of a vector file that one GDAL driver opens read-only; a file that is missing or
// that the driver cannot read is refused as "<refusal> "<file>"" with GDAL's words.
struct TVectorFile {
    TVectorFile(const fs::path& file, const char* driver, const std::string& refusal) : File(file)
    {
        // Opening is limited to the one named driver; the error is reset first so that GdalMessage
        // reports only this open's complaint.
        RegisterDrivers();
        if (!fs::exists(file)) throw TError("Файл \"" + file.string() + "\" не найден");
        const char* drivers[] = {driver, nullptr};
        CPLErrorReset();
        Dataset.reset(GDALDataset::Open(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr));
        if (!Dataset || Dataset->GetLayerCount() < 1)
            throw TError(refusal + " \"" + file.string() + "\"" + GdalMessage());
        // The layer belongs to the dataset and is valid only as long as Dataset is open.
        Layer = Dataset->GetLayer(0);
    }

    // A table named `name` with the layer's fields as its columns and no rows yet.
    std::shared_ptr<TTable> EmptyTable(const std::string& name) const
    {
        auto table = std::make_shared<TTable>();
        table->Name = name;
        table->File = File;
        OGRFeatureDefn* definition = Layer->GetLayerDefn();
        for (int i = 0; i < definition->GetFieldCount(); ++i)
            table->Columns.push_back(ColumnOf(*definition->GetFieldDefn(i)));
        return table;
    }

    fs::path File;
    TDataset Dataset;
    OGRLayer* Layer = nullptr;
};

// A line whose ends meet, as the area it bounds.
std::unique_ptr<OGRPolygon> ClosedLineAsPolygon(const OGRLineString& line)
{
    // The ring takes the line's points; the polygon takes ownership of the ring.
    auto ring = std::make_unique<OGRLinearRing>();
    ring->addSubLineString(&line);
    auto polygon = std::make_unique<OGRPolygon>();
    polygon->addRingDirectly(ring.release());
    return polygon;
}

// The features of `layer` as the rows of `table`, whose columns are already the layer's fields. With
// `closedLines` a line whose ends meet is read as a region: GDAL gives a drawing's closed polyline as
// such a line.
void ReadFeatures(OGRLayer& layer, TTable& table, bool closedLines)
{
    layer.ResetReading();
    // GetFeatureCount(FALSE) may answer -1 when counting would be costly, hence the clamp to 0
    // before reserving.
    table.Rows.reserve(static_cast<size_t>(std::max<GIntBig>(0, layer.GetFeatureCount(FALSE))));
    const int fieldCount = static_cast<int>(table.Columns.size());
    for (OGRFeature* raw; (raw = layer.GetNextFeature()) != nullptr;) {
        std::unique_ptr<OGRFeature> feature(raw);
        TRow row;
        row.Values.reserve(fieldCount);
        // Values follow column order, which is the layer's field order because EmptyTable built
        // the columns from it.
        for (int i = 0; i < fieldCount; ++i) row.Values.push_back(ValueOf(*feature, i, table.Columns[i]));
        if (const OGRGeometry* geometry = feature->GetGeometryRef(); geometry && !geometry->IsEmpty()) {
            std::unique_ptr<OGRPolygon> area;
            if (closedLines && wkbFlatten(geometry->getGeometryType()) == wkbLineString) {
                const auto* line = geometry->toLineString();
                // At least four points with equal ends, the fewest that enclose an area: A, B, C,
                // A.
                if (line->getNumPoints() >= 4 && line->get_IsClosed()) area = ClosedLineAsPolygon(*line);
            }
            auto object = FromOgr(area ? *area : *geometry);
            // A two-point polyline with a PEN style, in a table without a coordinate system, is
            // read as a single line object.
            if (object->Kind == okPolyline && object->Parts.size() == 1 && object->Parts.front().size() == 2 &&
                feature->GetStyleString() && std::strstr(feature->GetStyleString(), "PEN") && !table.Crs) {
                object->Kind = okLine;
            }
            // ReadStyle may still turn a point into a text object when the feature carries a
            // LABEL.
            ReadStyle(feature->GetStyleString(), *object);
            object->Crs = table.Crs;
            row.Object = std::move(object);
        }
        table.Rows.push_back(std::move(row));
    }
}

} // namespace

std::shared_ptr<TTable> ReadTable(const fs::path& file, const std::string& name)
{
    // MIF files take no part in commits, so recovery runs only for native tables.
    const bool isMif = SameWordPrefix(file.extension().string(), ".mif");
    if (!isMif) RecoverCommit(file);
    TVectorFile source(file, "MapInfo File", "Не удается открыть таблицу");
    auto table = source.EmptyTable(name);

    // A table is mappable when it has a .map file (a MIF when it declares a system).
    const OGRSpatialReference* srs = source.Layer->GetSpatialRef();
    if (isMif) {
        if (const auto clause = MifCoordSys(file)) table->Crs = TCoordSys::Parse(*clause);
    } else if (const auto bounds = ReadMapBounds(file)) {
        if (srs) table->Crs = TCoordSys::FromSrs(srs, bounds);
        else if (const auto clause = ReadMapCoordSys(file)) table->Crs = TCoordSys::FromClause(*clause, bounds);
        else table->Crs = TCoordSys::FromSrs(nullptr, bounds);
    }
    if (!isMif) table->Metadata = ReadMetadata(file);
    ReadFeatures(*source.Layer, *table, false);
    return table;
}

std::shared_ptr<TTable> ReadDrawing(const fs::path& file, const std::string& name,
                                    const std::shared_ptr<const TCoordSys>& crs)
{
    TVectorFile source(file, "DXF", "Не удается открыть чертеж");
    auto table = source.EmptyTable(name);
    // The caller's system is attached to the table before reading, so each object gets it too.
    table->Crs = crs;
    ReadFeatures(*source.Layer, *table, true);
    return table;
}

std::string MetadataBlock(const TTable& table)
{
    // No metadata gives an empty block, and WriteFresh appends nothing.
    if (table.Metadata.empty()) return {};
    std::string block = "begin_metadata\r\n";
    // Each key and value is quoted, with CRLF line ends, in the form ReadMetadata reads back.
    for (const auto& [key, value] : table.Metadata) block += os::Quoted(key) + " = " + os::Quoted(value) + "\r\n";
    return block + "end_metadata\r\n";
}

namespace {

// Durable writes flush a file (or a folder's entries) to the disk; scratch writes do not wait.
void Sync(TWriteMode mode, const fs::path& path)
{
    // An empty path, such as the parent of a bare file name, means the current folder.
    if (mode == wmDurable) SyncFile(path.empty() ? fs::path(".") : path);
}

// Writes a small file under a temporary name and renames it into place, so that it is there whole
// or not at all.
void WriteWhole(const fs::path& path, const std::string& content, TWriteMode mode)
{
    // The .part file is flushed, and in durable mode synced, before the rename, so the final name
    // never points to a partial file; a write failure leaves the .part for the caller or
    // RecoverCommit to remove.
    const fs::path part = PartFile(path);
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.flush()) throw TError("Не удается записать файл \"" + part.string() + "\"");
    }
    Sync(mode, part);
    // rename without an error_code throws on failure, so the caller's clean-up runs.
    fs::rename(part, path);
}

// Writes the table as the files "<name>~new.*" beside `file`; answers the extensions written,
// separated by blanks.
std::string WriteFresh(const TTable& table, const fs::path& file, const std::shared_ptr<const TCoordSys>& crs,
                       TWriteMode mode)
{
    const fs::path temp = WithSuffix(file, "~new", ".tab");
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("MapInfo File");
    if (!driver) throw TError("Драйвер таблиц MapInfo недоступен");
    char** options = nullptr;
    options = CSLSetNameValue(options, "FORMAT", "TAB");
    // Data and column names are written in CP1251; a column name that cannot be encoded is caught
    // below by comparing it with the created name.
    options = CSLSetNameValue(options, "ENCODING", "CP1251");
    CPLErrorReset();
    TDataset dataset(driver->Create(temp.c_str(), 0, 0, 0, GDT_Unknown, options));
    CSLDestroy(options);
    if (!dataset) throw TError("Не удается создать файл \"" + temp.string() + "\"" + GdalMessage());

    // OGRSpatialReference is reference-counted, so the deleter releases it rather than deleting
    // it.
    std::unique_ptr<OGRSpatialReference, void (*)(OGRSpatialReference*)> srs(nullptr, [](OGRSpatialReference* s) {
        if (s) s->Release();
    });
    char** layerOptions = CSLSetNameValue(nullptr, "ENCODING", "CP1251");
    if (crs) {
        srs.reset(new OGRSpatialReference());
        // GDAL gets the system without its bounds; the bounds go separately as the BOUNDS layer
        // option, "minx,miny,maxx,maxy".
        if (srs->importFromMICoordSys(crs->ClauseWithoutBounds().c_str()) != OGRERR_NONE)
            throw TError("Неизвестная система координат: " + crs->ClauseWithoutBounds());
        srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (const auto& b = crs->Bounds()) {
            const std::string bounds = FormatNumber(b->MinX) + "," + FormatNumber(b->MinY) + "," +
                                       FormatNumber(b->MaxX) + "," + FormatNumber(b->MaxY);
            layerOptions = CSLSetNameValue(layerOptions, "BOUNDS", bounds.c_str());
        }
    }
    // Without a system the layer is created with no geometry at all.
    OGRLayer* layer = dataset->CreateLayer(file.stem().c_str(), srs.get(), crs ? wkbUnknown : wkbNone, layerOptions);
    CSLDestroy(layerOptions);
    if (!layer) throw TError("Не удается создать таблицу \"" + file.string() + "\"" + GdalMessage());
    for (const auto& column : table.Columns) {
        OGRFieldDefn field(column.Name.c_str(), OFTString);
        // Each column type maps to the GDAL field that ColumnOf reads back as the same type.
        switch (column.Type) {
        case ctChar: field.SetWidth(column.Width); break;
        case ctInteger: field.SetType(OFTInteger); break;
        case ctSmallInt: field.SetType(OFTInteger); field.SetSubType(OFSTInt16); break;
        case ctLogical: field.SetType(OFTInteger); field.SetSubType(OFSTBoolean); break;
        case ctFloat: field.SetType(OFTReal); break;
        case ctDecimal:
            field.SetType(OFTReal);
            field.SetWidth(column.Width);
            field.SetPrecision(column.Decimals);
            break;
        case ctDate: field.SetType(OFTDate); break;
        }
        if (layer->CreateField(&field) != OGRERR_NONE)
            throw TError("Не удается создать колонку " + column.Name + GdalMessage());
        const OGRFeatureDefn* created = layer->GetLayerDefn();
        // The newly created field is the last one; if GDAL changed its name the write stops.
        if (std::string(created->GetFieldDefn(created->GetFieldCount() - 1)->GetNameRef()) != column.Name)
            throw TError("Имя колонки " + column.Name + " нельзя записать в кодировке таблицы");
    }
    // Rows are numbered from 1; deleted rows are skipped, so the file holds only the live rows.
    for (int row = 1; row <= table.RowCount(); ++row) {
        if (table.IsDeleted(row)) continue;
        OGRFeature feature(layer->GetLayerDefn());
        for (size_t c = 0; c < table.Columns.size(); ++c) {
            const TValue value = table.Cell(row, static_cast<int>(c));
            const TColumn& column = table.Columns[c];
            if (column.Type == ctChar) feature.SetField(static_cast<int>(c), value.AsText().c_str());
            else if (column.Type == ctDate) {
                const std::string d = value.AsText();
                // Date text that is not eight characters long leaves the field unset, and it reads
                // back as empty.
                if (d.size() == 8)
                    feature.SetField(static_cast<int>(c), std::atoi(d.substr(0, 4).c_str()),
                                     std::atoi(d.substr(4, 2).c_str()), std::atoi(d.substr(6, 2).c_str()));
            } else if (column.Type == ctFloat || column.Type == ctDecimal)
                feature.SetField(static_cast<int>(c), value.AsNumber());
            else feature.SetField(static_cast<int>(c), IntegerOf(std::round(value.AsNumber())));
        }
        // Objects are written only when a system is given, transformed into it; without one the
        // table is written with no objects.
        if (const auto object = crs ? Transformed(table.ObjectAt(row), crs) : nullptr) {
            // The file keeps integer coordinates within the bounds: anything outside would
            // come back moved onto the edge.
            if (const auto& bounds = crs->Bounds(); bounds && !object->Parts.empty()) {
                const TBox box = Bounds(*object);
                if (box.MinX < bounds->MinX || box.MinY < bounds->MinY || box.MaxX > bounds->MaxX ||
                    box.MaxY > bounds->MaxY)
                    throw TError("Объект записи " + std::to_string(row) + " таблицы " + table.Name +
                                 " лежит вне границ ее системы координат");
            }
            // GDAL writes the points of a multipoint as rows of their own: the table would
            // come back with other rows than it had.
            if (object->Kind == okMultiPoint)
                throw TError("Объект записи " + std::to_string(row) + " таблицы " + table.Name +
                             " - набор точек (Multipoint): такой объект не сохраняется в файле таблицы");
            // The feature takes ownership of the converted geometry.
            feature.SetGeometryDirectly(ToOgr(*object).release());
            const std::string style = OgrStyle(*object);
            if (!style.empty()) feature.SetStyleString(style.c_str());
        }
        if (layer->CreateFeature(&feature) != OGRERR_NONE)
            throw TError("Не удается записать строку " + std::to_string(row) + " таблицы " + table.Name +
                         GdalMessage());
    }
    // Closing the dataset finishes GDAL's writes; only after that is the .tab file checked.
    dataset.reset();
    if (!fs::exists(temp)) throw TError("Не удается записать таблицу \"" + file.string() + "\"" + GdalMessage());

    // Metadata keys go into the .tab text, where the application keeps them.
    if (!table.Metadata.empty()) {
        // The block is appended after GDAL has closed the file, so GDAL does not write over it.
        std::ofstream out(temp, std::ios::binary | std::ios::app);
        out << os::ToAnsi(MetadataBlock(table));
        if (!out.flush()) throw TError("Не удается записать файл \"" + temp.string() + "\"");
    }
    Notify("written");

    // The ~new parts that exist, each synced in durable mode, blank-separated as ".tab .dat .map";
    // this string becomes the journal's content.
    std::string listing;
    for (const char* extension : kExtensions) {
        const fs::path fresh = WithSuffix(file, "~new", extension);
        if (!fs::exists(fresh)) continue;
        Sync(mode, fresh);
        listing += std::string(listing.empty() ? "" : " ") + extension;
    }
    return listing;
}

} // namespace

void WriteTable(const TTable& table, const fs::path& file, const std::shared_ptr<const TCoordSys>& crs, TWriteMode mode)
{
    RegisterDrivers();
    // Finishes or discards any earlier interrupted commit before new ~new files are made, so that
    // two commits never mix.
    RecoverCommit(file);
    try {
        const std::string listing = WriteFresh(table, file, crs, mode);
        // The journal appearing under its own name decides the commit: before it, recovery only
        // removes ~new files; after it, recovery completes the renames.
        WriteWhole(JournalOf(file), listing, mode);
        // Syncing the folder makes the journal's rename durable before any part is moved.
        Sync(mode, file.parent_path());
    } catch (...) {
        // On failure the fresh parts and a half-written journal go; the existing table files are
        // left as they were.
        RemoveFresh(file);
        std::error_code ec;
        fs::remove(PartFile(JournalOf(file)), ec);
        throw;
    }
    Notify("journaled");
    // The renames are done by RecoverCommit from the journal, the same path an interrupted commit
    // takes.
    RecoverCommit(file);
    Sync(mode, file.parent_path());
    Notify("renamed");
}

void WriteTables(const std::vector<TTableWrite>& tables)
{
    // A single table takes the single-table commit with WriteTable's default mode; several always
    // use durable writes.
    if (tables.size() == 1) return WriteTable(*tables[0].Table, tables[0].File, tables[0].Crs);
    if (tables.empty()) return;
    RegisterDrivers();
    std::set<fs::path> folders;
    for (size_t i = 0; i < tables.size(); ++i) {
        const fs::path& file = tables[i].File;
        const std::string text = file.string();
        // Journal lines separate extensions from the file with a tab and end with a newline, so
        // names holding these characters are refused.
        if (text.find_first_of("\t\n\r") != std::string::npos)
            throw TError("Имя файла таблицы \"" + text + "\" нельзя записать в журнал сохранения");
        // A table named twice would get two journal lines and overwrite its own ~new files.
        for (size_t j = 0; j < i; ++j)
            if (tables[j].File == file) throw TError("Таблица \"" + text + "\" указана для сохранения дважды");
        RecoverCommit(file);
        folders.insert(file.parent_path());
    }
    // Named whole in the links: a table opened later from another folder still finds it.
    const fs::path journal = fs::absolute(UnitJournalOf(tables.front().File));
    try {
        std::string listing;
        for (const TTableWrite& write : tables)
            listing += WriteFresh(*write.Table, write.File, write.Crs, wmDurable) + "\t" + write.File.string() + "\n";
        // Every member points to the common journal before the journal decides the commit.
        for (const TTableWrite& write : tables) WriteWhole(UnitLinkOf(write.File), journal.string(), wmDurable);
        for (const fs::path& folder : folders) Sync(wmDurable, folder);
        // Putting the journal in place whole is the single point that decides the commit for every
        // table.
        WriteWhole(journal, listing, wmDurable);
        Sync(wmDurable, journal.parent_path());
    } catch (...) {
        // Before the journal exists nothing is decided: the fresh parts, the links and their
        // partial files are removed for every table.
        std::error_code ec;
        for (const TTableWrite& write : tables) {
            RemoveFresh(write.File);
            fs::remove(UnitLinkOf(write.File), ec);
            fs::remove(PartFile(UnitLinkOf(write.File)), ec);
        }
        fs::remove(PartFile(journal), ec);
        throw;
    }
    Notify("journaled");
    // If this is interrupted, a later RecoverCommit of any member follows its link to the journal
    // and finishes every table.
    FinishUnit(journal);
    for (const fs::path& folder : folders) Sync(wmDurable, folder);
}

} // namespace vardel::mapengine
