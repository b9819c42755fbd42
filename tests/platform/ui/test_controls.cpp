/*
 * Tests for the dialog controls. Every value-taking control reads and writes its value as text
 * through SetValueText and ValueText, refuses unsuitable text with an error, and then keeps its
 * state unchanged. OnChange fires only on real changes. TSampleForm builds one form holding each
 * kind, nested in a page control and a group box, and each test makes a fresh form. Further tests
 * cover the check-list bit mask, multi-node trees, memo insertion, progress percent, grid rows
 * bound to a source, and scaling by percent.
 */
#include "platform/os/Error.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListControls.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/TreeView.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vardel;
using namespace vardel::ui;

namespace {

// A window with one control of each kind that takes a value, nested the way dialogs nest them.
class TSampleForm : public TForm {
public:
    TSampleForm() : TForm("fmSample", "Образец")
    {
        Bounds = {10, 20, 400, 300};
        FontSize = 8;
        auto& pages = Add<TPageControl>("pcMain");
        auto& first = pages.AddPage("tsMain", " Основные сведения");
        pages.AddPage("tsDocs", "Документы");
        auto& box = first.Add<TGroupBox>("gbOptions");
        box.Bounds = {8, 8, 200, 100};
        box.Add<TCheckBox>("cbZip", "Архивировать");
        box.Add<TRadioGroup>("rgKind", std::vector<std::string> {"Здание", "Сооружение", "Помещение"});
        auto& combo = first.Add<TComboBox>("cbRegion");
        combo.AddItem("Москва", 77);
        combo.AddItem("Чувашская Республика", 21);
        // As the cases show, cbFree keeps any text as its value, while cbRegion answers the index
        // of a listed item.
        first.Add<TComboBox>("cbFree", false).AddItem("один", 1);
        auto& list = first.Add<TCheckList>("clSections");
        list.AddItem("Общие сведения");
        // Item 1 is disabled: it cannot be checked, either by text or by mask.
        list.AddItem("Чертёж", false);
        list.AddItem("Схема");
        first.Add<TEdit>("edName");
        first.Add<TMemo>("mmNote");
        first.Add<TDateEdit>("deDate");
        auto& tree = first.Add<TTreeView>("tvDoc");
        tree.AddRoot("КПТ").Add("Участки").Add("21:02:010106:15", 15);
        // A tree that takes several nodes, with texts padded as the extract viewer pads them.
        auto& many = first.Add<TTreeView>("tvMany");
        many.MultiSelect = true;
        auto& plan = many.AddRoot(" 21:02:010106 ");
        auto& parcels = plan.Add("Участки");
        // With blanks ignored, this node and the one under Здания carry the same text, so a bare
        // name has to pick one of them.
        parcels.Add(" 21:02:010106:15 ", 15);
        parcels.Add("21:02:010106:16", 16);
        plan.Add("Здания").Add("21:02:010106:15", 115);
        plan.Add("Адреса").Add("ул. Ленина, 5");
    }
};

// A fixed source of four rows whose cells show their row number; current records where the grid
// moved it.
class TRows : public IGridSource {
public:
    int RowCount() const override { return 4; }
    int CurrentRow() const override { return current; }
    void MoveTo(int row) override { current = row; }
    std::string Cell(int row, std::string_view) const override { return std::to_string(row); }
    int current = 0;
};

} // namespace

TEST(Controls, ValuesAsTextForEveryKind)
{
    TSampleForm form;
    struct TCase {
        const char* Control;
        const char* Value;
        const char* Read;   // ValueText() afterwards
    };
    // The check box takes да or a digit and reads back 0 or 1. The radio group and combo box take
    // an item text or an index and read back the index, with -1 meaning none. The check list and
    // the trees take comma-separated lists, and dates read back as dd.mm.yyyy.
    const TCase cases[] = {
        {"cbZip", "да", "1"},
        {"cbZip", "0", "0"},
        {"rgKind", "Помещение", "2"},
        {"rgKind", "1", "1"},
        {"rgKind", "-1", "-1"},
        {"cbRegion", "Чувашская Республика", "1"},
        {"cbRegion", "0", "0"},
        {"cbFree", "свой текст", "свой текст"},
        {"cbFree", "один", "один"},
        {"clSections", "0,2", "0,2"},
        {"clSections", "", ""},
        {"edName", "Иванов \"И\"", "Иванов \"И\""},
        {"deDate", "05.03.2026", "05.03.2026"},
        {"deDate", "2024-02-29", "29.02.2024"},
        {"deDate", "", ""},
        {"tvDoc", "21:02:010106:15", "КПТ/Участки/21:02:010106:15"},
        {"tvDoc", "КПТ/Участки", "КПТ/Участки"},
        // blanks around a text do not count
        {"tvMany", "21:02:010106:15", " 21:02:010106 /Участки/ 21:02:010106:15 "},
        {"tvMany", "21:02:010106/Здания/21:02:010106:15", " 21:02:010106 /Здания/21:02:010106:15"},
        {"tvMany", "21:02:010106:16,21:02:010106/Здания/21:02:010106:15",
         " 21:02:010106 /Участки/21:02:010106:16, 21:02:010106 /Здания/21:02:010106:15"},
        {"tvMany", "ул. Ленина, 5", " 21:02:010106 /Адреса/ул. Ленина, 5"},
        {"tvMany", "ул. Ленина\\, 5,21:02:010106:16",
         " 21:02:010106 /Адреса/ул. Ленина\\, 5, 21:02:010106 /Участки/21:02:010106:16"},
        {"pcMain", "tsDocs", "1"},
        {"PCMAIN", "0", "0"},   // names match without regard to case
    };
    // Cases run in order on one form, so each case sees the state the previous one left.
    for (const auto& c : cases) {
        TControl* control = form.Find(c.Control);
        ASSERT_TRUE(control) << c.Control;
        // For tvMany, a bare 21:02:010106:15 resolves to the node under Участки, the earlier of
        // the two in the tree. A comma inside a text is written as \, so that it does not split
        // the list.
        control->SetValueText(c.Value);
        EXPECT_EQ(control->ValueText(), c.Read) << c.Control << " = " << c.Value;
    }
    // cbRegion was last set to index 0, Москва, whose data is 77.
    EXPECT_EQ(form.Get<TComboBox>("cbRegion").SelectedData(), 77);
}

TEST(Controls, RefusedValuesLeaveTheStateAsItWas)
{
    TSampleForm form;
    // All of these are refused: out-of-range indexes (3 of three items, 7, page 5), unknown texts,
    // impossible or partial dates, a node from another tree, and an empty list for tvMany.
    const std::pair<const char*, const char*> cases[] = {
        {"cbZip", "может быть"}, {"rgKind", "3"}, {"rgKind", "Гараж"}, {"cbRegion", "Тверь"},
        {"clSections", "1"},   // a disabled item
        {"clSections", "7"}, {"deDate", "31.02.2026"}, {"deDate", "2026"}, {"tvDoc", "Здания"}, {"pcMain", "5"},
        {"tvDoc", "КПТ/Участки,КПТ"},   // one node only
        {"tvMany", "21:02:010106:16,Гаражи"}, {"tvMany", ""},
    };
    for (const auto& [name, value] : cases) {
        TControl* control = form.Find(name);
        // The value before the attempt, so the test can check that a refused value changes
        // nothing.
        const std::string before = control->ValueText();
        EXPECT_ERROR(control->SetValueText(value),
                     "Значение \"" + std::string(value) + "\" не подходит для элемента \"" + name + "\"")
            << name << " = " << value;
        EXPECT_EQ(control->ValueText(), before) << name;
    }
    // Get<T> gives the same error for a control of another kind as for a missing name.
    EXPECT_ERROR(form.Get<TEdit>("cbZip"),
                 "В окне \"fmSample\" нет элемента \"cbZip\" нужного вида."); // a control of another kind
    EXPECT_ERROR(form.Get<TEdit>("edMissing"), "В окне \"fmSample\" нет элемента \"edMissing\" нужного вида.");
}

TEST(Controls, CheckListMaskSkipsDisabledItems)
{
    TSampleForm form;
    auto& list = form.Get<TCheckList>("clSections");
    // Setting all three bits still leaves the disabled item 1 unchecked, so the mask reads back as
    // 0b101.
    list.SetMask(0b111);
    EXPECT_EQ(list.Mask(), 0b101u);
    EXPECT_FALSE(list.Items[1].Checked);
    list.SetMask(0);
    EXPECT_EQ(list.ValueText(), "");
}

TEST(Controls, ChangeEventsFireOnRealChangesOnly)
{
    TSampleForm form;
    auto& zip = form.Get<TCheckBox>("cbZip");
    int changes = 0;
    zip.OnChange = [&] { ++changes; };
    // Setting the same state twice fires once; Click then flips the state and fires again, leaving
    // the box unchecked.
    zip.SetChecked(true);
    zip.SetChecked(true);
    zip.Click();
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(zip.Checked());
}

TEST(Controls, ATreeTakesSeveralNodesOnlyWhereItMay)
{
    TSampleForm form;
    auto& many = form.Get<TTreeView>("tvMany");
    int changes = 0;
    many.OnChange = [&] { ++changes; };
    // Selections keep the order of the text, and the last node named takes the focus.
    many.SetValueText("21:02:010106:16,21:02:010106:15");
    EXPECT_EQ(changes, 1);   // one choice, one event
    ASSERT_EQ(many.Selections().size(), 2u);
    EXPECT_EQ(many.Selections()[0]->Data, 16);
    EXPECT_EQ(many.Selections()[1]->Data, 15);
    EXPECT_EQ(many.Selected()->Data, 15);   // the last one chosen has the focus
    // The same value again is no change and fires nothing; selecting one node narrows the
    // selection and fires.
    many.SetValueText("21:02:010106:16,21:02:010106:15");
    EXPECT_EQ(changes, 1);
    many.Select(many.Selections()[0]);
    EXPECT_EQ(many.Selections().size(), 1u);
    EXPECT_EQ(changes, 2);

    auto& one = form.Get<TTreeView>("tvDoc");
    one.SetValueText("КПТ/Участки");
    TTreeView::TNode* parcels = one.Selected();
    // A single-select tree refuses several nodes, given by text or by Select, and keeps its
    // earlier selection.
    EXPECT_ERROR(one.SetValueText("КПТ/Участки,КПТ"),
                 "Значение \"КПТ/Участки,КПТ\" не подходит для элемента \"tvDoc\": можно выбрать только один узел.");
    EXPECT_ERROR(one.Select({parcels, parcels->Parent}), "можно выбрать только один узел");
    EXPECT_EQ(one.Selected(), parcels);
    // A missing node refuses the whole value, leaving the selection as the previous step made it.
    EXPECT_ERROR(many.SetValueText("Участки,Гаражи"),
                 "Значение \"Участки,Гаражи\" не подходит для элемента \"tvMany\": нет узла \"Гаражи\".");
    EXPECT_EQ(many.Selected()->Data, 16);
    many.Clear();
    EXPECT_TRUE(many.Selections().empty());
    EXPECT_EQ(many.Selected(), nullptr);
}

TEST(Controls, MemoInsertsAtTheCursor)
{
    TMemo memo("mmText");
    memo.SetText("Дом  улице");
    memo.Cursor = 7;   // after "Дом" and one blank (Cyrillic letters are two bytes)
    memo.InsertAtCursor("на ");
    EXPECT_EQ(memo.Text(), "Дом на  улице");
    // InsertAtCursor moves the cursor past what it inserted, so X lands right after "на ".
    memo.InsertAtCursor("X");
    EXPECT_EQ(memo.Text(), "Дом на X улице");
    memo.Cursor = 3;   // inside "о": the insertion moves to the character's start
    memo.InsertAtCursor("|");
    EXPECT_EQ(memo.Text(), "Д|ом на X улице");
}

TEST(Controls, ProgressPercent)
{
    TProgressBar bar("pb");
    // The percent is position times 100 over max, cut to a whole number (1 of 3 gives 33) and kept
    // within 0 to 100; a max of 0 gives 0.
    const std::tuple<int, int, int> cases[] = {{0, 0, 0}, {5, 0, 0}, {1, 3, 33}, {3, 3, 100}, {7, 3, 100}, {-1, 3, 0}};
    for (const auto& [position, max, percent] : cases) {
        bar.Set(position, max);
        EXPECT_EQ(bar.Percent(), percent) << position << "/" << max;
    }
}

TEST(Controls, GridMarksRowsAndMovesTheSource)
{
    TRows rows;
    TGrid grid("grOks");
    // Before Bind there are no rows, so any row number is refused.
    EXPECT_ERROR(grid.SetValueText("0"),
                 "Значение \"0\" не подходит для элемента \"grOks\": нет строки 0."); // not bound
    grid.Bind(&rows);
    // One row moves the source and marks nothing; several rows are all marked, and the source
    // moves to the first of them.
    grid.SetValueText("2");
    EXPECT_EQ(rows.current, 2);
    EXPECT_TRUE(grid.MarkedRows.empty());
    grid.SetValueText("1,3");
    EXPECT_EQ(rows.current, 1);
    EXPECT_EQ(grid.MarkedRows, (std::set<int> {1, 3}));
    // The source has rows 0 to 3 only.
    EXPECT_ERROR(grid.SetValueText("4"), "Значение \"4\" не подходит для элемента \"grOks\": нет строки 4.");
}

TEST(Controls, ScalingReachesNestedControlsAndFonts)
{
    TSampleForm form;
    // ScaleBy takes a percent: width 400 becomes 500, left 10 becomes 12.5 and rounds to 13, and
    // font 8 becomes 10. The nested group box scales the same way.
    form.ScaleBy(125);
    EXPECT_EQ(form.Bounds.Width, 500);
    EXPECT_EQ(form.Bounds.Left, 13);   // 12.5 rounds away from zero
    EXPECT_EQ(form.FontSize, 10);
    const auto& box = *form.Find("gbOptions");
    EXPECT_EQ(box.Bounds.Width, 250);
    EXPECT_EQ(box.FontSize, 10);
    // Scaling works from the current size, so 100 percent leaves everything as it is.
    form.ScaleBy(100);
    EXPECT_EQ(form.Bounds.Width, 500);
}
