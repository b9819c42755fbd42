#pragma once

#include "common/u_config.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/ui/UiServices.h"
#include "reports/u_xmlreport.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardel {

class TMapInfo;

namespace tpdoc {

// The templates of the printed documents, under "Отчеты" of the application: the technical plan's sections
// and the declaration in one folder, the survey act in the common one.
inline constexpr const char* kTplPlanFolder = "Технический план";
inline constexpr const char* kTplCommonFolder = "Общие";
inline constexpr const char* kTplBlank = "00 - Чистый лист.xml";
inline constexpr const char* kTplTitle = "01 - Общие сведения о кадастровых работах.xml";
inline constexpr const char* kTplBasicData = "02 - Исходные данные.xml";
inline constexpr const char* kTplGeoData = "03 - Сведения о пунктах геодезической сети и средствах измерений.xml";
inline constexpr const char* kTplPlace = "04 - Описание местоположения объекта недвижимости.xml";
inline constexpr const char* kTplAttributes = "05 - Характеристики объекта недвижимости.xml";
inline constexpr const char* kTplFlats = "06 - Характеристики помещений машино-мест в здании сооружении.xml";
inline constexpr const char* kTplParts = "07 - Сведения о части (частях) объекта недвижимости.xml";
inline constexpr const char* kTplResume = "08 - Заключение кадастрового инженера.xml";
inline constexpr const char* kTplAppendix = "09 - Приложение.xml";
inline constexpr const char* kTplGraphic = "10 - Графический раздел.xml";
inline constexpr const char* kTplDeclaration = "50 - Декларация об объекте недвижимости.xml";
inline constexpr const char* kTplAct = "Акт обследования.xml";   // in kTplCommonFolder

// The file a build leaves in its folder: the assembled document.
inline constexpr const char* kReportFile = "report.xml";

// A date as the documents print it in full: "\"5\" марта 2024" (the month in the genitive, from a table,
// never from the locale); empty for a date of 1900 or earlier.
std::string LongDate(const std::optional<std::chrono::year_month_day>& date);
// "05 марта 2024" (two-digit day, the month in the genitive); empty for no date.
std::string DayMonthYear(const std::optional<std::chrono::year_month_day>& date);
// "dd.mm.yyyy"; empty for no date.
std::string ShortDate(const std::optional<std::chrono::year_month_day>& date);
// The lines of a text, split at any line break (CR LF, LF or CR alone), every other control character a
// blank and the whole trimmed first.
std::vector<std::string> TextLines(const std::string& text);
// The items that are not empty, joined with ", ".
std::string JoinList(const std::vector<std::string>& items);
// The words that are there, trimmed and separated by single blanks ("Петров Иван" without a patronymic).
std::string Words(const std::vector<std::string>& words);

// The kinds of object (OKS.OKS_Type; the plan's TP.Тип uses the same codes).
inline constexpr std::int64_t kComplex = 1;         // unified real-estate complex
inline constexpr std::int64_t kBuilding = 10;
inline constexpr std::int64_t kConstruction = 20;
inline constexpr std::int64_t kUnfinished = 30;     // object of unfinished construction
inline constexpr std::int64_t kPremises = 40;
inline constexpr std::int64_t kParking = 50;        // car-parking space
// The purposes of premises (d_AssFlat).
inline constexpr const char* kNonResidential = "206001000000";
inline constexpr const char* kResidential = "206002000000";

// A permitted use as the registry writes it: trimmed, an en dash a hyphen, a run of blanks and control
// characters one blank.
std::string PermittedUseText(const std::string& text);
// An integer column's value, 0 for none.
std::int64_t IntegerOf(const db::TField& field);
// A real column's value rounded to a step of 10^-decimals, written with "." whatever the locale; empty for none.
std::string RoundedText(const db::TField& field, int decimals);

// The customer kinds of Clients.Client_Type.
enum class TCustomerKind { ckPerson = 0, ckOrganisation = 1, ckAuthority = 2, ckForeign = 3 };

// The messages of a build in the map application's message window: `start` when it begins and the time it
// took when it ends, whichever way.
class TBuildMessages {
public:
    TBuildMessages(TMapInfo& mi, const std::string& start);
    ~TBuildMessages();
    TBuildMessages(const TBuildMessages&) = delete;
    TBuildMessages& operator=(const TBuildMessages&) = delete;

private:
    TMapInfo& mi_;
    std::chrono::steady_clock::time_point started_;
};

// The builder of one printed technical plan (or declaration, or survey act): the assembled document, the
// project and reference databases, the map application and the progress of the build. Each section opens its
// template, fills it and appends its body; a failure shows its text ("Ошибка") and cancels the sections after
// it, whose calls then return at once. The fixed temporary files of a build ("sheet.exp", "usl.exp",
// "pdf.xml", "pdf.pdf", "report.xml") live in the build's private folder, which the caller owns (an
// os::TTempFolder) so that "report.xml" outlives the builder until it is shown.
class TReport {
public:
    // `con` is the project database, `appPath` the application folder (ending with a separator), `folder` the
    // build's private folder. With `isCanAppend` the assembled document starts from the blank template.
    // Failures are shown ("Ошибка"); the builder is made all the same.
    TReport(TMapInfo& mi, db::TDatabase& con, const TCfgBase& cfg, const std::string& appPath,
            const std::filesystem::path& folder, bool isCanAppend);
    // Finishes the assembled document and saves it as "report.xml" in the build folder.
    ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    // The text sections.
    void Title(db::TDataset& qTP, db::TDataset& qClients);
    void BasicData(db::TDataset& qTP, db::TDataset& qDocs, db::TDataset& qOKS);
    void GeoData(db::TDataset& qTP, db::TDataset& qOKS, db::TDataset& qGeos, db::TDataset& qDevs);
    void Resume(db::TDataset& qTP);
    void Appendix(db::TDataset& qDocs);
    // The characteristics of each object and of its premises and car-parking spaces.
    void Attributes(db::TDataset& qTP, db::TDataset& qOKS);
    void OKSFlats(db::TDataset& qTP, db::TDataset& qOKS);
    // The characteristic points of each object and of each part, per coordinate system (`qCS`).
    void Place(db::TDataset& qTP, db::TDataset& qOKS, db::TDataset& qCS);
    void oksParts(int tpType, db::TDataset& qOKS, db::TDataset& qCS);
    // The pages of one drawing: `repType` 1 scheme of geodetic constructions, 2 disposition scheme, 3 contour
    // drawing, 4 floor plan (`repName` its description, `idx` its ID, `levName` its level text); for kinds
    // 1-3 `idx` is the plan's first object. `uslType` 0 puts the legend on the first sheet, 1 on each.
    void Scheme(int tpType, int repType, const std::string& repName, int uslType, std::int64_t idx,
                const std::string& levName, bool isClear);

    // The declaration of the object: the builder made without an assembled document, the declaration's
    // template becomes it. Its data: the row of "Декларация", the plan's objects and the declaration's documents.
    void Declaration();
    // The survey act appended to the assembled document. Its data: TP, the row of "Акт_обследования", the
    // plan's object, the first customer and the act's documents.
    void ActObsled();

    // Makes a PDF of `xml` (finished first) and stores it in the project table `tabName` as the file `title`
    // of the object `oksId`. With `isClear` the table's rows of generated files are replaced; the user's own
    // rows of other objects stay.
    void CreatePDF(TXmlReport& xml, const std::string& tabName, const std::string& title, std::int64_t oksId,
                   bool isClear);

    bool IsCancel = false;
    // The progress window of the build (0: none) and its counters: the current section and the whole build.
    ui::TWindowHandle PBHandle = 0;
    int PBPos = 0, PBMax = 0, PBPosTotal = 0, PBMaxTotal = 0;
    std::unique_ptr<TXmlReport> xmlMain;

    // The build's private folder (with a separator at the end) and where the document is saved.
    std::string TempPath() const;
    std::filesystem::path ReportFile() const { return folder_ / kReportFile; }

    // ---- for the sections -------------------------------------------------------------------------------
    TMapInfo& MI() const { return mi_; }
    db::TDatabase& Con() const { return con_; }
    db::TDatabase& ConSpr() const { return *conSpr_; }
    const TCfgBase& Cfg() const { return cfg_; }
    // Whether the settings ask for the PDF extracts stored in the project (export_pdf "да").
    bool ExportsPdf() const;
    const std::string& AppPath() const { return appPath_; }

    // Runs one section: nothing when the build is cancelled; a failure is shown ("Ошибка") and cancels.
    template <typename TBody>
    void Section(TBody&& body)
    {
        if (IsCancel) return;
        try {
            body();
        } catch (const std::exception& e) {
            Failed(e.what());
        }
    }
    void Failed(const std::string& message);
    // Reports a step of the current section; false (and IsCancel) when the user stopped the build.
    bool Step(const std::string& message);
    // A section page from its template in `folder` under "Отчеты" (nullptr, the build cancelled, when the
    // template has no body).
    std::unique_ptr<TXmlReport> OpenPage(const char* templateName, const char* folder = kTplPlanFolder);
    // The blank document a build or an extract starts from, without the empty paragraph that would open it.
    std::unique_ptr<TXmlReport> OpenBlank();
    // Appends the page's body to the assembled document.
    void Append(TXmlReport& page);
    // Replaces a placeholder below `root` (the whole page when null) with `value`, "-" when empty.
    static void Fill(TXmlReport& page, const std::string& placeholder, const std::string& value,
                     xml::TNode root = {});
    // Adds one row per record before the template row of `table` (values "-" when empty) and removes the
    // template row when any was added. Answers the number of rows added.
    static int FillTable(TXmlReport& page, xml::TNode table, const std::vector<std::vector<std::string>>& rows);
    // The engineer and the contract (the placeholders "%cad_*" but the address, and "%dog_*"), as every
    // document shows them; a date that is not there is the blank to be filled in by hand.
    static void FillEngineer(TXmlReport& page, db::TDataset& qTP);
    // `text` a paragraph per line in the first cell of `table`'s template row: each a copy of that cell's last
    // paragraph put before it, which stays as the template has it. `templateName` names the template in the
    // refusal when the table is not there.
    static void FillLines(TXmlReport& page, xml::TNode table, const std::string& text, const char* templateName);
    // The n-th (from 1) w:tbl of the page's body.
    static xml::TNode Table(TXmlReport& page, int n);
    // The text of one field, trimmed.
    static std::string Text(db::TDataset& q, const char* field);
    // Column `field` of the row of `table` whose `keyField` is `key` (reference or project code list).
    std::string Lookup(db::TDatabase& db, const std::string& table, const std::string& field,
                       const std::string& keyField, const db::TValue& key) const;
    // The text of a document of the project ("Documents" row `id`): name, series, number, date and issuer.
    std::string DocumentText(const db::TValue& id) const;
    // The address of a "Locations" row of the project as one line.
    std::string AddressText(const db::TValue& locationId) const;

private:
    TMapInfo& mi_;
    db::TDatabase& con_;
    std::unique_ptr<db::TDatabase> conSpr_;
    TCfgBase cfg_;
    std::string appPath_;
    std::filesystem::path folder_;
};

} // namespace tpdoc
} // namespace vardel
