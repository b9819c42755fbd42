// The characteristics of the objects and of their premises in the printed technical plan, built over the
// sample projects: a page per object and per premises, each with its own values, no placeholder left, and
// the data that change what a page says.
#include "TestSupport.h"

#include "common/u_config.h"
#include "data/AppFolder.h"
#include "mapinfo/f_create.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "sample/u_sample.h"
#include "tpdoc/u_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

using sample::TSampleKind;
using TRows = std::vector<std::vector<std::string>>;
using TValues = std::map<std::string, std::string>;

// Captions of the object page ("05") and of the premises page ("06").
constexpr const char* kType = "Вид объекта недвижимости";
// The object page and the premises page give the same caption for earlier numbers (kOldNumbers and
// kPremisesOld). Because a page's Form is keyed by caption, both constants look up the same entry,
// and each is checked only against pages of its own section.
constexpr const char* kNumber = "Кадастровый номер";
constexpr const char* kOldNumbers = "Ранее присвоенный государственный учетный номер";
constexpr const char* kBlock = "Номер кадастрового квартала";
constexpr const char* kRegions = "Субъекты Российской Федерации, на территориях которых расположен объект";
constexpr const char* kInFlat = "Кадастровый номер квартиры, в которой расположена комната";
constexpr const char* kPremisesNumbers = "Кадастровые номера помещений, машино-мест в здании, сооружении";
constexpr const char* kComplexNumber = "Кадастровый номер единого недвижимого комплекса";
constexpr const char* kAddress = "Адрес объекта недвижимости";
constexpr const char* kPurpose = "Назначение";
constexpr const char* kDwelling = "Вид жилого помещения";
constexpr const char* kUses = "Вид (виды) разрешенного использования";
constexpr const char* kName = "Наименование";
constexpr const char* kFloors = "Количество этажей, в том числе подземных";
constexpr const char* kArea = "Площадь, м² (основная характеристика и ее погрешность)";
constexpr const char* kOnPlan = "Номер на поэтажном плане";
constexpr const char* kLevels = "Номер этажа (этажей), на котором расположено помещение";
constexpr const char* kHeritage = "Регистрационный номер, вид и наименование объекта культурного наследия";
constexpr const char* kHeritageDecision = "Реквизиты решения о включении в реестр объектов культурного наследия";
constexpr const char* kHeritageDocument = "Реквизиты документа, удостоверяющего требования к сохранению объекта";

// The captions from here on appear only on the premises page. The premises expectations also reuse
// kType, kOnPlan and kName from the object page.
constexpr const char* kHouse = "Кадастровый номер здания, сооружения";
constexpr const char* kPremisesNumber = "Кадастровый номер помещения, машино-места";
constexpr const char* kPremisesOld = "Ранее присвоенный государственный учетный номер";
constexpr const char* kPremisesLevel = "Номер этажа";
constexpr const char* kPremisesAddress = "Адрес";
constexpr const char* kPremisesPurpose = "Назначение, вид помещения";
constexpr const char* kPremisesArea = "Площадь, м²";

// This is the address of every sample project as the building page prints it. The flat and
// living-premises pages append ", ком. 15", while the parking-space page shows it unchanged.
constexpr const char* kSampleAddress = "Российская Федерация, Москва, Москва г, ул Сокольническая, д 12";

// The tables of the object page, by position, and the two rows (title and heads) above their data.
constexpr int kKeyParameters = 2;
constexpr int kComplexObjects = 4;
constexpr int kComposite = 5;
constexpr int kObjectTables = 5;

// Joins the text of every w:t descendant in document order, with no separator. A value split
// across several runs therefore reads as one string, and a cell with no runs gives "".
std::string Texts(xml::TNode node)
{
    std::string text;
    for (const auto& t : node.SelectNodes(".//w:t")) text += t.Text();
    return text;
}

// One page of a section: the values of its forms (the two-column tables) by caption and the data rows of
// its tables.
struct TPage {
    TValues Form;
    std::vector<TRows> Tables;
};

// The pages of the assembled document, each of `tablesPerPage` tables.
std::vector<TPage> Pages(TXmlReport& document, size_t tablesPerPage)
{
    // Only tables that are direct children of the body count. Groups of `tablesPerPage`
    // consecutive tables form a page, and a trailing incomplete group is dropped: 12 tables at 5
    // per page give 2 pages and ignore the last 2.
    const auto tables = document.Body.SelectNodes("w:tbl");
    std::vector<TPage> pages;
    for (size_t first = 0; first + tablesPerPage <= tables.size(); first += tablesPerPage) {
        TPage page;
        for (size_t t = first; t < first + tablesPerPage; ++t)
            for (const auto& row : tables[t].SelectNodes("w:tr")) {
                const auto cells = row.SelectNodes("w:tc");
                // Any row of exactly two cells is read as caption and value. A later row with the
                // same caption on the same page overwrites the earlier one. Rows of other widths
                // are left out of Form.
                if (cells.size() == 2) page.Form[Texts(cells[0])] = Texts(cells[1]);
            }
        for (size_t t = first; t < first + tablesPerPage; ++t) {
            TRows rows;
            const auto trs = tables[t].SelectNodes("w:tr");
            // Starts at the third row, skipping the title and head rows. A table of two rows or
            // fewer gives no data rows. Two-cell form rows past the second also land here.
            for (size_t r = 2; r < trs.size(); ++r) {
                rows.emplace_back();
                for (const auto& cell : trs[r].SelectNodes("w:tc")) rows.back().push_back(Texts(cell));
            }
            page.Tables.push_back(rows);
        }
        pages.push_back(page);
    }
    return pages;
}

// What a build of one section left.
struct TBuilt {
    std::vector<TPage> Pages;
    std::vector<std::string> Placeholders; // left unfilled
    bool Cancelled = false;
};

// Each test gets its own temporary folder holding "app" and "prj". Member order matters: Folder
// must be built before App and Prj, which read its path. Messages must also come before Scope,
// which installs it as the UI for the fixture's lifetime, so every message the report shows is
// captured.
class ReportObjectsTest : public ::testing::Test {
public: // the changes of the cases below reach the project through the fixture
    // The application folder must exist before Open, because both MakeSampleProject and Build's
    // config read use App.
    void SetUp() override { data::SetupAppFolder(App); }

    // A sample project of `kind` with cadastral numbers for its objects ("…:101" on in their order) and
    // premises ("…:201" on), opened as the document window opens it.
    void Open(TSampleKind kind)
    {
        // The steps run in a fixed order: create the project files, load the workspace into the
        // map, then open the project database and renumber its rows. A failed load ends Open at
        // the ASSERT, leaving Db unset.
        sample::MakeSampleProject(App, Prj, kind);
        Mi = std::make_unique<TMapInfo>(nullptr, App);
        Mi->LoadWorkspace(Prj + kProjectWorkspace);
        ASSERT_TRUE(Mi->IsSuccess) << Mi->ErrorStr;
        Db = std::make_unique<db::TDatabase>(ConnectionString(Prj, kPrjDatabase));
        for (const char* table : {"OKS", "Flats"}) {
            // Each number is the table's base plus the row's Nn. For example, a Flats row with Nn
            // 3 gets "77:01:0001001:203" and the OKS row with Nn 1 gets "…:101". Nn is parsed with
            // stoi, so it must be numeric.
            const int base = std::string(table) == "OKS" ? 100 : 200;
            for (const auto& row : QueryRows(*Db, "Select ID, Nn From " + std::string(table)))
                Db->Execute("Update " + std::string(table) + " Set Cadastral_Number = :N Where ID = :ID",
                            {{"N", db::TValue("77:01:0001001:" + std::to_string(base + std::stoi(row[1])))},
                             {"ID", db::TValue(std::stoll(row[0]))}});
        }
    }

    // Returns the first column of the first row. at() throws std::out_of_range when the query
    // finds no rows.
    std::int64_t Id(const std::string& sql) { return std::stoll(QueryRows(*Db, sql).at(0).at(0)); }

    // One section built over the project: the objects' ("05") or the premises' ("06").
    TBuilt Build(bool premises)
    {
        // Each build reads the config from the app folder and writes into a fresh temporary
        // folder, so two builds in one case share nothing but the map and the database.
        TCfgBase cfg;
        GetCfgBase(App, cfg);
        os::TTempFolder folder;
        tpdoc::TReport report(*Mi, *Db, cfg, App, folder.Path(), true);
        db::TDataset qTP(*Db, "Select Top 1 * From TP");
        // Only objects in states 0, 1 and 3 are passed, ordered by Nn and then ID; the object
        // pages come out in this order.
        db::TDataset qOKS(*Db, "Select * From Oks Where OKS_State in (0, 1, 3) Order By Nn, ID");
        if (premises) report.OKSFlats(qTP, qOKS);
        else report.Attributes(qTP, qOKS);
        TBuilt built;
        // Cancellation is recorded before the document is checked, so a cancelled build that
        // produced no document still reports it.
        built.Cancelled = report.IsCancel;
        // With no assembled document, both Pages and Placeholders stay empty.
        if (!report.xmlMain) return built;
        // A premises page is one table, while an object page is kObjectTables tables.
        built.Pages = Pages(*report.xmlMain, premises ? 1 : kObjectTables);
        // A run counts as an unfilled placeholder only if its whole text is "%" followed by
        // lowercase letters, digits or underscores. "%oks_name" counts, while "50%" or "%Name" do
        // not.
        for (const auto& t : report.xmlMain->Root()->SelectNodes("//w:t"))
            if (std::regex_match(t.Text(), std::regex("%[a-z_0-9]+"))) built.Placeholders.push_back(t.Text());
        return built;
    }

    // Collects the texts of messages captioned "Ошибка". Messages accumulate over the fixture's
    // life, and only the cancelling test clears them between its cases.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const auto& m : Messages->Messages)
            if (m.Caption == "Ошибка") errors.push_back(m.Text);
        return errors;
    }

    os::TTempFolder Folder;
    std::string App = (Folder.Path() / "app" / "").string();
    std::string Prj = (Folder.Path() / "prj" / "").string();
    std::shared_ptr<ui::THeadlessUi> Messages = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi Scope {Messages};
    std::unique_ptr<TMapInfo> Mi;
    std::unique_ptr<db::TDatabase> Db;
};

// Only the listed captions are checked, and captions the page has beyond them are ignored. A
// missing caption returns at the ASSERT, so the captions after it go unchecked.
void ExpectValues(const TPage& page, const TValues& expected)
{
    for (const auto& [caption, value] : expected) {
        const auto found = page.Form.find(caption);
        ASSERT_NE(found, page.Form.end()) << caption;
        EXPECT_EQ(found->second, value) << caption;
    }
}

// The constructor lets a case give only its values. Table 0 then means no table is compared, which
// the loop in WhatThePlanHoldsDecidesWhatAPageSays relies on.
struct TExpectedPage {
    TExpectedPage(TValues values, int table = 0, TRows rows = {})
        : Values(std::move(values)), Table(table), Rows(std::move(rows))
    {}
    TValues Values;
    int Table = 0; // a table of the page whose data rows must be `Rows`
    TRows Rows;
};

TEST_F(ReportObjectsTest, EachObjectGetsAPageOfItsOwnCharacteristics)
{
    // A single row of dashes is what these cases expect from a table with no data rows of its own.
    const TRows untouched = {{"-", "-", "-"}};
    const struct {
        TSampleKind Kind;
        std::vector<TExpectedPage> Pages;
        // This is the count of "06" pages expected for the kind. Only the building sample expects
        // any, one for each of its four premises, numbered …:201 to …:204.
        size_t PremisesPages;
    } cases[] = {
        {TSampleKind::skBuilding,
         {{{{kType, "Здание"},
            {kNumber, "77:01:0001001:101"},
            {kBlock, "77:01:0001001"},
            {kRegions, "-"},
            {kAddress, kSampleAddress},
            {kPurpose, "Многоквартирный дом"},
            {kName, "Многоквартирный жилой дом"},
            {kFloors, "9, 1"},
            {kArea, "4769.28 ± 0.2"},
            {kPremisesNumbers, "77:01:0001001:201, 77:01:0001001:202, 77:01:0001001:203, 77:01:0001001:204"},
            {kComplexNumber, "-"},
            {kOnPlan, "-"},
            {kHeritage, "-"},
            {kHeritageDecision, "-"},
            {kHeritageDocument, "-"}},
           kKeyParameters,
           untouched}},
         4},
        {TSampleKind::skFlats,
         {{{{kType, "Помещение"},
            {kNumber, "77:01:0001001:101"},
            {kAddress, std::string(kSampleAddress) + ", ком. 15"},
            {kPurpose, "Жилое"},
            {kDwelling, "Квартира"},
            {kInFlat, "77:01:0001001:1045"},
            {kArea, "54.3 ± -"},
            {kOnPlan, "1"},
            {kLevels, "Этаж 3"},
            {kPremisesNumbers, "-"}},
           kComposite,
           untouched}},
         0},
        {TSampleKind::skConstruction,
         {{{{kType, "Сооружение"},
            {kNumber, "77:01:0001001:101"},
            {kPurpose, "Трансформаторная подстанция"},
            {kArea, "-"},
            {kFloors, "-, -"}},
           kKeyParameters,
           {{"Площадь", "576", "кв. м"}}}},
         0},
        {TSampleKind::skComplex,
         {{{{kType, "Единый недвижимый комплекс"},
            {kNumber, "77:01:0001001:101"},
            {kPurpose, "Жилой комплекс с подземной автостоянкой"},
            {kComplexNumber, "77:01:0001001:101"}},
           kComplexObjects,
           {{"1", "Здание", "77:01:0001001:102"}, {"2", "Сооружение", "77:01:0001001:103"}}},
          {{{kType, "Здание"},
            {kNumber, "77:01:0001001:102"},
            {kPurpose, "Нежилое"},
            {kComplexNumber, "77:01:0001001:101"}},
           kComplexObjects,
           untouched},
          {{{kType, "Сооружение"}, {kNumber, "77:01:0001001:103"}, {kComplexNumber, "77:01:0001001:101"}},
           kKeyParameters,
           {{"Площадь", "64", "кв. м"}}}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        // Removing the project folder makes each kind start from a new sample, while the app
        // folder is kept.
        fs::remove_all(Prj);
        Open(c.Kind);
        // Build must leave the map with the same number of open tables, so it may not keep any it
        // opened.
        const int tables = Mi->NumTables();
        const TBuilt objects = Build(false);
        EXPECT_FALSE(objects.Cancelled);
        EXPECT_EQ(Mi->NumTables(), tables) << "a selection of the map is left open";
        EXPECT_THAT(objects.Placeholders, ::testing::IsEmpty());
        // A wrong page count ends the whole test here, before the per-page indexing below.
        ASSERT_EQ(objects.Pages.size(), c.Pages.size());
        for (size_t p = 0; p < c.Pages.size(); ++p) {
            SCOPED_TRACE(p);
            ExpectValues(objects.Pages[p], c.Pages[p].Values);
            // at() throws if the page holds fewer tables than the case names.
            EXPECT_EQ(objects.Pages[p].Tables.at(c.Pages[p].Table - 1), c.Pages[p].Rows);
        }
        // The premises section is built over the same opened project, right after the objects
        // section.
        const TBuilt premises = Build(true);
        EXPECT_FALSE(premises.Cancelled);
        EXPECT_THAT(premises.Placeholders, ::testing::IsEmpty());
        EXPECT_EQ(premises.Pages.size(), c.PremisesPages);
        // Neither section of any kind may show an error message.
        EXPECT_THAT(Errors(), ::testing::IsEmpty());
    }
}

TEST_F(ReportObjectsTest, EachPremisesOfTheHouseGetsAPageOfItsOwn)
{
    Open(TSampleKind::skBuilding);
    // Each premises gets an area of 30.25 plus its Nn, so Nn 1 gives 31.25 and Nn 4 gives 34.25.
    // The expected areas below tie each page to a premises and fix the pages in Nn order.
    for (const auto& row : QueryRows(*Db, "Select ID, Nn From Flats"))
        Db->Execute("Update Flats Set Area = :A Where ID = :ID",
                    {{"A", db::TValue(30.25 + std::stoi(row[1]))}, {"ID", db::TValue(std::stoll(row[0]))}});
    const TBuilt built = Build(true);
    EXPECT_FALSE(built.Cancelled);
    EXPECT_THAT(built.Placeholders, ::testing::IsEmpty());
    // This guarantees the four pages that the indexing below reads.
    ASSERT_EQ(built.Pages.size(), 4u);
    const std::string room = std::string(kSampleAddress) + ", ком. 15";
    // The middle two pages check only their number, plan number and area.
    const TValues expected[] = {
        {{kHouse, "77:01:0001001:101"},
         {kType, "Помещение"},
         {kPremisesNumber, "77:01:0001001:201"},
         {kPremisesLevel, "Этаж 1"},
         {kOnPlan, "1"},
         {kPremisesAddress, room},
         {kPremisesPurpose, "Жилое, Квартира"},
         {kPremisesArea, "31.25"},
         {kName, "Квартира"},
         {kPremisesOld, "-"},
         {kUses, "-"}},
        {{kPremisesNumber, "77:01:0001001:202"}, {kOnPlan, "2"}, {kPremisesArea, "32.25"}},
        {{kPremisesNumber, "77:01:0001001:203"}, {kOnPlan, "3"}, {kPremisesArea, "33.25"}},
        {{kHouse, "77:01:0001001:101"},
         {kType, "Машино-место"},
         {kPremisesNumber, "77:01:0001001:204"},
         {kPremisesLevel, "Этаж 1"},
         {kOnPlan, "1"},
         {kPremisesAddress, kSampleAddress},
         {kPremisesPurpose, "-"},
         {kPremisesArea, "34.25"},
         {kName, "Машино-место"}},
    };
    for (size_t p = 0; p < std::size(expected); ++p) {
        SCOPED_TRACE(p);
        ExpectValues(built.Pages[p], expected[p]);
    }
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

// The data of a plan that change what a page says, each made in a sample project.
TEST_F(ReportObjectsTest, WhatThePlanHoldsDecidesWhatAPageSays)
{
    using TChange = std::function<void(ReportObjectsTest&)>;
    // Builds a change that adds a row to the map's ОКС table, tied to the building (OKS_Type 10),
    // with the given status and region passed through QuotedStr.
    const auto addContour = [](const char* status, const char* region) {
        return [=](ReportObjectsTest& t) {
            const std::int64_t house = t.Id("Select ID From OKS Where OKS_Type = 10");
            t.Mi->Exec("Insert Into ОКС (Nn, Номер_ОН, Тип_ОН, Номер_контура, Тип_контура, Регион, ID_контура) "
                       "Values (9, %d, \"ЗД\", \"2\", %s, %s, \"К99\")",
                       {house, TMapInfo::QuotedStr(status), TMapInfo::QuotedStr(region)});
            // A failed insert ends only this change; the case then goes on to build.
            ASSERT_TRUE(t.Mi->IsSuccess) << t.Mi->ErrorStr;
        };
    };
    // Each case starts from a new sample, applies its change, builds one section and checks only
    // the first page, with its named table when Table is set.
    const struct {
        const char* Name;
        TSampleKind Kind;
        TChange Change;
        bool Premises;
        TExpectedPage Page; // the first page
    } cases[] = {
        {"contours in two regions list both",
         TSampleKind::skBuilding,
         addContour("сущ", "50"),
         false,
         {{{kRegions, "50, 77"}}}},
        {"a deleted contour's region does not count",
         TSampleKind::skBuilding,
         addContour("удал", "50"),
         false,
         {{{kRegions, "-"}}}},
        {"a construction with two key parameters",
         TSampleKind::skConstruction,
         [](ReportObjectsTest& t) {
             // This adds a second key parameter (Nn 2) next to the sample's area. The expected row
             // shows 12.34 rounded to "12.3" with unit "м", while the page's area caption stays
             // "-".
             t.Db->Execute("Insert Into OKSKeyParameters (Nn, OKS_ID, KeyType, KeyValue) Values (2, :ID, '01', 12.34)",
                           {{"ID", db::TValue(t.Id("Select ID From OKS"))}});
         },
         false,
         {{{kArea, "-"}}, kKeyParameters, {{"Площадь", "576", "кв. м"}, {"Протяженность", "12.3", "м"}}}},
        {"a premises on no plan",
         TSampleKind::skBuilding,
         [](ReportObjectsTest& t) {
             // With the premises' position row gone, both its level and its plan number read "-".
             t.Db->Execute("Delete From FlatsPositionInObject Where Flat_ID = :ID",
                           {{"ID", db::TValue(t.Id("Select ID From Flats Where Nn = 1"))}});
         },
         true,
         {{{kPremisesLevel, "-"}, {kOnPlan, "-"}, {kPremisesNumber, "77:01:0001001:201"}}}},
        {"a construction made of others",
         TSampleKind::skConstruction,
         [](ReportObjectsTest& t) {
             // ExecuteInsert returns the new row's ID, which both key parameters use as Cc_ID. The
             // page shows them as one table row, joined with "; " in insert order.
             const std::int64_t cc = t.Db->ExecuteInsert(
                 "Insert Into CompositeConstruction (Nn, OKS_ID, ObjectType, ObjectName) Values (1, :ID, 20, :N)",
                 {{"ID", db::TValue(t.Id("Select ID From OKS"))}, {"N", db::TValue("Кабельная линия")}});
             t.Db->Execute("Insert Into CompositeConstruction_KeyParameters (Cc_ID, KeyType, KeyValue) "
                           "Values (:C, '01', 120.5)",
                           {{"C", db::TValue(cc)}});
             t.Db->Execute("Insert Into CompositeConstruction_KeyParameters (Cc_ID, KeyType, KeyValue) "
                           "Values (:C, '04', 3)",
                           {{"C", db::TValue(cc)}});
         },
         false,
         {{}, kComposite, {{"1", "Сооружение (Кабельная линия)", "Протяженность - 120.5 м; Высота - 3 м"}}}},
        {"earlier numbers and permitted uses",
         TSampleKind::skBuilding,
         [](ReportObjectsTest& t) {
             // The ID parameter is reused in all three inserts; house[0] pairs it with U.
             const db::TParams house {{"ID", db::TValue(t.Id("Select ID From OKS"))}};
             // A number with a date and an organ prints as "12345 (06.05.2001, БТИ)", with the
             // date turned to day.month.year. The second number has neither, so it prints bare,
             // and ", " joins the two.
             t.Db->Execute("Insert Into OKSOldNumbers (Nn, OKS_ID, Number, Number_Date, Organ) "
                           "Values (1, :ID, '12345', '2001-05-06', 'БТИ')",
                           house);
             t.Db->Execute("Insert Into OKSOldNumbers (Nn, OKS_ID, Number) Values (2, :ID, 'И-7')", house);
             // The stored use has leading, trailing and doubled spaces, an en dash and a CRLF. The
             // expected text has single spaces, a hyphen and no ends.
             t.Db->Execute("Insert Into OKSObjectPermittedUses (OKS_ID, ObjectPermittedUse) Values (:ID, :U)",
                           {house[0], {"U", db::TValue(" Жилая  застройка \u2013  многоэтажная\r\n")}});
         },
         false,
         {{{kOldNumbers, "12345 (06.05.2001, БТИ), И-7"}, {kUses, "Жилая застройка - многоэтажная"}}}},
        {"an earlier number of a premises",
         TSampleKind::skBuilding,
         [](ReportObjectsTest& t) {
             // An organ with no date prints alone in the parentheses.
             t.Db->Execute("Insert Into FlatsOldNumbers (Nn, Flat_ID, Number, Organ) Values (1, :ID, '77-1-2', 'БТИ')",
                           {{"ID", db::TValue(t.Id("Select ID From Flats Where Nn = 1"))}});
         },
         true,
         {{{kPremisesOld, "77-1-2 (БТИ)"}}}},
        {"a cultural heritage object",
         TSampleKind::skBuilding,
         [](ReportObjectsTest& t) {
             // The document's new ID links it to the heritage record, and the record's ID is then
             // set on the object.
             const std::int64_t document =
                 t.Db->ExecuteInsert("Insert Into Documents (NameDoc, Number, DateDoc, IssueOrgan) "
                                     "Values ('Приказ', '15-п', '2020-02-03', 'Департамент культурного наследия')");
             const std::int64_t heritage = t.Db->ExecuteInsert(
                 "Insert Into Culturals (Nn, Cultural_Type, RegNumber, Cultural_Obj, Cultural_Name, "
                 "DetailsDocument_ID) Values (1, 2, '771410000010006', '207001000000', 'Дом купца Сидорова', :D)",
                 {{"D", db::TValue(document)}});
             // With no Where clause, every OKS row points at the heritage record.
             t.Db->Execute("Update OKS Set Cultural_ID = :C", {{"C", db::TValue(heritage)}});
         },
         false,
         {{{kHeritage, "771410000010006, Памятник, Дом купца Сидорова"},
           {kHeritageDecision, "-"},
           {kHeritageDocument, "Приказ №15-п выдан 03.02.2020 Департамент культурного наследия"}}}},
        {"a location description is no address",
         TSampleKind::skBuilding,
         [](ReportObjectsTest& t) { t.Db->Execute("Update Locations Set Is_Address = 0"); },
         false,
         {{{kAddress, "-"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Prj);
        Open(c.Kind);
        c.Change(*this);
        const TBuilt built = Build(c.Premises);
        EXPECT_FALSE(built.Cancelled);
        EXPECT_THAT(built.Placeholders, ::testing::IsEmpty());
        ASSERT_FALSE(built.Pages.empty());
        ExpectValues(built.Pages[0], c.Page.Values);
        // The table is compared only when a case names one.
        if (c.Page.Table > 0) {
            EXPECT_EQ(built.Pages[0].Tables.at(c.Page.Table - 1), c.Page.Rows);
        }
    }
    // Errors are checked once, after all cases, so a message from any case fails the test.
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

// Data the page cannot be made of stops the build with one message that names the object and the reason.
TEST_F(ReportObjectsTest, AnObjectThatCannotBeReadCancelsTheBuildNamingIt)
{
    // Each case breaks one thing in the building sample and expects the build to stop with exactly
    // one error naming the object, and for a premises also its house, plus the cause.
    const struct {
        const char* Name;
        std::function<void(ReportObjectsTest&)> Change;
        bool Premises;
        std::vector<std::string> Message;
    } cases[] = {
        {"the map without its contours",
         [](ReportObjectsTest& t) { t.Mi->CloseTable("ОКС", ctRollback); },
         false,
         {"Не удалось заполнить характеристики объекта недвижимости 77:01:0001001:101 (ID ",
          "Не удалось прочитать субъекты Российской Федерации контуров из таблицы \"ОКС\""}},
        {"an area that is no number",
         [](ReportObjectsTest& t) { t.Db->Execute("Update OKSKeyParameters Set KeyValue = 'много'"); },
         false,
         {"Не удалось заполнить характеристики объекта недвижимости 77:01:0001001:101 (ID ", "KeyValue"}},
        {"a premises area that is no number",
         [](ReportObjectsTest& t) { t.Db->Execute("Update Flats Set Area = 'много' Where Nn = 2"); },
         true,
         {"Не удалось заполнить характеристики помещения 77:01:0001001:202 (ID ",
          "объекта недвижимости 77:01:0001001:101 (ID ", "Area"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Prj);
        // Messages from earlier cases are cleared so that each case counts only its own.
        Messages->Messages.clear();
        Open(TSampleKind::skBuilding);
        c.Change(*this);
        // The table count is taken after the change, because the first case closes ОКС.
        const int tables = Mi->NumTables();
        const TBuilt built = Build(c.Premises);
        EXPECT_TRUE(built.Cancelled);
        // the map is left as it was, ready for the next build
        EXPECT_TRUE(Mi->IsSuccess) << Mi->ErrorStr;
        EXPECT_EQ(Mi->NumTables(), tables);
        // The error must be a single message, and each part of the case's text must appear
        // somewhere in it.
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        for (const std::string& part : c.Message) EXPECT_THAT(errors[0], ::testing::HasSubstr(part));
        // the failed page is not appended
        EXPECT_LE(built.Pages.size(), c.Premises ? 1u : 0u);
    }
}

} // namespace
} // namespace vardel::test
