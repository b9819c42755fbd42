#pragma once

#include "mapinfo/DialogFrame.h"
#include "platform/db/Database.h"

#include <memory>
#include <string>
#include <vector>

namespace vardel {

// The window "Создание технического плана": a new folder, the region and the coordinate system of
// the map tables; "Создать" lays the project down and closes the window with OK.
class TfmCreate : public TDialogWindow {
public:
    TfmCreate();

    std::string Version;
    std::string SRF;
    std::vector<std::string> LstCoordSys;   // parallel to cbCoordSys; the last entry's clause is picked

    void FormShow();
    void FormClose();
    void sbPathClick();
    void cbRegionChange();
    void cbCoordSysChange();
    void bbOkClick();

    std::string ResultFolder();   // the created folder with its trailing separator

private:
    std::unique_ptr<db::TDatabase> ref_;
    std::vector<std::string> regionIds_;
    bool quiet_ = false;
    void UpdateOk();
};

// The export's work: shows the window over `mapInfo` and answers the created folder, or "".
std::string RunCreateDialog(ui::TWindowHandle parent, std::shared_ptr<mapengine::IMapInfoApp> mapInfo,
                            const std::string& appPath, const std::string& version);

} // namespace vardel
