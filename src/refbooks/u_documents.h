#pragma once

#include "platform/ui/UiServices.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardel::db {
class TDatabase;
}

namespace vardel::refbooks {

// A column that holds the key of a Documents row, and how a row holding it is named to the user
// (an expression of the system's SQL over that row). A link that blocks is one whose row means
// nothing without its document: such a document is not deleted while the row is there; the other
// links are cleared with the document.
struct TDocumentLink {
    const char* Table;
    const char* Column;
    const char* Naming;
    bool Blocks;
};
inline constexpr std::array<TDocumentLink, 5> kDocumentLinks {{
    {"Basic_Documents", "Document_ID", "\"исходный документ № \" & Nn", true},
    {"Clients", "Person_Document_ID",
     "\"заказчик \" & Trim(Trim(Trim(Person_FamilyName & \" \" & Person_FirstName) & \" \" & Person_Patronymic) & "
     "\" \" & Organization_Name)",
     false},
    {"Locations", "Document_ID", "\"адрес № \" & ID", false},
    {"Culturals", "DetailsDocument_ID", "\"объект культурного наследия № \" & Nn", false},
    {"Декларация", "ПР_Document_ID", "\"декларация: документ представителя\"", false},
}};

// A row of `db` that refers to a document.
struct TDocumentReference {
    const TDocumentLink* Link;
    std::int64_t RowId;
    std::string Text;
};

// Every row of the tables `db` has that refers to the document `documentId`.
std::vector<TDocumentReference> DocumentReferences(db::TDatabase& db, std::int64_t documentId);

// Deletes the document `documentId` and clears the links to it, in one transaction. A blocking
// reference refuses it with a TError naming the rows (nothing is changed).
void DeleteDocument(db::TDatabase& db, std::int64_t documentId);

// "&Удалить" of the document card: a document nothing refers to is deleted; one that rows refer
// to is deleted after a question naming them, or refused, naming them, while a blocking one is
// there. Answers whether the document was deleted.
bool DeleteDocumentAsked(ui::TWindowHandle owner, db::TDatabase& db, std::int64_t documentId);

// Adds a copy of the Documents row `documentId` of `from` to the Documents of `to` (every column
// the two share except the key and Insert_Date) and answers the key of the new row; nothing when
// `from` has no such row.
std::optional<std::int64_t> CopyDocument(db::TDatabase& from, db::TDatabase& to, std::int64_t documentId);

// Copies the stock input documents `entryIds` (Basic_Documents rows of the reference database)
// into the project: each entry's document and a Basic_Documents row pointing to the copy, with
// the entry's marks, scale and dates and the next Nn. All or nothing. Answers how many were copied.
int CopyStockEntries(db::TDatabase& ref, db::TDatabase& prj, const std::vector<std::int64_t>& entryIds);

// Deletes the stock entry `entryId` and its document when nothing else refers to it, in one transaction.
void DeleteStockEntry(db::TDatabase& ref, std::int64_t entryId);

} // namespace vardel::refbooks
