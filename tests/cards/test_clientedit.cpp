// The customer card "Сведения о заказчике".
#include "CardsFixture.h"

#include "cards/f_clientedit.h"
#include "common/u_rowtexts.h"
#include "platform/ui/ListControls.h"

namespace vardel::test {
namespace {

// Label colours the card uses: kGreen for a requirement that is met and kMaroon for one that is
// missing, as LabelsFollowTheFieldsOfTheShownKind checks.
constexpr std::uint32_t kGreen = 0x008000;
constexpr std::uint32_t kMaroon = 0x800000;

using K = TClientKind;

// CheckClient reports whether each group of fields is acceptable, and OK is set only when every
// group the kind needs passes. A person needs a surname and a first name that are not blank. An
// organisation needs a name and both INN and OGRN. The country fails only for a foreign legal
// entity with a blank country, and groups the kind does not need do not block OK.
TEST(ClientCheck, EachKindNeedsItsOwnFields)
{
    const struct {
        const char* Name;
        // Kind, surname, first name, organisation name, INN, OGRN and country, in that order.
        TClientFields Fields;
        TClientCheck Expected; // FIO, name, INN and OGRN, country; OK
    } cases[] = {
        {"person", {K::ckPerson, "Иванов", "Иван", "", "", "", ""}, {true, false, false, true, true}},
        {"surname only", {K::ckPerson, "Иванов", "", "", "", "", ""}, {false, false, false, true, false}},
        {"first name of blanks", {K::ckPerson, "Иванов", "  ", "", "", "", ""}, {false, false, false, true, false}},
        {"person with an organisation's fields",
         {K::ckPerson, "", "", "ООО", "7701234567", "1027700000000", "Франция"},
         {false, true, true, true, false}},
        {"legal entity needs no country",
         {K::ckLegalEntity, "", "", "ООО \"Ромашка\"", "7701234567", "1027700000000", ""},
         {false, true, true, true, true}},
        {"legal entity without OGRN",
         {K::ckLegalEntity, "", "", "ООО", "7701234567", "", ""},
         {false, true, false, true, false}},
        {"authority",
         {K::ckAuthority, "", "", "Администрация", "7701234567", "1027700000000", ""},
         {false, true, true, true, true}},
        {"authority without a name",
         {K::ckAuthority, "Иванов", "Иван", "", "7701234567", "1027700000000", ""},
         {true, false, true, true, false}},
        {"foreign legal entity",
         {K::ckForeignLegalEntity, "", "", "Société", "9909000000", "1000000000000", "Франция"},
         {false, true, true, true, true}},
        {"foreign without country",
         {K::ckForeignLegalEntity, "", "", "Société", "9909000000", "1000000000000", " "},
         {false, true, true, false, false}},
        {"foreign without INN",
         {K::ckForeignLegalEntity, "", "", "Société", "", "1000000000000", "Франция"},
         {false, true, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // For example, the foreign entity whose country is " " gets the country flag false, and so
        // OK is false even though its other groups pass.
        const TClientCheck check = CheckClient(c.Fields);
        EXPECT_EQ(check.FIO, c.Expected.FIO);
        EXPECT_EQ(check.OrganizationName, c.Expected.OrganizationName);
        EXPECT_EQ(check.OrganizationINN, c.Expected.OrganizationINN);
        EXPECT_EQ(check.OrganizationCountry, c.Expected.OrganizationCountry);
        EXPECT_EQ(check.OK, c.Expected.OK);
    }
}

// Runs the customer card over the fixture's databases with a document editor driven by Answers.
// Each key the editor is handed is recorded in Seen.
class TClientCard : public TCardsTest {
protected:
    std::vector<std::string> Seen; // the document keys the editor was given
    std::vector<std::string> Answers; // what it answers, in turn; "-" for a cancel

    // On each call the editor answers the next entry of Answers. "-" returns false and leaves the
    // key as it was, while any other entry replaces the key and returns true. at() throws if the
    // card calls the editor more often than Answers has entries.
    TDocumentEditor Editor()
    {
        return [this](ui::TWindowHandle, std::string& id) {
            Seen.push_back(id);
            const std::string answer = Answers.at(Seen.size() - 1);
            if (answer == "-") return false;
            id = answer;
            return true;
        };
    }

    // id carries the customer key in and, for a new customer, the new key out. The result is true
    // only when the card is closed with OK, as the tests below show. The folder path is passed
    // with a trailing slash.
    bool Run(std::string& id) { return RunClientEdit(0, Folder.Path().string() + "/", Prj, Ref, id, 100, Editor()); }

    // The columns are listed in the order of the expected rows below, with the identity document
    // key, Person_Document_ID, as column 8.
    TRows Client(const std::string& id)
    {
        return QueryRows(Prj,
                         "Select Nn, Client_Type, Person_FamilyName, Person_FirstName, Organization_Name, "
                         "Organization_INN, Organization_OGRN, Organization_Country, Person_Document_ID From Clients "
                         "Where ID = :ID",
                         {{"ID", db::TValue(id)}});
    }

    // Returns the new row's key as text, the form in which the card and the queries here take
    // keys.
    std::string Insert(const std::string& sql, const db::TParams& params = {})
    {
        return std::to_string(Prj.ExecuteInsert(sql, params));
    }
};

// For each kind the window script picks the kind, fills its fields and presses OK. The rows get
// running numbers Nn 1 to 4 and Client_Type codes 0 to 3 in the order of the kinds. The key Run
// hands back is always the largest ID, the row just inserted.
TEST_F(TClientCard, NewCustomersOfEveryKindAreNumberedOnAndKeyedByTheirInsert)
{
    const struct {
        const char* Kind;
        std::vector<std::pair<const char*, const char*>> Sets;
        std::vector<std::string> Row;
    } cases[] = {
        {"Физическое лицо",
         {{"edFamilyName", "Иванов"}, {"edFirstName", "Иван"}},
         {"1", "0", "Иванов", "Иван", "", "", "", "", ""}},
        {"Юридическое лицо",
         {{"edOrganizationName", "ООО"}, {"edINN", "7701234567"}, {"edOGRN", "1027700000000"}},
         {"2", "1", "", "", "ООО", "7701234567", "1027700000000", "", ""}},
        {"Орган государственной власти, орган местного самоуправления",
         {{"edOrganizationName", "Администрация"}, {"edINN", "5001234567"}, {"edOGRN", "1025000000000"}},
         {"3", "2", "", "", "Администрация", "5001234567", "1025000000000", "", ""}},
        {"Иностранное юридическое лицо",
         {{"edOrganizationName", "Société"},
          {"edINN", "9909000000"},
          {"edOGRN", "1000000000000"},
          {"edCountry", "Франция"}},
         {"4", "3", "", "", "Société", "9909000000", "1000000000000", "Франция", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        // The window script is written before Run, and the card plays these steps when it is
        // shown.
        Ui->Set("cbClientType", c.Kind);
        for (const auto& [control, value] : c.Sets) Ui->Set(control, value);
        Ui->Click("bbOK");
        std::string id;
        // On failure, the text of the last message box is printed to explain it.
        ASSERT_TRUE(Run(id)) << (Messages().empty() ? "" : Messages().back());
        EXPECT_EQ(Client(id), TRows {c.Row});
        EXPECT_EQ(id, Prj.Scalar("Select Max(ID) From Clients").AsString());
    }
    EXPECT_TRUE(Messages().empty());
}

// Each case leaves out a field its kind needs, so OK stays disabled. The scripted click on it is
// reported as an error, the card returns false, id stays empty and no row is written.
TEST_F(TClientCard, IncompleteCustomerIsNotSaved)
{
    const struct {
        const char* Kind;
        std::vector<std::pair<const char*, const char*>> Sets;
    } cases[] = {
        {"Физическое лицо", {{"edFamilyName", "Иванов"}}},
        {"Юридическое лицо", {{"edOrganizationName", "ООО"}, {"edINN", "7701234567"}}},
        {"Иностранное юридическое лицо",
         {{"edOrganizationName", "Société"}, {"edINN", "9909000000"}, {"edOGRN", "1000000000000"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        // Messages are cleared so that each case is judged only by its own message.
        Ui->Messages.clear();
        Ui->Set("cbClientType", c.Kind);
        for (const auto& [control, value] : c.Sets) Ui->Set(control, value);
        Ui->Click("bbOK");
        std::string id;
        EXPECT_FALSE(Run(id));
        EXPECT_EQ(id, "");
        EXPECT_EQ(Messages(),
                  std::vector<std::string> {"Ошибка: Элемент \"bbOK\" окна \"Сведения о заказчике\" недоступен."});
    }
    EXPECT_EQ(Prj.Scalar("Select Count(*) From Clients").AsInteger(), 0);
}

// An existing customer and a new one with an empty key are each run twice: once closed without
// pressing a button after the fields were typed, and once with Cancel. All four runs return false,
// and the table and the messages stay as they were.
TEST_F(TClientCard, ClosingWithoutOkLeavesClientsAsTheyWere)
{
    std::string id = Insert("Insert Into Clients (Nn, Client_Type, Person_FamilyName, Person_FirstName) "
                            "Values (7, 0, 'Петров', 'Петр')");
    const TRows before = QueryRows(Prj, "Select * From Clients");
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Отмена" : "closed");
        // key is a copy, so no run can change id before the next pass uses it.
        for (std::string key : {id, std::string()}) {
            Ui->Set("cbClientType", "Юридическое лицо");
            Ui->Set("edOrganizationName", "ООО");
            Ui->Set("edINN", "7701234567");
            Ui->Set("edOGRN", "1027700000000");
            if (cancel) Ui->Click("bbCancel");
            EXPECT_FALSE(Run(key));
        }
    }
    EXPECT_EQ(QueryRows(Prj, "Select * From Clients"), before);
    EXPECT_TRUE(Messages().empty());
}

// The form is driven directly instead of through Run. Right after each SetValueText, the labels
// and the OK button already reflect the new field values.
TEST_F(TClientCard, LabelsFollowTheFieldsOfTheShownKind)
{
    const std::string id = Insert("Insert Into Clients (Nn, Client_Type, Organization_Name, Organization_INN, "
                                  "Organization_OGRN, Organization_Country, Organization_RegNumber, "
                                  "Organization_RegDate) Values (1, 3, 'Société', '9909000000', '1000000000000', "
                                  "'Франция', 'RCS 123', '2001-02-03')");
    TfmClientEdit form(Prj, Ref, Editor());
    form.ID = id;
    form.FormShow();
    // Helpers that read a label's current colour and whether OK is enabled.
    const auto color = [&form](const char* label) { return form.Get<ui::TLabel>(label).Color; };
    const auto ok = [&form] { return form.Get<ui::TButton>("bbOK").Enabled; };
    EXPECT_EQ(form.Get<ui::TComboBox>("cbClientType").Text(), "Иностранное юридическое лицо");
    EXPECT_FALSE(form.Get<ui::TPanel>("pnPerson").Visible);
    EXPECT_TRUE(form.Get<ui::TEdit>("edCountry").Visible);
    EXPECT_EQ(form.Get<ui::TEdit>("edRegNumber").Text(), "RCS 123");
    // The stored date 2001-02-03 is shown day first, as 03.02.2001.
    EXPECT_EQ(form.Get<ui::TDateEdit>("deRegDate").ValueText(), "03.02.2001");
    EXPECT_EQ(color("llOrganizationCountry"), kGreen);
    EXPECT_TRUE(ok());

    // Emptying the country of a foreign entity turns its label maroon and disables OK.
    form.Get<ui::TEdit>("edCountry").SetValueText("");
    EXPECT_EQ(color("llOrganizationCountry"), kMaroon);
    EXPECT_FALSE(ok());

    // For a domestic legal entity the country and registration date are hidden and the country no
    // longer counts, so its label turns green again even though it is empty.
    form.Get<ui::TComboBox>("cbClientType").SetValueText("Юридическое лицо");
    EXPECT_FALSE(form.Get<ui::TEdit>("edCountry").Visible);
    EXPECT_FALSE(form.Get<ui::TDateEdit>("deRegDate").Visible);
    EXPECT_EQ(color("llOrganizationCountry"), kGreen);
    EXPECT_TRUE(ok());

    // Without OGRN, the label shared by INN and OGRN turns maroon.
    form.Get<ui::TEdit>("edOGRN").SetValueText("");
    EXPECT_EQ(color("llOrganizationINN"), kMaroon);
    EXPECT_FALSE(ok());

    // For a person, the organisation panel is hidden and the name label stays maroon until both
    // the surname and the first name are filled.
    form.Get<ui::TComboBox>("cbClientType").SetValueText("Физическое лицо");
    EXPECT_TRUE(form.Get<ui::TPanel>("pnPerson").Visible);
    EXPECT_FALSE(form.Get<ui::TPanel>("pnOrganization").Visible);
    EXPECT_EQ(color("llFIO"), kMaroon);
    EXPECT_FALSE(ok());
    form.Get<ui::TEdit>("edFamilyName").SetValueText("Иванов");
    form.Get<ui::TEdit>("edFirstName").SetValueText("Иван");
    EXPECT_EQ(color("llFIO"), kGreen);
    EXPECT_TRUE(ok());
    form.FormClose();
}

// sbDocumentClick hands the editor the current document key and shows the document it answers in
// five fields: name, series, number, date and issuing body.
TEST_F(TClientCard, IdentityDocumentIsEditedThroughTheDocumentCard)
{
    const std::string passport = Insert("Insert Into Documents (Code_Document, Series, Number, DateDoc, IssueOrgan) "
                                        "Values ('008001001000', '45 01', '123456', '2001-02-03', 'ОВД района Арбат')");
    const std::string named =
        Insert("Insert Into Documents (Code_Document, NameDoc, Number) Values ('008001001000', 'Вид на жительство', "
               "'77 0001')");
    const std::string id = Insert("Insert Into Clients (Nn, Client_Type, Person_FamilyName, Person_FirstName) "
                                  "Values (1, 0, 'Иванов', 'Иван')");
    TfmClientEdit form(Prj, Ref, Editor());
    form.ID = id;
    form.FormShow();
    const auto texts = [&form] {
        std::vector<std::string> shown;
        for (const char* name : {"edDocName", "edDocSeries", "edDocNumber", "edDocDate", "edDocOrgan"})
            shown.push_back(form.Get<ui::TEdit>(name).Text());
        return shown;
    };
    // The customer has no document yet, so all five texts are empty.
    EXPECT_EQ(texts(), std::vector<std::string>(5));

    // Answers in turn: the passport, a cancel, the named document, an empty key and a key that is
    // not a number.
    Answers = {passport, "-", named, "", "не ключ"};
    form.sbDocumentClick();
    // The passport row has no NameDoc, so its name comes from its document code, and its date is
    // shown day first.
    EXPECT_EQ(texts(), (std::vector<std::string> {"Паспорт гражданина Российской Федерации", "45 01", "123456",
                                                  "03.02.2001", "ОВД района Арбат"}));
    form.sbDocumentClick(); // cancelled: nothing changes
    EXPECT_EQ(texts()[2], "123456");
    form.sbDocumentClick();
    // A document with its own NameDoc shows that name instead of the name of its code, which is
    // the same code the passport has.
    EXPECT_EQ(texts(), (std::vector<std::string> {"Вид на жительство", "", "77 0001", "", ""}));
    form.sbDocumentClick(); // the document went: the column is cleared
    EXPECT_EQ(texts(), std::vector<std::string>(5));
    // A key that is not a number is refused with an error that quotes it.
    EXPECT_ERROR(form.sbDocumentClick(), "ключ документа \"не ключ\" не является числом");
    // Each call hands over the key left by the call before it: the cancel kept the passport, and
    // the empty answer reaches the last call as an empty key.
    EXPECT_EQ(Seen, (std::vector<std::string> {"", passport, passport, named, ""}));
    form.FormClose();

    // end to end: the key the document card answers is saved with the customer
    Seen.clear();
    // The same exchange made through the window script: the document button, then OK. The passport
    // key ends up in Person_Document_ID.
    Answers = {passport};
    Ui->Click("sbDocument");
    Ui->Click("bbOK");
    std::string key = id;
    ASSERT_TRUE(Run(key));
    // An existing customer keeps its own key.
    EXPECT_EQ(key, id);
    EXPECT_EQ(Client(id)[0][8], passport);
}

// LocationText joins a location's elements from the country down, trimming the free text: region
// 50 is shown by its name, district and city put their type after the name, and street, house and
// apartment put it before. A Note_Value that is not blank is returned alone, trimmed. An empty,
// unknown or non-numeric key gives an empty text.
TEST(LocationText, DescriptionOrElementsFromTheCountryDown)
{
    const struct {
        const char* Name;
        std::string Sql;
        std::string Text;
    } cases[] = {
        {"elements",
         "Insert Into Locations (RussianFederation, Region, District_Name, District_Type, City_Name, City_Type, "
         "Street_Name, Street_Type, Level1_Value, Level1_Type, Apartment_Value, Apartment_Type, NumberRoom, Other) "
         "Values ('Российская Федерация', '50', 'Одинцовский', 'р-н', 'Одинцово', 'г', 'Маршала Жукова', 'ул', '5', "
         "'д', '12', 'кв', '3', ' корпус старый ')",
         "Российская Федерация, Московская область, Одинцовский р-н, Одинцово г, ул Маршала Жукова, д 5, кв 12, ком. "
         "3, "
         "корпус старый"},
        {"description wins",
         "Insert Into Locations (Region, City_Name, Note_Value) Values ('77', 'Москва', ' у реки ')", "у реки"},
        {"nothing", "Insert Into Locations (Is_Address) Values (1)", ""},
    };
    // This test builds its own pair of databases because it needs neither a window nor the
    // fixture.
    os::TTempFolder folder {"cards"};
    data::BuildDatabase(folder.Path() / "p.mdb", data::TDatabaseKind::dkProject);
    data::BuildDatabase(folder.Path() / "r.mdb", data::TDatabaseKind::dkReference);
    db::TDatabase prj, ref;
    prj.OpenFile(folder.Path() / "p.mdb");
    ref.OpenFile(folder.Path() / "r.mdb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LocationText(prj, ref, std::to_string(prj.ExecuteInsert(c.Sql))), c.Text);
    }
    for (const char* none : {"", "999", "один"}) EXPECT_EQ(LocationText(prj, ref, none), "") << none;
}

TEST_F(TClientCard, AddressesAreShownAndTypedAsText)
{
    const std::string home = std::to_string(
        Prj.ExecuteInsert("Insert Into Locations (Region, City_Name, City_Type) Values ('77', 'Москва', 'г')"));
    const std::string abroad =
        std::to_string(Prj.ExecuteInsert("Insert Into Locations (Other) Values ('Франция, Париж, улица Риволи, 1')"));
    const std::string id = Insert("Insert Into Clients (Nn, Client_Type, Person_FamilyName, Person_FirstName, "
                                  "Person_Location_ID, Organization_Location_ID) "
                                  "Values (1, 0, 'Иванов', 'Иван', :Home, :Abroad)",
                                  {{"Home", db::TValue(home)}, {"Abroad", db::TValue(abroad)}});
    TfmClientEdit form(Prj, Ref, Editor());
    form.ID = id;
    form.FormShow();
    // Subject 77 is shown by the name Москва and then the city, so the name appears twice.
    EXPECT_EQ(form.Get<ui::TEdit>("edAddress").Text(), "Москва, Москва г");
    EXPECT_EQ(form.Get<ui::TEdit>("edOrganizationAddress").Text(), "Франция, Париж, улица Риволи, 1");
    form.FormClose();

    // until the location editor exists an address is typed as text: an unchanged text keeps its row, a
    // changed one becomes a new row in the Russian Federation and the plan's subject, an emptied one
    // clears the link
    Prj.Execute("Delete From TP");
    // The plan's subject is reset to 21 so that the Region of the new row can be checked against
    // it.
    Prj.Execute("Insert Into TP (SRF) Values ('21')");
    Ui->Set("edAddress", "г. Чебоксары, ул. Ленина, д. 1");
    Ui->Click("bbOK");
    std::string key = id;
    ASSERT_TRUE(Run(key)) << (Ui->Messages.empty() ? "" : Ui->Messages.back().Text);
    const auto location = [&] {
        return Prj.Scalar("Select Person_Location_ID From Clients Where ID = :ID", {{"ID", db::TValue(id)}});
    };
    // typed is the key of the Locations row that the changed text created.
    const db::TValue typed = location();
    db::TDataset row(Prj, "Select RussianFederation, Region, Note_Value From Locations Where ID = :ID",
                     {{"ID", typed}});
    ASSERT_FALSE(row.IsEmpty());
    // The new row holds the country, the plan's subject and the typed text as its Note_Value.
    EXPECT_EQ(row.Field(0).AsString() + "|" + row.Field(1).AsString() + "|" + row.Field(2).AsString(),
              "Российская Федерация|21|г. Чебоксары, ул. Ленина, д. 1");
    // OK again, with the text shown as it was loaded, keeps the same row.
    Ui->Click("bbOK");
    ASSERT_TRUE(Run(key));
    EXPECT_EQ(location().AsString(), typed.AsString()) << "an unchanged text makes no new row";
    // Emptying the text leaves Person_Location_ID null.
    Ui->Set("edAddress", "");
    Ui->Click("bbOK");
    ASSERT_TRUE(Run(key));
    EXPECT_TRUE(location().IsNull());
}

} // namespace
} // namespace vardel::test
