// Copying and deleting a capital construction object with what belongs to it, in the database and
// on the map.
#include "InfoFixture.h"
#include "TestSupport.h"

#include "common/u_config.h"
#include "info/u_oksops.h"
#include "platform/os/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vardel::test {
namespace {

using TKey = std::int64_t;

// Case-folded set, so column lists compare without regard to order or letter case.
std::set<std::string> Folded(const std::vector<std::string>& names)
{
    std::set<std::string> folded;
    for (const auto& name : names) folded.insert(os::FoldCase(name));
    return folded;
}

// All table names in the project database, sorted by name.
std::vector<std::string> Tables(db::TDatabase& db)
{
    std::vector<std::string> tables;
    for (const auto& row : QueryRows(db, "Select name From sqlite_master Where type = 'table' Order By name"))
        tables.push_back(row[0]);
    return tables;
}

// Case-insensitive column lookup, since schema names and the names in the code may differ in case.
bool HasColumn(db::TDatabase& db, const std::string& table, const std::string& column)
{
    for (const auto& info : db.TableColumns(table))
        if (os::SameText(info.Name, column)) return true;
    return false;
}

// An object with a heritage record, two addresses (the first also the declaration's), a row in each
// child table that is copied, premises with their own rows, a part and a composite part.
struct TRichObject {
    // Key of the OKS row.
    TKey Id = 0;
    // Heritage record the object links to through Cultural_ID.
    TKey Cultural = 0;
    // First address: linked through OKSLocations as Nn 1 and also stored as the object's
    // Location_OKS_ID.
    TKey Address = 0;
    // Second address: linked as Nn 2 and also used by the premises, so it has more than one
    // referrer.
    TKey SecondAddress = 0;
    // The Flats row that belongs to the object.
    TKey Premises = 0;
    // The OKSSub part row.
    TKey Part = 0;
    // One document shared by the heritage record and the first address.
    TKey Document = 0;
};

// Builds one fully populated object whose Nn is nn. The copy and delete tests compare against the
// rows it makes.
TRichObject AddRichObject(TInfoFixture& f, int nn)
{
    TRichObject o;
    o.Document = f.Insert("Insert Into Documents (NameDoc) Values ('Решение о присвоении адреса')");
    o.Cultural = f.Insert("Insert Into Culturals (Nn, Cultural_Type, RegNumber, Cultural_Obj, Cultural_Name, Ensure, "
                          "DetailsDocument_ID) Values (1, 2, '771410000010006', '301001000000', 'Дом купца', "
                          "'Охранное обязательство', :D)",
                          {{"D", o.Document}});
    o.Address = f.Insert("Insert Into Locations (Region, Street_Name, Street_Type, Level1_Value, Document_ID, "
                         "Note_Value) Values ('77', 'Ленина', 'ул', '5', :D, 'у реки')",
                         {{"D", o.Document}});
    o.SecondAddress = f.Insert("Insert Into Locations (Region, Street_Name) Values ('77', 'Мира')");
    o.Id = f.Insert("Insert Into OKS (Nn, OKS_Type, OKS_State, Cadastral_Number, OKS_Name, WaterObjectName, "
                    "Geopoint_Opred, CNas_Name, Cultural_ID, Location_OKS_ID, Levels) Values (:Nn, 20, 0, "
                    "'77:01:0001001:1001', 'Плотина', 'река Сетунь', '692001000000', 'старое название', :C, :L, '3')",
                    {{"Nn", nn}, {"C", o.Cultural}, {"L", o.Address}});
    // The same :O parameter serves every child row keyed by the object.
    const db::TParams key {{"O", o.Id}};
    f.Insert("Insert Into OKSLocations (Nn, OKS_ID, Location_ID) Values (1, :O, :L)", {{"O", o.Id}, {"L", o.Address}});
    f.Insert("Insert Into OKSLocations (Nn, OKS_ID, Location_ID) Values (2, :O, :L)",
             {{"O", o.Id}, {"L", o.SecondAddress}});
    f.Insert("Insert Into OKSBlocks (Nn, OKS_ID, Cadastral_Block) Values (1, :O, '77:01:0001001')", key);
    f.Insert("Insert Into OKSOldNumbers (Nn, OKS_ID, Kind, Number, Number_Date, Organ) "
             "Values (1, :O, '01', '12345', '2001-02-03', 'БТИ')",
             key);
    f.Insert("Insert Into OKSParcels (Nn, OKS_ID, Cadastral_Number) Values (1, :O, '77:01:0001001:5')", key);
    f.Insert("Insert Into OKSPrevNumbers (Nn, OKS_ID, Cadastral_Number) Values (1, :O, '77:01:0001001:11')", key);
    f.Insert("Insert Into OKSPrevNumbers (Nn, OKS_ID, Cadastral_Number) Values (2, :O, '77:01:0001001:12')", key);
    f.Insert("Insert Into OKSKeyParameters (Nn, OKS_ID, KeyType, KeyValue) Values (1, :O, '03', 120.5)", key);
    f.Insert("Insert Into OKSObjectPermittedUses (OKS_ID, ObjectPermittedUse) Values (:O, 'гидротехническое')", key);
    for (const char* table : {"SchemeDisposition", "DiagramContour", "SchemeGeodesicPlotting"})
        f.Insert(std::string("Insert Into ") + table +
                     " (OKS_ID, File_Name, File_Kind, File_Obj) Values (:O, 'a.pdf', 'PDF', 'x')",
                 key);
    // Owner_Kind 0 marks a distance as the object's own; rows with 1 belong to premises stored
    // under the same OKS_ID column.
    f.Insert("Insert Into SpecificMarkDistances (Nn, OKS_ID, Owner_Kind, NumberMark, NumberPoint, Distance) "
             "Values (1, :O, 0, 1, 2, 3.5)",
             key);
    f.Insert("Insert Into CharacterPointDistances (Nn, OKS_ID, Owner_Kind, NumberPoint1, NumberPoint2, Distance) "
             "Values (1, :O, 0, 1, 2, 4.5)",
             key);
    f.Insert("Insert Into OKSWalls (OKS_ID, Wall) Values (:O, '01')", key);
    // The premises sit at the second address, giving that address a link besides OKSLocations.
    o.Premises = f.Insert("Insert Into Flats (Nn, OKS_ID, Flat_Type, Location_ID) Values (1, :O, 1, :L)",
                          {{"O", o.Id}, {"L", o.SecondAddress}});
    o.Part = f.Insert("Insert Into OKSSub (Nn, OKS_ID, Number) Values (1, :O, 'чзу1')", key);
    return o;
}

// ---- copy -----------------------------------------------------------------------------------------

TEST(OksCopy, EveryColumnOfTheCopiedTablesIsTakenOverOrSetApart)
{
    TInfoFixture f;
    // Columns that must not be copied verbatim: keys, the list number, and links that the copy
    // replaces with fresh rows.
    const std::vector<std::pair<std::string, std::vector<std::string>>> setApart {
        {"OKS", {"ID", "Nn", "Cultural_ID", "Location_OKS_ID"}},
        {"Culturals", {"ID", "Nn"}},
        {"Locations", {"ID", "Insert_Date"}},
        {"OKSLocations", {"ID", "OKS_ID", "Location_ID"}},
    };
    auto tables = setApart;
    // Child tables set apart only their own key and the owner link.
    for (const auto& child : CopiedChildTables()) tables.push_back({child, {"ID", "OKS_ID"}});
    for (const auto& [table, apart] : tables) {
        std::vector<std::string> expected;
        for (const auto& column : f.PrjDb->TableColumns(table))
            if (std::none_of(apart.begin(), apart.end(), [&](const auto& a) { return os::SameText(a, column.Name); }))
                expected.push_back(column.Name);
        // A column added to the schema but missing from CopiedColumns, or listed there but absent
        // from the schema, fails here.
        EXPECT_EQ(Folded(CopiedColumns(table)), Folded(expected)) << table;
    }
}

TEST(OksCopy, TheCopyGetsFreshRowsWhoseKeysComeFromTheirInserts)
{
    TInfoFixture f;
    // A second object with Nn 7, so the copy's Nn must be one past the largest: 8, not the
    // source's 3 + 1.
    f.Insert("Insert Into OKS (Nn, OKS_Type) Values (7, 10)");
    const TRichObject source = AddRichObject(f, 3);
    // Rows that a look-up of "the latest row" would take for the copy's.
    const TKey late = f.Insert("Insert Into Locations (Region, Insert_Date) Values ('50', '2999-01-01 00:00:00')");
    // Raises the largest heritage Nn to 100, so the copied record must get 101.
    f.Insert("Insert Into Culturals (Nn, Cultural_Type) Values (100, 0)");
    // A premises whose key is the object's own: its distances must stay with it.
    f.PrjDb->Execute("Insert Into SpecificMarkDistances (Nn, OKS_ID, Owner_Kind, NumberMark) Values (1, :O, 1, 9)",
                     {{"O", source.Id}});
    f.PrjDb->Execute("Insert Into CharacterPointDistances (Nn, OKS_ID, Owner_Kind, NumberPoint1) Values (1, :O, 1, 9)",
                     {{"O", source.Id}});
    // Baseline for checking that exactly two locations are added.
    const auto locationsBefore = f.Count("Locations");

    const TKey copy = CopyOks(*f.PrjDb, source.Id);

    ASSERT_NE(copy, source.Id);
    const db::TParams key {{"C", copy}};
    // max(7, 3) + 1 = 8.
    EXPECT_EQ(f.Value("Select Nn From OKS Where ID = :C", key), "8");
    for (const char* column :
         {"OKS_Type", "Cadastral_Number", "OKS_Name", "WaterObjectName", "Geopoint_Opred", "CNas_Name", "Levels"})
        EXPECT_EQ(f.Value(std::string("Select ") + column + " From OKS Where ID = :C", key),
                  f.Value(std::string("Select ") + column + " From OKS Where ID = :S", {{"S", source.Id}}))
            << column;

    // its own heritage record, with the source's content and document
    const std::string cultural = f.Value("Select Cultural_ID From OKS Where ID = :C", key);
    EXPECT_NE(cultural, std::to_string(source.Cultural));
    EXPECT_EQ(f.Value("Select Cultural_Name From Culturals Where ID = :I", {{"I", cultural}}), "Дом купца");
    EXPECT_EQ(f.Value("Select DetailsDocument_ID From Culturals Where ID = :I", {{"I", cultural}}),
              std::to_string(source.Document));
    // max(1, 100) + 1 = 101.
    EXPECT_EQ(f.Value("Select Nn From Culturals Where ID = :I", {{"I", cultural}}), "101");

    // its own addresses, one copy per address, in their order; the declaration's is the first one's copy
    const auto links =
        QueryRows(*f.PrjDb, "Select Nn, Location_ID From OKSLocations Where OKS_ID = :C Order By Nn", key);
    ASSERT_EQ(links.size(), 2u);
    // One new location for each address link, and no others.
    EXPECT_EQ(f.Count("Locations"), locationsBefore + 2);
    for (const auto& link : links) {
        EXPECT_NE(link[1], std::to_string(source.Address));
        EXPECT_NE(link[1], std::to_string(source.SecondAddress));
        EXPECT_NE(link[1], std::to_string(late));
    }
    const db::TParams first {{"L", links[0][1]}};
    EXPECT_EQ(f.Value("Select Street_Name From Locations Where ID = :L", first), "Ленина");
    EXPECT_EQ(f.Value("Select Note_Value From Locations Where ID = :L", first), "у реки");
    EXPECT_EQ(f.Value("Select Document_ID From Locations Where ID = :L", first), std::to_string(source.Document));
    EXPECT_EQ(f.Value("Select Street_Name From Locations Where ID = :L", {{"L", links[1][1]}}), "Мира");
    // The copy's declaration address is the copy of the first address, not of the second.
    EXPECT_EQ(f.Value("Select Location_OKS_ID From OKS Where ID = :C", key), links[0][1]);

    // the child rows, and only the object's own distances
    for (const auto& table : CopiedChildTables())
        EXPECT_EQ(f.Count(table, "OKS_ID = :C", key),
                  f.Count(table,
                          "OKS_ID = :S and " +
                              std::string(HasColumn(*f.PrjDb, table, "Owner_Kind") ? "Owner_Kind = 0" : "1=1"),
                          {{"S", source.Id}}))
            << table;
    EXPECT_EQ(f.Count("SpecificMarkDistances", "OKS_ID = :C and Owner_Kind = 1", key), 0);
    EXPECT_EQ(f.Value("Select Organ From OKSOldNumbers Where OKS_ID = :C", key), "БТИ");
    // what is not copied
    for (const char* table : {"Flats", "OKSSub", "OKSWalls"}) EXPECT_EQ(f.Count(table, "OKS_ID = :C", key), 0) << table;
}

// Dropping a table the copy writes late makes CopyOks fail partway. Every table it had already
// written must return to its earlier count, and the error must name the missing table.
TEST(OksCopy, AFailureLeavesNoHalfCopy)
{
    TInfoFixture f;
    const TRichObject source = AddRichObject(f, 1);
    f.PrjDb->Execute("Drop Table DiagramContour"); // copied after the object, its addresses and most children
    const std::vector<std::string> tables {"OKS",       "Locations",        "Culturals",        "OKSLocations",
                                           "OKSBlocks", "OKSKeyParameters", "SchemeDisposition"};
    std::vector<std::int64_t> before;
    for (const auto& table : tables) before.push_back(f.Count(table));
    EXPECT_ERROR(CopyOks(*f.PrjDb, source.Id), "DiagramContour");
    for (size_t i = 0; i < tables.size(); ++i) EXPECT_EQ(f.Count(tables[i]), before[i]) << tables[i];
}

TEST(OksCopy, AMissingObjectIsNamed)
{
    TInfoFixture f;
    // The error text carries the requested key.
    EXPECT_ERROR(CopyOks(*f.PrjDb, 404), "Объект недвижимости с кодом 404 не найден.");
}

// Each link text, if spliced into a statement, would match both heritage rows. Copy and delete
// must treat it as a value: no heritage row is copied or removed, and the copy's Cultural_ID stays
// empty.
TEST(OksCopyAndDelete, LinksTravelAsValuesNeverAsStatementText)
{
    const char* links[] = {"1\" Or \"1\"=\"1", "1 Or 1=1", "1' Or '1'='1"};
    for (const char* link : links) {
        SCOPED_TRACE(link);
        TInfoFixture f;
        f.Insert("Insert Into Culturals (Nn, Cultural_Type) Values (1, 0)");
        f.Insert("Insert Into Culturals (Nn, Cultural_Type) Values (2, 1)");
        const TKey id = f.Insert("Insert Into OKS (Nn, Cultural_ID) Values (1, :C)", {{"C", link}});
        const TKey copy = CopyOks(*f.PrjDb, id);
        EXPECT_EQ(f.Count("Culturals"), 2);
        EXPECT_EQ(f.Value("Select Cultural_ID From OKS Where ID = :C", {{"C", copy}}), "");
        // A contour gives DeleteOks map rows to remove besides the database rows.
        f.AddContour(false, id, "K1");
        DeleteOks(*f.PrjDb, *f.MI, id);
        EXPECT_EQ(f.Count("Culturals"), 2);
        EXPECT_EQ(f.Count("OKS", "ID = :I", {{"I", id}}), 0);
    }
}

// ---- delete ---------------------------------------------------------------------------------------

class TOksDeleteTest : public ::testing::Test {
protected:
    // Fresh project database and open map for each test.
    TInfoFixture F;

    // Rows of the map table that satisfy `condition`.
    int MapCount(const std::string& table, const std::string& condition)
    {
        F.MI->Exec("Select * From " + table + " Where " + condition + " Into q_count NoSelect");
        const int count = std::stoi(F.Eval("TableInfo(q_count, 8)"));
        F.MI->Exec("Close Table q_count");
        return count;
    }
};

TEST_F(TOksDeleteTest, NothingKeepsPointingToADeletedObject)
{
    const TRichObject o = AddRichObject(F, 1);
    const TRichObject other = AddRichObject(F, 2);
    // a row in every table that names an object, for the object and for the other one
    const auto tables = Tables(*F.PrjDb);
    // Every table with an OKS_ID column gets a bare row for each object. Flats and OKSSub are
    // skipped because AddRichObject already filled them.
    for (const auto& table : tables)
        if (HasColumn(*F.PrjDb, table, "OKS_ID") && table != "Flats" && table != "OKSSub")
            for (const TKey owner : {o.Id, other.Id})
                F.Insert("Insert Into " + table + " (OKS_ID) Values (:O)", {{"O", owner}});
    // Rows of the premises' own tables, linked by Flat_ID.
    const db::TParams flat {{"F", o.Premises}};
    for (const char* table : {"FlatsOldNumbers", "FlatPrevNumbers", "FlatsPositionInObject", "FlatObjectPermittedUses"})
        F.Insert(std::string("Insert Into ") + table + " (Flat_ID) Values (:F)", flat);
    // A premises distance: its OKS_ID holds the premises key, and Owner_Kind is 1.
    F.Insert("Insert Into SpecificMarkDistances (OKS_ID, Owner_Kind) Values (:F, 1)", flat);
    F.Insert("Insert Into OKSSubPositionInObject (Sub_ID) Values (:S)", {{"S", o.Part}});
    // A composite part with its own key parameters, linked by Cc_ID.
    const TKey composite = F.Insert("Insert Into CompositeConstruction (OKS_ID) Values (:O)", {{"O", o.Id}});
    F.Insert("Insert Into CompositeConstruction_KeyParameters (Cc_ID) Values (:C)", {{"C", composite}});
    // a customer lives at the object's second address: that address stays
    F.Insert("Insert Into Clients (Nn, Person_Location_ID) Values (1, :L)", {{"L", o.SecondAddress}});
    F.AddContour(false, o.Id, "K1");
    // The premises contour is keyed o.Id * 1000 + o.Premises; with both keys equal to 1 that gives
    // 1001.
    F.AddContour(false, o.Id * 1000 + o.Premises, "K2");
    F.AddContour(true, o.Part, "P1");
    // The other object's contours must survive the deletion.
    F.AddContour(false, other.Id, "K9");
    F.AddContour(true, other.Part, "P9");

    DeleteOks(*F.PrjDb, *F.MI, o.Id);

    for (const auto& table : tables) {
        if (HasColumn(*F.PrjDb, table, "OKS_ID")) {
            // In tables with Owner_Kind only the object's own rows must be gone; the other
            // object's rows must remain.
            const std::string mine = HasColumn(*F.PrjDb, table, "Owner_Kind") ? " and Owner_Kind = 0" : "";
            EXPECT_EQ(F.Count(table, "OKS_ID = :O" + mine, {{"O", o.Id}}), 0) << table;
            EXPECT_GT(F.Count(table, "OKS_ID = :O", {{"O", other.Id}}), 0) << table;
        }
        if (HasColumn(*F.PrjDb, table, "Flat_ID")) {
            EXPECT_EQ(F.Count(table, "Flat_ID = :F", flat), 0) << table;
        }
    }
    EXPECT_EQ(F.Count("OKS", "ID = :O", {{"O", o.Id}}), 0);
    EXPECT_EQ(F.Count("SpecificMarkDistances", "OKS_ID = :F and Owner_Kind = 1", flat), 0);
    EXPECT_EQ(F.Count("OKSSubPositionInObject", "Sub_ID = :S", {{"S", o.Part}}), 0);
    EXPECT_EQ(F.Count("CompositeConstruction_KeyParameters", "Cc_ID = :C", {{"C", composite}}), 0);
    // The first address had no other referrer and is removed. The second is kept because a Clients
    // row links to it.
    EXPECT_EQ(F.Count("Locations", "ID = :L", {{"L", o.Address}}), 0);
    EXPECT_EQ(F.Count("Locations", "ID = :L", {{"L", o.SecondAddress}}), 1);
    EXPECT_EQ(F.Count("Culturals", "ID = :C", {{"C", o.Cultural}}), 0);
    EXPECT_EQ(F.Count("Culturals", "ID = :C", {{"C", other.Cultural}}), 1);
    EXPECT_EQ(F.Count("Documents", "ID = :D", {{"D", o.Document}}), 1); // documents are kept

    // Contours and their points are removed from both the object and part map tables.
    EXPECT_EQ(MapCount("ОКС", "ID_контура in (\"K1\", \"K2\")"), 0);
    EXPECT_EQ(MapCount("ОКС_точки", "ID_контура in (\"K1\", \"K2\")"), 0);
    EXPECT_EQ(MapCount("ОКС_части", "ID_контура = \"P1\""), 0);
    EXPECT_EQ(MapCount("ОКС_части_точки", "ID_контура = \"P1\""), 0);
    EXPECT_EQ(MapCount("ОКС", "ID_контура = \"K9\""), 1);
    EXPECT_EQ(MapCount("ОКС_точки", "ID_контура = \"K9\""), 1);
    EXPECT_EQ(MapCount("ОКС_части_точки", "ID_контура = \"P9\""), 1);
    EXPECT_FALSE(F.Eval("TableInfo(ОКС, 9)") == "T"); // saved
}

// With one map table closed, removing the contours fails. The error must reach the caller and
// leave the object, its premises and its address in the database.
TEST_F(TOksDeleteTest, AnObjectWhoseContoursCannotBeRemovedIsKeptWhole)
{
    const TRichObject o = AddRichObject(F, 1);
    F.AddContour(false, o.Id, "K1");
    F.MI->Exec("Close Table ОКС_точки");
    EXPECT_ERROR(DeleteOks(*F.PrjDb, *F.MI, o.Id), "таблица ОКС_точки не открыта");
    EXPECT_EQ(F.Count("OKS", "ID = :O", {{"O", o.Id}}), 1);
    EXPECT_EQ(F.Count("Flats", "OKS_ID = :O", {{"O", o.Id}}), 1);
    EXPECT_EQ(F.Count("Locations", "ID = :L", {{"L", o.Address}}), 1);
    EXPECT_EQ(MapCount("ОКС", "ID_контура = \"K1\""), 1);
    EXPECT_TRUE(F.MI->IsSuccess); // the window's map goes on working
}

} // namespace
} // namespace vardel::test
