/*
 * Tests engine tables: creating, committing and reopening them, Select with filters, ordering and
 * grouping, edits through query tables, refused statements, the coordinate systems kept by empty
 * and copied tables, and how SplitStatements cuts a script into statements. TTables adds
 * CreateContours, which fills a six-column mappable table with four contour rows. TSelectResults
 * builds on it a Result helper that renders a query's column names and types, then its rows, as
 * one string, so each case compares one line of text. Every test goes through Do, Eval, DoError
 * and EvalError and compares what the engine answers.
 */
#include "EngineFixture.h"

#include "platform/mapengine/Lexer.h"
#include "platform/os/Error.h"

#include <filesystem>

namespace vardel::mapengine::test {
namespace {

// A table of contours with Cyrillic names, as the project tables have them.
class TTables : public TEngineTest {
protected:
    // CreateContours: rows are inserted with Nn 3, 1, 2, 4, so RowID and Nn differ and tests that
    // need Nn order must sort.
    void CreateContours()
    {
        Do("Create Table ОКС (Nn Integer, Номер_ОН Integer, Тип_контура char(10), Mt Float, Площадь Decimal(20,2), "
           "ID_контура char(10)) File \"" + Path("ОКС.tab") + "\"");
        Do(std::string("Create Map For ОКС ") + kPlane);
        Do("Set CoordSys Table ОКС");
        Do("Dim o As Object");
        const struct {
            int Nn, Owner;
            const char* Kind;
            double X;
        } rows[] = {{3, 7, "обр", 100}, {1, 7, "сущ", 200}, {2, 8, "обр", 300}, {4, 7, "удал", 400}};
        for (const auto& r : rows) {
            const std::string x = std::to_string(static_cast<int>(r.X));
            // Each x text is reused with a "0" appended, so a square spans x from X to 10·X: X 200
            // gives 200..2000 and a centroid x of 1100.
            Do("Create Region Into Variable o 4 (" + x + ", 100) (" + x + "0, 100) (" + x + "0, 150) (" + x + ", 150)");
            // Every row gets Mt 0.1, Площадь 12.345 and an ID of "к" followed by its Nn.
            Do("Insert Into ОКС (Nn, Номер_ОН, Тип_контура, Mt, Площадь, ID_контура, obj) Values (" +
               std::to_string(r.Nn) + ", " + std::to_string(r.Owner) + ", \"" + r.Kind + "\", 0.1, 12.345, \"к" +
               std::to_string(r.Nn) + "\", o)");
        }
        // o is released once all rows are in.
        Do("Undim o");
    }
};

TEST_F(TTables, CommittedTableReopensWithTheSameRowsAndMetadata)
{
    CreateContours();
    // Metadata set before Commit must be written with the table and read back after reopening.
    Do("MetaData Table ОКС SetKey \"\\Tarmos\\Program\" To \"Тармос: Технический план\"");
    Do("Commit Table ОКС");
    Do("Close Table ОКС");
    // Closing the only table leaves none open.
    EXPECT_EQ(Eval("NumTables()"), "0");
    Do("Open Table \"" + Path("ОКС.tab") + "\" Hide");
    EXPECT_EQ(Eval("TableInfo(ОКС, 8)"), "4");
    EXPECT_EQ(Eval("TableInfo(1, 1)"), "ОКС");
    EXPECT_EQ(Eval("TableInfo(ОКС, 5)"), "T");
    EXPECT_EQ(Eval("TableInfo(ОКС, 29)"), kPlane);
    EXPECT_EQ(Eval("NumCols(ОКС)"), "6");
    EXPECT_EQ(Eval("ColumnInfo(ОКС, Col2, 1)"), "Номер_ОН");
    // Column names are matched regardless of case: "площадь" finds Площадь.
    EXPECT_EQ(Eval("ColumnInfo(ОКС, \"площадь\", 3)"), "2");
    EXPECT_EQ(Eval("ColumnInfo(ОКС, Col6, 4)"), "10");
    EXPECT_EQ(Eval("GetMetadata$(ОКС, \"\\Tarmos\\Program\")"), "Тармос: Технический план");
    // Record 2 is the second row inserted: Nn 1, X 200.
    Do("Fetch Rec 2 From ОКС");
    EXPECT_EQ(Eval("ОКС.Тип_контура"), "сущ");
    EXPECT_EQ(Eval("ОКС.площадь"), "12.35");   // Decimal(20,2) keeps two places
    EXPECT_EQ(Eval("ОКС.ID_контура"), "к1");
    EXPECT_EQ(Eval("ObjectInfo(ОКС.obj, 1)"), "7");
    EXPECT_EQ(Eval("CentroidX(ОКС.obj)"), "1100");
    // opening an open table again changes nothing
    Do("Open Table \"" + Path("ОКС.tab") + "\"");
    EXPECT_EQ(Eval("NumTables()"), "1");
}

TEST_F(TTables, SelectFiltersOrdersAndAnswersThroughQueryTables)
{
    CreateContours();
    // Without Order By rows come in RowID order, so the third case gives 3, 1, 4.
    const struct {
        const char* Select;
        const char* Rows;      // Nn of the result rows, in order
    } cases[] = {
        {"Select * From ОКС Where Номер_ОН=7 and Тип_контура in(\"обр\", \"сущ\") Order By Nn Into q NoSelect", "1,3"},
        {"Select * From ОКС Where Тип_контура <> \"ОБР\" Order By Nn Desc Into q NoSelect", "4,1"},
        {"Select * From ОКС Where  Str$(obj) = \"Region\" and not Номер_ОН = 8 Into q NoSelect", "3,1,4"},
        {"Select * From ОКС Where Len(ID_контура) > 2 Into q NoSelect", ""},
        {"Select * From ОКС Into q Order By Col1 NoSelect", "1,2,3,4"},
        {"Select Nn From ОКС Where RowID > 2 Into q NoSelect", "2,4"},
    };
    for (const auto& c : cases) {
        Do(c.Select);
        std::string rows;
        for (Do("Fetch First From q"); Eval("EOT(q)") == "F"; Do("Fetch Next From q")) {
            if (!rows.empty()) rows += ',';
            rows += Eval("q.Nn");
        }
        EXPECT_EQ(rows, c.Rows) << c.Select;
        // The expected count is derived from the single-digit Nn list: "1,3" has length 3, (3 + 1)
        // / 2 = 2; an empty list gives 0.
        EXPECT_EQ(Eval("TableInfo(q, 8)"), std::to_string(c.Rows[0] ? (std::string(c.Rows).size() + 1) / 2 : 0))
            << c.Select;
    }
    // These read q as the last case left it, a Select of Nn from ОКС.
    EXPECT_EQ(Eval("TableInfo(q, 3)"), "2");
    EXPECT_EQ(Eval("TableInfo(q, 12)"), "ОКС");
}

TEST_F(TTables, GroupingAggregatesAndSelection)
{
    CreateContours();
    // Groups come back ordered by Тип_контура; "обр" is first, with rows of Nn 3 and 2, so Count 2
    // and Max 3.
    Do("Select Тип_контура, Count(*), Max(Nn) From ОКС Group By Тип_контура Order By Тип_контура Into g NoSelect");
    EXPECT_EQ(Eval("TableInfo(g, 8)"), "3");
    Do("Fetch First From g");
    EXPECT_EQ(Eval("g.Col1 + \"/\" + g.Col2 + \"/\" + g.Col3"), "обр/2/3");
    // The expected 100 matches the leftmost x of the four squares.
    Do("Select Min(ObjectGeography(obj, 1)) From ОКС Into tmp_bounds NoSelect");
    EXPECT_EQ(Eval("tmp_bounds.Col1"), "100");
    // Without Into the result becomes the Selection; only Nn 2 has owner 8, so Col1 is 1002.
    Do("Select Nn+1000 From ОКС Where Номер_ОН = 8");
    EXPECT_EQ(Eval("SelectionInfo(3)"), "1");
    EXPECT_EQ(Eval("SelectionInfo(1)"), "ОКС");
    EXPECT_EQ(Eval("Selection.Col1"), "1002");
}

TEST_F(TTables, EditsThroughQueriesReachTheBaseAndCloseDropsThem)
{
    CreateContours();
    Do("Commit Table ОКС");
    Do("Select * From ОКС Where Номер_ОН = 7 Into q NoSelect");
    // RowID 1 of q is the first base row with owner 7, Nn 3: its Mt goes from 0.1 to 1 and its
    // type becomes "сущ".
    Do("Update q Set Mt = Mt * 10, Тип_контура = \"сущ\" Where RowID = 1");   // the first row of q
    // Deleting through q removes row Nn 4 from ОКС itself.
    Do("Delete From q Where Nn = 4");
    Do("Select * From ОКС Where Тип_контура = \"сущ\" Order By Nn Into c NoSelect");
    // Rows of "сущ" are now Nn 1 and Nn 3.
    EXPECT_EQ(Eval("TableInfo(c, 8)"), "2");
    EXPECT_EQ(Eval("TableInfo(ОКС, 9)"), "T");
    Do("Fetch Last From c");
    // Ordered by Nn the last row is Nn 3, with Mt 0.1 · 10 = 1.
    EXPECT_EQ(Eval("c.Nn + \":\" + c.Mt"), "3:1");
    Do("Select * From ОКС Into all_rows NoSelect");
    // Four rows less the one deleted.
    EXPECT_EQ(Eval("TableInfo(all_rows, 8)"), "3");
    // closing without commit drops the edits; the query tables go with the table
    Do("Close Table ОКС");
    EXPECT_EQ(Eval("NumTables()"), "0");
    Do("Open Table \"" + Path("ОКС.tab") + "\"");
    Do("Select * From ОКС Where Тип_контура = \"сущ\" Into c NoSelect");
    // After reopening only the committed "сущ" row, Nn 1, matches, and all four rows are back.
    EXPECT_EQ(Eval("TableInfo(c, 8)"), "1");
    EXPECT_EQ(Eval("TableInfo(ОКС, 8)"), "4");
}

TEST_F(TTables, CreateRefusesAnExistingTableAndBadColumns)
{
    CreateContours();
    Do("Commit Table ОКС");
    Do("Close All");
    // Creating over an existing table file is refused and the file is left in place.
    EXPECT_THAT(DoError("Create Table ОКС (Nn Integer) File \"" + Path("ОКС.tab") + "\""),
                HasSubstr("Таблица \"" + Path("ОКС.tab") + "\" уже существует"));
    EXPECT_TRUE(std::filesystem::exists(Path("ОКС.map")));   // the existing table is untouched
    EXPECT_THAT(DoError("Create Table t2 (a Char(300)) File \"" + Path("t2.tab") + "\""),
                HasSubstr("Неверная ширина колонки a"));
    // The message names the type in lower case.
    EXPECT_THAT(DoError("Create Table t3 (a Blob) File \"" + Path("t3.tab") + "\""),
                HasSubstr("Неизвестный тип колонки a: blob"));
    Do("Open Table \"" + Path("ОКС.tab") + "\"");
    EXPECT_THAT(DoError("Insert Into ОКС (Nope) Values (1)"), HasSubstr("Колонка Nope не найдена в таблице ОКС"));
    // More values than listed columns is refused.
    EXPECT_THAT(DoError("Insert Into ОКС (Nn) Values (1, 2)"),
                HasSubstr("Число значений не совпадает с числом колонок таблицы ОКС"));
    EXPECT_EQ(Eval("TableInfo(ОКС, 8)"), "4");   // a refused insert leaves no row behind
    Do("Drop Table ОКС");
    // Drop Table removes the file as well.
    EXPECT_FALSE(std::filesystem::exists(Path("ОКС.tab")));
}

TEST_F(TTables, EmptyMappableTablesKeepTheirSystem)
{
    // project tables are created empty and opened again later: the system comes from the file
    const char* systems[] = {
        "CoordSys Earth Projection 8, 1001, \"m\", 39.03333333333, 0, 1, 1300000, -4511057.63 Bounds (-6000000, "
        "-11000000) (8000000, 3000000)",
        "CoordSys Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0 Bounds (0, 0) (1000000, 10000000)",
        "CoordSys Earth Projection 3, 1001, \"m\", 45, 0, 30, 60, 0, 0 Bounds (-1000000, -1000000) (1000000, 1000000)",
        "CoordSys Nonearth Units \"cm\" Bounds (0, 0) (2000, 2000)",
    };
    // Each system is written by Create Map; after closing and reopening the empty table the same
    // text must come back, and e is dropped so the next pass can create it again.
    for (const char* system : systems) {
        Do("Create Table e (N Integer) File \"" + Path("e.tab") + "\"");
        Do(std::string("Create Map For e ") + system);
        Do("Close Table e");
        Do("Open Table \"" + Path("e.tab") + "\"");
        EXPECT_EQ(Eval("TableInfo(e, 29)"), system);
        Do("Drop Table e");
    }
}

TEST_F(TTables, CommitAsWritesACopyInAnotherSystem)
{
    CreateContours();
    Do("Commit Table ОКС");
    // Commit As writes copy.tab with the objects converted to the given system, while ОКС keeps
    // its own path.
    Do("Commit Table ОКС As \"" + Path("copy.tab") +
       "\" CoordSys Nonearth Units \"m\" Bounds (-1000, -1000) (5000, 5000)");
    Do("Open Table \"" + Path("copy.tab") + "\"");
    EXPECT_EQ(Eval("TableInfo(copy, 29)"), "CoordSys Nonearth Units \"m\" Bounds (-1000, -1000) (5000, 5000)");
    EXPECT_EQ(Eval("TableInfo(copy, 8)"), "4");
    EXPECT_EQ(Eval("TableInfo(ОКС, 19)"), Path("ОКС.tab"));
    // bounds that leave an object outside would move it onto their edge: refused, nothing written
    EXPECT_THAT(DoError("Commit Table ОКС As \"" + Path("small.tab") +
                        "\" CoordSys Nonearth Units \"m\" Bounds (0, 0) (1000, 1000)"),
                HasSubstr("Объект записи 2 таблицы ОКС лежит вне границ ее системы координат"));
    // Record 2's square reaches x 2000, beyond the 1000 bound; neither the target nor its "~new"
    // name may be left after the refusal.
    EXPECT_FALSE(std::filesystem::exists(Path("small.tab")));
    EXPECT_FALSE(std::filesystem::exists(Path("small~new.tab")));
}

} // namespace
} // namespace vardel::mapengine::test

namespace vardel::mapengine::test {
namespace {

// The result of a Select as a text: "name:type,..." of its columns, then its rows, "|" between.
class TSelectResults : public TTables {
protected:
    // Result: appends "Into r NoSelect", so the given Select must end before any Into clause.
    std::string Result(const std::string& select)
    {
        Do(select + " Into r NoSelect");
        const int columns = std::stoi(Eval("TableInfo(r, 4)"));
        std::string text;
        for (int c = 1; c <= columns; ++c) {
            const std::string col = "Col" + std::to_string(c);
            // Each column is written as its name, a colon and the ColumnInfo code compared by the
            // cases.
            text += (c > 1 ? "," : "") + Eval("ColumnInfo(r, " + col + ", 1)") + ":" +
                    Eval("ColumnInfo(r, " + col + ", 3)");
        }
        // Each row adds "|" and its values; a query without rows gives the header alone.
        for (Do("Fetch First From r"); Eval("EOT(r)") == "F"; Do("Fetch Next From r")) {
            text += "|";
            for (int c = 1; c <= columns; ++c) text += (c > 1 ? "," : "") + Eval("r.Col" + std::to_string(c));
        }
        return text;
    }
};

TEST_F(TSelectResults, ColumnsTypesAndRowsOfEachFormOfSelect)
{
    CreateContours();
    const struct {
        const char* Select;
        const char* Result;
    } cases[] = {
        // a view: the base's columns as they are
        {"Select Nn, Mt From ОКС Where Nn > 1 Order By Nn Desc", "Nn:4,Mt:3|4,0.1|3,0.1|2,0.1"},
        // computed items take an alias or COLn and the type of their first value
        {"Select Nn \"Номер\", Nn * 2, Nn > 2, Тип_контура + \"!\" From ОКС Order By Col2 Desc",
         "Номер:4,COL2:3,COL3:7,COL4:1|4,8,T,удал!|3,6,T,обр!|2,4,F,обр!|1,2,F,сущ!"},
        // groups in order of first appearance, then ordered; aggregates over each group
        {"Select Тип_контура, Count(*), Sum(Nn), Avg(Nn), Min(ID_контура), Max(Nn) From ОКС Group By Тип_контура",
         "Тип_контура:1,COL2:3,COL3:3,COL4:3,COL5:1,COL6:3|обр,2,5,2.5,к2,3|сущ,1,1,1,к1,1|удал,1,4,4,к4,4"},
        {"Select Номер_ОН, Count(*) From ОКС Group By Col1 Order By Col2 Desc, Col1", "Номер_ОН:4,COL2:3|7,3|8,1"},
        // aggregates without Group By: one row, even over no rows
        {"Select Count(*), Sum(Nn) From ОКС Where Nn > 100", "COL1:3,COL2:3|0,0"},
        {"Select * From ОКС Where Тип_контура = \"сущ\"",
         "Nn:4,Номер_ОН:4,Тип_контура:1,Mt:3,Площадь:2,ID_контура:1|1,7,сущ,0.1,12.35,к1"},
        {"Select Nn From ОКС Where Nn = 99", "Nn:4"},
    };
    for (const auto& c : cases) EXPECT_EQ(Result(c.Select), c.Result) << c.Select;
}

TEST(TStatementTexts, ALineBreakInsideALiteralNeitherEndsNorContinuesAStatement)
{
    // A line break inside a double-quoted literal stays in its statement; outside one, a line that
    // starts with a blank joins the previous line, the break becoming a blank, so "T\n  Position"
    // gives "T   Position". Lines starting with "!" are headers and are dropped.
    const struct {
        const char* Text;
        std::vector<std::string> Statements;
    } cases[] = {
        {"Insert Into T (C) Values (\"a\r\n  b\")\r\nCommit Table T",
         {"Insert Into T (C) Values (\"a\r\n  b\")", "Commit Table T"}},
        // outside a literal a line that starts with a blank still continues the statement
        {"Map From T\n  Position (1,1) Units \"in\"", {"Map From T   Position (1,1) Units \"in\""}},
        {"!Workspace\n\nOpen Table \"a\nb.tab\"\n", {"Open Table \"a\nb.tab\""}},
        {"!Table \"x\nSet Map\n  Zoom 1", {"Set Map   Zoom 1"}},   // a header's quote opens nothing
        {"Print \"\"\"\n\"\"\"\nPrint \"x\"", {"Print \"\"\"\n\"\"\"", "Print \"x\""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitStatements(c.Text), c.Statements) << c.Text;
}

TEST_F(TTables, ALiteralCarriesItsLineBreaksIntoTheColumnAndTheFile)
{
    Do("Create Table Тексты (Текст Char(40)) File \"" + Path("Тексты.tab") + "\"");
    // Two statements in one text, split at the bare "\n"; the first literal keeps its CR LF.
    Do("Insert Into Тексты (Текст) Values (\"охранная\r\n  зона\")\nInsert Into Тексты (Текст) Values (\"a\nb\")");
    // The literal is never closed, so the failing text inserts no row; the count below stays 2.
    EXPECT_THAT(DoError("Insert Into Тексты (Текст) Values (\"начало\n  конец)\nCommit Table Тексты"),
                HasSubstr("Не закрыта строка"));
    Do("Commit Table Тексты");
    // Restarting and reopening makes the values come from the file, so the line breaks must have
    // been written.
    Restart();
    Do("Open Table \"" + Path("Тексты.tab") + "\"");
    EXPECT_EQ(Eval("TableInfo(Тексты, 8)"), "2");
    Do("Fetch First From Тексты");
    EXPECT_EQ(Eval("Тексты.Текст"), "охранная\r\n  зона");
    Do("Fetch Next From Тексты");
    EXPECT_EQ(Eval("Тексты.Текст"), "a\nb");
}

} // namespace
} // namespace vardel::mapengine::test
