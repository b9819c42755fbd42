#pragma once

#include "tpxml/u_tpexport.h"

#include <cstdint>
#include <string>

namespace vardel::tpxml {

// The plan a position row refers to (OKSPositionInObject, FlatsPositionInObject,
// OKSSubPositionInObject joined with Plans).
struct TPlanPosition {
    std::int64_t PlanId = 0;
    std::string Description;
    std::string LevelNumber;
    std::string LevelKind;
    std::string PlanName;    // Description + "_" + Plan_ID: the title of the plan's map window
    std::string PlanLevel;   // Level_Name, Level_Number and Doorway
};
TPlanPosition PlanPositionOf(db::TDataset& position);

// One Plan per image of a plan drawn in its map window, cut sheet by sheet the first time the
// plan is met in the export and reused afterwards. With `withLevel` the images carry the level's
// number and kind. Answers the number of Plan elements written.
int WriteWindowPlanImages(TTPExport& ex, xml::TNode plans, const TPlanPosition& position, bool withLevel);

// What a sheet of `dx` × `dy` metres at `scale` (metres per paper centimetre; 0 for none) turns
// into: the window's size in centimetres, the scale the window is set to (metres per
// centimetre), and the saved image's size and scale denominator.
struct TSheetCut {
    double WindowWidth = 0, WindowHeight = 0;
    double WindowScale = 0;
    double ImageWidth = 0, ImageHeight = 0;
    double Denominator = 0;
};
// Throws TError for a sheet without width or height.
TSheetCut CutSheet(double dx, double dy, double scale);

// Finishes a saved plan image: margins, the two captions, the scale, the legend of
// "Условные_знаки", a frame and the resolution. Without legend symbols the file stays as saved.
void FinishPlanImage(TTPExport& ex, const std::string& file, const std::string& caption1, const std::string& caption2,
                     long scale);

} // namespace vardel::tpxml
