/*
 * Mirrors geodetic points from project rows into a MapInfo table. GeoPointOf reads a dataset row
 * into a TGeoPoint. MirrorGeoPoint builds the point object and then updates or inserts the table
 * row with that ID; RemoveGeoPoint deletes that row. Both select the row by ID into a temporary
 * selection and take the first failure off the MapInfo error latch. In both, Finish then runs
 * whatever happened, and the latch is set again only for the first failure.
 */
#include "info/u_geomirror.h"

#include "info/u_inforules.h"
#include "platform/db/Dataset.h"

namespace vardel {

namespace {

constexpr const char* kSelection = "q_tmp";

void SelectPoint(TMapInfo& mi, std::int64_t id)
{
    mi.Exec("Select * From %s Where ID = %d Into %s NoSelect",
            {std::string(kGeoPointsTable), id, std::string(kSelection)});
}

// The failure the latch holds ("" when none), with the latch cleared: the steps that must run
// whatever happened (closing the selection, saving the edits made, releasing the variable) are not
// skipped because of it.
std::string TakeFailure(TMapInfo& mi)
{
    if (mi.IsSuccess) return {};
    std::string failure = mi.ErrorStr.empty() ? std::string("ошибка MapBasic") : mi.ErrorStr;
    mi.ErrorState(false, "");
    return failure;
}

// Closes the selection and saves the table when it has changes.
void Finish(TMapInfo& mi, bool zoom)
{
    mi.CloseTable(kSelection, ctRollback);
    if (mi.TableInfo(std::string(kGeoPointsTable), 9).AsBoolean) {
        if (zoom)
            if (const int front = mi.FrontWindow(); front > 0) mi.ScaleWindow(front);
        mi.CommitTable(kGeoPointsTable, "", "");
    }
}

// Sets the latch again for the first failure, and answers whether there was none.
bool Report(TMapInfo& mi, const std::string& first, const std::string& later)
{
    // The first failure wins: if the update failed with "A" and the commit with "B", the latch
    // holds "A" and false is answered.
    const std::string failure = first.empty() ? later : first;
    if (!failure.empty()) mi.ErrorState(true, failure);
    return failure.empty();
}

} // namespace

TGeoPoint GeoPointOf(db::TDataset& rows)
{
    TGeoPoint point;
    point.Id = rows.FieldByName("ID").AsInteger();
    point.Type = static_cast<int>(rows.FieldByName("Тип").AsInteger());
    point.Name = rows.FieldByName("Название").AsString();
    point.X = rows.FieldByName("X").AsFloat();
    point.Y = rows.FieldByName("Y").AsFloat();
    point.OuterState = rows.FieldByName("Состояние_наружное_знака").AsString();
    point.CentreState = rows.FieldByName("Состояние_центра_знака").AsString();
    point.MarkState = rows.FieldByName("Состояние_марки_знака").AsString();
    return point;
}

bool MirrorGeoPoint(TMapInfo& mi, const TGeoPoint& point)
{
    std::string failure, later;
    {
        // The block ends the variable's life after the latch has been cleared and before Report
        // sets it again.
        TMIVariable object(mi);
        mi.SetCoordSys("Table", std::string(kGeoPointsTable));
        // The point's first coordinate is point.Y. The columns below follow the same order: "X"
        // gets point.Y rounded to 0.01, and "Y" gets point.X.
        mi.CreatePoint(iiVariable, object.Name(), point.Y, point.X, GeoPointSymbol(point.Type));
        SelectPoint(mi, point.Id);
        const std::vector<std::string> columns {
            "Тип", "Название", "X", "Y", "Состояние_наружное_знака", "Состояние_центра_знака", "Состояние_марки_знака",
            "obj"};
        const std::vector<std::string> values {TMapInfo::QuotedStr(std::to_string(point.Type)),
                                               TMapInfo::QuotedStr(point.Name),
                                               mi.RoundMIStr(point.Y, "0.01"),
                                               mi.RoundMIStr(point.X, "0.01"),
                                               TMapInfo::QuotedStr(point.OuterState),
                                               TMapInfo::QuotedStr(point.CentreState),
                                               TMapInfo::QuotedStr(point.MarkState),
                                               object.Name()};
        // An existing row is updated only when the select succeeded and the selection reports
        // rows. Otherwise the row is inserted with "ID" put before the other columns and point.Id
        // before the values.
        if (mi.IsSuccess && mi.TableInfo(std::string(kSelection), 8).AsInteger > 0) {
            mi.Update(kSelection, columns, values, 0);
        } else {
            std::vector<std::string> withId {"ID"};
            withId.insert(withId.end(), columns.begin(), columns.end());
            std::vector<std::string> valuesWithId {std::to_string(point.Id)};
            valuesWithId.insert(valuesWithId.end(), values.begin(), values.end());
            mi.Insert(kGeoPointsTable, withId, valuesWithId);
        }
        // The failure is taken before Finish, so the selection is still closed and edits are still
        // committed after an error.
        failure = TakeFailure(mi);
        Finish(mi, true);
        later = TakeFailure(mi);
    }
    return Report(mi, failure, later);
}

bool RemoveGeoPoint(TMapInfo& mi, std::int64_t id)
{
    SelectPoint(mi, id);
    mi.Delete(kSelection, 0);
    // The failure is taken before Finish here too, so the selection is closed after an error.
    // Finish does not zoom the front window on removal.
    const std::string failure = TakeFailure(mi);
    Finish(mi, false);
    return Report(mi, failure, TakeFailure(mi));
}

} // namespace vardel
