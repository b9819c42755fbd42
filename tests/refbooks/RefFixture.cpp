/*
 * Builds the fixture for the reference-book tests: a fresh application folder with its reference
 * database, a project folder whose database is copied from the template, and extra document kinds
 * inserted into both versions of the kind tables. The helpers run raw SQL through SQLite, add
 * Documents rows, read the message boxes recorded by the headless UI, and write files under the
 * temporary folder.
 */
#include "RefFixture.h"

#include "TestSupport.h"
#include "common/u_config.h"
#include "data/AppFolder.h"

#include <sqlite3.h>

namespace vardel::test {

namespace fs = std::filesystem;

namespace {

// Kinds of documents beside the two of the template: groups 07 ("0700") and 09 in both versions,
// kinds that only one version has, and one kind this program does not offer (Prg 1).
constexpr const char* kKinds[] = {
    "Insert Into dAllDocuments (ID, Content, ShortName, Prg, Grp) Values "
    "('558000000000', 'Документы о строительстве', '', 2, '0700'), "
    "('558203000000', 'Разрешение на ввод объекта в эксплуатацию', 'Разрешение на ввод', 2, '0701'), "
    "('558101000000', 'Разрешение на строительство', 'Разрешение на строительство', 2, '0702'), "
    "('558101001000', 'Изменение разрешения на строительство', 'Изменение разрешения', 2, '0702'), "
    "('008001002000', 'Паспорт моряка', 'Паспорт моряка', 1, '0102')",
    "Insert Into dAllDocuments_05 (ID, Content, ShortName, Prg, Grp) Values "
    "('558000000000', 'Документы о строительстве', '', 2, '0700'), "
    "('558203000000', 'Разрешение на ввод объекта в эксплуатацию (версия 05)', 'Ввод в эксплуатацию', 2, '0701'), "
    "('558401000000', 'Технический паспорт', 'Техпаспорт', 2, '0703'), "
    "('555000000000', 'Прочие документы', '', 2, '0900')",
};

} // namespace

TRefFixture::TRefFixture()
{
    const fs::path app = Folder.Path() / "app";
    const fs::path prj = Folder.Path() / "project";
    data::SetupAppFolder(app);
    fs::create_directories(prj);
    // The project database starts as a copy of the template from the application folder, stored
    // under the project database name.
    fs::copy_file(app / "Тех_план_шаблон.mdb", prj / kPrjDatabase);
    // Appending an empty path element leaves a trailing separator, so file names can be
    // concatenated to App and Prj directly.
    App = (app / "").string();
    Prj = (prj / "").string();
    RefDb = std::make_unique<db::TDatabase>(ConnectionString(App, kRefDatabase));
    PrjDb = std::make_unique<db::TDatabase>(ConnectionString(Prj, kPrjDatabase));
    // The extra kinds go into the reference database only; the project database keeps the
    // template's tables as copied.
    for (const char* sql : kKinds) RefDb->Execute(sql);
}

void TRefFixture::Native(db::TDatabase& db, const std::string& sql)
{
    char* message = nullptr;
    // Calls SQLite directly, bypassing TDatabase, so statements such as CREATE TRIGGER run exactly
    // as written.
    const int rc = sqlite3_exec(db.Handle(), sql.c_str(), nullptr, nullptr, &message);
    const std::string text = message ? message : "";
    // sqlite3_free accepts a null pointer, so a successful call with no message needs no separate
    // branch.
    sqlite3_free(message);
    // ASSERT in a void helper only ends this helper; the calling test goes on unless it checks
    // HasFatalFailure.
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

std::int64_t TRefFixture::AddDocument(db::TDatabase& db, const std::string& name, const db::TParams& more)
{
    std::string columns = "NameDoc";
    std::string values = ":NameDoc";
    db::TParams params {{"NameDoc", db::TValue(name)}};
    // Each extra parameter's name serves as both the column and the placeholder; with Series in
    // `more` the statement becomes "(NameDoc, Series) Values (:NameDoc, :Series)".
    for (const auto& param : more) {
        columns += ", " + param.Name;
        values += ", :" + param.Name;
        params.push_back(param);
    }
    return db.ExecuteInsert("Insert Into Documents (" + columns + ") Values (" + values + ")", params);
}

std::vector<std::string> TRefFixture::Messages() const
{
    std::vector<std::string> texts;
    for (const auto& message : Ui->Messages) texts.push_back(message.Text);
    return texts;
}

// Returns an empty string when nothing has been shown.
std::string TRefFixture::LastMessage() const { return Ui->Messages.empty() ? "" : Ui->Messages.back().Text; }

fs::path TRefFixture::MakeFile(const std::string& name, const std::string& content)
{
    // Files go into a "files" subfolder of the fixture's temporary folder, so they are removed
    // along with it.
    const fs::path path = Folder.Path() / "files" / name;
    WriteText(path, content);
    return path;
}

} // namespace vardel::test
