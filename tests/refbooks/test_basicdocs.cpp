// The input-document entry "Исходный документ" and the stock "Перечень исходных документов":
// window scripts, the filter that takes the typed text as it is, and copies whose keys come from
// their own inserts.
#include "RefFixture.h"
#include "TestSupport.h"

#include "platform/db/Dataset.h"
#include "refbooks/f_basicdocedit.h"
#include "refbooks/f_sprbasicdocs.h"
#include "refbooks/u_listfilter.h"

#include <gtest/gtest.h>

namespace vardel::test {
namespace {

using namespace refbooks;

// Wraps the bytes of a string as a blob value, so image and signature columns compare as blobs;
// Bytes("x") is a one-byte blob.
db::TValue Bytes(const std::string& text) { return db::TValue(db::TBlob(text.begin(), text.end())); }

class TBasicDocsTest : public TRefFixture {
protected:
    // std::stoll throws on a key that is not a number, so the id must be a decimal string.
    db::TDataset Entry(db::TDatabase& db, const std::string& id)
    {
        return db::TDataset(db, "Select * From Basic_Documents Where ID = :ID", {{"ID", db::TValue(std::stoll(id))}});
    }

    // A stock entry of the reference database with a document named `name`.
    std::int64_t AddStockEntry(const std::string& name, int nn, const db::TParams& document = {})
    {
        const std::int64_t doc = AddDocument(*RefDb, name, document);
        // Every stock entry gets the same flags, scale 500 and two dates; the copy test below
        // expects these exact values on the copies.
        return RefDb->ExecuteInsert("Insert Into Basic_Documents (Nn, Document_ID, IsAppendix, IsInputData, Scale, "
                                    "Date_Create, Date_Update) Values (:Nn, :D, 1, 0, 500, '2020-01-02', '2021-03-04')",
                                    {{"Nn", db::TValue(nn)}, {"D", db::TValue(doc)}});
    }

    std::vector<std::string> StockNames(const std::string& filter)
    {
        std::vector<std::string> names;
        // An empty filter selects the unfiltered query; F is bound either way, to the escaped
        // pattern, so "100%" becomes "%100\%%".
        db::TDataset rows(*RefDb, SprBasicDocsSql(!filter.empty()), {{"F", db::TValue(ContainsPattern(filter))}});
        for (; !rows.Eof(); rows.Next()) names.push_back(rows.FieldByName("NameDoc").AsString());
        return names;
    }
};

TEST_F(TBasicDocsTest, ANewEntryWithANewDocument)
{
    Ui->Set("cbIsAppendix", "1");
    Ui->Set("edScale", "2000");
    Ui->Set("deDateCreate", "01.02.2019");
    // The Set and Click calls queue a script that the window plays once RunBasicDocEdit opens it.
    Ui->Click("bbDocument");
    // the document card takes the actions until it closes: input documents open on group 0700
    Ui->Set("cbKind", "Технический паспорт");
    Ui->Set("edNumber", "ТП-17");
    Ui->Set("deDate", "15.03.2019");
    // This OK closes the document card; the next one saves the entry.
    Ui->Click("bbOK");
    Ui->Click("bbOK");
    std::string id;
    // id starts empty, so the window creates a new entry, and the call writes the new entry's key
    // into id.
    ASSERT_TRUE(RunBasicDocEdit(0, *PrjDb, *RefDb, id, 100)) << LastMessage();
    // Shown lists window captions in the order they opened: the entry window first, then the
    // document card.
    EXPECT_EQ(Ui->Shown, (std::vector<std::string> {"Исходный документ", "Документ"}));
    auto entry = Entry(*PrjDb, id);
    ASSERT_FALSE(entry.IsEmpty());
    // The only entry in an empty table gets Nn 1.
    EXPECT_EQ(entry.FieldByName("Nn").AsInteger(), 1);
    EXPECT_TRUE(entry.FieldByName("IsAppendix").AsBool());
    EXPECT_FALSE(entry.FieldByName("IsInputData").AsBool());
    EXPECT_EQ(entry.FieldByName("Scale").AsInteger(), 2000);
    // A date typed as "01.02.2019" is stored as "2019-02-01".
    EXPECT_EQ(entry.FieldByName("Date_Create").AsString(), "2019-02-01");
    EXPECT_TRUE(entry.FieldByName("Date_Update").IsNull());
    const std::string doc = entry.FieldByName("Document_ID").AsString();
    // Code 558401000000 exists only in the version 05 kind table of the fixture, so finding it
    // proves the card listed that version's kinds.
    EXPECT_EQ(PrjDb->Scalar("Select Code_Document From Documents Where ID = :D", {{"D", db::TValue(std::stoll(doc))}})
                  .AsString(),
              "558401000000");
}

TEST_F(TBasicDocsTest, OKWaitsForADocument)
{
    Ui->Set("edScale", "500");
    Ui->Click("bbOK");
    std::string id;
    // With no document chosen the OK button is disabled; the headless UI reports the click as a
    // message and nothing is saved.
    EXPECT_FALSE(RunBasicDocEdit(0, *PrjDb, *RefDb, id, 100));
    EXPECT_EQ(LastMessage(), "Элемент \"bbOK\" окна \"Исходный документ\" недоступен.");
    EXPECT_EQ(PrjDb->Scalar("Select Count(*) From Basic_Documents").AsInteger(), 0);
}

TEST_F(TBasicDocsTest, AnExistingEntryIsUpdatedInPlace)
{
    const std::int64_t doc = AddDocument(*PrjDb, "Выписка", {{"Series", "АБ"}, {"Number", "12"}});
    const std::string id = std::to_string(PrjDb->ExecuteInsert(
        "Insert Into Basic_Documents (Nn, Document_ID, Scale, Date_Create) Values (7, :D, 500, '2020-05-06')",
        {{"D", db::TValue(doc)}}));
    // key starts as the existing entry's id, so the window edits that row instead of adding a new
    // one.
    std::string key = id;
    Ui->Set("cbIsInputData", "1");
    // Emptied fields must become NULL, not empty strings or zero.
    Ui->Set("edScale", "");
    Ui->Set("deDateCreate", "");
    Ui->Set("deDateUpdate", "2024-07-08");
    Ui->Click("bbOK");
    ASSERT_TRUE(RunBasicDocEdit(0, *PrjDb, *RefDb, key, 100)) << LastMessage();
    EXPECT_EQ(key, id);
    auto entry = Entry(*PrjDb, id);
    EXPECT_EQ(entry.FieldByName("Nn").AsInteger(), 7);
    EXPECT_TRUE(entry.FieldByName("IsInputData").AsBool());
    EXPECT_TRUE(entry.FieldByName("Scale").IsNull());
    EXPECT_TRUE(entry.FieldByName("Date_Create").IsNull());
    EXPECT_EQ(entry.FieldByName("Date_Update").AsString(), "2024-07-08");
    EXPECT_EQ(entry.FieldByName("Document_ID").AsInteger(), doc);
    // One row after saving means the update did not insert a second entry.
    EXPECT_EQ(PrjDb->Scalar("Select Count(*) From Basic_Documents").AsInteger(), 1);
}

TEST_F(TBasicDocsTest, AScaleThatIsNoNumberIsRefusedAndTheEntryStaysOpen)
{
    const std::int64_t doc = AddDocument(*PrjDb, "Выписка");
    const std::string id = std::to_string(
        PrjDb->ExecuteInsert("Insert Into Basic_Documents (Nn, Document_ID) Values (1, :D)", {{"D", db::TValue(doc)}}));
    // A ratio, a negative number and a word are all refused with the same message, which quotes
    // the typed text.
    for (const char* scale : {"1:500", "-5", "пятьсот"}) {
        std::string key = id;
        // Clearing the recorded messages makes LastMessage belong to this run; key is reset on
        // every iteration as well.
        Ui->Messages.clear();
        Ui->Set("edScale", scale);
        Ui->Click("bbOK");
        EXPECT_FALSE(RunBasicDocEdit(0, *PrjDb, *RefDb, key, 100));
        EXPECT_EQ(LastMessage(), std::string("Масштаб должен быть целым положительным числом: \"") + scale + "\".");
    }
}

TEST_F(TBasicDocsTest, TheDocumentIsDescribedWithItsImage)
{
    struct TCase {
        db::TParams Document;
        std::string Text;
    };
    // A size of 2560 is shown as 2.50 and 512 as 0.50, that is, divided by 1024 with two decimals;
    // lines are joined with CR LF, and a part with no data leaves an empty line.
    const TCase cases[] = {
        {{{"Series", "77"}, {"Number", "АБ 123"}, {"DateDoc", "2024-01-31"}, {"IssueOrgan", "Росреестр"}},
         "Выписка\r\nСерия 77 № АБ 123 от 31.01.2024\r\nРосреестр"},
        {{{"Number", "5"}, {"AppliedFile", Bytes("x")}, {"AppliedFile_Type", "PDF"}, {"AppliedFile_Size", 2560.0}},
         "Выписка\r\n№ 5\r\n\r\nПриложен образ PDF (2.50 Mb)"},
        {{{"AppliedFile", Bytes("x")},
          {"AppliedFile_Type", "ZIP"},
          {"AppliedFile_Size", 512.0},
          {"AppliedFile_Sign", Bytes("s")}},
         "Выписка\r\n\r\n\r\nПриложен образ ZIP (0.50 Mb) подписан ЭЦП"},
    };
    for (const auto& c : cases) {
        const std::int64_t doc = AddDocument(*PrjDb, "Выписка", c.Document);
        EXPECT_EQ(DescribeDocument(*PrjDb, *RefDb, std::to_string(doc)), c.Text);
    }
    // without an informal name the kind's name describes it
    const std::int64_t passport = AddDocument(*PrjDb, "", {{"Code_Document", "008001001000"}});
    EXPECT_EQ(DescribeDocument(*PrjDb, *RefDb, std::to_string(passport)),
              "Паспорт гражданина Российской Федерации\r\n\r\n");
    // A key that matches no document gives an empty description.
    EXPECT_EQ(DescribeDocument(*PrjDb, *RefDb, "999"), "");
}

TEST_F(TBasicDocsTest, ANewEntryGetsTheKeyOfItsOwnInsert)
{
    // Another writer adds an entry with a larger Nn as soon as one is added: the newest by Nn is
    // not the one the window added.
    Native(*PrjDb, "Create Trigger other_writer After Insert On Basic_Documents When New.Nn < 100 "
                   "Begin Insert Into Basic_Documents (Nn) Values (New.Nn + 100); End");
    std::string id;
    Ui->Click("bbDocument");
    Ui->Set("cbKind", "Технический паспорт");
    Ui->Set("edNumber", "1");
    Ui->Click("bbOK");
    Ui->Set("edScale", "250");
    Ui->Click("bbOK");
    ASSERT_TRUE(RunBasicDocEdit(0, *PrjDb, *RefDb, id, 100)) << LastMessage();
    auto entry = Entry(*PrjDb, id);
    EXPECT_EQ(entry.FieldByName("Nn").AsInteger(), 1);
    EXPECT_EQ(entry.FieldByName("Scale").AsInteger(), 250);
    EXPECT_FALSE(entry.FieldByName("Document_ID").IsNull());
}

TEST_F(TBasicDocsTest, TheStockFilterFindsWhatIsTyped)
{
    // The names hold a double quote, an apostrophe, %, _ and a backslash, each of which has a
    // special meaning in SQL strings or LIKE patterns.
    for (const char* name : {"Акт \"О'Нил\"", "Справка 100% готовности", "Справка 1000 готовности", "План_этажа",
                             "План этажа", "Путь a\\b"})
        AddStockEntry(name, 1);
    struct TCase {
        std::string Filter;
        std::vector<std::string> Names;
    };
    // Lowercase Cyrillic finds the capitalised name; "%" and "_" match only themselves, so "1000"
    // and the name with a blank are not found; quote-and-comment text is only searched for and
    // finds nothing.
    const TCase cases[] = {
        {"о'нил", {"Акт \"О'Нил\""}},
        {"\"О'", {"Акт \"О'Нил\""}},
        {"'", {"Акт \"О'Нил\""}},
        {"100%", {"Справка 100% готовности"}},
        {"%", {"Справка 100% готовности"}},
        {"План_", {"План_этажа"}},
        {"a\\b", {"Путь a\\b"}},
        {"') or 1=1 --", {}},
        {"справка", {"Справка 100% готовности", "Справка 1000 готовности"}},
    };
    for (const auto& c : cases) EXPECT_EQ(StockNames(c.Filter), c.Names) << c.Filter;
    // An empty filter lists all six entries.
    EXPECT_EQ(StockNames("").size(), 6u);
}

TEST_F(TBasicDocsTest, TheStockWindowCopiesTheFilteredEntry)
{
    AddStockEntry("Справка 1000 готовности", 1);
    AddStockEntry("Справка 100% готовности", 2);
    // The filter "100%" leaves only one visible row, which bbSelect copies.
    Ui->Set("edFilter", "100%");
    Ui->Click("bbSelect");
    ASSERT_TRUE(RunSprBasicDocs(0, *RefDb, *PrjDb, 100)) << LastMessage();
    EXPECT_EQ(Ui->Shown, std::vector<std::string> {"Перечень исходных документов"});
    EXPECT_EQ(PrjDb->Scalar("Select NameDoc From Documents").AsString(), "Справка 100% готовности");
    EXPECT_EQ(PrjDb->Scalar("Select Count(*) From Basic_Documents").AsInteger(), 1);
}

TEST_F(TBasicDocsTest, TwoMarkedEntriesBecomeTwoDocumentsAndTwoEntries)
{
    // The first stock entry carries an image, a file name and an old Insert_Date; the second
    // carries only a signature.
    AddStockEntry("Разрешение на строительство", 1,
                  {{"Code_Document", "558101000000"},
                   {"Number", "RU-1"},
                   {"AppliedFile", Bytes("pdf one")},
                   {"AppliedFile_Name", "one.pdf"},
                   {"Insert_Date", "2000-01-01 00:00:00"}});
    AddStockEntry("Технический паспорт", 2, {{"Number", "ТП-2"}, {"AppliedFile_Sign", Bytes("sig two")}});
    RefDb->ExecuteInsert("Insert Into Basic_Documents (Nn, Scale) Values (3, 100)"); // no document
    // the project has an entry and a document stamped in the future, as a clock set ahead leaves them
    const std::int64_t future = AddDocument(*PrjDb, "Будущий", {{"Insert_Date", "2999-01-01 00:00:00"}});
    PrjDb->Execute("Insert Into Basic_Documents (Nn, Document_ID) Values (4, :D)", {{"D", db::TValue(future)}});

    // Marks grid rows 0, 1 and 2, which include the stock entry that has no document.
    Ui->Set("dbgDocs", "0,1,2");
    Ui->Click("bbSelect");
    ASSERT_TRUE(RunSprBasicDocs(0, *RefDb, *PrjDb, 100)) << LastMessage();

    // The left join keeps the copied entry without a document; Nn above 4 leaves out the project's
    // own entry.
    db::TDataset copied(*PrjDb,
                        "Select b.Nn, b.IsAppendix, b.IsInputData, b.Scale, b.Date_Create, b.Date_Update, d.ID, "
                        "d.NameDoc, d.Number, d.AppliedFile, d.AppliedFile_Name, d.AppliedFile_Sign, d.Insert_Date "
                        "From Basic_Documents b Left Join Documents d On b.Document_ID = d.ID Where b.Nn > 4 "
                        "Order By b.Nn");
    ASSERT_EQ(copied.RecordCount(), 3);
    const std::vector<std::pair<std::string, std::string>> expected {
        {"Разрешение на строительство", "RU-1"}, {"Технический паспорт", "ТП-2"}, {"", ""}};
    std::set<std::int64_t> keys;
    for (int i = 0; i < 3; ++i, copied.Next()) {
        SCOPED_TRACE(i);
        // The copies are numbered after the project's largest Nn, 4, giving 5, 6 and 7.
        EXPECT_EQ(copied.FieldByName("Nn").AsInteger(), 5 + i);
        EXPECT_EQ(copied.FieldByName("NameDoc").AsString(), expected[static_cast<size_t>(i)].first);
        EXPECT_EQ(copied.FieldByName("Number").AsString(), expected[static_cast<size_t>(i)].second);
        EXPECT_EQ(copied.FieldByName("Scale").AsInteger(), i < 2 ? 500 : 100);
        if (i < 2) {
            EXPECT_TRUE(copied.FieldByName("IsAppendix").AsBool());
            EXPECT_EQ(copied.FieldByName("Date_Create").AsString(), "2020-01-02");
            EXPECT_EQ(copied.FieldByName("Date_Update").AsString(), "2021-03-04");
            // Insert_Date is the project's own
            EXPECT_NE(copied.FieldByName("Insert_Date").AsString(), "2000-01-01 00:00:00");
            keys.insert(copied.FieldByName("ID").AsInteger());
        } else {
            EXPECT_TRUE(copied.FieldByName("ID").IsNull());
        }
    }
    // Two distinct keys, neither of them the future document's, show that each copy is linked to
    // the document it inserted itself.
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.count(future), 0u);
    copied.First();
    EXPECT_EQ(copied.FieldByName("AppliedFile").Value(), Bytes("pdf one"));
    EXPECT_EQ(copied.FieldByName("AppliedFile_Name").AsString(), "one.pdf");
    copied.Next();
    EXPECT_EQ(copied.FieldByName("AppliedFile_Sign").Value(), Bytes("sig two"));
    // The future document plus two copies; the entry without a document adds no Documents row.
    EXPECT_EQ(PrjDb->Scalar("Select Count(*) From Documents").AsInteger(), 3);
}

TEST_F(TBasicDocsTest, NothingChosenCopiesNothing)
{
    AddStockEntry("Разрешение", 1);
    Ui->Click("bbClose");
    // Closing without choosing returns false and copies nothing.
    EXPECT_FALSE(RunSprBasicDocs(0, *RefDb, *PrjDb, 100));
    EXPECT_EQ(PrjDb->Scalar("Select Count(*) From Basic_Documents").AsInteger(), 0);
}

TEST_F(TBasicDocsTest, TheStockIsKeptWithTheEntryWindow)
{
    const std::int64_t kept = AddStockEntry("Выписка", 1);
    // add: the entry and its document go into the reference database
    Ui->Click("sbAdd");
    Ui->Click("bbDocument");
    Ui->Set("cbKind", "Технический паспорт");
    Ui->Set("edNumber", "9");
    Ui->Click("bbOK");
    Ui->Click("bbOK");
    // delete the first entry after the question
    Ui->Set("dbgDocs", "0");
    // The queued answer is used by the confirmation that sbDelete raises.
    Ui->Answer(ui::TMsgAnswer::maYes);
    Ui->Click("sbDelete");
    Ui->Click("bbClose");
    // The window was closed instead of choosing, so the run returns false even though the stock
    // changed.
    EXPECT_FALSE(RunSprBasicDocs(0, *RefDb, *PrjDb, 100)) << LastMessage();
    EXPECT_EQ(Ui->Messages.back().Text, "Вы действительно хотите удалить выбранную строку?");
    EXPECT_EQ(
        RefDb->Scalar("Select Count(*) From Basic_Documents Where ID = :ID", {{"ID", db::TValue(kept)}}).AsInteger(),
        0);
    EXPECT_EQ(RefDb->Scalar("Select Count(*) From Basic_Documents").AsInteger(), 1);
    // the deleted entry's document went with it; the new one stays
    EXPECT_EQ(RefDb->Scalar("Select NameDoc From Documents").AsString(), "Технический паспорт");
    // Editing the stock leaves the project database untouched.
    EXPECT_EQ(PrjDb->Scalar("Select Count(*) From Documents").AsInteger(), 0);
}

} // namespace
} // namespace vardel::test
