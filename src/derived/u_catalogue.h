#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A coordinate catalogue of a survey: the contours of an object as the engineer writes them, one point a
// line "name X Y" (X northing, Y easting, metres; blanks, tabs, ";" or "," between the three, "." in the
// numbers). A ring ends with its first point repeated or with a blank line after its last point; the next
// ring of the same contour is a hole of its first one. A line "#контур" begins the next contour; any
// other line beginning with "#" is a comment.
namespace vardel {

// The line that begins a contour (the next words of the line are free).
inline constexpr const char* kCatalogueContourMarker = "#контур";

struct TCataloguePoint {
    std::string Name;
    std::int64_t Number = 0;   // the digits that end the name: "н12" is point 12
    double X = 0;              // northing
    double Y = 0;              // easting
    int Line = 0;              // where the file has it (1-based)
};

struct TCatalogueContour {
    std::vector<std::vector<TCataloguePoint>> Rings;   // the outer ring, then the holes; none closed by a repeat
};

struct TCatalogue {
    std::string File;   // as the messages name it
    std::vector<TCatalogueContour> Contours;
};

// Reads the text of a catalogue. Refuses with a TError naming the file and the line ("Файл "…", строка N:
// …"): a line that is not "name X Y", a name without a number, a point name given again with other
// coordinates, a ring left open, a ring of fewer than three points, a ring that crosses itself, a file
// without points.
TCatalogue ReadCatalogue(std::string_view text, const std::string& file);

// Reads a catalogue of special marks: every line "name X Y" one mark, numbered by the digits that end its
// name (each a contour of one ring of one point). Refuses as ReadCatalogue does, and a name given twice.
TCatalogue ReadMarks(std::string_view text, const std::string& file);

// The refusal of a catalogue at `line`, in the words every reader of one uses.
[[noreturn]] void RefuseCatalogue(const std::string& file, int line, const std::string& reason);

// Checks a ring that the reader or an import gave: three distinct points at least, no two sides crossing
// or touching except neighbours at their common point. Refuses naming the ring's first line.
void CheckCatalogueRing(const std::vector<TCataloguePoint>& ring, const std::string& file);

} // namespace vardel
