#pragma once

#include "derived/u_catalogue.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/db/Database.h"

#include <cstdint>
#include <string>

// The contours of an object (or of a premises inside it) from a survey catalogue into the map tables
// "ОКС" and "ОКС_точки", with every column the package export reads.
namespace vardel {

// How the loaded contours are stored.
struct TContourLoad {
    std::int64_t OwnerNumber = 0;   // Номер_ОН, common/u_ownernumber.h
    std::string OwnerKind;          // Тип_ОН: "ЗД", "СОР", "ОНС", "ПОМ", "ММ"
    std::string ContourKind = "обр";
    std::string Position = "НЗ";
    double Mt = 0.1;
    std::string Method = "Метод спутниковых геодезических измерений (определений)";
    std::string CoordSystem;        // CoordSystems.ID of the project
    // The owner is a part (OwnerNumber its OKSSub key): the contours go to "ОКС_части" and
    // "ОКС_части_точки", owned by Номер_части with Тип_части = OwnerKind, the kind of its object.
    bool Part = false;
};

// The catalogue in `file`: a text catalogue (u_catalogue.h), or a MIF/MID exchange file or a DXF drawing
// imported by the map engine (each region one contour, its first polygon the outer ring; the points
// numbered 1, 2, … in the order of the nodes, a node met again keeping its number). A drawing's
// coordinates are taken in the system of the contours table; its closed polylines and hatches are the
// regions, everything else in it is passed over. Refuses with a TError naming the file and
// the line (the object of an exchange file).
TCatalogue ReadCatalogueFile(TMapInfo& mi, const std::string& file);

// The load of the contours of the object `object` of the project with the defaults: the owner kind of
// the object's kind ("ЗД", "СОР", "ОНС"), formed contours above ground, Mt 0.1 m, the project's first
// coordinate system. Throws TError naming a missing object or coordinate system.
TContourLoad ObjectContourLoad(db::TDatabase& prj, std::int64_t object);

// The owner kind of the contours of the object `object` ("ЗД" unless its kind says otherwise).
std::string OwnerKindOf(db::TDatabase& prj, std::int64_t object);

// The project's first coordinate system; throws TError when it has none.
std::string FirstCoordSystem(db::TDatabase& prj);

// Replaces the owner's contours (every contour of its Номер_ОН except special marks "МЕТ") and their
// points with those of the catalogue and saves both tables together. All or nothing: a point outside the
// bounds of the table, or a failed statement, leaves both tables as they were and throws TError.
// Answers the number of contours written.
int LoadContours(TMapInfo& mi, const TCatalogue& catalogue, const TContourLoad& load);

// Replaces the owner's special marks ("МЕТ" points of "ОКС", each numbered in Номер_контура) with those
// of `marks` (ReadMarks), of the load's contour kind, Mt and system, and saves the table. All or nothing,
// as LoadContours. Answers the number of marks written.
int LoadMarks(TMapInfo& mi, const TCatalogue& marks, const TContourLoad& load);

} // namespace vardel
