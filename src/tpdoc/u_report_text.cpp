// The text sections of the printed technical plan: the title with the engineer and the customer, the input
// documents, the geodetic points and instruments, the engineer's conclusion and the appendix; and the PDF
// extracts stored in the project.
#include "tpdoc/u_report.h"

#include "common/u_log.h"
#include "common/u_messages.h"
#include "common/u_rowtexts.h"
#include "platform/office/Docx.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"
#include "platform/xml/Document.h"

#include <cstdio>
#include <map>

namespace vardel::tpdoc {

namespace fs = std::filesystem;

namespace {

// Builds the text sections of the printed plan. Each section runs inside Section, opens a template
// page with OpenPage, fills placeholders and tables from the datasets, and adds the page to the
// report with Append. A false result from Step stops the fill of a section. BasicData and GeoData
// go through ForSectionObjects, which shares one page variable between the fill and append
// callbacks. GeoData also copies each appended body into a separate extract. CreatePDF turns that
// extract into XML, DOCX and PDF, then stores the PDF bytes in a table row.
constexpr int kProgType = 2;   // the log of the printed documents

// Written into %geo_date when there are no geodetic points, or when the points date gives an empty
// string.
const std::string kBlankGeoDate = "\"__\"______________20  г.";

// The customer placeholders, all of which every branch fills (with "-" where the branch has no value).
constexpr const char* kCustomerPlaceholders[] = {
    "%cust_fl",  "%cust_fl_snils",  "%cust_fl_ogrnip", "%cust_fl_inn",     "%cust_fl_doc",
    "%cust_fl_addr", "%cust_org", "%cust_org_ogrn", "%cust_org_inn", "%cust_org_foreign", "%cust_country",
};

// Walks the objects as the per-object sections do: the section is filled for each object of a unified
// complex's plan (up to and including the complex) and once for any other plan, while handling the first
// object, and appended after the last one filled. A plan without objects still gets its section once.
template <typename TFill, typename TAppend>
void ForSectionObjects(TReport& report, db::TDataset& qTP, db::TDataset& qOKS, TFill&& fill, TAppend&& append)
{
    // For example, a complex plan with objects A, B, C, where B has OKS_Type kComplex, fills and
    // appends A, then fills and appends B, then breaks, so C is never visited. A non-complex plan
    // with three ordinary objects fills on i = 1 and appends on i = 3.
    const bool complex = qTP.FieldByName("Тип").AsInteger() == kComplex;
    if (qOKS.IsEmpty()) {
        fill(nullptr);
        append();
        return;
    }
    // The count is taken before the loop and i starts at 1, so i == count marks the last record.
    const int count = qOKS.RecordCount();
    int i = 1;
    // If IsCancel becomes true before the last record, a non-complex plan's section is never
    // appended.
    for (qOKS.First(); !qOKS.Eof() && !report.IsCancel; qOKS.Next(), ++i) {
        if (complex || i == 1) fill(&qOKS);
        const bool last = qOKS.FieldByName("OKS_Type").AsInteger() == kComplex;
        if (complex || i == count || last) append();
        // The progress total moves once for each visited object, whether or not it was filled.
        ++report.PBPosTotal;
        if (last) break;
    }
}

} // namespace

// Fills the title page from the plan record, the engineer and the first customer record.
void TReport::Title(db::TDataset& qTP, db::TDataset& qClients)
{
    Section([&] {
        auto page = OpenPage(kTplTitle);
        if (!page) return;
        Fill(*page, "%oks_type", Lookup(con_, "d_TPTypes", "Title", "ID", qTP.FieldByName("Тип").Value()));
        Fill(*page, "%built_date", LongDate(FieldDate(qTP.FieldByName("Дата_подготовки"))));
        Fill(*page, "%cause", Text(qTP, "Описание_КР"));
        FillEngineer(*page, qTP);
        Fill(*page, "%cad_addr", Text(qTP, "КИ_Адрес"));

        // the first customer; whatever its kind, no customer placeholder is left in the document
        std::map<std::string, std::string> customer;
        // Only the first client record is read; an empty dataset leaves the map empty.
        qClients.First();
        if (!qClients.Eof()) {
            // A Client_Type matching none of the four kinds sets nothing, so all eleven
            // placeholders are still filled below.
            switch (static_cast<TCustomerKind>(qClients.FieldByName("Client_Type").AsInteger())) {
            case TCustomerKind::ckPerson:
                customer["%cust_fl"] = Words({Text(qClients, "Person_FamilyName"), Text(qClients, "Person_FirstName"),
                                               Text(qClients, "Person_Patronymic")});
                customer["%cust_fl_snils"] = Text(qClients, "Person_SNILS");
                customer["%cust_fl_doc"] = DocumentText(qClients.FieldByName("Person_Document_ID").Value());
                customer["%cust_fl_addr"] = AddressText(qClients.FieldByName("Person_Location_ID").Value());
                break;
            case TCustomerKind::ckOrganisation:
            case TCustomerKind::ckAuthority:
                customer["%cust_org"] = Text(qClients, "Organization_Name");
                customer["%cust_org_ogrn"] = Text(qClients, "Organization_OGRN");
                customer["%cust_org_inn"] = Text(qClients, "Organization_INN");
                break;
            case TCustomerKind::ckForeign:
                customer["%cust_org_foreign"] = Text(qClients, "Organization_Name");
                customer["%cust_country"] = Text(qClients, "Organization_Country");
                break;
            }
        }
        // map::operator[] yields an empty string for every placeholder the chosen branch did not
        // set.
        for (const char* placeholder : kCustomerPlaceholders) Fill(*page, placeholder, customer[placeholder]);
        Append(*page);
    });
}

// Lists the input documents; the same document list is filled again for each object that
// ForSectionObjects fills.
void TReport::BasicData(db::TDataset& qTP, db::TDataset& qDocs, db::TDataset& qOKS)
{
    Section([&] {
        WriteLog(appPath_, kProgType, "Начало BasicData");
        std::unique_ptr<TXmlReport> page;
        ForSectionObjects(
            *this, qTP, qOKS,
            [&](db::TDataset* object) {
                if (object) WriteLog(appPath_, kProgType, "Окс ID - " + object->FieldByName("ID").AsString());
                // When Step returns false, the page is not reopened for this object.
                if (!Step("- Перечень использованных документов...")) return;
                page = OpenPage(kTplBasicData);
                if (!page) return;
                std::vector<std::vector<std::string>> rows;
                int n = 0;
                for (qDocs.First(); !qDocs.Eof(); qDocs.Next()) {
                    // Only documents flagged as input data become rows; n counts just those, so
                    // the numbering has no gaps.
                    if (!qDocs.FieldByName("IsInputData").AsBool()) continue;
                    std::string number = Text(qDocs, "Series");
                    // Series "АБ" with Number "12" gives "АБ №12"; with an empty series the
                    // leading space is trimmed at row creation, giving "№12".
                    if (const std::string no = Text(qDocs, "Number"); !no.empty()) number += " №" + no;
                    std::string details;
                    // File "plan.pdf" and scale "1:500" give "Образ: plan.pdf. масштаб 1:500";
                    // without a file the leading space is trimmed.
                    if (const std::string file = Text(qDocs, "AppliedFile_Name"); !file.empty())
                        details += "Образ: " + file + ".";
                    if (const std::string scale = Text(qDocs, "Scale"); !scale.empty()) details += " масштаб " + scale;
                    if (const auto made = FieldDate(qDocs.FieldByName("Date_Create")))
                        details += " создан " + ShortDate(made);
                    if (const auto updated = FieldDate(qDocs.FieldByName("Date_Update")))
                        details += " обновлен " + ShortDate(updated);
                    rows.push_back({std::to_string(++n), Text(qDocs, "ShortNameDoc"),
                                    ShortDate(FieldDate(qDocs.FieldByName("DateDoc"))), os::Trim(number),
                                    Text(qDocs, "NameDoc"), os::Trim(details)});
                }
                FillTable(*page, Table(*page, 1), rows);
            },
            [&] {
                // Nothing is appended when the template page could not be opened.
                if (page) Append(*page);
            });
        WriteLog(appPath_, kProgType, "Конец BasicData");
    });
}

// Lists the geodetic points and measuring instruments, and stores the appended pages as a separate
// PDF.
void TReport::GeoData(db::TDataset& qTP, db::TDataset& qOKS, db::TDataset& qGeos, db::TDataset& qDevs)
{
    if (IsCancel) return;
    // the extract of this section that goes into the project as a PDF of its own
    const std::unique_ptr<TXmlReport> extract = OpenBlank();
    // Without an extract document, the whole section, including its PDF, is skipped.
    if (!extract) return;
    Section([&] {
        std::unique_ptr<TXmlReport> page;
        ForSectionObjects(
            *this, qTP, qOKS,
            [&](db::TDataset*) {
                if (!Step("- Сведения о геодезической основе...")) return;
                page = OpenPage(kTplGeoData);
                if (!page) return;
                std::vector<std::vector<std::string>> points;
                int n = 0;
                for (qGeos.First(); !qGeos.Eof(); qGeos.Next()) {
                    const std::string cls = Text(qGeos, "Класс_сети");
                    const std::string kind = Text(qGeos, "Тип_МЗ");
                    // The second column joins the net kind, the net name and the class, with fixed
                    // wording when the class or the mark type is empty.
                    points.push_back(
                        {std::to_string(++n),
                         Lookup(con_, "d_GeoNets", "Наименование", "ID", qGeos.FieldByName("Тип").Value()) + " " +
                             Text(qGeos, "Наименование_сети") + ", " +
                             (cls.empty() ? "сведения о наименовании (классе, разряде) геодезической сети отсутствуют" : cls),
                         Text(qGeos, "Название") + ", " + (kind.empty() ? "тип знака отсутствует" : kind),
                         Lookup(con_, "CoordSystems", "Content", "ID", qGeos.FieldByName("CsCode").Value()),
                         Text(qGeos, "X"), Text(qGeos, "Y"), Text(qGeos, "Состояние_наружное_знака"),
                         Text(qGeos, "Состояние_центра_знака"), Text(qGeos, "Состояние_марки_знака")});
                }
                std::string geoDate = kBlankGeoDate;
                // The plan's points date is used only when at least one point was listed.
                if (!points.empty())
                    if (const std::string date = DayMonthYear(FieldDate(qTP.FieldByName("Дата_геопунктов"))); !date.empty())
                        geoDate = date + " г.";
                // The placeholder is filled within the page body.
                Fill(*page, "%geo_date", geoDate, page->Body);
                FillTable(*page, Table(*page, 1), points);
                // A false Step here leaves the points table filled but the instruments table
                // empty; the page is still appended later if it opened.
                if (!Step("- Сведения о средствах измерения...")) return;
                std::vector<std::vector<std::string>> devices;
                n = 0;
                for (qDevs.First(); !qDevs.Eof(); qDevs.Next()) {
                    // the parts that are there, without a leading separator when the number is missing
                    const std::string registration = JoinList(
                        {Text(qDevs, "Регистрация_номер"), Text(qDevs, "Регистрация_срок_действия"), Text(qDevs, "Свидетельство")});
                    devices.push_back({std::to_string(++n), Text(qDevs, "Наименование"), Text(qDevs, "Сертификат"),
                                       registration});
                }
                FillTable(*page, Table(*page, 2), devices);
            },
            [&] {
                if (!page) return;
                Append(*page);
                // The appended body goes to the extract, so the PDF holds what was put into the
                // report.
                extract->Assign(page->Body);
            });
    });
    // the extract is made also after a failure, from what was appended
    Step("Создание PDF...");
    // The table name "Input_Data" makes CreatePDF match the stored row by file name alone, so
    // oksId 0 is not used. The Step result is ignored here.
    if (ExportsPdf())
        CreatePDF(*extract, "Input_Data", "Сведения_о_геопунктах_и_средствах_измерений.pdf", 0, true);
}

// Fills the engineer's conclusion page and marks it for later reference.
void TReport::Resume(db::TDataset& qTP)
{
    Section([&] {
        auto page = OpenPage(kTplResume);
        if (!page) return;
        const xml::TNode table = Table(*page, 1);
        const xml::TNodeList headerRows = page->Body.SelectNodes("w:p/w:pPr/w:sectPr/w:hdr/w:tbl/w:tr");
        // The last row of the header table gets the RESUME_NAME bookmark; pages without such a
        // header get none.
        if (!headerRows.empty()) page->InsertBookmark(headerRows.back(), "RESUME_NAME");
        if (table) page->InsertBookmark(table, "RESUME_PAGE");
        // The conclusion text and the template id are passed to FillLines, which writes them into
        // the first table.
        FillLines(*page, table, qTP.FieldByName("Заключение_КИ").AsString(), kTplResume);
        Append(*page);
    });
}

// Lists the documents flagged as appendices, numbered from 1, in the appendix table.
void TReport::Appendix(db::TDataset& qDocs)
{
    Section([&] {
        if (!Step("- Перечень прилодений...")) return;
        auto page = OpenPage(kTplAppendix);
        if (!page) return;
        std::vector<std::vector<std::string>> rows;
        int n = 0;
        for (qDocs.First(); !qDocs.Eof(); qDocs.Next())
            if (qDocs.FieldByName("IsAppendix").AsBool()) rows.push_back({std::to_string(++n), Text(qDocs, "NameDoc")});
        FillTable(*page, Table(*page, 1), rows);
        Append(*page);
    });
}

// Renders an XML report to PDF and saves it as a File_Obj blob in the given table. Any
// std::exception is shown as an error and not rethrown, so the report goes on.
void TReport::CreatePDF(TXmlReport& xml, const std::string& tabName, const std::string& title, std::int64_t oksId,
                        bool isClear)
{
    try {
        // The working files have fixed names in folder_, so deleting them first clears anything
        // left from an earlier failed call.
        const fs::path source = folder_ / "pdf.xml", docx = folder_ / "pdf.docx", pdf = folder_ / "pdf.pdf";
        std::error_code error;
        // The error_code overload makes a missing file no error.
        for (const fs::path& file : {source, docx, pdf}) fs::remove(file, error);
        xml.Finish();
        xml.Root()->Save(source);
        office::WriteDocx(*xml.Root(), docx);
        office::ConvertToPdf(docx, pdf);
        // Only the file this build made is replaced: the user's own files in the table stay, whatever
        // `isClear` asks (the generated file is known by its name and object).
        const bool perObject = tabName != "Input_Data";
        const std::string where = perObject ? " Where File_Name = :Name And OKS_ID = :OKS" : " Where File_Name = :Name";
        db::TParams params {{"Name", db::TValue(title)}};
        if (perObject) params.push_back({"OKS", db::TValue(oksId)});
        // With isClear, the select below finds no matching row and a new one is inserted.
        // Otherwise the first matching row is overwritten in place.
        if (isClear) con_.Execute("Delete From " + tabName + where, params);
        db::TDataset rows(con_, "Select * From " + tabName + where, params);
        if (rows.IsEmpty()) {
            rows.Insert();
        } else {
            rows.First();
            rows.Edit();
        }
        if (perObject) rows.FieldByName("OKS_ID").SetValue(db::TValue(oksId));
        rows.FieldByName("File_Name").SetValue(db::TValue(title));
        rows.FieldByName("File_Kind").SetValue(db::TValue(std::string("PDF")));
        rows.FieldByName("File_Obj").LoadFromFile(pdf);
        rows.Post();
        // The working files are removed only after a successful save; a failure leaves them for
        // the next call to clear.
        for (const fs::path& file : {source, docx, pdf}) fs::remove(file, error);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

} // namespace vardel::tpdoc
