// The printed declaration built from sample projects: the right holder of every kind with a representative, the
// marks of every kind of object, the object's fields and the declaration's documents, the failures said and no
// document left, the window from the typed values to the document shown, and the PDF made from it.
#include "LayoutCheckingUi.h"
#include "SampleProjectTest.h"
#include "TestSupport.h"

#include "common/u_config.h"
#include "common/u_rowtexts.h"
#include "data/AppFolder.h"
#include "host/ProjectMap.h"
#include "mapinfo/f_create.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/Form.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/ui/Layout.h"
#include "platform/xml/Document.h"
#include "reports/u_output.h"
#include "reports/u_xmlreport.h"
#include "sample/u_sample.h"
#include "tpdoc/f_declarationdoc.h"
#include "tpdoc/u_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The text a ticked mark's Wingdings run holds; Ticked() also finds ticked rows by this text in
// their first cell, while an unticked mark holds a single blank.
constexpr const char* kTick = "ü";

// A sample project, a declaration row over it and a build of the declaration.
class DeclarationTest : public TSampleProjectTest {
protected:

    // The declaration's row with `values` (columns of "Декларация"), replacing any there was.
    void SetDeclaration(const std::map<std::string, db::TValue>& values)
    {
        // Deleting first keeps the table at the one row this call writes, so each case starts from
        // exactly the columns it names.
        Db->Execute("Delete From Декларация");
        std::string columns, names;
        db::TParams params;
        int n = 0;
        // std::map visits columns in sorted order and the same pass numbers the parameters, so the
        // two lists stay aligned: {"Тип", 0}, {"ПР_Тип", 1} gives "(ПР_Тип, Тип) Values (:P1,
        // :P2)" with P1 = 1 and P2 = 0.
        for (const auto& [column, value] : values) {
            const std::string param = "P" + std::to_string(++n);
            columns += (columns.empty() ? "" : ", ") + column;
            names += (names.empty() ? ":" : ", :") + param;
            params.push_back({param, value});
        }
        Db->Execute("Insert Into Декларация (" + columns + ") Values (" + names + ")", params);
    }

    std::int64_t Address(const std::string& postal, const std::string& city, const std::string& street,
                         const std::string& house, const std::string& note = "")
    {
        // Inserts an address with region '21' and the city, street and house types fixed to г, ул
        // and д; an empty note is stored as null rather than as an empty Other, and the new row's
        // ID is returned for use as a Location_ID.
        return Db->ExecuteInsert(
            "Insert Into Locations (Is_Address, RussianFederation, Region, City_Name, City_Type, Street_Name, "
            "Street_Type, Level1_Value, Level1_Type, Postal_Code, Other) "
            "Values (1, 'Российская Федерация', '21', :C, 'г', :S, 'ул', :H, 'д', :P, :O)",
            {{"C", db::TValue(city)},
             {"S", db::TValue(street)},
             {"H", db::TValue(house)},
             {"P", db::TValue(postal)},
             {"O", note.empty() ? db::TValue() : db::TValue(note)}});
    }

    // Builds the declaration; nullptr when no document was saved.
    std::unique_ptr<xml::TDocument> Build()
    {
        // The report's inner scope ends before the file is checked; a failed build writes no
        // report.xml, and that absence is what the nullptr tells the callers.
        os::TTempFolder buildFolder {"vardel-decl"};
        {
            tpdoc::TReport report(*Mi, *Db, Cfg, App, buildFolder.Path(), false);
            report.Declaration();
        }
        if (!fs::exists(buildFolder.Path() / "report.xml")) return nullptr;
        auto doc = std::make_unique<xml::TDocument>();
        // EXPECT, not ASSERT, because gtest's ASSERT macros need a void function; a failed load
        // still returns the document so the caller's checks report it.
        EXPECT_TRUE(doc->Load(buildFolder.Path() / "report.xml"));
        return doc;
    }

    static std::vector<std::string> Texts(const xml::TDocument& doc, const std::string& xpath)
    {
        std::vector<std::string> texts;
        // Each selected node's own text, one entry per node, in document order.
        for (const auto& node : doc.SelectNodes(xpath)) texts.push_back(node.Text());
        return texts;
    }
    // The text of the value cell of the `n`-th row (from 1) whose caption cell reads `caption`.
    static std::string Cell(const xml::TDocument& doc, const std::string& caption, size_t n = 1)
    {
        // A row matches when any text run of its first cell equals the caption exactly, so a
        // caption split over runs is not found; n counts matches in document order.
        const auto rows = doc.SelectNodes("//w:tr[w:tc[1]//w:t='" + caption + "']");
        // Too few rows gives a marker naming the caption, so the EXPECT_EQ failure shows which row
        // is missing instead of indexing past the end.
        if (rows.size() < n) return "(нет строки \"" + caption + "\")";
        std::string text;
        // The value is all runs of the second cell joined without separators.
        for (const auto& t : rows[n - 1].SelectNodes("w:tc[2]//w:t")) text += t.Text();
        return text;
    }
    // The captions of the marks ticked, and every mark a tick or a single blank.
    static std::set<std::string> Ticked(const xml::TDocument& doc)
    {
        // Every run in the Wingdings font counts as a mark, and each must be the tick or one
        // blank.
        for (const auto& mark : Texts(doc, "//w:r[w:rPr/w:rFonts/@w:ascii='Wingdings']/w:t"))
            EXPECT_TRUE(mark == kTick || mark == " ") << "a mark reads \"" << mark << "\"";
        // The ticked captions are the second-cell runs of rows whose first cell is ticked; each
        // run is a separate entry and the set drops duplicates, so a caption ticked twice counts
        // once.
        const auto captions = Texts(doc, "//w:tr[w:tc[1]//w:t='ü']/w:tc[2]//w:t");
        return {captions.begin(), captions.end()};
    }
    // No placeholder left, no separator beside nothing.
    static void ExpectClean(const xml::TDocument& doc)
    {
        // Only the body is checked, so the header's texts are exempt; each run is tested on its
        // own, so a separator at the edge of a run counts even when the next run continues the
        // text.
        for (const auto& text : Texts(doc, "//w:body//w:t")) {
            EXPECT_FALSE(text.starts_with("%")) << "placeholder left: " << text;
            EXPECT_THAT(text, ::testing::Not(HasSubstr(", ,")));
            // A dropped value must take its separator with it: no run may start or end with ", "
            // or end with " №" or " от".
            EXPECT_FALSE(text.starts_with(", ") || text.ends_with(", ") || text.ends_with(" №") ||
                         text.ends_with(" от"))
                << "a separator beside nothing: \"" << text << "\"";
        }
    }
};

// Each kind of right holder fills its own group and leaves "-" in the other; the representative, a person with
// the document of his authority, fills his; none leaves his group "-".
TEST_F(DeclarationTest, TheHolderOfEachKindAndTheRepresentative)
{
    Make(sample::TSampleKind::skBuilding);
    // The representative's authority document; its new ID goes into ПР_Document_ID, and it prints
    // as name, "№" and number, "выдан" and issue date, then the issuer.
    const std::int64_t authority = Db->ExecuteInsert(
        "Insert Into Documents (NameDoc, Number, DateDoc, IssueOrgan) Values ('Доверенность', '21 АА 0456', "
        "'2024-02-01', 'нотариус Петрова Н. В.')");
    const std::int64_t holderAddress = Address("428000", "Чебоксары", "Ленина", "5");
    // The representative's address carries a note, which prints under "Иное описание адреса".
    const std::int64_t agentAddress = Address("428003", "Новочебоксарск", "Винокурова", "12", "кв. 7");
    // The representative's columns, all prefixed ПР_; ПР_Тип 0 makes him a person.
    const std::map<std::string, db::TValue> agent = {
        {"ПР_Тип", 0},
        {"ПР_ФЛ_фамилия", "Сидоров"},
        {"ПР_ФЛ_имя", "Петр"},
        {"ПР_ФЛ_СНИЛС", "112-233-445 95"},
        {"ПР_ФЛ_Тип_документа", "008001001000"},
        {"ПР_ФЛ_Номер", "654321"},
        {"ПР_EMail", "sidorov@mail.ru"},
        {"ПР_Location_ID", agentAddress},
        {"ПР_Document_ID", authority},
    };
    // Row holds the holder's columns only, and the loop adds the date and, with WithAgent, the
    // representative; Cells are read from the first row with each caption, the holder's group,
    // where the other kind's captions must read "-".
    const struct {
        const char* Name;
        std::map<std::string, db::TValue> Row;
        bool WithAgent;
        std::vector<std::pair<std::string, std::string>> Cells; // caption, value (the holder's row)
        std::set<std::string> Ticks; // besides the building's
    } cases[] = {
        {"физическое лицо",
         {{"Тип", 0},
          {"ФЛ_фамилия", "Иванов"},
          {"ФЛ_имя", "Иван"},
          {"ФЛ_отчество", "Иванович"},
          {"ФЛ_СНИЛС", "123-456-789 64"},
          {"ФЛ_Тип_документа", "008001001000"},
          {"ФЛ_Серия", "97 04"},
          {"ФЛ_Номер", "123456"},
          {"ФЛ_Дата_выдачи", "2015-03-12"},
          {"ФЛ_Автор", "Отделом УФМС по Чувашской Республике"},
          {"EMail", "ivanov@mail.ru"},
          {"Location_ID", holderAddress}},
         true,
         {{"Фамилия", "Иванов"},
          {"Отчество (при наличии)", "Иванович"},
          {"СНИЛС", "123-456-789 64"},
          {"Документ, удостоверяющий личность",
           "Паспорт гражданина Российской Федерации 97 04 №123456 выдан 12.03.2015"},
          {"Кем выдан", "Отделом УФМС по Чувашской Республике"},
          {"Адрес электронной почты", "ivanov@mail.ru"},
          {"Почтовый индекс", "428000"},
          {"Субъект Российской Федерации", "Чувашская Республика-Чувашия"},
          {"Город", "Чебоксары г"},
          {"Улица", "ул Ленина"},
          {"Дом", "д 5"},
          {"Корпус", "-"},
          {"Полное наименование", "-"},
          {"ОГРН", "-"}},
         {}},
        {"юридическое лицо",
         {{"Тип", 1},
          {"ЮЛ_название", "ООО \"Ромашка\""},
          {"ЮЛ_ОГРН", "1022101131234"},
          {"ЮЛ_ИНН", "2128012345"},
          {"ЮЛ_дата_госрег", "2002-09-30"},
          {"EMail", "info@romashka.ru"},
          {"Location_ID", holderAddress}},
         true,
         {{"Полное наименование", "ООО \"Ромашка\""},
          {"ОГРН", "1022101131234"},
          {"Дата государственной регистрации", "30.09.2002"},
          {"ИНН", "2128012345"},
          {"Страна регистрации (инкорпорации)", "-"},
          {"Фамилия", "-"}},
         {}},
        {"иностранное юридическое лицо",
         {{"Тип", 1},
          {"ЮЛ_название", "Stroy Invest GmbH"},
          {"ЮЛ_Страна", "Федеративная Республика Германия"},
          {"ЮЛ_дата_рег", "2011-01-20"},
          {"ЮЛ_номер", "HRB 12345"}},
         false,
         {{"Полное наименование", "Stroy Invest GmbH"},
          {"Страна регистрации (инкорпорации)", "Федеративная Республика Германия"},
          {"Дата регистрации в стране", "20.01.2011"},
          {"Регистрационный номер", "HRB 12345"},
          {"ОГРН", "-"}},
         {}},
        {"орган власти",
         {{"Тип", 2},
          {"ЮЛ_название", "Администрация города Чебоксары"},
          {"ЮЛ_ОГРН", "1022101150037"},
          {"ЮЛ_ИНН", "2126003194"}},
         true,
         {{"Полное наименование", "Администрация города Чебоксары"}, {"ИНН", "2126003194"}, {"Фамилия", "-"}},
         {}},
        {"публичное образование",
         {{"Тип", 3}, {"ПО_тип", 1}, {"ПО_наименование", "Чувашская Республика"}},
         true,
         {{"Субъект Российской Федерации", "Чувашская Республика"}, // the name beside its mark
          {"Полное наименование", "-"},
          {"Фамилия", "-"}},
         {"Субъект Российской Федерации"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case copies its row, so the case table itself is never changed.
        std::map<std::string, db::TValue> row = c.Row;
        row["Дата_заполнения"] = "2024-03-05";
        // ПР_Тип 1 means no representative; std::map::insert skips keys already present, so the
        // agent's ПР_Тип 0 would not replace it, and the comma expression then sets it to 0
        // explicitly.
        row["ПР_Тип"] = 1;
        if (c.WithAgent) row.insert(agent.begin(), agent.end()), row["ПР_Тип"] = 0;
        SetDeclaration(row);
        const auto doc = Build();
        ASSERT_TRUE(doc);
        ExpectNoMessages();
        ExpectClean(*doc);
        for (const auto& [caption, value] : c.Cells) {
            // the public formation's row of names has its mark first
            const std::string found = caption == "Субъект Российской Федерации" && c.Row.contains("ПО_тип")
                                          ? Texts(*doc, "//w:tr[w:tc[2]//w:t='" + caption + "']/w:tc[3]//w:t").at(0)
                                          : Cell(*doc, caption);
            EXPECT_EQ(found, value) << caption;
        }
        // The sample's building ticks "Здание" in every case, besides the case's own ticks.
        std::set<std::string> ticks = c.Ticks;
        ticks.insert("Здание");
        EXPECT_EQ(Ticked(*doc), ticks);
        // Дата_заполнения 2024-03-05 must appear printed as 05.03.2024 in some run.
        EXPECT_THAT(Texts(*doc, "//w:t"), ::testing::Contains("05.03.2024"));
        // the representative's group is the second person's
        if (c.WithAgent) {
            // Index 2 is the representative's group, because the holder's group comes first in the
            // document.
            EXPECT_EQ(Cell(*doc, "Фамилия", 2), "Сидоров");
            // The agent has no patronymic, so that cell reads "-"; his identity document has no
            // series or date, so only "№654321" follows its name.
            EXPECT_EQ(Cell(*doc, "Отчество (при наличии)", 2), "-");
            EXPECT_EQ(Cell(*doc, "Документ, удостоверяющий личность", 2),
                      "Паспорт гражданина Российской Федерации №654321");
            EXPECT_EQ(Cell(*doc, "Город", 3), "Новочебоксарск г"); // after the holder's two
            EXPECT_EQ(Cell(*doc, "Иное описание адреса", 2), "кв. 7");
            EXPECT_EQ(Cell(*doc, "Адрес электронной почты", 3), "sidorov@mail.ru");
            EXPECT_EQ(Cell(*doc, "Документ, подтверждающий полномочия"),
                      "Доверенность №21 АА 0456 выдан 01.02.2024 нотариус Петрова Н. В.");
        } else {
            // Without a representative (ПР_Тип 1) his group's name, SNILS, e-mail and authority
            // all read "-".
            for (const char* caption : {"Фамилия", "СНИЛС"}) EXPECT_EQ(Cell(*doc, caption, 2), "-") << caption;
            EXPECT_EQ(Cell(*doc, "Адрес электронной почты", 3), "-");
            EXPECT_EQ(Cell(*doc, "Документ, подтверждающий полномочия"), "-");
        }
        // Messages are cleared so each case's ExpectNoMessages sees only its own build.
        Ui->Messages.clear();
    }
}

// The kind of object ticks its marks, and only those; the details of a kind carry its purpose.
TEST_F(DeclarationTest, TheMarksFollowTheKindOfObject)
{
    Make(sample::TSampleKind::skConstruction);
    // A minimal holder row, so the build succeeds and only the object varies.
    SetDeclaration({{"Тип", 0}, {"ФЛ_фамилия", "Иванов"}, {"ПР_Тип", 1}});
    // Plan goes into TP.Тип and Type into OKS_Type; "" in Flat or FlatType stands for null. Plan 1
    // ticks "Единый недвижимый комплекс" whatever the object type; for Type 40 the Flat value
    // picks the residential or non-residential branch, then FlatType or Assets picks the single
    // kind.
    const struct {
        int Plan, Type;
        const char* Flat;
        const char* FlatType;
        int Assets;
        std::set<std::string> Ticks;
        const char* Detail; // the caption of the kind's first detail and what it shows
        const char* Value;
    } cases[] = {
        {10, 10, "", "", 0, {"Здание"}, "Назначение здания", "Жилой дом"},
        {20, 20, "", "", 0, {"Сооружение"}, "Назначение сооружения", "Мост пешеходный"},
        {30, 30, "", "", 0, {"Объект незавершенного строительства"}, "Проектируемое назначение", "Склад"},
        {40, 40, "206002000000", "205001000000", 0, {"Помещение", "Жилое помещение", "Квартира"}, nullptr, nullptr},
        {40, 40, "206002000000", "205002000000", 0, {"Помещение", "Жилое помещение", "Комната"}, nullptr, nullptr},
        {40,
         40,
         "206002000000",
         "205001000009",
         0,
         {"Помещение", "Жилое помещение", "Жилое помещение специализированного фонда"},
         nullptr,
         nullptr},
        {40,
         40,
         "206002000000",
         "205001000010",
         0,
         {"Помещение", "Жилое помещение", "Жилое помещение наемного дома"},
         nullptr,
         nullptr},
        {40,
         40,
         "206002000000",
         "205003000000",
         0,
         {"Помещение", "Жилое помещение", "Иное жилое помещение"},
         nullptr,
         nullptr},
        {40,
         40,
         "206001000000",
         "",
         2,
         {"Помещение", "Нежилое помещение", "Общее имущество собственников помещений"},
         nullptr,
         nullptr},
        {40,
         40,
         "206001000000",
         "",
         1,
         {"Помещение", "Нежилое помещение", "Помещение вспомогательного использования"},
         nullptr,
         nullptr},
        {50, 50, "", "", 0, {"Машино-место"}, nullptr, nullptr},
        {1, 10, "", "", 0, {"Единый недвижимый комплекс"}, nullptr, nullptr},
        {1, 20, "", "", 0, {"Единый недвижимый комплекс"}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Type) + " " + c.Flat + " " + c.FlatType + " " + std::to_string(c.Assets));
        // Every case writes the same code, name and planned purpose; the kind decides which
        // prints: a building shows "Жилой дом", a construction its Ass_Name and an unfinished
        // object its Ass_Prj.
        Db->Execute("Update TP Set Тип = :P", {{"P", db::TValue(c.Plan)}});
        // Empty case strings become nulls, so an unused flat field is absent rather than blank.
        Db->Execute("Update OKS Set OKS_Type = :T, Ass_Code = '204002000000', Ass_Name = 'Мост пешеходный', "
                    "Ass_Prj = 'Склад', Ass_Flat = :F, Ass_FlatType = :K, Ass_FlatAssets = :A",
                    {{"T", db::TValue(c.Type)},
                     {"F", *c.Flat ? db::TValue(c.Flat) : db::TValue()},
                     {"K", *c.FlatType ? db::TValue(c.FlatType) : db::TValue()},
                     {"A", db::TValue(c.Assets)}});
        const auto doc = Build();
        ASSERT_TRUE(doc);
        ExpectNoMessages();
        ExpectClean(*doc);
        // The set must equal the case's ticks exactly, so a mark ticked for another kind fails the
        // check.
        EXPECT_EQ(Ticked(*doc), c.Ticks);
        // Only the building, construction and unfinished kinds have a detail row checked.
        if (c.Detail) {
            EXPECT_EQ(Cell(*doc, c.Detail), c.Value);
        }
        // the details of the other kinds stay blank
        EXPECT_EQ(Cell(*doc, "Назначение комплекса"), " ");
    }
}

// The object's own fields from the sample house, and the documents the declaration rests on and its appendix with
// only the requisites there are.
TEST_F(DeclarationTest, TheObjectAndTheDocuments)
{
    Make(sample::TSampleKind::skBuilding);
    SetDeclaration({{"Тип", 0}, {"ФЛ_фамилия", "Иванов"}, {"ПР_Тип", 1}});
    // Two parcels for the one object, printed joined by ", " in Nn order.
    Db->Execute("Insert Into OKSParcels (Nn, OKS_ID, Cadastral_Number) Select 1, ID, '77:01:0001001:25' From OKS");
    Db->Execute("Insert Into OKSParcels (Nn, OKS_ID, Cadastral_Number) Select 2, ID, '77:01:0001001:26' From OKS");
    // The permitted use is stored with leading, trailing and doubled inner spaces; both the name
    // and the use must print it as "Многоквартирный жилой дом", trimmed and single-spaced.
    Db->Execute("Insert Into OKSObjectPermittedUses (OKS_ID, ObjectPermittedUse) Select ID, '  Многоквартирный  "
                "жилой дом ' From OKS");
    // Basis puts a document into the declaration's own table and Appendix into the appendix; the
    // fourth row is in neither and must not appear.
    const struct {
        int Nn;
        const char *Name, *Series, *Number, *Date;
        bool Basis, Appendix;
    } documents[] = {
        {1, "Разрешение на ввод объекта в эксплуатацию", "RU21-304000", "45", "2024-03-05", true, true},
        {2, "Технический паспорт", "", "5", "", true, false},
        {3, "Проектная документация", "", "", "", false, true},
        {4, "Черновик", "", "", "", false, false},
    };
    for (const auto& d : documents)
        Db->Execute("Insert Into Декларация_документы (Nn, Наименование, Серия, Номер, Дата_выдачи, "
                    "В_исходные_документы, В_приложение) Values (:N, :Name, :S, :Num, :D, :B, :A)",
                    {{"N", db::TValue(d.Nn)},
                     {"Name", db::TValue(d.Name)},
                     {"S", *d.Series ? db::TValue(d.Series) : db::TValue()},
                     {"Num", *d.Number ? db::TValue(d.Number) : db::TValue()},
                     {"D", *d.Date ? db::TValue(d.Date) : db::TValue()},
                     {"B", db::TValue(d.Basis)},
                     {"A", db::TValue(d.Appendix)}});
    const auto doc = Build();
    ASSERT_TRUE(doc);
    ExpectNoMessages();
    ExpectClean(*doc);

    db::TDatabase ref(ConnectionString(App, kRefDatabase));
    // The expected address is computed with LocationText from the object's first location, ordered
    // by Nn, then ID.
    const std::string address =
        LocationText(*Db, ref, Db->Scalar("Select Location_ID From OKSLocations Order By Nn, ID").AsString());
    ASSERT_FALSE(address.empty());
    // A caption missing from the document reads as the "(нет строки ...)" marker and fails its
    // row; "Местоположение" is a single blank, unlike the "-" of other empty fields.
    const std::vector<std::pair<std::string, std::string>> cells = {
        {"Наименование", "Многоквартирный жилой дом"},
        {"Вид (виды) разрешенного использования", "Многоквартирный жилой дом"},
        {"Адрес", address},
        {"Местоположение", " "},
        {"Кадастровые номера земельных участков", "77:01:0001001:25, 77:01:0001001:26"},
        {"Кадастровый номер здания", "-"},
        {"Количество этажей здания", "9"},
        {"в том числе подземных", "1"},
        {"Год ввода здания в эксплуатацию", "-"},
        {"Год завершения строительства здания", "2026"},
        {"Количество этажей сооружения", "-"},
        {"Площадь здания, м²", "4769.3"},
        {"Материал наружных стен", Db->Scalar("Select Content From d_OKSWalls Where ID = '061001001000'").AsString()},
        {"Назначение здания", "Многоквартирный дом"},
        {"Номер на поэтажном плане", "-"},
    };
    for (const auto& [caption, value] : cells) EXPECT_EQ(Cell(*doc, caption), value) << caption;

    // the two last tables: the documents of the declaration, then its appendix
    const auto tables = doc->SelectNodes("//w:body/w:tbl");
    ASSERT_GE(tables.size(), 2u);
    // fromEnd 1 is the last table and 2 the one before it; the first two rows of each are headings
    // and are skipped.
    const auto rows = [&](size_t fromEnd) {
        std::vector<std::string> texts;
        for (const auto& row : tables[tables.size() - fromEnd].SelectNodes("w:tr[position() > 2]")) {
            std::string line;
            // Runs, not cells, are joined by " | ", so the expected strings hold only while each
            // cell is one run.
            for (const auto& t : row.SelectNodes(".//w:t")) line += (line.empty() ? "" : " | ") + t.Text();
            texts.push_back(line);
        }
        return texts;
    };
    EXPECT_THAT(rows(2),
                ::testing::ElementsAre("1 | Разрешение на ввод объекта в эксплуатацию | RU21-304000 № 45 от 05.03.2024",
                                       "2 | Технический паспорт | № 5"));
    // The appendix numbers its rows by position, not by Nn: the project documentation, Nn 3, is
    // row 2, and its lack of requisites prints "-".
    EXPECT_THAT(rows(1),
                ::testing::ElementsAre("1 | Разрешение на ввод объекта в эксплуатацию | RU21-304000 № 45 от 05.03.2024",
                                       "2 | Проектная документация | -"));
}

// A declaration without its row or with a kind the form does not know is said and leaves no document.
TEST_F(DeclarationTest, AFailureIsSaidAndLeavesNoDocument)
{
    Make(sample::TSampleKind::skConstruction);
    // Each case names the row written, or none, and the one error message expected.
    const struct {
        const char* Name;
        std::optional<std::map<std::string, db::TValue>> Row;
        const char* Message;
    } cases[] = {
        {"нет строки", std::nullopt,
         "Декларация не составлена: в проекте нет сведений о правообладателе (таблица \"Декларация\" пуста). "
         "Заполните их в окне \"Декларация объекта недвижимости\"."},
        {"вид правообладателя", std::map<std::string, db::TValue> {{"Тип", 7}},
         "Декларация не составлена: вид правообладателя 7 в таблице \"Декларация\" неизвестен (ожидается от 0 до 3)."},
        {"вид образования", std::map<std::string, db::TValue> {{"Тип", 3}, {"ПО_тип", 9}},
         "Декларация не составлена: вид публично-правового образования 9 в таблице \"Декларация\" неизвестен "
         "(ожидается от 0 до 3)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The table is emptied here as well, so the nullopt case runs without any row.
        Db->Execute("Delete From Декларация");
        if (c.Row) SetDeclaration(*c.Row);
        Ui->Messages.clear();
        // A failed build writes no report.xml, so Build returns nullptr.
        EXPECT_FALSE(Build());
        // Exactly one message, captioned "Ошибка", per failure.
        ASSERT_EQ(Ui->Messages.size(), 1u);
        EXPECT_EQ(Ui->Messages[0].Caption, "Ошибка");
        EXPECT_EQ(Ui->Messages[0].Text, c.Message);
    }
}

// The window: a foreign organisation copied from the customers, its address and e-mail typed, a representative
// copied and his document chosen, a document added; "Создать" keeps all of it in the project and shows the
// document. Every step of the window is laid out cleanly, whichever panel a kind shows.
TEST_F(DeclarationTest, TheWindowKeepsWhatIsTypedAndShowsTheDocument)
{
    Make(sample::TSampleKind::skFlats);
    {
        db::TDatabase ref(ConnectionString(App, kRefDatabase));
        // The reference customers are replaced by two, a person in row 0 and a type-3 organisation
        // with a country in row 1; these are the rows the grid selections below pick.
        ref.Execute("Delete From Заказчики_ТП");
        ref.Execute("Insert Into Заказчики_ТП (Тип_заказчика, Заказчик_фамилия, Заказчик_имя, Заказчик_отчество, "
                    "Заказчик_СНИЛС) Values (0, 'Сидоров', 'Петр', 'Ильич', '112-233-445 95')");
        ref.Execute("Insert Into Заказчики_ТП (Тип_заказчика, Заказчик, Заказчик_ИНН, Заказчик_ОГРН, Заказчик_страна) "
                    "Values (3, 'Stroy Invest GmbH', '9909123456', '', 'Федеративная Республика Германия')");
    }
    // The ID expected in ПР_Document_ID after cbADocument is set to "1".
    const std::string document = Db->Scalar("Select Min(ID) From Documents").AsString();
    ASSERT_FALSE(document.empty());
    // The fixture's connections are released so the dialog opens the project through the map
    // below.
    Db.reset();
    Mi.reset();

    auto ui = std::make_shared<TLayoutCheckingUi>(
        std::vector<std::string> {"Декларация объекта недвижимости", "Справочник заказчиков"}, true);
    ui::TScopedUi scope(ui);
    for (const char* kind : {"Юридическое лицо", "Орган государственной власти, орган местного самоуправления",
                             "Публичное образование", "Физическое лицо"})
        ui->Set("cbType", kind);
    // Copying a customer opens the customers window, where row 1, the foreign organisation, is
    // chosen; the stored Тип 1 shows the copy replaced the kind last set above.
    ui->Click("sbHolderCustomer");
    ui->Set("dbgCustomers", "1");
    ui->Click("bbSelect");
    ui->Set("edAddress", "Германия, Берлин, Фридрихштрассе, 10");
    ui->Set("edEMail", "office@stroyinvest.de");
    // The Russian registration date is cleared; the country's date and number are what the foreign
    // organisation keeps, stored as ЮЛ_дата_рег and ЮЛ_номер.
    ui->Set("deRegDate", "");
    ui->Set("deCountryDate", "20.01.2011");
    ui->Set("edRegNumber", "HRB 12345");
    ui->Set("cbAType", "Физическое лицо");
    // The representative is copied from row 0, the person, whose family name, patronymic and SNILS
    // end up in the ПР_ columns.
    ui->Click("sbAgentCustomer");
    ui->Set("dbgCustomers", "0");
    ui->Click("bbSelect");
    ui->Set("edAAddress", "г. Чебоксары, ул. Ленина, д. 5");
    ui->Set("cbADocument", "1");
    ui->Set("deDate", "05.03.2024");
    // Page 1 of the main control holds the documents; the new one is marked for the appendix, and
    // the stored В_исходные_документы 1 shows it is in the declaration's own list too.
    ui->Set("pcMain", "1");
    ui->Click("sbDocAdd");
    ui->Set("edDocName", "Разрешение на ввод объекта в эксплуатацию");
    ui->Set("edDocNumber", "21-301");
    ui->Set("deDocDate", "05.03.2024");
    ui->Set("chDocAppendix", "1");
    ui->Click("bbOk");
    ui->Click("bbCancel");
    std::optional<fs::path> shown;
    {
        host::TProjectMap map(App, Prj, os::TLockMode::lmShared);
        shown = tpdoc::RunDeclarationDocDialog(map.App, 0, App, Prj);
    }
    // Every queued action must have been consumed by the dialog.
    EXPECT_EQ(ui->PendingActions(), 0u);
    for (const auto& m : ui->Messages) ADD_FAILURE() << m.Caption << ": " << m.Text;
    EXPECT_THAT(ui->Problems, ::testing::IsEmpty());
    EXPECT_THAT(ui->Shown, ::testing::Contains("Справочник заказчиков"));

    db::TDatabase db(ConnectionString(Prj, kPrjDatabase));
    db::TDatabase ref(ConnectionString(App, kRefDatabase));
    // Columns 0 to 12 are compared as text; 13 and 14 are location IDs, read back as address text.
    const auto row =
        QueryRows(db, "Select Тип, ЮЛ_название, ЮЛ_ИНН, ЮЛ_Страна, ЮЛ_дата_рег, ЮЛ_номер, EMail, "
                      "ПР_Тип, ПР_ФЛ_фамилия, ПР_ФЛ_отчество, ПР_ФЛ_СНИЛС, ПР_Document_ID, Дата_заполнения, "
                      "Location_ID, ПР_Location_ID From Декларация");
    ASSERT_EQ(row.size(), 1u);
    // The organisation copied from reference customer type 3 is stored as holder kind 1 with its
    // country, and the representative as kind 0.
    EXPECT_THAT(std::vector<std::string>(row[0].begin(), row[0].begin() + 13),
                ::testing::ElementsAre("1", "Stroy Invest GmbH", "9909123456", "Федеративная Республика Германия",
                                       ::testing::StartsWith("2011-01-20"), "HRB 12345", "office@stroyinvest.de", "0",
                                       "Сидоров", "Ильич", "112-233-445 95", document,
                                       ::testing::StartsWith("2024-03-05")));
    EXPECT_EQ(LocationText(db, ref, row[0][13]), "Германия, Берлин, Фридрихштрассе, 10");
    EXPECT_EQ(LocationText(db, ref, row[0][14]), "г. Чебоксары, ул. Ленина, д. 5");
    EXPECT_THAT(QueryRows(db, "Select Наименование, Номер, Дата_выдачи, В_исходные_документы, В_приложение "
                              "From Декларация_документы"),
                ::testing::ElementsAre(::testing::ElementsAre("Разрешение на ввод объекта в эксплуатацию", "21-301",
                                                              ::testing::StartsWith("2024-03-05"), "1", "1")));

    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, fs::path(Prj) / "_Декларация.docx");
    // The last dialog recorded is a shell one, the built document being opened.
    ASSERT_FALSE(ui->Dialogs.empty());
    EXPECT_EQ(ui->Dialogs.back().Kind, "shell");
    xml::TDocument doc;
    ASSERT_TRUE(doc.Load(fs::path(Prj) / "_Декларация.xml"));
    EXPECT_EQ(Cell(doc, "Полное наименование"), "Stroy Invest GmbH");
    EXPECT_EQ(Cell(doc, "Регистрационный номер"), "HRB 12345");
    EXPECT_EQ(Cell(doc, "Адрес (местонахождение)"), "Германия, Берлин, Фридрихштрассе, 10");
    EXPECT_EQ(Cell(doc, "Фамилия", 2), "Сидоров");
    EXPECT_EQ(Ticked(doc), (std::set<std::string> {"Помещение", "Жилое помещение", "Квартира"}));
    // The number never stands alone in a run; the full requisite "№ 21-301 от 05.03.2024" appears
    // twice, once in the declaration's documents and once in the appendix.
    EXPECT_THAT(Texts(doc, "//w:t"), ::testing::Contains("21-301").Times(0));
    EXPECT_THAT(Texts(doc, "//w:t"), ::testing::Contains("№ 21-301 от 05.03.2024").Times(2));
    ExpectClean(doc);
}

// The PDF made from the declaration carries what was entered and the ticks as the office suite draws them.
TEST_F(DeclarationTest, ThePdfShowsTheEnteredValues)
{
    Make(sample::TSampleKind::skBuilding);
    // ПР_Документ gives the authority as free text, printed as typed, without any Documents row.
    SetDeclaration({{"Тип", 0},
                    {"ФЛ_фамилия", "Иванов"},
                    {"ФЛ_имя", "Иван"},
                    {"ФЛ_СНИЛС", "123-456-789 64"},
                    {"ПР_Тип", 0},
                    {"ПР_ФЛ_фамилия", "Сидоров"},
                    {"ПР_Документ", "Доверенность от 01.02.2024"},
                    {"Дата_заполнения", "2024-03-05"}});
    os::TTempFolder buildFolder {"vardel-decl"};
    {
        tpdoc::TReport report(*Mi, *Db, Cfg, App, buildFolder.Path(), false);
        report.Declaration();
    }
    ExpectNoMessages();
    bool noBody = false;
    TXmlReport document((buildFolder.Path() / "report.xml").string(), noBody);
    // As in the act's test, a report without a body stops the test before conversion.
    ASSERT_FALSE(noBody);
    const TDocumentFiles files = WriteDocumentFiles(document, Folder.Path() / "Декларация.xml", true);
    const std::string shown = CommandOutput({"pdftotext", files.Pdf.string(), "-"}, Folder.Path());
    // A ticked mark shows in the PDF text as "✔".
    for (const char* value : {"ДЕКЛАРАЦИЯ", "Иванов", "123-456-789 64", "Сидоров", "Доверенность от 01.02.2024",
                              "05.03.2024", "Многоквартирный дом", "✔"})
        EXPECT_THAT(shown, HasSubstr(value));
    // a "%" of the form's own captions stays; a placeholder's does not
    for (size_t at = shown.find('%'); at != std::string::npos; at = shown.find('%', at + 1))
        EXPECT_FALSE(at + 1 < shown.size() && std::islower(static_cast<unsigned char>(shown[at + 1])))
            << "placeholder left: " << shown.substr(at, 20);
}

} // namespace
} // namespace vardel::test
