#pragma once

#include "TPFixture.h"

#include "platform/xml/Document.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vardel::test {

// A project filled the way the editors fill it, for the object sections of the package: complete
// general data, and objects of every kind with their contours and points on the map, premises,
// parts, floor plans (scanned) and car-parking marks.
class TPackageProject {
public:
    TPackageProject(int planType, int work);

    TTPFixture F;

    // Every point put on the map for objects and parts, as the package writes them: X is the
    // map's y, Y the map's x, both to 0.01.
    std::set<std::pair<std::string, std::string>> MapPoints;

    std::int64_t LastId(const std::string& table);
    std::int64_t NextNn(const std::string& table);
    std::int64_t Location(bool room = false);
    std::int64_t ScannedPlan(const std::string& levelNumber = "1");

    // An object of `oksType` in `state` with everything its kind needs; `number` is its cadastral
    // number (empty for a new object).
    std::int64_t Object(int oksType, int state, const std::string& number = "", const std::string& assCode = "");
    // A square contour with its four points on the map for owner `owner` at (x0, y0).
    void Contour(std::int64_t owner, const std::string& ownerKind, const std::string& status, double x0, double y0,
                 bool part = false);
    std::int64_t Premises(std::int64_t oksId, bool parking, int state, const std::string& number = "");
    std::int64_t Part(std::int64_t oksId, int kind, const std::string& number, bool onPlan = false);
    // The distances and two special marks of a car-parking space.
    void ParkingLocation(std::int64_t distancesKey, int ownerKind, std::int64_t marksOwner);

    // Runs the export into a new folder; answers CheckOK. The written document is in Doc.
    bool Export();
    // The schema's complaints about the written package.
    std::vector<std::string> Complaints() const;
    std::vector<std::string> Values(const std::string& xpath) const;
    std::string Value(const std::string& xpath) const;
    std::size_t Count(const std::string& xpath) const;
    // Every Ordinate of the document (not the repeated closing points) as written.
    std::set<std::pair<std::string, std::string>> Ordinates() const;

    std::unique_ptr<xml::TDocument> Doc;
    std::string XmlFile;

private:
    void General();
    int contour_ = 0;
    int exports_ = 0;
};

} // namespace vardel::test
