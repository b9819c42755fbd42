#pragma once

#include "platform/db/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vardel {

namespace db {
class TDatabase;
}

// The configuration record read from the settings table "Настройки". Its layout is shared with
// the host, byte for byte: nine 8-bit text fields in the ANSI code page, 186 bytes, no padding.
// A value shorter than its field is followed by zero bytes; a value exactly as long as its field
// (the four digits of a year) has no terminator.
struct TCfgBase {
    char projection[150];
    char export_kind[6];
    char export_size[5];
    char export_pdf[3];
    char win_scale[5];
    char usl_width[5];
    char usl_height[5];
    char cur_year[4];
    char kladr_update[3];
};
static_assert(sizeof(TCfgBase) == 186);
static_assert(offsetof(TCfgBase, export_kind) == 150 && offsetof(TCfgBase, kladr_update) == 183);

// A field of the record as UTF-8 text: its characters up to the field width, stopping at the
// first zero byte.
std::string CfgText(const char* field, std::size_t width);
template <std::size_t N>
std::string CfgText(const char (&field)[N])
{
    return CfgText(field, N);
}

// The database files of the system and the file that may override the connection template.
inline constexpr const char* kRefDatabase = "Справочники.mdb";  // in AppPath
inline constexpr const char* kPrjDatabase = "Тех_план.mdb";     // in PrjPath
inline constexpr const char* kConfigIni = "tarmos_cfg.ini";     // in AppPath, section "Win64", key "CON"
// The built-in connection template: folder (ending with a separator) and file name.
inline constexpr const char* kDefaultConProvider = "Provider=SQLite3;Data Source=%s%s";

// Resolves the module's connection template once: the INI override when it gives one, else the
// built-in value; logs it and returns it. A failure to read the INI file is logged and shown;
// the template then keeps its previous value.
std::string GetConProvider(const std::string& appPath, int progType);
// Forgets the resolved template, so that the next GetConProvider reads the INI file again.
void ResetConProvider();
// The connection string of `fileName` in `folder`: the two values put into the template in
// place of its two "%s" ("%%" stands for "%"); the built-in template while none is resolved.
std::string ConnectionString(const std::string& folder, const std::string& fileName);

// Fills `record` from the settings of AppPath's reference database; a missing or empty value
// gives the default, a value longer than its field is cut at a character boundary. A failure to
// open the database or to read a setting propagates, and `record` is then left as it was.
void GetCfgBase(const std::string& appPath, TCfgBase& record);

// ---- look-ups shared by the editors --------------------------------------------------------
// Table, key and result names come from the program's own lists and must be plain names
// (letters, Cyrillic included, digits, "_"); a shown column or a condition is SQL text written
// by the program, never by the user. Values always travel as parameters.

struct TLookupItem {
    db::TValue Id;  // the row's "ID"
    std::string Text;
};

// "Select ID, <field> From <table> [Where <filter>] Order By ID".
std::vector<TLookupItem> LookupItems(db::TDatabase& db, const std::string& table, const std::string& field,
                                     const std::string& filter = {});
// Every row of a statement, each column as text (Null as "").
std::vector<std::vector<std::string>> QueryRows(db::TDatabase& db, const std::string& sql,
                                                const db::TParams& params = {});
// The first column of "Select <field> From <table> Where <keyField>=:Code"; "" when no row.
std::string LookupValue(db::TDatabase& db, const std::string& table, const std::string& field,
                        const std::string& keyField, const db::TValue& code);
// The first value of <field> in <table> under the optional filter and, when `keyField` is given,
// the key <keyField>=:ID; "" when no row.
std::string FirstValue(db::TDatabase& db, const std::string& table, const std::string& field,
                       const std::string& filter = {}, const std::string& keyField = {}, const db::TValue& key = {});
// Whether `name` is a plain name as above.
bool IsPlainName(const std::string& name);

} // namespace vardel
