// The real registry documents of the shared folder, transferred into a new project's layers.
#include "ImportFixture.h"

#include "TestSupport.h"

#include "common/u_config.h"
#include "platform/db/Database.h"
#include "platform/mapengine/TabFile.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

fs::path Sample(const std::string& name) { return SharedDir() / "samples" / "extracts" / name; }

using TPoint = std::pair<long long, long long>;   // centimetres
using TRing = std::vector<TPoint>;

// Rounds to whole centimetres so that points from different readers compare exactly; for example
// 512345.678 becomes 51234568.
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
    // The file is read as pairs of lines, a group code followed by its value.
    std::ifstream in(file);
    std::vector<std::pair<std::string, std::string>> pairs;
    // The loop stops as soon as either line of a pair is missing, so an unpaired last line is
    // dropped.
    for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
        const auto trim = [](std::string s) {
            while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
            // Strips trailing CR and blanks and then leading blanks; a value of blanks only is
            // already empty here, and min keeps substr at 0 instead of npos.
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
        // A section's name is the code-2 value that comes right after a "0 SECTION" pair.
        if (code == "2" && i > 0 && pairs[i - 1] == std::make_pair(std::string("0"), std::string("SECTION"))) {
            section = value;
            inBlocks = value == "BLOCKS";
        }
        // For each INSERT in the entities, the code-2 values up to the next code 0 are the
        // inserted block names.
        if (section == "ENTITIES" && code == "0" && value == "INSERT")
            for (size_t j = i + 1; j < pairs.size() && pairs[j].first != "0"; ++j)
                if (pairs[j].first == "2") inserted.insert(pairs[j].second);
        if (!inBlocks) continue;
        // Every code 0 starts a new entity and drops ring, so coordinates of any other entity kind
        // are ignored. It also keeps the pointer from outliving a later emplace_back that may move
        // the vector.
        if (code == "0") {
            ring = nullptr;
            // The name is cleared at each BLOCK so that the next code 2 becomes its name; later
            // code-2 values inside the block are ignored.
            if (value == "BLOCK") block.clear();
            // Blocks whose names start with '*' or '_' are skipped, and so is an unnamed block.
            if (value == "LWPOLYLINE" && !block.empty() && block[0] != '*' && block[0] != '_')
                ring = &blocks[block].emplace_back();
        } else if (code == "2" && block.empty()) {
            block = value;
        } else if (ring && code == "10") {
            // A vertex's X is held until its code 20 arrives, and the pair is then stored as one
            // point.
            x = std::stod(value);
        } else if (ring && code == "20") {
            ring->push_back(Centimetres(x, std::stod(value)));
        }
    }
    // Only blocks that the entities actually insert are kept.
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
            // The values are in row order, and shape.Row is 1-based, so row 1 is index 0.
            const auto values = Values(table, columns);
            for (const TShape& shape : Shapes(table)) {
                std::string key = name(values.at(static_cast<size_t>(shape.Row - 1)));
                // Colons become blanks so that these keys can be looked up by the block names of
                // the reader's drawing.
                std::replace(key.begin(), key.end(), ':', ' ');
                for (const auto& part : shape.Parts) {
                    TRing ring;
                    for (const auto& [x, y] : part) ring.push_back(Centimetres(x, y));
                    rings[key].push_back(std::move(ring));
                }
            }
        };
        // A parcel is keyed as quarter:number, and every part of its shape is one ring under that
        // key.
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
        // Every file listed here is expected to be recognised with the same code.
        ASSERT_EQ(Code, 102);
        ClearLayers();
        const TImportResult result = Transfer(AllGroups());
        ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
        // The message is built only when the expectation fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(Ui->Messages.empty()) << Ui->Messages.front().Text;

        EXPECT_EQ(result.Parcels, e.Parcels);
        std::set<std::string> parcels, buildings, constructions;
        // Parcels are counted by distinct quarter:number, so a parcel stored in several rows
        // counts once.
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
                // Each shape part is one spatial element of the file.
                elements += static_cast<int>(shape.Parts.size());
                for (const auto& part : shape.Parts)
                    for (const auto& [x, y] : part) nodes.insert(Centimetres(x, y));
            }
        EXPECT_EQ(elements, e.SpatialElements);
        EXPECT_EQ(static_cast<int>(nodes.size()), e.Ordinates);
        // Compared as multisets, so every ordinate must appear on the map as many times as in the
        // file, at the same centimetre.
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
            // A block of the other reader with no matching object stops this file's checks.
            ASSERT_NE(it, ours.end()) << block;
            // Only the order of rings is normalised. Points inside a ring stay in order, so both
            // readers must traverse a ring from the same start.
            auto a = rings, b = it->second;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b) << block;
            // Counts the blocks that match, so the total can be checked against the expected
            // contour count.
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
        // Both element spellings are accepted, one per schema family.
        const std::string units = ".//*[local-name()=\"SpelementUnit\" or local-name()=\"Spelement_Unit\"]";
        for (const TContentNode& parcel : Tree.Sections[csParcels]) {
            if (!parcel.Element) continue;
            for (const auto& unit : parcel.Element.SelectNodes(units)) {
                const auto ordinate = unit.SelectSingleNode("*[local-name()=\"Ordinate\"]");
                ASSERT_TRUE(ordinate);
                // SuNmb is preferred, and Su_Nmb is used when it is absent.
                const auto number = unit.Attribute("SuNmb") ? unit.Attribute("SuNmb") : unit.Attribute("Su_Nmb");
                ASSERT_TRUE(number) << "a unit without its number";
                // Keyed by map place, east then north. A set is used because a point shared by two
                // contours may have a different number in each.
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
        // One row per distinct place: a shared point must not be registered twice.
        EXPECT_EQ(static_cast<int>(points.size()), static_cast<int>(numbers.size()));
        EXPECT_EQ(static_cast<int>(points.size()), sample.Points);
        int kept = 0;
        std::string first;   // the first point whose number is not the file's
        for (const auto& point : points) {
            // X and Y of the point table are already map coordinates, so unlike the file's they
            // are not swapped.
            const auto place = numbers.find(Centimetres(std::stod(point[1]), std::stod(point[2])));
            ASSERT_NE(place, numbers.end()) << point[1] << " " << point[2];
            // Kept when the stored number is one of the numbers the file gives that place; only
            // the first mismatch is reported.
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
        // Of these cases, only the plan with code 101 has a quarter contour.
        EXPECT_EQ(Tree.Quarter.HasGeometry, c.Code == 101);   // only the plan's quarter has a contour
        ClearLayers();
        Transfer(AllGroups());
        ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
        // A boundary extract says that it cannot be a source document, and nothing else.
        for (const auto& message : Ui->Messages) EXPECT_EQ(message.Caption, "Предупреждение") << message.Text;
        // The boundary extract (code 1301) gives exactly one warning, and every other case gives
        // none.
        EXPECT_EQ(Ui->Messages.size(), c.Code == 1301 ? 1u : 0u);
        // Cleared so that the next case starts counting warnings from zero.
        Ui->Messages.clear();
        // A zero in Rows, SpatialElements or Ordinates means that figure is not checked for this
        // case.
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

TEST_F(SampleImport, LineBreaksInTheTextsOfARealExtractArriveAsBlanksAndEveryRowIsWritten)
{
    VARDEL_REQUIRE_SHARED("samples/extracts/kvzu7_doc14347518.xml");
    const std::string original = ReadText(Sample("kvzu7_doc14347518.xml"));
    ASSERT_TRUE(LoadXml(original));
    ClearLayers();
    Transfer(AllGroups());
    ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
    std::map<std::string, std::string> expected;
    // Dumps of every layer from the unedited file form the baseline that the edited import must
    // match.
    for (const char* layer : kLayers) expected[layer] = Dump(layer);
    ASSERT_NE(expected["ГКН_Участки_части"].find("|Особый режим использования земли. Охранная зона|"),
              std::string::npos);

    // A line break followed by a line that starts with blanks, and a CR LF (kept by the parser only as
    // character references), into the name of an encumbrance; a CR LF of the file (read as a line
    // break) into the address of the parcel.
    const auto replaced = [](std::string text, const std::string& what, const std::string& with) {
        const size_t at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        // A missing fragment is recorded as a failure, and the text is returned unchanged so the
        // test can go on.
        return at == std::string::npos ? text : text.replace(at, what.size(), with);
    };
    std::string edited = replaced(original, "Особый режим использования земли. Охранная зона",
                                  "Особый режим\n   использования земли.&#13;&#10;Охранная зона");
    edited = replaced(edited, "муниципальный район, Опольевское", "муниципальный район,\r\nОпольевское");
    ASSERT_TRUE(LoadXml(edited));
    ClearLayers();
    const TImportResult result = Transfer(AllGroups());
    ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
    EXPECT_EQ(result.Parcels, 1);
    // An edited text must not cost a row: the count is the same as for the original file.
    EXPECT_EQ(result.Rows, 6);
    // Each line break is one blank; every other character, the blanks after the break included, stays.
    expected["ГКН_Участки_части"] = replaced(expected["ГКН_Участки_части"], "|Особый режим использования",
                                            "|Особый режим    использования");
    for (const char* layer : kLayers) EXPECT_EQ(Dump(layer), expected[layer]) << layer;
    EXPECT_EQ(Values("ГКН_Участки_части", {"Ограничение"}, "Номер = \"286/3\""),
              (std::vector<std::vector<std::string>> {{"Особый режим    использования земли. Охранная зона"}}));
    EXPECT_EQ(Values("ГКН_Участки", {"Местоположение"}),
              (std::vector<std::vector<std::string>> {
                  {"Ленинградская область, Кингисеппский муниципальный район, Опольевское сельское поселение"}}));
}

// What an import may change: the files and rows of every layer, and the project database.
struct TProjectState {
    // Keyed by layer name plus extension, for the four files of each layer.
    std::map<std::string, std::string> Files;   // layer files, byte for byte
    std::map<std::string, std::string> Layers;  // rows and objects as the open layers hold them
    std::vector<std::vector<std::string>> Documents;
    std::vector<std::string> Scratch;           // files a commit leaves while it runs

};

class FailedImport : public SampleImport {
protected:
    TProjectState State()
    {
        TProjectState state;
        for (const char* layer : kLayers) {
            for (const char* extension : {".tab", ".dat", ".map", ".id"})
                state.Files[std::string(layer) + extension] = ReadText(Project + layer + extension);
            // The dump gets the suffix "edited" when TableInfo answers true, so a table left
            // changed but unsaved also counts as a difference.
            state.Layers[layer] = Dump(layer) + (MI->TableInfo(std::string(layer), 9).AsBoolean ? "edited" : "");
        }
        db::TDatabase prj(ConnectionString(Project, kPrjDatabase));
        // Joined with their basic-document rows and ordered by ID, so a document added or removed
        // by a failed import changes the list.
        state.Documents = QueryRows(prj, "Select d.ID, d.Code_Document, d.NameDoc, d.Number, b.Nn From Documents d "
                                         "Left Join Basic_Documents b On b.Document_ID = d.ID Order By d.ID");
        // Any file in the project folder with a '~' in its name counts as scratch.
        for (const auto& entry : fs::directory_iterator(Project))
            if (entry.path().filename().string().find('~') != std::string::npos)
                state.Scratch.push_back(entry.path().filename().string());
        return state;
    }

    void Reopen(const std::string& layer, const std::string& options)
    {
        // The layer is closed and opened again with the given options, for example ReadOnly, and
        // its state is asserted.
        MI->Exec("Close Table %s", {layer});
        MI->Exec("Open Table \"%q.tab\" As %s %s", {Project + layer, layer, options});
        ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
    }
};

TEST_F(FailedImport, AFailureLateInARealImportLeavesTheLayersAndTheDatabaseAsTheyWere)
{
    VARDEL_REQUIRE_SHARED("samples/extracts/kpt10_21_02_010107.xml");
    // The layers and the database hold an earlier import.
    ASSERT_TRUE(Load(Sample("kpt10_21_02_010106.xml")));
    Transfer(AllGroups());
    ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
    const TProjectState before = State();
    ASSERT_NE(before.Layers.at("ГКН_Участки"), "");
    ASSERT_EQ(before.Documents.size(), 1u);

    // Filled for each case after loading (at 628 and 629) and captured by reference, so each
    // Message lambda reads the current labels.
    std::string lastParcel, firstBuilding;
    const struct {
        const char* What;
        std::function<void()> Inject, Restore;
        std::function<std::vector<std::string>()> Message;
    } cases[] = {
        {"a coordinate that is not a number in the last parcel",
         [&] {
             const xml::TNode parcel = Tree.Sections[csParcels].back().Element;
             // The third ordinate of the last parcel gets an X with blanks and a comma, which
             // fails as the last parcel is read.
             parcel.SelectSingleNode("(.//*[local-name()=\"Ordinate\"])[3]").SetAttribute("X", "6 581 348,83");
         },
         [] {},
         [&] {
             return std::vector<std::string> {"Ошибка в графическом объекте зумульного участка - " + lastParcel +
                                              "\r\nконтур 1, элемент 1, точка 3: Неверное значение X: " +
                                              "\"6 581 348,83\""};
         }},
        {"a statement the map refuses after the parcels", [&] { Reopen("ГКН_Объекты_КС", "ReadOnly"); },
         [&] { Reopen("ГКН_Объекты_КС", ""); },
         [&] {
             return std::vector<std::string> {"Ошибка импорта: здание " + firstBuilding + "\r\n",
                                              "Таблица ГКН_Объекты_КС открыта только для чтения"};
         }},
        {"a database error at the registration",
         [&] {
             db::TDatabase prj(ConnectionString(Project, kPrjDatabase));
             prj.Execute("Alter Table Basic_Documents Rename To Basic_Documents_прежние");
         },
         [&] {
             db::TDatabase prj(ConnectionString(Project, kPrjDatabase));
             prj.Execute("Alter Table Basic_Documents_прежние Rename To Basic_Documents");
         },
         [] {
             return std::vector<std::string> {"Ошибка импорта: добавление в исходные документы\r\n",
                                              "Basic_Documents"};
         }},
        {"the second layer fails to be saved",
         [] {
             // The scratch tables of the geometry are written and renamed one by one; the layers are
             // written one after another before their common journal.
             auto last = std::make_shared<std::string>();
             // The last stage is kept behind a shared pointer so that every copy of the observer
             // sees it. A "written" that directly follows another "written" throws, which is the
             // second layer being written.
             mapengine::SetCommitObserver([last](const std::string& stage) {
                 if (stage == "written" && *last == "written") throw TError("диск переполнен");
                 *last = stage;
             });
         },
         [] { mapengine::SetCommitObserver(nullptr); },
         [] { return std::vector<std::string> {"Ошибка импорта: сохранение слоев\r\nдиск переполнен"}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Reloaded for each case, since an injection may edit the tree and each transfer works on
        // the loaded document.
        ASSERT_TRUE(Load(Sample("kpt10_21_02_010107.xml")));
        lastParcel = Tree.Sections[csParcels].back().Label;
        firstBuilding = os::Trim(Tree.Sections[csBuildings].front().Label);
        c.Inject();
        // If no error is thrown, this placeholder fails the substring checks below.
        std::string message = "(no error)";
        try {
            Transfer(AllGroups());
        } catch (const TError& e) {
            message = e.what();
        }
        // Restored before the checks, so a failed expectation does not leave the fault in place
        // for the next case.
        c.Restore();
        for (const std::string& part : c.Message()) EXPECT_THAT(message, HasSubstr(part));
        EXPECT_THAT(message, HasSubstr("\r\nИмпорт отменен: слои и база данных проекта остались без изменений."));
        EXPECT_TRUE(MI->IsSuccess) << MI->ErrorStr;
        const TProjectState after = State();
        EXPECT_TRUE(after.Files == before.Files);   // byte for byte
        EXPECT_EQ(after.Layers, before.Layers);
        EXPECT_EQ(after.Documents, before.Documents);
        // A failed commit must also remove the scratch files it created.
        EXPECT_EQ(after.Scratch, before.Scratch);
    }
    // And the same import without a fault goes in whole.
    ASSERT_TRUE(Load(Sample("kpt10_21_02_010107.xml")));
    // After every injected fault has been undone, the same file transfers all 12 parcels and adds
    // a second document row.
    EXPECT_EQ(Transfer(AllGroups()).Parcels, 12);
    EXPECT_EQ(State().Documents.size(), 2u);
}

} // namespace
} // namespace vardel::test
