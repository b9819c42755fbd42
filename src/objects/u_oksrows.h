#pragma once

#include "common/u_rowtexts.h"
#include "platform/db/Database.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vardel {

// The rows the object editor writes besides the ones its lists edit.

// The cadastral numbers of land parcels in a text (the clipboard's): every match of
// "\d{2}:\d{2}:\d{6,7}:\d{1,}" in order, each once.
std::vector<std::string> ParcelNumbersIn(const std::string& text);

// The numbered lists of an object that take numbers from the clipboard or the map.
enum class TNumberList { nlParcels, nlBlocks };
// Appends to the list of the object `oksId` each of `numbers` it does not yet hold (Nn one above the
// largest of the whole table), in order, in one transaction. Answers how many were appended.
int AppendNumbers(db::TDatabase& prj, TNumberList list, std::int64_t oksId, const std::vector<std::string>& numbers);

// A copy of the address `id` as a new Locations row (with its address document when asked); its key, or
// Null when `id` is empty or names no row.
db::TValue CopyLocation(db::TDatabase& prj, const db::TValue& id, bool withDocument);

// A new cultural-heritage row ("not a heritage object", Nn one above the largest); answers its key.
std::int64_t NewCulturalRow(db::TDatabase& prj);

// The heritage row a window made for its object, and whether closing the window must take it away:
// only when this window inserted it and no object row was ever saved pointing to it.
struct THeritageRow {
    std::int64_t Id = 0;
    bool InsertedHere = false;
    bool Saved = false;
    bool DeleteOnClose() const { return Id != 0 && InsertedHere && !Saved; }
};

// Copies the premises (or car-parking space) `source` inside its object: its address as a new
// Locations row, its row (Nn = the largest Nn of Flats plus its own), its old and earlier numbers, its
// positions on plans, its permitted uses and its distances. All in one transaction; a failure leaves the
// database as it was and throws TError. Answers the copy's key.
std::int64_t CopyFlat(db::TDatabase& prj, std::int64_t source);

// The image lists of an object (page "Схемы/Чертежи/Планы"): their tables, in the order of the page.
const std::vector<std::string>& ImageTables();
// Writes the file of the row `id` of the image table `table` for viewing (WriteViewFile: the module's
// private temporary folder, the bare stored file name) and answers its path. Throws TError when the row
// or its file is missing.
std::filesystem::path WriteImageFile(db::TDatabase& prj, const std::string& table, std::int64_t id);

} // namespace vardel
