/*
 * Builds a project for import tests and gives them helpers over its map engine. The constructor
 * creates an application folder and a new project inside the temp folder and throws if creation
 * fails. Load or LoadXml parses an extract, and Read derives its code, format, header and content
 * tree from it. Transfer needs that format and imports into the project's tables with the given
 * options. Rows, Values, Shapes and Dump read tables back through the MI command interface,
 * closing their query tables with rollback.
 */
#include "ImportFixture.h"

#include "common/u_config.h"
#include "data/AppFolder.h"
#include "mapinfo/f_create.h"
#include "platform/mapengine/MapInfoApp.h"

namespace vardel::test {

TImportFixture::TImportFixture()
{
    // Appending "" ends both paths with a separator.
    App = (Folder.Path() / "app" / "").string();
    Project = (Folder.Path() / "проект" / "").string();
    data::SetupAppFolder(Folder.Path() / "app");
    Engine = mapengine::CreateMapEngine();
    MI = std::make_unique<TMapInfo>(Engine, App);
    TNewProject project {App, Project, "77", "", "", kImportClause, "1.0"};
    // Fails construction with the engine's error text when CreateProject returns false or the
    // engine reports a failed command.
    if (!CreateProject(*MI, project) || !MI->IsSuccess)
        throw std::runtime_error("project not created: " + MI->ErrorStr);
}

void TImportFixture::Read()
{
    Code = ExtractCode(*Document);
    // A code the viewer does not accept leaves Format null and Header and Tree default-built, so
    // Transfer later throws.
    const auto accepted = ExtractCodeOf(Code);
    Format = accepted ? &ExtractFormat(*accepted) : nullptr;
    Header = Format ? ReadHeader(*Document, *Format) : TExtractHeader {};
    Tree = Format ? BuildContentTree(*Document, *Format, "") : TContentTree {};
}

bool TImportFixture::Load(const std::filesystem::path& file)
{
    Document = std::make_unique<xml::TDocument>();
    // Read runs only after a successful load. A failed load returns false without touching Code,
    // Format, Header or Tree.
    if (!Document->Load(file)) return false;
    Read();
    return true;
}

bool TImportFixture::LoadXml(const std::string& xml)
{
    Document = std::make_unique<xml::TDocument>();
    if (!Document->LoadXml(xml)) return false;
    Read();
    return true;
}

TImportOptions TImportFixture::AllGroups() const
{
    TImportOptions options;
    options.BlockTable = "ГКН_Кварталы";
    options.ParcelTable = "ГКН_Участки";
    options.PartTable = "ГКН_Участки_части";
    options.PointTable = "ГКН_Участки_точки";
    options.OmsTable = "ГКН_Пункты_ОМС";
    options.BoundTable = "ГКН_Границы";
    options.ZoneTable = "ГКН_Зоны";
    // Coast zones share the zone table, so both groups land in ГКН_Зоны.
    options.CoastTable = "ГКН_Зоны";
    options.OksTable = "ГКН_Объекты_КС";
    return options;
}

TImportResult TImportFixture::Transfer(TImportOptions options)
{
    // The message carries the extract's code so a test shows which document was refused.
    if (!Format) throw std::runtime_error("the viewer does not take this document: code " + std::to_string(Code));
    TImportTransfer transfer(*MI, {*Document, *Format, Tree, Header}, options, nullptr);
    return transfer.Run();
}

void TImportFixture::ClearLayers()
{
    // Empties each layer, then commits, so an import starts from saved, empty tables.
    for (const char* table : kLayers) MI->Exec("Delete From %s", {std::string(table)});
    // saved, as a user saves the layers before an import
    MI->CommitTables(std::vector<std::string>(std::begin(kLayers), std::end(kLayers)));
}

int TImportFixture::Rows(const std::string& table, const std::string& where)
{
    // An empty where adds no Where clause. The query table is closed with rollback so a later call
    // can reuse the name q_rows.
    MI->Exec("Select * From %s %s Into q_rows NoSelect", {table, where.empty() ? std::string() : "Where " + where});
    const int rows = MI->TableInfo(std::string("q_rows"), 8).AsInteger;
    MI->CloseTable("q_rows", ctRollback);
    return rows;
}

std::vector<std::vector<std::string>> TImportFixture::Values(const std::string& table,
                                                             const std::vector<std::string>& columns,
                                                             const std::string& where)
{
    std::vector<std::vector<std::string>> rows;
    MI->Exec("Select * From %s %s Into q_values NoSelect", {table, where.empty() ? std::string() : "Where " + where});
    MI->Fetch("q_values", fdFirst);
    // Stops at the table's end or at the first failed command, reading each column as text through
    // "q_values.<column>".
    while (MI->IsSuccess && !MI->EOT("q_values")) {
        std::vector<std::string> row;
        for (const auto& column : columns) row.push_back(MI->Eval("q_values." + column).AsString);
        rows.push_back(std::move(row));
        MI->Fetch("q_values", fdNext);
    }
    MI->CloseTable("q_values", ctRollback);
    return rows;
}

std::vector<TImportFixture::TShape> TImportFixture::Shapes(const std::string& table)
{
    std::vector<TShape> shapes;
    MI->Fetch(table, fdFirst);
    int row = 0;
    // row counts every fetched row, including rows without an object, so Row is the row's position
    // in the table.
    while (MI->IsSuccess && !MI->EOT(table)) {
        ++row;
        const std::string object = table + ".obj";
        // Rows whose object prints as an empty string have no shape and are skipped.
        if (MI->Eval("Str$(%s) <> \"\"", {object}).AsBoolean) {
            TShape shape;
            shape.Row = row;
            const int type = MI->ObjectInfo(object, 1).AsInteger;
            shape.Region = type == 7;
            // For type 5 the object is one part with one node, taken from its centroid. For other
            // types the part count and each part's node count come from ObjectInfo.
            const int parts = type == 5 ? 1 : MI->ObjectInfo(object, 21).AsInteger;
            for (int p = 1; p <= parts; ++p) {
                std::vector<std::pair<double, double>> nodes;
                const int count = type == 5 ? 1 : MI->ObjectInfo(object, 21 + p).AsInteger;
                for (int n = 1; n <= count; ++n) {
                    if (type == 5)
                        nodes.emplace_back(MI->Eval("CentroidX(%s)", {object}).AsFloat,
                                           MI->Eval("CentroidY(%s)", {object}).AsFloat);
                    else nodes.emplace_back(MI->ObjectNodeX(object, p, n), MI->ObjectNodeY(object, p, n));
                }
                // A region's part is closed by repeating its first node, so a four-node ring dumps
                // five points. Line parts stay open.
                if (shape.Region && !nodes.empty()) nodes.push_back(nodes.front());
                shape.Parts.push_back(std::move(nodes));
            }
            shapes.push_back(std::move(shape));
        }
        MI->Fetch(table, fdNext);
    }
    return shapes;
}

std::string TImportFixture::Dump(const std::string& table)
{
    std::vector<std::string> columns;
    // Column names come from ColumnInfo for columns 1..NumCols, so every column is dumped in table
    // order.
    for (int i = 1, n = MI->NumCols(table); i <= n; ++i)
        columns.push_back(MI->ColumnInfo(table, std::int64_t(i), 1).AsString);
    std::string text;
    // One line per row, with each value followed by "|". After that comes one line per shape: "row
    // region|line (x y,...)".
    for (const auto& row : Values(table, columns)) {
        for (const auto& value : row) text += value + "|";
        text += "\n";
    }
    for (const TShape& shape : Shapes(table)) {
        text += std::to_string(shape.Row) + (shape.Region ? " region" : " line");
        for (const auto& part : shape.Parts) {
            text += " (";
            for (const auto& [x, y] : part) text += FormatGeneral(x) + " " + FormatGeneral(y) + ",";
            text += ")";
        }
        text += "\n";
    }
    return text;
}

} // namespace vardel::test
