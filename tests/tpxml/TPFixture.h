#pragma once

#include "mapinfo/u_mapinfo.h"
#include "platform/db/Database.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "tpxml/u_tpexport.h"

#include <memory>
#include <string>
#include <vector>

namespace vardel::test {

// An application folder (reference database, the published TP_v07 schemas under "Схемы") and a
// new project in it with its map tables open in an engine of its own; a TTPExport over them.
// Message boxes go to a headless window layer that records them.
class TTPFixture {
public:
    // `planType` and `work` fill TP.Тип and TP.Вид_заявления.
    explicit TTPFixture(int planType = 10, int work = 0);
    ~TTPFixture();

    os::TTempFolder Folder {"tpxml"};
    std::shared_ptr<ui::THeadlessUi> Ui = std::make_shared<ui::THeadlessUi>();
    std::string App;   // application folder, ending with a separator
    std::string Prj;   // project folder, ending with a separator
    std::unique_ptr<TMapInfo> MI;
    std::unique_ptr<db::TDatabase> PrjDb;
    std::unique_ptr<db::TDatabase> RefDb;
    std::unique_ptr<tpxml::TTPExport> Export;

    // Runs a statement on the project database.
    std::int64_t Sql(const std::string& sql, const db::TParams& params = {});
    // Fills the TP row with a complete, valid engineer and contract.
    void FillEngineer();
    // The texts of the message boxes captioned "Ошибка" shown so far.
    std::vector<std::string> Errors() const;

private:
    std::unique_ptr<ui::TScopedUi> scope_;
};

} // namespace vardel::test
