#pragma once

#include "info/f_info.h"
#include "info/u_infoeditors.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/db/Database.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"

#include <memory>
#include <string>
#include <vector>

namespace vardel::test {

// An application folder and a new project in it (region 77 used, its map tables open in an engine of
// its own); message boxes go to a headless window layer that records them.
class TInfoFixture {
public:
    TInfoFixture();
    ~TInfoFixture();

    os::TTempFolder Folder {"info"};
    std::shared_ptr<ui::THeadlessUi> Ui = std::make_shared<ui::THeadlessUi>();
    std::shared_ptr<mapengine::IMapInfoApp> Engine;
    std::string App; // ending with a separator
    std::string Prj; // ending with a separator
    std::unique_ptr<TMapInfo> MI;
    std::unique_ptr<db::TDatabase> PrjDb;
    std::unique_ptr<db::TDatabase> RefDb;

    // A statement on the project database; an INSERT answers the new key.
    std::int64_t Insert(const std::string& sql, const db::TParams& params = {});
    std::int64_t Count(const std::string& table, const std::string& condition = "1=1", const db::TParams& params = {});
    std::string Value(const std::string& sql, const db::TParams& params = {});
    // An evaluation of the map engine, as text.
    std::string Eval(const std::string& expression);
    // A contour in ОКС (or ОКС_части) owned by `owner` with one point in ОКС_точки (ОКС_части_точки).
    void AddContour(bool part, std::int64_t owner, const std::string& contourId);

    // The window over the project with `editors`, run modally with the script given to Ui beforehand.
    void RunWindow(const TInfoEditors& editors = {});
    // The texts of the message boxes shown so far, and those with a caption.
    std::vector<std::string> Messages(const std::string& caption = {}) const;

private:
    std::unique_ptr<ui::TScopedUi> scope_;
};

} // namespace vardel::test
