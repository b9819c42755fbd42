#pragma once

#include "mapinfo/u_mapinfo.h"
#include "platform/db/Database.h"
#include "tpxml/u_kinds.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardel::sample {

// The kinds of sample project a new user can lay down to see the main job through.
enum class TSampleKind {
    skBuilding,       // a new apartment house with premises, a parking space, parts and a drawn floor plan
    skFlats,          // new premises in a registered house, on a scanned floor plan
    skConstruction,   // a new construction
    skComplex,        // a new unified real-estate complex of a building and a construction
};
std::optional<TSampleKind> SampleKindOf(std::string_view name);

// Fills a project the way the editors would: the technical plan and its engineer, customers,
// documents with their PDF files, survey data, schemes, objects with their contours and points on
// the map, premises, parts and floor plans. Every value meets the published schema.
class TSampleBuilder {
public:
    // `prj` is the project's database, `mi` has the project's map tables open, `prjPath` ends with
    // a separator.
    TSampleBuilder(db::TDatabase& prj, TMapInfo& mi, std::string prjPath);
    ~TSampleBuilder();
    TSampleBuilder(const TSampleBuilder&) = delete;
    TSampleBuilder& operator=(const TSampleBuilder&) = delete;

    // The technical plan of `planType` for the kind of work `work`, with everything that is not an
    // object: engineer and contract, customers, documents, geodetic base, instruments, schemes.
    void General(tpxml::TOksType planType, tpxml::TWorkKind work);

    // An object of `oksType` in `state`, with its block, address, purpose, walls, floors and area and
    // (but for premises) a square contour of `side` metres at (x0, y0); `number` is its cadastral
    // number (empty for a new object). Answers OKS.ID.
    std::int64_t Object(tpxml::TOksType oksType, tpxml::TOksState state, const std::string& number = "",
                        const std::string& assCode = "", double x0 = 12000, double y0 = 8000, double side = 24);
    // A contour of the owner with its corner points: a rectangle w × h at (x0, y0).
    void Contour(std::int64_t owner, const std::string& ownerKind, const std::string& status, double x0, double y0,
                 double w, double h, bool part = false);
    // Premises (or a car-parking space) inside object `oksId`, placed on plan `planId`.
    std::int64_t Premises(std::int64_t oksId, bool parking, tpxml::TFlatState state, const std::string& number,
                          std::int64_t planId, const std::string& flatNumber);
    // A part of object `oksId`: on the map (a contour) or on plan `planId`.
    std::int64_t Part(std::int64_t oksId, tpxml::TPartKind kind, const std::string& number, std::int64_t planId = 0);
    // The special marks and distances of a car-parking space.
    void ParkingLocation(std::int64_t distancesKey, int ownerKind, std::int64_t marksOwner, double x0, double y0);
    // A floor plan made of one scanned image in the project folder.
    std::int64_t ScannedPlan(const std::string& levelNumber);
    // A floor plan drawn on the map: its window with `rooms` rooms and the sheets that cover them.
    std::int64_t DrawnPlan(const std::string& levelNumber, int rooms);
    // The legend symbol the plan images show.
    void Legend();
    // A position of object `oksId` on plan `planId`.
    void ObjectOnPlan(std::int64_t oksId, std::int64_t planId);

    // Commits the map tables and saves the project's workspace with its windows.
    void Save();

private:
    std::int64_t LastId(const std::string& table);
    std::int64_t NextNn(const std::string& table);
    std::int64_t Location(bool room);
    std::int64_t Document(const std::string& code, const std::string& name, const std::string& number,
                          const std::string& date, const std::string& file);

    db::TDatabase& prj_;
    TMapInfo& mi_;
    std::string prjPath_;
    TMIVariable object_;   // the MapBasic object variable
    int contour_ = 0;
    int point_ = 0;
};

// Lays down a sample project of `kind` in the new folder `folder` of the application folder
// `appPath` (both ending with a separator): the project as project creation makes it, filled by
// TSampleBuilder, its workspace saved. Throws TError.
void MakeSampleProject(const std::string& appPath, const std::string& folder, TSampleKind kind);

// A small valid PDF document showing `title` (the files attached to documents and schemes).
std::string SamplePdf(const std::string& title);

} // namespace vardel::sample
