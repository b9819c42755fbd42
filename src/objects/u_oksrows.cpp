/*
 * Database actions on an object's rows in the project database: copying a Locations row,
 * collecting parcel numbers from text into a number list, adding a cultural row, copying a
 * premises with its dependent and distance rows in one transaction, and writing a stored image out
 * to a file. New rows take their Nn from NextNn. Bulk copies add an offset to the source Nn, so
 * the copies continue their table's numbering and keep their relative order.
 */
#include "objects/u_oksrows.h"

#include "common/u_viewfiles.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <regex>
#include <set>

namespace vardel {

namespace {

struct TNumberTable {
    const char* Table;
    const char* Column;
};

// A list value outside the two cases falls through to the error below.
TNumberTable NumberTable(TNumberList list)
{
    switch (list) {
    case TNumberList::nlParcels: return {"OKSParcels", "Cadastral_Number"};
    case TNumberList::nlBlocks: return {"OKSBlocks", "Cadastral_Block"};
    }
    throw TError("Неизвестный список номеров объекта.");
}

// The columns of a premises row that its copy takes over; Nn and Location_ID are set anew.
constexpr const char* kFlatColumns = "OKS_ID, Flat_Number, Flat_Type, Flat_State, Flat_Name, Cadastral_Number, "
                                     "Cadastral_Number_Flat, Ass_Flat, Ass_FlatType, Ass_FlatAssets, Area, Inacuracy, "
                                     "Method";

// The rows that hang on a premises by Flat_ID, copied in this order; the numbered ones continue the Nn of
// their table.
struct TFlatChild {
    const char* Table;
    const char* Columns;
    bool Numbered;
};
constexpr TFlatChild kFlatChildren[] = {
    {"FlatsOldNumbers", "[Kind], [Number], Number_Date, Organ", true},
    {"FlatPrevNumbers", "Cadastral_Number", true},
    {"FlatsPositionInObject", "Plan_ID, NumberOnPlan", true},
    {"FlatObjectPermittedUses", "ObjectPermittedUse", false},
};

// The distance tables keep the rows of a premises under its Flats key with Owner_Kind 1, beside the
// object rows (Owner_Kind 0) whose keys may be the same numbers.
constexpr const char* kFlatDistances[][2] = {
    {"SpecificMarkDistances", "Nn, Owner_Kind, NumberMark, NumberPoint, Distance"},
    {"CharacterPointDistances", "Nn, Owner_Kind, NumberPoint1, NumberPoint2, Distance"},
};
constexpr int kPremisesOwnerKind = 1;

// The address columns a copy of a Locations row takes: all but the key and the time of the insert, and
// the address document unless asked for.
std::string LocationColumns(db::TDatabase& prj, bool withDocument)
{
    std::string list;
    for (const auto& column : prj.TableColumns("Locations")) {
        // The key and Insert_Date are left out, so the insert does not repeat the source's key or
        // insert time.
        if (os::SameText(column.Name, "ID") || os::SameText(column.Name, "Insert_Date")) continue;
        if (!withDocument && os::SameText(column.Name, "Document_ID")) continue;
        // Each name is bracketed, as in "[Kind]" below, so a name that is also a keyword still
        // works in the query.
        list += (list.empty() ? "" : ", ") + std::string("[") + column.Name + "]";
    }
    return list;
}

} // namespace

db::TValue CopyLocation(db::TDatabase& prj, const db::TValue& id, bool withDocument)
{
    // A null or blank key, or one with no Locations row, gives a null value, so the copy simply
    // has no address.
    if (id.IsNull() || os::Trim(id.AsString()).empty()) return {};
    if (prj.Scalar("Select Count(*) From Locations Where ID = :ID", {{"ID", id}}).AsInteger() == 0) return {};
    const std::string list = LocationColumns(prj, withDocument);
    // The same column list is used on both sides of Insert…Select, which keeps them aligned. The
    // new key is returned.
    return db::TValue(prj.ExecuteInsert(
        "Insert Into Locations (" + list + ") Select " + list + " From Locations Where ID = :ID", {{"ID", id}}));
}

std::vector<std::string> ParcelNumbersIn(const std::string& text)
{
    // Four colon-separated digit groups: 2, 2, then 6 or 7, then at least one digit.
    static const std::regex pattern(R"(\d{2}:\d{2}:\d{6,7}:\d{1,})");
    std::vector<std::string> numbers;
    std::set<std::string> seen;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), pattern); match != std::sregex_iterator();
         ++match)
        if (seen.insert(match->str()).second) numbers.push_back(match->str());
    return numbers;
}

int AppendNumbers(db::TDatabase& prj, TNumberList list, std::int64_t oksId, const std::vector<std::string>& numbers)
{
    const TNumberTable table = NumberTable(list);
    const std::string where = std::string(" From ") + table.Table + " Where OKS_ID = :OKS_ID";
    std::set<std::string> held;
    // The numbers the object already holds are read first, so adding them again does nothing.
    for (db::TDataset rows(prj, std::string("Select ") + table.Column + where, {{"OKS_ID", db::TValue(oksId)}});
         !rows.Eof(); rows.Next())
        held.insert(rows.Field(0).AsString());
    db::TTransaction transaction(prj);
    int appended = 0;
    for (const auto& number : numbers) {
        // held also catches repeats within numbers itself.
        if (!held.insert(number).second) continue;
        // NextNn is asked again for each insert, inside the open transaction.
        prj.Execute(std::string("Insert Into ") + table.Table + " (Nn, OKS_ID, " + table.Column +
                        ") Values (:Nn, :OKS_ID, :Number)",
                    {{"Nn", db::TValue(NextNn(prj, table.Table))},
                     {"OKS_ID", db::TValue(oksId)},
                     {"Number", db::TValue(number)}});
        ++appended;
    }
    transaction.Commit();
    // Counts only the inserted numbers: A, B and B with A already held gives 1.
    return appended;
}

std::int64_t NewCulturalRow(db::TDatabase& prj)
{
    // Adds an empty row with Cultural_Type 0 and the next Nn, and answers its key.
    return prj.ExecuteInsert("Insert Into Culturals (Nn, Cultural_Type) Values (:Nn, 0)",
                             {{"Nn", db::TValue(NextNn(prj, "Culturals"))}});
}

std::int64_t CopyFlat(db::TDatabase& prj, std::int64_t source)
{
    const db::TParams from {{"Source", db::TValue(source)}};
    db::TDataset flat(prj, "Select Location_ID From Flats Where ID = :Source", from);
    // Checked before the transaction starts, so a missing source throws without opening one.
    if (flat.IsEmpty()) throw TError("Помещение с ключом " + std::to_string(source) + " не найдено.");
    db::TTransaction transaction(prj);
    // The address is copied with its document, so the copy gets its own Locations row instead of
    // sharing the source's.
    const db::TValue location = CopyLocation(prj, flat.FieldByName("Location_ID").Value(), true);
    // The copy's Nn is Base plus the source's Nn: with NextNn 11 and source Nn 3, Base is 10 and
    // the copy gets 13.
    const std::int64_t copy = prj.ExecuteInsert(
        std::string("Insert Into Flats (Nn, ") + kFlatColumns + ", Location_ID) Select :Base + Nn, " + kFlatColumns +
            ", :Location From Flats Where ID = :Source",
        {{"Base", db::TValue(NextNn(prj, "Flats") - 1)}, {"Location", location}, {"Source", db::TValue(source)}});
    const db::TParams both {{"Copy", db::TValue(copy)}, {"Source", db::TValue(source)}};
    for (const auto& child : kFlatChildren) {
        const std::string table = child.Table;
        // Numbered children get the same offset per table: with NextNn 20, source rows with Nn 1
        // and 2 become 20 and 21.
        if (child.Numbered)
            prj.Execute("Insert Into " + table + " (Nn, Flat_ID, " + child.Columns + ") Select :Base + Nn, :Copy, " +
                            child.Columns + " From " + table + " Where Flat_ID = :Source",
                        {{"Base", db::TValue(NextNn(prj, table) - 1)}, both[0], both[1]});
        else
            prj.Execute("Insert Into " + table + " (Flat_ID, " + child.Columns + ") Select :Copy, " + child.Columns +
                            " From " + table + " Where Flat_ID = :Source",
                        both);
    }
    // Distance rows keep the premises key in OKS_ID. Owner_Kind 1 picks the premises' rows and not
    // an object's rows with the same number; the copied Owner_Kind stays 1.
    for (const auto& [table, columns] : kFlatDistances)
        prj.Execute(std::string("Insert Into ") + table + " (OKS_ID, " + columns + ") Select :Copy, " + columns +
                        " From " + table + " Where OKS_ID = :Source and Owner_Kind = :Kind",
                    {both[0], both[1], {"Kind", db::TValue(kPremisesOwnerKind)}});
    // Committed after every child table, so the copy and all its rows are written together.
    transaction.Commit();
    return copy;
}

const std::vector<std::string>& ImageTables()
{
    static const std::vector<std::string> tables {"SchemeGeodesicPlotting", "SchemeDisposition", "DiagramContour"};
    return tables;
}

std::filesystem::path WriteImageFile(db::TDatabase& prj, const std::string& table, std::int64_t id)
{
    // The table name is checked against the three image tables before it is placed in the query
    // text.
    if (std::find(ImageTables().begin(), ImageTables().end(), table) == ImageTables().end())
        throw TError("Таблица \"" + table + "\" не хранит образов объекта.");
    db::TDataset row(prj, "Select File_Name, File_Kind, File_Obj From " + table + " Where ID = :ID",
                     {{"ID", db::TValue(id)}});
    // A missing row and a row without a stored image give the same error.
    if (row.IsEmpty() || row.FieldByName("File_Obj").IsNull())
        throw TError("Образ с ключом " + std::to_string(id) + " (таблица " + table + ") не найден.");
    // Table and key form the file's name part, for example "DiagramContour-15".
    return WriteViewFile(row.FieldByName("File_Obj"), table + "-" + std::to_string(id),
                         row.FieldByName("File_Name").AsString(), row.FieldByName("File_Kind").AsString(), "Образ");
}

} // namespace vardel
