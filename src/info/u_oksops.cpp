/*
 * Copies a real-estate object (an OKS row) of the project database with the rows tied to it, and
 * deletes objects, premises, parts and composite parts together with their rows and map contours.
 * CopyOks works in one transaction: it copies the cultural row, each distinct address, the OKS row
 * under a fresh Nn, its address links and the tables of ChildTables. Deletion takes two steps.
 * PlanOksDeletion, or DeleteOksChild for one child, gathers keys into a TOksDeletion.
 * ApplyDeletion then deletes the rows inside a transaction, removes the contours through
 * DeleteContours, and commits the database only after the map tables were saved.
 */
#include "info/u_oksops.h"

#include "common/u_config.h"
#include "common/u_maptables.h"
#include "common/u_ownernumber.h"
#include "common/u_rowtexts.h"
#include "info/u_inforows.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <map>

namespace vardel {

namespace {

// A table copied with an object: its rows of the source object (under an extra condition) become
// rows of the copy. Columns are listed as the statements name them.
struct TCopiedTable {
    // Pasted unquoted into the statements.
    const char* Table;
    // One comma-separated list, used both as the insert's column list and the select's.
    const char* Columns;
    // Appended verbatim after "Where OKS_ID = :Source", so a non-empty condition starts with "
    // and".
    const char* Condition = "";
};

// Leaves out ID, Nn, Cultural_ID and Location_OKS_ID: the copy gets a new key, and CopyOks
// supplies the other three itself.
constexpr const char* kOksColumns =
    "OKS_Type, OKS_State, Cadastral_Number, Cadastral_Number_OKS, Cadastral_Number_Flat, Method, OKS_Name, Ass_Code, "
    "Ass_Name, Ass_Prj, Ass_UnifiedComplex, Ass_Flat, Ass_FlatType, Ass_FlatAssets, WaterObjectName, Levels, "
    "Levels_ug, Year_Built, Year_Used, Century_Period, Readiness, Geopoint_Opred, Formula, H1, H2, CNas_Number, "
    "CNas_Type, CNas_Name, CNas_Document_RF, CNas_Document, OKS_Number_Type";
// DetailsDocument_ID is copied as a value, so the copy shares the same Documents row rather than
// getting its own.
constexpr const char* kCulturalColumns =
    "Cultural_Type, RegNumber, Cultural_Obj, Cultural_Name, Ensure, DetailsDocument_ID";
constexpr const char* kLocationColumns =
    "Is_Address, Address_Kind, RussianFederation, Region, District_Name, District_Type, City_Name, City_Type, "
    "Urban_District_Name, Urban_District_Type, SovietVillage_Name, SovietVillage_Type, Locality_Name, Locality_Type, "
    "PlanningElement_Name, PlanningElement_Type, Street_Name, Street_Type, Level1_Value, Level1_Type, Level2_Value, "
    "Level2_Type, Level3_Value, Level3_Type, Apartment_Value, Apartment_Type, NumberRoom, Other, Note_Value, "
    "Code_FIAS, Code_OKATO, Code_OKTMO, Code_KLADR, Postal_Code, EGR_Date, Document_ID";
// The file tables of the object take the same three columns.
constexpr const char* kFileColumns = "File_Name, File_Kind, File_Obj";

// None of the lists names OKS_ID, which CopyOks sets to the new object. Premises, parts and
// composite parts are not listed, so a copy has none of them.
const std::vector<TCopiedTable>& ChildTables()
{
    // The distance tables also hold rows of premises (Owner_Kind 1) whose keys may equal the object's.
    static const std::vector<TCopiedTable> tables {
        {"OKSBlocks", "Nn, Cadastral_Block"},
        {"OKSOldNumbers", "Nn, Kind, Number, Number_Date, Organ"},
        {"OKSParcels", "Nn, Cadastral_Number"},
        {"OKSPrevNumbers", "Nn, Cadastral_Number"},
        {"OKSKeyParameters", "Nn, KeyType, KeyValue, KeyInaccuracy"},
        {"OKSObjectPermittedUses", "ObjectPermittedUse"},
        {"SchemeDisposition", kFileColumns},
        {"DiagramContour", kFileColumns},
        {"SchemeGeodesicPlotting", kFileColumns},
        {"SpecificMarkDistances", "Nn, Owner_Kind, NumberMark, NumberPoint, Distance", " and Owner_Kind = 0"},
        {"CharacterPointDistances", "Nn, Owner_Kind, NumberPoint1, NumberPoint2, Distance", " and Owner_Kind = 0"},
    };
    return tables;
}

// The names of a column list.
std::vector<std::string> Names(std::string_view list)
{
    std::vector<std::string> names;
    for (size_t start = 0; start < list.size();) {
        // A missing comma counts as the end of the list. For example, "Nn, Kind" gives
        // {"Nn","Kind"}, a trailing comma adds no empty name, and "a,,b" gives an empty middle
        // name.
        const size_t comma = std::min(list.find(',', start), list.size());
        names.push_back(os::Trim(list.substr(start, comma - start)));
        start = comma + 1;
    }
    return names;
}

// A key that is Null or only blanks counts as no link.
bool Empty(const db::TValue& value) { return value.IsNull() || os::Trim(value.AsString()).empty(); }

// A fresh copy of the row `id` of `table`; Null when the link is empty or its row is gone.
db::TValue CopyRow(db::TDatabase& prj, const std::string& table, const std::string& list, const db::TValue& id,
                   bool numbered)
{
    if (Empty(id)) return {};
    // Checked first, so a link to a vanished row yields Null instead of an insert that would copy
    // nothing.
    if (prj.Scalar("Select Count(*) From " + table + " Where ID = :ID", {{"ID", id}}).AsInteger() == 0) return {};
    // Culturals are numbered: the copy takes the next Nn of the table instead of the source's.
    if (numbered)
        return db::TValue(prj.ExecuteInsert("Insert Into " + table + " (Nn, " + list + ") Select :Nn, " + list +
                                                " From " + table + " Where ID = :ID",
                                            {{"Nn", db::TValue(NextNn(prj, table))}, {"ID", id}}));
    return db::TValue(prj.ExecuteInsert("Insert Into " + table + " (" + list + ") Select " + list + " From " + table +
                                            " Where ID = :ID",
                                        {{"ID", id}}));
}

std::vector<std::int64_t> Keys(db::TDatabase& prj, const std::string& sql, std::int64_t id)
{
    std::vector<std::int64_t> keys;
    // Reads only the first column of each row, as an integer.
    for (db::TDataset rows(prj, sql, {{"ID", db::TValue(id)}}); !rows.Eof(); rows.Next())
        keys.push_back(rows.Field(0).AsInteger());
    return keys;
}

void AddLink(std::vector<db::TValue>& links, const db::TValue& value)
{
    if (Empty(value)) return;
    // Compares whole values, so an address linked both as the declared location and through
    // OKSLocations is listed once and later checked for deletion once.
    if (std::find(links.begin(), links.end(), value) == links.end()) links.push_back(value);
}

// ---- map ------------------------------------------------------------------------------------

// A map table of contours and the table of their points.
struct TContourTables {
    // The column of Contours that holds the owner's number.
    const char* Contours;
    const char* OwnerColumn;
    // Points are tied to contours by ID_контура, not by owner.
    const char* Points;
};

constexpr TContourTables kObjectContours {kMapObjects, "Номер_ОН", kMapObjectPoints};
constexpr TContourTables kPartContours {kMapParts, "Номер_части", kMapPartPoints};
// A temporary selection name; each query reuses it and is closed before the next one opens it
// again.
constexpr const char* kSelection = "q_del_oks";

std::string NumberList(const std::vector<std::int64_t>& numbers)
{
    std::string text;
    // For example, {12, 7} gives "12, 7" for an "in (…)" clause.
    for (const auto number : numbers) text += (text.empty() ? "" : ", ") + std::to_string(number);
    return text;
}

// Removes from `tables` the contours whose owner is one of `owners`, and their points. Answers the
// names of the tables it changed; a failure leaves the wrapper's latch set.
std::vector<std::string> DeleteContours(TMapInfo& mi, const TContourTables& tables,
                                        const std::vector<std::int64_t>& owners)
{
    // With the latch already set nothing runs, so after a failure of the object contours the part
    // contours are skipped as well.
    if (owners.empty() || !mi.IsSuccess) return {};
    // Both tables must be open. Otherwise the latch is set with the table's name and nothing is
    // reported changed.
    for (const char* table : {tables.Contours, tables.Points})
        if (!mi.FindTable(table)) {
            mi.ErrorState(true, std::string("таблица ") + table + " не открыта");
            return {};
        }
    mi.Exec(
        "Select * From %s Where %s in (%s) Into %s NoSelect",
        {std::string(tables.Contours), std::string(tables.OwnerColumn), NumberList(owners), std::string(kSelection)});
    // The contour ids are read before the delete, because the points can only be found through
    // them afterwards. Blank and repeated ids are dropped.
    std::vector<std::string> contours;
    mi.Fetch(kSelection, fdFirst);
    // Stops early on a failed statement, leaving the latch set.
    while (mi.IsSuccess && !mi.EOT(kSelection)) {
        const std::string id = os::Trim(mi.Eval("%s.ID_контура", {std::string(kSelection)}).AsString);
        if (!id.empty() && std::find(contours.begin(), contours.end(), id) == contours.end()) contours.push_back(id);
        mi.Fetch(kSelection, fdNext);
    }
    // Deletes through the selection only when TableInfo answers above zero for it. The selection
    // is closed either way, so the next query can reuse its name.
    const bool any = mi.TableInfo(std::string(kSelection), 8).AsInteger > 0;
    if (any) mi.Delete(kSelection, 0);
    mi.CloseTable(kSelection, ctRollback);
    // No contour matched, so the points are not touched and no table is reported.
    if (!any) return {};
    std::vector<std::string> changed {tables.Contours};
    // Contours without an id were deleted, but there are no points to look for.
    if (contours.empty()) return changed;
    std::string quoted;
    // The ids were read as text, so each one is quoted for the "in (…)" clause.
    for (const auto& id : contours) quoted += (quoted.empty() ? "" : ", ") + TMapInfo::QuotedStr(id);
    mi.Exec("Select * From %s Where ID_контура in (%s) Into %s NoSelect",
            {std::string(tables.Points), quoted, std::string(kSelection)});
    const bool points = mi.TableInfo(std::string(kSelection), 8).AsInteger > 0;
    if (points) mi.Delete(kSelection, 0);
    mi.CloseTable(kSelection, ctRollback);
    // Only tables that really lost rows are reported, so only they are later committed or rolled
    // back.
    if (points) changed.push_back(tables.Points);
    return changed;
}

} // namespace

// Answers the lists the copy statements use, so callers see the same names. OKSLocations copies
// only Nn because the copy sets OKS_ID and Location_ID itself, and a table the copy does not touch
// gives an empty list.
std::vector<std::string> CopiedColumns(const std::string& table)
{
    if (table == "OKS") return Names(kOksColumns);
    if (table == "Culturals") return Names(kCulturalColumns);
    if (table == "Locations") return Names(kLocationColumns);
    if (table == "OKSLocations") return {"Nn"};
    for (const auto& child : ChildTables())
        if (table == child.Table) return Names(child.Columns);
    return {};
}

std::vector<std::string> CopiedChildTables()
{
    std::vector<std::string> names;
    for (const auto& child : ChildTables()) names.push_back(child.Table);
    return names;
}

std::int64_t CopyOks(db::TDatabase& prj, std::int64_t source)
{
    db::TTransaction transaction(prj);
    const db::TParams sourceKey {{"Source", db::TValue(source)}};
    db::TDataset row(prj, "Select Cultural_ID, Location_OKS_ID From OKS Where ID = :Source", sourceKey);
    // Checked before anything is inserted or committed.
    if (row.IsEmpty()) throw TError("Объект недвижимости с кодом " + std::to_string(source) + " не найден.");

    // Each address is copied once, however many links of the object point to it.
    std::map<std::string, db::TValue> locations;
    // Keyed by the text of the source key, and a missing row is remembered as Null too. For
    // example, if Location_OKS_ID and one OKSLocations link both hold 5, one Locations copy is
    // made and both point to it.
    const auto copyLocation = [&](const db::TValue& id) {
        if (Empty(id)) return db::TValue();
        const auto known = locations.find(id.AsString());
        if (known != locations.end()) return known->second;
        return locations[id.AsString()] = CopyRow(prj, "Locations", kLocationColumns, id, false);
    };
    const db::TValue cultural =
        CopyRow(prj, "Culturals", kCulturalColumns, row.FieldByName("Cultural_ID").Value(), true);
    // Copied before the OKS insert, which needs its new key.
    const db::TValue declared = copyLocation(row.FieldByName("Location_OKS_ID").Value());
    const std::string columns = kOksColumns;
    // Insert…Select takes every other column from the source row, while Nn, Cultural_ID and
    // Location_OKS_ID come from the parameters.
    const std::int64_t target = prj.ExecuteInsert("Insert Into OKS (Nn, Cultural_ID, Location_OKS_ID, " + columns +
                                                      ") Select :Nn, :Cultural_ID, :Location_OKS_ID, " + columns +
                                                      " From OKS Where ID = :Source",
                                                  {{"Nn", db::TValue(NextNn(prj, "OKS"))},
                                                   {"Cultural_ID", cultural},
                                                   {"Location_OKS_ID", declared},
                                                   {"Source", db::TValue(source)}});
    const db::TParams keys {{"Source", db::TValue(source)}, {"Target", db::TValue(target)}};

    // Each link keeps its Nn. The order by Nn and ID keeps the links in the source's order.
    for (db::TDataset links(prj, "Select Nn, Location_ID From OKSLocations Where OKS_ID = :Source Order By Nn, ID",
                            sourceKey);
         !links.Eof(); links.Next()) {
        const db::TValue copy = copyLocation(links.FieldByName("Location_ID").Value());
        // A link to an empty or vanished address is dropped from the copy.
        if (copy.IsNull()) continue;
        prj.Execute("Insert Into OKSLocations (Nn, OKS_ID, Location_ID) Values (:Nn, :Target, :Location_ID)",
                    {{"Nn", links.FieldByName("Nn").Value()}, {"Target", db::TValue(target)}, {"Location_ID", copy}});
    }
    // Child rows are inserted under the new OKS_ID. The distance tables' condition keeps only the
    // object's own rows, Owner_Kind 0.
    for (const auto& child : ChildTables()) {
        const std::string list = child.Columns;
        prj.Execute(std::string("Insert Into ") + child.Table + " (OKS_ID, " + list + ") Select :Target, " + list +
                        " From " + child.Table + " Where OKS_ID = :Source" + child.Condition + " Order By ID",
                    keys);
    }
    // Committed only after every statement has run, so one transaction covers the whole copy.
    transaction.Commit();
    return target;
}

// Only reads the database: the plan lists the object, its links, its premises, parts and composite
// parts.
TOksDeletion PlanOksDeletion(db::TDatabase& prj, std::int64_t id)
{
    TOksDeletion plan;
    plan.Id = id;
    db::TDataset row(prj, "Select Cultural_ID, Location_OKS_ID From OKS Where ID = :ID", {{"ID", db::TValue(id)}});
    if (row.IsEmpty()) throw TError("Объект недвижимости с кодом " + std::to_string(id) + " не найден.");
    AddLink(plan.Culturals, row.FieldByName("Cultural_ID").Value());
    AddLink(plan.Locations, row.FieldByName("Location_OKS_ID").Value());
    for (db::TDataset links(prj, "Select Location_ID From OKSLocations Where OKS_ID = :ID", {{"ID", db::TValue(id)}});
         !links.Eof(); links.Next())
        AddLink(plan.Locations, links.Field(0).Value());
    // The object's own number goes first. Each premises adds the number PremisesOwnerNumber gives,
    // so its contours in the same map table are found too.
    plan.MapOwners.push_back(id);
    for (db::TDataset flats(prj, "Select ID, Location_ID, Cultural_ID From Flats Where OKS_ID = :ID Order By ID",
                            {{"ID", db::TValue(id)}});
         !flats.Eof(); flats.Next()) {
        const std::int64_t flat = flats.FieldByName("ID").AsInteger();
        plan.Premises.push_back(flat);
        AddLink(plan.Locations, flats.FieldByName("Location_ID").Value());
        AddLink(plan.Culturals, flats.FieldByName("Cultural_ID").Value());
        plan.MapOwners.push_back(PremisesOwnerNumber(id, flat));
    }
    plan.Parts = Keys(prj, "Select ID From OKSSub Where OKS_ID = :ID Order By ID", id);
    plan.Composites = Keys(prj, "Select ID From CompositeConstruction Where OKS_ID = :ID Order By ID", id);
    return plan;
}

namespace {

// The rows of the plan; with no object (Id 0) only those of its premises, parts and composite parts.
void DeleteRows(db::TDatabase& prj, const TOksDeletion& plan)
{
    // Every statement here takes a single key as :ID.
    const auto run = [&](const std::string& sql, std::int64_t key) { prj.Execute(sql, {{"ID", db::TValue(key)}}); };
    // Shared rows go last, after every row of the plan that pointed to them. A location or
    // cultural row still used elsewhere is kept.
    const auto finish = [&] {
        for (const auto& location : plan.Locations) DeleteIfUnreferenced(prj, TSharedRow::srLocation, location);
        for (const auto& cultural : plan.Culturals) DeleteIfUnreferenced(prj, TSharedRow::srCultural, cultural);
    };
    // The rows of each premises go before the Flats row itself. Its distance rows are keyed by the
    // flat's ID in OKS_ID with Owner_Kind 1.
    for (const auto flat : plan.Premises) {
        for (const char* table :
             {"FlatsOldNumbers", "FlatPrevNumbers", "FlatsPositionInObject", "FlatObjectPermittedUses"})
            run(std::string("Delete From ") + table + " Where Flat_ID = :ID", flat);
        for (const char* table : {"SpecificMarkDistances", "CharacterPointDistances"})
            run(std::string("Delete From ") + table + " Where OKS_ID = :ID and Owner_Kind = 1", flat);
        run("Delete From Flats Where ID = :ID", flat);
    }
    for (const auto part : plan.Parts) {
        run("Delete From OKSSubPositionInObject Where Sub_ID = :ID", part);
        run("Delete From OKSSub Where ID = :ID", part);
    }
    for (const auto composite : plan.Composites) {
        run("Delete From CompositeConstruction_KeyParameters Where Cc_ID = :ID", composite);
        run("Delete From CompositeConstruction Where ID = :ID", composite);
    }
    // A plan with no object (from DeleteOksChild) stops after the children and the shared rows.
    if (plan.Id == 0) return finish();
    for (const char* table :
         {"OKSLocations", "OKSKeyParameters", "OKSWalls", "OKSBlocks", "OKSParcels", "OKSOldNumbers",
          "OKSOldNumbersFlat", "OKSPrevNumbers", "OKSPositionInObject", "OKSObjectPermittedUses",
          "SchemeGeodesicPlotting", "SchemeDisposition", "DiagramContour"})
        run(std::string("Delete From ") + table + " Where OKS_ID = :ID", plan.Id);
    for (const char* table : {"SpecificMarkDistances", "CharacterPointDistances"})
        run(std::string("Delete From ") + table + " Where OKS_ID = :ID and Owner_Kind = 0", plan.Id);
    // The OKS row goes after all rows keyed by it.
    run("Delete From OKS Where ID = :ID", plan.Id);
    finish();
}

// Deletes what the plan names: the rows in one transaction, then the contours, the map tables saved
// together; a map failure rolls both back and is reported as "<what>: …".
void ApplyDeletion(db::TDatabase& prj, TMapInfo* mi, const TOksDeletion& plan, const std::string& what)
{
    db::TTransaction transaction(prj);
    DeleteRows(prj, plan);
    // Without a map there is nothing to undo on failure, so the rows are committed at once.
    if (!mi) {
        transaction.Commit();
        return;
    }

    // The map goes after the rows, so that a database failure leaves the map alone; a map failure
    // rolls both back.
    const bool showErrors = mi->ShowErrors;
    // Errors are not shown while the contours are deleted, so a failure comes back only through
    // the error thrown below. The caller's setting is restored before that.
    mi->ShowErrors = false;
    // Clears an earlier error, because DeleteContours does nothing while the latch is set.
    mi->ErrorState(false, "");
    std::vector<std::string> changed = DeleteContours(*mi, kObjectContours, plan.MapOwners);
    for (auto& table : DeleteContours(*mi, kPartContours, plan.Parts)) changed.push_back(std::move(table));
    // The changed map tables are saved together, and only when every statement succeeded.
    if (mi->IsSuccess && !changed.empty()) mi->CommitTables(changed);
    const bool mapped = mi->IsSuccess;
    // The error text is taken before ErrorState clears it.
    const std::string failure = mi->ErrorStr;
    if (!mapped) {
        // The latch is cleared before rolling back so the rollbacks run, and again afterwards so
        // the wrapper is left without an error.
        mi->ErrorState(false, "");
        for (const auto& table : changed) mi->RollbackTable(table);
        mi->ErrorState(false, "");
    }
    mi->ShowErrors = showErrors;
    // Thrown before Commit, so the row deletions are not committed.
    if (!mapped)
        throw TError(what + ": на карте остаются его контуры и точки (таблицы ОКС, ОКС_точки, ОКС_части, "
                            "ОКС_части_точки), изменить их не удалось: " +
                     failure);
    transaction.Commit();
}

} // namespace

void DeleteOks(db::TDatabase& prj, TMapInfo& mi, std::int64_t id)
{
    // The plan is read before ApplyDeletion opens its transaction.
    ApplyDeletion(prj, &mi, PlanOksDeletion(prj, id), "Объект недвижимости не удален");
}

void DeleteOksChild(db::TDatabase& prj, TMapInfo* mi, std::int64_t oksId, TOksChild kind, std::int64_t id)
{
    // Id stays 0, so DeleteRows leaves the object's own tables alone.
    TOksDeletion plan;
    switch (kind) {
    case TOksChild::ocPremises: {
        // The premises must belong to oksId. A key of another object is reported as not found.
        db::TDataset row(prj, "Select Location_ID, Cultural_ID From Flats Where ID = :ID and OKS_ID = :O",
                         {{"ID", db::TValue(id)}, {"O", db::TValue(oksId)}});
        if (row.IsEmpty()) throw TError("Помещение с кодом " + std::to_string(id) + " не найдено.");
        plan.Premises.push_back(id);
        AddLink(plan.Locations, row.FieldByName("Location_ID").Value());
        AddLink(plan.Culturals, row.FieldByName("Cultural_ID").Value());
        plan.MapOwners.push_back(PremisesOwnerNumber(oksId, id));
        return ApplyDeletion(prj, mi, plan, "Помещение не удалено");
    }
    // MapOwners stays empty, so only the part contours and their points are removed from the map.
    case TOksChild::ocPart: plan.Parts.push_back(id); return ApplyDeletion(prj, mi, plan, "Часть не удалена");
    case TOksChild::ocComposite:
        plan.Composites.push_back(id);
        // Given no map wrapper, so only the rows are deleted and committed.
        return ApplyDeletion(prj, nullptr, plan, "Объект сложной вещи не удален");
    }
}

} // namespace vardel
