// The document card "Документ" driven by window scripts: a new document with its files, the kind
// shown by the version rule, the OK rule, clearing and viewing the image, and deleting a document
// that rows still refer to.
#include "RefFixture.h"
#include "TestSupport.h"

#include "platform/db/Dataset.h"
#include "platform/os/TempFolder.h"
#include "refbooks/f_document.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;
using ui::TMsgAnswer;

// Turns the text's bytes into a blob value, so blob columns can be compared byte for byte with the
// content a case expects.
db::TValue Bytes(const std::string& text) { return db::TValue(db::TBlob(text.begin(), text.end())); }

// Each test scripts the window through Ui (values, clicks, queued answers to questions and file
// dialogs) before calling Run, which replays that script against the card.
class TDocumentCardTest : public TRefFixture {
protected:
    // Runs the card on the project with the script already given.
    bool Run(std::string& id, int mask = 2, const std::string& group = "0700", const std::string& kind = "")
    {
        // The id is in and out: an empty id opens a new document and comes back holding the key of
        // the saved row, a stored key opens that row, and after a deletion the id comes back
        // empty.
        return RunDocumentCard(0, mask, *PrjDb, *RefDb, id, group, kind, 100);
    }

    // std::stoll throws on an empty or non-numeric id, so call this only after a run that left a
    // key in `id`.
    db::TDataset Row(const std::string& id)
    {
        return db::TDataset(*PrjDb, "Select * From Documents Where ID = :ID", {{"ID", db::TValue(std::stoll(id))}});
    }
};

// The whole card is filled before OK, so one run saves every column, both files included.
TEST_F(TDocumentCardTest, ANewDocumentWithItsImageAndSignature)
{
    const fs::path pdf = MakeFile("разрешение.pdf", std::string(3072, 'p'));
    const fs::path sig = MakeFile("разрешение.pdf.sig", "signature");
    Ui->Set("cbVersion", "Версия 02 (Межевой план xml-06, Технический план xml-03)");
    Ui->Set("cbKind", "Изменение разрешения на строительство");
    Ui->Set("edSeries", "RU");
    Ui->Set("edNumber", "77-1-2026");
    Ui->Set("deDate", "02.11.2026");
    Ui->Set("edIssueOrgan", "Мосгосстройнадзор");
    Ui->Set("mmDesc", "без особых отметок");
    // The file answer is queued before the click that opens the file dialog; in the other order
    // the dialog would find no answer waiting.
    Ui->AnswerFile(pdf.string());
    Ui->Click("bbAttach");
    Ui->AnswerFile(sig.string());
    Ui->Click("bbAttachSign");
    Ui->Click("bbOK");
    std::string id;
    ASSERT_TRUE(Run(id)) << LastMessage();
    EXPECT_TRUE(Ui->Messages.empty()) << LastMessage();
    auto row = Row(id);
    ASSERT_FALSE(row.IsEmpty());
    // The stored code is that of the kind picked in cbKind under the version picked in cbVersion.
    EXPECT_EQ(row.FieldByName("Code_Document").AsString(), "558101001000");
    // no informal name: the kind's name is stored
    EXPECT_EQ(row.FieldByName("NameDoc").AsString(), "Изменение разрешения на строительство");
    EXPECT_EQ(row.FieldByName("ShortNameDoc").AsString(), "Изменение разрешения");
    EXPECT_EQ(row.FieldByName("Series").AsString(), "RU");
    EXPECT_EQ(row.FieldByName("Number").AsString(), "77-1-2026");
    // The date typed as day.month.year is stored in ISO order: "02.11.2026" becomes "2026-11-02".
    EXPECT_EQ(row.FieldByName("DateDoc").AsString(), "2026-11-02");
    EXPECT_EQ(row.FieldByName("IssueOrgan").AsString(), "Мосгосстройнадзор");
    EXPECT_EQ(row.FieldByName("Desc").AsString(), "без особых отметок");
    EXPECT_EQ(row.FieldByName("AppliedFile").Value(), Bytes(std::string(3072, 'p')));
    EXPECT_EQ(row.FieldByName("AppliedFile_Type").AsString(), "PDF");
    EXPECT_EQ(row.FieldByName("AppliedFile_Name").AsString(), "разрешение.pdf");
    // The size is stored in kilobytes: 3072 bytes / 1024 = 3.0.
    EXPECT_DOUBLE_EQ(row.FieldByName("AppliedFile_Size").AsFloat(), 3.0);
    EXPECT_EQ(row.FieldByName("AppliedFile_Sign").Value(), Bytes("signature"));
    // Only the card itself was shown: neither attaching nor saving opened another window.
    EXPECT_EQ(Ui->Shown, std::vector<std::string> {"Документ"});
}

// There are three cases: a typed informal name is stored as typed, sbCreateName fills it from the
// kind, and a name of blanks only is replaced by the kind's name.
TEST_F(TDocumentCardTest, TheInformalNameIsKeptOrMadeFromTheKind)
{
    struct TCase {
        std::vector<std::pair<std::string, std::string>> Sets;
        bool CreateName;
        std::string Stored;
    };
    const TCase cases[] = {
        {{{"edName", "Разрешение № 5 с изменениями"}}, false, "Разрешение № 5 с изменениями"},
        {{}, true, "Технический паспорт"},
        {{{"edName", "   "}}, false, "Технический паспорт"},
    };
    // Each case leaves `id` empty, so each run saves a new document.
    for (const auto& c : cases) {
        // mask 1: version 05, where group 0700 has the technical passport
        Ui->Set("cbKind", "Технический паспорт");
        for (const auto& [name, value] : c.Sets) Ui->Set(name, value);
        if (c.CreateName) Ui->Click("sbCreateName");
        Ui->Set("edNumber", "17");
        Ui->Click("bbOK");
        std::string id;
        ASSERT_TRUE(Run(id, 1)) << LastMessage();
        EXPECT_EQ(Row(id).FieldByName("NameDoc").AsString(), c.Stored);
    }
}

// Each case stores a row with a given code, then runs the card on it twice under the mask and
// default group of the case: once picking a kind of the expected group, which saves and keeps the
// key, and once picking a kind of another group, which the list refuses. The empty code and the
// four-character code "0080" both lead under mask 1 to group 0700.
TEST_F(TDocumentCardTest, TheStoredKindShowsItsGroupInTheVersionOfTheMask)
{
    // The kind list offers the kinds of the group the card shows: picking a kind of another group
    // is refused by the list.
    struct TCase {
        int Mask;
        std::string Code;
        std::string DefaultGroup;
        std::string Kind; // a kind of the group expected
        std::string Refused; // a kind of another group
    };
    const TCase cases[] = {
        {2, "558401000000", "0100", "Ввод в эксплуатацию", "Паспорт гражданина Российской Федерации"},
        {4, "008001001000", "0700", "Паспорт гражданина Российской Федерации", "Технический паспорт"},
        {1, "", "0700", "Технический паспорт", "Паспорт гражданина Российской Федерации"},
        {1, "0080", "0700", "Технический паспорт", "Паспорт гражданина Российской Федерации"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        // AddDocument returns the new key as an integer, and the card takes the key as text.
        const std::string stored =
            std::to_string(AddDocument(*PrjDb, "Документ", {{"Code_Document", c.Code}, {"Number", "1"}}));
        // the list's items are the names; "Ввод в эксплуатацию" is the short name, so names are used
        const std::string kind =
            c.Kind == "Ввод в эксплуатацию" ? "Разрешение на ввод объекта в эксплуатацию (версия 05)" : c.Kind;
        std::string id = stored;
        Ui->Set("cbKind", kind);
        Ui->Click("bbOK");
        EXPECT_TRUE(Run(id, c.Mask, c.DefaultGroup)) << LastMessage();
        // Saving an existing document keeps its key and does not add a new row.
        EXPECT_EQ(id, stored);
        // The messages are cleared so that LastMessage in the second run can only be the refusal.
        Ui->Messages.clear();
        Ui->Set("cbKind", c.Refused);
        // `id` still holds the stored key, so this run opens the same row; the refused item ends
        // the run with false before OK is reached.
        EXPECT_FALSE(Run(id, c.Mask, c.DefaultGroup));
        EXPECT_THAT(LastMessage(), ::testing::HasSubstr("нет такого пункта"));
        Ui->Messages.clear();
    }
}

// Switching cbGroup empties the kind, so bbOK is disabled, the click on it fails the run, and the
// stored code stays as it was.
TEST_F(TDocumentCardTest, ChoosingAnotherGroupClearsTheKind)
{
    const std::string stored =
        std::to_string(AddDocument(*PrjDb, "Паспорт", {{"Code_Document", "008001001000"}, {"Number", "45 01"}}));
    std::string id = stored;
    Ui->Set("cbGroup", "Документы о строительстве");
    Ui->Click("bbOK");
    EXPECT_FALSE(Run(id, 2, "0100"));
    EXPECT_EQ(LastMessage(), "Элемент \"bbOK\" окна \"Документ\" недоступен.");
    EXPECT_EQ(Row(stored).FieldByName("Code_Document").AsString(), "008001001000");
}

// OK is enabled only when the stored code has exactly twelve characters and the number is not
// blank. Whether the new name reached the row shows whether the save happened.
TEST_F(TDocumentCardTest, OKWaitsForACompleteKindAndANumber)
{
    struct TCase {
        std::string Code; // stored kind
        std::string Number; // typed number
        bool Saved;
    };
    const TCase cases[] = {
        {"558203000000", "RU-5", true},   {"55820300000", "RU-5", false}, // eleven characters
        {"5582030000001", "RU-5", false}, // thirteen
        {"558203000000", "", false},      {"558203000000", "   ", false}, // blanks are no number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code + " '" + c.Number + "'");
        // Each case has its own row, stored with the old name and the number "1"; the number typed
        // in the case replaces that number.
        const std::int64_t stored = AddDocument(*PrjDb, "Старое имя", {{"Code_Document", c.Code}, {"Number", "1"}});
        std::string id = std::to_string(stored);
        Ui->Messages.clear();
        Ui->Set("edName", "Новое имя");
        Ui->Set("edNumber", c.Number);
        Ui->Click("bbOK");
        EXPECT_EQ(Run(id), c.Saved);
        // A refused OK leaves the row exactly as stored, the old name included.
        EXPECT_EQ(Row(id).FieldByName("NameDoc").AsString(), c.Saved ? "Новое имя" : "Старое имя");
        if (!c.Saved) {
            EXPECT_EQ(LastMessage(), "Элемент \"bbOK\" окна \"Документ\" недоступен.");
        }
    }
}

// Both cases run in order on the same row: bbClearSign empties only the signature, then bbClear
// empties the file, its type and its name, and sets the size to zero.
TEST_F(TDocumentCardTest, AClearedImageLeavesNothingBehind)
{
    const std::string id = std::to_string(AddDocument(*PrjDb, "Разрешение",
                                                      {{"Code_Document", "558203000000"},
                                                       {"Number", "5"},
                                                       {"AppliedFile", Bytes(std::string(12800, 'x'))},
                                                       {"AppliedFile_Type", "PDF"},
                                                       {"AppliedFile_Name", "разрешение.pdf"},
                                                       {"AppliedFile_Size", 12.5},
                                                       {"AppliedFile_Sign", Bytes("sig")}}));
    struct TCase {
        const char* Button;
        std::vector<std::string> Empty;
        std::vector<std::string> Kept;
    };
    const TCase cases[] = {
        {"bbClearSign", {"AppliedFile_Sign"}, {"AppliedFile", "AppliedFile_Type", "AppliedFile_Name"}},
        {"bbClear", {"AppliedFile", "AppliedFile_Type", "AppliedFile_Name"}, {}},
    };
    for (const auto& c : cases) {
        std::string key = id;
        Ui->Messages.clear();
        // The queued maYes answers the confirmation question that the clear button asks.
        Ui->Answer(TMsgAnswer::maYes);
        Ui->Click(c.Button);
        Ui->Click("bbOK");
        ASSERT_TRUE(Run(key)) << LastMessage();
        auto row = Row(id);
        // AsString of a cleared column is "", whether the column holds null or an empty value.
        for (const auto& column : c.Empty) EXPECT_EQ(row.FieldByName(column).AsString(), "") << column;
        for (const auto& column : c.Kept) EXPECT_NE(row.FieldByName(column).AsString(), "") << column;
        // After bbClearSign the size stays 12.5 (12800 bytes / 1024); after bbClear it becomes
        // 0.0.
        EXPECT_DOUBLE_EQ(row.FieldByName("AppliedFile_Size").AsFloat(), c.Kept.empty() ? 0.0 : 12.5);
        // A cleared size is stored as zero, never as null.
        EXPECT_FALSE(row.FieldByName("AppliedFile_Size").IsNull());
    }
    // The last message is the question asked by bbClear, the second case.
    EXPECT_EQ(Ui->Messages.back().Text, "Вы действительно хотите удалить прикрепленный образ документа?");
}

// Answering No keeps the file, and the question itself is the one message shown, captioned as a
// warning.
TEST_F(TDocumentCardTest, ClearingAsksAndNoKeepsTheFile)
{
    const std::string id = std::to_string(AddDocument(*PrjDb, "Разрешение",
                                                      {{"Code_Document", "558203000000"},
                                                       {"Number", "5"},
                                                       {"AppliedFile", Bytes("pdf")},
                                                       {"AppliedFile_Size", 0.5}}));
    std::string key = id;
    Ui->Answer(TMsgAnswer::maNo);
    Ui->Click("bbClear");
    Ui->Click("bbOK");
    ASSERT_TRUE(Run(key));
    EXPECT_EQ(Row(id).FieldByName("AppliedFile").Value(), Bytes("pdf"));
    ASSERT_EQ(Ui->Messages.size(), 1u);
    EXPECT_EQ(Ui->Messages[0].Caption, "Предупреждение");
}

// Each case stores a file name; viewing writes the content under the bare last part of that name.
// Path parts, forward slashes and backslashes alike, are dropped, and ".." or an empty name falls
// back to "Документ" with the stored type as extension: "PDF" gives "Документ.pdf", and an empty
// type gives just "Документ".
TEST_F(TDocumentCardTest, ViewingWritesTheFileByItsBareNameIntoAPrivateFolder)
{
    struct TCase {
        std::string Stored;
        std::string Type;
        std::string Written;
    };
    const TCase cases[] = {
        {"акт.pdf", "PDF", "акт.pdf"},
        {"../../../../tmp/чужой.pdf", "PDF", "чужой.pdf"},
        {"C:\\Документы\\план.zip", "ZIP", "план.zip"},
        {"..", "PDF", "Документ.pdf"},
        {"", "", "Документ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        const std::string content = "content of " + c.Stored;
        std::string id = std::to_string(AddDocument(*PrjDb, "Акт",
                                                    {{"Code_Document", "558203000000"},
                                                     {"Number", "1"},
                                                     {"AppliedFile", Bytes(content)},
                                                     {"AppliedFile_Type", c.Type},
                                                     {"AppliedFile_Name", c.Stored}}));
        Ui->Dialogs.clear();
        Ui->Click("bbView");
        // The script has no OK, so the run returns false even though viewing succeeded.
        EXPECT_FALSE(Run(id)) << LastMessage();
        ASSERT_EQ(Ui->Dialogs.size(), 1u) << LastMessage();
        EXPECT_EQ(Ui->Dialogs[0].Kind, "shell");
        // The shell dialog's Title carries the full path of the written file.
        const fs::path written = Ui->Dialogs[0].Title;
        EXPECT_EQ(written.filename().string(), c.Written);
        EXPECT_EQ(ReadText(written), content);
        // inside the module's own folder of the system temporary folder, whatever the stored name said
        const fs::path folder = written.parent_path().parent_path();
        EXPECT_EQ(folder.parent_path(), os::SystemTempDir());
        EXPECT_EQ(folder.filename().string().rfind("vardel-view-", 0), 0u) << folder;
        // The module's folder must grant no permissions to others.
        EXPECT_EQ((fs::status(folder).permissions() & fs::perms::others_all), fs::perms::none);
    }
    // The traversal case must not have written its content into /tmp.
    EXPECT_FALSE(fs::exists("/tmp/чужой.pdf") && ReadText("/tmp/чужой.pdf").starts_with("content of"));
}

// The first run has an empty id, so bbDelete is disabled; on a stored document it deletes the row
// and leaves the id empty.
TEST_F(TDocumentCardTest, DeleteIsOfferedForAStoredDocumentOnly)
{
    std::string id;
    Ui->Click("bbDelete");
    EXPECT_FALSE(Run(id));
    EXPECT_EQ(LastMessage(), "Элемент \"bbDelete\" окна \"Документ\" недоступен.");
    id = std::to_string(AddDocument(*PrjDb, "Ненужный"));
    Ui->Click("bbDelete");
    EXPECT_TRUE(Run(id));
    EXPECT_EQ(id, "");
    EXPECT_EQ(PrjDb->Scalar("Select Count(*) From Documents").AsInteger(), 0);
}

// Every column that keeps a Documents key: deleting the document names the rows that refer to
// it; an input document refuses, the other links are cleared after the question.
TEST_F(TDocumentCardTest, DeletingADocumentThatRowsReferTo)
{
    // Each case inserts or updates one row whose column holds the document's key.
    struct TCase {
        std::string Insert; // a row referring to :D
        std::string Table;
        std::string Column;
        std::string Named;
        bool Refused;
    };
    const TCase cases[] = {
        {"Insert Into Basic_Documents (Nn, Document_ID) Values (3, :D)", "Basic_Documents", "Document_ID",
         "исходный документ № 3", true},
        {"Insert Into Clients (Nn, Person_FamilyName, Person_FirstName, Person_Patronymic, Person_Document_ID) "
         "Values (1, 'Иванов', 'Иван', 'Иванович', :D)",
         "Clients", "Person_Document_ID", "заказчик Иванов Иван Иванович", false},
        {"Insert Into Clients (Nn, Client_Type, Organization_Name, Person_Document_ID) Values (2, 1, 'ООО "
         "\"Ромашка\"', :D)",
         "Clients", "Person_Document_ID", "заказчик ООО \"Ромашка\"", false},
        {"Insert Into Locations (Document_ID) Values (:D)", "Locations", "Document_ID", "адрес № ", false},
        {"Insert Into Culturals (Nn, DetailsDocument_ID) Values (2, :D)", "Culturals", "DetailsDocument_ID",
         "объект культурного наследия № 2", false},
        {"Update Декларация Set ПР_Document_ID = :D", "Декларация", "ПР_Document_ID",
         "декларация: документ представителя", false},
    };
    // Each case runs twice, answering No and then Yes, each time on a fresh document.
    for (const auto& c : cases) {
        for (const TMsgAnswer answer : {TMsgAnswer::maNo, TMsgAnswer::maYes}) {
            SCOPED_TRACE(c.Table + (answer == TMsgAnswer::maYes ? " yes" : " no"));
            const std::int64_t doc = AddDocument(*PrjDb, "Документ");
            PrjDb->Execute(c.Insert, {{"D", db::TValue(doc)}});
            const std::string count = "Select Count(*) From " + c.Table + " Where " + c.Column + " = :D";
            std::string id = std::to_string(doc);
            Ui->Messages.clear();
            Ui->Answer(answer);
            Ui->Click("bbDelete");
            const bool deleted = Run(id);
            ASSERT_EQ(Ui->Messages.size(), 1u);
            EXPECT_THAT(Ui->Messages[0].Text, ::testing::HasSubstr(c.Named));
            EXPECT_EQ(Ui->Messages[0].Caption, "Предупреждение");
            // A refused case is never gone, and the others are gone only on Yes: Clients with
            // maYes gives true, and Basic_Documents gives false for both answers.
            const bool gone = c.Refused ? false : answer == TMsgAnswer::maYes;
            if (c.Refused) {
                EXPECT_THAT(Ui->Messages[0].Text, ::testing::StartsWith("Документ нельзя удалить: на него ссылаются"));
                // A refusal offers only OK, so the queued answer has no effect.
                EXPECT_EQ(Ui->Messages[0].Buttons, ui::TMsgButtons::mbOK);
            }
            EXPECT_EQ(deleted, gone);
            EXPECT_EQ(id, gone ? "" : std::to_string(doc));
            EXPECT_EQ(
                PrjDb->Scalar("Select Count(*) From Documents Where ID = :D", {{"D", db::TValue(doc)}}).AsInteger(),
                gone ? 0 : 1);
            // never a key of a document that is gone
            EXPECT_EQ(PrjDb->Scalar(count, {{"D", db::TValue(doc)}}).AsInteger(), gone ? 0 : 1);
            // The referring row is removed so that the next iteration counts only its own row.
            PrjDb->Execute("Delete From " + c.Table + " Where " + c.Column + " = :D", {{"D", db::TValue(doc)}});
            // The Декларация case updates an existing row rather than inserting one, so the row
            // just deleted is put back for the next iteration.
            if (c.Table == "Декларация") PrjDb->Execute("Insert Into Декларация (Тип) Values (0)");
        }
    }
}

// A row whose Insert_Date lies in the future is stored first. Each run must still return the key
// of the row it inserted, which the typed number confirms, and the final count of 3 shows that no
// row was overwritten.
TEST_F(TDocumentCardTest, ANewDocumentGetsTheKeyOfItsOwnRow)
{
    // A row stamped later than now (a clock set ahead, an imported row): the newest by date is not
    // the one the card adds.
    AddDocument(*PrjDb, "Будущий", {{"Insert_Date", "2999-01-01 00:00:00"}});
    for (const char* number : {"1", "2"}) {
        Ui->Set("cbKind", "Технический паспорт");
        Ui->Set("edNumber", number);
        Ui->Click("bbOK");
        std::string id;
        ASSERT_TRUE(Run(id, 1));
        EXPECT_EQ(Row(id).FieldByName("Number").AsString(), number);
    }
    EXPECT_EQ(PrjDb->Scalar("Select Count(*) From Documents").AsInteger(), 3);
}

// The file dialog answers with a path that does not exist; the card reports it and stays open, so
// the following OK still saves the document.
TEST_F(TDocumentCardTest, AFileThatCannotBeReadIsNamedAndTheCardStaysOpen)
{
    Ui->AnswerFile((Folder.Path() / "нет такого.pdf").string());
    Ui->Click("bbAttach");
    Ui->Set("cbKind", "Технический паспорт");
    Ui->Set("edNumber", "3");
    Ui->Click("bbOK");
    std::string id;
    // The run succeeds because OK was clicked after the failed attach.
    EXPECT_TRUE(Run(id, 1));
    // The first message is the read failure, and it names the file.
    EXPECT_THAT(Ui->Messages.front().Text, ::testing::HasSubstr("нет такого.pdf"));
    // No image was stored, so the column stays null.
    EXPECT_TRUE(Row(id).FieldByName("AppliedFile").IsNull());
}

} // namespace
} // namespace vardel::test
