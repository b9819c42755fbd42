/*
 * Prepares a fresh app folder and a new test project for the technical-plan export, with a
 * headless UI, open project and reference databases, a map engine and an exporter over them. The
 * constructor's order matters: the UI scope comes first, the reference coordinate system is
 * rewritten before the project is created from it, and the exporter is built last over references
 * to the databases and the engine. Sql, FillEngineer and Errors serve the tests afterwards.
 */
#include "TPFixture.h"

#include "TestSupport.h"
#include "common/u_config.h"
#include "data/AppFolder.h"
#include "mapinfo/f_create.h"
#include "platform/mapengine/Engine.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vardel::test {

namespace fs = std::filesystem;

namespace {

// One projection clause used both for the reference coordinate system row and for the new project.
constexpr const char* kClause = "Earth Projection 8, 1001, \"m\", 37.5, 0, 1, 1300000, -4511057.63 Bounds (-7000000, "
                                "-10000000) (7000000, 10000000)";

} // namespace

TTPFixture::TTPFixture(int planType, int work)
{
    // Installed first so every dialog and message from setup on goes to the headless Ui.
    scope_ = std::make_unique<ui::TScopedUi>(Ui);
    App = (Folder.Path() / "app" / "").string();
    data::SetupAppFolder(Folder.Path() / "app");
    const fs::path schemas = SharedDir() / "schemas" / "TP_v07";
    // Linked only when the shared schemas exist; otherwise the schema folder holds no TP_v07.
    if (fs::exists(schemas)) fs::create_directory_symlink(schemas, Folder.Path() / "app" / "Схемы" / "TP_v07");
    {
        // Scoped so this connection is closed before the project is created and the reference
        // database reopened.
        db::TDatabase ref(ConnectionString(App, kRefDatabase));
        // the seeded "МСК-77 зона 1" with the projection of the samples
        ref.Execute("Update CoordSystems Set Projection=:P Where ID='77.1'", {{"P", db::TValue(std::string(kClause))}});
    }
    Prj = (Folder.Path() / "project" / "").string();
    MI = std::make_unique<TMapInfo>(std::make_shared<mapengine::TMapEngine>(), App);
    TNewProject project {App, Prj, "77", "", "", kClause, "2.0"};
    project.Clause = ReferenceClause(App, project.CoordSysId = "77.1", "77", &project.CoordSysText);
    // A failed creation throws rather than leaving the tests with an empty project.
    if (!CreateProject(*MI, project)) throw std::runtime_error("the test project could not be made");
    PrjDb = std::make_unique<db::TDatabase>(ConnectionString(Prj, kPrjDatabase));
    RefDb = std::make_unique<db::TDatabase>(ConnectionString(App, kRefDatabase));
    Sql("Update TP Set Тип=:T, Вид_заявления=:W", {{"T", planType}, {"W", work}});
    Export = std::make_unique<tpxml::TTPExport>(*PrjDb, *RefDb, *MI, App);
}

TTPFixture::~TTPFixture()
{
    // The exporter holds references to the engine and databases, so it is destroyed first, and the
    // map engine before the rest.
    Export.reset();
    MI.reset();
}

std::int64_t TTPFixture::Sql(const std::string& sql, const db::TParams& params)
{
    return PrjDb->Execute(sql, params);
}

void TTPFixture::FillEngineer()
{
    Sql("Update TP Set Дата_подготовки='2026-11-02', Описание_КР='Создание здания', "
        "Заключение_КИ='Работы выполнены.', Тип_договора='Договор подряда', Номер_договора='17-К', "
        "Дата_договора='2026-10-01', КИ_Фамилия='Петров', КИ_Имя='Пётр', КИ_Отчество='Петрович', "
        "КИ_СНИЛС='12345678901', КИ_СРО_Номер='3456', КИ_СРО_Дата='2017-05-12', "
        "КИ_СРО='Ассоциация \"Кадастровые инженеры\"', КИ_Телефон='+7 495 000-00-00', "
        "КИ_Адрес='г. Москва, ул. Тверская, д. 1', КИ_EMail='petrov@example.ru', Дата_геопунктов='2026-10-15'");
}

std::vector<std::string> TTPFixture::Errors() const
{
    std::vector<std::string> errors;
    // Only messages captioned "Ошибка" count as errors; other messages are ignored.
    for (const auto& message : Ui->Messages)
        if (message.Caption == "Ошибка") errors.push_back(message.Text);
    return errors;
}

} // namespace vardel::test
