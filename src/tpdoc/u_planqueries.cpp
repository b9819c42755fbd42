/*
 * Opens the data sets a technical-plan build reads, all on one project connection. The constructor
 * first reads the plan's single TP row for its kind and application type, then opens qOKS filtered
 * by the kinds ObjectKinds derives from that plan kind. With no TP row, TPType stays 0,
 * ObjectKinds answers empty, and qOKS holds every object in states 0, 1 and 3.
 */
#include "tpdoc/u_planqueries.h"

#include <string>

namespace vardel::tpdoc {

namespace {

// The object kinds a plan of each kind covers ("" for every object).
std::string ObjectKinds(int planType, bool allObjects)
{
    switch (planType) {
    case 1: return "10, 20, 30, 1";
    case 10:
    // For example, a building's plan (10) that covers all objects answers "10, 20". Without
    // IsAllOks it answers "10" alone.
    case 20: return allObjects ? "10, 20" : std::to_string(planType);
    case 30:
    case 40:
    case 50: return std::to_string(planType);
    default: return {};
    }
}

} // namespace

TPlanQueries::TPlanQueries(db::TDatabase& con)
    : qTP(con, "Select Top 1 * From TP"),
      qClients(con, "Select * From Clients Order By Nn, ID"),
      qDocs(con, "Select b.ID, b.Nn, IsAppendix, IsInputData, Document_ID, Scale, Date_Create, Date_Update, d.ID As "
                 "Doc_ID, NameDoc, ShortNameDoc, Series, Number, DateDoc, AppliedFile_Name From Basic_Documents b "
                 "Left Join Documents d On b.Document_ID = d.ID Order By b.Nn, b.ID"),
      qOKS(con),
      qGeos(con, "Select * From Геопункты Where Тип in (0, 1, 5)"),
      qDevs(con, "Select * From Средства_измерения"),
      qCS(con, "Select * From CoordSystems Order By ID")
{
    if (!qTP.IsEmpty()) {
        TPType = static_cast<int>(qTP.FieldByName("Тип").AsInteger());
        TPAss = static_cast<int>(qTP.FieldByName("Вид_заявления").AsInteger());
    }
    // This runs after TPType is read, because the OKS filter depends on it. qOKS was constructed
    // without a query, so Open is its only query.
    const std::string kinds = ObjectKinds(TPType, !qTP.IsEmpty() && qTP.FieldByName("IsAllOks").AsBool());
    // the kinds are the program's own numbers, never the user's text
    qOKS.Open("Select * From Oks Where OKS_State in (0, 1, 3)" + (kinds.empty() ? "" : " And OKS_Type in (" + kinds + ")") +
              " Order By Nn, ID");
}

} // namespace vardel::tpdoc
