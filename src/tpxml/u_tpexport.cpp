/*
 * Runs one export of the technical plan: Run resets the per-export state, builds the package in a
 * hidden folder beside the chosen one, opens the project's datasets, writes and cleans the XML,
 * then validates, signs and zips it before moving the folder into place. Applied files pass
 * through a reserve, claim and write sequence: ReserveApplied fixes one case-folded name per
 * owner, ClaimApplied hands out its path once, and WriteApplied or CopyApplied writes it and lists
 * it for signing. Thrown errors are caught in Run and end the export, while failed checks only
 * clear CheckOK so the export carries on. The XML, field and date helpers at the end are shared by
 * the section writers.
 */
#include "tpxml/u_tpexport.h"

#include "common/u_comxml.h"
#include "common/u_log.h"
#include "common/u_maptables.h"
#include "common/u_messages.h"
#include "common/u_procs.h"
#include "common/u_signtool.h"
#include "common/u_text.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"
#include "tpxml/u_xml_general.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace vardel::tpxml {

namespace {

// A path that exists but is a file, or a directory that cannot be read, counts as neither empty
// nor missing, so the folder is refused.
bool FolderIsEmptyOrMissing(const fs::path& folder)
{
    std::error_code ec;
    if (!fs::exists(folder, ec)) return true;
    return fs::is_directory(folder, ec) && fs::is_empty(folder, ec);
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& data)
{
    // Passes the bytes as a character view over the vector's storage.
    os::WriteFileReplacing(fs::path(path), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

} // namespace

TTPExport::TTPExport(db::TDatabase& prj, db::TDatabase& ref, TMapInfo& mi, std::string appPath,
                     ui::TWindowHandle owner)
    : qTP(prj), qOks(prj), qDocs(prj), qDevs(prj), qGeos(prj), qCS(prj), qClients(prj), prj_(prj), ref_(ref),
      mi_(mi), appPath_(std::move(appPath)), owner_(owner)
{
}

void TTPExport::OpenData()
{
    qTP.Open("Select Top 1 * From TP");
    // Without a TP row nothing can be written: the throw reaches Run before the move, which then
    // reports "Пакет не создан.".
    if (qTP.IsEmpty()) throw TError("В базе технического плана нет записи о техническом плане (таблица TP).");
    TPType = static_cast<int>(qTP.FieldByName("Тип").AsInteger());
    TPAss = static_cast<int>(qTP.FieldByName("Вид_заявления").AsInteger());
    qDocs.Open("Select b.ID, b.Nn, IsAppendix, IsInputData, Document_ID, Scale, Date_Create, Date_Update, "
               "Code_Document, NameDoc, Series, Number, DateDoc, IssueOrgan, NumberReg, DateReg, "
               "Duration_Started, Duration_Stopped, Register, Desc, IssueOrgan_Code, AppliedFile_Type, "
               "AppliedFile_Name From Basic_Documents b Left Join Documents d On b.Document_ID = d.ID "
               "Order By b.Nn, b.ID");
    qDevs.Open("Select * From Средства_измерения");
    qGeos.Open("Select * From Геопункты Where Тип in (0, 1, 5)");
    qCS.Open("Select * From CoordSystems Order By ID");
    qClients.Open("Select * From Clients Order By Nn, ID");
    qOks.Open("Select * From OKS Order By Nn, ID");
}

bool TTPExport::Check(std::string_view value, const TSchemaRule& rule, std::string_view message)
{
    return CheckPattern(owner_, rule.Pattern, CheckOK, value, message);
}

void TTPExport::Fail(const std::string& message)
{
    CheckOK = false;
    Report(message);
}

void TTPExport::Report(const std::string& message)
{
    ShowMessage(owner_, message, kCaptionError);
}

void TTPExport::Log(const std::string& line)
{
    TryWriteLog(appPath_, kProgVardel, line);
}

void TTPExport::AddSignFile(const std::string& path)
{
    // listed_ keeps SignFiles free of duplicates and keeps the order in which files were first
    // added.
    if (listed_.insert(path).second) SignFiles.push_back(path);
}

namespace {

// The longest name given to a file of the package: room is left for the "_2" that sets a name
// apart and for the ".sig" of its signature.
constexpr const char* kPackageOwner = "пакета";

constexpr size_t kMaxAppliedNameBytes = os::kMaxFileNameBytes - 16;

// The case-folded key makes "Plan.PNG" and "plan.png" one name in reserved_ and written_.
std::string NameKey(const std::string& name) { return os::FoldCase(name); }

std::string Numbered(const std::string& name, int k)
{
    // Example: "plan.png" with k 3 gives "plan_3.png"; a name with no dot, or only a leading one
    // such as ".sig", gets the number at its end: ".sig_3".
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name + "_" + std::to_string(k);
    return name.substr(0, dot) + "_" + std::to_string(k) + name.substr(dot);
}

// `name` cut to `bytes` at a character boundary, its extension kept.
std::string Shortened(const std::string& name, size_t bytes)
{
    const auto dot = name.rfind('.');
    // An extension longer than 16 bytes, dot included, counts as part of the name and may be cut;
    // "report.pdf" cut to 8 bytes keeps ".pdf" and gives "repo.pdf".
    const std::string ext = dot == std::string::npos || name.size() - dot > 16 ? std::string() : name.substr(dot);
    return std::string(os::CutAtCharBoundary(name.substr(0, name.size() - ext.size()), bytes - ext.size())) + ext;
}

} // namespace

std::string TTPExport::ReserveApplied(const std::string& wanted, const std::string& owner, const std::string& what)
{
    std::string name = os::PortableFileName(wanted);
    // A name that nothing is left of once made portable ends the export.
    if (name.empty()) throw TError("Недопустимое имя файла пакета: " + InQuotes(wanted) + ".");
    if (name.size() > kMaxAppliedNameBytes) {
        name = Shortened(name, kMaxAppliedNameBytes);
        Notice("Имя файла " + what + " слишком длинное: в пакет файл записан как " + InQuotes(name) + ".");
    }
    // A candidate is taken when it is already this owner's, or when neither it nor its ".sig" is
    // held; otherwise the next number is tried. Example: with "scan.pdf" held by "document 1",
    // "document 2" gets "scan_2.pdf", and "document 1" asking again gets "scan.pdf" back.
    for (int k = 1;; ++k) {
        const std::string candidate = k == 1 ? name : Numbered(name, k);
        // a signature may be laid beside any file of the package
        const std::string key = NameKey(candidate);
        const auto file = reserved_.find(key);
        const auto sign = reserved_.find(key + ".sig");
        const bool mine = file != reserved_.end() && file->second == owner;
        if (mine || (file == reserved_.end() && sign == reserved_.end())) {
            // emplace leaves an existing entry as it is, so a name reserved again keeps its first
            // owner.
            reserved_.emplace(key, owner);
            reserved_.emplace(key + ".sig", owner);
            return candidate;
        }
    }
}

bool TTPExport::AppliedWritten(const std::string& name) const
{
    return written_.contains(NameKey(name));
}

std::string TTPExport::ClaimApplied(const std::string& name)
{
    const std::string key = NameKey(name);
    // The reserved check comes before the insert, so a refused unreserved name is not marked
    // written; the folder is made on every claim.
    if (!reserved_.contains(key))
        throw TError("Имя файла пакета " + InQuotes(name) + " не зарезервировано: файл не записан.");
    if (!written_.insert(key).second)
        throw TError("Файл пакета " + InQuotes(name) + " уже записан: второй файл под тем же именем не записывается.");
    std::error_code ec;
    fs::create_directories(fs::path(imgPath), ec);
    if (ec) throw TError("Не удалось создать папку \"" + Shown(imgPath) + "\": " + ec.message());
    return imgPath + name;
}

std::string TTPExport::WriteApplied(const std::string& name, const std::vector<std::uint8_t>& data)
{
    const std::string path = ClaimApplied(name);
    WriteBytes(path, data);
    AddSignFile(path);
    return path;
}

std::string TTPExport::CopyApplied(const std::string& name, const fs::path& source)
{
    const std::string path = ClaimApplied(name);
    os::CopyFileReplacing(source, fs::path(path));
    AddSignFile(path);
    return path;
}

void TTPExport::WriteBeside(const std::string& path, const std::vector<std::uint8_t>& data)
{
    WriteBytes(path, data);
}

bool TTPExport::Run(const TExportRequest& request)
{
    // Each run starts from empty lists and counters; DocGUID alone is kept, so a second run on the
    // same object reuses its GUID.
    CheckOK = true;
    SignFiles.clear();
    listed_.clear();
    DocIdx = 0;
    AppliedFileIdx = 0;
    PlanImages.clear();
    DocumentFiles.clear();
    reserved_.clear();
    written_.clear();
    cleaned_.clear();
    notices_.clear();
    packageFolder_.clear();
    if (DocGUID.empty()) DocGUID = NewGuid();
    Log("Начало создания xml-файла...");
    bool written = false;   // the package has its name: it ran to its end
    try {
        const fs::path folder = fs::path(request.Folder);
        if (!FolderIsEmptyOrMissing(folder))
            throw TError("Папка \"" + request.Folder +
                         "\" уже существует и не пуста.\r\nВыберите для пакета новую или пустую папку.");
        // A bare folder name has no parent path, so its parent is the working directory.
        const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
        std::error_code ec;
        if (!fs::is_directory(parent, ec))
            throw TError("Не удалось создать папку \"" + request.Folder + "\": " + SystemErrorText(ENOENT));
        // The package is built in a hidden folder beside its place and takes its name only when the
        // export has run to its end: a package cut short never looks finished.
        os::TTempFolder aside(parent, "vardel-package");
        packageFolder_ = (folder / "").string();
        // From here every file is written under the hidden folder; XmlPath and imgPath point into
        // it.
        XmlPath = (aside.Path() / "").string();
        // The reference prefix written into the XML ends in a backslash, while the path on disk
        // ends in a forward slash.
        TP_IMAGES_DIR = request.SeparateFolder ? kAppliedFilesDir : "";
        imgPath = XmlPath + (request.SeparateFolder ? "AppliedFiles/" : "");

        GetCfgBase(appPath_, Cfg);
        mi_.SetPaperUnits("cm");
        mi_.SetDistanceUnits("m");
        mi_.SetCoordSys("Table", std::string(kMapObjectPoints));

        OpenData();
        const std::string xmlFile = XmlPath + "GKUOKS_" + DocGUID + ".xml";
        if (!request.SeparateFolder) {
            // the applied files lie beside the package's own files then
            ReserveApplied("GKUOKS_" + DocGUID + ".xml", kPackageOwner, kPackageOwner);
            ReserveApplied("GKUOKS_" + DocGUID + ".zip", kPackageOwner, kPackageOwner);
        }
        WriteDocument(xmlFile);
        Finish(request, xmlFile);
        aside.MoveTo(folder);
        written = true;
        // The paths are rewritten to the final folder after the move; Shown compares against
        // XmlPath, so XmlPath has to be replaced last.
        for (auto& file : SignFiles) file = Shown(file);
        imgPath = Shown(imgPath);
        XmlPath = packageFolder_;
    } catch (const std::exception& e) {
        // Any exception, TError or not, makes the export one with errors; written stays false when
        // it came before the move.
        CheckOK = false;
        ShowMessage(owner_, e.what(), kCaptionError);
    }
    // Each notice goes on its own line, and one more line break sets the whole list apart from the
    // closing sentence.
    std::string notices;
    for (const auto& notice : notices_) notices += "\r\n" + notice;
    if (!notices.empty()) notices.insert(0, "\r\n");
    if (CheckOK)
        ShowMessage(owner_, "Экспорт завершен." + notices, kCaptionInfo);
    else
        ShowMessage(owner_,
                    "Экспорт выполнен с ошибками.\r\n" +
                        (written ? "Пакет записан в папку \"" + request.Folder + "\", но не прошел проверку."
                                 : std::string("Пакет не создан.")) +
                        notices,
                    kCaptionError);
    Log("Конец создания xml-файла.");
    return CheckOK;
}

std::string TTPExport::Shown(const std::string& path) const
{
    // Example: with XmlPath "/p/.tmp/" and packageFolder_ "/p/pkg/", "/p/.tmp/a.png" becomes
    // "/p/pkg/a.png"; any other path is answered unchanged.
    if (!packageFolder_.empty() && path.rfind(XmlPath, 0) == 0) return packageFolder_ + path.substr(XmlPath.size());
    return path;
}

void TTPExport::WriteDocument(const std::string& xmlFile)
{
    xml::TDocument doc;
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TP/>";
    if (!doc.LoadXml(text)) throw TError("Не удалось создать XML-документ.");
    xml::TNode root = doc.Root();
    root.SetAttribute("GUID", DocGUID);
    root.SetAttribute("Version", kTPVersion);
    root.SetAttribute("NameSoftware", kNameSoftware);
    root.SetAttribute("VersionSoftware", kVersionSoftware);
    {
        // The package is written from one state of the project database: a change saved by
        // another connection meanwhile does not end up in half of it. The export only reads.
        std::optional<db::TTransaction> snapshot;
        // A transaction is opened only when none is active; the optional lives only to the end of
        // this block, before the texts are cleaned.
        if (!prj_.InTransaction()) snapshot.emplace(prj_);
        WriteTopLevel(*this, root);
    }
    // Cleaning runs over the finished tree, so the texts of every section writer are covered, and
    // it runs before the save.
    CleanTexts(root, root.Name());
    doc.Save(fs::path(xmlFile));
}

void TTPExport::CleanTexts(xml::TNode element, const std::string& path)
{
    // Paths are built like "TP/Element/@Name", so each attribute and each element's text counts as
    // a field of its own.
    for (xml::TNode attribute : element.Attributes()) CleanText(attribute, path + "/@" + attribute.Name());
    for (xml::TNode child : element.Children()) {
        if (child.Kind() == xml::TNodeKind::nkElement)
            CleanTexts(child, path + "/" + child.Name());
        else if (child.Kind() == xml::TNodeKind::nkText)
            CleanText(child, path);
    }
}

void TTPExport::CleanText(xml::TNode node, const std::string& path)
{
    const auto fit = xml::XmlCharsOnly(node.Text());
    // When XmlCharsOnly answers no value the node is left as it is.
    if (!fit) return;
    node.SetText(*fit);
    // cleaned_ keeps the notice to one per path, however many nodes share that path.
    if (cleaned_.insert(path).second)
        Notice("Поле " + path + ": из текста " + InQuotes(os::CutAtCharBoundary(*fit, 120)) +
               " убраны управляющие знаки, которые XML не допускает (перевод строки заменен пробелом).");
}

bool TTPExport::ValidatePackage(const std::string& xmlFile)
{
    const std::string schema = (fs::path(appPath_) / kTPSchema).string();
    std::error_code ec;
    // A missing schema or a failing validator counts as an invalid package; of the schema errors
    // only the first is shown and logged.
    if (!fs::exists(fs::path(schema), ec)) {
        Report("Не найдена схема проверки XML-файла:\r\n" + schema);
        Log("Не найдена схема проверки XML-файла: " + schema);
        return false;
    }
    std::vector<std::string> reasons;
    try {
        reasons = SchemaErrors(xmlFile, schema, "");
    } catch (const TError& e) {
        Report(e.what());
        Log(e.what());
        return false;
    }
    if (reasons.empty()) return true;
    ShowMessage(owner_, "Ошибка XML-файла:\r\n" + Shown(xmlFile) + "\r\n\r\n" + reasons.front(), kCaptionError);
    Log("Ошибка XML-файла: " + Shown(xmlFile) + ": " + reasons.front());
    return false;
}

void TTPExport::Finish(const TExportRequest& request, const std::string& xmlFile)
{
    // Validation runs only while no check has failed, so an earlier error is not followed by a
    // validator message.
    if (CheckOK) CheckOK = ValidatePackage(xmlFile);
    if (request.Sign) {
        // The XML is added last, after every applied file, and signing runs even when validation
        // failed.
        AddSignFile(xmlFile);
        const TSignToolResult result = RunSignTool(appPath_, SignFiles);
        std::string missing;
        std::error_code ec;
        // A file counts as signed only when its ".sig" exists once the tool has run.
        for (const auto& file : SignFiles)
            if (!fs::exists(fs::path(file + ".sig"), ec)) missing += "\r\n" + Shown(file);
        // A tool that could not run or finish has been reported by the launcher.
        if (result.Started && !result.TimedOut && (!result.Succeeded() || !missing.empty()))
            Report("Не все файлы пакета подписаны." + (missing.empty() ? std::string() : "\r\nБез подписи:" + missing));
        // Missing signatures clear CheckOK even when the launcher, not this method, has reported
        // the tool's failure.
        if (!result.Succeeded() || !missing.empty()) CheckOK = false;
    }
    if (request.Zip) {
        // The archive is made from the hidden folder, before Run moves that folder into place.
        if (!ZipFolder(XmlPath, "GKUOKS_" + DocGUID, true)) {
            ShowMessage(owner_, "Zip-архив не создан.", kCaptionInfo);
            CheckOK = false;
        }
    }
}

// --- helpers ---------------------------------------------------------------------------------------

xml::TNode AddNode(xml::TNode parent, std::string_view name)
{
    // The element is created in the parent's own document before it is appended.
    xml::TNode node = parent.Document().CreateElement(name);
    return parent.AppendChild(node);
}

xml::TNode AddText(xml::TNode parent, std::string_view name, std::string_view text)
{
    xml::TNode node = AddNode(parent, name);
    node.SetText(text);
    return node;
}

std::string Clean(std::string_view text)
{
    return NormalizeBlanks(text);
}

std::string Trimmed(const db::TField& field)
{
    return std::string(os::Trim(field.AsString()));
}

std::string FieldText(db::TDataset& ds, std::string_view name)
{
    const db::TField* field = ds.FindField(name);
    return field ? Trimmed(*field) : std::string();
}

std::string Cleaned(const db::TField& field)
{
    return Clean(field.AsString());
}

std::string IsoDate(const std::optional<std::chrono::year_month_day>& date)
{
    if (!date) return {};
    // Months and days are zero-padded to two digits, the year to four.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(date->year()),
                  static_cast<unsigned>(date->month()), static_cast<unsigned>(date->day()));
    return buffer;
}

std::string IsoDate(const db::TField& field)
{
    return IsoDate(FieldDate(field));
}

bool DateGiven(const std::optional<std::chrono::year_month_day>& date)
{
    // A year of 1900 itself counts as not given: the test is strictly greater.
    return date && static_cast<int>(date->year()) > 1900;
}

std::string InQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string FileKind(std::string_view type)
{
    // The type is compared trimmed and without regard to case, so " zip" gives "02".
    return os::SameText(os::Trim(type), "ZIP") ? "02" : "01";
}

} // namespace vardel::tpxml
