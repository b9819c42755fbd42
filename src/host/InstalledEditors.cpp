/*
 * Builds the set of editor callbacks that the general-information window and the survey-act window
 * receive, binding each slot of TInfoEditors to a card runner of the module. Most slots are plain
 * function references. The customer and object slots are lambdas that first build the nested
 * callbacks their cards need (an identity-document card, a heritage-document card, the derived map
 * data, the premises editor) and then run the card. SprRequestOf turns the picker request of the
 * information module into a request for the reference-book window.
 */
#include "host/InstalledEditors.h"

#include "cards/f_clientedit.h"
#include "cards/f_sprcoordsys.h"
#include "cards/f_sprcoordsysedit.h"
#include "common/u_rowtexts.h"
#include "derived/u_contourload.h"
#include "derived/u_derived.h"
#include "objects/f_flatedit.h"
#include "objects/f_oksinfo.h"
#include "refbooks/f_basicdocedit.h"
#include "refbooks/f_document.h"
#include "refbooks/f_spr.h"
#include "refbooks/f_sprbasicdocs.h"
#include "refbooks/f_spredit.h"

namespace vardel::host {

namespace {

// The identity document of a customer: a document card of the technical plan's kinds, in the group
// of identity documents.
constexpr int kIdentityPrgMask = 2;
// Passed as the group argument of RunDocumentCard to limit the identity card; the heritage card
// passes an empty group instead.
constexpr const char* kIdentityGroup = "0100";
// The heritage document of an object: a document card of the technical plan's kinds, in no group.
constexpr int kHeritagePrgMask = 2;

// Appending rows selects a whole data set and any other mode selects fields; only pmFieldsByIndex
// searches fields by index, every other mode by name. The other members are copied across, with
// Ref becoming the connection.
TSprRequest SprRequestOf(const TSprPickRequest& pick)
{
    TSprRequest request;
    request.Kind = pick.Mode == TSprPickMode::pmAppendRows ? TSprKind::skSelectDataSet : TSprKind::skSelectFields;
    request.FieldSearch = pick.Mode == TSprPickMode::pmFieldsByIndex ? TFieldSerch::fsByIndex : TFieldSerch::fsByName;
    request.MI = pick.MI;
    request.AppPath = pick.AppPath;
    request.Table = pick.Table;
    request.Connection = pick.Ref;
    request.Target = pick.Target;
    request.Fields = pick.Fields;
    request.Index = pick.Positions;
    request.WinScale = pick.WinScale;
    return request;
}

} // namespace

TInfoEditors InstalledInfoEditors()
{
    TInfoEditors editors;
    editors.EditClient = [](ui::TWindowHandle owner, db::TDatabase& prj, db::TDatabase& ref, std::string& id,
                            int winScale) {
        // Built on each call, so the identity card uses the customer card's databases and window
        // scale by reference; it is only valid while RunClientEdit runs.
        const TDocumentEditor identity = [&](ui::TWindowHandle card, std::string& documentId) {
            return RunDocumentCard(card, kIdentityPrgMask, prj, ref, documentId, kIdentityGroup, "", winScale);
        };
        return RunClientEdit(owner, "", prj, ref, id, winScale, identity);
    };
    editors.EditBasicDocument = [](ui::TWindowHandle owner, db::TDatabase& prj, db::TDatabase& ref, std::string& id,
                                   int winScale) { return RunBasicDocEdit(owner, prj, ref, id, winScale); };
    editors.StockBasicDocuments = [](ui::TWindowHandle owner, db::TDatabase& ref, db::TDatabase& prj, int winScale) {
        return RunSprBasicDocs(owner, ref, prj, winScale);
    };
    editors.PickFromSpr = [](ui::TWindowHandle owner, const TSprPickRequest& pick) {
        return RunSpr(owner, SprRequestOf(pick));
    };
    editors.EditRow = RunSprEdit;
    editors.EditCoordSys = RunCoordSysEdit;
    editors.ChooseCoordSystems = RunCoordSysList;
    editors.AddressText = LocationText;
    editors.EditObject = [](ui::TWindowHandle owner, TMapInfo* mi, db::TDatabase& prj, db::TDatabase& ref,
                            const std::string& appPath, const std::string& prjPath, int tpType, int work, int& id,
                            int winScale) {
        TObjectEditors objects;
        objects.EditDocument = [](ui::TWindowHandle card, db::TDatabase& p, db::TDatabase& r, std::string& documentId,
                                  int scale) {
            return RunDocumentCard(card, kHeritagePrgMask, p, r, documentId, "", "", scale);
        };
        objects.AddressText = LocationText;
        // Positional, so the order must match the members of the derived-data record; the contour
        // entry reads the catalogue file and loads its contours for object oksId.
        objects.Derived = {AreaInaccuracy, CharacterPointDistances, SpecificMarkDistances, BlocksOfOwner, ParcelsOfOwner,
                           [](TMapInfo& map, db::TDatabase& project, std::int64_t oksId, const std::string& file) {
                               return LoadContours(map, ReadCatalogueFile(map, file), ObjectContourLoad(project, oksId));
                           },
                           ParkingPointNumbers};
        TFlatEditors premises;
        // The premises editor gets a copy of the same derived callbacks, and the lambda below
        // holds premises by value.
        premises.Derived = objects.Derived;
        objects.EditPremises = [premises](ui::TWindowHandle window, TMapInfo* map, db::TDatabase& p, db::TDatabase& r,
                                          int plan, int works, std::int64_t oksId, std::int64_t& flatId, int scale) {
            return RunFlatEdit(window, map, p, r, plan, works, oksId, flatId, scale, premises);
        };
        return RunOksInfo(owner, mi, prj, ref, appPath, prjPath, tpType, work, id, winScale, objects);
    };
    return editors;
}

} // namespace vardel::host
