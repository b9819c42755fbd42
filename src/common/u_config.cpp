/*
 * Reads the host-shared configuration record from the settings table, resolves and caches the
 * connection template, turns it into connection strings, and offers small query helpers for the
 * editors. kCfgFields maps each setting key to the bytes of its member in TCfgBase; GetCfgBase
 * queries every key, falls back to a default when empty, converts to ANSI and copies into a zeroed
 * record that reaches the caller only when all keys were read. gProvider is shared by the process
 * under gProviderMutex: GetConProvider fills it, ResetConProvider clears it and ConnectionString
 * reads it. The look-up helpers check table and key names as plain identifiers before splicing
 * them into SQL and pass values as parameters.
 */
#include "common/u_config.h"

#include "common/u_log.h"
#include "common/u_messages.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Encoding.h"
#include "platform/os/Error.h"
#include "platform/os/IniFile.h"
#include "platform/os/Text.h"

#include <cstring>
#include <mutex>

namespace vardel {

namespace {

// Offset and Width locate one member inside TCfgBase; Width is the whole array, with no byte
// reserved for a terminator.
struct TCfgField {
    const char* Key;
    const char* Fallback;
    std::size_t Offset;
    std::size_t Width;
};

// Taking offset and size from the member itself keeps the table in step with the struct layout.
#define VARDEL_CFG_FIELD(member, key, fallback) {key, fallback, offsetof(TCfgBase, member), sizeof(TCfgBase::member)}
// Entries are read independently, so their order does not matter; the key "year" fills cur_year.
const TCfgField kCfgFields[] = {
    VARDEL_CFG_FIELD(projection, "projection", "NonEarth Units \"m\" Bounds (0,0)(2000000,2000000)"),
    VARDEL_CFG_FIELD(export_kind, "export_kind", "JPEG"),
    VARDEL_CFG_FIELD(export_size, "export_size", "300"),
    VARDEL_CFG_FIELD(export_pdf, "export_pdf", "да"),
    VARDEL_CFG_FIELD(win_scale, "win_scale", "100"),
    VARDEL_CFG_FIELD(usl_width, "usl_width", "6"),
    VARDEL_CFG_FIELD(usl_height, "usl_height", "3.2"),
    VARDEL_CFG_FIELD(cur_year, "year", "2022"),
    VARDEL_CFG_FIELD(kladr_update, "kladr_update", "да"),
};
#undef VARDEL_CFG_FIELD

const char* const kSettingsQuery = "Select Значение From Настройки Where Параметр = :Key";

std::mutex gProviderMutex;
// Empty means unresolved; a resolved template is never empty, since resolution falls back to the
// built-in one.
std::string gProvider; // the resolved connection template; empty until resolved

// Unlike a lead-byte table, this counts the continuation bytes that follow `at`, always returning
// at least 1.
size_t CharLength(const std::string& utf8, size_t at)
{
    size_t end = at + 1;
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    return end - at;
}

// `utf8` in the ANSI code page, as many whole characters as fit into `width` bytes.
std::string FitAnsi(const std::string& utf8, size_t width)
{
    // Fast path for a value that fits whole.
    std::string ansi = os::ToAnsi(utf8);
    if (ansi.size() <= width) return ansi;
    ansi.clear();
    // Converting one character at a time means a cut never splits a multi-byte character; for
    // example a value converting to 7 bytes in export_kind (6) loses its last character.
    for (size_t at = 0; at < utf8.size();) {
        const size_t length = CharLength(utf8, at);
        const std::string one = os::ToAnsi(utf8.substr(at, length));
        // The rest of the field stays zero in the record.
        if (ansi.size() + one.size() > width) break;
        ansi += one;
        at += length;
    }
    return ansi;
}

void CheckName(const std::string& name)
{
    if (!IsPlainName(name)) throw TError("Недопустимое имя таблицы или поля: \"" + name + "\".");
}

std::string Condition(const std::string& filter) { return filter.empty() ? std::string() : " Where " + filter; }

} // namespace

std::string CfgText(const char* field, std::size_t width)
{
    // strnlen stops at the field width, so a full field without a terminator, such as a four-digit
    // year, is read without running past it.
    return os::FromAnsi(std::string(field, ::strnlen(field, width)));
}

std::string GetConProvider(const std::string& appPath, int progType)
{
    std::string provider;
    {
        // Only the copy is taken under the lock, so reading the INI file does not hold the mutex.
        std::lock_guard lock(gProviderMutex);
        provider = gProvider;
    }
    if (provider.empty()) {
        try {
            provider = os::TIniFile(appPath + kConfigIni).ReadString("Win64", "CON");
        } catch (const std::exception& e) {
            TryWriteLog(appPath, progType, std::string("GetConProvider: ") + e.what());
            ShowError(e.what());
        }
        // A failed read and an INI without the key both end with the built-in template.
        if (provider.empty()) provider = kDefaultConProvider;
        std::lock_guard lock(gProviderMutex);
        // Another thread may have resolved it meanwhile; the first stored value wins and every
        // caller returns that stored value.
        if (gProvider.empty()) gProvider = provider;
        provider = gProvider;
    }
    // Logged on every call, cached or not.
    TryWriteLog(appPath, progType, "CON_PROVIDER__ - " + provider);
    return provider;
}

void ResetConProvider()
{
    std::lock_guard lock(gProviderMutex);
    gProvider.clear();
}

namespace {

// A value that a connection string would read otherwise than written unless it is quoted.
bool NeedsQuotes(std::string_view value)
{
    return value.find_first_of(";\"'") != std::string_view::npos ||
           (!value.empty() && (value.front() == ' ' || value.back() == ' '));
}

} // namespace

std::string ConnectionString(const std::string& folder, const std::string& fileName)
{
    std::string pattern;
    {
        std::lock_guard lock(gProviderMutex);
        // The built-in template is used here without being stored, so GetConProvider still reads
        // the INI file later.
        pattern = gProvider.empty() ? kDefaultConProvider : gProvider;
    }
    // Substituted by hand: the template may come from the INI file and is no format string. The
    // values are paths, never syntax: a ";" or a quote in a folder name must not end the value, so
    // such a value is put in double quotes (quotes inside doubled) where the template does not quote
    // it itself, and has the template's quote doubled where it does. "%s%s" together is one value.
    const std::string* values[] = {&folder, &fileName};
    // Only two "%s" are filled; a third one is copied literally.
    size_t next = 0;
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next < 2) {
            std::string value = *values[next++];
            ++i;
            // Merging "%s%s" quotes folder and file as one path: with the built-in template,
            // folder "C:\a;b\" and file "x.mdb" give Data Source="C:\a;b\x.mdb".
            if (next == 1 && pattern.compare(i + 1, 2, "%s") == 0) {
                value += *values[next++];
                i += 2;
            }
            // The character just written decides whether the template opened a quote around this
            // value.
            const char before = out.empty() ? '\0' : out.back();
            if (before == '"' || before == '\'') out += os::DoubleQuotes(value, before);
            else if (NeedsQuotes(value)) out += os::Quoted(value, '"');
            else out += value;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

void GetCfgBase(const std::string& appPath, TCfgBase& record)
{
    TryWriteLog(appPath, kProgVardel, "Начало GetCfgBase");
    // Zero-initialised, so every byte after a shorter value is already zero as the layout
    // requires.
    TCfgBase filled {};
    // The same closing line is logged on success and on failure.
    auto closingLine = [&] { TryWriteLog(appPath, kProgVardel, " Обновление ФИАС: " + CfgText(filled.kladr_update)); };
    try {
        // Resolving first lets ConnectionString use the INI override; the returned text itself is
        // not needed here.
        GetConProvider(appPath, kProgVardel);
        // The folder as the host gave it: file names are case-sensitive here.
        const std::string connection = ConnectionString(appPath, kRefDatabase);
        TryWriteLog(appPath, kProgVardel, " ConnectionString: " + connection);
        db::TDatabase db(connection);
        auto* bytes = reinterpret_cast<char*>(&filled);
        for (const TCfgField& field : kCfgFields) {
            std::string value = db.Scalar(kSettingsQuery, {{"Key", field.Key}}).AsString();
            if (value.empty()) value = field.Fallback;
            const std::string ansi = FitAnsi(value, field.Width);
            // At most Width bytes are copied and no terminator is written; the zeroed record
            // supplies it when the value is shorter.
            std::memcpy(bytes + field.Offset, ansi.data(), ansi.size());
        }
    } catch (...) {
        closingLine();
        // Rethrowing before the assignment below leaves the caller's record unchanged.
        throw;
    }
    closingLine();
    record = filled;
    TryWriteLog(appPath, kProgVardel, "Конец GetCfgBase");
}

// ---- look-ups --------------------------------------------------------------------------------

bool IsPlainName(const std::string& name) { return os::IsIdentifier(name); }

std::vector<TLookupItem> LookupItems(db::TDatabase& db, const std::string& table, const std::string& field,
                                     const std::string& filter)
{
    CheckName(table);
    std::vector<TLookupItem> items;
    // Only the table is checked; the shown column may be SQL text, and rows come ordered by ID.
    for (db::TDataset q(db, "Select ID, " + field + " From " + table + Condition(filter) + " Order By ID"); !q.Eof();
         q.Next())
        items.push_back({q.Field(0).Value(), q.Field(1).AsString()});
    return items;
}

std::vector<std::vector<std::string>> QueryRows(db::TDatabase& db, const std::string& sql, const db::TParams& params)
{
    std::vector<std::vector<std::string>> rows;
    for (db::TDataset q(db, sql, params); !q.Eof(); q.Next()) {
        std::vector<std::string> row;
        for (int i = 0; i < q.FieldCount(); ++i) row.push_back(q.Field(i).AsString());
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string LookupValue(db::TDatabase& db, const std::string& table, const std::string& field,
                        const std::string& keyField, const db::TValue& code)
{
    CheckName(table);
    CheckName(field);
    CheckName(keyField);
    return db.Scalar("Select " + field + " From " + table + " Where " + keyField + "=:Code", {{"Code", code}})
        .AsString();
}

std::string FirstValue(db::TDatabase& db, const std::string& table, const std::string& field, const std::string& filter,
                       const std::string& keyField, const db::TValue& key)
{
    CheckName(table);
    CheckName(field);
    std::string condition = Condition(filter);
    db::TParams params;
    if (!keyField.empty()) {
        CheckName(keyField);
        // The filter is bracketed so that the key narrows all of it, "or" included.
        condition = (filter.empty() ? " Where " : " Where (" + filter + ") and ") + keyField + "=:ID";
        params.push_back({"ID", key});
    }
    // Without Order By, "Top 1" yields whichever matching row the database returns first.
    return db.Scalar("Select Top 1 " + field + " From " + table + condition, params).AsString();
}

} // namespace vardel
