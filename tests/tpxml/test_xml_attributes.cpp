// The attribute groups objects, premises and parts are assembled from: rounding, addresses by
// kind, walls, purposes, positions on plans and the checks that keep the package valid.

#include "TPFixture.h"
#include "TestSupport.h"
#include "platform/xml/Document.h"
#include "tpxml/u_xml_attributes.h"
#include "tpxml/u_xml_codelists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace vardel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each case pairs a value and a decimal count with the text RoundText must return. 12.25 and
// -12.25 at one decimal give "12.3" and "-12.3", so halves move away from zero. 12.2495 gives
// "12.2", so the value is rounded once and not first to 12.25. -0.04 gives "0.0" with no minus
// sign, 9.96 and 99.95 carry into a new digit, and 0.1 + 0.2 still gives "0.3" although the double
// sum is not exactly 0.3.
TEST(RoundText, RoundsTheDecimalValueHalfAwayFromZero)
{
    struct TCase {
        double Value;
        int Decimals;
        const char* Expected;
    };
    const TCase cases[] = {
        {12.25, 1, "12.3"},   {12.2495, 1, "12.2"}, {12.35, 1, "12.4"},   {0.05, 1, "0.1"},
        {-12.25, 1, "-12.3"}, {-0.04, 1, "0.0"},    {9.96, 1, "10.0"},    {120, 1, "120.0"},
        {1000.004, 2, "1000.00"}, {2000.005, 2, "2000.01"}, {0.1 + 0.2, 1, "0.3"}, {99.95, 1, "100.0"},
    };
    // The streamed value names the failing case in the test output.
    for (const auto& c : cases) EXPECT_EQ(tpxml::RoundText(c.Value, c.Decimals), c.Expected) << c.Value;
}

// Each test gets a document whose root is an empty Object element held in Node, and the writers
// under test append children to it. F is the project fixture through which rows are inserted and
// errors and messages are read back.
class TGroupTest : public ::testing::Test {
protected:
    TTPFixture F {10, 0};
    xml::TDocument Doc;
    xml::TNode Node;

    TGroupTest()
    {
        Doc.LoadXml("<Object/>");
        Node = Doc.Root();
        // The export data is opened in the constructor, so every test body starts with it open.
        F.Export->OpenData();
    }

    // Returns the highest ID in the table, which the tests use as the ID of the row just inserted.
    // With a multi-row insert, subtracting from it assumes IDs are consecutive.
    std::int64_t LastId(const std::string& table)
    {
        return F.PrjDb->Scalar("Select Max(ID) From " + table).AsInteger();
    }

    // Collects the text of every node the XPath selects, in document order, so whole sequences can
    // be matched with ElementsAre.
    std::vector<std::string> Values(const std::string& xpath)
    {
        std::vector<std::string> values;
        for (const auto& node : Doc.SelectNodes(xpath)) values.push_back(node.Text());
        return values;
    }

    // Only Node's direct children are listed; grandchildren are not.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (auto child = Node.FirstChild(); child; child = child.NextSibling()) names.push_back(child.Name());
        return names;
    }
};

// The same location is written once for each of five address kinds. Exactly one NumberRoom and one
// WaterObjectName appear across the five Address elements, so only some kinds carry these
// elements.
TEST_F(TGroupTest, AddressCarriesRoomAndWaterBodyOnlyWhereTheSchemaHasThem)
{
    F.Sql("Insert Into Locations (Is_Address, RussianFederation, Region, City_Name, City_Type, NumberRoom) "
          "Values (1, 'Российская Федерация', '77', 'Москва', 'г', '5')");
    const auto location = LastId("Locations");
    using tpxml::TAddressKind;
    for (const auto kind : {TAddressKind::akPremises, TAddressKind::akCarParkingSpace, TAddressKind::akConstruction,
                            TAddressKind::akUnifiedComplex, TAddressKind::akBuilding})
        tpxml::WriteAddress(*F.Export, Node, location, "помещения", kind, "река Москва", true);
    EXPECT_THAT(Values("/Object/Address/NumberRoom"), ElementsAre("5"));
    EXPECT_THAT(Values("/Object/Address/WaterObjectName"), ElementsAre("река Москва"));
    // The first Address, written for akPremises, has four children ending with the room "5", so
    // the room belongs to the premises kind.
    EXPECT_THAT(Values("/Object/Address[1]/*"), ElementsAre("Российская Федерация", "77", "", "5"));
    // The attribute value matches Is_Address = 1 in the inserted row.
    EXPECT_EQ(Doc.Root().FirstChild().Attribute("AddressOrLocation"), "1");
    EXPECT_THAT(F.Errors(), IsEmpty());
}

// Location ID 0 has no row, so the writer reports the missing address with the given label inside
// the message. It also reports the missing country, clears CheckOK and still writes an Address
// that contains a Region element.
TEST_F(TGroupTest, MissingAddressIsReportedWithItsLabelAndWrittenEmpty)
{
    tpxml::WriteAddress(*F.Export, Node, 0, "здания", tpxml::TAddressKind::akBuilding, "", true);
    EXPECT_THAT(F.Errors(), ElementsAre("Адрес (описание местоположения) здания не указан.",
                                        "Не указана \"Российская Федерация\" в адресе ОКСа."));
    EXPECT_FALSE(F.Export->CheckOK);
    EXPECT_EQ(Doc.SelectNodes("/Object/Address/Region").size(), 1u);
}

// Two rows use the code '061001999000' with a DifferentWall text. All three Material elements come
// first, and a single DifferentWall follows with the text of the first such row, "Саман"; "Камыш"
// is not written.
TEST_F(TGroupTest, DifferentWallComesOnceAfterEveryMaterial)
{
    F.Sql("Insert Into OKSWalls (OKS_ID, Wall, DifferentWall) Values (7, '061001999000', 'Саман'), "
          "(7, '061001001000', ''), (7, '061001999000', 'Камыш')");
    tpxml::WriteElementsConstruct(*F.Export, Node, 7, true);
    // The materials are children of the one wrapper the writer adds to Node, so Names(), which
    // reads only Node's children, cannot be used here.
    xml::TNode elements = Node.FirstChild();
    std::vector<std::string> names;
    for (auto child = elements.FirstChild(); child; child = child.NextSibling()) names.push_back(child.Name());
    EXPECT_THAT(names, ElementsAre("Material", "Material", "Material", "DifferentWall"));
    EXPECT_THAT(Values("//DifferentWall"), ElementsAre("Саман"));
}

// Each case stores a flat purpose, type and assets value and checks the children of Assignation in
// order. For purpose 206002000000, the type 205001000005 is written as 205001000000 followed by a
// separate "05", while 205001000000 is written alone. For purpose 206001000000, no type is written
// and "true" follows for assets 1 and 2.
TEST_F(TGroupTest, PurposeOfPremisesByKind)
{
    struct TCase {
        const char* Flat;
        const char* Type;
        int Assets;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {"206002000000", "205001000005", 0, {"206002000000", "205001000000", "05"}},
        {"206002000000", "205001000000", 0, {"206002000000", "205001000000"}},
        {"206001000000", "205001000005", 2, {"206001000000", "true"}},
        {"206001000000", "", 1, {"206001000000", "true"}},
    };
    for (const auto& c : cases) {
        // Clearing OKS first leaves a single row, so the unfiltered select below reads only this
        // case's row.
        F.Sql("Delete From OKS");
        F.Sql("Insert Into OKS (OKS_Type, Ass_Flat, Ass_FlatType, Ass_FlatAssets) Values (40, :F, :T, :A)",
              {{"F", db::TValue(std::string(c.Flat))},
               {"T", db::TValue(std::string(c.Type))},
               {"A", db::TValue(std::int64_t(c.Assets))}});
        db::TDataset row(*F.PrjDb, "Select * From OKS");
        // A fresh document per case keeps earlier output out of the selection.
        xml::TDocument doc;
        doc.LoadXml("<Flat/>");
        tpxml::WriteAssignationFlat(*F.Export, doc.Root(), row, true);
        std::vector<std::string> values;
        for (const auto& node : doc.SelectNodes("/Flat/Assignation/*")) values.push_back(node.Text());
        EXPECT_EQ(values, c.Expected) << c.Flat << " " << c.Type;
        if (c.Assets == 2) {
            // TotalAssets appears only in the document and not among the Assignation children
            // checked above.
            EXPECT_EQ(doc.SelectNodes("//TotalAssets").size(), 1u);
        }
    }
}

// Object 3 (12.2495, inaccuracy 0.25) is written as "12.2" and "0.3". Object 4 has no inaccuracy,
// so it adds only "12.3".
TEST_F(TGroupTest, AreaRoundsTheStoredValueOnceAndReportsMissingArea)
{
    F.Sql("Insert Into OKSKeyParameters (OKS_ID, KeyType, KeyValue, KeyInaccuracy) Values (3, '05', 12.2495, 0.25)");
    F.Sql("Insert Into OKSKeyParameters (OKS_ID, KeyType, KeyValue) Values (4, '05', 12.25)");
    tpxml::WriteObjectArea(*F.Export, Node, 3, true);
    tpxml::WriteObjectArea(*F.Export, Node, 4, true);
    EXPECT_THAT(Values("/Object/Area/*"), ElementsAre("12.2", "0.3", "12.3"));
    EXPECT_THAT(F.Errors(), IsEmpty());
    // Object 5 has no key parameters. With the last flag false, nothing is written and no error is
    // added. With the flag true, two errors follow, the second quoting the missing value as empty
    // text.
    tpxml::WriteObjectArea(*F.Export, Node, 5, false);
    EXPECT_EQ(Doc.SelectNodes("/Object/Area").size(), 2u);
    tpxml::WriteObjectArea(*F.Export, Node, 5, true);
    EXPECT_THAT(F.Errors(), ElementsAre("Площадь не указана.", "Неправильное значение площади: \"\"."));
}

TEST_F(TGroupTest, BlocksOfAnUnknownQuarterAreAcceptedOnlyWhereTheSchemaAllowsThem)
{
    // The block '0:0:0' sits beside an ordinary block of the same object.
    F.Sql("Insert Into OKSBlocks (Nn, OKS_ID, Cadastral_Block) Values (1, 9, '0:0:0'), (2, 9, '77:01:0001001')");
    // The two calls differ in their first and last flags. Only the second call reports '0:0:0', so
    // one of those flags decides whether the unknown-quarter block is accepted.
    tpxml::WriteCadastralBlocks(*F.Export, Node, 9, true, true, true);
    EXPECT_THAT(F.Errors(), IsEmpty());
    tpxml::WriteCadastralBlocks(*F.Export, Node, 9, false, true, false);
    EXPECT_THAT(F.Errors(), ElementsAre("Неправильный кадастровый квартал: \"0:0:0\"."));
    // Across both calls, Node receives exactly these two children, in this order.
    EXPECT_THAT(Names(), ElementsAre("CadastralBlocks", "CadastralBlock"));
    // no block at all: an information box, and the plan fails
    tpxml::WriteCadastralBlocks(*F.Export, Node, 10, true, true, false);
    EXPECT_EQ(F.Ui->Messages.back().Caption, "Информация");
    EXPECT_FALSE(F.Export->CheckOK);
}

TEST_F(TGroupTest, PositionWithoutLevelsHoldsThePositionDirectly)
{
    // The plan has no Level_Number, so it has no level to group by.
    F.Sql("Insert Into Plans (Description, Kind) Values ('План', 1)");
    const auto plan = LastId("Plans");
    F.Sql("Insert Into OKSPositionInObject (Nn, OKS_ID, NumberOnPlan, Plan_ID) Values (1, 2, '14', :P)",
          {{"P", db::TValue(plan)}});
    // The last argument is false here and true for the parking case in the next test.
    tpxml::WritePositionInObject(*F.Export, Node, tpxml::TPositionOwner::poObject, 2, true, false);
    EXPECT_EQ(Doc.SelectNodes("/Object/PositionInObject/Position[@NumberOnPlan='14']").size(), 1u);
    EXPECT_EQ(Doc.SelectNodes("//Levels").size(), 0u);
    // the plan has no file: no empty Plans wrapper
    EXPECT_EQ(Doc.SelectNodes("//Plans").size(), 0u);
}

TEST_F(TGroupTest, PositionOnSeveralLevelsAndForAParkingSpace)
{
    F.Sql("Insert Into Plans (Description, Kind, Level_Number, Level_Kind) Values ('План', 1, '1', '01'), "
          "('План', 1, '2', '01')");
    // LastId gives the second plan, and plan - 1 the first, assuming consecutive IDs.
    const auto plan = LastId("Plans");
    F.Sql("Insert Into FlatsPositionInObject (Nn, Flat_ID, NumberOnPlan, Plan_ID) Values (1, 3, '1', :A), "
          "(2, 3, '2', :B)",
          {{"A", db::TValue(plan - 1)}, {"B", db::TValue(plan)}});
    tpxml::WritePositionInObject(*F.Export, Node, tpxml::TPositionOwner::poPremises, 3, true, false);
    // With levels present, positions are grouped under Levels/Level, whose Number and Type come
    // from Level_Number and Level_Kind.
    EXPECT_EQ(Doc.SelectNodes("/Object/PositionInObject/Levels/Level[@Number='2'][@Type='01']/Position").size(), 1u);
    xml::TDocument parking;
    parking.LoadXml("<Space/>");
    // With the last argument true, a single Level sits directly under PositionInObject with no
    // Levels wrapper. It is the level of the first position ("1"), and the second level is not
    // written.
    tpxml::WritePositionInObject(*F.Export, parking.Root(), tpxml::TPositionOwner::poPremises, 3, true, true);
    EXPECT_EQ(parking.SelectNodes("/Space/PositionInObject/Level").size(), 1u);
    EXPECT_EQ(parking.SelectNodes("/Space/PositionInObject/Level[@Number='1']/Position").size(), 1u);
}

TEST_F(TGroupTest, ScannedPlanIsCopiedIntoThePackageOnce)
{
    // Images go straight into the pkg folder, since the images subfolder name is set empty and the
    // read below looks in pkg itself.
    F.Export->imgPath = (F.Folder.Path() / "pkg" / "").string();
    F.Export->TP_IMAGES_DIR = "";
    WriteText(std::filesystem::path(F.Prj) / "этаж1.jpg", "jpeg");
    F.Sql("Insert Into Plans (Description, Kind, Level_Number, Level_Kind) Values ('План', 1, '1', '01')");
    const auto plan = LastId("Plans");
    F.Sql("Insert Into PlansAppliedFiles (Plan_ID, Nn, FileName, Scale) Values (:P, 1, 'этаж1.jpg', 200), "
          "(:P, 2, 'нет.jpg', 100)",
          {{"P", db::TValue(plan)}});
    F.Sql("Insert Into OKSPositionInObject (Nn, OKS_ID, NumberOnPlan, Plan_ID) Values (1, 2, '1', :P), "
          "(2, 2, '2', :P)",
          {{"P", db::TValue(plan)}});
    // The two positions on one plan give two Plan elements. Each has the file name, the scale
    // "1:200" built from Scale 200, and the level number and type. The file is still copied once
    // and listed once in SignFiles.
    tpxml::WriteObjectPlans(*F.Export, Node, 2, true);
    EXPECT_EQ(Doc.SelectNodes("/Object/Plans/Plan[@Name='этаж1.jpg'][@Scale='1:200'][@Number='1'][@Type='01']").size(),
              2u);
    EXPECT_EQ(F.Export->SignFiles.size(), 1u);
    EXPECT_EQ(ReadText(F.Folder.Path() / "pkg" / "этаж1.jpg"), "jpeg");
    // the missing file is only reported
    EXPECT_EQ(F.Ui->Messages.front().Caption, "Информация");
    EXPECT_TRUE(F.Export->CheckOK);
}

TEST_F(TGroupTest, DepthHeightAndCompositeConstruction)
{
    // The row is a construction (type 20) with H1 set and H2 empty.
    F.Sql("Insert Into OKS (OKS_Type, H1, H2) Values (20, '12.5', '')");
    db::TDataset row(*F.PrjDb, "Select * From OKS");
    tpxml::WriteMaximumDepthHeight(*F.Export, Node, row);
    // Both height elements are written, the empty one as empty text, and one error reports the
    // missing height.
    EXPECT_THAT(Values("/Object/MaximumDepthHeight/*"), ElementsAre("12.5", ""));
    EXPECT_THAT(F.Errors(), ElementsAre("Предельная высота здания не указана."));

    // the object kinds are those of the project's code list (10 building, 20 construction)
    F.Sql("Insert Into CompositeConstruction (Nn, OKS_ID, ObjectType, ObjectName) Values (1, 5, 10, 'Корпус'), "
          "(2, 5, 20, 'Труба'), (3, 5, 30, 'Котлован')");
    // LastId is row 3's ID, so second is row 2 ("Труба") and second - 1 is row 1 ("Корпус").
    const auto second = LastId("CompositeConstruction") - 1;
    F.Sql("Insert Into CompositeConstruction_KeyParameters (Cc_ID, KeyType, KeyValue, KeyInaccuracy) "
          "Values (:A, '05', 100.25, 0.05), (:B, '01', 10, 0), (:B, '06', 30.04, 0)",
          {{"A", db::TValue(second - 1)}, {"B", db::TValue(second)}});
    tpxml::WriteCompositeConstruction(*F.Export, Node, 5);
    // The third value is the Area element's text, its children "100.3" and "0.1" joined. These
    // come from 100.25 and 0.05 rounded to one decimal.
    EXPECT_THAT(Values("//IncludedObject[1]/*"), ElementsAre("002001002000", "Корпус", "100.30.1"));
    EXPECT_THAT(Values("//IncludedObject[1]/Area/*"), ElementsAre("100.3", "0.1"));
    // 30.04 is written as "30.0". Both of this object's parameters have KeyInaccuracy 0, and
    // neither gets an Inaccuracy attribute.
    EXPECT_EQ(Doc.SelectNodes("//IncludedObject[2]/KeyParameters/KeyParameter[@Value='30.0'][@Type='06']").size(), 1u);
    EXPECT_EQ(Doc.SelectNodes("//IncludedObject[2]/KeyParameters/KeyParameter[@Inaccuracy]").size(), 0u);
    // an unfinished object cannot be part of a composite construction
    EXPECT_THAT(F.Errors().back(), ::testing::HasSubstr("002001005000"));
}

// Codes are checked against the lists of the TP_v07 schema. Errors from the three writers
// accumulate in call order, each naming the value, what it describes and the list it is missing
// from, and they clear CheckOK.
TEST_F(TGroupTest, CodesOutsideTheSchemaListsFailTheCheck)
{
    VARDEL_REQUIRE_SHARED("schemas/TP_v07/TP_v07.xsd");
    F.Sql("Insert Into OKSWalls (OKS_ID, Wall) Values (7, '061001001000'), (7, '061999')");
    F.Sql("Insert Into OKSKeyParameters (OKS_ID, KeyType, KeyValue) Values (7, '99', 5)");
    F.Sql("Insert Into Locations (RussianFederation, Region) Values ('Российская Федерация', '00')");
    tpxml::WriteElementsConstruct(*F.Export, Node, 7, true);
    tpxml::WriteKeyParameters(*F.Export, Node, 7, true, true);
    tpxml::WriteAddress(*F.Export, Node, LastId("Locations"), "здания", tpxml::TAddressKind::akBuilding, "", true);
    EXPECT_THAT(F.Errors(), ElementsAre("Значение \"061999\" (материал стен) отсутствует в классификаторе dWall.",
                                        "Значение \"99\" (тип основной характеристики) отсутствует в классификаторе "
                                        "dTypeParameter.",
                                        "Значение \"00\" (код субъекта в адресе) отсутствует в классификаторе "
                                        "dRegionsRF."));
    EXPECT_FALSE(F.Export->CheckOK);
    // A code present in the list is accepted.
    EXPECT_TRUE(tpxml::InCodeList(F.App, "dWall", "061001001000"));
    // a list the schema folder does not have admits everything
    EXPECT_TRUE(tpxml::InCodeList(F.App, "dNoSuchList", "x"));
}

} // namespace
} // namespace vardel::test
