#pragma once

#include "import/u_contenttree.h"
#include "import/u_extract.h"
#include "import/u_geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vardel {

namespace db {
class TDatabase;
}

// What goes where: a table per group of objects ("" leaves the group out).
struct TImportOptions {
    bool InDoc = true;        // register the document as a source document of the project
    bool Delete = false;      // empty each target table before writing it
    bool SwapXY = true;       // registry X is the northing
    std::string BlockTable;
    std::string ParcelTable;
    std::string PartTable;
    std::string PointTable;   // boundary points of parcels and parts; "" for none
    TPointNumbering Numbering = pnTraversal;
    std::string OmsTable;
    std::string BoundTable;
    std::string ZoneTable;
    std::string CoastTable;
    std::string OksTable;
    bool OnlySelected = false;   // only the parcels selected in the tree
};

// The loaded document the transfer reads.
struct TImportSource {
    TImportSource(const xml::TDocument& document, const TExtractFormat& format, const TContentTree& tree,
                  TExtractHeader header)
        : Document(document), Format(format), Tree(tree), Header(std::move(header))
    {
    }

    const xml::TDocument& Document;
    const TExtractFormat& Format;
    const TContentTree& Tree;
    TExtractHeader Header;
};

// What the transfer did.
struct TImportResult {
    int Parcels = 0;        // parcels transferred
    int ParcelRows = 0;     // rows written into the parcel table
    int Rows = 0;           // rows written into all tables
    int Points = 0;         // boundary points registered
    bool Registered = false;   // the document became a source document
    std::string Failure;       // why the import was abandoned, leaving everything as it was; "" when it was not
};

// Writes the objects of the document into the map tables of `options`, one row per geometry object
// with the object's attributes, registers the document as a source document and saves the tables
// together. All or nothing: the tables must hold no unsaved edits when it starts, and any failure (a
// coordinate that is not a number, a statement the map refuses, a database error) stops it with
// TError naming the object and the element, after every table has been rolled back and the project
// database's transaction too. `reference` names codes (may be null: codes stay unnamed). `progress`
// (may be empty) sees the status text and the position among the tree's nodes after each object.
class TImportTransfer {
public:
    using TProgress = std::function<void(const std::string& status, int position, int max)>;

    TImportTransfer(TMapInfo& mi, const TImportSource& source, const TImportOptions& options,
                    db::TDatabase* reference);
    ~TImportTransfer();
    TImportTransfer(const TImportTransfer&) = delete;
    TImportTransfer& operator=(const TImportTransfer&) = delete;

    TProgress Progress;
    TImportResult Run();

private:
    class TImpl;
    std::unique_ptr<TImpl> impl_;
};

// "<number> от DD.MM.YYYY" from the header; the number alone without a date, and the date as it
// stands when it is not of the form YYYY-MM-DD.
std::string DocumentText(const std::string& number, const std::string& date);

// A number of the document printed again for a statement; nullopt when `text` is not a number.
std::optional<std::string> NumberText(const std::string& text);

// The first `count` characters of UTF-8 `text`.
std::string CutChars(const std::string& text, size_t count);

// Registers the document (root element `rootName`) as a source document in the project database
// beside `parcelTableFile`: "Проект.mdb" when it is there, else "Тех_план.mdb". Answers the new key
// of "Documents", or 0 when nothing was registered (a root that is not registered, no database).
std::int64_t RegisterSourceDocument(const std::string& parcelTableFile, const std::string& rootName,
                                    const TExtractHeader& header);

// The project database beside `parcelTableFile` that receives source documents ("Проект.mdb" sets
// `mapPlan`), or null when there is none.
std::unique_ptr<db::TDatabase> OpenSourceDatabase(const std::string& parcelTableFile, bool& mapPlan);

// The rows of the registration written into `database`, inside the caller's transaction.
std::int64_t RegisterSourceDocument(db::TDatabase& database, bool mapPlan, const std::string& rootName,
                                    const TExtractHeader& header);

} // namespace vardel
