// The window "Информация о техническом плане" driven by script: the rules of the TP row, the lists with
// the editors handed in (fakes here), the stock texts and inserts, and a whole session through the export.
#include "InfoFixture.h"
#include "TestSupport.h"

#include "common/u_config.h"
#include "info/f_info.h"
#include "platform/db/Dataset.h"
#include "platform/os/Encoding.h"
#include "platform/os/Text.h"
#include "platform/ui/Layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>

namespace vardel::test {
namespace {

using ui::TMsgAnswer;

// Sets the columns of the current row of `rows` (in edit or insert state).
void SetFields(db::TDataset& rows, const std::map<std::string, db::TValue>& values)
{
    // Fields are set in the map's key order. The caller must already have put the dataset into
    // Edit or Insert.
    for (const auto& [field, value] : values) rows.FieldByName(field).SetValue(value);
}

// A picker that takes the first row of the reference table, as a user picking it would.
bool PickFirstRow(const TSprPickRequest& request)
{
    // The whole reference table is opened, and its first row is the current one.
    db::TDataset source(*request.Ref, "Select * From " + request.Table);
    if (source.IsEmpty()) return false;
    switch (request.Mode) {
    // Target field Fields[i] takes source column Positions[i], so Positions must have at least as
    // many entries as Fields.
    case TSprPickMode::pmFieldsByIndex:
        for (size_t i = 0; i < request.Fields.size(); ++i)
            request.Target->FieldByName(request.Fields[i]).SetValue(source.Field(request.Positions[i]).Value());
        return true;
    // Columns are copied by name, so every listed field must exist in both the source and the
    // target.
    case TSprPickMode::pmFieldsByName:
        for (const auto& field : request.Fields)
            request.Target->FieldByName(field).SetValue(source.FieldByName(field).Value());
        return true;
    // Every source row is appended, not just the first. ID is skipped so the target assigns its
    // own key, and any column the target lacks or cannot modify is passed over.
    case TSprPickMode::pmAppendRows:
        for (; !source.Eof(); source.Next()) {
            request.Target->Insert();
            for (int i = 0; i < source.FieldCount(); ++i) {
                const std::string name = source.Field(i).Name();
                if (os::SameText(name, "ID")) continue;
                if (db::TField* target = request.Target->FindField(name); target && target->CanModify())
                    target->SetValue(source.Field(i).Value());
            }
            request.Target->Post();
        }
        return true;
    }
    // A mode not handled above picks nothing.
    return false;
}

class TInfoWindowTest : public ::testing::Test {
protected:
    TInfoFixture F;

    // Value reads the first row's column. The tests use TP as a single row.
    std::string TP(const std::string& column) { return F.Value("Select " + column + " From TP"); }
    void SetTP(const std::string& column, const db::TValue& value)
    {
        // The update has no Where clause, so it sets the column on every TP row.
        F.PrjDb->Execute("Update TP Set " + column + " = :V", {{"V", value}});
    }
    std::vector<std::string> Column(const std::string& sql)
    {
        std::vector<std::string> values;
        // Only the first column of each result row is kept.
        for (const auto& row : QueryRows(*F.PrjDb, sql)) values.push_back(row[0]);
        return values;
    }
};

// ---- the TP row -----------------------------------------------------------------------------------

TEST_F(TInfoWindowTest, ShowingTheWindowCompletesTheTPRow)
{
    const struct {
        const char* What;
        db::TValue SRF, Contract, GeoDate;
        const char* StoredSRF;
        const char* StoredContract;
        const char* StoredGeoDate; // its beginning; "today" for the date of the run
    } cases[] = {
        {"a used region and full data", "77", "Контракт", "2026-10-15", "77", "Контракт", "2026-10-15"},
        {"a region not used", "78", "Договор", "2026-10-15", "50", "Договор", "2026-10-15"},
        {"no region", db::TValue(), "Договор", "2026-10-15", "50", "Договор", "2026-10-15"},
        {"no contract kind", "77", "", "2026-10-15", "77", "Договор", "2026-10-15"},
        {"no contract kind at all", "77", db::TValue(), "2026-10-15", "77", "Договор", "2026-10-15"},
        {"no survey date", "77", "Договор", db::TValue(), "77", "Договор", "today"},
    };
    // All cases share one fixture. Each case overwrites the three columns before showing the
    // window, so earlier runs cannot leak into what is checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        SetTP("SRF", c.SRF);
        SetTP("Тип_договора", c.Contract);
        SetTP("Дата_геопунктов", c.GeoDate);
        F.RunWindow();
        EXPECT_EQ(TP("SRF"), c.StoredSRF);
        EXPECT_EQ(TP("Тип_договора"), c.StoredContract);
        // "today" is compared with the database's own Date(). Only the first ten characters,
        // yyyy-mm-dd, are compared, because the stored value may carry a time part.
        const std::string date = std::string(c.StoredGeoDate) == "today" ? F.Value("Select Date()") : c.StoredGeoDate;
        EXPECT_EQ(TP("Дата_геопунктов").substr(0, 10), date);
        // The streamed front() is evaluated only when the expectation fails, which means the
        // vector is not empty at that point.
        EXPECT_TRUE(F.Messages("Ошибка").empty()) << F.Messages("Ошибка").front();
    }
    // Ui->Shown records the captions of windows as they are shown. The first one must be this
    // window.
    EXPECT_EQ(F.Ui->Shown.front(), "Информация о техническом плане");
}

// Every control is set before a single click on sbOksAdd. The fake editor then reads TP through a
// separate connection, which shows that each value reached the file while the window was still
// open.
TEST_F(TInfoWindowTest, EveryControlWritesItsColumnAtOnce)
{
    const struct {
        const char* Control;
        const char* Value;
        const char* Column;
        const char* Stored;
    } cases[] = {
        {"cbRegion", "77 - Москва", "SRF", "77"},
        {"cbTPType", "Сооружение", "Тип", "20"},
        {"cbApp", "Изменение объекта недвижимости", "Вид_заявления", "3"},
        {"mmCause", "Создание здания", "Описание_КР", "Создание здания"},
        {"cbDogType", "Контракт", "Тип_договора", "Контракт"},
        {"edDogNo", "17-К", "Номер_договора", "17-К"},
        {"dtDogDate", "01.10.2026", "Дата_договора", "2026-10-01"},
        {"dtBuiltDate", "02.11.2026", "Дата_подготовки", "2026-11-02"},
        {"edCIFamilyName", "Петров", "КИ_Фамилия", "Петров"},
        {"edCIFirstName", "Пётр", "КИ_Имя", "Пётр"},
        {"edCIPatronymic", "Петрович", "КИ_Отчество", "Петрович"},
        {"edCINumber", "77-11-123", "КИ_Номер", "77-11-123"},
        {"edCIRegNumber", "12345", "КИ_Номер_регистрации", "12345"},
        {"edCIPhone", "+7 495 000-00-00", "КИ_Телефон", "+7 495 000-00-00"},
        {"edCIEMail", "petrov@example.ru", "КИ_EMail", "petrov@example.ru"},
        {"edCIAddress", "г. Москва, ул. Тверская, д. 1", "КИ_Адрес", "г. Москва, ул. Тверская, д. 1"},
        {"edCISNILS", "12345678901", "КИ_СНИЛС", "12345678901"},
        {"edCIOGRNIP", "304770000000001", "КИ_ОГРНИП", "304770000000001"},
        {"edCIOrganization", "ООО \"Кадастр\"", "КИ_Организация", "ООО \"Кадастр\""},
        {"mmCIOrganizationAddress", "г. Москва", "КИ_Организация_Адрес", "г. Москва"},
        {"mmCISRO", "Ассоциация \"КИ\"", "КИ_СРО", "Ассоциация \"КИ\""},
        {"edCISRONumber", "3456", "КИ_СРО_Номер", "3456"},
        {"dtCISRODate", "12.05.2017", "КИ_СРО_Дата", "2017-05-12"},
        {"dtpGeoDate", "15.10.2026", "Дата_геопунктов", "2026-10-15"},
        {"mmConclusion", "Работы выполнены.", "Заключение_КИ", "Работы выполнены."},
    };
    // The object editor looks at the database file while the window is still open.
    std::map<std::string, std::string> seen;
    TInfoEditors editors;
    // Returning false leaves no object created.
    editors.EditObject = [&](ui::TWindowHandle, TMapInfo*, db::TDatabase&, db::TDatabase&, const std::string&,
                             const std::string&, int, int, int&, int) {
        db::TDatabase file(ConnectionString(F.Prj, kPrjDatabase));
        for (const auto& c : cases)
            seen[c.Column] = file.Scalar(std::string("Select ") + c.Column + " From TP").AsString();
        return false;
    };
    // Combos are set by display text, and the stored values are codes: "Сооружение" becomes 20 and
    // "Изменение объекта недвижимости" becomes 3. Dates entered as dd.mm.yyyy are stored as
    // yyyy-mm-dd.
    for (const auto& c : cases) F.Ui->Set(c.Control, c.Value);
    F.Ui->Click("sbOksAdd");
    F.RunWindow(editors);
    EXPECT_TRUE(F.Messages("Ошибка").empty()) << F.Messages("Ошибка").front();
    // Only as many characters as Stored has are compared, because date columns may carry a time
    // part.
    for (const auto& c : cases)
        EXPECT_EQ(seen[c.Column].substr(0, std::string(c.Stored).size()), c.Stored) << c.Control;
}

TEST_F(TInfoWindowTest, AContractKindTypedAwayBecomesTheFirstKind)
{
    const struct {
        const char* Typed;
        const char* Stored;
    } cases[] = {{"Контракт", "Контракт"}, {"Договор подряда", "Договор подряда"}, {"", "Договор"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        // The column is reset before each case, so every case starts from "Контракт".
        SetTP("Тип_договора", "Контракт");
        F.Ui->Set("cbDogType", c.Typed);
        F.RunWindow();
        EXPECT_EQ(TP("Тип_договора"), c.Stored);
    }
}

TEST_F(TInfoWindowTest, ThePlanKindReachesTheObjectEditorWithTheKindOfWorks)
{
    SetTP("Тип", 40);
    SetTP("Вид_заявления", 2);
    const auto id = F.Insert("Insert Into OKS (Nn, OKS_Type) Values (1, 40)");
    // Each call records the plan kind, the kind of works and the object ID.
    std::vector<std::array<int, 3>> calls; // plan kind, kind of works, object
    TInfoEditors editors;
    editors.EditObject = [&](ui::TWindowHandle, TMapInfo* mi, db::TDatabase&, db::TDatabase&, const std::string& app,
                             const std::string& prj, int tpType, int work, int& oks, int) {
        EXPECT_NE(mi, nullptr);
        EXPECT_EQ(app, F.App);
        EXPECT_EQ(prj, F.Prj);
        calls.push_back({tpType, work, oks});
        return true;
    };
    // The double-click opens the editor with plan kind 40. After cbTPType changes, the edit button
    // passes 50, so the editor sees the combo's current kind while the kind of works stays 2.
    F.Ui->DblClick("grOks");
    F.Ui->Set("cbTPType", "Машино-место");
    F.Ui->Click("sbOksEdit");
    F.RunWindow(editors);
    ASSERT_EQ(calls.size(), 2u);
    // The ID is cast because Insert returns a 64-bit key while the editor takes an int&.
    EXPECT_EQ(calls[0], (std::array<int, 3> {40, 2, static_cast<int>(id)}));
    EXPECT_EQ(calls[1], (std::array<int, 3> {50, 2, static_cast<int>(id)}));
}

// ---- editors that are not there ----------------------------------------------------------------------

TEST_F(TInfoWindowTest, AButtonWhoseEditorIsNotInstalledSaysWhichOne)
{
    // One object row exists, so sbOksEdit has a current row to act on.
    F.Insert("Insert Into OKS (Nn, OKS_Type) Values (1, 10)");
    const struct {
        const char* Button;
        const char* Message;
    } cases[] = {
        {"sbClientAdd", "Редактор сведений о заказчике не установлен."},
        {"sbClientSpr", "Выбор из справочника не установлен."},
        {"sbDocAdd", "Редактор исходных документов не установлен."},
        {"sbDocSpr", "Перечень исходных документов не установлен."},
        {"sbGeoAdd", "Редактор записей справочника не установлен."},
        {"sbGeoSpr", "Выбор из справочника не установлен."},
        {"sbDevAdd", "Редактор записей справочника не установлен."},
        {"sbDevSpr", "Выбор из справочника не установлен."},
        {"sbCSAdd", "Редактор систем координат не установлен."},
        {"sbCSSpr", "Список систем координат не установлен."},
        {"sbOksAdd", "Редактор объектов недвижимости не установлен."},
        {"sbOksEdit", "Редактор объектов недвижимости не установлен."},
        {"sbCauseSpr", "Выбор из справочника не установлен."},
        {"bbCISpr", "Выбор из справочника не установлен."},
        {"sbCadResSpr", "Выбор из справочника не установлен."},
    };
    // TInfoEditors is default-constructed, so no editor is installed. Each click is expected to
    // show one information box, in click order.
    for (const auto& c : cases) F.Ui->Click(c.Button);
    F.RunWindow();
    const auto shown = F.Messages("Информация");
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], cases[i].Message) << cases[i].Button;
}

// ---- customers --------------------------------------------------------------------------------------

TEST_F(TInfoWindowTest, CustomersAreAddedEditedPickedAndDeleted)
{
    // A customer of type 3 is seeded in the reference book for the fake picker to take.
    F.RefDb->Execute("Insert Into Заказчики_ТП (Тип_заказчика, Заказчик, Заказчик_ИНН, Заказчик_ОГРН, Агент_фамилия, "
                     "Агент_имя, Заказчик_страна) Values (3, 'Acme Ltd', '9909000001', '1027700000001', 'Смит', "
                     "'Джон', 'Великобритания')");
    std::vector<std::string> edited;
    TInfoEditors editors;
    // An empty ID means a new customer: the fake inserts a location and a client with Nn 7 and
    // returns its key through the ID. Given an existing ID, the fake declines the edit.
    editors.EditClient = [&](ui::TWindowHandle, db::TDatabase& prj, db::TDatabase&, std::string& id, int) {
        edited.push_back(id);
        if (!id.empty()) return false;
        const auto location = prj.ExecuteInsert("Insert Into Locations (Region) Values ('77')");
        id = std::to_string(prj.ExecuteInsert(
            "Insert Into Clients (Nn, Client_Type, Person_FamilyName, Person_Location_ID) Values (7, 0, 'Иванов', :L)",
            {{"L", location}}));
        return true;
    };
    editors.PickFromSpr = [](ui::TWindowHandle, const TSprPickRequest& request) {
        EXPECT_EQ(request.Table, "Заказчики_ТП");
        return PickFirstRow(request);
    };
    F.Ui->Click("sbClientAdd"); // Иванов, Nn 7
    F.Ui->Click("sbClientSpr"); // Acme Ltd, Nn 8
    F.Ui->DblClick("grClients"); // the picked one is current: edited
    // Row 0 is Иванов. The first queued answer, maNo, keeps him; the second, maYes, deletes him.
    F.Ui->Set("grClients", "0");
    F.Ui->Answer(TMsgAnswer::maNo);
    F.Ui->Click("sbClientDel");
    F.Ui->Answer(TMsgAnswer::maYes);
    F.Ui->Click("sbClientDel"); // Иванов and his address go
    F.RunWindow(editors);

    // The editor runs twice: with an empty ID for the add, and with the picked customer's key on
    // the double-click.
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(edited[0], "");
    const auto rows = QueryRows(*F.PrjDb, "Select ID, Nn, Client_Type, Organization_Name, Organization_INN, "
                                          "Organization_OGRN, Organization_Country, Person_FamilyName From Clients");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(edited[1], rows[0][0]);
    // Only the picked customer remains. Its organisation columns were filled by name from the
    // reference row, and the person's surname is empty.
    EXPECT_EQ(rows[0], (std::vector<std::string> {rows[0][0], "8", "3", "Acme Ltd", "9909000001", "1027700000001",
                                                  "Великобритания", ""}));
    // Deleting Иванов also deleted the location row his client pointed to.
    EXPECT_EQ(F.Count("Locations"), 0);
    EXPECT_EQ(F.Messages("Предупреждение"),
              (std::vector<std::string> {"Вы действительно хотите удалить выбранную строку?",
                                         "Вы действительно хотите удалить выбранную строку?"}));
}

TEST_F(TInfoWindowTest, APickedCustomerThatIsNotTakenLeavesNoRow)
{
    TInfoEditors editors;
    // The picker declines, and the window must not keep an empty row it may have started.
    editors.PickFromSpr = [](ui::TWindowHandle, const TSprPickRequest&) { return false; };
    F.Ui->Click("sbClientSpr");
    F.RunWindow(editors);
    EXPECT_EQ(F.Count("Clients"), 0);
}

// ---- order of the lists ----------------------------------------------------------------------------

TEST_F(TInfoWindowTest, UpAndDownWorkOnEveryOrderedListWhateverItsNumbers)
{
    const struct {
        const char* Table;
        const char* Insert;
        const char* Grid;
        const char* Up;
        const char* Down;
    } lists[] = {
        {"Clients", "Insert Into Clients (Nn, Client_Type, Organization_Name) Values (:Nn, 1, 'Орг')", "grClients",
         "sbClientUp", "sbClientDown"},
        {"Basic_Documents", "Insert Into Basic_Documents (Nn) Values (:Nn)", "grDocs", "sbDocUp", "sbDocDown"},
        {"OKS", "Insert Into OKS (Nn, OKS_Type) Values (:Nn, 10)", "grOks", "sbOksUp", "sbOksDown"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.Table);
        std::vector<std::string> keys;
        // The Nn values 4, 4, 9 and 20 include a duplicate and gaps. The keys are kept in
        // insertion order.
        for (const int nn : {4, 4, 9, 20}) keys.push_back(std::to_string(F.Insert(list.Insert, {{"Nn", nn}})));
        // Row 1 is the second of the two 4s, in Nn, ID order.
        F.Ui->Set(list.Grid, "1");
        F.Ui->Click(list.Down); // the second of the two 4s goes below the 9
        F.Ui->Click(list.Down); // and to the end
        F.Ui->Click(list.Down); // nothing below it
        F.Ui->Set(list.Grid, "0");
        F.Ui->Click(list.Up); // nothing above it
        F.RunWindow();
        // After the moves, the rows are in key order 0, 2, 3, 1, and Nn has been rewritten to the
        // consecutive values 1 to 4.
        EXPECT_EQ(Column(std::string("Select ID From ") + list.Table + " Order By Nn, ID"),
                  (std::vector<std::string> {keys[0], keys[2], keys[3], keys[1]}));
        EXPECT_EQ(Column(std::string("Select Nn From ") + list.Table + " Order By Nn, ID"),
                  (std::vector<std::string> {"1", "2", "3", "4"}));
    }
}

// ---- input documents -----------------------------------------------------------------------------

TEST_F(TInfoWindowTest, InputDocumentsAreFoundAndDeletedWithTheirDocuments)
{
    // Each call creates a Documents row and a Basic_Documents entry pointing at it, and returns
    // the entry's key.
    const auto add = [&](int nn, const char* name, const char* series, const char* number) {
        const auto document = F.Insert("Insert Into Documents (NameDoc, Series, Number) Values (:N, :S, :D)",
                                       {{"N", name}, {"S", series}, {"D", number}});
        return F.Insert("Insert Into Basic_Documents (Nn, Document_ID) Values (:Nn, :D)",
                        {{"Nn", nn}, {"D", document}});
    };
    add(1, "Разрешение на строительство", "RU", "77-101");
    add(2, "Проектная документация", "ПД", "55");
    add(3, "Выписка из ЕГРН", "", "9912");
    // The Паспорт document is referenced by entry 4 and also by a client.
    const auto shared = F.Insert("Insert Into Documents (NameDoc) Values ('Паспорт')");
    F.Insert("Insert Into Basic_Documents (Nn, Document_ID) Values (4, :D)", {{"D", shared}});
    F.Insert("Insert Into Clients (Nn, Person_Document_ID) Values (1, :D)", {{"D", shared}});

    std::vector<std::string> found;
    TInfoEditors editors;
    // The fake records the document name of the entry it was opened on and declines, so nothing is
    // changed.
    editors.EditBasicDocument = [&](ui::TWindowHandle, db::TDatabase& prj, db::TDatabase&, std::string& id, int) {
        found.push_back(F.Value("Select d.NameDoc From Basic_Documents b Left Join Documents d On b.Document_ID = "
                                "d.ID Where b.ID = :ID",
                                {{"ID", id}}));
        (void)prj;
        return false;
    };
    // search: by the beginning of the name, else of the series, else of the number, ignoring case
    for (const char* text : {"проект", "ru", "991", "выписка", "нет такого"}) {
        F.Ui->Set("edDocSearch", text);
        F.Ui->Click("sbDocEdit");
    }
    // Two rows are selected, so the question uses the plural form and both entries are deleted.
    F.Ui->Set("grDocs", "0,1");
    F.Ui->Answer(TMsgAnswer::maYes);
    F.Ui->Click("sbDocDel");
    F.Ui->Set("grDocs", "1"); // the shared one, now the second row
    F.Ui->Answer(TMsgAnswer::maYes);
    F.Ui->Click("sbDocDel");
    F.RunWindow(editors);

    EXPECT_EQ(found, (std::vector<std::string> {"Проектная документация", "Разрешение на строительство",
                                                "Выписка из ЕГРН", "Выписка из ЕГРН", "Выписка из ЕГРН"}));
    EXPECT_EQ(F.Messages("Предупреждение"),
              (std::vector<std::string> {"Вы действительно хотите удалить выбранные строки?",
                                         "Вы действительно хотите удалить выбранную строку?"}));
    EXPECT_EQ(Column("Select d.NameDoc From Basic_Documents b Left Join Documents d On b.Document_ID = d.ID"),
              (std::vector<std::string> {"Выписка из ЕГРН"}));
    // the documents of the deleted entries go, the one a customer still holds stays
    EXPECT_EQ(Column("Select NameDoc From Documents Order By ID"),
              (std::vector<std::string> {"Выписка из ЕГРН", "Паспорт"}));
}

// ---- geodetic points ---------------------------------------------------------------------------------

TEST_F(TInfoWindowTest, GeodeticPointsSavedInTheWindowAreDrawnAndDeletedOnTheMap)
{
    // The append-mode picker adds both reference points, not just the first one.
    F.RefDb->Execute("Insert Into Геопункты (Тип, Название, X, Y) Values (1, 'Опорный 1', 460100, 2200100)");
    F.RefDb->Execute("Insert Into Геопункты (Тип, Название, X, Y) Values (2, 'Опорный 2', 460200, 2200200)");
    TInfoEditors editors;
    // The add inserts a point with northing 460000 and easting 2201234.567. The edit renames it
    // and sets the northing to 6120345.678, so the map row shows 2201234.57 under X and 6120345.68
    // under Y.
    editors.EditRow = [](ui::TWindowHandle, TMapInfo*, db::TDatabase&, const std::string& table, db::TDataset& rows,
                         bool edit, int) {
        EXPECT_EQ(table, "Геопункты");
        if (edit) {
            rows.Edit();
            SetFields(rows, {{"Название", "Пункт 1а"}, {"X", 6120345.678}});
        } else {
            rows.Insert();
            SetFields(rows, {{"Тип", 0}, {"Название", "Пункт 1"}, {"X", 460000.0}, {"Y", 2201234.567}});
        }
        rows.Post();
        return true;
    };
    editors.PickFromSpr = [](ui::TWindowHandle, const TSprPickRequest& request) {
        EXPECT_EQ(request.Mode, TSprPickMode::pmAppendRows);
        return PickFirstRow(request);
    };
    F.Ui->Click("sbGeoAdd");
    F.Ui->Click("sbGeoEdit");
    F.Ui->Click("sbGeoSpr");
    // Rows are the edited point, Опорный 1 and Опорный 2, so row 2 is Опорный 2.
    F.Ui->Set("grGeos", "2");
    F.Ui->Answer(TMsgAnswer::maYes);
    F.Ui->Click("sbGeoDel");
    F.RunWindow(editors);

    const auto points = QueryRows(*F.PrjDb, "Select ID, Название From Геопункты Order By ID");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0][1], "Пункт 1а");
    EXPECT_EQ(points[1][1], "Опорный 1");
    // After the window closes, the map table holds exactly the two remaining points, in ID order,
    // and has no unsaved edits.
    F.MI->Exec("Select * From Геодезические_построения Order By ID Into q_all NoSelect");
    ASSERT_EQ(F.Eval("TableInfo(q_all, 8)"), "2");
    F.MI->Exec("Fetch First From q_all");
    EXPECT_EQ(F.Eval("q_all.ID"), points[0][0]);
    EXPECT_EQ(F.Eval("q_all.Название"), "Пункт 1а");
    EXPECT_EQ(F.Eval("q_all.X"), "2201234.57");
    EXPECT_EQ(F.Eval("q_all.Y"), "6120345.68");
    F.MI->Exec("Fetch Next From q_all");
    EXPECT_EQ(F.Eval("q_all.ID"), points[1][0]);
    EXPECT_EQ(F.Eval("q_all.Тип"), "1");
    EXPECT_EQ(F.Eval("TableInfo(Геодезические_построения, 9)"), "F");
}

// ---- measuring devices and coordinate systems -----------------------------------------------------------

TEST_F(TInfoWindowTest, DevicesAndCoordinateSystemsAreEditedInTheirLists)
{
    F.RefDb->Execute("Insert Into Средства_измерения (Наименование, Сертификат) Values ('Тахеометр', '123')");
    std::vector<std::string> asked;
    TInfoEditors editors;
    editors.EditRow = [](ui::TWindowHandle, TMapInfo*, db::TDatabase&, const std::string& table, db::TDataset& rows,
                         bool edit, int) {
        EXPECT_EQ(table, "Средства_измерения");
        // Adding inserts "GNSS-приемник", and editing renames that same row. The pick then appends
        // Тахеометр, and row 0, the edited device, is deleted.
        edit ? rows.Edit() : rows.Insert();
        SetFields(rows, {{"Наименование", edit ? "GNSS-приемник 2" : "GNSS-приемник"}});
        rows.Post();
        return true;
    };
    editors.PickFromSpr = [](ui::TWindowHandle, const TSprPickRequest& request) { return PickFirstRow(request); };
    editors.EditCoordSys = [](ui::TWindowHandle, TMapInfo*, db::TDatabase&, db::TDataset& list, bool edit, int) {
        edit ? list.Edit() : list.Insert();
        SetFields(list, {{"ID", "77.2"}, {"Content", "МСК-77 зона 2"}});
        list.Post();
        return true;
    };
    // The chooser receives the TP region "77" and writes system 50.1 straight into the project
    // database.
    editors.ChooseCoordSystems = [&](ui::TWindowHandle, TMapInfo*, db::TDatabase& prj, db::TDatabase&,
                                     const std::string& srf, int) {
        asked.push_back(srf);
        prj.Execute("Insert Into CoordSystems (ID, SRF, Content) Values ('50.1', '50', 'МСК-50 зона 1')");
        return true;
    };
    F.Ui->Click("sbDevAdd");
    F.Ui->Click("sbDevEdit");
    F.Ui->Click("sbDevSpr");
    F.Ui->Set("grDevs", "0");
    F.Ui->Answer(TMsgAnswer::maYes);
    F.Ui->Click("sbDevDel");
    F.Ui->Click("sbCSAdd");
    F.Ui->Click("sbCSSpr");
    // The list is ordered by code as 50.1, 77.1 and 77.2, so row 1 is 77.1.
    F.Ui->Set("grCS", "1");
    F.Ui->Answer(TMsgAnswer::maYes);
    F.Ui->Click("sbCSDel");
    F.RunWindow(editors);

    EXPECT_EQ(Column("Select Наименование From Средства_измерения Order By ID"),
              (std::vector<std::string> {"Тахеометр"}));
    // The chooser was called exactly once.
    EXPECT_EQ(asked, (std::vector<std::string> {"77"}));
    // the project's own system (77.1, made with the project) went: the list is ordered by code
    EXPECT_EQ(Column("Select ID From CoordSystems Order By ID"), (std::vector<std::string> {"50.1", "77.2"}));
    EXPECT_EQ(F.Messages("Предупреждение").back(), "Вы действительно хотите удалить систему координат?");
}

// ---- objects ---------------------------------------------------------------------------------------

TEST_F(TInfoWindowTest, ObjectsAreCopiedAndDeletedFromTheList)
{
    // Only the first object has a cadastral number and a contour, K1, on the map.
    const auto first = F.Insert("Insert Into OKS (Nn, OKS_Type, Cadastral_Number) Values (1, 10, '77:01:1:1')");
    F.Insert("Insert Into OKS (Nn, OKS_Type) Values (2, 20)");
    F.AddContour(false, first, "K1");
    F.Ui->Click("sbOksCopy"); // the first is current: its copy becomes the third, and current
    // Row 0 is the first object. maNo keeps it, and maYes then deletes it.
    F.Ui->Set("grOks", "0");
    F.Ui->Answer(TMsgAnswer::maNo);
    F.Ui->Click("sbOksDel");
    F.Ui->Answer(TMsgAnswer::maYes);
    F.Ui->Click("sbOksDel");
    F.RunWindow();
    // What remains is the second object and the copy. The copy kept the cadastral number, and
    // deleting a row did not renumber Nn.
    EXPECT_EQ(Column("Select Cadastral_Number From OKS Order By Nn"), (std::vector<std::string> {"", "77:01:1:1"}));
    EXPECT_EQ(Column("Select Nn From OKS Order By Nn"), (std::vector<std::string> {"2", "3"}));
    EXPECT_EQ(F.Messages("Предупреждение"),
              (std::vector<std::string> {"Вы действительно хотите удалить выбранный объект недвижимости?",
                                         "Вы действительно хотите удалить выбранный объект недвижимости?"}));
    // No map row keeps K1 after the object is deleted, so the copy did not take that contour ID.
    F.MI->Exec("Select * From ОКС Where ID_контура = \"K1\" Into q_k NoSelect");
    EXPECT_EQ(F.Eval("TableInfo(q_k, 8)"), "0");
    EXPECT_TRUE(F.Messages("Ошибка").empty()) << F.Messages("Ошибка").front();
}

TEST_F(TInfoWindowTest, AnObjectThatCannotBeDeletedStaysWithTheReason)
{
    const auto id = F.Insert("Insert Into OKS (Nn, OKS_Type) Values (1, 10)");
    // With ОКС closed, the object's map data cannot be removed. The database row must stay, and
    // the error must give the reason.
    F.MI->Exec("Close Table ОКС");
    F.Ui->Answer(TMsgAnswer::maYes);
    F.Ui->Click("sbOksDel");
    F.RunWindow();
    EXPECT_EQ(F.Count("OKS", "ID = :I", {{"I", id}}), 1);
    ASSERT_FALSE(F.Messages("Ошибка").empty());
    EXPECT_THAT(F.Messages("Ошибка").back(), ::testing::HasSubstr("Объект недвижимости не удален"));
    EXPECT_THAT(F.Messages("Ошибка").back(), ::testing::HasSubstr("таблица ОКС не открыта"));
}

// ---- texts of the plan -----------------------------------------------------------------------------------

TEST_F(TInfoWindowTest, AStockTextOfTheWorksIsExpandedForTheCurrentObject)
{
    // The plan kind is 10. grOks row 1 makes the second object current.
    SetTP("Тип", 10);
    const auto first =
        F.Insert("Insert Into OKS (Nn, OKS_Type, Cadastral_Number, Method) Values (1, 10, '77:1:1:1', 1)");
    const auto second =
        F.Insert("Insert Into OKS (Nn, OKS_Type, Cadastral_Number, Method) Values (2, 10, '77:1:1:2', 2)");
    (void)first;
    const auto location = F.Insert("Insert Into Locations (Region) Values ('77')");
    F.Insert("Insert Into OKSLocations (Nn, OKS_ID, Location_ID) Values (1, :O, :L)", {{"O", second}, {"L", location}});
    // The previous numbers are inserted out of Nn order, yet the text lists them as "A, B".
    F.Insert("Insert Into OKSPrevNumbers (Nn, OKS_ID, Cadastral_Number) Values (2, :O, 'B')", {{"O", second}});
    F.Insert("Insert Into OKSPrevNumbers (Nn, OKS_ID, Cadastral_Number) Values (1, :O, 'A')", {{"O", second}});
    F.Insert("Insert Into OKSSub (Nn, OKS_ID, Number) Values (1, :O, 'чзд1')", {{"O", second}});
    F.Insert("Insert Into Flats (Nn, OKS_ID) Values (1, :O)", {{"O", second}});
    // In the expected result, %oks_type becomes "здания" and %oks_count becomes 2. %oks_build
    // becomes "Выдел" for method 2, %flt_count becomes 1, and %oks_param, which has no value,
    // becomes a line of underscores.
    F.RefDb->Execute("Insert Into dCadastralContents (Kind, Content) Values (2, 'Технический план %oks_type "
                     "%oks_cad (%oks_count) по адресу %oks_addr, способ %oks_build, из %oks_cads, часть %prt_cad, "
                     "помещений %flt_count, площадь %oks_param')");
    TInfoEditors editors;
    editors.PickFromSpr = [](ui::TWindowHandle, const TSprPickRequest& request) {
        EXPECT_EQ(request.Table, "dCadastralContents");
        // the text added last, not one of the stock texts the reference database comes with
        db::TDataset source(*request.Ref, "Select * From dCadastralContents Where Kind = 2 Order By ID Desc");
        request.Target->FieldByName(request.Fields[0]).SetValue(source.Field(request.Positions[0]).Value());
        return true;
    };
    // The fake address text is "адрес №" followed by the location ID, so the expected text can be
    // built from the ID.
    editors.AddressText = [](db::TDatabase&, db::TDatabase&, const std::string& id) { return "адрес №" + id; };
    F.Ui->Set("grOks", "1");
    F.Ui->Click("sbCauseSpr");
    F.RunWindow(editors);
    EXPECT_EQ(TP("Описание_КР"), "Технический план здания 77:1:1:2 (2) по адресу адрес №" + std::to_string(location) +
                                     ", способ Выдел, из A, B, часть чзд1, помещений 1, площадь ______________");
}

TEST_F(TInfoWindowTest, WithoutTheAddressTextTheAddressPlaceholderStaysAndTheUserIsTold)
{
    const auto id = F.Insert("Insert Into OKS (Nn, OKS_Type) Values (1, 10)");
    const auto location = F.Insert("Insert Into Locations (Region) Values ('77')");
    F.Insert("Insert Into OKSLocations (Nn, OKS_ID, Location_ID) Values (1, :O, :L)", {{"O", id}, {"L", location}});
    // This text has only the address placeholder. Without AddressText it stays literal, and one
    // information box explains why.
    F.RefDb->Execute("Insert Into dCadastralContents (Kind, Content) Values (2, 'по адресу %oks_addr')");
    TInfoEditors editors;
    editors.PickFromSpr = [](ui::TWindowHandle, const TSprPickRequest& request) {
        db::TDataset source(*request.Ref, "Select * From dCadastralContents Order By ID Desc");
        request.Target->FieldByName(request.Fields[0]).SetValue(source.Field(request.Positions[0]).Value());
        return true;
    };
    F.Ui->Click("sbCauseSpr");
    F.RunWindow(editors);
    EXPECT_EQ(TP("Описание_КР"), "по адресу %oks_addr");
    EXPECT_EQ(F.Messages("Информация"),
              (std::vector<std::string> {
                  "Вместо %oks_addr адрес объекта не подставлен: составление текста адреса не установлено."}));
}

TEST_F(TInfoWindowTest, EngineerAndConclusionComeFromReferenceBooksAndAPickNotTakenChangesNothing)
{
    F.RefDb->Execute("Insert Into Кадастровые_инженеры (КИ_Фамилия, КИ_Имя, КИ_СНИЛС, КИ_СРО, КИ_СРО_Дата) "
                     "Values ('Сидоров', 'Иван', '11223344595', 'Ассоциация СРО', '2018-03-04')");
    F.RefDb->Execute("Insert Into Заключения_КИ (Заключение_КИ) Values ('Замечаний нет.')");
    SetTP("КИ_Фамилия", "Петров");
    // The first run takes the picks. The second run declines them to show that a pick not taken
    // changes nothing.
    bool take = true;
    TInfoEditors editors;
    editors.PickFromSpr = [&](ui::TWindowHandle, const TSprPickRequest& request) {
        EXPECT_EQ(request.Mode, TSprPickMode::pmFieldsByName);
        return take && PickFirstRow(request);
    };
    F.Ui->Click("bbCISpr");
    F.Ui->Click("sbCadResSpr");
    F.RunWindow(editors);
    EXPECT_EQ(TP("КИ_Фамилия"), "Сидоров");
    EXPECT_EQ(TP("КИ_СНИЛС"), "11223344595");
    EXPECT_EQ(TP("КИ_СРО_Дата").substr(0, 10), "2018-03-04");
    EXPECT_EQ(TP("Заключение_КИ"), "Замечаний нет.");

    take = false;
    // The surname is reset and a first name is typed. A declined pick must leave both as they are.
    SetTP("КИ_Фамилия", "Петров");
    F.Ui->Set("edCIFirstName", "Пётр");
    F.Ui->Click("bbCISpr");
    F.RunWindow(editors);
    EXPECT_EQ(TP("КИ_Фамилия"), "Петров");
    EXPECT_EQ(TP("КИ_Имя"), "Пётр");
}

TEST_F(TInfoWindowTest, TheSelfRegulatoryOrganisationAndTheFormulasAreInsertedIntoTheConclusion)
{
    SetTP("Заключение_КИ", "Заключение.");
    SetTP("КИ_СРО", "Ассоциация \"КИ\"");
    F.Ui->Click("sbCadResSRO"); // at the cursor, the beginning
    F.Ui->Click("sbFormula");
    // Two formulas are ticked, and both go in with a single insertion at the cursor, which sits
    // after the SRO name and ahead of the original text.
    F.Ui->Set("fmFormulas.cbFormula8", "1");
    F.Ui->Set("fmFormulas.cbFormula1", "1");
    F.Ui->Click("fmFormulas.bbInsert");
    F.Ui->Click("sbFormula");
    F.Ui->Set("fmFormulas.cbFormula2", "1");
    F.Ui->Click("fmFormulas.bbCancel"); // nothing inserted
    F.Ui->Click("sbFormula"); // nothing ticked: nothing inserted
    F.Ui->Click("fmFormulas.bbInsert");
    F.RunWindow();
    EXPECT_EQ(TP("Заключение_КИ"), "Ассоциация \"КИ\".\r\nMt = √(m_0²+m_1²),\r\nm_p = m_s√(a²+b²)\r\nЗаключение.");
}

// ---- a whole session ---------------------------------------------------------------------------------

TEST_F(TInfoWindowTest, ASessionThroughTheExportFrame)
{
    const std::filesystem::path log = std::filesystem::path(F.App) / "log_vardel.txt";
    // The log is removed first, so the markers found later come from this session only.
    std::filesystem::remove(log);
    F.RefDb->Execute("Insert Into Заключения_КИ (Заключение_КИ) Values ('Работы выполнены.')");
    TInfoEditors editors;
    editors.PickFromSpr = [](ui::TWindowHandle, const TSprPickRequest& request) { return PickFirstRow(request); };
    editors.EditObject = [](ui::TWindowHandle, TMapInfo*, db::TDatabase& prj, db::TDatabase&, const std::string&,
                            const std::string&, int tpType, int, int& id, int) {
        id = static_cast<int>(prj.ExecuteInsert("Insert Into OKS (Nn, OKS_Type) Values (1, :T)", {{"T", tpType}}));
        return true;
    };
    F.Ui->Set("cbRegion", "50 - Московская область");
    F.Ui->Set("cbTPType", "Сооружение");
    F.Ui->Set("cbApp", "Образование объекта недвижимости");
    F.Ui->Set("mmCause", "Образование сооружения");
    F.Ui->Set("edDogNo", "5");
    F.Ui->Set("pcMain", "Список объектов недвижимости");
    // The fake editor creates an object with the current plan kind, 20, and the copy becomes the
    // second object with Nn 2.
    F.Ui->Click("sbOksAdd");
    F.Ui->Click("sbOksCopy");
    F.Ui->Set("pcMain", "Заключение кадастрового инженера");
    F.Ui->Click("sbCadResSpr");
    // Closing ends the dialog, so the one action queued after it is never consumed. That is why
    // one action is still pending.
    F.Ui->Click("bbClose");
    F.Ui->Set("edDogNo", "after close"); // the window is gone: left over
    RunInfoDialog(F.Engine, 0, F.App, F.Prj, editors);

    EXPECT_EQ(TP("SRF"), "50");
    EXPECT_EQ(TP("Тип"), "20");
    EXPECT_EQ(TP("Вид_заявления"), "1");
    EXPECT_EQ(TP("Описание_КР"), "Образование сооружения");
    EXPECT_EQ(TP("Номер_договора"), "5");
    EXPECT_EQ(TP("Тип_договора"), "Договор");
    EXPECT_EQ(TP("Заключение_КИ"), "Работы выполнены.");
    EXPECT_EQ(Column("Select OKS_Type From OKS Order By Nn"), (std::vector<std::string> {"20", "20"}));
    EXPECT_EQ(Column("Select Nn From OKS Order By Nn"), (std::vector<std::string> {"1", "2"}));
    EXPECT_EQ(F.Ui->PendingActions(), 1u);
    EXPECT_TRUE(F.Messages("Ошибка").empty()) << F.Messages("Ошибка").front();
    // The log is read as ANSI text and converted, and the start marker must come before the end
    // marker.
    const std::string lines = os::FromAnsi(ReadText(log));
    const auto begin = lines.find("Начало InfoDialog"), end = lines.find("Конец InfoDialog");
    ASSERT_NE(begin, std::string::npos) << lines;
    ASSERT_NE(end, std::string::npos) << lines;
    EXPECT_LT(begin, end);
}

// As it opens on a project, nothing of the window lies outside its parent or on another control, and
// every caption fits.
TEST(InfoWindowLayout, LaidOutCleanly)
{
    // This test builds its own fixture and calls OnShow directly instead of showing the window
    // modally, so the layout is checked as it is on open. OnClose follows the check.
    TInfoFixture F;
    TfmInfo window;
    window.AppPath = F.App;
    window.PrjPath = F.Prj;
    window.MI = std::make_unique<TMapInfo>(F.Engine, F.App);
    window.OnShow();
    EXPECT_THAT(ui::LayoutProblems(window), ::testing::IsEmpty());
    window.OnClose();
}

} // namespace
} // namespace vardel::test
