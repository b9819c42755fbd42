// The object sections of the technical-plan package: every plan type in every kind of work it
// allows, written from a project filled as the editors fill it and validated against the
// published schema, with its coordinates compared to the map point for point; then the rules
// that decide what each kind of work writes.

#include "PackageProject.h"
#include "TestSupport.h"
#include "tpxml/u_xml_package.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vardel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A table of plan-type and work cases drives one parameterized test, and hand-written tests follow
// it. Each test builds a TPackageProject, adds objects, premises, parts or contours through its
// helpers, and may insert rows directly with F.Sql or MI->Exec. It then calls Export and inspects
// the result through Count, Value, Values, Ordinates and F.Errors. The project must be filled
// before Export, and anything changed between two Export calls on the same project shows up in the
// second.
constexpr const char* kHouse = "77:01:0001001:1001";
constexpr const char* kConstruction = "77:01:0001001:2002";

// One row of the matrix: the plan type and kind of work go to the TPackageProject constructor, and
// Fill adds the objects before the export is run.
struct TMatrixCase {
    const char* Name;
    int PlanType;
    int Work;
    // Runs on a freshly constructed project, so each case starts from only what its own callback
    // adds; the object's own work passed to Object may differ from the plan's.
    std::function<void(TPackageProject&)> Fill;
    const char* Expect;         // a path that must be present
    // When false, the written ordinates need only be a subset of the map points rather than equal
    // to them.
    bool AllPoints = true;      // every map point is written
};

// Puts a newline after every line, so {"a","b"} gives "a\nb\n" and an empty list gives "".
// Comparing the result with "" therefore prints every message in one failure.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// The plans with work 2 or 4 fill objects created with state 3 and a cadastral number, because
// those plans describe parts of objects that already exist.
const TMatrixCase kMatrix[] = {
    {"NewBuildingWithPremisesAndParts", 10, 0,
     [](TPackageProject& p) {
         const auto b = p.Object(10, 0);
         p.Premises(b, false, 1);
         p.Premises(b, true, 1);
         p.Part(b, 0, "1");
         p.Part(b, 0, "2", true);
     },
     "/TP/Building/Package/NewBuildings/NewBuilding/Flats/Flat/Assignation"},
    {"NewApartHouse", 10, 1,
     [](TPackageProject& p) {
         const auto b = p.Object(10, 0, "", "204003000000");
         // Places the object on the plan returned by ScannedPlan with number '1'; the case then
         // expects the NewApartHouse branch with its parking-space location.
         p.F.Sql("Insert Into OKSPositionInObject (Nn, OKS_ID, NumberOnPlan, Plan_ID) Values (1, :O, '1', :P)",
                 {{"O", db::TValue(b)}, {"P", db::TValue(p.ScannedPlan())}});
         p.Premises(b, false, 1);
         p.Premises(b, false, 0, "77:01:0001001:3003");
         p.Premises(b, true, 1);
     },
     "/TP/Building/Package/NewApartHouse/CarParkingSpaces/CarParkingSpace/SpecificLocation"},
    {"ExistingBuildingWithPremisesByState", 10, 3,
     [](TPackageProject& p) {
         const auto b = p.Object(10, 3, kHouse);
         p.Premises(b, false, 0, "77:01:0001001:3001");
         p.Premises(b, false, 1);
         p.Premises(b, false, 2, "77:01:0001001:3002");
         p.Premises(b, false, 3, "77:01:0001001:3003");
         p.Premises(b, true, 2, "77:01:0001001:3004");
         p.Part(b, 0, "1");
         p.Part(b, 1, "3");
     },
     "/TP/Building/Package/ExistBuilding/Flats/DefunctFlat"},
    {"BuildingPartsOnly", 10, 2,
     [](TPackageProject& p) {
         // The plan's work is 2, but the object itself is given state 3 with a cadastral number.
         const auto b = p.Object(10, 3, kHouse);
         p.Part(b, 0, "1");
         p.Part(b, 1, "2", true);
     },
     "/TP/Building/Package/SubBuildings/ExistSubBuilding", false},
    {"NewConstruction", 20, 0, [](TPackageProject& p) { p.Object(20, 0); },
     "/TP/Construction/Package/NewConstructions/NewConstruction/KeyParameters"},
    {"ExistingConstruction", 20, 3,
     [](TPackageProject& p) {
         const auto c = p.Object(20, 3, kConstruction);
         p.Part(c, 0, "1");
     },
     "/TP/Construction/Package/ExistConstruction/SubConstructions/NewSubConstruction/KeyParameterSubObject"},
    {"ConstructionPartsOnly", 20, 4,
     [](TPackageProject& p) {
         const auto c = p.Object(20, 3, kConstruction);
         p.Part(c, 1, "4");
     },
     "/TP/Construction/Package/SubConstructions/ExistSubConstruction", false},
    {"NewUncompleted", 30, 0, [](TPackageProject& p) { p.Object(30, 0); },
     "/TP/Uncompleted/Package/NewUncompleteds/NewUncompleted/DegreeReadiness"},
    {"ExistingUncompleted", 30, 3, [](TPackageProject& p) { p.Object(30, 3, kConstruction); },
     "/TP/Uncompleted/Package/ExistUncompleted"},
    {"NewPremises", 40, 0,
     [](TPackageProject& p) {
         const auto f = p.Object(40, 0);
         p.Part(f, 0, "1", true);
     },
     "/TP/Flat/Package/NewFlats/NewFlat/SubFlats/NewSubFlat/PositionInObject"},
    {"ExistingPremises", 40, 3, [](TPackageProject& p) { p.Object(40, 3, "77:01:0001001:3001"); },
     "/TP/Flat/Package/ExistFlat/PositionInObject"},
    {"PremisesPartsOnly", 40, 2,
     [](TPackageProject& p) {
         const auto f = p.Object(40, 3, "77:01:0001001:3001");
         p.Part(f, 0, "1", true);
         p.Part(f, 1, "2", true);
     },
     "/TP/Flat/Package/SubFlats/ExistSubFlat"},
    {"NewCarParkingSpace", 50, 0, [](TPackageProject& p) { p.Object(50, 0); },
     "/TP/CarParkingSpace/Package/NewCarParkingSpaces/NewCarParkingSpace/SpecificLocation/SpecificMarksLocation"},
    {"ExistingCarParkingSpace", 50, 3, [](TPackageProject& p) { p.Object(50, 3, "77:01:0001001:3005"); },
     "/TP/CarParkingSpace/Package/ExistCarParkingSpace/PositionInObject/Level/Position"},
    {"NewUnifiedComplex", 1, 0,
     [](TPackageProject& p) {
         // The complex object comes first and three entries follow, so EntryENK[3] in the expected
         // path is the object added on the last line.
         p.Object(1, 0);
         const auto b = p.Object(10, 0);
         p.Part(b, 0, "1");
         p.Object(20, 3, kConstruction);
         p.Object(30, 0);
     },
     "/TP/UnifiedRealEstateComplex/EntryUnifiedComplex/EntryENK[3]/Package/NewUncompleted"},
    {"ExistingUnifiedComplex", 1, 3,
     [](TPackageProject& p) {
         p.Object(1, 3, "77:01:0001001:5005");
         p.Object(10, 1, kHouse);
         p.Object(20, 3, kConstruction);
     },
     "/TP/UnifiedRealEstateComplex/UnifiedComplex/Package/ExistUnifiedComplex/CompositionENK", false},
    {"UnifiedComplexPartsOnly", 1, 2,
     [](TPackageProject& p) {
         p.Object(1, 3, "77:01:0001001:5005");
         const auto b = p.Object(10, 3, kHouse);
         p.Part(b, 0, "1");
         p.Part(b, 1, "2");
         const auto c = p.Object(20, 3, kConstruction);
         p.Part(c, 0, "1");
     },
     "/TP/UnifiedRealEstateComplex/UnifiedComplex/Package/SubUnifiedComplex/ExistSubUnifiedComplex/CadastralNumber",
     false},
};

class TConformanceTest : public ::testing::TestWithParam<TMatrixCase> {};

TEST_P(TConformanceTest, PackageValidatesAndKeepsTheMapPoints)
{
    // The case needs the shared schema file named here.
    VARDEL_REQUIRE_SHARED("schemas/TP_v07/TP_v07.xsd");
    const TMatrixCase& c = GetParam();
    TPackageProject p(c.PlanType, c.Work);
    c.Fill(p);
    // The result is kept and checked only after the error lists, so a failing export still reports
    // its messages.
    const bool ok = p.Export();
    EXPECT_EQ(Joined(p.F.Errors()), "");
    EXPECT_EQ(Joined(p.Complaints()), "");
    EXPECT_TRUE(ok);
    // The path is streamed into the failure message so a miss names which element was expected.
    EXPECT_EQ(p.Count(c.Expect), 1u) << c.Expect;
    // Ordinates and MapPoints are compared as whole containers; otherwise each written point is
    // looked up with count, and its first coordinate is printed when it is absent.
    if (c.AllPoints)
        EXPECT_EQ(p.Ordinates(), p.MapPoints);
    else
        for (const auto& point : p.Ordinates()) EXPECT_TRUE(p.MapPoints.count(point)) << point.first;
}

// Each instance is named by its Name field, so the names in kMatrix must stay unique and use only
// characters gtest accepts in test names.
INSTANTIATE_TEST_SUITE_P(EveryPlanTypeAndWork, TConformanceTest, ::testing::ValuesIn(kMatrix),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- what the kind of work writes -------------------------------------------------------------------

TEST(PackageRules, SeveralNewBuildingsAreAllWrittenEvenWhenTheFirstIsAnApartmentHouse)
{
    TPackageProject p(10, 0);
    // The same object-type string that selects NewApartHouse in the matrix is used here, but a
    // second new building follows it.
    const auto house = p.Object(10, 0, "", "204003000000");
    p.Premises(house, false, 1);
    p.Object(10, 0);
    p.Export();
    EXPECT_EQ(p.Count("/TP/Building/Package/NewBuildings/NewBuilding"), 2u);
    EXPECT_EQ(p.Count("//NewApartHouse"), 0u);
    // the house keeps its premises inside its own element
    EXPECT_EQ(p.Count("/TP/Building/Package/NewBuildings/NewBuilding[1]/Flats/Flat"), 1u);
    EXPECT_EQ(p.Ordinates(), p.MapPoints);
}

TEST(PackageRules, PremisesAreNamedByStateOnlyInChangePlans)
{
    // Runs the same premises once in a new-building plan (work 0) and once in a change plan (work
    // 3); the object's state and cadastral number follow the work.
    for (const int work : {0, 3}) {
        TPackageProject p(10, work);
        const auto b = p.Object(10, work == 0 ? 0 : 3, work == 0 ? "" : kHouse);
        p.Premises(b, false, 0, "77:01:0001001:3001");
        p.Premises(b, false, 1);
        p.Premises(b, false, 3, "77:01:0001001:3003");
        p.Export();
        const std::string flats = work == 0 ? "//NewBuilding/Flats/" : "//ExistBuilding/Flats/";
        // In the new-building plan all three premises are written as Flat whatever their state,
        // and only the two given a number carry CadastralNumber.
        if (work == 0) {
            EXPECT_EQ(p.Count(flats + "Flat"), 3u);
            EXPECT_EQ(p.Count(flats + "Flat[CadastralNumber]"), 2u);
        } else {
            EXPECT_EQ(p.Value(flats + "Flat/CadastralNumber"), "77:01:0001001:3001");
            EXPECT_EQ(p.Count(flats + "NewFlat/CadastralNumber"), 0u);
            EXPECT_EQ(p.Count(flats + "NewFlat/Assignation"), 1u);
            EXPECT_EQ(p.Value(flats + "DefunctFlat/CadastralNumber"), "77:01:0001001:3003");
            // A defunct premises carries only its cadastral number, so exactly one child element
            // is expected.
            EXPECT_EQ(p.Count(flats + "DefunctFlat/*"), 1u);
        }
    }
}

TEST(PackageRules, NewWorkWritesOnlyNewPartsAndNoPreviousNumbersInChange)
{
    TPackageProject p(10, 3);
    const auto b = p.Object(10, 3, kHouse);
    // A previous number is stored for the object so that its absence from the change plan's output
    // is meaningful.
    p.F.Sql("Insert Into OKSPrevNumbers (Nn, OKS_ID, Cadastral_Number) Values (1, :O, '77:01:0001001:7')",
            {{"O", db::TValue(b)}});
    p.Part(b, 0, "1");
    p.Part(b, 1, "2");
    p.Export();
    // The change plan writes the existing building by its cadastral number; the new part appears
    // as NewSubBuilding and the part with state 1 as ExistSubBuilding.
    EXPECT_EQ(p.Count("/TP/Building/Package/ExistBuilding[@CadastralNumber='77:01:0001001:1001']"), 1u);
    EXPECT_EQ(p.Count("//Method"), 0u);
    EXPECT_EQ(p.Count("//PrevCadastralNumbers"), 0u);
    EXPECT_EQ(p.Count("//SubBuildings/NewSubBuilding[@Definition='1']"), 1u);
    EXPECT_EQ(p.Count("//SubBuildings/ExistSubBuilding[@NumberRecord='2']"), 1u);

    // A plan with work 1 gets the same two parts, but only the part with state 0 is written, and
    // Method is present with the value "1".
    TPackageProject n(10, 1);
    const auto nb = n.Object(10, 0);
    n.Part(nb, 0, "1");
    n.Part(nb, 1, "2");
    n.Export();
    EXPECT_EQ(n.Count("//SubBuildings/NewSubBuilding"), 1u);
    EXPECT_EQ(n.Count("//SubBuildings/ExistSubBuilding"), 0u);
    EXPECT_EQ(n.Value("//NewBuilding/Method"), "1");
}

TEST(PackageRules, ChangePlanWithSeveralObjectsIsRefusedNotWrittenInvalid)
{
    TPackageProject p(10, 3);
    p.Object(10, 3, kHouse);
    p.Object(10, 3, "77:01:0001001:1002");
    // Two existing objects in a change plan make Export return false. The first error carries the
    // message, and no ExistBuilding is written.
    EXPECT_FALSE(p.Export());
    EXPECT_THAT(p.F.Errors().front(), HasSubstr("только один объект недвижимости"));
    EXPECT_EQ(p.Count("//ExistBuilding"), 0u);
}

TEST(PackageRules, PartsOnlyPlansThatTheLawDoesNotKnowAreRefused)
{
    struct TRefusal {
        int PlanType;
        std::string Message;
    };
    // The three plan types each run with work 2 and must produce the listed message among the
    // errors.
    for (const auto& r : {TRefusal {30, "Технический план образования частей j,]trnf незавершенного строительства не "
                                         "предусмотрен законодательством."},
                          TRefusal {50, "Технический план образования частей машино-мест не предусмотрен "
                                        "законодательством."},
                          TRefusal {40, "В техническом плане образования частей помещения должно быть внесено только "
                                        "одно помещение."}}) {
        TPackageProject p(r.PlanType, 2);
        p.Object(r.PlanType, 3, "77:01:0001001:3001");
        // Type 40 needs a second premises to be refused, because the PremisesPartsOnly matrix case
        // shows that one premises passes.
        if (r.PlanType == 40) p.Object(r.PlanType, 3, "77:01:0001001:3002");
        EXPECT_FALSE(p.Export());
        EXPECT_THAT(p.F.Errors(), ::testing::Contains(r.Message)) << r.PlanType;
        // The wildcards cover any plan root and any package child, so a refused plan may write no
        // object element at all.
        EXPECT_EQ(p.Count("/TP/*/Package/*"), 0u);
    }
}

TEST(PackageRules, DeletedContourOfANewObjectFailsTheCheck)
{
    TPackageProject p(10, 0);
    const auto b = p.Object(10, 0);
    // The contour is given the deleted state on an object that is new, so the check fails and no
    // old ordinates are written.
    p.Contour(b, "ЗД", "удал", 2210000, 460000);
    EXPECT_FALSE(p.Export());
    EXPECT_EQ(p.Count("//OldOrdinate"), 0u);
    EXPECT_FALSE(p.F.Errors().empty());
}

TEST(PackageRules, ComplexListsEntriesByStateAndWritesEntryPackagesByTheirOwnWork)
{
    TPackageProject p(1, 0);
    p.Object(1, 0);
    const auto building = p.Object(10, 0);
    p.Object(20, 1, kConstruction);
    p.Object(30, 2, "77:01:0001001:9");
    const auto existing = p.Object(20, 3, "77:01:0001001:2003");
    p.Part(existing, 1, "5");
    p.Premises(building, false, 1);
    p.Export();
    // Only the objects listed as inserted entries appear here, in the order they were added. The
    // existing-entry list below holds the two objects added with cadastral numbers, yet only two
    // EntryENK packages are written.
    EXPECT_THAT(p.Values("//CompositionENK/InsertEntryObjects/InsertEntryObject/*/ObjectType"),
                ElementsAre("002001002000", "002001004000", "002001004000"));
    EXPECT_THAT(p.Values("//ExistEntryObject/CadastralNumber"), ElementsAre(kConstruction, "77:01:0001001:2003"));
    EXPECT_EQ(p.Count("//EntryUnifiedComplex/EntryENK"), 2u);
    EXPECT_EQ(p.Count("//EntryENK[1]/Package/NewBuilding/Flats/Flat"), 1u);
    // the changed construction keeps its existing part: it is written by its own state, not by the plan's
    EXPECT_EQ(p.Count("//EntryENK[2]/Package/ExistConstruction/SubConstructions/ExistSubConstruction"), 1u);
    // The XPath union counts nodes from both branches, so exactly one of the contour list and
    // EntitySpatial must be present.
    EXPECT_EQ(p.Count("//EntryENK[2]/Package/ExistConstruction/Contours/ExistContour | "
                      "//EntryENK[2]/Package/ExistConstruction/EntitySpatial"),
              1u);
    // every entry has its schemes, numbered on from the complex's
    EXPECT_EQ(p.Value("//EntryENK[2]/DiagramContour/@Name"), "AppliedFiles\\DiagramContour_2.PDF");
}

TEST(PackageRules, TheDialogsObjectFilterIsKeptAfterTheIncludedObjects)
{
    TPackageProject p(1, 0);
    p.Object(1, 0);
    p.Object(10, 0);
    p.Object(20, 3, kConstruction);
    // Drives the export's internals directly: OpenData runs first, and imgPath is set before
    // WriteUnifiedComplex is called.
    tpxml::TTPExport& ex = *p.F.Export;
    ex.OpenData();
    // Appending an empty path element leaves a trailing separator on the folder.
    ex.imgPath = (p.F.Folder.Path() / "files" / "").string();
    // Leaves out the complex's own object, so the call sees only the two included objects, as a
    // dialog filter would.
    ex.qOks.SetFilter("OKS_Type=10 or OKS_Type=20");
    xml::TDocument doc;
    doc.LoadXml("<UnifiedRealEstateComplex/>");
    tpxml::WriteUnifiedComplex(ex, doc.Root());
    EXPECT_EQ(doc.SelectNodes("/UnifiedRealEstateComplex/EntryUnifiedComplex/EntryENK").size(), 2u);
    // The filter and its record count after the call must be the same as before it, so the entry
    // writer does not leave its own filter in place.
    EXPECT_EQ(ex.qOks.Filter(), "OKS_Type=10 or OKS_Type=20");
    EXPECT_EQ(ex.qOks.RecordCount(), 2);
}

TEST(PackageRules, ApartmentHouseWithPremisesCannotBeAnEntryOfAComplex)
{
    TPackageProject p(1, 0);
    p.Object(1, 0);
    const auto house = p.Object(10, 0, "", "204003000000");
    p.Premises(house, false, 1);
    // The premises make the apartment house unacceptable as a complex entry, so the export is
    // refused and no Flats are written inside any EntryENK.
    EXPECT_FALSE(p.Export());
    EXPECT_THAT(p.F.Errors().front(), HasSubstr("Многоквартирный дом с помещениями"));
    EXPECT_EQ(p.Count("//EntryENK//Flats"), 0u);
}

TEST(PackageRules, ComplexPlanNeedsExactlyOneComplex)
{
    TPackageProject p(1, 0);
    // A complex plan without any object of the complex type is refused, and nothing is written
    // under NewUnifiedComplex.
    p.Object(10, 0);
    EXPECT_FALSE(p.Export());
    EXPECT_THAT(p.F.Errors(),
                ::testing::Contains("В техническом плане единого недвижимого комплекса должен быть внесен один ОН с "
                                    "типом ЕНК."));
    EXPECT_EQ(p.Count("//NewUnifiedComplex"), 0u);
}

TEST(PackageRules, InnerParkingSpaceMarksAreFoundUnderTheOwnerNumberOfTheMapTables)
{
    TPackageProject p(10, 0);
    p.Object(10, 0);
    const auto b = p.Object(10, 0);   // the second object: its premises are numbered from 2001
    p.Premises(b, true, 1);
    // The errors are printed if the export fails, so a missing mark shows its message.
    EXPECT_TRUE(p.Export()) << Joined(p.F.Errors());
    EXPECT_EQ(p.Count("//CarParkingSpaces/CarParkingSpace/SpecificLocation/SpecificMarksLocation/SpecificMarks/"
                      "SpecificMark"),
              2u);
}

TEST(PackageRules, AnInnerParkingSpaceWhoseMarksAreMissingFailsTheExport)
{
    TPackageProject p(10, 0);
    const auto b = p.Object(10, 0);
    const auto space = p.Premises(b, true, 1);
    // Removes the mark rows from the map table before exporting, and the next line confirms the
    // delete ran.
    p.F.MI->Exec("Delete From ОКС Where Тип_ОН = \"МЕТ\"");
    ASSERT_TRUE(p.F.MI->IsSuccess) << p.F.MI->ErrorStr;
    EXPECT_FALSE(p.Export());
    // The map number is the object key times 1000 plus the premises key. For example, object 2
    // with space 5 is looked up as 2005.
    EXPECT_THAT(p.F.Errors(), ::testing::Contains("Не найдены на карте специальные метки машино-места № 1 (Тип_ОН "
                                                  "\"МЕТ\", Номер_ОН = " +
                                                  std::to_string(b * 1000 + space) + ")."));
}

TEST(PackageRules, AParkingSpaceKeyPast999IsRefusedNamingTheSpaceAndItsObject)
{
    TPackageProject p(10, 0);
    const auto b = p.Object(10, 0);
    // a key past 999 would take a number of the next object's premises
    p.F.Sql("Insert Into Flats (ID, OKS_ID, Flat_Type) Values (1000, :O, 5)", {{"O", db::TValue(b)}});
    const auto space = p.Premises(b, true, 1);
    // The row with key 1000 is inserted first so that the next premises gets a larger key; the
    // assertion stops the test if it does not.
    ASSERT_GT(space, 1000);
    EXPECT_FALSE(p.Export());
    EXPECT_THAT(p.F.Errors(),
                ::testing::Contains(HasSubstr("Местоположение машино-места № 1 не записано.\r\nПомещение "
                                              "(машино-место) с ключом " +
                                              std::to_string(space) + " объекта недвижимости с ключом " +
                                              std::to_string(b) + " нельзя обозначить на карте")));
    EXPECT_EQ(p.Count("//CarParkingSpace/SpecificLocation"), 0u);
}

TEST(PackageRules, RegionsAreListedOnlyWhenTheContoursLieInSeveral)
{
    TPackageProject p(20, 0);
    const auto c = p.Object(20, 0);
    // One object with a contour added and no region set yields no CadastralRegions on the first
    // export.
    p.Contour(c, "СОР", "обр", 2210000, 460000);
    p.Export();
    EXPECT_EQ(p.Count("//CadastralRegions"), 0u);

    // The second export on the same project sees both updates, giving K1 region 02 and K2 region
    // 01.
    p.F.MI->Exec("Update ОКС Set Регион = \"02\" Where ID_контура = \"K1\"");
    p.F.MI->Exec("Update ОКС Set Регион = \"01\" Where ID_контура = \"K2\"");
    ASSERT_TRUE(p.F.MI->IsSuccess) << p.F.MI->ErrorStr;
    EXPECT_TRUE(p.Export()) << Joined(p.F.Errors());
    // The regions are expected as 01 then 02, although K1 carries 02.
    EXPECT_THAT(p.Values("//NewConstruction/CadastralRegions/CadastralRegion"), ElementsAre("01", "02"));
    EXPECT_EQ(p.Count("//NewConstruction/Contours/NewContour"), 2u);
}

} // namespace
} // namespace vardel::test
