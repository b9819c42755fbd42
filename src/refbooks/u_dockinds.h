#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::db {
class TDatabase;
}

namespace vardel::refbooks {

// An item of the drop-down "Версия справочника документов" and the kind table it selects.
struct TDocKindVersion {
    const char* Caption;
    const char* Table;
};
inline constexpr std::array<TDocKindVersion, 3> kDocKindVersions {{
    {"Версия 02 (Межевой план xml-06, Технический план xml-03)", "dAllDocuments"},
    {"Версия 03 (Карта-план xml-05)", "dAllDocuments_05"},
    {"Версия 05 (Межевой план xml-09, Технический план xml-06)", "dAllDocuments_05"},
}};

// The version item a document card opens with: the second for the kind mask 4, the third otherwise.
int InitialDocVersion(int prgMask);
// The kind table of a version item; throws TError for an index outside the list.
const char* DocKindTable(int version);

// A row of a kind table. A kind's code is 12 characters; Grp holds two characters of the group and
// two of the kind within it ("0100" is a group, "0101" one of its kinds).
struct TDocKind {
    std::string Code;
    std::string Name;
    std::string ShortName;
    std::string Grp;
};

// The groups of a kind table: its rows whose Grp matches "__00".
std::vector<TDocKind> DocGroups(db::TDatabase& ref, const std::string& table);
// The kinds of the group `groupGrp`: the rows whose Grp begins with its first two characters and
// whose third and fourth are not "00". None for an empty group.
std::vector<TDocKind> DocKinds(db::TDatabase& ref, const std::string& table, const std::string& groupGrp);
// The row of `code`, if the table has it.
std::optional<TDocKind> FindDocKind(db::TDatabase& ref, const std::string& table, const std::string& code);
// The group a card shows for the kind `code`: for a complete code, the group of the kind's Grp (its
// first two characters followed by "00"); otherwise, and for a kind the table does not know, `defaultGroup`.
std::string DocGroupOfKind(db::TDatabase& ref, const std::string& table, const std::string& code,
                           const std::string& defaultGroup);

// A kind code is complete when it has exactly 12 characters.
bool IsCompleteKindCode(std::string_view code);
// What the card's "&OK" needs: a complete kind code and a number that is not blank.
bool CanSaveDocument(std::string_view kindCode, std::string_view number);

// The kinds of the stock documents ("Перечень_документов") are chosen in two steps from the kinds
// this program offers in "dAllDocuments" (Prg with the bit 2): a group (a code ending in "000000"
// whose fifth and sixth characters are not "00"), then a kind sharing the group's first six characters.
std::vector<TDocKind> StockDocGroups(db::TDatabase& ref);
std::vector<TDocKind> StockDocKinds(db::TDatabase& ref, const std::string& groupCode);
// The group code of a stored kind: its first six characters followed by "000000" ("" for an empty one).
std::string StockDocGroupOf(std::string_view kindCode);
// What is stored for a choice: the kind, or the group itself when no kind is chosen.
std::string StockDocKindToStore(const std::string& groupCode, const std::string& kindCode);

} // namespace vardel::refbooks
