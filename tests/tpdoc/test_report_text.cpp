// The printed plan's text sections and point tables built from sample projects: what the title, the input
// documents, the conclusion and the point tables carry, the customer of every kind, and the files the user
// stored in the project staying where a build writes its own.
#include "SampleProjectTest.h"
#include "TestSupport.h"

#include "common/u_config.h"
#include "data/AppFolder.h"
#include "mapinfo/f_create.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/xml/Document.h"
#include "sample/u_sample.h"
#include "tpdoc/u_planqueries.h"
#include "tpdoc/u_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// The texts are whole documents: a failure names only what was looked for.
void ExpectShown(const std::string& text, const std::string& value)
{
    // The message names only the value looked for, so a failure does not print the whole document.
    EXPECT_NE(text.find(value), std::string::npos) << "not in the document: " << value;
}
void ExpectNotShown(const std::string& text, const std::string& value)
{
    // find answers npos when the value is absent, and substr throws when it starts past the end,
    // so the ternary starts the message at 0 in that case; when found, the message shows up to 80
    // characters from where the value begins.
    const size_t at = text.find(value);
    EXPECT_EQ(at, std::string::npos) << "in the document: " << text.substr(at == std::string::npos ? 0 : at, 80);
}

TEST(TReportTexts, DatesLinesAndLists)
{
    // Each row gives a date and the three forms expected of it. The 1899-12-30 row shows LongDate
    // alone blanking that date while DayMonthYear and ShortDate still print it. A missing date
    // blanks all three forms.
    const struct {
        std::optional<year_month_day> Date;
        const char* Long;
        const char* Day;
        const char* Short;
    } dates[] = {
        {year(2024) / 3 / 5, "\"5\" марта 2024", "05 марта 2024", "05.03.2024"},
        {year(2026) / 12 / 31, "\"31\" декабря 2026", "31 декабря 2026", "31.12.2026"},
        {year(1899) / 12 / 30, "", "30 декабря 1899", "30.12.1899"},   // a null date of the databases
        {std::nullopt, "", "", ""},
    };
    for (const auto& d : dates) {
        EXPECT_EQ(tpdoc::LongDate(d.Date), d.Long);
        EXPECT_EQ(tpdoc::DayMonthYear(d.Date), d.Day);
        EXPECT_EQ(tpdoc::ShortDate(d.Date), d.Short);
    }
    using TLines = std::vector<std::string>;
    // CRLF, LF and a lone CR each end one line, so "\r\n" yields no empty line between its two
    // characters.
    EXPECT_EQ(tpdoc::TextLines("один\r\nдва\nтри\rчетыре"), (TLines {"один", "два", "три", "четыре"}));
    // A tab becomes a space and each line is trimmed at its ends; the empty line between two texts
    // is kept.
    EXPECT_EQ(tpdoc::TextLines("  с\tтабуляцией\n\nпосле пустой  "), (TLines {"с табуляцией", "", "после пустой"}));
    // A text of blanks alone gives no lines at all, not one or two empty ones.
    EXPECT_EQ(tpdoc::TextLines(" \r\n "), TLines {});
    // An empty entry is skipped rather than leaving ", , " in the list.
    EXPECT_EQ(tpdoc::JoinList({"77:01:0001001:1", "", "77:01:0001001:2"}), "77:01:0001001:1, 77:01:0001001:2");
}

// A sample project with its map open, and a build over it.
class TReportTextsTest : public TSampleProjectTest {
protected:
    // Builds the sections `build` runs and answers the document saved.
    template <typename TBuild>
    std::unique_ptr<xml::TDocument> Build(TBuild&& build)
    {
        // The report and the queries live in the inner block, so they are destroyed before
        // report.xml is loaded. The document is read into memory before the temporary folder goes
        // away at return.
        os::TTempFolder buildFolder {"vardel-doc"};
        {
            tpdoc::TPlanQueries q(*Db);
            tpdoc::TReport report(*Mi, *Db, Cfg, App, buildFolder.Path(), true);
            build(report, q);
        }
        auto doc = std::make_unique<xml::TDocument>();
        EXPECT_TRUE(doc->Load(buildFolder.Path() / "report.xml"));
        return doc;
    }
    // The default path gathers every text run of the document in document order.
    static std::vector<std::string> Texts(const xml::TDocument& doc, const std::string& xpath = "//w:t")
    {
        std::vector<std::string> texts;
        for (const auto& node : doc.SelectNodes(xpath)) texts.push_back(node.Text());
        return texts;
    }
    static std::string AllText(const xml::TDocument& doc)
    {
        // Runs are joined with "|", so a value cannot match across the boundary of two runs. It
        // also lets a test require a whole run, as "1|Разрешение на строительство|" does.
        std::string text;
        for (const auto& t : Texts(doc)) text += t + "|";
        return text;
    }
};

TEST_F(TReportTextsTest, TitleCarriesTheEngineerTheContractAndEachKindOfCustomer)
{
    Make(sample::TSampleKind::skBuilding);
    const struct {
        int Kind;
        std::vector<std::string> Shown;
    } customers[] = {
        {0, {"Кузнецов Алексей Петрович", "Паспорт гражданина Российской Федерации №45 12 345678 выдан 15.06.2012"}},
        {1, {"ООО \"Строительная компания \"Северный квартал\"", "7701123451", "1027700012340"}},
        {3, {"Foreign Trade Ltd & Co", "Республика Кипр"}},
        {7, {}},   // a kind the form has no place for: every customer field "-"
    };
    for (const auto& c : customers) {
        SCOPED_TRACE(c.Kind);
        // Every customer row is moved to Nn 2 first, then only the case's customer is given Nn 0.
        Db->Execute("Update Clients Set Nn = 2");
        // Rows of kinds 3 and 7 inserted by an earlier case are removed, so each case has at most
        // one such row.
        Db->Execute("Delete From Clients Where Client_Type = 3 Or Client_Type = 7");
        if (c.Kind == 3 || c.Kind == 7)
            Db->Execute("Insert Into Clients (Nn, Client_Type, Organization_Name, Organization_Country) Values "
                        "(0, :K, 'Foreign Trade Ltd & Co', 'Республика Кипр')",
                        {{"K", db::TValue(std::int64_t(c.Kind))}});
        else
            Db->Execute("Update Clients Set Nn = 0 Where Client_Type = :K", {{"K", db::TValue(std::int64_t(c.Kind))}});
        const auto doc = Build([](tpdoc::TReport& r, tpdoc::TPlanQueries& q) { r.Title(q.qTP, q.qClients); });
        const std::string text = AllText(*doc);
        // No "%" may remain anywhere in the title's text.
        ExpectNotShown(text, "%");
        for (const std::string& value : c.Shown) ExpectShown(text, value);
        // For kind 7 the inserted organisation has Nn 0, yet its name must not reach the title.
        if (c.Kind == 7) {
            ExpectNotShown(text, "Foreign Trade");
        }
    }
    // The values checked here belong to the engineer, the dates and the contract, not to the
    // customer left by the last case.
    const auto doc = Build([](tpdoc::TReport& r, tpdoc::TPlanQueries& q) { r.Title(q.qTP, q.qClients); });
    const std::string text = AllText(*doc);
    for (const char* value : {"Соколова Мария Андреевна", "12345678964", "\"14\" сентября 2016", "\"20\" ноября 2026",
                              "Договор подряда на выполнение кадастровых работ", "КР-2026/117", "\"5\" октября 2026",
                              "ООО \"Кадастровое бюро\", г. Москва, ул. Пятницкая, д. 10"})
        ExpectShown(text, value);

    // a date of the databases' zero prints the blank to be filled in by hand
    Db->Execute("Update TP Set КИ_СРО_Дата = '1899-12-30', Номер_договора = Null");
    const auto blank = Build([](tpdoc::TReport& r, tpdoc::TPlanQueries& q) { r.Title(q.qTP, q.qClients); });
    // The zero date gives the blank laid out for handwriting, and a null contract number gives
    // "б/н".
    EXPECT_THAT(Texts(*blank), ::testing::Contains("\"    \"                  20   "));
    EXPECT_THAT(Texts(*blank), ::testing::Contains("б/н"));
    ExpectNoMessages();
}

TEST_F(TReportTextsTest, PerObjectSectionsComeOnceOrPerObjectOfAComplex)
{
    const struct {
        sample::TSampleKind Kind;
        const char* Name;
    } kinds[] = {{sample::TSampleKind::skBuilding, "building"}, {sample::TSampleKind::skComplex, "complex"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.Name);
        Make(k.Kind, k.Name);
        // objects counts the rows of qOKS. upToComplex is the 1-based position of the first row
        // whose OKS_Type is 1, and 0 if there is none.
        size_t objects = 0, upToComplex = 0;
        {
            // The queries are opened and closed in their own block before Build makes its own over
            // the same database.
            tpdoc::TPlanQueries q(*Db);
            for (q.qOKS.First(); !q.qOKS.Eof(); q.qOKS.Next()) {
                ++objects;
                if (!upToComplex && q.qOKS.FieldByName("OKS_Type").AsInteger() == 1) upToComplex = objects;
            }
        }
        // Worked example: if the third object is the first of type 1, a complex expects three
        // "Исходные данные" headings. A building always expects one.
        const size_t expected = k.Kind == sample::TSampleKind::skComplex ? upToComplex : 1;
        ASSERT_GT(objects, 0u);
        const auto doc = Build([](tpdoc::TReport& r, tpdoc::TPlanQueries& q) {
            r.BasicData(q.qTP, q.qDocs, q.qOKS);
            r.GeoData(q.qTP, q.qOKS, q.qGeos, q.qDevs);
        });
        // Only runs of paragraphs standing directly in the body are taken, so text inside tables
        // is not counted as a heading.
        const auto headings = Texts(*doc, "//w:body/w:p/w:r/w:t");
        EXPECT_EQ(std::count(headings.begin(), headings.end(), "Исходные данные"), std::ptrdiff_t(expected));
        const std::string text = AllText(*doc);
        for (const char* value : {"Разрешение на строительство", "77-101-003456-2024", "18.03.2024",
                                  "Образ: Разрешение_на_строительство.pdf.", "Сокольники, Центр типа 1", "02 ноября 2026 г.",
                                  "Аппаратура геодезическая спутниковая EFT M4 GNSS"})
            ExpectShown(text, value);
        ExpectNotShown(text, "%");
        ExpectNoMessages();
    }

    // no object at all: the sections that need none are still there
    Db->Execute("Delete From Oks");
    // With every object deleted, both sections must still come out, as the checks on the headings
    // below show.
    const auto doc = Build([](tpdoc::TReport& r, tpdoc::TPlanQueries& q) {
        r.BasicData(q.qTP, q.qDocs, q.qOKS);
        r.GeoData(q.qTP, q.qOKS, q.qGeos, q.qDevs);
    });
    const auto headings = Texts(*doc, "//w:body/w:p/w:r/w:t");
    EXPECT_THAT(headings, ::testing::Contains("Исходные данные"));
    EXPECT_THAT(headings, ::testing::Contains("Сведения о пунктах геодезической сети и средствах измерений"));
}

TEST_F(TReportTextsTest, ConclusionIsOneParagraphPerLineAndTheAppendixListsItsDocuments)
{
    Make(sample::TSampleKind::skConstruction);
    // The conclusion mixes CRLF and LF line ends, holds an "&" and ends in a control character.
    Db->Execute("Update TP Set Заключение_КИ = :T", {{"T", db::TValue(std::string("Первая & строка\r\nвторая\nтретья\x07"))}});
    const auto doc = Build([](tpdoc::TReport& r, tpdoc::TPlanQueries& q) {
        r.Resume(q.qTP);
        r.Appendix(q.qDocs);
    });
    // The path takes the paragraphs of the first column in the last row of the first table at body
    // level.
    const auto cell = Texts(*doc, "/w:wordDocument/w:body/w:tbl[1]/w:tr[last()]/w:tc[1]/w:p/w:r/w:t");
    // There are three paragraphs, one per line, then a " " paragraph. The "&" survives as text,
    // and the control character does not end up in "третья".
    EXPECT_EQ(cell, (std::vector<std::string> {"Первая & строка", "вторая", "третья", " "}));
    // Each bookmark of the conclusion must be laid exactly once.
    EXPECT_EQ(doc->SelectNodes("//aml:annotation[@w:name='RESUME_PAGE']").size(), 1u);
    EXPECT_EQ(doc->SelectNodes("//aml:annotation[@w:name='RESUME_NAME']").size(), 1u);
    const std::string text = AllText(*doc);
    // The "|" on both sides requires the number 1 and the document's name to be whole neighbouring
    // runs.
    ExpectShown(text, "1|Разрешение на строительство|");
    // The check below also requires that another input document is not listed in the appendix.
    ExpectNotShown(text, "Проектная документация");   // an input document, not an appendix
    ExpectNoMessages();
}

// Every characteristic point of the map lies in the point tables with the coordinates the map has, rings
// closed on their first point and parted from the next by a blank row; a zero radius is an empty cell.
TEST_F(TReportTextsTest, PointTablesListEveryPointOfTheMap)
{
    Make(sample::TSampleKind::skBuilding);
    // Pairs are kept as (Y, X), each rounded to 0.01, the order in which the tables' columns 3 and
    // 4 hold them.
    std::set<std::pair<std::string, std::string>> map;
    for (const std::string table : {"ОКС_точки", "ОКС_части_точки"}) {
        Mi->SetCoordSys("Table", table);
        const int rows = Mi->TableInfo(table, 8).AsInteger;
        Mi->Fetch(table, fdFirst);
        for (int i = 0; i < rows; ++i) {
            // The cursor is fetched to the first row, then advanced once for each further row.
            if (i > 0) Mi->Fetch(table, fdNext);
            map.insert({Mi->RoundMIStr(Mi->CentroidY(table + ".obj"), "0.01"),
                        Mi->RoundMIStr(Mi->CentroidX(table + ".obj"), "0.01")});
        }
    }
    ASSERT_FALSE(map.empty());
    const auto doc = Build([](tpdoc::TReport& r, tpdoc::TPlanQueries& q) {
        r.Place(q.qTP, q.qOKS, q.qCS);
        r.oksParts(q.TPType, q.qOKS, q.qCS);
    });
    std::set<std::pair<std::string, std::string>> listed;
    int closed = 0;
    // Point tables are known by a cell reading "Формула СКП"; their first two rows are headers and
    // are skipped.
    for (const auto& table : doc->SelectNodes("//w:tbl[.//w:t='Формула СКП']")) {
        std::vector<std::string> previous;
        std::vector<std::string> firstOfRing;
        for (const auto& row : table.SelectNodes("w:tr[position() > 2]")) {
            std::vector<std::string> cells;
            for (const auto& t : row.SelectNodes("w:tc")) cells.push_back(t.Text());
            // Every data row must have exactly eleven cells, so the column indexes below are
            // reached safely.
            ASSERT_EQ(cells.size(), 11u);
            // Clearing firstOfRing makes the next row start a new ring.
            if (cells[2] == " ") {   // the blank row between rings
                firstOfRing.clear();
                continue;
            }
            listed.insert({cells[3], cells[4]});
            EXPECT_NE(cells[3], "-");
            EXPECT_EQ(cells[6], "");   // the sample's contours have no radius
            // A row equal to its ring's first row closes the ring and is counted.
            if (firstOfRing.empty()) firstOfRing = cells;
            else if (cells == firstOfRing) ++closed;
        }
    }
    // Sets drop duplicates, so closing rows add nothing. The equality asks that every map point is
    // listed and that no other point is.
    EXPECT_EQ(listed, map);
    EXPECT_GT(closed, 0);
    ExpectNotShown(AllText(*doc), "%");
    ExpectNoMessages();
}

// The extract of the geodetic section goes into the project as a PDF; the files the user stored there stay.
TEST_F(TReportTextsTest, TheStoredExtractReplacesOnlyWhatTheBuildMade)
{
    Make(sample::TSampleKind::skConstruction);
    // Three bytes are copied, the terminating zero included.
    std::memcpy(Cfg.export_pdf, "\xE4\xE0", 3);   // "да" in the record's 8-bit code page
    // The user's own file is stored before the builds, so it holds the lower ID.
    Db->Execute("Insert Into Input_Data (File_Name, File_Kind, File_Obj) Values ('Свой файл.pdf', 'PDF', X'255044')");
    // The second build must replace the first one's extract rather than add a row beside it, which
    // leaves exactly two rows.
    for (int build = 0; build < 2; ++build)
        Build([](tpdoc::TReport& r, tpdoc::TPlanQueries& q) { r.GeoData(q.qTP, q.qOKS, q.qGeos, q.qDevs); });
    // substr takes the blob's first four bytes, compared below with the PDF signature.
    const auto rows = QueryRows(*Db, "Select File_Name, File_Kind, substr(File_Obj, 1, 4) From Input_Data Order By ID");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "Свой файл.pdf");
    EXPECT_EQ(rows[1][0], "Сведения_о_геопунктах_и_средствах_измерений.pdf");
    EXPECT_EQ(rows[1][1], "PDF");
    EXPECT_EQ(rows[1][2], "%PDF");
    ExpectNoMessages();
}

} // namespace
} // namespace vardel::test
