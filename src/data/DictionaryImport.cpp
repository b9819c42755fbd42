/*
 * Brings the code lists of the reference database in line with the published dictionary schemas.
 * ImportDictionaries gathers the d*.xsd files in name order and reads each with
 * ReadDictionarySchema. TargetTables then picks the tables each schema may fill, guided by the
 * dictionaries.txt listing that ListedTables parses once per run. FillTable adds, renames and
 * deletes rows until each table holds exactly the schema's codes. Every file runs inside one
 * transaction that is committed after the last file, so a thrown TError leaves the tables as they
 * were. Each file gets its own TDictionaryImport with its counts or the reason it was skipped.
 */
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

// Bound to the prefix "xs" that the XPath queries in ReadDictionarySchema use.
constexpr const char* kXsdNamespace = "http://www.w3.org/2001/XMLSchema";

// "dRegionsRF_v03" -> {"dRegionsRF", "03"}.
std::pair<std::string, std::string> SplitVersion(const std::string& stem)
{
    // The last "_v" counts, so "a_vb_v02" -> {"a_vb", "02"}. A suffix that is empty or not all
    // digits keeps the whole stem: "dWalls_vA" -> {"dWalls_vA", ""}.
    const size_t at = stem.rfind("_v");
    if (at == std::string::npos || at + 2 >= stem.size()) return {stem, {}};
    const std::string digits = stem.substr(at + 2);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return {stem, {}};
    return {stem.substr(0, at), digits};
}

// Table names reach statement texts: only letters, digits and "_" pass.
bool IsPlainName(const std::string& name)
{
    // Casting to unsigned char keeps isalnum defined for bytes of 0x80 and up. Those bytes pass,
    // so UTF-8 names such as "Категории_земель" are accepted, while blanks, quotes, brackets and
    // commas reject the name.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c >= 0x80;
    });
}

// A reference table a schema fills, with the columns of the code and of its name.
struct TListedTable {
    std::string Table;
    // These defaults hold when dictionaries.txt names a bare table without a column list.
    std::string Key = "ID";
    std::string Name = "Content";
};

// What dictionaries.txt says of one schema name.
struct TListing {
    std::string Version;   // the one version that fills the tables; "" for any
    std::vector<TListedTable> Tables;
};

// "Категории_земель(Код,Наименование)" -> the table and its columns; "dWalls" -> the table with
// ID and Content. Only plain names pass: they reach statement texts.
TListedTable ParseListedTable(const std::string& word)
{
    TListedTable listed;
    const size_t open = word.find('(');
    listed.Table = word.substr(0, open);
    if (open != std::string::npos) {
        const size_t comma = word.find(',', open);
        if (comma == std::string::npos || word.back() != ')')
            throw TError("Неверная строка справочника \"" + word +
                         "\" в dictionaries.txt: ожидается ТАБЛИЦА(КОД,ИМЯ).");
        // For "T(K,N)": open=1 and comma=3, so Key = substr(2,1) = "K" and Name = substr(4,1) =
        // "N". Only the first comma splits, so "T(A,B,C)" gives the Name "B,C", which the check
        // below rejects.
        listed.Key = word.substr(open + 1, comma - open - 1);
        listed.Name = word.substr(comma + 1, word.size() - comma - 2);
    }
    // The default column names are checked as well.
    for (const std::string* name : {&listed.Table, &listed.Key, &listed.Name})
        if (!IsPlainName(*name))
            throw TError("Неверное имя \"" + *name + "\" в строке справочника \"" + word + "\" в dictionaries.txt.");
    return listed;
}

// What dictionaries.txt says, by schema name without version.
std::map<std::string, TListing> ListedTables()
{
    std::map<std::string, TListing> listed;
    std::istringstream lines {std::string(ResourceText("dictionaries.txt"))};
    std::string line;
    while (std::getline(lines, line)) {
        // Only a '#' in the first column marks a comment line.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, table;
        // A line of blanks alone yields no word and is skipped.
        if (!(words >> name)) continue;
        const auto [stem, version] = SplitVersion(name);
        // A schema named on two lines merges them: the later line's version wins and the tables
        // are appended. A line with a name and no tables still creates an entry, and that entry
        // stops the schema from filling a table by its name.
        TListing& listing = listed[stem];
        listing.Version = version;
        while (words >> table) listing.Tables.push_back(ParseListedTable(table));
    }
    return listed;
}

bool HasColumn(const std::vector<db::TColumnInfo>& columns, const std::string& name)
{
    return std::any_of(columns.begin(), columns.end(), [&](const auto& c) { return os::SameText(c.Name, name); });
}

// A code list the import may fill: its key stored as text and a column for the name.
bool IsCodeList(db::TDatabase& db, const TListedTable& list)
{
    // A missing table is reported as not a code list rather than as an error.
    if (!db.TableExists(list.Table)) return false;
    const auto columns = db.TableColumns(list.Table);
    const auto key =
        std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return os::SameText(c.Name, list.Key); });
    // The key type only has to begin with TEXT, ignoring case, so "Text(12)" passes and "INTEGER"
    // does not.
    return key != columns.end() && os::UpperCase(key->Type).rfind("TEXT", 0) == 0 && HasColumn(columns, list.Name);
}

// The tables a schema fills; when there are none, `skipped` says why.
std::vector<TListedTable> TargetTables(db::TDatabase& db, const TDictionary& dictionary,
                                       const std::map<std::string, TListing>& listed, std::string& skipped)
{
    std::vector<TListedTable> candidates;
    const auto found = listed.find(dictionary.Name);
    if (found != listed.end()) {
        // The lists the technical plan is checked against follow the version of its schema set: a
        // schema of another set (a plan of territory, a survey act) must not replace them.
        const std::string& version = found->second.Version;
        // A listing "dFoo_v03" skips a schema dFoo_v04, while a listing without a version accepts
        // any version.
        if (!version.empty() && version != dictionary.Version) {
            skipped = "справочник базы ведется по версии " + version;
            return {};
        }
        candidates = found->second.Tables;
    } else {
        // An unlisted schema dNetworkPoints with version "02" tries "dNetworkPoints_02" first and
        // then "dNetworkPoints".
        if (!dictionary.Version.empty()) candidates.push_back({dictionary.Name + "_" + dictionary.Version});
        candidates.push_back({dictionary.Name});
    }
    std::vector<TListedTable> tables;
    for (const TListedTable& table : candidates) {
        // Listed tables that are missing or have the wrong shape are dropped without an error; the
        // others are all filled.
        if (!IsPlainName(table.Table) || !IsCodeList(db, table)) continue;
        tables.push_back(table);
        if (found == listed.end()) break; // by name: the first that exists
    }
    // Also set when every listed table was dropped. Skipped stays untouched when any table
    // remains.
    if (tables.empty()) skipped = "справочника в базе нет";
    return tables;
}

// Group code of a 12-digit document kind: two digits of the group and two of the kind.
std::string GroupCode(const std::string& id)
{
    // The characters at positions 4–5 and 7–8 are joined: "abcdefghijkl" -> "efhi". An id of any
    // other length gets "".
    if (id.size() != 12) return {};
    return id.substr(4, 2) + id.substr(7, 2);
}

std::vector<std::string> ExistingCodes(db::TDatabase& db, const TListedTable& list)
{
    std::vector<std::string> codes;
    // Key and Table have passed IsPlainName, so concatenating them keeps the text a plain
    // identifier.
    db::TDataset rows(db, "Select " + list.Key + " From " + list.Table);
    for (rows.First(); !rows.Eof(); rows.Next()) codes.push_back(rows.Field(0).AsString());
    return codes;
}

void FillTable(db::TDatabase& db, const TListedTable& list, const TDictionary& dictionary, TDictionaryImport& result)
{
    const std::string& table = list.Table;
    const bool withGroup = HasColumn(db.TableColumns(table), "Grp");
    // Codes compare as the table compares them: without regard to case.
    std::map<std::string, std::string> known;
    // known maps each folded code to the spelling stored in the table; that spelling is used again
    // for the deletes below.
    for (const std::string& code : ExistingCodes(db, list)) known.emplace(os::FoldCase(code), code);

    std::set<std::string> listed;
    for (const auto& [code, text] : dictionary.Items) {
        const std::string folded = os::FoldCase(code);
        // A code the schema repeats, even in a different case, keeps the text of its first
        // occurrence.
        if (!listed.insert(folded).second) continue; // a repeated value: the first one stands
        if (known.count(folded)) {
            // The update touches only rows whose name is null or differs, so Changed counts real
            // changes from the affected-row count.
            result.Changed += static_cast<size_t>(
                db.Execute("Update " + table + " Set " + list.Name + " = :Content Where " + list.Key + " = :ID and (" +
                               list.Name + " Is Null or " + list.Name + " <> :Content)",
                           {{"Content", text}, {"ID", code}}));
        } else if (withGroup) {
            // New rows take the code in the schema's spelling; Grp is derived from it with
            // GroupCode.
            db.Execute("Insert Into " + table + " (" + list.Key + ", " + list.Name +
                           ", Grp) Values (:ID, :Content, :Grp)",
                       {{"ID", code}, {"Content", text}, {"Grp", GroupCode(code)}});
            ++result.Added;
        } else {
            db.Execute("Insert Into " + table + " (" + list.Key + ", " + list.Name + ") Values (:ID, :Content)",
                       {{"ID", code}, {"Content", text}});
            ++result.Added;
        }
    }
    // The codes in the table that the schema does not hold are deleted. Removed counts the rows
    // the delete affected.
    for (const auto& [folded, code] : known) {
        if (listed.count(folded)) continue;
        result.Removed +=
            static_cast<size_t>(db.Execute("Delete From " + table + " Where " + list.Key + " = :ID", {{"ID", code}}));
    }
}

} // namespace

// The stem gives the name and version: "dRegionsRF_v03.xsd" -> {"dRegionsRF", "03"}. Only
// enumerations under a top-level simpleType's restriction are read.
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
        // An enumeration without a value attribute is skipped; one without documentation keeps an
        // empty text.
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
    // Only the folder itself is listed; subfolders are not entered.
    for (const fs::directory_entry& entry : fs::directory_iterator(schemasDir, error)) {
        const std::string name = entry.path().filename().string();
        // The filter is case-sensitive on the leading 'd' and case-insensitive on the extension,
        // so "dX.XSD" passes. A name must be longer than five characters.
        if (entry.is_regular_file() && name.size() > 5 && name[0] == 'd' &&
            os::LowerCase(entry.path().extension().string()) == ".xsd")
            files.push_back(entry.path());
    }
    // A folder that cannot be opened leaves error set and the loop empty; that case is reported
    // here.
    if (error) throw TError("Не удалось прочитать папку схем \"" + schemasDir.string() + "\": " + error.message());
    if (files.empty())
        throw TError("В папке \"" + schemasDir.string() + "\" нет схем справочников (файлов d*.xsd).");
    // Sorting makes the processing and result order independent of the order the directory returns
    // its entries.
    std::sort(files.begin(), files.end());

    // The listing is parsed before the transaction starts, so a malformed dictionaries.txt fails
    // before any change.
    const auto listed = ListedTables();
    std::vector<TDictionaryImport> results;
    db::TTransaction transaction(db);
    for (const fs::path& file : files) {
        // A schema that cannot be read throws out of the loop, and the uncommitted transaction
        // abandons the whole import.
        const TDictionary dictionary = ReadDictionarySchema(file);
        TDictionaryImport result;
        result.File = file.filename().string();
        // Values counts repeated codes as well.
        result.Values = dictionary.Items.size();
        // An empty schema must not reach FillTable, which would delete every row of its tables.
        if (dictionary.Items.empty()) {
            result.Skipped = "в схеме нет значений";
        } else {
            for (const TListedTable& table : TargetTables(db, dictionary, listed, result.Skipped)) {
                result.Tables.push_back(table.Table);
                FillTable(db, table, dictionary, result);
            }
        }
        results.push_back(std::move(result));
    }
    transaction.Commit();
    return results;
}

} // namespace vardel::data
