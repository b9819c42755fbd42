// The builder of the printed technical plan: its life, the conventions its sections share, and the text
// helpers of the documents.
#include "tpdoc/u_report.h"

#include "common/f_progress.h"
#include "common/u_format.h"
#include "common/u_log.h"
#include "common/u_messages.h"
#include "common/u_rowtexts.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/xml/Document.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <exception>

namespace vardel::tpdoc {

namespace fs = std::filesystem;

namespace {

// The months as a date in full names them.
// The blank a form prints where a date is to be written by hand.
const std::string kBlankDate = "\"    \"                  20   ";

// Indexed by month minus one. Every caller checks ok() first, so the month is within 1..12 and the
// index within 0..11.
constexpr std::array<const char*, 12> kGenitiveMonths = {
    "января", "февраля", "марта", "апреля", "мая", "июня",
    "июля", "августа", "сентября", "октября", "ноября", "декабря",
};

} // namespace

std::string LongDate(const std::optional<std::chrono::year_month_day>& date)
{
    // A stored year of 1900 or earlier is treated as no date. DayMonthYear and ShortDate have no
    // such cutoff.
    if (!date || !date->ok() || int(date->year()) <= 1900) return {};
    return "\"" + std::to_string(unsigned(date->day())) + "\" " + kGenitiveMonths[unsigned(date->month()) - 1] + " " +
           std::to_string(int(date->year()));
}

std::string DayMonthYear(const std::optional<std::chrono::year_month_day>& date)
{
    if (!date || !date->ok()) return {};
    char day[8];
    // Pads the day to two digits, so 5 March 2024 gives "05 марта 2024".
    std::snprintf(day, sizeof day, "%02u", unsigned(date->day()));
    return std::string(day) + " " + kGenitiveMonths[unsigned(date->month()) - 1] + " " + std::to_string(int(date->year()));
}

std::string ShortDate(const std::optional<std::chrono::year_month_day>& date)
{
    if (!date || !date->ok()) return {};
    char text[16];
    // Gives, for example, "05.03.2024". snprintf truncates to the 16-byte buffer instead of
    // writing past it.
    std::snprintf(text, sizeof text, "%02u.%02u.%04d", unsigned(date->day()), unsigned(date->month()),
                  int(date->year()));
    return text;
}

std::vector<std::string> TextLines(const std::string& text)
{
    std::string cleaned = text;
    // Every control byte except CR and LF becomes a blank before the trim, so tabs never reach a
    // printed line.
    for (char& c : cleaned)
        if ((static_cast<unsigned char>(c) < 32 || c == 127) && c != '\r' && c != '\n') c = ' ';
    cleaned = os::Trim(cleaned);
    std::vector<std::string> lines;
    // Empty or all-blank text yields no lines, so FillLines adds no paragraphs.
    if (cleaned.empty()) return lines;
    std::string line;
    for (size_t i = 0; i < cleaned.size(); ++i) {
        if (cleaned[i] == '\r' || cleaned[i] == '\n') {
            lines.push_back(line);
            line.clear();
            // A CR directly followed by LF counts as one break. "a\r\nb\rc" gives "a", "b", "c",
            // while "a\n\nb" keeps the empty middle line.
            if (cleaned[i] == '\r' && i + 1 < cleaned.size() && cleaned[i + 1] == '\n') ++i;
        } else {
            line += cleaned[i];
        }
    }
    lines.push_back(line);
    return lines;
}

std::string JoinList(const std::vector<std::string>& items)
{
    std::string joined;
    for (const std::string& item : items) {
        // Empty items are skipped, so {"A", "", "B"} gives "A, B" without a doubled separator.
        // Items are not trimmed here, unlike in Words.
        if (item.empty()) continue;
        if (!joined.empty()) joined += ", ";
        joined += item;
    }
    return joined;
}

std::string Words(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) {
        const std::string trimmed = os::Trim(word);
        if (trimmed.empty()) continue;
        if (!text.empty()) text += ' ';
        text += trimmed;
    }
    return text;
}

std::string PermittedUseText(const std::string& text)
{
    std::string cleaned;
    bool afterBlank = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Matches the three-byte UTF-8 encoding of the en dash and writes one hyphen. i += 2 skips
        // the other two bytes.
        if (text.compare(i, 3, "\u2013") == 0) {
            c = '-';
            i += 2;
        }
        // Only bytes up to 32 and 127 count as blank. UTF-8 bytes of Cyrillic text are above 127
        // and are kept. A run such as "  \t " collapses to one space.
        const bool blank = static_cast<unsigned char>(c) <= 32 || c == 127;
        if (blank && afterBlank) continue;
        afterBlank = blank;
        cleaned += blank ? ' ' : c;
    }
    return os::Trim(cleaned);
}

std::int64_t IntegerOf(const db::TField& field)
{
    // A null field or blank text gives 0 without calling AsInteger on an empty value.
    return field.IsNull() || os::Trim(field.AsString()).empty() ? 0 : field.AsInteger();
}

std::string RoundedText(const db::TField& field, int decimals)
{
    if (field.IsNull() || os::Trim(field.AsString()).empty()) return {};
    const double scale = std::pow(10.0, decimals);
    // With decimals 1, the value 12.345 becomes round(123.45) = 123, then 12.3, before formatting.
    return FormatGeneral(std::round(field.AsFloat() * scale) / scale);
}

// started_ is set before the start message is printed, so the printing counts in the reported
// time.
TBuildMessages::TBuildMessages(TMapInfo& mi, const std::string& start)
    : mi_(mi), started_(std::chrono::steady_clock::now())
{
    mi_.Print(start, false);
}

TBuildMessages::~TBuildMessages()
{
    try {
        // Uses steady_clock so clock changes don't distort the time. The count truncates to whole
        // seconds, so 2.9 s reports 2.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_);
        mi_.Print("Время создания - " + TMapInfo::TimerToStr(static_cast<int>(seconds.count())), false);
    } catch (...) {
        // a destructor must not throw; the time is only a message
    }
}

TReport::TReport(TMapInfo& mi, db::TDatabase& con, const TCfgBase& cfg, const std::string& appPath,
                 const fs::path& folder, bool isCanAppend)
    : mi_(mi), con_(con), cfg_(cfg), appPath_(appPath), folder_(folder)
{
    try {
        std::error_code error;
        // Removes any earlier report.xml first, so a failed build leaves no stale document behind.
        // A missing file only sets `error`, which is ignored.
        fs::remove(ReportFile(), error);
        conSpr_ = std::make_unique<db::TDatabase>(ConnectionString(appPath_, kRefDatabase));
        // When the reference database fails to open, the throw skips this line and xmlMain stays
        // null.
        if (isCanAppend) xmlMain = OpenBlank();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

TReport::~TReport()
{
    // Saves nothing when there is no assembled document, such as a builder made without
    // isCanAppend and never given one.
    if (!xmlMain || !xmlMain->Root()) return;
    try {
        // Finish comes before Save, so the saved file is the completed document.
        xmlMain->Finish();
        xmlMain->Root()->Save(ReportFile());
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

// Compares the configured text exactly with "да". Any other value turns the PDF extracts off.
bool TReport::ExportsPdf() const { return CfgText(cfg_.export_pdf) == "да"; }

// Appending an empty component adds the trailing separator, so "…\b1" becomes "…\b1\".
std::string TReport::TempPath() const { return (folder_ / "").string(); }

void TReport::Failed(const std::string& message)
{
    // Cancels before showing the message, so every later Section and Step returns at once.
    IsCancel = true;
    ShowError(message);
}

bool TReport::Step(const std::string& message)
{
    if (IsCancel) return false;
    // A true answer from ProgressStep means the user stopped the build. Nothing here resets
    // IsCancel afterwards.
    if (ProgressStep(PBHandle, "", message, PBPos, PBMax, PBPosTotal, PBMaxTotal)) IsCancel = true;
    return !IsCancel;
}

std::unique_ptr<TXmlReport> TReport::OpenPage(const char* templateName, const char* folder)
{
    bool noBody = false;
    // The template is read from appPath_/Отчеты/folder/templateName. The TXmlReport constructor
    // sets noBody.
    auto page = std::make_unique<TXmlReport>((fs::path(appPath_) / "Отчеты" / folder / templateName).string(), noBody);
    if (noBody) {
        // a template that is missing or broken ends the build without a message of its own
        IsCancel = true;
        return nullptr;
    }
    return page;
}

std::unique_ptr<TXmlReport> TReport::OpenBlank()
{
    auto blank = OpenPage(kTplBlank);
    if (blank) {
        xml::TNodeList paragraphs = blank->Body.SelectNodes("w:p");
        // Drops the last w:p directly under the body, so appended pages follow without an extra
        // paragraph. A null page from OpenPage passes through unchanged.
        if (!paragraphs.empty()) paragraphs.back().Remove();
    }
    return blank;
}

void TReport::Append(TXmlReport& page)
{
    // Without an assembled document the filled page is simply dropped.
    if (xmlMain) xmlMain->Assign(page.Body);
}

void TReport::Fill(TXmlReport& page, const std::string& placeholder, const std::string& value, xml::TNode root)
{
    page.InsertXMLParam(root ? root : page.Root()->Node(), placeholder, value, "-");
}

// Three records add three rows and remove the template row, answering 3. With no records the
// template row stays with its placeholders. A missing table or template row answers 0 and changes
// nothing.
int TReport::FillTable(TXmlReport& page, xml::TNode table, const std::vector<std::vector<std::string>>& rows)
{
    if (!table) return 0;
    TXmlTable pattern(table);
    if (!pattern.tr) return 0;
    for (const auto& row : rows) page.InsertRow(pattern.root, pattern.tr, pattern.tr, row);
    if (!rows.empty()) pattern.tr.Remove();
    return static_cast<int>(rows.size());
}

void TReport::FillEngineer(TXmlReport& page, db::TDataset& qTP)
{
    // Dates go through LongDate, so a missing date, or one in 1900 or earlier, prints kBlankDate.
    const auto date = [&](const char* field) { return LongDate(FieldDate(qTP.FieldByName(field))); };
    const auto orDefault = [](const std::string& value, const std::string& def) { return value.empty() ? def : value; };
    Fill(page, "%cad_fio", Words({Text(qTP, "КИ_Фамилия"), Text(qTP, "КИ_Имя"), Text(qTP, "КИ_Отчество")}));
    Fill(page, "%cad_snils", Text(qTP, "КИ_СНИЛС"));
    Fill(page, "%cad_ogrnip", Text(qTP, "КИ_ОГРНИП"));
    Fill(page, "%cad_sro_no", Text(qTP, "КИ_СРО_Номер"));
    Fill(page, "%cad_sro_date", orDefault(date("КИ_СРО_Дата"), kBlankDate));
    Fill(page, "%cad_phone", Text(qTP, "КИ_Телефон"));
    Fill(page, "%cad_email", Text(qTP, "КИ_EMail"));
    Fill(page, "%cad_sro", Text(qTP, "КИ_СРО"));
    Fill(page, "%cad_org", JoinList({Text(qTP, "КИ_Организация"), Text(qTP, "КИ_Организация_Адрес")}));
    Fill(page, "%dog_type", orDefault(Text(qTP, "Тип_договора"), "Договор"));
    // orDefault substitutes only for empty text, so a contract without a number prints "б/н".
    Fill(page, "%dog_no", orDefault(Text(qTP, "Номер_договора"), "б/н"));
    Fill(page, "%dog_date", orDefault(date("Дата_договора"), kBlankDate));
}

void TReport::FillLines(TXmlReport& page, xml::TNode table, const std::string& text, const char* templateName)
{
    // The TError reaches Section, which shows it and cancels the rest of the build.
    if (!table) throw TError("В шаблоне \"" + std::string(templateName) + "\" нет таблицы заключения.");
    const TXmlTable rows(table);
    const xml::TNodeList paragraphs = rows.tr ? rows.tr.SelectNodes("w:tc[1]/w:p") : xml::TNodeList();
    if (paragraphs.empty()) throw TError("В шаблоне \"" + std::string(templateName) + "\" нет строки заключения.");
    const xml::TNode pattern = paragraphs.back();
    for (const std::string& line : TextLines(text)) {
        // Each line is a deep copy inserted before the pattern, so lines keep their order above
        // it. Only the copy's first w:t receives the line, and any other runs keep the template
        // text.
        xml::TNode copy = pattern.Parent().InsertBefore(page.Root()->ImportNode(pattern, true), pattern);
        if (xml::TNode t = copy.SelectSingleNode(".//w:t")) t.SetText(line);
    }
}

xml::TNode TReport::Table(TXmlReport& page, int n)
{
    const xml::TNodeList tables = page.Body.SelectNodes("w:tbl");
    // Numbering starts at 1 and counts only w:tbl children of the body. Out of range gives a null
    // node, which FillTable answers with 0 and FillLines refuses.
    return n >= 1 && n <= static_cast<int>(tables.size()) ? tables[static_cast<size_t>(n - 1)] : xml::TNode();
}

std::string TReport::Text(db::TDataset& q, const char* field) { return os::Trim(q.FieldByName(field).AsString()); }

std::string TReport::Lookup(db::TDatabase& db, const std::string& table, const std::string& field,
                            const std::string& keyField, const db::TValue& key) const
{
    // A null key answers empty without querying.
    if (key.IsNull()) return {};
    return os::Trim(LookupValue(db, table, field, keyField, key));
}

std::string TReport::DocumentText(const db::TValue& id) const
{
    if (id.IsNull()) return {};
    db::TDataset doc(con_, "Select * From Documents Where ID = :ID", {{"ID", id}});
    if (doc.IsEmpty()) return {};
    std::string name = Text(doc, "NameDoc");
    // An unnamed document takes its name from the reference list by Code_Document.
    if (name.empty()) name = Lookup(*conSpr_, "dAllDocuments", "Content", "ID", doc.FieldByName("Code_Document").Value());
    std::string text = os::Trim(name + " " + Text(doc, "Series"));
    // For example, name "Паспорт", series "4510", number "123456", date 01.02.2010 and issuer
    // "ОВД" give "Паспорт 4510 №123456 выдан 01.02.2010 ОВД". A missing row gives empty.
    if (const std::string number = Text(doc, "Number"); !number.empty()) text = os::Trim(text) + " №" + number;
    const std::string issued = os::Trim(ShortDate(FieldDate(doc.FieldByName("DateDoc"))) + " " + Text(doc, "IssueOrgan"));
    if (!issued.empty()) text += " выдан " + issued;
    return text;
}

std::string TReport::AddressText(const db::TValue& locationId) const
{
    if (locationId.IsNull()) return {};
    // The ID is passed as text and resolved against both the project and reference databases.
    return LocationText(con_, *conSpr_, locationId.AsString());
}

} // namespace vardel::tpdoc
