// Moving rows of the window's ordered lists, and deleting rows that others may still point to.
#include "InfoFixture.h"
#include "TestSupport.h"

#include "common/u_config.h"
#include "info/u_inforows.h"
#include "platform/os/Text.h"

#include <gtest/gtest.h>

#include <optional>

namespace vardel::test {
namespace {

// The keys of Clients in their shown order and their Nn.
struct TOrder {
    // IDs of Clients in the order ShownOrder's query returns them; ties on Nn fall back to ID,
    // which is the insertion order.
    std::vector<std::int64_t> Keys;
    // Nn as text, parallel to Keys; a null Nn shows up however QueryRows renders it.
    std::vector<std::string> Nn;
};

// Reads Clients sorted by Nn and then ID, so equal or missing numbers still give a fixed order;
// SQLite puts null Nn first.
TOrder ShownOrder(db::TDatabase& db)
{
    TOrder order;
    for (const auto& row : QueryRows(db, "Select ID, Nn From Clients Order By Nn, ID")) {
        order.Keys.push_back(std::stoll(row[0]));
        order.Nn.push_back(row[1]);
    }
    return order;
}

// Each case builds a fresh Clients table, reads the shown order (Nn, then ID) and moves one row.
// Besides swapping neighbours, a move rewrites Nn as 1, 2, 3 in the new order. For "gaps" {10, 20,
// 40}, key 3 up gives 1, 3, 2. For "repeats up" {5, 5, 2}, the shown order is 3, 1, 2, and moving
// key 2 up gives 3, 2, 1.
TEST(InfoRows, MovesRenumberTheListInItsShownOrderFirst)
{
    using V = std::vector<std::optional<int>>;
    const struct {
        const char* What;
        V Nn; // of the rows 1, 2, 3 (keys in insertion order)
        std::int64_t Key;
        // -1 moves the row one place up the shown list, +1 one place down.
        int Step;
        // What MoveListRow must return; false for the first row moved up, the last moved down, or
        // a key absent from the list.
        bool Moved;
        std::vector<std::int64_t> Order;
        // Compared only for moves that happened; a refused move is checked by its order alone.
        std::vector<std::string> NnAfter;
    } cases[] = {
        {"up", {1, 2, 3}, 2, -1, true, {2, 1, 3}, {"1", "2", "3"}},
        {"down", {1, 2, 3}, 2, 1, true, {1, 3, 2}, {"1", "2", "3"}},
        {"up from the top", {1, 2, 3}, 1, -1, false, {1, 2, 3}, {"1", "2", "3"}},
        {"down from the bottom", {1, 2, 3}, 3, 1, false, {1, 2, 3}, {"1", "2", "3"}},
        {"gaps", {10, 20, 40}, 3, -1, true, {1, 3, 2}, {"1", "2", "3"}},
        {"repeats", {1, 1, 1}, 2, 1, true, {1, 3, 2}, {"1", "2", "3"}},
        {"repeats up", {5, 5, 2}, 2, -1, true, {3, 2, 1}, {"1", "2", "3"}},
        {"no numbers", {std::nullopt, std::nullopt, 1}, 1, 1, true, {2, 1, 3}, {"1", "2", "3"}},
        {"a key not listed", {1, 2, 3}, 9, -1, false, {1, 2, 3}, {"1", "2", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case gets its own temporary file, so rows and numbering never carry over between
        // cases.
        os::TTempFolder folder("rows");
        db::TDatabase::CreateFile(folder.Path() / "t.mdb");
        db::TDatabase db;
        db.OpenFile(folder.Path() / "t.mdb");
        db.Execute("Create Table Clients (ID INTEGER PRIMARY KEY, Nn INTEGER)");
        for (const auto& nn : c.Nn)
            db.Execute("Insert Into Clients (Nn) Values (:Nn)", {{"Nn", nn ? db::TValue(*nn) : db::TValue()}});
        // The list passed in is the order the window shows, and MoveListRow moves within it rather
        // than by raw Nn. With "no numbers" {null, null, 1}, the shown order is 1, 2, 3, and key 1
        // down gives 2, 1, 3.
        const std::vector<std::int64_t> shown = ShownOrder(db).Keys;
        const bool moved = MoveListRow(db, "Clients", shown, c.Key, c.Step);
        EXPECT_EQ(moved, c.Moved);
        const TOrder after = ShownOrder(db);
        EXPECT_EQ(after.Keys, c.Order);
        // Renumbering is only asserted after a move; the Nn of a refused move are not checked
        // here.
        if (c.Moved) {
            EXPECT_EQ(after.Nn, c.NnAfter);
        }
    }
}

// The table name goes into statement text, so it is checked against the program's own names first.
// A name carrying a second statement must fail with this error.
TEST(InfoRows, ATableNameOutsideTheProgramsNamesIsRefused)
{
    os::TTempFolder folder("rows");
    db::TDatabase::CreateFile(folder.Path() / "t.mdb");
    db::TDatabase db;
    db.OpenFile(folder.Path() / "t.mdb");
    EXPECT_ERROR(MoveListRow(db, "Clients; Drop Table Clients", {1, 2}, 2, -1), "Недопустимое имя таблицы");
}

// Every table and column pair found in sqlite_master, used to scan the whole project schema for
// link columns.
std::vector<std::pair<std::string, std::string>> SchemaColumns(db::TDatabase& db)
{
    std::vector<std::pair<std::string, std::string>> columns;
    for (const auto& table : QueryRows(db, "Select name From sqlite_master Where type = 'table'"))
        for (const auto& column : db.TableColumns(table[0])) columns.emplace_back(table[0], column.Name);
    return columns;
}

// The columns of the project that point to a row of that kind, by their names.
bool PointsTo(TSharedRow kind, const std::string& column)
{
    // Folding case lets "Location_ID", "LOCATION_ID" and "location_id" all match the same suffix.
    const std::string name = os::FoldCase(column);
    const auto ends = [&](const std::string& tail) {
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    // Matches by name only: for example "Person_Location_ID" folds to "person_location_id" and
    // counts as a location link. "DetailsDocument_ID" counts as a document link. Cultural links
    // must match exactly.
    switch (kind) {
    case TSharedRow::srLocation: return ends("location_id") || name == "location_oks_id";
    case TSharedRow::srDocument: return ends("document_id");
    case TSharedRow::srCultural: return name == "cultural_id";
    }
    // Reached only for a kind outside the three handled above.
    return false;
}

// Any column in the project schema whose name looks like a link must appear in ReferringColumns as
// "Table.Column". A new link column added to the schema fails here until it is listed.
TEST(InfoRows, EveryColumnThatPointsToASharedRowIsKnown)
{
    TInfoFixture f;
    for (const TSharedRow kind : {TSharedRow::srLocation, TSharedRow::srDocument, TSharedRow::srCultural}) {
        const auto known = ReferringColumns(kind);
        for (const auto& [table, column] : SchemaColumns(*f.PrjDb))
            if (PointsTo(kind, column)) {
                EXPECT_NE(std::find(known.begin(), known.end(), table + "." + column), known.end())
                    << table << "." << column;
            }
    }
}

// For each referring column, a shared row is created and one row that links to it. Deletion must
// be refused while the link exists and succeed once it is gone.
TEST(InfoRows, ASharedRowIsDeletedOnlyWhenNothingPointsToIt)
{
    const struct {
        TSharedRow Kind;
        const char* Table;
        const char* Insert;
    } kinds[] = {
        {TSharedRow::srLocation, "Locations", "Insert Into Locations (Region) Values ('77')"},
        {TSharedRow::srDocument, "Documents", "Insert Into Documents (NameDoc) Values ('Паспорт')"},
        {TSharedRow::srCultural, "Culturals", "Insert Into Culturals (Nn) Values (1)"},
    };
    TInfoFixture f;
    for (const auto& kind : kinds) {
        for (const auto& referrer : ReferringColumns(kind.Kind)) {
            SCOPED_TRACE(referrer);
            const auto dot = referrer.find('.');
            const std::string table = referrer.substr(0, dot), column = referrer.substr(dot + 1);
            // A fresh shared row for each referrer, so no earlier holder row still points to the
            // one under test.
            const auto id = f.Insert(kind.Insert);
            // The holder sets only the link column; the other columns of the referring table take
            // their defaults.
            const auto holder = f.Insert("Insert Into " + table + " (" + column + ") Values (:ID)", {{"ID", id}});
            EXPECT_FALSE(DeleteIfUnreferenced(*f.PrjDb, kind.Kind, db::TValue(id)));
            EXPECT_EQ(f.Count(kind.Table, "ID = :ID", {{"ID", id}}), 1);
            // Removing the only referrer is what allows the second DeleteIfUnreferenced to
            // succeed.
            f.PrjDb->Execute("Delete From " + table + " Where ID = :ID", {{"ID", holder}});
            EXPECT_TRUE(DeleteIfUnreferenced(*f.PrjDb, kind.Kind, db::TValue(id)));
            EXPECT_EQ(f.Count(kind.Table, "ID = :ID", {{"ID", id}}), 0);
        }
        // A null key deletes nothing and reports false.
        EXPECT_FALSE(DeleteIfUnreferenced(*f.PrjDb, kind.Kind, db::TValue())); // an empty link
    }
}

} // namespace
} // namespace vardel::test
