/*
 * Reads document kinds from the reference database for the document cards. It covers the kind
 * table of a version item, that table's groups and the kinds of a group. It also covers the
 * two-step group and kind choice of stock documents from dAllDocuments. Groups and kinds are
 * related by character positions in their codes: the first two characters of Grp name the group,
 * and a stock kind shares its group's first six characters. FirstChars counts characters rather
 * than bytes, so these prefixes keep multi-byte UTF-8 characters whole.
 */
#include "refbooks/u_dockinds.h"

#include "common/u_config.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "refbooks/u_listfilter.h"

namespace vardel::refbooks {

namespace {

// The kind tables are the program's own names (kDocKindVersions), never a user's text.
std::string KindColumns(const std::string& table)
{
    // The table name is pasted into the SQL text, so a name IsPlainName rejects is refused before
    // any statement is built.
    if (!IsPlainName(table)) throw TError("Недопустимое имя справочника видов документов: \"" + table + "\".");
    return "Select ID, Content, ShortName, Grp From " + table;
}

std::vector<TDocKind> ReadKinds(db::TDatabase& ref, const std::string& sql, const db::TParams& params = {})
{
    std::vector<TDocKind> kinds;
    // Column 0 is the code and column 1 the name; ShortName and Grp are read only when the query
    // selects them, so the two-column stock queries leave them empty.
    for (db::TDataset q(ref, sql, params); !q.Eof(); q.Next()) {
        TDocKind kind;
        kind.Code = q.Field(0).AsString();
        kind.Name = q.Field(1).AsString();
        if (q.FieldCount() > 2) kind.ShortName = q.Field(2).AsString();
        if (q.FieldCount() > 3) kind.Grp = q.Field(3).AsString();
        kinds.push_back(std::move(kind));
    }
    return kinds;
}

std::string FirstChars(std::string_view text, size_t count)
{
    size_t bytes = 0;
    // Each character is one lead byte plus its continuation bytes (10xxxxxx); e.g. count 2 over
    // "АБВ" (two bytes each) stops at 4 bytes, "АБ". A text shorter than count is returned whole.
    for (size_t n = 0; n < count && bytes < text.size(); ++n) {
        ++bytes;
        while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) ++bytes;
    }
    return std::string(text.substr(0, bytes));
}

} // namespace

// Index 1 for the mask 4 and index 2 for any other mask, both into kDocKindVersions.
int InitialDocVersion(int prgMask) { return prgMask == 4 ? 1 : 2; }

const char* DocKindTable(int version)
{
    // Two version items may select the same table; only the index range is checked.
    if (version < 0 || version >= static_cast<int>(kDocKindVersions.size()))
        throw TError("Нет версии справочника документов с номером " + std::to_string(version) + ".");
    return kDocKindVersions[static_cast<size_t>(version)].Table;
}

std::vector<TDocKind> DocGroups(db::TDatabase& ref, const std::string& table)
{
    // Groups come ordered by Grp, then by ID.
    return ReadKinds(ref, KindColumns(table) + " Where Grp Like \"__00\" Order By Grp, ID");
}

std::vector<TDocKind> DocKinds(db::TDatabase& ref, const std::string& table, const std::string& groupGrp)
{
    // An empty group selects nothing, without a query.
    if (groupGrp.empty()) return {};
    // The group's first two characters become an escaped prefix pattern, and Mid(Grp, 3, 2) <>
    // "00" drops the group row itself; e.g. group "0100" selects "0101" and "0102" but not "0100".
    return ReadKinds(
        ref, KindColumns(table) + " Where Grp Like :G" + kLikeEscape + " and Mid(Grp, 3, 2) <> \"00\" Order By Grp, ID",
        {{"G", db::TValue(PrefixPattern(FirstChars(groupGrp, 2)))}});
}

std::optional<TDocKind> FindDocKind(db::TDatabase& ref, const std::string& table, const std::string& code)
{
    // An empty code finds nothing, without a query.
    if (code.empty()) return std::nullopt;
    auto kinds = ReadKinds(ref, KindColumns(table) + " Where ID = :ID", {{"ID", db::TValue(code)}});
    if (kinds.empty()) return std::nullopt;
    // If the ID occurs more than once, only the first row read is answered.
    return std::move(kinds.front());
}

std::string DocGroupOfKind(db::TDatabase& ref, const std::string& table, const std::string& code,
                           const std::string& defaultGroup)
{
    // An incomplete code, e.g. one of 11 characters, skips the lookup and keeps the default group.
    if (!IsCompleteKindCode(code)) return defaultGroup;
    const auto kind = FindDocKind(ref, table, code);
    // A kind whose Grp has fewer than two characters cannot name a group.
    if (!kind || os::CharCount(kind->Grp) < 2) return defaultGroup;
    // E.g. Grp "0101" gives the group "0100".
    return FirstChars(kind->Grp, 2) + "00";
}

// CharCount counts characters, so a 12-letter Cyrillic code counts as 12 although it takes 24
// bytes.
bool IsCompleteKindCode(std::string_view code) { return os::CharCount(code) == 12; }

bool CanSaveDocument(std::string_view kindCode, std::string_view number)
{
    // A number made only of spaces counts as blank.
    return IsCompleteKindCode(kindCode) && !os::TrimView(number).empty();
}

std::vector<TDocKind> StockDocGroups(db::TDatabase& ref)
{
    // Mid$ is 1-based: characters 7 to 12 must be "000000" and characters 5 to 6 must not be "00";
    // groups come ordered by code.
    return ReadKinds(ref, "Select ID, Content From dAllDocuments Where (Prg band 2) and Mid$(ID, 7, 6) = \"000000\" "
                          "and Mid$(ID, 5, 2) <> \"00\" Order By ID");
}

std::vector<TDocKind> StockDocKinds(db::TDatabase& ref, const std::string& groupCode)
{
    if (groupCode.empty()) return {};
    // Every row sharing the group's first six characters is selected, the group's own row
    // included, ordered by name.
    return ReadKinds(ref,
                     "Select ID, Content From dAllDocuments Where (Prg band 2) and Mid$(ID, 1, 6) = :G "
                     "Order By Content",
                     {{"G", db::TValue(FirstChars(groupCode, 6))}});
}

std::string StockDocGroupOf(std::string_view kindCode)
{
    if (kindCode.empty()) return {};
    // E.g. "010203040506" gives "010203000000".
    return FirstChars(kindCode, 6) + "000000";
}

std::string StockDocKindToStore(const std::string& groupCode, const std::string& kindCode)
{
    // A stored group code maps back to itself through StockDocGroupOf, e.g. "010200000000".
    return kindCode.empty() ? groupCode : kindCode;
}

} // namespace vardel::refbooks
