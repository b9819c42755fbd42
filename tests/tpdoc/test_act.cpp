// The survey act built from sample projects: the object, the customer of every kind (and of none), the
// engineer and the contract, the act's date and conclusion, its documents; the window that keeps the act's
// data and documents and builds it; and the act as a PDF.
#include "LayoutCheckingUi.h"
#include "SampleProjectTest.h"
#include "TestSupport.h"

#include "common/u_config.h"
#include "common/u_rowtexts.h"
#include "data/AppFolder.h"
#include "host/InstalledEditors.h"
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
#include "tpdoc/f_actdoc.h"
#include "tpdoc/u_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using TTexts = std::vector<std::string>;

// The act's own tables, not the running header's.
const std::string kConclusionParagraphs = "(//w:tbl[not(ancestor::w:hdr)])[1]/w:tr[last()]/w:tc[1]/w:p";
// Rows of the second such table, all of them: the first two are a heading row and a caption row,
// so checks that want only documents add a predicate such as [position() > 2].
const std::string kDocumentRows = "(//w:tbl[not(ancestor::w:hdr)])[2]/w:tr";

// Concatenates every text run under the node in document order with nothing between them, so a
// paragraph split into several runs reads as one string.
std::string RunsText(const xml::TNode& node)
{
    std::string text;
    for (const auto& t : node.SelectNodes(".//w:t")) text += t.Text();
    return text;
}

// The texts of the nodes `xpath` selects, each the text of its runs; with a separator, of table rows, each the
// texts of its cells joined by it.
TTexts NodeTexts(const xml::TDocument& doc, const std::string& xpath, const std::string& separator = "")
{
    TTexts texts;
    for (const auto& node : doc.SelectNodes(xpath)) {
        // Without a separator each selected node yields its whole run text; with one, the node is
        // taken as a table row and only its direct w:tc children are read, e.g. cells "2",
        // "Справка о сносе", "№ 7" joined by "|" give "2|Справка о сносе|№ 7".
        if (separator.empty()) {
            texts.push_back(RunsText(node));
            continue;
        }
        std::string row;
        // The flag puts the separator between cells only, never before the first; a row without
        // cells still yields an entry, the empty string.
        bool first = true;
        for (const auto& cell : node.SelectNodes("w:tc")) {
            row += (first ? "" : separator) + RunsText(cell);
            first = false;
        }
        texts.push_back(row);
    }
    return texts;
}

// The paragraph that begins with `label`, as printed, or "" when the document has none.
std::string Line(const xml::TDocument& doc, const std::string& label)
{
    // Scans every paragraph of the document, the header's included, and returns the first whose
    // text starts with the label (rfind at 0 is a prefix test), so a label must be long enough to
    // be unique, as "Дата (год)" is.
    for (const std::string& text : NodeTexts(doc, "//w:p"))
        if (text.rfind(label, 0) == 0) return text;
    return {};
}

// A sample project whose act is filled in: the building made a registered object that ceased to exist.
class TActTest : public TSampleProjectTest {
protected:
    // Each test starts from a construction sample whose object gets a fixed cadastral number, so
    // the printed number can be compared exactly.
    void SetUp() override
    {
        Make(sample::TSampleKind::skConstruction, "снос");
        Db->Execute("Update OKS Set Cadastral_Number = '77:01:0001001:1042'");
        // a new project has its act's row, empty
        Db->Execute("Delete From Акт_обследования");
        // The year of ceasing is stored as the bare text "2025" and printed as is; the conclusion
        // mixes \r\n and \n so both breaks are seen to split paragraphs; rights code 1 prints "Не
        // зарегистрированы".
        Db->Execute("Insert Into Акт_обследования (Дата, Дата_снятия, Заключение_КИ, Права_в_ЕГРН) Values "
                    "('2026-12-03', '2025', :C, 1)",
                    {{"C", db::TValue("Объект снесен полностью.\r\nОбследование проведено 01.12.2026.\nФундамент "
                                      "демонтирован.")}});
        // The rows go in as Nn 2, 1, 3 so the printed order shows the act sorts by Nn; the third
        // row has only a name and prints "-" for its requisites.
        const struct {
            int Nn;
            const char *Name, *Series, *Number, *Date, *Image;
            bool Attached;
        } docs[] = {
            {2, "Справка о сносе", "", "7", nullptr, "справка.pdf", false},   // a name without a file: no image
            {1, "Распоряжение о сносе", "РС", "12", "2025-02-01", "распоряжение.pdf", true},
            {3, "Фотоматериалы", "", "", nullptr, nullptr, false},
        };
        // Only the attached row gets an Изображение blob; the first row's file name alone, without
        // a blob, does not put "Образ:" into the act.
        for (const auto& d : docs)
            Db->Execute("Insert Into Акт_обследования_документы (Nn, Наименование, Серия, Номер, Дата_выдачи, "
                        "Изображение, Изображение_название) Values (:Nn, :N, :S, :No, :D, :I, :IN)",
                        {{"Nn", db::TValue(d.Nn)},
                         {"N", db::TValue(d.Name)},
                         {"S", TextOrNull(d.Series)},
                         {"No", TextOrNull(d.Number)},
                         {"D", d.Date ? db::TValue(d.Date) : db::TValue()},
                         {"I", d.Attached ? db::TValue(db::TBlob {'%', 'P', 'D', 'F'}) : db::TValue()},
                         {"IN", d.Image ? db::TValue(d.Image) : db::TValue()}});
    }

    // Builds the act and answers the document saved.
    std::unique_ptr<xml::TDocument> Build()
    {
        // The report lives in an inner scope so it is destroyed before its file is loaded; the
        // temporary folder outlives both, and the loaded document stays usable after the folder
        // goes out of scope.
        os::TTempFolder buildFolder {"vardel-act"};
        {
            tpdoc::TReport report(*Mi, *Db, Cfg, App, buildFolder.Path(), true);
            report.ActObsled();
        }
        auto doc = std::make_unique<xml::TDocument>();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return only from void functions;
        // a failed load still returns the empty document and the caller's checks then fail.
        EXPECT_TRUE(doc->Load(buildFolder.Path() / tpdoc::kReportFile));
        return doc;
    }
    // Any text run that still starts with "%" is taken as a template field left unfilled.
    static void ExpectNoPlaceholder(const xml::TDocument& doc)
    {
        for (const std::string& text : NodeTexts(doc, "//w:t")) EXPECT_THAT(text, Not(StartsWith("%")));
    }
};

TEST_F(TActTest, TheActCarriesTheObjectTheEngineerTheContractTheConclusionAndTheDocuments)
{
    const auto doc = Build();
    ExpectNoMessages();
    // The stored date 2026-12-03 is printed as dd.mm.yyyy.
    EXPECT_EQ(Line(*doc, "Дата подготовки акта"), "Дата подготовки акта: 03.12.2026");
    EXPECT_EQ(Line(*doc, "Вид объекта"), "Вид объекта недвижимости: Сооружение");
    EXPECT_EQ(Line(*doc, "Кадастровый номер"), "Кадастровый номер: 77:01:0001001:1042");
    EXPECT_EQ(Line(*doc, "Сведения о зарегистрированных"), "Сведения о зарегистрированных правах: Не зарегистрированы");
    EXPECT_EQ(Line(*doc, "Дата (год)"), "Дата (год) прекращения существования объекта: 2025");
    // The engineer, SRO entry and contract lines come from the sample project's own data; SetUp
    // does not touch them.
    EXPECT_EQ(Line(*doc, "Фамилия"), "Фамилия, имя, отчество (при наличии): Соколова Мария Андреевна");
    EXPECT_EQ(Line(*doc, "СНИЛС"), "СНИЛС: 12345678964");
    EXPECT_EQ(Line(*doc, "Номер и дата"), "Номер и дата включения в реестр членов СРО: 4521 от \"14\" сентября 2016");
    EXPECT_EQ(Line(*doc, "Почтовый адрес"),
              "Почтовый адрес и адрес электронной почты: г. Москва, ул. Большая Полянка, д. 28, кв. 14, "
              "sokolova@kadastr-moskva.ru");
    EXPECT_EQ(Line(*doc, "Юридическое лицо"), "Юридическое лицо, работником которого является кадастровый инженер: "
                                              "ООО \"Кадастровое бюро\", г. Москва, ул. Пятницкая, д. 10");
    EXPECT_EQ(Line(*doc, "Документ, на основании"),
              "Документ, на основании которого выполняются кадастровые работы: Договор подряда на выполнение "
              "кадастровых работ № КР-2026/117 от \"5\" октября 2026");

    // the conclusion a paragraph per line, whatever the line break, before the template's own paragraph
    const TTexts paragraphs = NodeTexts(*doc, kConclusionParagraphs);
    EXPECT_THAT(paragraphs, ElementsAre("Объект снесен полностью.", "Обследование проведено 01.12.2026.",
                                        "Фундамент демонтирован.", " "));

    // the documents in their order, the image named only when a file is attached
    const TTexts rows = NodeTexts(*doc, kDocumentRows, "|");
    // Heading row, caption row, then the documents by Nn; requisites are series, "№" number, "от"
    // date, then "Образ:" with the file name and a period only where a blob is stored, and "-"
    // when nothing is there.
    EXPECT_THAT(rows, ElementsAre(HasSubstr("Документы, использованные"), "№ п/п|Наименование документа|Реквизиты",
                                  "1|Распоряжение о сносе|РС № 12 от 01.02.2025 Образ: распоряжение.pdf.",
                                  "2|Справка о сносе|№ 7", "3|Фотоматериалы|-"));
    ExpectNoPlaceholder(*doc);

    // an act without a date, object or documents and a contract without its values: "-" or the blank forms
    Db->Execute("Update Акт_обследования Set Дата = Null, Дата_снятия = Null, Заключение_КИ = Null");
    Db->Execute("Delete From Акт_обследования_документы");
    Db->Execute("Delete From OKS");
    Db->Execute("Update TP Set Тип_договора = Null, Номер_договора = Null, Дата_договора = '1899-12-30', "
                "КИ_EMail = Null, КИ_Организация = Null");
    const auto bare = Build();
    ExpectNoMessages();
    // A missing date or object prints "-".
    EXPECT_EQ(Line(*bare, "Дата подготовки акта"), "Дата подготовки акта: -");
    EXPECT_EQ(Line(*bare, "Кадастровый номер"), "Кадастровый номер: -");
    // A missing e-mail drops both the address and its separator, leaving only the postal address.
    EXPECT_EQ(Line(*bare, "Почтовый адрес"),
              "Почтовый адрес и адрес электронной почты: г. Москва, ул. Большая Полянка, д. 28, кв. 14");
    // Without the organisation's name only its address is printed.
    EXPECT_EQ(Line(*bare, "Юридическое лицо"), "Юридическое лицо, работником которого является кадастровый инженер: "
                                               "г. Москва, ул. Пятницкая, д. 10");
    // With no type, number or date the contract falls back to "Договор № б/н" and the unfilled
    // date form.
    EXPECT_EQ(Line(*bare, "Документ, на основании"), "Документ, на основании которого выполняются кадастровые работы: "
                                                     "Договор № б/н от \"    \"                  20   ");
    // A null conclusion leaves only the template's own paragraph.
    EXPECT_THAT(NodeTexts(*bare, kConclusionParagraphs), ElementsAre(" "));
    // The [last()] predicate applies to the rows, so this reads the table's final row, which with
    // no documents is a single row of "-" in every cell.
    EXPECT_THAT(NodeTexts(*bare, kDocumentRows + "[last()]", "|"), ElementsAre("-|-|-"));
    ExpectNoPlaceholder(*bare);
}

TEST_F(TActTest, TheCustomerIsOneLineOfThePartsItHas)
{
    // The expected person address is computed with the shared LocationText from the sample's
    // person client, so the check follows the sample's address whatever it reads.
    db::TDatabase ref(ConnectionString(App, kRefDatabase));
    const std::string personAddress =
        LocationText(*Db, ref, QueryRows(*Db, "Select Person_Location_ID From Clients Where Client_Type = 0")[0][0]);
    // An empty address would let the StartsWith check below pass on less than it means.
    ASSERT_FALSE(personAddress.empty());
    const std::string passport = "Паспорт гражданина Российской Федерации №45 12 345678 выдан 15.06.2012";
    // Insert lists, in order, Nn, Client_Type, organisation name, OGRN, INN, country, family,
    // first and patronymic names; nullptr keeps the sample's person, "" leaves Clients empty.
    const struct {
        const char* What;
        const char* Insert;   // the customer rows, the first of which is printed; none for nullptr
        std::string Printed;
    } cases[] = {
        {"a person with every part", nullptr, ""},
        {"an organisation", "(1, 1, 'ООО \"Север\"', '1027700012340', '7701123451', Null, Null, Null, Null)",
         "ООО \"Север\", ОГРН 1027700012340, ИНН 7701123451"},
        {"an authority without its numbers", "(1, 2, 'Префектура ЦАО', Null, '', Null, Null, Null, Null)",
         "Префектура ЦАО"},
        {"a foreign organisation", "(1, 3, 'Foreign Trade Ltd & Co', Null, Null, 'Республика Кипр', Null, Null, Null)",
         "Foreign Trade Ltd & Co, Республика Кипр"},
        {"a person with only a name", "(1, 0, Null, Null, Null, Null, ' Петров ', Null, 'Иванович')", "Петров Иванович"},
        {"a person with nothing", "(1, 0, Null, Null, Null, Null, '', ' ', Null)", "-"},
        {"an organisation with nothing", "(1, 1, ' ', Null, Null, Null, Null, Null, Null)", "-"},
        {"no customer", "", "-"},
    };
    // The nullptr case must run first: every later case deletes all clients, the sample's person
    // with them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Insert) {
            Db->Execute("Delete From Clients");
            // An empty Insert deletes the customers without adding any, which is the "no customer"
            // case.
            if (*c.Insert)
                Db->Execute("Insert Into Clients (Nn, Client_Type, Organization_Name, Organization_OGRN, "
                            "Organization_INN, Organization_Country, Person_FamilyName, Person_FirstName, "
                            "Person_Patronymic) Values " +
                            std::string(c.Insert));
        } else {
            // The person case removes every non-person customer and gives the person a SNILS, so
            // the printed line ends with it.
            Db->Execute("Delete From Clients Where Client_Type <> 0");
            Db->Execute("Update Clients Set Person_SNILS = '11223344595'");
        }
        // The built document is a temporary; Line copies the text out before it is destroyed.
        const std::string line = Line(*Build(), "Заказчик");
        ExpectNoMessages();
        if (c.Insert) {
            // Blank, null and whitespace parts are dropped: ' Петров ' is trimmed and the blank
            // first name skipped, so "Петров Иванович" remains; the INN '' and null OGRN of the
            // authority vanish alike.
            EXPECT_EQ(line, "Заказчик: " + c.Printed);
        } else {
            EXPECT_THAT(line, StartsWith("Заказчик: Кузнецов Алексей Петрович, " + personAddress + ", " + passport));
            EXPECT_THAT(line, ::testing::EndsWith(", СНИЛС 11223344595"));
        }
        // Whatever parts are missing, no empty part may leave two separators side by side.
        EXPECT_THAT(line, Not(HasSubstr(", ,")));
    }
}

TEST_F(TActTest, TheRightsAreOneOfTheirTwoTexts)
{
    const struct {
        int Code;
        const char* Printed;
    } rights[] = {{0, "Зарегистрированы"}, {1, "Не зарегистрированы"}};
    // Codes 0 and 1 each select one of the two texts.
    for (const auto& r : rights) {
        Db->Execute("Update Акт_обследования Set Права_в_ЕГРН = :R", {{"R", db::TValue(r.Code)}});
        EXPECT_EQ(Line(*Build(), "Сведения о зарегистрированных"),
                  std::string("Сведения о зарегистрированных правах: ") + r.Printed);
    }
    ExpectNoMessages();

    // Any other code is reported in one error message naming the code and both allowed values.
    Db->Execute("Update Акт_обследования Set Права_в_ЕГРН = 5");
    const auto doc = Build();
    ASSERT_EQ(Ui->Messages.size(), 1u);
    EXPECT_EQ(Ui->Messages[0].Caption, "Ошибка");
    EXPECT_EQ(Ui->Messages[0].Text, "Акт обследования: неизвестное значение сведений о правах в ЕГРН (5), ожидается 0 "
                                    "(\"Зарегистрированы\") или 1 (\"Не зарегистрированы\").");
    // Build still loads a report file, but it lacks the act's lines, so even the customer line is
    // missing.
    EXPECT_EQ(Line(*doc, "Заказчик"), "");   // the act is not appended
}

// The window: the act's data typed in, a document added with its file and moved up, "Создать"; the row and the
// documents as stored, the document shown, and every window laid out cleanly.
TEST_F(TActTest, TheWindowKeepsTheActAndShowsTheBuiltDocument)
{
    // The window starts with no act row and only the document Nn 1, so the stored rows below come
    // only from what is typed and moved.
    Db->Execute("Delete From Акт_обследования");
    Db->Execute("Delete From Акт_обследования_документы Where Nn <> 1");
    // The fixture's database and Mi are released so the dialog opens the project on its own,
    // through the map below.
    Db.reset();
    Mi.reset();
    // The attached file's name, without its folder, becomes the stored Изображение_название.
    const fs::path image = Folder.Path() / "акт_сноса.pdf";
    WriteText(image, sample::SamplePdf("Акт сноса"));

    // Every Set, Click and AnswerFile is queued and replayed in this order once the dialog runs;
    // the layout-checking UI also records the problems and captions of every window shown.
    auto ui = std::make_shared<TLayoutCheckingUi>();
    ui::TScopedUi scope(ui);
    ui->Set("dtDate", "03.12.2026");
    ui->Set("mmConclusion", "Объект снесен.\r\nСтроительный мусор вывезен.");
    ui->Set("edDateDel", "15.11.2025");
    ui->Set("cbRights", "Не зарегистрированы");
    // Add opens the document editor; its fields are filled, the file is chosen by answering the
    // dialog Attach opens, and Save stores the document in the list.
    ui->Click("sbDocAdd");
    ui->Set("edНаименование", "Акт сноса");
    ui->Set("edНомер", "АС-3");
    ui->Set("deДата_выдачи", "20.11.2025");
    ui->Click("bbAttach");
    ui->AnswerFile(image.string());
    ui->Click("bbSave");
    // Selecting grid row 1 and moving it up makes the new document first, so the stored Nn become
    // 1 for it and 2 for the old one.
    ui->Set("grDocs", "1");
    ui->Click("sbDocUp");
    ui->Click("bbOk");
    ui->Click("bbCancel");
    std::optional<fs::path> shown;
    {
        // The map holds the project under a shared lock only while the dialog runs; its scope ends
        // before the project database is opened below.
        host::TProjectMap map(App, Prj, os::TLockMode::lmShared);
        shown = tpdoc::RunActDocDialog(map.App, 0, App, Prj, host::InstalledInfoEditors());
    }
    // No message of any kind is expected, so each one recorded is reported as a failure with its
    // caption and text.
    for (const auto& m : ui->Messages) ADD_FAILURE() << m.Caption << ": " << m.Text;
    EXPECT_THAT(ui->Problems, IsEmpty());
    EXPECT_THAT(ui->Shown, ::testing::IsSupersetOf({"Акт обследования", "Создание", "Создание акта обследования"}));

    db::TDatabase db(ConnectionString(Prj, kPrjDatabase));
    // The date is stored as a date-time, hence StartsWith; the year of ceasing keeps the typed
    // text 15.11.2025, and "Не зарегистрированы" is stored as 1.
    EXPECT_THAT(QueryRows(db, "Select Дата, Заключение_КИ, Дата_снятия, Права_в_ЕГРН From Акт_обследования"),
                ElementsAre(ElementsAre(StartsWith("2026-12-03"), "Объект снесен.\r\nСтроительный мусор вывезен.",
                                        "15.11.2025", "1")));
    EXPECT_THAT(QueryRows(db, "Select Nn, Наименование, Номер, Изображение_название From Акт_обследования_документы "
                              "Order By Nn"),
                ElementsAre(ElementsAre("1", "Акт сноса", "АС-3", "акт_сноса.pdf"),
                            ElementsAre("2", "Распоряжение о сносе", "12", "распоряжение.pdf")));

    ASSERT_TRUE(shown);
    // The dialog returns the .docx it showed; the .xml saved beside it is what the text checks
    // read.
    EXPECT_EQ(*shown, fs::path(Prj) / "_Акт обследования.docx");
    EXPECT_TRUE(fs::exists(*shown));
    xml::TDocument doc;
    ASSERT_TRUE(doc.Load(fs::path(Prj) / "_Акт обследования.xml"));
    EXPECT_EQ(Line(doc, "Дата (год)"), "Дата (год) прекращения существования объекта: 15.11.2025");
    // position() > 2 skips the heading and caption rows, leaving the two documents in their new
    // order.
    EXPECT_THAT(NodeTexts(doc, kDocumentRows + "[position() > 2]", "|"),
                ElementsAre("1|Акт сноса|№ АС-3 от 20.11.2025 Образ: акт_сноса.pdf.",
                            "2|Распоряжение о сносе|РС № 12 от 01.02.2025 Образ: распоряжение.pdf."));
}

TEST_F(TActTest, ThePdfShowsTheAct)
{
    // Builds as Build does, but keeps the report file to convert it rather than loading it as XML.
    os::TTempFolder buildFolder {"vardel-act"};
    {
        tpdoc::TReport report(*Mi, *Db, Cfg, App, buildFolder.Path(), true);
        report.ActObsled();
    }
    bool noBody = false;
    // A true noBody after construction stops the test before any conversion.
    TXmlReport built((buildFolder.Path() / tpdoc::kReportFile).string(), noBody);
    ASSERT_FALSE(noBody);
    const TDocumentFiles files = WriteDocumentFiles(built, Folder.Path() / "_Акт обследования.xml", true);
    // pdftotext prints the PDF's text to standard output ("-"), which CommandOutput captures.
    const std::string text = CommandOutput({"pdftotext", files.Pdf.string(), "-"}, Folder.Path());
    for (const char* value : {"АКТ ОБСЛЕДОВАНИЯ", "Соколова Мария Андреевна", "77:01:0001001:1042", "03.12.2026",
                              "Фундамент демонтирован.", "Образ:", "распоряжение.pdf."})
        EXPECT_THAT(text, HasSubstr(value));
    // Unlike the declaration's PDF, the act's text may contain no "%" at all: any one would be a
    // field left unfilled.
    EXPECT_EQ(text.find('%'), std::string::npos);
    ExpectNoMessages();
}

} // namespace
} // namespace vardel::test
