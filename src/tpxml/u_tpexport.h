#pragma once

#include "common/u_rowtexts.h"
#include "common/u_config.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/ui/UiServices.h"
#include "platform/xml/Document.h"
#include "tpxml/u_schemarules.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::tpxml {

inline constexpr const char* kTPVersion = "07";
inline constexpr const char* kNameSoftware = "Тармос: Технический план";
inline constexpr const char* kVersionSoftware = "1.xx";
// The schema of the package, relative to the application folder.
inline constexpr const char* kTPSchema = "Схемы/TP_v07/TP_v07.xsd";
// Prefix of applied files when they go into a folder of their own; also the prefix of every
// file reference written into the XML (the authority reads it as a Windows path).
inline constexpr const char* kAppliedFilesDir = "AppliedFiles\\";

// What the user chose for one export.
struct TExportRequest {
    std::string Folder;           // the package folder: new, or existing and empty
    bool SeparateFolder = false;  // applied files under AppliedFiles\ (check box cbFolder)
    bool Sign = false;            // sign every file with the signing tool (cbSign)
    bool Zip = false;             // pack the folder into GKUOKS_<GUID>.zip (cbZip)
};

// An image cut from a plan's map window into the package.
struct TPlanImage {
    std::string Name;   // file name in the package
    long Scale = 0;     // scale denominator
};

// The state of one export of the technical plan and the services every section writer shares:
// the project's datasets, the check that clears CheckOK, the log, and the files of the package.
class TTPExport {
public:
    // `prj` and `ref` are open; `mi` reaches the project's map tables.
    TTPExport(db::TDatabase& prj, db::TDatabase& ref, TMapInfo& mi, std::string appPath,
              ui::TWindowHandle owner = 0);
    TTPExport(const TTPExport&) = delete;
    TTPExport& operator=(const TTPExport&) = delete;

    // Runs the whole export into `request.Folder`; answers CheckOK at its end ("Экспорт завершен."
    // when true, else "Экспорт выполнен с ошибками." has been shown). Never throws: a failure is
    // shown and makes the export one with errors.
    bool Run(const TExportRequest& request);

    db::TDatabase& Prj() { return prj_; }
    db::TDatabase& Ref() { return ref_; }
    TMapInfo& MI() { return mi_; }
    const std::string& AppPath() const { return appPath_; }
    ui::TWindowHandle Owner() const { return owner_; }

    // The project's datasets (opened by OpenData, which Run calls).
    db::TDataset qTP, qOks, qDocs, qDevs, qGeos, qCS, qClients;
    void OpenData();
    // Writes the package's XML file from the opened datasets (the middle of Run).
    void WriteDocument(const std::string& xmlFile);

    std::string DocGUID;
    int TPType = 0;         // TP.Тип
    int TPAss = 0;          // TP.Вид_заявления
    std::string XmlPath;    // the folder the package is built in (beside its place until it is whole), with a trailing separator
    std::string TP_IMAGES_DIR;
    std::string imgPath;    // where applied files go (XmlPath + the images folder)
    std::vector<std::string> SignFiles;
    int DocIdx = 0;
    int AppliedFileIdx = 0;
    bool CheckOK = true;
    TCfgBase Cfg {};   // the configuration (image resolution, legend size)
    // The plans whose images this export has cut, by Plans.ID.
    std::map<std::int64_t, std::vector<TPlanImage>> PlanImages;
    // The names of the document images the package holds, by Documents.ID: a document referred to
    // again (by the next type element, or as an appendix) refers to the same file.
    std::map<std::int64_t, std::string> DocumentFiles;

    // Shared checks. Check: when `value` does not meet `rule`, CheckOK is cleared and `message`
    // (when not empty) is shown with the value in place of "%s"; answers whether it met it.
    // Fail: shows `message` and clears CheckOK. Report: shows `message` only.
    bool Check(std::string_view value, const TSchemaRule& rule, std::string_view message);
    void Fail(const std::string& message);
    void Report(const std::string& message);
    // A notice for the closing report (what the export did on its own, a picture converted).
    void Notice(const std::string& text) { notices_.push_back(text); }
    void Log(const std::string& line);

    // Every file of the package has a name of its own, whoever asks first. ReserveApplied answers the
    // name for the content `owner` names ("document 12"): `wanted` made portable when it is free or
    // already that owner's, else the first free "name_2.ext", "name_3.ext"... (names that differ
    // only in case are one name; the ".sig" beside each is reserved with it). A name too long for
    // the file system is shortened, with a notice naming `what` ("документа \"Паспорт\"").
    std::string ReserveApplied(const std::string& wanted, const std::string& owner, const std::string& what);
    // Whether the reserved file `name` has been written.
    bool AppliedWritten(const std::string& name) const;
    // The path to write the reserved file `name` to, once (the folder is made when missing); a name
    // not reserved or written before is refused. Throws TError.
    std::string ClaimApplied(const std::string& name);
    // Writes `data` as the reserved file `name`, lists it for signing once, and answers its path.
    std::string WriteApplied(const std::string& name, const std::vector<std::uint8_t>& data);
    // The same for a copy of the file `source`.
    std::string CopyApplied(const std::string& name, const std::filesystem::path& source);
    // Writes a file beside an applied one that is not to be signed itself (its signature).
    void WriteBeside(const std::string& path, const std::vector<std::uint8_t>& data);
    // The reference written into a Name attribute for the applied file `name`.
    std::string AppliedRef(const std::string& name) const { return TP_IMAGES_DIR + name; }
    void AddSignFile(const std::string& path);

private:
    void Finish(const TExportRequest& request, const std::string& xmlFile);
    // XML 1.0 cannot carry every character a field may hold (a vertical tab pasted from a word
    // processor): the texts and attributes of `element` and below are cleaned, each field (by its
    // path) told once in the closing report.
    void CleanTexts(xml::TNode element, const std::string& path);
    void CleanText(xml::TNode node, const std::string& path);
    // A path of the package being built as the engineer will find it: in the package's own folder.
    std::string Shown(const std::string& path) const;
    bool ValidatePackage(const std::string& xmlFile);

    db::TDatabase& prj_;
    db::TDatabase& ref_;
    TMapInfo& mi_;
    std::string appPath_;
    ui::TWindowHandle owner_;
    std::string packageFolder_;   // the package's own folder, with a trailing separator
    std::set<std::string> listed_;
    std::map<std::string, std::string> reserved_;   // package file names (case folded) and their owners
    std::set<std::string> written_;
    std::set<std::string> cleaned_;   // the fields whose text has been cleaned
    std::vector<std::string> notices_;
};

// --- helpers shared by the section writers -------------------------------------------------------

// A new element `name` as the last child of `parent`.
xml::TNode AddNode(xml::TNode parent, std::string_view name);
// A new element `name` holding `text`.
xml::TNode AddText(xml::TNode parent, std::string_view name, std::string_view text);

// The text cleaning of the export: trim, en dash to "-", runs of blanks and control characters
// shrunk to their first character.
std::string Clean(std::string_view text);
std::string Trimmed(const db::TField& field);
// The trimmed text of the field `name` of the current row; "" when the dataset has no such field
// (a column that an older project database lacks).
std::string FieldText(db::TDataset& ds, std::string_view name);
std::string Cleaned(const db::TField& field);

// "yyyy-mm-dd", or "" for no date.
std::string IsoDate(const std::optional<std::chrono::year_month_day>& date);
std::string IsoDate(const db::TField& field);
// An empty date or one of the year 1900 or before counts as not given.
bool DateGiven(const std::optional<std::chrono::year_month_day>& date);

// `text` between double quotes, for messages.
std::string InQuotes(std::string_view text);
// "02" for an archive type, else "01".
std::string FileKind(std::string_view type);

} // namespace vardel::tpxml
