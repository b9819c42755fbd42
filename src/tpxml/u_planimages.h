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

// Finishes a saved plan image: margins, the two captions, the scale, the legend of
// "Условные_знаки", a frame and the resolution. Without legend symbols the file stays as saved.
void FinishPlanImage(TTPExport& ex, const std::string& file, const std::string& caption1, const std::string& caption2,
                     long scale);

} // namespace vardel::tpxml
