// The rows the object editor writes itself: numbers from the clipboard, heritage rows, the copy of a
// premises and the image files opened for viewing.
#include "InfoFixture.h"
#include "TestSupport.h"

#include "objects/u_oksrows.h"
#include "platform/db/Dataset.h"
#include "platform/os/FileOps.h"
#include "platform/os/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// ParcelNumbersIn returns the numbers it finds in free text, each once and in the order first met.
// The "no number" case expects nothing from a token whose third group has two digits and from one
// whose first group has one digit, so not every colon-joined run of digits counts.
TEST(ObjectNumbers, ParcelNumbersInAText)
{
    const struct {
        const char* What;
        const char* Text;
        std::vector<std::string> Numbers;
    } cases[] = {
        {"empty", "", {}},
        {"no number", "участок 77:01:12:5 и 7:01:0001001:1", {}},
        {"one in words", "ЗУ 77:01:0001001:15, площадь 600", {"77:01:0001001:15"}},
        {"duplicates dropped, order kept",
         "77:01:0001001:16\r\n77:01:0001001:15\t77:01:0001001:16;77:01:0001001:15",
         {"77:01:0001001:16", "77:01:0001001:15"}},
        {"seven digits of the block and a long number", "50:21:0110105:1234", {"50:21:0110105:1234"}},
        {"glued to other text", "кн:77:01:0001001:15кв", {"77:01:0001001:15"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Comparing whole vectors checks order and the absence of repeats, not just membership. In
        // the duplicates case, four numbers split by CR LF, tab and semicolon give two, with 16
        // before 15 as written.
        EXPECT_EQ(ParcelNumbersIn(c.Text), c.Numbers);
    }
}

// Each test gets its own TInfoFixture. Column reads the first field of every row a query returns,
// as text and in the query's order, so results can be compared with plain string lists.
class TObjectRowsTest : public ::testing::Test {
protected:
    TInfoFixture F;

    std::vector<std::string> Column(const std::string& sql, const db::TParams& params = {})
    {
        std::vector<std::string> values;
        for (db::TDataset rows(*F.PrjDb, sql, params); !rows.Eof(); rows.Next()) values.push_back(rows.Field(0).AsString());
        return values;
    }
};

// AppendNumbers returns how many rows it added. Numbers already in this object's list are skipped,
// and Nn continues after the largest in the table.
TEST_F(TObjectRowsTest, AppendedNumbersSkipWhatTheListHoldsAndNumberFromOne)
{
    const std::int64_t oks = F.Insert("Insert Into OKS (Nn, OKS_Type) Values (1, 10)");
    // the first row of an empty table is number 1, not a row without Nn
    EXPECT_EQ(AppendNumbers(*F.PrjDb, TNumberList::nlParcels, oks, {"77:01:0001001:15"}), 1);
    // ParcelNumbersIn drops the repeated 15 before the call, and 15 is already listed, so only 16
    // and 17 are added, taking Nn 2 and 3.
    EXPECT_EQ(AppendNumbers(*F.PrjDb, TNumberList::nlParcels, oks,
                            ParcelNumbersIn("77:01:0001001:15 77:01:0001001:16 77:01:0001001:15 77:01:0001001:17")),
              2);
    EXPECT_THAT(Column("Select Cadastral_Number From OKSParcels Where OKS_ID = :O Order By Nn", {{"O", db::TValue(oks)}}),
                ElementsAre("77:01:0001001:15", "77:01:0001001:16", "77:01:0001001:17"));
    EXPECT_THAT(Column("Select Nn From OKSParcels Order By Nn"), ElementsAre("1", "2", "3"));
    // another object's list does not count
    const std::int64_t other = F.Insert("Insert Into OKS (Nn, OKS_Type) Values (2, 10)");
    EXPECT_EQ(AppendNumbers(*F.PrjDb, TNumberList::nlBlocks, other, {"77:01:0001001", "77:01:0001002"}), 2);
    // The other object already holds this block, yet it is still added for oks. Its Nn is 3
    // because numbering runs over the whole table, not per object.
    EXPECT_EQ(AppendNumbers(*F.PrjDb, TNumberList::nlBlocks, oks, {"77:01:0001001"}), 1);
    EXPECT_THAT(Column("Select Nn From OKSBlocks Order By Nn"), ElementsAre("1", "2", "3"));
}

// NewCulturalRow must return the key its own insert made. The setup gives the largest Nn to an
// older row, so finding the new row by Nn would return the wrong key.
TEST_F(TObjectRowsTest, NewHeritageRowAnswersTheKeyOfItsInsert)
{
    EXPECT_EQ(NextNn(*F.PrjDb, "Culturals"), 1);
    // a row with a larger Nn but a smaller key: "the newest by Nn" would answer it
    const std::int64_t old = F.Insert("Insert Into Culturals (Nn, Cultural_Type) Values (50, 1)");
    F.PrjDb->Execute("Update Culturals Set Nn = 500 Where ID = :ID", {{"ID", db::TValue(old)}});
    const std::int64_t made = NewCulturalRow(*F.PrjDb);
    EXPECT_NE(made, old);
    // With 500 the largest Nn, the new row gets 501 and starts with Cultural_Type 0.
    EXPECT_EQ(F.Value("Select Nn From Culturals Where ID = :ID", {{"ID", db::TValue(made)}}), "501");
    EXPECT_EQ(F.Value("Select Cultural_Type From Culturals Where ID = :ID", {{"ID", db::TValue(made)}}), "0");
}

// Each case's three values fill THeritageRow in member order; by the case names they are the row's
// key, whether it was made here, and whether it was saved. Only a nonzero key made here and never
// saved is deleted on close, so key 0 stays false even when made and unsaved.
TEST(ObjectHeritage, DeletedOnCloseOnlyWhenMadeHereAndNeverSaved)
{
    const struct {
        const char* What;
        THeritageRow Row;
        bool Deleted;
    } cases[] = {
        {"made for a new object that was never created", {7, true, false}, true},
        {"made for a new object, then created", {7, true, true}, false},
        {"made for an existing object without one (stored at once)", {7, true, true}, false},
        {"the existing object's own row", {7, false, false}, false},
        {"none", {0, true, false}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Row.DeleteOnClose(), c.Deleted) << c.What;
}

// CopyFlat gives the copy its own key and its own copy of the address, and carries the premises'
// child rows with it. Quotes, an apostrophe and a semicolon in the values must come through
// unchanged.
TEST_F(TObjectRowsTest, PremisesCopyTakesItsOwnKeysAndEverythingThatHangsOnIt)
{
    const std::int64_t oks = F.Insert("Insert Into OKS (Nn, OKS_Type) Values (1, 10)");
    const std::int64_t location =
        F.Insert("Insert Into Locations (Region, Street_Name, Note_Value) Values ('77', :S, 'кв. \"5\"')",
                 {{"S", db::TValue(std::string("Тверская'"))}});
    // a source without Nn, and an address and a premises that look newer than anything the copy makes
    const std::int64_t source = F.Insert(
        "Insert Into Flats (Nn, OKS_ID, Flat_Number, Flat_Name, Location_ID, Area) Values (Null, :O, '5', :N, :L, 41.5)",
        {{"O", db::TValue(oks)}, {"N", db::TValue(std::string("Квартира \"5\"; Drop"))}, {"L", db::TValue(location)}});
    // The decoy has the largest Nn and the extra address below looks newer, so a copy that located
    // its new rows by largest Nn or newest insert would return them instead of its own keys.
    const std::int64_t decoy = F.Insert("Insert Into Flats (Nn, OKS_ID, Flat_Number) Values (900, :O, '6')",
                                        {{"O", db::TValue(oks)}});
    F.Insert("Insert Into Locations (Region, Insert_Date) Values ('77', '2999-01-01 00:00:00')");
    const db::TParams src {{"F", db::TValue(source)}};
    F.Insert("Insert Into FlatsOldNumbers (Nn, Flat_ID, Kind, Number) Values (1, :F, '01', 'И-1')", src);
    F.Insert("Insert Into FlatPrevNumbers (Nn, Flat_ID, Cadastral_Number) Values (1, :F, '77:01:0001001:100')", src);
    F.Insert("Insert Into FlatsPositionInObject (Nn, Flat_ID, NumberOnPlan, Plan_ID) Values (1, :F, '12', 3)", src);
    F.Insert("Insert Into FlatObjectPermittedUses (Flat_ID, ObjectPermittedUse) Values (:F, 'жилое')", src);
    // Owner_Kind 1 marks this distance as the premises'. The Owner_Kind 0 row under the same key
    // belongs to the object, so the check at the end expects it not to be copied.
    F.Insert("Insert Into SpecificMarkDistances (Nn, OKS_ID, Owner_Kind, NumberMark, NumberPoint, Distance) "
             "Values (1, :F, 1, 1, 2, 0.5)",
             src);
    // the object's own distances under the same number are not the premises'
    F.Insert("Insert Into CharacterPointDistances (Nn, OKS_ID, Owner_Kind, NumberPoint1, NumberPoint2, Distance) "
             "Values (1, :F, 0, 1, 2, 9.5)",
             src);

    const std::int64_t copy = CopyFlat(*F.PrjDb, source);
    EXPECT_NE(copy, decoy);
    const db::TParams key {{"C", db::TValue(copy)}};
    EXPECT_EQ(F.Value("Select Flat_Name From Flats Where ID = :C", key), "Квартира \"5\"; Drop");
    EXPECT_EQ(F.Value("Select Area From Flats Where ID = :C", key), "41.5");
    const std::string copiedLocation = F.Value("Select Location_ID From Flats Where ID = :C", key);
    // The copy points at a new Locations row rather than the source's, and that row's street and
    // note match the source address.
    EXPECT_NE(copiedLocation, std::to_string(location));
    EXPECT_EQ(F.Value("Select Street_Name || '|' || Note_Value From Locations Where ID = :L",
                      {{"L", db::TValue(std::stoll(copiedLocation))}}),
              "Тверская'|кв. \"5\"");
    const db::TParams flat {{"F", db::TValue(copy)}};
    // The source's child rows have Nn 1, so the copied ones get 2.
    EXPECT_EQ(F.Count("FlatsOldNumbers", "Flat_ID = :F and Number = 'И-1' and Nn = 2", flat), 1);
    EXPECT_EQ(F.Count("FlatPrevNumbers", "Flat_ID = :F and Nn = 2", flat), 1);
    EXPECT_EQ(F.Count("FlatsPositionInObject", "Flat_ID = :F and NumberOnPlan = '12' and Plan_ID = 3", flat), 1);
    EXPECT_EQ(F.Count("FlatObjectPermittedUses", "Flat_ID = :F and ObjectPermittedUse = 'жилое'", flat), 1);
    EXPECT_EQ(F.Count("SpecificMarkDistances", "OKS_ID = :F and Owner_Kind = 1 and Distance = 0.5", flat), 1);
    EXPECT_EQ(F.Count("CharacterPointDistances", "OKS_ID = :F", flat), 0);
}

// With Nn 3 and 7 under the object, the copy gets Nn 10. A source without Location_ID leaves the
// copy's empty, which reads back as an empty string.
TEST_F(TObjectRowsTest, PremisesCopyNumbersAfterTheLargestAndFailsWhole)
{
    const std::int64_t oks = F.Insert("Insert Into OKS (Nn, OKS_Type) Values (1, 10)");
    const std::int64_t source =
        F.Insert("Insert Into Flats (Nn, OKS_ID, Flat_Number) Values (3, :O, '3')", {{"O", db::TValue(oks)}});
    F.Insert("Insert Into Flats (Nn, OKS_ID, Flat_Number) Values (7, :O, '7')", {{"O", db::TValue(oks)}});
    const std::int64_t copy = CopyFlat(*F.PrjDb, source);
    EXPECT_EQ(F.Value("Select Nn From Flats Where ID = :C", {{"C", db::TValue(copy)}}), "10");
    EXPECT_EQ(F.Value("Select Location_ID From Flats Where ID = :C", {{"C", db::TValue(copy)}}), "");

    EXPECT_ERROR(CopyFlat(*F.PrjDb, 4242), "Помещение с ключом 4242 не найдено");
    // a table the copy needs is gone: nothing of the copy stays
    F.PrjDb->Execute("Drop Table FlatObjectPermittedUses");
    const std::int64_t flats = F.Count("Flats");
    EXPECT_ERROR(CopyFlat(*F.PrjDb, source), "FlatObjectPermittedUses");
    EXPECT_EQ(F.Count("Flats"), flats);
}

// WriteImageFile writes a row's image two levels below a folder in the system temporary directory
// whose name starts with vardel-view-. It names the file by the last component of the stored name,
// adds the kind as extension when there is none, and uses a default name when the stored name is
// empty.
TEST_F(TObjectRowsTest, ImageViewedUnderItsBareNameInAPrivateFolder)
{
    const struct {
        const char* What;
        const char* Name;
        const char* Kind;
        const char* Shown;
    } cases[] = {
        {"a plain name keeps its one extension", "схема.pdf", "PDF", "схема.pdf"},
        {"folders of the stored name are dropped", "../../../etc/схема.pdf", "PDF", "схема.pdf"},
        {"Windows folders too", "C:\\Users\\x\\план.pdf", "PDF", "план.pdf"},
        {"a name without extension takes the kind", "чертеж", "PDF", "чертеж.pdf"},
        {"no name at all", "", "PDF", "Образ.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::int64_t id = F.Insert(
            "Insert Into DiagramContour (OKS_ID, File_Name, File_Kind, File_Obj) Values (1, :N, :K, X'25504446')",
            {{"N", db::TValue(std::string(c.Name))}, {"K", db::TValue(std::string(c.Kind))}});
        const auto file = WriteImageFile(*F.PrjDb, "DiagramContour", id);
        EXPECT_EQ(file.filename().string(), c.Shown);
        // rfind from position 0 only tests for a prefix.
        EXPECT_EQ(file.parent_path().parent_path().filename().string().rfind("vardel-view-", 0), 0u) << file;
        EXPECT_EQ(file.parent_path().parent_path().parent_path(), os::SystemTempDir());
        // The file holds what File_Obj stores, and nothing is written next to the project under
        // the stored name.
        EXPECT_EQ(os::ReadFile(file), "%PDF");
        EXPECT_FALSE(std::filesystem::exists(F.Prj + c.Name + "." + c.Kind));
    }
    // A missing key and a table that holds no images are both errors.
    EXPECT_ERROR(WriteImageFile(*F.PrjDb, "DiagramContour", 999), "Образ с ключом 999 (таблица DiagramContour)");
    EXPECT_ERROR(WriteImageFile(*F.PrjDb, "OKS", 1), "не хранит образов");
}

} // namespace
} // namespace vardel::test
