#pragma once

#include "mapinfo/u_mapinfo.h"
#include "platform/db/Database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vardel {

// Copying and deleting a capital construction object (OKS) with what belongs to it.

// The columns a copy takes over from the source row of `table` (OKS, Culturals, Locations,
// OKSLocations and the child tables copied with an object); the keys, the parent link and the links the
// copy points anew (Nn, Cultural_ID, Location_OKS_ID of OKS, Location_ID of OKSLocations) are set apart.
std::vector<std::string> CopiedColumns(const std::string& table);
// The child tables copied with an object, in the order they are copied.
std::vector<std::string> CopiedChildTables();

// Copies the object `source`: its row (Nn one above the largest), a fresh copy of its cultural-heritage
// record and of each of its addresses (and of the declaration's address), and the rows of the child
// tables that describe it. Its premises, parts, walls, places on floor plans, composite parts and map
// contours are not copied. Everything runs in one transaction: a failure leaves the database as it
// was (TError). Answers the new object's key.
std::int64_t CopyOks(db::TDatabase& prj, std::int64_t source);

// What deleting an object removes besides its row, found before anything is deleted.
struct TOksDeletion {
    std::int64_t Id = 0;
    std::vector<std::int64_t> Premises; // Flats of the object
    std::vector<std::int64_t> Parts; // OKSSub of the object: Номер_части of ОКС_части
    std::vector<std::int64_t> Composites; // CompositeConstruction of the object
    std::vector<db::TValue> Locations; // addresses of the object and of its premises
    std::vector<db::TValue> Culturals; // heritage records of the object and of its premises
    std::vector<std::int64_t> MapOwners; // Номер_ОН of its contours and marks: the object, its premises
};
TOksDeletion PlanOksDeletion(db::TDatabase& prj, std::int64_t id);

// Deletes the object `id` with its premises (and what describes them), parts, addresses, images,
// heritage records, distances, composite parts, the other child rows, and its contours and points on
// the map (ОКС, ОКС_точки, ОКС_части, ОКС_части_точки). Addresses, heritage records and documents that
// other rows still use are kept. The database changes in one transaction and the map tables are saved
// together; when the map cannot be changed (a table is not open, a statement fails) nothing is deleted
// and TError names what holds on to the object.
void DeleteOks(db::TDatabase& prj, TMapInfo& mi, std::int64_t id);

// The rows of an object's lists that take rows of other tables with them.
enum class TOksChild { ocPremises, ocPart, ocComposite };
// Deletes the premises (or car-parking space), part or composite part `id` of the object `oksId` as
// DeleteOks deletes an object: a premises with its child rows, distances, address and heritage record
// (kept while others use them) and its contours; a part with its places on plans and its contours; a
// composite part with its key parameters. Without a map (`mi` null) only the rows go.
void DeleteOksChild(db::TDatabase& prj, TMapInfo* mi, std::int64_t oksId, TOksChild kind, std::int64_t id);

} // namespace vardel
