// The real registry documents of the shared folder, transferred into a new project's layers.
#include "ImportFixture.h"

#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

fs::path Sample(const std::string& name) { return SharedDir() / "samples" / "extracts" / name; }

using TPoint = std::pair<long long, long long>;   // centimetres
using TRing = std::vector<TPoint>;

TPoint Centimetres(double x, double y) { return {std::llround(x * 100), std::llround(y * 100)}; }

// Every ordinate of the document as the map places it (east, north).
std::multiset<TPoint> FileOrdinates(const xml::TDocument& document)
{
    std::multiset<TPoint> points;
    for (const auto& ordinate : document.SelectNodes("//*[local-name()=\"Ordinate\"]"))
        points.insert(Centimetres(std::stod(*ordinate.Attribute("Y")), std::stod(*ordinate.Attribute("X"))));
    return points;
}

// The inserted blocks of a drawing exchange file: name -> its polylines.
std::map<std::string, std::vector<TRing>> DxfBlocks(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
        const auto trim = [](std::string s) {
            while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
            return s.substr(std::min(s.find_first_not_of(' '), s.size()));
        };
        pairs.emplace_back(trim(code), trim(value));
    }
    std::map<std::string, std::vector<TRing>> blocks;
    std::set<std::string> inserted;
    std::string block, section;
    bool inBlocks = false;
    TRing* ring = nullptr;
    double x = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto& [code, value] = pairs[i];
        if (code == "2" && i > 0 && pairs[i - 1] == std::make_pair(std::string("0"), std::string("SECTION"))) {
            section = value;
            inBlocks = value == "BLOCKS";
        }
        if (section == "ENTITIES" && code == "0" && value == "INSERT")
            for (size_t j = i + 1; j < pairs.size() && pairs[j].first != "0"; ++j)
                if (pairs[j].first == "2") inserted.insert(pairs[j].second);
        if (!inBlocks) continue;
        if (code == "0") {
            ring = nullptr;
            if (value == "BLOCK") block.clear();
            if (value == "LWPOLYLINE" && !block.empty() && block[0] != '*' && block[0] != '_')
                ring = &blocks[block].emplace_back();
        } else if (code == "2" && block.empty()) {
            block = value;
        } else if (ring && code == "10") {
            x = std::stod(value);
        } else if (ring && code == "20") {
            ring->push_back(Centimetres(x, std::stod(value)));
        }
    }
    std::erase_if(blocks, [&](const auto& entry) { return !inserted.count(entry.first); });
    return blocks;
}

struct TExpected {
    const char* File;
    int Parcels, Buildings, Constructions, Zones, SpatialElements, Ordinates;
};

class SampleImport : public TImportFixture {
protected:
    // Rings of every object of the layers by the registry number of its object.
    std::map<std::string, std::vector<TRing>> RingsByNumber()
    {
        std::map<std::string, std::vector<TRing>> rings;
        const auto add = [&](const std::string& table,
                             const std::function<std::string(const std::vector<std::string>&)>& name,
                             const std::vector<std::string>& columns) {
            const auto values = Values(table, columns);
            for (const TShape& shape : Shapes(table)) {
                std::string key = name(values.at(static_cast<size_t>(shape.Row - 1)));
                std::replace(key.begin(), key.end(), ':', ' ');
                for (const auto& part : shape.Parts) {
                    TRing ring;
                    for (const auto& [x, y] : part) ring.push_back(Centimetres(x, y));
                    rings[key].push_back(std::move(ring));
                }
            }
        };
        add("ГКН_Участки", [](const auto& v) { return v[0] + ":" + v[1]; }, {"Квартал", "Номер"});
        add("ГКН_Кварталы", [](const auto& v) { return v[0]; }, {"Квартал"});
        add("ГКН_Объекты_КС", [](const auto& v) { return v[0]; }, {"Номер"});
        return rings;
    }
};

TEST_F(SampleImport, PlansOfTerritoryArriveWholeInTheLayers)
{
    VARDEL_REQUIRE_SHARED("samples/extracts");
    const TExpected expected[] = {
        {"kpt10_doc9415874.xml", 50, 58, 171, 16, 278, 3562},
        {"kpt10_doc9359401.xml", 112, 23, 0, 0, 24, 327},
        {"kpt10_21_02_010106.xml", 25, 19, 7, 0, 27, 405},
        {"kpt10_21_02_010107.xml", 12, 4, 0, 0, 12, 259},
        {"kpt10_21_02_010108.xml", 21, 6, 0, 0, 27, 371},
    };
    for (const TExpected& e : expected) {
        SCOPED_TRACE(e.File);
        ASSERT_TRUE(Load(Sample(e.File)));
        ASSERT_EQ(Code, 102);
        ClearLayers();
        const TImportResult result = Transfer(AllGroups());
        ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
        EXPECT_TRUE(Ui->Messages.empty()) << Ui->Messages.front().Text;

        EXPECT_EQ(result.Parcels, e.Parcels);
        std::set<std::string> parcels, buildings, constructions;
        for (const auto& row : Values("ГКН_Участки", {"Квартал", "Номер"})) parcels.insert(row[0] + ":" + row[1]);
        for (const auto& row : Values("ГКН_Объекты_КС", {"Номер"}, "Тип = \"ЗД\"")) buildings.insert(row[0]);
        for (const auto& row : Values("ГКН_Объекты_КС", {"Номер"}, "Тип = \"СО\"")) constructions.insert(row[0]);
        EXPECT_EQ(static_cast<int>(parcels.size()), e.Parcels);
        EXPECT_EQ(static_cast<int>(buildings.size()), e.Buildings);
        EXPECT_EQ(static_cast<int>(constructions.size()), e.Constructions);
        EXPECT_EQ(Rows("ГКН_Зоны"), e.Zones);

        // Every spatial element and every ordinate of the file, at the file's coordinates.
        std::multiset<TPoint> nodes;
        int elements = 0;
        for (const char* table :
             {"ГКН_Кварталы", "ГКН_Участки", "ГКН_Участки_части", "ГКН_Границы", "ГКН_Зоны", "ГКН_Объекты_КС"})
            for (const TShape& shape : Shapes(table)) {
                elements += static_cast<int>(shape.Parts.size());
                for (const auto& part : shape.Parts)
                    for (const auto& [x, y] : part) nodes.insert(Centimetres(x, y));
            }
        EXPECT_EQ(elements, e.SpatialElements);
        EXPECT_EQ(static_cast<int>(nodes.size()), e.Ordinates);
        EXPECT_TRUE(nodes == FileOrdinates(*Document));
    }
}

TEST_F(SampleImport, ContoursAgreeWithAnIndependentReader)
{
    VARDEL_REQUIRE_SHARED("samples/peer-output");
    const std::pair<const char*, int> files[] = {
        {"kpt10_21_02_010106", 27}, {"kpt10_21_02_010107", 12}, {"kpt10_21_02_010108", 26}};
    for (const auto& [name, contours] : files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Load(Sample(std::string(name) + ".xml")));
        ClearLayers();
        Transfer(AllGroups());
        ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
        const auto ours = RingsByNumber();
        const auto theirs = DxfBlocks(SharedDir() / "samples" / "peer-output" / (std::string(name) + ".dxf"));
        int agreed = 0;
        for (const auto& [block, rings] : theirs) {
            const auto it = ours.find(block);
            ASSERT_NE(it, ours.end()) << block;
            auto a = rings, b = it->second;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b) << block;
            agreed += a == b;
        }
        EXPECT_EQ(agreed, contours);
    }
}

// Numbered by traversal order, every boundary point of a parcel or part keeps the number its file
// gives it: the SuNmb (Su_Nmb) of the unit that holds the ordinate. A point shared by neighbouring
// contours is registered once, under the number of one of them.
TEST_F(SampleImport, BoundaryPointsKeepTheNumbersOfTheFile)
{
    VARDEL_REQUIRE_SHARED("samples/extracts");
    const struct {
        const char* File;
        int Points;
    } samples[] = {
        {"kpt10_doc9415874.xml", 357}, {"kpt10_doc9359401.xml", 242}, {"kpt10_21_02_010106.xml", 280},
        {"kpt10_21_02_010107.xml", 163}, {"kpt10_21_02_010108.xml", 180}, {"kpt08_MK.xml", 2210},
        {"kvzu7_sample.xml", 162},       {"kvzu7_doc14347518.xml", 63},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.File);
        ASSERT_TRUE(Load(Sample(sample.File)));
        // The numbers the file gives each place of its parcels and their parts.
        std::map<TPoint, std::set<std::string>> numbers;
        const std::string units = ".//*[local-name()=\"SpelementUnit\" or local-name()=\"Spelement_Unit\"]";
        for (const TContentNode& parcel : Tree.Sections[csParcels]) {
            if (!parcel.Element) continue;
            for (const auto& unit : parcel.Element.SelectNodes(units)) {
                const auto ordinate = unit.SelectSingleNode("*[local-name()=\"Ordinate\"]");
                ASSERT_TRUE(ordinate);
                const auto number = unit.Attribute("SuNmb") ? unit.Attribute("SuNmb") : unit.Attribute("Su_Nmb");
                ASSERT_TRUE(number) << "a unit without its number";
                numbers[Centimetres(std::stod(*ordinate.Attribute("Y")), std::stod(*ordinate.Attribute("X")))]
                    .insert(*number);
            }
        }
        ClearLayers();
        TImportOptions options = AllGroups();
        options.Numbering = pnTraversal;
        const TImportResult result = Transfer(options);
        ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;

        const auto points = Values("ГКН_Участки_точки", {"Номер", "X", "Y"});
        EXPECT_EQ(result.Points, static_cast<int>(points.size()));
        EXPECT_EQ(static_cast<int>(points.size()), static_cast<int>(numbers.size()));
        EXPECT_EQ(static_cast<int>(points.size()), sample.Points);
        int kept = 0;
        std::string first;   // the first point whose number is not the file's
        for (const auto& point : points) {
            const auto place = numbers.find(Centimetres(std::stod(point[1]), std::stod(point[2])));
            ASSERT_NE(place, numbers.end()) << point[1] << " " << point[2];
            if (place->second.count(point[0])) ++kept;
            else if (first.empty()) first = "\"" + point[0] + "\" at " + point[1] + " " + point[2];
        }
        EXPECT_EQ(kept, static_cast<int>(points.size())) << first;
    }
}

TEST_F(SampleImport, EveryOtherSampleIsRecognisedAndTransferred)
{
    VARDEL_REQUIRE_SHARED("samples/extracts");
    const struct {
        const char* File;
        int Code;
        const char* Table;
        int Rows;
        int SpatialElements;
        int Ordinates;
    } cases[] = {
        {"kpt08_MK.xml", 101, "ГКН_Зоны", 2, 0, 3068},
        {"kvzu7_sample.xml", 2, "ГКН_Участки_части", 2, 34, 0},
        {"kvzu7_doc14347518.xml", 2, "ГКН_Участки", 1, 6, 0},
        {"kvoks3_building_212flats.xml", 201, "ГКН_Объекты_КС", 1, 1, 83},
        {"extract_about_boundary_sample.xml", 1301, "ГКН_Границы", 1, 3, 306},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        ASSERT_TRUE(Load(Sample(c.File)));
        EXPECT_EQ(Code, c.Code);
        ASSERT_TRUE(Tree.Built);
        EXPECT_EQ(Tree.Quarter.HasGeometry, c.Code == 101);   // only the plan's quarter has a contour
        ClearLayers();
        Transfer(AllGroups());
        ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
        // A boundary extract says that it cannot be a source document, and nothing else.
        for (const auto& message : Ui->Messages) EXPECT_EQ(message.Caption, "Предупреждение") << message.Text;
        EXPECT_EQ(Ui->Messages.size(), c.Code == 1301 ? 1u : 0u);
        Ui->Messages.clear();
        if (c.Rows) {
            EXPECT_EQ(Rows(c.Table), c.Rows);
        }
        std::multiset<TPoint> nodes;
        int elements = 0;
        for (const char* table :
             {"ГКН_Кварталы", "ГКН_Участки", "ГКН_Участки_части", "ГКН_Границы", "ГКН_Зоны", "ГКН_Объекты_КС"})
            for (const TShape& shape : Shapes(table)) {
                elements += static_cast<int>(shape.Parts.size());
                for (const auto& part : shape.Parts)
                    for (const auto& [x, y] : part) nodes.insert(Centimetres(x, y));
            }
        if (c.SpatialElements) {
            EXPECT_EQ(elements, c.SpatialElements);
        }
        if (c.Ordinates) {
            EXPECT_EQ(static_cast<int>(nodes.size()), c.Ordinates);
        }
    }
}

} // namespace
} // namespace vardel::test
