// The transfer's own rules, on small documents written for the purpose.
#include "ImportFixture.h"

#include "TestSupport.h"

#include "common/u_config.h"
#include "platform/db/Database.h"
#include "platform/mapengine/MapInfoApp.h"
#include "platform/os/Text.h"

#include <gtest/gtest.h>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

// Builds one closed 10 by 10 square with its corner at (x, y) as five ordinates, the fifth
// repeating the first; for x = 1020, y = 2000 the points are (1020,2000), (1020,2010),
// (1030,2010), (1030,2000), (1020,2000).
std::string Ring(double x, double y)
{
    const auto o = [](double a, double b) {
        return "<Ordinate X=\"" + FormatGeneral(a) + "\" Y=\"" + FormatGeneral(b) + "\" DeltaGeopoint=\"0.1\"/>";
    };
    // Every ordinate carries DeltaGeopoint 0.1, which the parcel test reads back as the Mt column.
    std::string xml = "<EntitySpatial><SpatialElement>";
    int number = 0;
    // SuNmb is number++ % 4 + 1, so it runs 1, 2, 3, 4 and then wraps to 1, and the closing
    // ordinate carries the number of the first.
    for (const auto& [dx, dy] : {std::pair {0.0, 0.0}, {0.0, 10.0}, {10.0, 10.0}, {10.0, 0.0}, {0.0, 0.0}})
        xml += "<SpelementUnit SuNmb=\"" + std::to_string(number++ % 4 + 1) + "\">" + o(x + dx, y + dy) +
               "</SpelementUnit>";
    return xml + "</SpatialElement></EntitySpatial>";
}

// Writes a parcel numbered 66:01:0101001:n whose square starts at x = 1000 + 20n, so neighbouring
// 10-wide squares never touch. `attributes` goes into the opening tag and needs its own leading
// space; `inner` goes before the contour.
std::string Parcel(int n, const std::string& inner = "", const std::string& attributes = "")
{
    // A single sub-parcel, record 1, repeats the parcel's ring, so a parcel and its part share the
    // same four corners. For n = 2 the ring starts at x = 1040, which puts X = 1050 first on point
    // 3.
    return "<Parcel CadastralNumber=\"66:01:0101001:" + std::to_string(n) + "\"" + attributes + ">" + inner +
           Ring(1000 + 20 * n, 2000) + "<SubParcels><SubParcel NumberRecord=\"1\">" + Ring(1000 + 20 * n, 2000) +
           "</SubParcel></SubParcels></Parcel>";
}

// Wraps the parcels in a plan of one block, 66:01:0101001. `more` lands after Parcels inside that
// block. The header holds the organisation, `date` and number 99/2019/123, the inputs of
// DocumentText.
std::string Plan(const std::string& parcels, const std::string& date = "2019-04-15", const std::string& more = "")
{
    return "<KPT><CadastralBlocks><CadastralBlock CadastralNumber=\"66:01:0101001\"><Parcels>" + parcels +
           "</Parcels>" + more +
           "</CadastralBlock></CadastralBlocks><CertificationDoc><Organization>Управление</Organization><Date>" + date +
           "</Date><Number>99/2019/123</Number></CertificationDoc></KPT>";
}

class TransferTest : public TImportFixture {};

} // namespace

// DocumentText rewrites an ISO date as dd.mm.yyyy and leaves an already dotted date as it is. An
// empty date drops the " от" part, and a date it cannot read is passed through unchanged.
TEST(TransferText, DocumentNumbersAndCuts)
{
    const struct {
        const char* Date;
        const char* Text;
    } dates[] = {{"2019-04-15", "99/2019/123 от 15.04.2019"}, {"", "99/2019/123"}, {"2019-4", "99/2019/123 от 2019-4"},
                 {"15.04.2019", "99/2019/123 от 15.04.2019"}};
    for (const auto& d : dates) EXPECT_EQ(DocumentText("99/2019/123", d.Date), d.Text) << d.Date;

    const struct {
        const char* Text;
        std::optional<std::string> Number;
    } numbers[] = {{"1200.5", "1200.5"}, {" 12 ", "12"}, {"1e3", "1000"}, {"12,5", std::nullopt},
                   {"5) Into x", std::nullopt}, {"", std::nullopt}, {"0x10", std::nullopt}};
    for (const auto& n : numbers) EXPECT_EQ(NumberText(n.Text), n.Number) << n.Text;

    std::string cyrillic;
    for (int i = 0; i < 300; ++i) cyrillic += "ж";
    // CutChars counts characters, not bytes: 300 two-byte Cyrillic letters cut to 255 leave 255 ×
    // 2 = 510 bytes.
    EXPECT_EQ(CutChars(cyrillic, 255).size(), 510u);
    EXPECT_EQ(CutChars("abc", 255), "abc");
    // A cut of one character keeps the whole two-byte letter rather than splitting it.
    EXPECT_EQ(CutChars("жa", 1), "ж");
}

// Parcel 1 carries every attribute in a usable form along with a 300-character address. Parcel 2
// carries an area that is not a number and a date without a two-digit month.
TEST_F(TransferTest, RowsCarryTheAttributesAndFileNumbersStayNumbers)
{
    std::string address;
    for (int i = 0; i < 300; ++i) address += "д";
    ASSERT_TRUE(LoadXml(Plan(
        Parcel(1,
               "<Area><Area>1200.5</Area><Inaccuracy>12</Inaccuracy></Area><Location><Address><Note>обл. \"Тест\", " +
                   address + "</Note></Address></Location><CadastralCost Value=\"1e3\"/>",
               " DateCreated=\"2010-05-01\"") +
        Parcel(2, "<Area><Area>5) Into x</Area></Area>", " DateCreated=\"2010-5\""))));
    TImportOptions options = AllGroups();
    const TImportResult result = Transfer(options);
    ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
    EXPECT_EQ(result.Parcels, 2);
    // The indexes below follow this column order: 4 is the area, 6 the cost, 7 the registration
    // date and 10 Mt.
    const auto rows = Values("ГКН_Участки", {"Квартал", "Номер", "Тип", "Номер_контура", "Площадь", "Погрешность",
                                             "Стоимость", "Дата_постановки", "Документ", "Местоположение", "Mt"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "66:01:0101001");
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_EQ(rows[0][2], "ЗУ");
    EXPECT_EQ(rows[0][3], "1");
    EXPECT_EQ(rows[0][4], "1200.5");
    EXPECT_EQ(rows[0][5], "12");
    // The cost attribute "1e3" passes through NumberText and is written as 1000.
    EXPECT_EQ(rows[0][6], "1000");
    EXPECT_EQ(rows[0][7], "01.05.2010");
    EXPECT_EQ(rows[0][8], "99/2019/123 от 15.04.2019");
    // Only the start of the address is checked, because it must be cut to at most 255 characters.
    EXPECT_EQ(rows[0][9].rfind("обл. \"Тест\", ддд", 0), 0u);
    EXPECT_LE(os::CharCount(rows[0][9]), 255u);
    EXPECT_EQ(rows[0][10], "0.1");
    // Not a number: the area stays empty and the row is written; a short date is not rewritten.
    EXPECT_EQ(rows[1][4], "0");
    EXPECT_EQ(rows[1][7], "");
    EXPECT_EQ(Values("ГКН_Участки_части", {"Квартал", "Номер", "Тип"}),
              (std::vector<std::vector<std::string>> {{"66:01:0101001", "1/1", "ЧУ"}, {"66:01:0101001", "2/1", "ЧУ"}}));
    // Four corners of each parcel, shared by its part: registered once.
    EXPECT_EQ(Rows("ГКН_Участки_точки"), 8);
    // Each ring has five ordinates, but the fifth closes on the first and the part repeats the
    // parcel's ring, so 2 parcels × 4 corners = 8.
    EXPECT_EQ(result.Points, 8);
}

// ClearLayers runs on every pass so that rows from the previous date do not stay in the layers.
// The expected text comes from DocumentText itself, so each unusable date has to follow the same
// rule as in the unit test.
TEST_F(TransferTest, AHeaderWithoutAUsableDateStillGivesTheDocumentText)
{
    for (const char* date : {"", "2019", "20190415"}) {
        ClearLayers();
        ASSERT_TRUE(LoadXml(Plan(Parcel(1), date)));
        Transfer(AllGroups());
        ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
        const auto rows = Values("ГКН_Кварталы", {"Документ"});
        ASSERT_EQ(rows.size(), 0u);   // the quarter has no geometry here
        EXPECT_EQ(Values("ГКН_Участки", {"Документ"}).at(0).at(0), DocumentText("99/2019/123", date)) << date;
    }
}

// Five parcels give 5 parcel rows, 5 part rows and 5 × 4 = 20 points once the transfer ends.
TEST_F(TransferTest, NothingReachesTheFilesUntilTheImportEndsThenEveryLayerAtOnce)
{
    std::string parcels;
    for (int n = 1; n <= 5; ++n) parcels += Parcel(n);
    ASSERT_TRUE(LoadXml(Plan(parcels)));
    // Another application sees what is saved.
    const auto saved = [&](const std::string& table) {
        TMapInfo other(nullptr, App);
        other.OpenTable(Project + table + ".tab", 0, "Другая");
        return other.TableInfo(std::string("Другая"), 8).AsInteger;
    };
    std::vector<int> seen;
    // TImportTransfer is built directly rather than through Transfer, so that Progress can be
    // hooked before Run starts.
    TImportTransfer transfer(*MI, {*Document, *Format, Tree, Header}, AllGroups(), nullptr);
    // Every progress step samples the saved parcel count; each sample must be zero, and at least
    // five steps must occur.
    transfer.Progress = [&](const std::string&, int, int) { seen.push_back(saved("ГКН_Участки")); };
    transfer.Run();
    ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
    EXPECT_EQ(seen, std::vector<int>(seen.size(), 0));
    EXPECT_GE(seen.size(), 5u);
    EXPECT_EQ(saved("ГКН_Участки"), 5);
    EXPECT_EQ(saved("ГКН_Участки_части"), 5);
    EXPECT_EQ(saved("ГКН_Участки_точки"), 20);
    // TableInfo 9 is the flag that an unsaved delete sets in the next test, so every layer must
    // come out of the import with it cleared.
    for (const char* layer : kLayers) EXPECT_FALSE(MI->TableInfo(std::string(layer), 9).AsBoolean) << layer;
}

// A first import fills the layers; a delete from the parts layer is then left unsaved. The second
// transfer must refuse and name that layer, while MI itself stays successful.
TEST_F(TransferTest, LayersWithUnsavedEditsAreRefusedBeforeAnythingIsWritten)
{
    ASSERT_TRUE(LoadXml(Plan(Parcel(1))));
    Transfer(AllGroups());
    ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
    MI->Exec("Delete From ГКН_Участки_части");
    EXPECT_ERROR(Transfer(AllGroups()), "В слое ГКН_Участки_части есть несохраненные изменения");
    EXPECT_TRUE(MI->IsSuccess) << MI->ErrorStr;
    // The user's edit is still pending, and the other layers hold the first import alone.
    EXPECT_TRUE(MI->TableInfo(std::string("ГКН_Участки_части"), 9).AsBoolean);
    EXPECT_EQ(Rows("ГКН_Участки_части"), 0);
    EXPECT_EQ(Rows("ГКН_Участки"), 1);
    EXPECT_FALSE(MI->TableInfo(std::string("ГКН_Участки"), 9).AsBoolean);
}

TEST_F(TransferTest, SelectedParcelsOnlyAndAFailedContourStopsTheWholeImport)
{
    std::string broken = Parcel(2);
    // In parcel 2 the first "X=\"1050\"" belongs to point 3, (1050, 2010). Its 8 characters are
    // replaced so that this point, and only it, fails to parse.
    broken.replace(broken.find("X=\"1050\""), 8, "X=\"abc\"");
    ASSERT_TRUE(LoadXml(Plan(Parcel(1) + broken + Parcel(3))));
    TImportOptions options = AllGroups();
    // Clearing PartTable leaves the parts layer out, so the failure comes from the parcel contour
    // itself.
    options.PartTable.clear();
    EXPECT_ERROR(Transfer(options), "Ошибка в графическом объекте зумульного участка - 66:01:0101001:2\r\n"
                                    "контур 1, элемент 1, точка 3: Неверное значение X: \"abc\"\r\n"
                                    "Импорт отменен: слои и база данных проекта остались без изменений.");
    EXPECT_TRUE(MI->IsSuccess) << MI->ErrorStr;
    EXPECT_TRUE(Ui->Messages.empty());   // the host shows the one message
    // The first parcel and its points went with the rest.
    EXPECT_EQ(Rows("ГКН_Участки"), 0);
    EXPECT_EQ(Rows("ГКН_Участки_точки"), 0);
    EXPECT_FALSE(MI->TableInfo(std::string("ГКН_Участки"), 9).AsBoolean);

    ASSERT_TRUE(LoadXml(Plan(Parcel(1) + Parcel(2) + Parcel(3))));
    // Index 2 of the parcels section is parcel 3, the only row expected once OnlySelected is set.
    Tree.Sections[csParcels][2].Selected = true;
    options.OnlySelected = true;
    Transfer(options);
    EXPECT_EQ(Values("ГКН_Участки", {"Номер"}), (std::vector<std::vector<std::string>> {{"3"}}));
}

// The zone's ring is closed by four ordinates, while the coastline is an open line of two. Both
// land in ГКН_Зоны; the coastline has no description, so its name stays empty.
TEST_F(TransferTest, ZonesAndCoastlinesInOneTableBothStayWhenTablesAreEmptied)
{
    const std::string zone =
        R"(<zones_and_territories_record><b_object_zones_and_territories><b_object><reg_numb_border>66:01-6.1</reg_numb_border></b_object><description>Охранная зона</description></b_object_zones_and_territories>
        <b_contours_location><contours><contour><number_pp>1</number_pp><entity_spatial><spatials_elements><spatial_element><ordinates>
        <ordinate><x>10</x><y>10</y></ordinate><ordinate><x>10</x><y>20</y></ordinate><ordinate><x>20</x><y>20</y></ordinate><ordinate><x>10</x><y>10</y></ordinate>
        </ordinates></spatial_element></spatials_elements></entity_spatial></contour></contours></b_contours_location></zones_and_territories_record>)";
    const std::string coastline =
        R"(<coastline_record><b_object_zones_and_territories><b_object><reg_numb_border>66:01-7.1</reg_numb_border></b_object></b_object_zones_and_territories>
        <b_contours_location><contours><contour><number_pp>1</number_pp><entity_spatial><spatials_elements><spatial_element><ordinates>
        <ordinate><x>30</x><y>30</y></ordinate><ordinate><x>30</x><y>40</y></ordinate></ordinates></spatial_element></spatials_elements></entity_spatial></contour></contours></b_contours_location></coastline_record>)";
    ASSERT_TRUE(
        LoadXml("<extract_cadastral_plan_territory><cadastral_blocks><cadastral_block><cadastral_number>66:01:0101001</"
                "cadastral_number>"
                "<zones_and_territories_boundaries>" +
                zone + "</zones_and_territories_boundaries><coastline_boundaries>" + coastline +
                "</coastline_boundaries></cadastral_block></cadastral_blocks></extract_cadastral_plan_territory>"));
    ASSERT_EQ(Code, 601);
    ASSERT_EQ(Tree.Sections[csCoastlines].size(), 1u);
    TImportOptions options = AllGroups();
    // Delete empties the tables before writing, and both kinds must still survive in the one
    // table.
    options.Delete = true;
    Transfer(options);
    ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
    EXPECT_EQ(Values("ГКН_Зоны", {"Учетный_номер", "Номер_контура", "Наименование"}),
              (std::vector<std::vector<std::string>> {{"66:01-6.1", "1", "Охранная зона"}, {"66:01-7.1", "1", ""}}));
}

// The point name holds a quote and ", Obj = " text, which must reach Название literally. OrdY
// 1200.25 goes to Xгео and to the shape's first coordinate, and OrdX 500.5 goes to Yгео and the
// second coordinate.
TEST_F(TransferTest, ControlPointsTakeTheirTextAsTextAndYAsEasting)
{
    ASSERT_TRUE(
        LoadXml(Plan(Parcel(1), "2019-04-15",
                     R"(<OMSPoints><OMSPoint><PNmb>12</PNmb><PName>Сосна", Obj = "x</PName><PKlass>ОГС 4</PKlass>
                                <OrdX>500.5</OrdX><OrdY>1200.25</OrdY></OMSPoint></OMSPoints>)")));
    Transfer(AllGroups());
    ASSERT_TRUE(MI->IsSuccess) << MI->ErrorStr;
    EXPECT_EQ(
        Values("ГКН_Пункты_ОМС", {"Тип", "Номер", "Название", "Класс", "Xгео", "Yгео"}),
        (std::vector<std::vector<std::string>> {{"ГССН", "12", "Сосна\", Obj = \"x", "ОГС 4", "1200.25", "500.5"}}));
    const auto shapes = Shapes("ГКН_Пункты_ОМС");
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].Parts[0][0], (std::pair<double, double> {1200.25, 500.5}));
}

TEST_F(TransferTest, TheExtractBecomesASourceDocumentWithTheKeyOfItsRow)
{
    ASSERT_TRUE(LoadXml(Plan(Parcel(1))));
    {
        db::TDatabase prj(ConnectionString(Project, kPrjDatabase));
        prj.Execute("Insert Into Documents (NameDoc) Values ('прежний')");
        // A source-document row with Nn 7 already exists, so the extract must receive the next Nn,
        // 8.
        prj.Execute("Insert Into Basic_Documents (Nn, Document_ID) Values (7, 1)");
    }
    const TImportResult result = Transfer(AllGroups());
    ASSERT_TRUE(result.Registered);
    db::TDatabase prj(ConnectionString(Project, kPrjDatabase));
    const auto rows = QueryRows(
        prj, "Select d.Code_Document, d.NameDoc, d.Number, d.IssueOrgan, b.Nn, b.IsInputData From Documents d "
             "Inner Join Basic_Documents b On b.Document_ID = d.ID Where d.Number = '99/2019/123'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "558217000000");
    EXPECT_EQ(rows[0][1], "Кадастровый план территории");
    EXPECT_EQ(rows[0][3], "Управление");
    EXPECT_EQ(rows[0][4], "8");
    EXPECT_TRUE(Ui->Messages.empty());

    // What cannot be registered says why, and writes nothing.
    const fs::path elsewhere = Folder.Path() / "нет";
    const struct {
        std::string File;
        const char* Root;
        std::string Refusal;
    } refused[] = {
        {Project + "ГКН_Участки.tab", "SchemaParcels",
         "для документа с корневым элементом \"SchemaParcels\" вид исходного документа не определен."},
        {(elsewhere / "t.tab").string(), "KPT",
         "в папке \"" + elsewhere.string() + "\" таблицы импорта нет базы данных проекта \"Тех_план.mdb\"."},
        {"", "KPT", "таблица импорта не сохранена в файле."},
    };
    // The count is taken before the refusals so that the check after the loop proves none of them
    // inserted a document.
    const auto documents = prj.Scalar("Select Count(*) From Documents").AsInteger();
    for (const auto& r : refused) {
        // Each case fails on a different condition: a root with no kind of source document, a
        // folder without the project database, or a layer never saved to a file. Each returns Id 0
        // and a prefixed reason.
        const TRegistration registration = RegisterSourceDocument(r.File, r.Root, Header);
        EXPECT_EQ(registration.Id, 0) << r.Root;
        EXPECT_EQ(registration.Refusal, "Документ не добавлен в исходные документы: " + r.Refusal);
    }
    EXPECT_EQ(prj.Scalar("Select Count(*) From Documents").AsInteger(), documents);

    // Nothing to import into: the option is not forgotten silently either.
    TImportOptions none;
    const TImportResult nothing = Transfer(none);
    EXPECT_FALSE(nothing.Registered);
    EXPECT_EQ(nothing.NotRegistered,
              "Документ не добавлен в исходные документы: не выбрано ни одной таблицы для импорта.");
    ASSERT_EQ(Ui->Messages.size(), 1u);
    EXPECT_EQ(Ui->Messages[0].Text, nothing.NotRegistered);
    EXPECT_EQ(Ui->Messages[0].Caption, "Предупреждение");
}

} // namespace vardel::test
