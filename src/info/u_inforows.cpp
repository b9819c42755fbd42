/*
 * Keeps, for each kind of shared project row, the table that holds it and the columns of other
 * tables that point to it, and deletes such a row only once none of those columns does.
 * SharedTable looks the kind up in one static list. ReferringColumns turns that list into texts,
 * and DeleteIfUnreferenced runs one count query per referring column before the delete.
 */
#include "info/u_inforows.h"

#include "common/u_config.h"
#include "platform/os/Error.h"

#include <algorithm>

namespace vardel {

namespace {

struct TReferrer {
    const char* Table;
    const char* Column;
};

struct TSharedTable {
    TSharedRow Kind;
    const char* Table;
    std::vector<TReferrer> Referrers;
};

const std::vector<TSharedTable>& SharedTables()
{
    // Built once, on the first call. A table may refer through several columns (Clients to
    // Locations twice), and Locations is itself both a shared table and a referrer of Documents.
    static const std::vector<TSharedTable> tables {
        {TSharedRow::srLocation,
         "Locations",
         {{"OKSLocations", "Location_ID"},
          {"OKS", "Location_OKS_ID"},
          {"Flats", "Location_ID"},
          {"Clients", "Person_Location_ID"},
          {"Clients", "Organization_Location_ID"},
          {"Декларация", "Location_ID"},
          {"Декларация", "ПР_Location_ID"}}},
        {TSharedRow::srDocument,
         "Documents",
         {{"Basic_Documents", "Document_ID"},
          {"Clients", "Person_Document_ID"},
          {"Locations", "Document_ID"},
          {"Culturals", "DetailsDocument_ID"},
          {"Декларация", "ПР_Document_ID"}}},
        {TSharedRow::srCultural, "Culturals", {{"OKS", "Cultural_ID"}, {"Flats", "Cultural_ID"}}},
    };
    return tables;
}

const TSharedTable& SharedTable(TSharedRow kind)
{
    for (const auto& table : SharedTables())
        if (table.Kind == kind) return table;
    // Reached only by a kind value missing from the list. All three enumerators are listed, so
    // only a value cast from an integer gets here.
    throw TError("Неизвестный вид связанной записи.");
}

} // namespace

std::vector<std::string> ReferringColumns(TSharedRow kind)
{
    std::vector<std::string> columns;
    for (const auto& referrer : SharedTable(kind).Referrers)
        columns.push_back(std::string(referrer.Table) + "." + referrer.Column);
    return columns;
}

bool DeleteIfUnreferenced(db::TDatabase& db, TSharedRow kind, const db::TValue& id)
{
    // A Null key or one whose text is empty answers false without running any query.
    if (id.IsNull() || id.AsString().empty()) return false;
    const TSharedTable& shared = SharedTable(kind);
    for (const auto& referrer : shared.Referrers) {
        const std::string sql =
            std::string("Select Count(*) From ") + referrer.Table + " Where " + referrer.Column + " = :ID";
        // Stops at the first column with a referring row. For example, a location still named by
        // one Flats.Location_ID gives a count of 1, so false is answered and nothing is deleted.
        if (db.Scalar(sql, {{"ID", id}}).AsInteger() > 0) return false;
    }
    // True only when the delete touched a row, so a key whose row is already gone answers false.
    return db.Execute(std::string("Delete From ") + shared.Table + " Where ID = :ID", {{"ID", id}}) > 0;
}

} // namespace vardel
