#pragma once

#include "mapinfo/DialogFrame.h"
#include "tpdoc/u_report.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vardel::tpdoc {

// The sections of the printed technical plan in the order of the form (the index is the bit of a mask).
enum class TDocSection {
    dsTitle, dsBasicData, dsGeoData, dsPlace, dsAttributes, dsFlats, dsParts, dsResume,
    dsGeodesicScheme, dsDisposition, dsContour, dsFloorPlans, dsAppendix,
};
inline constexpr int kDocSectionCount = 13;
// The section's name as the window lists it.
const char* DocSectionName(TDocSection section);
// The section named `name` in the short form the command line takes ("title", "place", …), or nullopt.
std::optional<TDocSection> DocSectionOf(const std::string& name);
// The short names, in order ("title, basic-data, …").
std::string DocSectionNames();
inline constexpr std::uint32_t Bit(TDocSection section) { return 1u << static_cast<int>(section); }

// What a build makes: the sections (a mask of Bit()) and where each drawing's legend goes (0 on its first
// sheet, 1 on every sheet) for the geodetic scheme, the disposition scheme, the contour drawing and the floor
// plans, in this order.
struct TDocRequest {
    std::uint32_t Sections = 0;
    std::array<int, 4> Legends {0, 0, 0, 0};
};

// The sections a project can have: those whose data or drawing window is there.
std::uint32_t AvailableSections(TMapInfo& mi, db::TDatabase& con);

// Builds the printed plan of the project open in `mi` and `con` into `folder` (its "report.xml"), with the
// progress window "Создание технического плана" owned by `owner`. A cancelled or failed build leaves the
// document as far as it got; the answer is whether every section ran to its end.
bool BuildTechnicalPlan(TMapInfo& mi, db::TDatabase& con, const TCfgBase& cfg, const std::string& appPath,
                        const std::filesystem::path& folder, const TDocRequest& request, ui::TWindowHandle owner);

// The window "Технический план": the sections to build, the legend options, and the build, after which the
// document is shown.
class TfmTPDoc : public TDialogWindow {
public:
    TfmTPDoc();
    ~TfmTPDoc() override;

    void FormShow();
    void FormClose();
    void bbOkClick();
    void CheckAll(bool checked);

    // The project's document the last build showed (nullopt when none was built).
    const std::optional<std::filesystem::path>& LastDocument() const { return lastDocument_; }

private:
    std::unique_ptr<db::TDatabase> con_;
    std::optional<std::filesystem::path> lastDocument_;
};

// Runs the window modally over the project `prjPath` (the dialog frame of the exports); answers the document
// the last build showed.
std::optional<std::filesystem::path> RunTPDocDialog(std::shared_ptr<mapengine::IMapInfoApp> mapInfo,
                                                    ui::TWindowHandle parent, const std::string& appPath,
                                                    const std::string& prjPath);

} // namespace vardel::tpdoc
