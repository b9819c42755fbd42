#include "data/DictionaryImport.h"

#include "data/Resources.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/xml/Document.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <tuple>

namespace vardel::data {

namespace fs = std::filesystem;

namespace {

constexpr const char* kXsdNamespace = "http://www.w3.org/2001/XMLSchema";

// "dRegionsRF_v03" -> {"dRegionsRF", "03"}.
std::pair<std::string, std::string> SplitVersion(const std::string& stem)
{
    const size_t at = stem.rfind("_v");
    if (at == std::string::npos || at + 2 >= stem.size()) return {stem, {}};
    const std::string digits = stem.substr(at + 2);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return {stem, {}};
    return {stem.substr(0, at), digits};
}

// Table names reach statement texts: only letters, digits and "_" pass.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c >= 0x80;
    });
}

// The tables dictionaries.txt names for each schema name.
std::map<std::string, std::vector<std::string>> ListedTables()
{
    std::map<std::string, std::vector<std::string>> listed;
    std::istringstream lines {std::string(ResourceText("dictionaries.txt"))};
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, table;
        if (!(words >> name)) continue;
        while (words >> table) listed[name].push_back(table);
    }
    return listed;
}

bool HasColumn(const std::vector<db::TColumnInfo>& columns, const char* name)
{
    return std::any_of(columns.begin(), columns.end(), [&](const auto& c) { return os::SameText(c.Name, name); });
}

// A code list the import may fill: a key "ID" stored as text and a "Content" column.
bool IsCodeList(db::TDatabase& db, const std::string& table)
{
    if (!IsPlainName(table) || !db.TableExists(table)) return false;
    const auto columns = db.TableColumns(table);
    const auto id =
        std::find_if(columns.begin(), columns.end(), [](const auto& c) { return os::SameText(c.Name, "ID"); });
    return id != columns.end() && os::UpperCase(id->Type).rfind("TEXT", 0) == 0 && HasColumn(columns, "Content");
}

std::vector<std::string> TargetTables(db::TDatabase& db, const TDictionary& dictionary,
                                      const std::map<std::string, std::vector<std::string>>& listed)
{
    std::vector<std::string> candidates;
    const auto found = listed.find(dictionary.Name);
    if (found != listed.end()) {
        candidates = found->second;
    } else {
        if (!dictionary.Version.empty()) candidates.push_back(dictionary.Name + "_" + dictionary.Version);
        candidates.push_back(dictionary.Name);
    }
    std::vector<std::string> tables;
    for (const std::string& table : candidates) {
        if (!IsCodeList(db, table)) continue;
        tables.push_back(table);
        if (found == listed.end()) break; // by name: the first that exists
    }
    return tables;
}

// Group code of a 12-digit document kind: two digits of the group and two of the kind.
std::string GroupCode(const std::string& id)
{
    if (id.size() != 12) return {};
    return id.substr(4, 2) + id.substr(7, 2);
}

std::vector<std::string> ExistingCodes(db::TDatabase& db, const std::string& table)
{
    std::vector<std::string> codes;
    db::TDataset rows(db, "Select ID From " + table);
    for (rows.First(); !rows.Eof(); rows.Next()) codes.push_back(rows.Field(0).AsString());
    return codes;
}

void FillTable(db::TDatabase& db, const std::string& table, const TDictionary& dictionary, TDictionaryImport& result)
{
    const bool withGroup = HasColumn(db.TableColumns(table), "Grp");
    // Codes compare as the table compares them: without regard to case.
    std::map<std::string, std::string> known;
    for (const std::string& code : ExistingCodes(db, table)) known.emplace(os::FoldCase(code), code);

    std::set<std::string> listed;
    for (const auto& [code, text] : dictionary.Items) {
        const std::string folded = os::FoldCase(code);
        if (!listed.insert(folded).second) continue; // a repeated value: the first one stands
        if (known.count(folded)) {
            result.Changed += static_cast<size_t>(
                db.Execute("Update " + table +
                               " Set Content = :Content Where ID = :ID and (Content Is Null or Content <> :Content)",
                           {{"Content", text}, {"ID", code}}));
        } else if (withGroup) {
            db.Execute("Insert Into " + table + " (ID, Content, Grp) Values (:ID, :Content, :Grp)",
                       {{"ID", code}, {"Content", text}, {"Grp", GroupCode(code)}});
            ++result.Added;
        } else {
            db.Execute("Insert Into " + table + " (ID, Content) Values (:ID, :Content)",
                       {{"ID", code}, {"Content", text}});
            ++result.Added;
        }
    }
    for (const auto& [folded, code] : known) {
        if (listed.count(folded)) continue;
        result.Removed += static_cast<size_t>(db.Execute("Delete From " + table + " Where ID = :ID", {{"ID", code}}));
    }
}

} // namespace

TDictionary ReadDictionarySchema(const fs::path& file)
{
    xml::TDocument document;
    xml::TXmlErrors errors;
    if (!document.Load(file, &errors)) {
        std::string message = "Файл справочника \"" + file.string() + "\" не прочитан";
        if (!errors.empty()) message += ": " + errors.front().Message;
        throw TError(message + ".");
    }
    document.RegisterNamespace("xs", kXsdNamespace);
    TDictionary dictionary;
    std::tie(dictionary.Name, dictionary.Version) = SplitVersion(file.stem().string());
    for (const xml::TNode& item : document.SelectNodes("/xs:schema/xs:simpleType/xs:restriction/xs:enumeration")) {
        const auto value = item.Attribute("value");
        if (!value) continue;
        const xml::TNode text = item.SelectSingleNode("xs:annotation/xs:documentation");
        dictionary.Items.emplace_back(*value, text ? os::Trim(text.Text()) : std::string());
    }
    return dictionary;
}

std::vector<TDictionaryImport> ImportDictionaries(db::TDatabase& db, const fs::path& schemasDir)
{
    std::error_code error;
    if (!fs::is_directory(schemasDir, error))
        throw TError("Папка схем \"" + schemasDir.string() + "\" не найдена.");
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(schemasDir, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() > 5 && name[0] == 'd' &&
            os::LowerCase(entry.path().extension().string()) == ".xsd")
            files.push_back(entry.path());
    }
    if (error) throw TError("Не удалось прочитать папку схем \"" + schemasDir.string() + "\": " + error.message());
    if (files.empty())
        throw TError("В папке \"" + schemasDir.string() + "\" нет схем справочников (файлов d*.xsd).");
    std::sort(files.begin(), files.end());

    const auto listed = ListedTables();
    std::vector<TDictionaryImport> results;
    db::TTransaction transaction(db);
    for (const fs::path& file : files) {
        const TDictionary dictionary = ReadDictionarySchema(file);
        TDictionaryImport result;
        result.File = file.filename().string();
        result.Values = dictionary.Items.size();
        if (!dictionary.Items.empty()) result.Tables = TargetTables(db, dictionary, listed);
        for (const std::string& table : result.Tables) FillTable(db, table, dictionary, result);
        results.push_back(std::move(result));
    }
    transaction.Commit();
    return results;
}

} // namespace vardel::data
