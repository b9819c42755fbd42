#pragma once

#include "import/u_contenttree.h"
#include "import/u_extract.h"
#include "import/u_transfer.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vardel::test {

// The cadastral layers of a project.
inline constexpr const char* kLayers[] = {"ГКН_Кварталы",   "ГКН_Участки", "ГКН_Участки_части", "ГКН_Участки_точки",
                                          "ГКН_Пункты_ОМС", "ГКН_Границы", "ГКН_Зоны",          "ГКН_Объекты_КС"};

// A plane system that holds every sample with centimetres kept.
inline constexpr const char* kImportClause = "NonEarth Units \"m\" Bounds (0, 0) (10000000, 10000000)";

// An application folder and a new project whose cadastral layers are open in the map engine.
class TImportFixture : public ::testing::Test {
protected:
    TImportFixture();

    // Loads a document and, when the viewer takes it, its header and tree; answers false when the
    // file is not a document.
    bool Load(const std::filesystem::path& file);
    bool LoadXml(const std::string& xml);
    // Reads the code, header and tree of the loaded Document.
    void Read();
    TImportResult Transfer(TImportOptions options);
    // The default options of the options window with every group the tree has.
    TImportOptions AllGroups() const;

    // Empties every cadastral layer and saves it.
    void ClearLayers();
    int Rows(const std::string& table, const std::string& where = "");
    // Every row's values of `columns`, each row in order.
    std::vector<std::vector<std::string>> Values(const std::string& table, const std::vector<std::string>& columns,
                                                 const std::string& where = "");
    // The rings and lines of every object of `table` (its rows in order, parts in order), each a list of
    // (x, y) nodes; a region's ring is given closed as the registry writes it.
    struct TShape {
        int Row = 0;
        std::vector<std::vector<std::pair<double, double>>> Parts;
        bool Region = false;
    };
    std::vector<TShape> Shapes(const std::string& table);
    // Every row of `table` as a line of its values, then the nodes of every object: what a layer holds.
    std::string Dump(const std::string& table);

    os::TTempFolder Folder {"import"};
    std::shared_ptr<ui::THeadlessUi> Ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi Scope {Ui};
    std::string App, Project;
    std::shared_ptr<mapengine::IMapInfoApp> Engine;
    std::unique_ptr<TMapInfo> MI;
    std::unique_ptr<xml::TDocument> Document;
    int Code = -1;
    const TExtractFormat* Format = nullptr;   // null for a document the viewer does not take
    TContentTree Tree;
    TExtractHeader Header;
};

} // namespace vardel::test
