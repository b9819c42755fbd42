#pragma once

#include "mapinfo/DialogFrame.h"
#include "platform/db/Database.h"
#include "tpxml/u_kinds.h"
#include "tpxml/u_tpexport.h"

#include <memory>
#include <optional>
#include <string>

namespace vardel {

// The export window "Экспорт в XML": the options of the package and the export itself.
class TfmTPXml : public TDialogWindow {
public:
    TfmTPXml();
    ~TfmTPXml() override;

    void FormShow();
    void FormClose();
    void sbInputDataClick();
    void bbOkClick();

    // Whether the last export ended without errors (nullopt when none ran).
    std::optional<bool> LastResult() const { return lastResult_; }
    // The folder of the last export's package.
    const std::string& LastFolder() const { return lastFolder_; }

private:
    void ShowInputDataCount();

    std::unique_ptr<db::TDatabase> ref_;
    std::unique_ptr<db::TDatabase> prj_;
    std::optional<tpxml::TOksType> planType_;   // TP.Тип
    std::optional<bool> lastResult_;
    std::string lastFolder_;
};

// Runs the export window modally over the project `prjPath` (the dialog frame of the exports).
// Answers the result of the last export made in it (nullopt when none ran).
std::optional<bool> RunTPXmlDialog(std::shared_ptr<mapengine::IMapInfoApp> mapInfo, ui::TWindowHandle parent,
                                   const std::string& appPath, const std::string& prjPath);

} // namespace vardel
