// The engine's refusals: each names its object and says why, and begins with the text the engine
// has always given.
#include "EngineFixture.h"

#include "platform/mapengine/Errors.h"
#include "platform/mapengine/Functions.h"

#include <cctype>

namespace vardel::mapengine::test {
namespace {

// A mappable base table with a view and a grouped query over it, a table without objects, a table
// opened read-only with a view over it, and a map window of the first.
class TRefusals : public TEngineTest {
protected:
    // Справка is written, committed and closed so it can be reopened read-only as ro. ОКС gets a
    // map, becomes the session coordinate system and receives two points, while Список gets no
    // map. The map window opens last, so FrontWindow() gives its number.
    void SetUp() override
    {
        Do("Create Table Справка (a Char(5)) File \"" + Path("Справка.tab") + "\"");
        Do("Insert Into Справка (a) Values (\"x\")");
        Do("Commit Table Справка");
        Do("Close Table Справка");

        Do("Create Table ОКС (Nn Integer, Тип Char(10)) File \"" + Path("ОКС.tab") + "\"");
        Do(std::string("Create Map For ОКС ") + kPlane);
        Do("Set CoordSys Table ОКС");
        Do("Insert Into ОКС (Nn, Тип, obj) Values (1, \"обр\", CreatePoint(10, 10))");
        Do("Insert Into ОКС (Nn, Тип, obj) Values (2, \"сущ\", CreatePoint(20, 20))");
        Do("Fetch First From ОКС");
        Do("Create Table Список (a Char(5)) File \"" + Path("Список.tab") + "\"");
        Do("Open Table \"" + Path("Справка.tab") + "\" ReadOnly As ro");
        Do("Select * From ОКС Where Nn > 0 Into q NoSelect");
        Do("Select Тип, Count(*) From ОКС Group By Тип Into g NoSelect");
        Do("Select * From ro Into qro NoSelect");
        Do("Map From ОКС");
        Window = Eval("FrontWindow()");
    }

    // The map window's number as Eval prints it, spliced into the expected window and layer
    // messages.
    std::string Window;
};

TEST_F(TRefusals, NameTheirObjectAndTheReason)
{
    // Open names in the order they were opened; Справка is absent because it was closed and
    // reopened as ro.
    const std::string open = "открыты: ОКС, Список, ro, q, g, qro";
    const std::string columns = "Колонка Номер не найдена в таблице ОКС; колонки таблицы: Nn, Тип";
    const std::string readOnly = "Таблица ro открыта только для чтения: так ее открыла команда Open Table … ReadOnly";
    const std::string notMappable = "Таблица Список не картографическая: в ней нет объектов и системы координат";
    const std::string noWindow = "Окно 7 не существует; открыты окна: " + Window;
    const std::string noLayer = "Слой Нет не найден в окне карты; слои окна " + Window + ": ОКС";
    // Only the start of each message is fixed, so detail after it may vary.
    const struct {
        std::string Text;   // a statement, or an expression after "="
        std::string Error;  // the beginning of the message
    } cases[] = {
        // tables and columns not found
        {"Fetch First From Нет", "Таблица Нет не открыта; " + open},
        {"=Нет.Nn", "Таблица Нет не открыта; " + open},
        {"=TableInfo(\"Нет\", 1)", "Таблица Нет не открыта; " + open},
        {"Update ОКС Set Номер = 1", columns},
        {"Insert Into ОКС (Nn, Номер) Values (1, 2)", columns},
        {"Create Index On ОКС (Номер)", columns},
        {"=ColumnInfo(ОКС, \"Номер\", 1)", columns},
        {"=ОКС.Номер", columns},
        {"Select * From ОКС Where ОКС.Номер = 1 Into s", columns},
        {"Shade Window FrontWindow() ОКС With Номер Values 1 Brush (2,0,0)", columns},
        // queries where a base table is wanted
        {"Commit Table q", "Таблица q не является базовой: это запрос к таблице ОКС"},
        {"Rollback Table q", "Таблица q не является базовой: это запрос к таблице ОКС"},
        {"Drop Table g", "Таблица g не является базовой: это запрос к таблице ОКС"},
        {"MetaData Table q SetKey \"k\" To \"v\"", "Таблица q не является базовой: это запрос к таблице ОКС"},
        {"Create Map For g", "Таблица g не является базовой: это запрос к таблице ОКС"},
        // tables that cannot be edited, and why
        {"Insert Into q (Nn) Values (5)",
         "В таблицу q нельзя добавлять записи: это запрос к таблице ОКС, записи добавляются в базовую таблицу запроса"},
        {"Update g Set Тип = \"x\"", "Колонки таблицы g вычислены и не изменяются: это запрос к таблице ОКС"},
        {"Update g Set obj = CreatePoint(1, 1)",
         "Запись 1 таблицы g не изменяется: она вычислена группировкой и не соответствует записи базовой таблицы"},
        {"Delete From g", "Запись 1 таблицы g не удаляется: она вычислена группировкой"},
        {"Insert Into ro (a) Values (\"y\")", readOnly},
        {"Update ro Set a = \"y\"", readOnly},
        {"Update qro Set a = \"y\"", readOnly},   // the base table refuses, named as such
        {"Delete From qro", readOnly},
        {"Commit Table ro", readOnly},
        {"Drop Table ro", readOnly},
        // names already taken
        {"Create Table ОКС (x Integer) File \"" + Path("другой.tab") + "\"",
         "Таблица с именем ОКС уже открыта из файла \"" + Path("ОКС.tab") + "\""},
        {"Select * From q Into ОКС", "Таблица с именем ОКС уже открыта из файла \"" + Path("ОКС.tab") + "\""},
        {"Open Table \"" + Path("другой.tab") + "\" As q", "Таблица с именем q уже открыта: это запрос к таблице ОКС"},
        // tables without objects
        {"Map From Список", notMappable},
        {"Add Map Layer Список", notMappable},
        {"Set CoordSys Table Список", notMappable},
        {"Insert Into Список (a, obj) Values (\"x\", CreatePoint(1, 1))", notMappable},
        // windows and layers
        {"Set Window 7 Title \"x\"", noWindow},
        {"Set Map Window 7 Zoom 10", noWindow},
        {"=WindowInfo(7, 1)", noWindow},
        {"=MapperInfo(7, 1)", noWindow},
        {"Set Map Layer Нет Editable On", noLayer},
        {"Set Map Zoom Entire Layer Нет", noLayer},
        {"Remove Map Layer Нет", noLayer},
        {"Shade Window FrontWindow() Нет With Nn Values 1 Brush (2,0,0)", noLayer},
        {"=LayerInfo(FrontWindow(), \"Нет\", 1)", noLayer},
        // functions
        {"=Round(1)", "Неверное число аргументов функции Round: ожидается 2, передано 1"},
        {"=numtables(1)", "Неверное число аргументов функции numtables: ожидается 0, передано 1"},
        {"=Sum(Nn)", "Функция Sum допустима только в списке Select"},
        {"Select Sum(Nn, Nn) From ОКС Into s", "Неверное число аргументов функции Sum: ожидается 1, передано 2"},
    };
    // The leading = is stripped before the text goes to EvalError.
    for (const auto& c : cases) {
        const bool expression = c.Text.starts_with('=');
        EXPECT_THAT(expression ? EvalError(c.Text.substr(1)) : DoError(c.Text), StartsWith(c.Error)) << c.Text;
    }
    // An unknown function's message must match exactly, with no list or reason appended.
    EXPECT_EQ(EvalError("Frobnicate(1)"), "Неизвестная функция: Frobnicate");   // unchanged, to the letter
    // After all the refusals, TableInfo code 8 still gives 1 for ro and 2 for ОКС and g, the
    // counts the fixture made, so no refused insert, update or delete took effect.
    EXPECT_EQ(Eval("TableInfo(ro, 8) + \"/\" + TableInfo(ОКС, 8) + \"/\" + TableInfo(g, 8)"),
              "1/2/2"); // nothing changed
}

// With nothing open, the list after the semicolon becomes a phrase saying none is open.
TEST_F(TEngineTest, RefusalsOfAnEmptySessionSayNothingIsOpen)
{
    EXPECT_EQ(DoError("Fetch First From Нет"), "Таблица Нет не открыта; открытых таблиц нет");
    EXPECT_EQ(EvalError("WindowInfo(5, 1)"), "Окно 5 не существует; открытых окон нет");
}

// One table and 24 queries make 25 names: the message shows t and q1 to q19, twenty in all, then
// an ellipsis and the total, so q20 must not appear.
TEST_F(TEngineTest, LongListsAreCutWithTheirCount)
{
    Do("Create Table t (a Integer) File \"" + Path("t.tab") + "\"");
    for (int i = 1; i <= 24; ++i) Do("Select * From t Into q" + std::to_string(i) + " NoSelect");
    const std::string error = DoError("Fetch First From Нет");
    EXPECT_THAT(error, StartsWith("Таблица Нет не открыта; открыты: t, q1, q2,"));
    EXPECT_THAT(error, HasSubstr(", q19 … (всего 25)"));
    EXPECT_THAT(error, Not(HasSubstr("q20")));
}

// With equal bounds the message gives one number, and with different bounds a range.
TEST(TErrorTexts, ArgumentCountsSayWhatIsTaken)
{
    EXPECT_STREQ(WrongArgumentCount("Mid$", 3, 3, 2).what(),
                 "Неверное число аргументов функции Mid$: ожидается 3, передано 2");
    EXPECT_STREQ(WrongArgumentCount("F", 1, 3, 5).what(),
                 "Неверное число аргументов функции F: ожидается от 1 до 3, передано 5");
}

// std::toupper is applied byte by byte through unsigned char, so only single-byte letters change
// in the C locale and bytes of multibyte characters are left as they are.
std::string Upper(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Builds a call with that many zero arguments: Call("F", 3) gives F(0, 0, 0) and Call("F", 0)
// gives F().
std::string Call(const std::string& name, size_t arguments)
{
    std::string text = name + "(";
    for (size_t i = 0; i < arguments; ++i) text += i ? ", 0" : "0";
    return text + ")";
}

// Every function of the table is found by its name in any case, and a call with too many or too
// few arguments is refused before any argument is evaluated, naming the function as called.
TEST_F(TEngineTest, EveryFunctionIsFoundAndCountsItsArguments)
{
    // Ensures the loop below has functions to check and cannot pass on an empty table.
    ASSERT_GT(Functions().size(), 60u);
    for (const TFunction& function : Functions()) {
        SCOPED_TRACE(std::string(function.Name));
        EXPECT_EQ(FindFunction(function.Name), &function);
        // The call uses the uppercased name, and the message must repeat that spelling, showing
        // the lookup ignores case.
        const std::string name = Upper(function.Name);
        const std::string counted = "Неверное число аргументов функции " + name + ": ожидается ";
        // Only functions whose Most is below 10 get a call with one argument too many, and only
        // those whose Least is above 0 get one with one too few.
        if (function.Most < 10) {
            EXPECT_THAT(EvalError(Call(name, function.Most + 1)), StartsWith(counted));
        }
        if (function.Least > 0) {
            EXPECT_THAT(EvalError(Call(name, function.Least - 1)), StartsWith(counted));
        }
    }
    // Unknown, empty and overlong names must give nullptr.
    EXPECT_EQ(FindFunction("frobnicate"), nullptr);
    EXPECT_EQ(FindFunction(""), nullptr);
    EXPECT_EQ(FindFunction("zzzzzzzzzzzzzzzzzzzzzzzz"), nullptr);
}

} // namespace
} // namespace vardel::mapengine::test
