/*
 * Reads a survey catalogue text line by line into contours made of rings of named points, refusing
 * any bad input through RefuseCatalogue with the file and line. ReadLines cuts the text into
 * 1-based lines and feeds each to TCatalogueReader. The reader parses "name X Y" points and
 * gathers ring nodes until the first point comes again or a blank line does. It checks each
 * finished ring with CheckCatalogueRing and groups rings into one contour until a "#контур" line
 * or the end. In marks mode every point becomes a contour of its own.
 */
#include "derived/u_catalogue.h"

#include "common/u_format.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <map>
#include <optional>

namespace vardel {

namespace {

// The fields of a line split at blanks, tabs, ";" and ",".
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t i = 0;
    // "," is a separator too, so "н1 100,5 200" yields four fields and ReadPoint refuses it;
    // "н1;100.5;200.25" yields three.
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == ';' || c == ','; };
    while (i < line.size()) {
        while (i < line.size() && separator(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !separator(line[i])) ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// The number that ends a point name: "н12" → 12, "5" → 5; nothing when the name ends otherwise.
std::optional<std::int64_t> NameNumber(std::string_view name)
{
    size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    const auto number = os::ParseNumber<std::int64_t>(name.substr(start));
    if (!number || *number < 1) return std::nullopt;
    return number;
}

double Cross(const TCataloguePoint& o, const TCataloguePoint& a, const TCataloguePoint& b)
{
    // The z component of (a-o)×(b-o): positive when b is left of the line o→a, negative when
    // right, zero when the three are collinear.
    return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
}

bool Within(const TCataloguePoint& p, const TCataloguePoint& a, const TCataloguePoint& b)
{
    // A bounding-box test; it decides the touching cases only once collinearity is known.
    return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y &&
           p.Y <= std::max(a.Y, b.Y);
}

// True when the sides a-b and c-d have a point in common.
bool SidesMeet(const TCataloguePoint& a, const TCataloguePoint& b, const TCataloguePoint& c,
               const TCataloguePoint& d)
{
    const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    // A proper crossing: a and b lie strictly on opposite sides of line c-d, and c and d on
    // opposite sides of a-b. A zero falls through to the touching cases.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    // An end lying on the other side's segment also counts, so a node on another side or
    // overlapping collinear sides is refused as well.
    return (d1 == 0 && Within(a, c, d)) || (d2 == 0 && Within(b, c, d)) || (d3 == 0 && Within(c, a, b)) ||
           (d4 == 0 && Within(d, a, b));
}

// What the reader keeps while it goes through the lines.
class TCatalogueReader {
public:
    // With `points` every line is a point of its own (special marks), not a node of a ring.
    TCatalogueReader(const std::string& file, bool points) : points_(points) { catalogue_.File = file; }

    void Line(std::string_view text, int line)
    {
        const std::string_view trimmed = os::TrimView(text);
        // A blank line closes the open ring; with none open it does nothing, so extra blank lines
        // are harmless.
        if (trimmed.empty()) return CloseRing();
        if (trimmed.front() == '#') {
            // The marker ends the current contour and throws if a ring is still open; any other
            // "#" line is skipped.
            if (os::LowerCase(trimmed).starts_with(kCatalogueContourMarker)) NextContour();
            return;
        }
        Point(ReadPoint(trimmed, line));
    }

    TCatalogue Finish(int lines)
    {
        // A final newline gives no blank line, so a last ring not closed by repeating its first
        // point is refused here.
        NextContour();
        if (catalogue_.Contours.empty()) RefuseCatalogue(catalogue_.File, lines, "в файле нет ни одной точки.");
        return std::move(catalogue_);
    }

private:
    TCataloguePoint ReadPoint(std::string_view text, int line) const
    {
        const auto fields = Fields(text);
        const auto x = fields.size() == 3 ? os::ParseNumber<double>(fields[1]) : std::nullopt;
        const auto y = fields.size() == 3 ? os::ParseNumber<double>(fields[2]) : std::nullopt;
        if (!x || !y)
            RefuseCatalogue(catalogue_.File, line,
                            FormatStr("ожидается \"имя X Y\" (имя точки и две координаты в метрах), а записано \"%s\".",
                                      {std::string(text)}));
        const std::string name(fields[0]);
        const auto number = NameNumber(name);
        if (!number)
            RefuseCatalogue(catalogue_.File, line,
                            FormatStr("имя точки \"%s\" не оканчивается ее номером (целым положительным числом).",
                                      {name}));
        return {name, *number, *x, *y, line};
    }

    void Point(const TCataloguePoint& point)
    {
        // names_ spans the whole file in both modes, so a name may recur (a node shared by rings)
        // only with identical coordinates.
        const auto [known, added] = names_.emplace(point.Name, point);
        if (!added && (known->second.X != point.X || known->second.Y != point.Y))
            RefuseCatalogue(catalogue_.File, point.Line,
                            FormatStr("точка \"%s\" уже задана в строке %d с другими координатами.",
                                      {point.Name, std::int64_t(known->second.Line)}));
        if (points_) {
            // Marks allow no repeat at all, even with the same coordinates.
            if (!added)
                RefuseCatalogue(catalogue_.File, point.Line,
                                FormatStr("метка \"%s\" уже задана в строке %d.",
                                          {point.Name, std::int64_t(known->second.Line)}));
            catalogue_.Contours.push_back({{{point}}});
            return;
        }
        // The closing point is not stored, so each ring holds every node once. A name match with
        // other coordinates was already refused above.
        if (!ring_.empty() && (ring_.front().Name == point.Name ||
                               (ring_.front().X == point.X && ring_.front().Y == point.Y))) {
            return CloseRing();
        }
        ring_.push_back(point);
    }

    void CloseRing()
    {
        if (ring_.empty()) return;
        CheckCatalogueRing(ring_, catalogue_.File);
        rings_.push_back(std::move(ring_));
        ring_.clear();
    }

    // Ends the contour being read: its last ring must have been closed.
    void NextContour()
    {
        if (!ring_.empty())
            RefuseCatalogue(catalogue_.File, ring_.back().Line,
                            FormatStr("контур не замкнут: после точки \"%s\" нет ни первой точки \"%s\", ни пустой "
                                      "строки.",
                                      {ring_.back().Name, ring_.front().Name}));
        if (!rings_.empty()) catalogue_.Contours.push_back({std::move(rings_)});
        rings_.clear();
    }

    const bool points_;
    TCatalogue catalogue_;
    std::map<std::string, TCataloguePoint> names_;
    std::vector<TCataloguePoint> ring_;
    std::vector<std::vector<TCataloguePoint>> rings_;
};

} // namespace

void RefuseCatalogue(const std::string& file, int line, const std::string& reason)
{
    throw TError(FormatStr("Файл \"%s\", строка %d: %s", {file, std::int64_t(line), reason}));
}

void CheckCatalogueRing(const std::vector<TCataloguePoint>& ring, const std::string& file)
{
    // The first point's line is used for the count refusal; 0 for an empty ring.
    const int line = ring.empty() ? 0 : ring.front().Line;
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (ring[i].X == ring[j].X && ring[i].Y == ring[j].Y)
                RefuseCatalogue(file, ring[j].Line,
                                FormatStr("точка \"%s\" совпадает с точкой \"%s\" того же контура.",
                                          {ring[j].Name, ring[i].Name}));
    if (n < 3)
        RefuseCatalogue(file, line,
                        FormatStr("в контуре, начатом точкой \"%s\", меньше трех точек.",
                                  {n == 0 ? std::string() : ring.front().Name}));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            // For a square A,B,C,D only the pairs A-B/C-D and B-C/D-A get tested.
            if (i == 0 && j == n - 1) continue;   // neighbours across the closing point
            const auto& a = ring[i];
            const auto& b = ring[(i + 1) % n];
            const auto& c = ring[j];
            const auto& d = ring[(j + 1) % n];
            if (SidesMeet(a, b, c, d))
                RefuseCatalogue(file, c.Line,
                                FormatStr("контур пересекает сам себя: стороны %s-%s и %s-%s.",
                                          {a.Name, b.Name, c.Name, d.Name}));
        }
}

namespace {

TCatalogue ReadLines(std::string_view text, const std::string& file, bool points)
{
    TCatalogueReader reader(file, points);
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);   // a byte-order mark of an editor
    int line = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (start == text.size()) break;
        reader.Line(text.substr(start, end - start), ++line);
        start = end + 1;
    }
    // An empty file is refused at one past the last line read.
    return reader.Finish(line + 1);
}

} // namespace

TCatalogue ReadCatalogue(std::string_view text, const std::string& file) { return ReadLines(text, file, false); }

TCatalogue ReadMarks(std::string_view text, const std::string& file) { return ReadLines(text, file, true); }

} // namespace vardel
