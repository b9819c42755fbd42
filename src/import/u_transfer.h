#pragma once

#include "import/u_contenttree.h"
#include "import/u_extract.h"
#include "import/u_geometry.h"
#include "platform/ui/UiServices.h"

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
    std::string NotRegistered;   // why it did not, when the options asked for it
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

    TImportTransfer(TMapInfo& mi, const TImportSource& source, const TImportOptions& options, db::TDatabase* reference,
                    ui::TWindowHandle owner = 0);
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

// What became of the registration of a document as a source document.
struct TRegistration {
    std::int64_t Id = 0;   // the new key of "Documents"; 0 when nothing was registered
    std::string Refusal;   // why nothing was registered, in the words shown to the user
};

// Registers the document (root element `rootName`) as a source document in the project database
// beside `tableFile`, a target table of the transfer: "Проект.mdb" when it is there, else
// "Тех_план.mdb". A kind of document that has no kind of source document, or no project database
// there, registers nothing and says why. A failing database is a TError.
TRegistration RegisterSourceDocument(const std::string& tableFile, const std::string& rootName,
                                     const TExtractHeader& header);

// The project database beside `tableFile` that receives the document as a source document
// ("Проект.mdb" sets `MapPlan`), or null with the reason, as RegisterSourceDocument tells it.
struct TSourceDatabase {
    std::unique_ptr<db::TDatabase> Database;
    bool MapPlan = false;
    std::string Refusal;
};
TSourceDatabase OpenSourceDatabase(const std::string& tableFile, const std::string& rootName);

// The rows of the registration written into `database`, inside the caller's transaction; the new key
// of "Documents".
std::int64_t RegisterSourceDocument(db::TDatabase& database, bool mapPlan, const std::string& rootName,
                                    const TExtractHeader& header);

} // namespace vardel
