#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vardel::db {
class TDatabase;
}

namespace vardel::data {

// A code list of the registration authority as its published schema (d*.xsd) gives it.
struct TDictionary {
    std::string Name;      // the file name without version and extension: "dRegionsRF"
    std::string Version;   // "03" for dRegionsRF_v03.xsd, "" when the name has none
    std::vector<std::pair<std::string, std::string>> Items; // value and its documentation text
};

// Reads the enumeration of a dictionary schema: each xs:enumeration value with the text of its
// xs:documentation, in the file's order. Throws TError when the file cannot be read or parsed.
TDictionary ReadDictionarySchema(const std::filesystem::path& file);

// What the import did with one schema file.
struct TDictionaryImport {
    std::string File;                 // file name
    std::vector<std::string> Tables;  // the reference tables it filled (empty: skipped)
    std::string Skipped;              // why it filled none: "справочника в базе нет", ...
    std::size_t Values = 0;
    std::size_t Added = 0, Changed = 0, Removed = 0; // summed over the tables
};

// Fills the code lists of the reference database `db` from every d*.xsd file directly in
// `schemasDir`, so that each list holds exactly the schema's values: new codes are added, the
// names of known codes follow the schema (the other columns of their rows are kept), codes the
// schema no longer has are removed. A schema fills the tables that dictionaries.txt names for
// it (with the columns of the code and the name it gives, ID and Content otherwise), otherwise
// the table named like it with its version ("dNetworkPoints_02"), else without ("dRegionsRF");
// where dictionaries.txt names the version of a schema, another version of it fills nothing. A
// schema that fills no table is reported with no tables and the reason. All or nothing: a failure
// leaves the database as it was. Throws TError.
std::vector<TDictionaryImport> ImportDictionaries(db::TDatabase& db, const std::filesystem::path& schemasDir);

} // namespace vardel::data
