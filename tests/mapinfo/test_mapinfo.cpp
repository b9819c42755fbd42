/*
 * Tests the TMapInfo wrapper in two setups. MapInfoTest wires it to a fake application that
 * records every sent text, marks evaluations and returns canned answers, so the tests check exact
 * statement and expression texts, how answers are parsed, and how a failure latches and shows one
 * message on a headless UI. MapInfoEngineTest passes no application, so the wrapper works on the
 * embedded engine against a real table built in a temporary folder. Each fixture declares its UI
 * and scope before the wrapper, so the headless UI is installed before the wrapper exists and is
 * still present while it is destroyed.
 */
#include "mapinfo/u_mapinfo.h"

#include "common/u_procs.h"

#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"

#include "FakeMapInfo.h"
#include "TestSupport.h"

#include <functional>
#include <map>
#include <set>
#include <gtest/gtest.h>

using namespace vardel;

namespace {

// Members are built in declaration order: ui, then the scope that installs it, then the fake, then
// mi over the fake. Destruction runs in reverse, so mi goes first.
class MapInfoTest : public ::testing::Test {
protected:
    // What was sent, evaluations marked with a leading "=".
    std::vector<std::string> Sent() const
    {
        // The "=" prefix lets a single vector of strings compare statements and evaluations
        // together, as FunctionTextsAndAnswers does.
        std::vector<std::string> texts;
        for (const auto& call : app->Calls) texts.push_back((call.IsEval ? "=" : "") + call.Text);
        return texts;
    }
    // An empty string stands for "nothing sent", which keeps back() off an empty vector. The whole
    // list is rebuilt on each call.
    std::string Last() const { return app->Calls.empty() ? std::string() : Sent().back(); }
    void Answer(const std::map<std::string, std::string>& answers)
    {
        // Each key must equal the expression exactly as the wrapper formats it, for example
        // Round(2.345,"0.01"), or the answer is never matched.
        for (const auto& [text, answer] : answers) app->Answer(text, answer);
    }

    std::shared_ptr<ui::THeadlessUi> ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope {ui};
    std::shared_ptr<test::TFakeMapInfo> app = std::make_shared<test::TFakeMapInfo>();
    // The third argument is the owner that LatchOneMessageThenSilenceUntilCleared expects on the
    // message shown for a failure.
    TMapInfo mi {app, "/app/", 0x31};
};

} // namespace

TEST_F(MapInfoTest, StatementTexts)
{
    using TCall = std::function<void(TMapInfo&)>;
    // Expected texts keep the space left by an empty optional clause, as in "Close All ". Quotes
    // inside strings are doubled. Large and tiny numbers use an upper-case exponent (1e20 becomes
    // 1E20). A TInsertInto value outside the enum drops the Into clause. SaveWorkspace("") sends
    // the same text as RunMenuCommand(109).
    const std::vector<std::pair<TCall, std::string>> cases = {
        {[](TMapInfo& m) { m.AddMap(3, "ОКС", true); }, "Add Map Window 3 Layer ОКС Animate"},
        {[](TMapInfo& m) { m.AlterButtonItem("h", true, false, true, true); }, "Alter Button Item h Disable Check"},
        {[](TMapInfo& m) { m.AlterObjectGeography("v", 1, 0.5); }, "Alter Object v Geography 1, 0.5"},
        {[](TMapInfo& m) { m.AlterObjectInfo("v", 2, std::string("Pen (1,2,0)")); },
         "Alter Object v Info 2, Pen (1,2,0)"},
        {[](TMapInfo& m) { m.AlterObjectNode("v", aoAdd, 0, 0, 10.5, 20); }, "Alter Object v Node Add  (10.5, 20)"},
        {[](TMapInfo& m) { m.AlterObjectNode("v", aoSet, 1, 2, 3, 4); },
         "Alter Object v Node Set Position 1, 2 (3, 4)"},
        {[](TMapInfo& m) { m.AlterObjectNode("v", aoRemove, 1, 5, 0, 0); }, "Alter Object v Node Remove Position 1, 5"},
        {[](TMapInfo& m) { m.CloseAll(false); }, "Close All "},
        {[](TMapInfo& m) { m.CloseWindow(7, true); }, "Close Window 7 Interactive"},
        {[](TMapInfo& m) { m.CommitTable("ОКС", "", ""); }, "Commit Table ОКС "},
        {[](TMapInfo& m) { m.CommitTable("t", "/p/a \"b\".tab", "CoordSys Earth"); },
         "Commit Table t As \"/p/a \"\"b\"\".tab\" CoordSys Earth"},
        {[](TMapInfo& m) {
             // The three point lists become the multipoint, region and polyline parts, each with
             // its count: the two region points give "Region 1 2", and the empty polyline still
             // emits "Pline 0" followed by the pen.
             m.CreateCollection(iiVariable, "c", {"(1,2)"}, {"(0,0)", "(1,1)"}, {}, "Pen(1)", "Brush(2)", "Symbol(3)");
         },
         "Create Collection Into Variable c Multipoint 1 (1,2) Symbol(3) Region 1 2 (0,0)(1,1) Pen(1) Brush(2) Pline 0 "
         " Pen(1)"},
        {[](TMapInfo& m) { m.CreateLine(iiWindow, "5", 1, 2, 3, 4, ""); }, "Create Line Into Window 5 (1,2)(3,4) "},
        {[](TMapInfo& m) { m.CreateMap("t", "CoordSys Table x"); }, "Create Map For t CoordSys Table x"},
        {[](TMapInfo& m) { m.CreatePoint(iiVariable, "p", 1234567.891, 0.25, "Symbol (35,0,12)"); },
         "Create Point Into Variable p (1234567.891, 0.25) Symbol (35,0,12)"},
        {[](TMapInfo& m) { m.CreateRect(static_cast<TInsertInto>(9), "", 0, 0, 1e20, 0.0000015, ""); },
         "Create Rect  (0,0)(1E20,1.5E-6) "},
        {[](TMapInfo& m) {
             // The region text gives the point count (3) and then the points joined with no
             // separator.
             m.CreateRegion(iiVariable, "r", {"(0,0)", "(0,1)", "(1,1)"}, "Brush (2,0,0)");
         },
         "Create Region Into Variable r 3 (0,0)(0,1)(1,1) Brush (2,0,0)"},
        {[](TMapInfo& m) { m.CreateTable("ОКС", "ID Integer", "/prj/ОКС.TAB", ""); },
         "Create Table ОКС (ID Integer) File \"/prj/ОКС.TAB\" "},
        {[](TMapInfo& m) { m.CreateText(iiVariable, "t", "Дом \"А\"", 0, 1, 2, 3, "(\"Arial\",0,10,0)", ""); },
         "Create Text Into Variable t \"Дом \"\"А\"\"\" (0,1)(2,3) Font (\"Arial\",0,10,0) "},
        {[](TMapInfo& m) { m.Delete("t", 0); }, "Delete From t "},
        {[](TMapInfo& m) { m.Delete("t", 12); }, "Delete From t Where RowID=12"},
        {[](TMapInfo& m) { m.DropTable("tmp"); }, "Drop Table tmp"},
        {[](TMapInfo& m) { m.ExtractNodes("o", "v", 1, 2, 5, true); }, "o = ExtractNodes(v, 1, 2, 5, 1)"},
        {[](TMapInfo& m) { m.Fetch("ОКС", fdNext); }, "Fetch Next From ОКС"},
        {[](TMapInfo& m) { m.Fetch("ОКС", fdRec, 4); }, "Fetch Rec 4 From ОКС"},
        {[](TMapInfo& m) { m.ImportMIF("/tmp/a.mif", "/prj/a.tab", true); },
         "Import \"/tmp/a.mif\" Type \"MIF\" Into \"/prj/a.tab\" Overwrite"},
        {[](TMapInfo& m) {
             // Only as many values as fields are used, so the third value "extra" is dropped.
             m.Insert("t", {"a", "b"}, {"1", "\"x\"", "extra"});
         },
         "Insert Into t (a,b) Values(1,\"x\")"},
        {[](TMapInfo& m) { m.InsertBySelect("d", "", "s", ""); }, "Insert Into d Select * From s"},
        {[](TMapInfo& m) { m.InsertBySelect("d", "a,b", "s", ""); }, "Insert Into d (a,b) Select a,b From s"},
        {[](TMapInfo& m) { m.LoadWorkspace("\"/prj/_тех_план.wor\""); }, "Run Application \"/prj/_тех_план.wor\""},
        {[](TMapInfo& m) { m.MetaData("t", mdSetKey, "\\Tarmos\\Program", "Тех \"план\""); },
         "MetaData Table t SetKey \"\\Tarmos\\Program\" To \"Тех \"\"план\"\"\""},
        {[](TMapInfo& m) { m.MetaData("t", mdDestroy, "", ""); }, "MetaData t Destroy"},
        {[](TMapInfo& m) { m.ObjectsDisaggregate("t", dtAll, ""); }, "Objects Disaggregate Into Table t All "},
        {[](TMapInfo& m) { m.OpenTable("/prj/ОКС.TAB", Param(otHide) | Param(otReadOnly), "ОКС"); },
         "Open Table \"/prj/ОКС.TAB\" As ОКС Hide ReadOnly"},
        {[](TMapInfo& m) { m.OpenTable("/prj/a.TAB", 0, ""); }, "Open Table \"/prj/a.TAB\" "},
        {[](TMapInfo& m) { m.Print("Готово \"1\"", false); }, "Print \"Готово \"\"1\"\"\""},
        {[](TMapInfo& m) { m.RemoveMap(2, std::int64_t(3), false); }, "Remove Map Window 2 Layer 3"},
        {[](TMapInfo& m) { m.RunMenuCommand(109); }, "Run Menu Command 109"},
        {[](TMapInfo& m) { m.SaveWorkspace(""); }, "Run Menu Command 109"},
        {[](TMapInfo& m) { m.SaveWorkspace("/prj/a.wor"); }, "Save Workspace As \"/prj/a.wor\""},
        {[](TMapInfo& m) { m.SetCoordSys("Table", std::string("ОКС")); }, "Set CoordSys Table ОКС"},
        {[](TMapInfo& m) { m.SetDistanceUnits("m"); }, "Set Distance Units \"m\""},
        {[](TMapInfo& m) {
             // Window 0 leaves the Window clause empty, hence the double space. The layer clauses
             // are joined by single spaces.
             m.SetMap(0, "Center (1,2)", {"Layer 1 Display Off", "Layer 2 Label Auto On"});
         },
         "Set Map  Center (1,2)  Layer 1 Display Off Layer 2 Label Auto On"},
        {[](TMapInfo& m) { m.SetMap(4, "Zoom Entire", {}); }, "Set Map Window 4 Zoom Entire "},
        {[](TMapInfo& m) { m.SetMapRedraw(4, false); }, "Set Map Window 4 Redraw Off"},
        {[](TMapInfo& m) { m.SetPaperUnits("cm"); }, "Set Paper Units \"cm\""},
        {[](TMapInfo& m) { m.SetWindow(4, "Title \"План\""); }, "Set Window 4 Title \"План\""},
        {[](TMapInfo& m) {
             // The value clauses are joined by commas. The empty fourth argument leaves a double
             // space after the field name.
             m.ShadeValues(4, "ОКС", "Тип_контура", "", {"\"обр\" Brush (2,1,0)", "\"сущ\" Brush (2,2,0)"}, "");
         },
         "Shade Window 4 ОКС With Тип_контура  Values \"обр\" Brush (2,1,0),\"сущ\" Brush (2,2,0) "},
        {[](TMapInfo& m) {
             // Fields and values pair up as a=1,b=2. A nonzero row adds the Where RowID clause,
             // just as Delete with 12 does while Delete with 0 omits it.
             m.Update("t", {"a", "b"}, {"1", "2"}, 3);
         },
         "Update t Set a=1,b=2 Where RowID=3"},
    };
    // Calls is cleared before each case, so Last() and the size check see only that case's output.
    for (const auto& [call, text] : cases) {
        app->Calls.clear();
        call(mi);
        EXPECT_EQ(Last(), text);
        // Streaming the expected text names the failing case when more than one text is sent.
        EXPECT_EQ(app->Calls.size(), 1u) << text;
    }
    // No case may latch a failure or show a message.
    EXPECT_TRUE(mi.IsSuccess);
    EXPECT_TRUE(ui->Messages.empty());
}

// Evaluated results are checked after parsing into the typed views of a value (AsInteger, AsFloat,
// AsString).
TEST_F(MapInfoTest, FunctionTextsAndAnswers)
{
    Answer({{"CentroidX(v)", "2.5"}, {"CentroidY(v)", "3.5"}, {"EOT(ОКС)", "T"}, {"FrontWindow()", "abc"},
                    {"ColumnInfo(ОКС,Col2,1)", "Номер_ОН"}, {"Val(\"1\"\"2\")", "1"}, {"Round(2.345,\"0.01\")", "2.35"},
                    {"Round(5,\"0.01\")", "5"}, {"Round(5.1,\"0.01\")", "5.1"}, {"Round(5,\"1\")", "5"}});
    EXPECT_EQ(mi.CentroidX("v"), 2.5);
    // The answer 2.5 gives 2 and 3.5 gives 4, so the integer view rounds half to even.
    EXPECT_EQ(mi.Eval("CentroidX(v)").AsInteger, 2);   // halves to even
    EXPECT_EQ(mi.Eval("CentroidY(v)").AsInteger, 4);
    EXPECT_TRUE(mi.EOT("ОКС"));
    // "T" reads as true for EOT, but its float view is 0 because the text is not numeric.
    EXPECT_EQ(mi.Eval("EOT(ОКС)").AsFloat, 0);
    // The non-numeric answer "abc" makes FrontWindow return 0 rather than fail.
    EXPECT_EQ(mi.FrontWindow(), 0);
    EXPECT_EQ(mi.ColumnInfo(std::string("ОКС"), std::int64_t(2), 1).AsString, "Номер_ОН");
    // The argument 1"2 is sent as the quoted literal "1""2", which is the exact key answered
    // above.
    EXPECT_EQ(mi.ValMI("1\"2"), 1);   // the argument is quoted, never pasted
    EXPECT_EQ(mi.RoundMIStr(2.345, "0.01"), "2.35");
    // The engine answers "5", and the wrapper pads it to the two decimals of the step "0.01". With
    // step "1" no decimals are added.
    EXPECT_EQ(mi.RoundMIStr(5, "0.01"), "5.00");
    EXPECT_EQ(mi.RoundMIStr(5.1, "0.01"), "5.10");
    EXPECT_EQ(mi.RoundMIStr(5, "1"), "5");
    // Only the sent texts are checked here: CartesianDistance separates its arguments with ", ",
    // the others use a bare comma, and RowID becomes a column reference on the table.
    app->Calls.clear();
    mi.CartesianDistance(1, 2, 3, 4.5, "m");
    mi.ObjectNodeX("v", 1, 2);
    mi.TableInfo(std::int64_t(3), 19);
    mi.RowID("ОКС");
    EXPECT_EQ(Sent(), (std::vector<std::string> {"=CartesianDistance(1, 2, 3, 4.5, \"m\")", "=ObjectNodeX(v,1,2)",
                                                   "=TableInfo(3,19)", "=ОКС.RowID"}));
}

// Static helpers that need no application.
TEST_F(MapInfoTest, TextHelpers)
{
    EXPECT_EQ(TMapInfo::StrToMI("a\"b"), "a\"\"b");
    EXPECT_EQ(TMapInfo::QuotedStr(""), "\"\"");
    // 3725 s = 3600 (1 h) + 120 (2 min) + 5 s.
    EXPECT_EQ(TMapInfo::TimerToStr(3725), "1ч. 2м. 5с.");
    // A Pen or Brush clause is picked out of a combined style and rewritten as a MAKEPEN or
    // MAKEBRUSH call. A missing clause gives "".
    EXPECT_EQ(TMapInfo::PenFromStr("Pen (1,2,0) Brush (2,0,0)"), "MAKEPEN (1,2,0)");
    EXPECT_EQ(TMapInfo::BrushFromStr("Pen (1,2,0) Brush (2,0,0)"), "MAKEBRUSH (2,0,0)");
    EXPECT_EQ(TMapInfo::FontFromStr("Pen (1,2,0)"), "");
    // FontSymbol maps to MakeFontSymbol and Symbol to MakeSymbol. A style with neither gives "".
    EXPECT_EQ(TMapInfo::SymbolFromStr("Pen (1,2,0) FontSymbol (40,0,12,\"MapInfo Symbols\",0,0)"),
              "MakeFontSymbol (40,0,12,\"MapInfo Symbols\",0,0)");
    EXPECT_EQ(TMapInfo::SymbolFromStr("Symbol (35,0,12)"), "MakeSymbol (35,0,12)");
    EXPECT_EQ(TMapInfo::SymbolFromStr("Pen (1,2,0)"), "");
}

// The variable is declared before the failure so that UnDim can be checked while the failure is
// latched.
TEST_F(MapInfoTest, LatchOneMessageThenSilenceUntilCleared)
{
    const std::string name = mi.Dim("Object");
    EXPECT_FALSE(name.empty());
    // Fail makes the fake reject exactly this statement text.
    app->Fail("Fetch First From ОКС", "Ошибка MapBasic");
    mi.Fetch("ОКС", fdFirst);
    EXPECT_FALSE(mi.IsSuccess);
    // The stored error is the engine message, a blank line, then the statement that failed.
    EXPECT_EQ(mi.ErrorStr, "Ошибка MapBasic\r\n\r\nFetch First From ОКС");
    ASSERT_EQ(ui->Messages.size(), 1u);
    EXPECT_EQ(ui->Messages[0].Text, mi.ErrorStr);
    EXPECT_EQ(ui->Messages[0].Owner, 0x31u);

    // While latched nothing is sent except UnDim, each query returns its default (true, 0 or
    // empty), and no second message appears.
    app->Calls.clear();
    mi.Fetch("ОКС", fdNext);
    mi.Insert("t", {"a"}, {"1"});
    EXPECT_TRUE(mi.EOT("ОКС"));
    EXPECT_EQ(mi.FrontWindow(), 0);
    EXPECT_EQ(mi.Dim("Object"), "");
    EXPECT_EQ(mi.CentroidX("v"), 0);
    mi.UnDim(name);   // still sent while latched
    EXPECT_EQ(Sent(), std::vector<std::string> {"Undim " + name});
    EXPECT_EQ(ui->Messages.size(), 1u);

    // Clearing the state with ErrorState(false, "") resumes sending.
    mi.ErrorState(false, "");
    mi.Fetch("ОКС", fdNext);
    EXPECT_EQ(Last(), "Fetch Next From ОКС");
}

// A failed Run Application clears IsSuccess but shows nothing. A failed evaluation stores only the
// engine text, without the expression, and shows one message.
TEST_F(MapInfoTest, RunApplicationFailsSilentlyAndEvaluationShowsTheBareText)
{
    // FailPattern rejects every text matching the pattern, whatever the path.
    app->FailPattern("Run Application.*", "Ошибка MapBasic");
    mi.LoadWorkspace("/prj/a.wor");
    EXPECT_FALSE(mi.IsSuccess);
    EXPECT_TRUE(ui->Messages.empty());
    // The latch must be cleared, or Area would not be sent at all.
    mi.ErrorState(false, "");
    app->FailPattern("Area.*", "Ошибка выражения");
    mi.Area("v", "sq m");
    EXPECT_EQ(mi.ErrorStr, "Ошибка выражения");
    EXPECT_EQ(ui->Messages.size(), 1u);
}

// Each call has a zero window, empty lists or a zero position, so each is skipped without counting
// as a failure.
TEST_F(MapInfoTest, NothingIsSentForEmptyOrShortArguments)
{
    app->Calls.clear();
    mi.CloseWindow(0, false);
    mi.Insert("t", {}, {});
    mi.Update("t", {}, {}, 0);
    mi.AlterObjectNode("v", aoSet, 0, 1, 0, 0);
    mi.SetMapRedraw(0, true);
    EXPECT_TRUE(app->Calls.empty());
    EXPECT_TRUE(mi.IsSuccess);

    // Unlike the empty-list case, this latches a failure and shows one message, yet still sends
    // nothing.
    mi.Update("t", {"a", "b"}, {"1"}, 0);   // fewer values than fields: a failure, not a read past the end
    EXPECT_FALSE(mi.IsSuccess);
    EXPECT_TRUE(app->Calls.empty());
    EXPECT_EQ(ui->Messages.size(), 1u);
}

// Two wrappers over the same fake must never hand out the same name: 5 names from each give 10
// distinct, non-empty names.
TEST_F(MapInfoTest, VariableNamesAreUniqueAcrossWrappers)
{
    // Built without the owner argument.
    TMapInfo other(app, "/app/");
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) {
        names.insert(mi.Dim("Object"));
        names.insert(other.Dim("Object"));
    }
    EXPECT_EQ(names.size(), 10u);
    EXPECT_FALSE(names.count(""));
}

// The answers describe three tables, two windows with ids 101 and 102, two columns of ОКС and two
// layers in window 101.
TEST_F(MapInfoTest, FindersAndLists)
{
    Answer({{"NumTables()", "3"},
            {"TableInfo(1,1)", "ОКС"},
            {"TableInfo(1,3)", "1"},
            {"TableInfo(1,5)", "T"},
            {"TableInfo(2,1)", "Query1"},
            {"TableInfo(2,3)", "2"},
            {"TableInfo(2,5)", "F"},
            {"TableInfo(3,1)", "Листы"},
            {"TableInfo(3,3)", "1"},
            {"TableInfo(3,5)", "T"},
            {"SelectionInfo(3)", "2"},
            {"NumWindows()", "2"},
            {"WindowInfo(1,1)", "Технический план: ОКС"},
            {"WindowInfo(2,1)", "План"},
            {"WindowID(1)", "101"},
            {"WindowID(2)", "102"},
            {"NumCols(ОКС)", "2"},
            {"ColumnInfo(ОКС,Col1,1)", "Номер_ОН"},
            {"ColumnInfo(ОКС,Col2,1)", "Тип_контура"},
            {"MapperInfo(101,9)", "2"},
            {"LayerInfo(101,1,1)", "ОКС"},
            {"LayerInfo(101,2,1)", "Листы"}});
    EXPECT_TRUE(mi.FindTable("ОКС"));
    EXPECT_FALSE(mi.FindTable("окс"));   // exact comparison
    // True allows a partial title match (101). False needs the whole title, so "Технический план"
    // finds nothing while "План" finds 102.
    EXPECT_EQ(mi.FindWindow("Технический план", true), 101);
    EXPECT_EQ(mi.FindWindow("Технический план", false), 0);
    EXPECT_EQ(mi.FindWindow("План", false), 102);
    // Layers are numbered from 1: Листы is the second layer of window 101.
    EXPECT_EQ(mi.FindLayer(101, "Листы"), 2);
    // In partial mode "тип" matches Тип_контура despite the case. An exact match finds no column.
    EXPECT_EQ(mi.FindColumn("ОКС", "тип", true), 2);
    EXPECT_EQ(mi.FindColumn("ОКС", "тип", false), 0);

    std::vector<std::string> list;
    // lpNone puts "(нет)" first and lpSelection adds "Selection". Query1 is left out under these
    // flags. The result is the list index of the name matched without case: "листы" is at 3.
    EXPECT_EQ(mi.CreateLayersList(list, "листы", Param(lpNone) | Param(lpSelection) | Param(lpTable)), 3);
    EXPECT_EQ(list, (std::vector<std::string> {"(нет)", "Selection", "ОКС", "Листы"}));
    // The excluded name Листы is skipped, lpQuery brings in Query1, and an empty name gives 0.
    EXPECT_EQ(mi.CreateLayersList(list, "", Param(lpQuery) | Param(lpMap), {"Листы"}), 0);
    EXPECT_EQ(list, (std::vector<std::string> {"ОКС", "Query1"}));
    // The true flag appends "(нет)" after the columns, and "ТИП" matches Тип_контура at index 1.
    EXPECT_EQ(mi.CreateFieldsList(list, "ОКС", true, "ТИП"), 1);
    EXPECT_EQ(list, (std::vector<std::string> {"Номер_ОН", "Тип_контура", "(нет)"}));

    app->Calls.clear();
    // An unknown table is only looked up through evaluations, with no statement sent.
    mi.CloseTable("Нет", ctCommit);   // not open: nothing sent beyond the look-up
    for (const auto& call : app->Calls) EXPECT_TRUE(call.IsEval) << call.Text;
    // An open table is committed and then closed, as the last two sends.
    mi.CloseTable("ОКС", ctCommit);
    EXPECT_EQ(Sent()[Sent().size() - 2], "Commit Table ОКС ");
    EXPECT_EQ(Last(), "Close Table ОКС ");
}

// Text geometry is derived from the font attributes that are queried by evaluation.
TEST_F(MapInfoTest, TextSizedToItsFontAndCallbackFields)
{
    const std::string font = "(\"DejaVu Sans\",0,10,0)";
    // The "12.5" answer serves CommandInfoFromStr below, which evaluates the field text as it
    // stands.
    Answer({{"StyleAttr(" + font + ",3)", "10"}, {"StyleAttr(" + font + ",1)", "DejaVu Sans"}, {"12.5", "12.5"}});
    mi.CreateTextByFont("R", "Дом 1", font, 100, 200, 2, taLeft, taTop);
    // Height = font size 10 × 0.048 × scale 2 = 0.96. Width is the height scaled by StrWidthK for
    // the text and font name.
    const double h = 10 * 0.048 * 2;
    const double w = h * StrWidthK("Дом 1", "DejaVu Sans");
    EXPECT_EQ(Last(), FormatStr("Create Text Into Variable R \"Дом 1\" (%g,%g)(%g,%g) Font %s ",
                                {100.0, 200.0, 100 + w, 200 - h, font}));
    // Centre and bottom alignment put x at 100 ± w/2, and y runs from 200 + h down to 200.
    mi.CreateTextByFont("R", "Дом 1", font, 100, 200, 2, taCenter, taBottom);
    EXPECT_EQ(Last(), FormatStr("Create Text Into Variable R \"Дом 1\" (%g,%g)(%g,%g) Font %s ",
                                {100 - w / 2, 200 + h, 100 + w / 2, 200.0, font}));

    // A callback message "MI:a,b,c": field n is evaluated as it stands, even while latched.
    mi.ErrorState(true, "раньше");
    const auto field = mi.CommandInfoFromStr("MI:1,12.5,3", 2);
    EXPECT_EQ(field.AsString, "12.5");
    EXPECT_EQ(field.AsFloat, 12.5);
    // A float such as 12.5 has an integer view of 0, not a truncated 12.
    EXPECT_EQ(field.AsInteger, 0);   // not an integer text
    // A wrong prefix, or a field index past the last field, gives an empty value.
    EXPECT_EQ(mi.CommandInfoFromStr("XX:1,2", 1).AsVariant, "");
    EXPECT_EQ(mi.CommandInfoFromStr("MI:1,2", 9).AsVariant, "");
}

// SetCallBack hands the receiver straight to the application, and nullptr clears it.
TEST_F(MapInfoTest, CallBackReachesTheApplication)
{
    // The smallest receiver: it overrides Print with an empty body.
    struct TReceiver : mapengine::IMapInfoCallBack {
        void Print(const std::string&) override {}
    };
    const auto receiver = std::make_shared<TReceiver>();
    mi.SetCallBack(receiver);
    EXPECT_EQ(app->CallBack, receiver);
    mi.SetCallBack(nullptr);
    EXPECT_EQ(app->CallBack, nullptr);
}

// Calls is cleared inside the scope, so anything sent by the destructor would show up after the
// block.
TEST_F(MapInfoTest, WrapperOverTheCallersApplicationClosesNothing)
{
    {
        TMapInfo local(app, "/app/");
        app->Calls.clear();
    }
    EXPECT_TRUE(app->Calls.empty());
}

// The composite operations over the embedded engine, on a table made here.
class MapInfoEngineTest : public ::testing::Test {
protected:
    // The same object variable is reused: first a region spanning x 10–40 and y 20–30, then the
    // point (5,70), each inserted as one row. After that it is undimmed and the table is
    // committed.
    MapInfoEngineTest()
    {
        mi.SetCoordSys("NonEarth", std::string("Units \"m\" Bounds (0,0)(2000000,2000000)"));
        mi.CreateTable("ОКС", "Номер_ОН Integer, Тип_контура Char(10)", Tab(), "");
        mi.CreateMap("ОКС", "CoordSys NonEarth Units \"m\" Bounds (0,0)(2000000,2000000)");
        const std::string o = mi.Dim("Object");
        mi.CreateRegion(iiVariable, o, {"(10,20)", "(10,30)", "(40,30)", "(40,25)"}, "");
        mi.Insert("ОКС", {"Номер_ОН", "Тип_контура", "obj"}, {"1", "\"обр\"", o});
        mi.CreatePoint(iiVariable, o, 5, 70, "");   // a point is its own bounding box
        mi.Insert("ОКС", {"Номер_ОН", "Тип_контура", "obj"}, {"2", "\"сущ\"", o});
        mi.UnDim(o);
        mi.CommitTable("ОКС", "", "");
    }

    // Upper-case extension: the files keep the case they were given.
    std::string Tab() const { return (folder.Path() / "ОКС.TAB").string(); }

    // Declared first so it is destroyed last, after mi, which keeps the table files present while
    // the wrapper still exists.
    os::TTempFolder folder;
    std::shared_ptr<ui::THeadlessUi> ui = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope {ui};
    // With no application passed, the wrapper works on the embedded engine.
    TMapInfo mi {nullptr, "/app/"};
};

TEST_F(MapInfoEngineTest, FindersListsAndBounds)
{
    ASSERT_TRUE(mi.IsSuccess) << mi.ErrorStr;
    EXPECT_TRUE(mi.FindTable("ОКС"));
    EXPECT_FALSE(mi.FindTable("Листы"));
    EXPECT_EQ(mi.FindColumn("ОКС", "ТИП_", true), 2);
    std::vector<std::string> list;
    // "номер" matches Номер_ОН at index 0, and "(нет)" is still appended.
    EXPECT_EQ(mi.CreateFieldsList(list, "ОКС", true, "номер"), 0);
    EXPECT_EQ(list, (std::vector<std::string> {"Номер_ОН", "Тип_контура", "(нет)"}));
    // lpNone places "(нет)" first, so ОКС, matched without case, is at index 1.
    EXPECT_EQ(mi.CreateLayersList(list, "окс", Param(lpNone) | Param(lpMap)), 1);
    EXPECT_EQ(list, (std::vector<std::string> {"(нет)", "ОКС"}));

    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Bounds cover both rows: min x 5 comes from the point, min y 20 from the region, max x 40
    // from the region, max y 70 from the point.
    mi.GetTableBoundsByObjects("ОКС", minX, minY, maxX, maxY);
    EXPECT_TRUE(mi.IsSuccess) << mi.ErrorStr;
    EXPECT_EQ(std::vector<double>({minX, minY, maxX, maxY}), std::vector<double>({5, 20, 40, 70}));
    // No table named tmp_bounds may stay open after the bounds are found.
    EXPECT_FALSE(mi.FindTable("tmp_bounds"));
    EXPECT_TRUE(ui->Messages.empty());
}

// After reprojection the table stays open under its own name and points to the same file, no table
// named tmp_tab remains open, and the folder holds four files.
TEST_F(MapInfoEngineTest, NewProjectionRewritesTheTableInItsOwnFile)
{
    mi.SetNewProjection("ОКС", "CoordSys NonEarth Units \"m\" Bounds (-1000,-1000)(3000000,3000000)");
    ASSERT_TRUE(mi.IsSuccess) << mi.ErrorStr;
    EXPECT_TRUE(mi.FindTable("ОКС"));
    EXPECT_FALSE(mi.FindTable("tmp_tab"));
    EXPECT_EQ(mi.TableInfo(std::string("ОКС"), 8).AsInteger, 2);
    EXPECT_EQ(mi.TableInfo(std::string("ОКС"), 19).AsString, Tab());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
              4)
        << "only the table's own files remain";
}

TEST_F(MapInfoEngineTest, WindowFindersOnTheEngine)
{
    // A positive window id means the map window was opened. Otherwise the error text is shown.
    const int window = mi.MapFrom("ОКС", "");
    ASSERT_GT(window, 0) << mi.ErrorStr;
    mi.SetWindow(window, "Title " + TMapInfo::QuotedStr("Технический план: ОКС"));
    // The same partial and exact title rules apply on the engine as with the fake.
    EXPECT_EQ(mi.FindWindow("Технический план", true), window);
    EXPECT_EQ(mi.FindWindow("Технический план", false), 0);
    EXPECT_EQ(mi.FindLayer(window, "ОКС"), 1);
    EXPECT_EQ(mi.FindLayer(window, "Листы"), 0);
    // Only checked to finish without a failure or a message.
    mi.ScaleWindow(window);
    EXPECT_TRUE(mi.IsSuccess) << mi.ErrorStr;
    EXPECT_TRUE(ui->Messages.empty());
}
