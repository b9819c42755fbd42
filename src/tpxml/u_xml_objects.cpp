/*
 * Writes the object sections of a technical-plan XML package: buildings, constructions, objects of
 * unfinished construction, premises, car-parking spaces, their parts, and a unified complex with
 * the objects it includes. The public writers read the current object rows from ex.qOks and choose
 * a branch by the mode that WorkOf derives from the work value: nothing, new, existing or parts.
 * They then hand each row to a per-kind writer; buildings, constructions and unfinished objects
 * share WriteObjectHead for their leading elements. Nested content (inner premises and spaces,
 * parts, map contours) is queried by object key through ex.Prj() and ex.MI(). ComplexEntries
 * narrows ex.qOks to one object at a time so that the same writers produce each entry of a
 * complex.
 */
#include "tpxml/u_xml_objects.h"

#include "common/u_maptables.h"
#include "common/u_ownernumber.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "tpxml/u_kinds.h"
#include "tpxml/u_xml_attributes.h"
#include "tpxml/u_xml_codelists.h"
#include "tpxml/u_xml_general.h"
#include "tpxml/u_xml_geometry.h"

#include <vector>

namespace vardel::tpxml {

namespace {

// Compared with the Ass_Code field by IsApartHouse to tell an apartment house from other
// buildings; the value is used as it stands.
constexpr const char* kApartHouse = "204003000000";
// A Package holds one existing object; several cannot be written as one change.
constexpr const char* kOneExisting = "В техническом плане изменения сведений должен быть внесен только один объект "
                                     "недвижимости.\r\nДля каждого объекта подготовьте отдельный технический план.";

// Every dataset queried here carries its key in an "ID" column; this reads it from the current
// row.
std::int64_t Id(db::TDataset& q)
{
    return q.FieldByName("ID").AsInteger();
}

// How messages name the car-parking space of the current row of `q` (Flats or OKS): by its cadastral
// number, else by its number in the object, else by its key.
std::string SpaceLabel(db::TDataset& q)
{
    // Example: an empty cadastral number and Flat_Number "3" give "№ 3"; if both are empty, a key
    // of 15 gives "с ключом 15".
    if (const std::string number = FieldText(q, "Cadastral_Number"); !number.empty()) return "\"" + number + "\"";
    if (const std::string number = FieldText(q, "Flat_Number"); !number.empty()) return "№ " + number;
    return "с ключом " + std::to_string(Id(q));
}

bool IsApartHouse(db::TDataset& q)
{
    return FieldText(q, "Ass_Code") == kApartHouse;
}

// The cadastral number of an existing object as its CadastralNumber attribute.
void SetCadastralNumber(TTPExport& ex, xml::TNode element, db::TDataset& q, bool allowNull)
{
    // An existing object is named by this number, so it is checked before it is written.
    const std::string number = FieldText(q, "Cadastral_Number");
    // Constructions and the complex pass allowNull, which selects the looser kCadastralNumberNull
    // pattern; buildings, premises and spaces must match kCadastralNumber.
    ex.Check(number, allowNull ? kCadastralNumberNull : kCadastralNumber,
             "Неправильный кадастровый номер ОКСа: \"%s\".");
    element.SetAttribute("CadastralNumber", number);
}

// The contours of the object `oksId` from ОКС under `node`.
void WriteObjectContours(TTPExport& ex, xml::TNode node, std::int64_t oksId, const std::string& alias, int workValue,
                         bool required)
{
    TMapInfo& mi = ex.MI();
    const auto label = [](TContourKind kind) { return std::string(KindName(kContourKinds, kind)); };
    // Takes only rows of this object whose contour type is formed, existing or deleted, ordered by
    // Col1, into a temporary table named `alias`, which WriteContours reads back.
    mi.Exec("Select * From %s Where Номер_ОН = %d and Тип_контура in(\"%q\", \"%q\", \"%q\") Order By Col1 Into %s "
            "NoSelect",
            {std::string(kMapObjects), oksId, label(TContourKind::ckFormed), label(TContourKind::ckExisting),
             label(TContourKind::ckDeleted), alias});
    bool written = false;
    // If the select failed, nothing is written, and a required object then reports a missing
    // contour below.
    if (mi.IsSuccess) written = WriteContours(ex, node, alias, kMapObjectPoints, false, workValue);
    // The temporary table is closed with rollback whether or not writing succeeded, so the alias
    // can be reused by the next object.
    mi.CloseTable(alias, ctRollback);
    // Callers pass isNew as `required`, so only a new object must have a contour on the map; an
    // existing one may have none.
    if (!written && required)
        ex.Fail("Не найден контур объекта недвижимости на карте (Номер_ОН = " + std::to_string(oksId) + ").");
}

// The contours of the part `subId` from ОКС_части; answers whether any was written.
bool WritePartContours(TTPExport& ex, xml::TNode node, std::int64_t subId, int workValue)
{
    TMapInfo& mi = ex.MI();
    const std::string alias = "q_bld_prt";
    // Same pattern as WriteObjectContours, but the part's contours are keyed by Номер_части and
    // their points live in ОКС_части_точки.
    mi.Exec("Select * From %s Where Номер_части = %d Order By Col1 Into %s NoSelect",
            {std::string("ОКС_части"), subId, alias});
    bool written = false;
    // The `part` flag tells WriteContours to use the parts points table; the result tells
    // WriteObjectParts whether to report a part with neither contour nor plans.
    if (mi.IsSuccess) written = WriteContours(ex, node, alias, "ОКС_части_точки", true, workValue);
    mi.CloseTable(alias, ctRollback);
    return written;
}

bool HasPremises(TTPExport& ex, std::int64_t oksId)
{
    // Any Flats row of the object counts, whatever its Flat_Type, so parking spaces make a
    // building "have premises" too.
    db::TDataset q(ex.Prj(), "Select ID From Flats Where OKS_ID=:OKS_ID", {{"OKS_ID", db::TValue(oksId)}});
    return !q.IsEmpty();
}

// What every kind of object writes first: its element (an existing one with its number), the
// cadastral regions of constructions and unfinished objects, blocks, old numbers, parent parcels
// and, for a new object, the method of formation and the previous numbers.
struct TObjectHead {
    // The element created for the object: New<kind> or Exist<kind>.
    xml::TNode El;
    std::int64_t Id;
    // True only when the work mode is wmNew; callers use it to demand assignation, contours and
    // readiness.
    bool IsNew;
    // Copied from TWork::Required, true for creation and formation; passed to the section writers
    // as their required flag.
    bool Required;
};

TObjectHead WriteObjectHead(TTPExport& ex, xml::TNode parent, db::TDataset& q, int workValue, const std::string& kind,
                            bool construction, bool previousChecked)
{
    // The mode decides both the element name and whether the method of formation and previous
    // numbers are written.
    const TWork work = WorkOf(workValue);
    const TObjectHead h {{}, Id(q), work.Mode == TWorkMode::wmNew, work.Required};
    // Example: kind "Building" with a new work gives "NewBuilding"; with a change it gives
    // "ExistBuilding".
    xml::TNode el = AddNode(parent, (h.IsNew ? "New" : "Exist") + kind);
    // `construction` doubles as allowNull, so constructions and unfinished objects may carry a
    // number matching the looser pattern.
    if (!h.IsNew) SetCadastralNumber(ex, el, q, construction);
    // Cadastral regions are written only for constructions and unfinished objects; buildings go
    // straight to blocks.
    if (construction) WriteCadastralRegions(ex, el, h.Id);
    WriteCadastralBlocks(ex, el, h.Id, true, h.Required, construction);
    WriteOldNumbers(ex, el, "OKSOldNumbers", "OKS_ID", h.Id);
    WriteParentParcels(ex, el, h.Id);
    if (h.IsNew) {
        // Method and previous numbers belong only to a new object; `previousChecked` is forwarded
        // unchanged and is false only for an apartment house.
        WriteMethod(ex, el, q);
        WritePrevNumbers(ex, el, h.Id, previousChecked);
    }
    // Returned as a fresh aggregate so callers can unpack it with a structured binding.
    return {el, h.Id, h.IsNew, h.Required};
}

// --- buildings ------------------------------------------------------------------------------------

void WriteBuilding(TTPExport& ex, xml::TNode parent, db::TDataset& q, int workValue, bool apartHouse,
                   bool premisesInside)
{
    // An apartment house passes false for previousChecked; every other building passes true.
    const auto [el, id, isNew, req] = WriteObjectHead(ex, parent, q, workValue, "Building", false, !apartHouse);
    const std::string assignation = FieldText(q, "Ass_Code");
    if (!assignation.empty()) {
        // The assignation is a code validated against the dAssBuilding code list; a missing one is
        // an error only for a new building.
        CheckCode(ex, "dAssBuilding", assignation, "назначение здания");
        AddText(el, "AssignationBuilding", assignation);
    } else if (isNew) {
        ex.Fail("Назначение здания не указано.");
    }
    const std::string name = Cleaned(q.FieldByName("OKS_Name"));
    if (!name.empty()) AddText(el, "Name", name);
    WriteElementsConstruct(ex, el, id, req);
    WriteExploitationChar(ex, el, q, req);
    WriteFloors(ex, el, q, req);
    WriteObjectArea(ex, el, id, req);
    WriteFirstAddress(ex, el, id, "здания", TAddressKind::akBuilding, req);
    // The new flag makes the map contour mandatory; each object kind uses its own alias, such as
    // q_bld, for the temporary table.
    WriteObjectContours(ex, el, id, "q_bld", workValue, isNew);
    WritePermittedUses(ex, el, false, id);
    // Premises are listed before car-parking spaces; an apartment house written under
    // NewApartHouse passes false here, because its lists are added beside the building instead.
    if (premisesInside) {
        WriteInnerPremises(ex, el, id, false, workValue);
        WriteInnerPremises(ex, el, id, true, workValue);
    }
    // Floor plans are flagged as mandatory only for a new apartment house.
    WriteObjectPlans(ex, el, id, apartHouse && isNew);
    // Parts are written without their own wrapper number (false), since the object's number is
    // already on its element.
    WriteObjectParts(ex, el, TOksType::otBuilding, id, FieldText(q, "Cadastral_Number"), false, workValue);
    WriteMaximumDepthHeight(ex, el, q);
    WriteCulturalHeritage(ex, el, KeyOf(q.FieldByName("Cultural_ID")));
}

// --- constructions and objects of unfinished construction ---------------------------------------

void WriteConstruction(TTPExport& ex, xml::TNode parent, db::TDataset& q, int workValue)
{
    // `construction` is true for the head, so regions are written and a number matching
    // kCadastralNumberNull is accepted.
    const auto [el, id, isNew, req] = WriteObjectHead(ex, parent, q, workValue, "Construction", true, true);
    // Unlike a building, a construction's assignation is free text from Ass_Name and is not
    // checked against a code list.
    const std::string assignation = FieldText(q, "Ass_Name");
    if (!assignation.empty())
        AddText(el, "AssignationName", assignation);
    else if (isNew)
        ex.Fail("Назначение сооружения не указано.");
    const std::string name = Cleaned(q.FieldByName("OKS_Name"));
    if (!name.empty()) AddText(el, "Name", name);
    WriteExploitationChar(ex, el, q, req);
    // Floors are never required for a construction, whatever the work.
    WriteFloors(ex, el, q, false);
    WriteKeyParameters(ex, el, id, true, req);
    // Water object name is passed to the location writer for constructions only; the complex and
    // unfinished objects pass an empty string.
    WriteLocations(ex, el, id, "сооружения", TAddressKind::akConstruction, FieldText(q, "WaterObjectName"), req);
    WriteObjectContours(ex, el, id, "q_con", workValue, isNew);
    WritePermittedUses(ex, el, false, id);
    // A construction writes both inner lists unconditionally; each returns at once when it finds
    // no Flats rows.
    WriteInnerPremises(ex, el, id, false, workValue);
    WriteInnerPremises(ex, el, id, true, workValue);
    WriteObjectPlans(ex, el, id, false);
    WriteObjectParts(ex, el, TOksType::otConstruction, id, FieldText(q, "Cadastral_Number"), false, workValue);
    WriteMaximumDepthHeight(ex, el, q);
    WriteCulturalHeritage(ex, el, KeyOf(q.FieldByName("Cultural_ID")));
    WriteCompositeConstruction(ex, el, id);
}

void WriteUncompleted(TTPExport& ex, xml::TNode parent, db::TDataset& q, int workValue)
{
    const auto [el, id, isNew, req] = WriteObjectHead(ex, parent, q, workValue, "Uncompleted", true, true);
    // The assignation of an unfinished object comes from the project field Ass_Prj.
    const std::string assignation = FieldText(q, "Ass_Prj");
    if (!assignation.empty())
        AddText(el, "AssignationName", assignation);
    else if (isNew)
        ex.Fail("Назначение объекта незавершенного строительства не указано.");
    // The false flag distinguishes this from the construction call, which passes true.
    WriteKeyParameters(ex, el, id, false, req);
    WriteLocations(ex, el, id, "объекта незавершенного строительства", TAddressKind::akBuilding, "", req);
    WriteObjectContours(ex, el, id, "q_unc", workValue, isNew);
    const std::string readiness = FieldText(q, "Readiness");
    if (!readiness.empty()) {
        // The readiness text must match kDegreeReadiness; the message states the expected range, a
        // whole percentage from 1 to 99.
        ex.Check(readiness, kDegreeReadiness,
                 "Неправильная степень готовности объекта незавершенного строительства: \"%s\".\r\n"
                 "Степень готовности указывается целым числом процентов от 1 до 99.");
        AddText(el, "DegreeReadiness", readiness);
    } else if (isNew) {
        ex.Fail("Степень готовности объекта незавершенного строительства не указано.");
    }
    WriteMaximumDepthHeight(ex, el, q);
}

// --- premises and car-parking spaces as the plan's objects ----------------------------------------

void WriteParentNumbers(TTPExport& ex, xml::TNode el, db::TDataset& q)
{
    xml::TNode parent;
    // Both parent numbers share one ParentCadastralNumber element, created only when the first
    // non-empty number is met, so it is absent when both are empty.
    const std::string oks = FieldText(q, "Cadastral_Number_OKS");
    if (!oks.empty()) {
        parent = AddNode(el, "ParentCadastralNumber");
        // The building number is checked with the looser pattern, while the flat number below uses
        // the strict one.
        ex.Check(oks, kCadastralNumberNull,
                 "Неправильный кадастровый номер здания или сооружения, в котором расположено помещение: \"%s\".");
        AddText(parent, "CadastralNumberOKS", oks);
    }
    const std::string flat = FieldText(q, "Cadastral_Number_Flat");
    if (!flat.empty()) {
        if (!parent) parent = AddNode(el, "ParentCadastralNumber");
        ex.Check(flat, kCadastralNumber,
                 "Неправильный кадастровый номер квартиры, в которой расположена комната: \"%s\".");
        AddText(parent, "CadastralNumberFlat", flat);
    }
}

void WriteFlat(TTPExport& ex, xml::TNode parent, db::TDataset& q, int workValue)
{
    // Premises do not use WriteObjectHead: they have no cadastral regions or parent parcels, and
    // their blocks are written with the second and last flags false.
    const TWork work = WorkOf(workValue);
    const bool isNew = work.Mode == TWorkMode::wmNew;
    const bool req = work.Required;
    const std::int64_t id = Id(q);
    xml::TNode el = AddNode(parent, isNew ? "NewFlat" : "ExistFlat");
    if (!isNew) SetCadastralNumber(ex, el, q, false);
    WriteCadastralBlocks(ex, el, id, false, req, false);
    WriteOldNumbers(ex, el, "OKSOldNumbers", "OKS_ID", id);
    WriteParentNumbers(ex, el, q);
    if (isNew) {
        WriteMethod(ex, el, q);
        // Previous numbers of a premises are written with the check flag false.
        WritePrevNumbers(ex, el, id, false);
    }
    WriteAssignationFlat(ex, el, q, req);
    const std::string name = Cleaned(q.FieldByName("OKS_Name"));
    if (!name.empty()) AddText(el, "Name", name);
    WriteObjectArea(ex, el, id, req);
    WriteFirstAddress(ex, el, id, "помещения", TAddressKind::akPremises, req);
    // poObject marks the position as the plan's own object; the last argument is false for
    // premises and true for car-parking spaces.
    WritePositionInObject(ex, el, TPositionOwner::poObject, id, req, false);
    WritePermittedUses(ex, el, false, id);
    // Parts are nested without a wrapper number, as for buildings.
    WriteFlatParts(ex, el, id, FieldText(q, "Cadastral_Number"), false, workValue);
    WriteCulturalHeritage(ex, el, KeyOf(q.FieldByName("Cultural_ID")));
}

void WriteCarParkingSpace(TTPExport& ex, xml::TNode parent, db::TDataset& q, int workValue)
{
    const TWork work = WorkOf(workValue);
    const bool isNew = work.Mode == TWorkMode::wmNew;
    const bool req = work.Required;
    const std::int64_t id = Id(q);
    xml::TNode el = AddNode(parent, isNew ? "NewCarParkingSpace" : "ExistCarParkingSpace");
    if (!isNew) SetCadastralNumber(ex, el, q, false);
    WriteCadastralBlocks(ex, el, id, false, req, false);
    WriteOldNumbers(ex, el, "OKSOldNumbers", "OKS_ID", id);
    const std::string oks = FieldText(q, "Cadastral_Number_OKS");
    if (!oks.empty()) {
        // Here the parent building number must match the strict pattern; in WriteParentNumbers the
        // same field may match the looser one.
        ex.Check(oks, kCadastralNumber,
                 "Неправильный кадастровый номер здания или сооружения, в котором расположено машино-место: \"%s\".");
        AddText(AddNode(el, "ParentCadastralNumber"), "CadastralNumberOKS", oks);
    }
    const std::string other = FieldText(q, "Cadastral_Number_Flat");
    if (!other.empty()) {
        // Cadastral_Number_Flat is reused for the number of the complex that holds the space,
        // written under OtherParentCadastralNumbers.
        ex.Check(other, kCadastralNumberNull,
                 "Неправильный кадастровый номер ЕНК или ПИК, если объект недвижимости (имущественное право на него) "
                 "входит в состав ЕНК или ПИК, в котором расположено машино-место: \"%s\".");
        AddText(AddNode(el, "OtherParentCadastralNumbers"), "CadastralNumber", other);
    }
    if (isNew) {
        WriteMethod(ex, el, q);
        WritePrevNumbers(ex, el, id, false);
    }
    WriteObjectArea(ex, el, id, req);
    WriteFirstAddress(ex, el, id, "помещения", TAddressKind::akCarParkingSpace, req);
    WritePositionInObject(ex, el, TPositionOwner::poObject, id, req, true);
    // A marks owner of 0 means the space is itself the OKS row: its key gives the distances (owner
    // kind 0) and also numbers its marks on the map.
    WriteSpecificLocation(ex, el, id, 0, SpaceLabel(q));
}

// --- parts -------------------------------------------------------------------------------------------

db::TDataset Parts(TTPExport& ex, std::int64_t oksId, TPartKind kind)
{
    // Parts of one object and one round, in the order Nn, then ID; the kind is compared through
    // its stored value.
    return db::TDataset(ex.Prj(), "Select * From OKSSub Where OKS_ID=:OKS_ID and Kind=:Kind Order By Nn, ID",
                        {{"OKS_ID", db::TValue(oksId)}, {"Kind", db::TValue(std::int64_t(StoredValue(kind)))}});
}

// The Definition or NumberRecord of a part of round `kind`.
void SetPartNumber(TTPExport& ex, xml::TNode part, TPartKind kind, const std::string& number)
{
    // An empty number is reported first; a new part then gets it as its Definition with no format
    // check.
    if (number.empty()) ex.Fail("Не указан номер (обозначение) части.");
    if (kind == TPartKind::pkNew) {
        part.SetAttribute("Definition", number);
        return;
    }
    // Only a changed, existing part has a record number, and that must match kNumberRecord.
    ex.Check(number, kNumberRecord, "Неправильный учетный номер изменяемой части: \"%s\".");
    part.SetAttribute("NumberRecord", number);
}

void WritePartTail(TTPExport& ex, xml::TNode part, db::TDataset& q)
{
    const std::string encumbrance = FieldText(q, "Encumbrance");
    // Every part must name an encumbrance; the message identifies the part by its Number field.
    if (encumbrance.empty()) ex.Fail("Не указано обременение для части \"" + FieldText(q, "Number") + "\".");
    AddText(part, "Encumbrance", encumbrance);
    const std::string description = FieldText(q, "Description");
    // The description is optional and omitted when empty.
    if (!description.empty()) AddText(part, "Description", description);
}

// New parts, then (but in a plan of a new object) the existing ones.
std::vector<TPartKind> Rounds(int workValue)
{
    // A plan of a new object has no existing parts, so only the round of new parts is run.
    // Example: a change plan with two new parts and one existing part writes the two new ones
    // first, then the existing one.
    if (IsNewWork(workValue)) return {TPartKind::pkNew};
    return {TPartKind::pkNew, TPartKind::pkExisting};
}

xml::TNode AddPartsWrapper(TTPExport& ex, xml::TNode node, const std::string& name, const std::string& number,
                           bool withNumber, const std::string& message)
{
    // The wrapper is created eagerly, so a parts-only plan has it even when no part follows.
    xml::TNode wrapper = AddNode(node, name);
    if (withNumber) {
        // The object's number is validated against the strict pattern with the caller's message
        // before it is added.
        ex.Check(number, kCadastralNumber, message);
        AddText(wrapper, "CadastralNumber", number);
    }
    return wrapper;
}

// --- the unified complex ---------------------------------------------------------------------------

// The objects of the kinds `types`, in the plan's order.
db::TDataset ObjectsOf(TTPExport& ex, std::initializer_list<TOksType> types)
{
    std::string list;
    db::TParams params;
    for (const TOksType type : types) {
        // Parameters are named Type0, Type1, …, by the count so far. Example: three types give "in
        // (:Type0, :Type1, :Type2)".
        const std::string name = "Type" + std::to_string(params.size());
        list += (list.empty() ? ":" : ", :") + name;
        params.push_back({name, db::TValue(StoredValue(type))});
    }
    // Rows come in the plan's order, Nn then ID, over the whole OKS table and not per object.
    return db::TDataset(ex.Prj(), "Select * From OKS Where OKS_Type in (" + list + ") Order By Nn, ID", params);
}

// The kinds of object a unified complex may include.
constexpr std::initializer_list<TOksType> kIncludedTypes {TOksType::otBuilding, TOksType::otConstruction,
                                                          TOksType::otUncompleted};

// The kind of an included object as the code list of kinds of real estate (dRealty) names it.
std::string EntryObjectType(std::int64_t oksType)
{
    // A building and an unfinished object each get their own code; every other kind, in practice a
    // construction, falls to the last return.
    if (StoredKind(kOksTypes, oksType) == TOksType::otBuilding) return "002001002000";
    if (StoredKind(kOksTypes, oksType) == TOksType::otUncompleted) return "002001005000";
    return "002001004000";
}

void WriteComposition(TTPExport& ex, xml::TNode el, bool isNew)
{
    // Lists buildings, constructions and unfinished objects of the plan in the plan's order.
    db::TDataset q = ObjectsOf(ex, kIncludedTypes);
    xml::TNode inserts;
    for (q.First(); !q.Eof(); q.Next()) {
        // An object being excluded from the complex is not listed.
        const auto state = StoredKind(kOksStates, q.FieldByName("OKS_State").AsInteger());
        // A row whose state does not map to a known kind is skipped as well as one being excluded.
        if (!state || state == TOksState::osExcluded) continue;
        const bool formed = state == TOksState::osFormed;
        // CompositionENK and InsertEntryObjects are created with the first listed object, so
        // neither appears when nothing is listed.
        if (!inserts) inserts = AddNode(AddNode(el, "CompositionENK"), "InsertEntryObjects");
        xml::TNode insert = AddNode(inserts, "InsertEntryObject");
        // A formed object has no number yet, so only its type is written; any other listed object
        // also carries its checked cadastral number.
        xml::TNode entry = AddNode(insert, formed ? "NewEntryObject" : "ExistEntryObject");
        AddText(entry, "ObjectType", EntryObjectType(q.FieldByName("OKS_Type").AsInteger()));
        if (!formed) {
            const std::string number = FieldText(q, "Cadastral_Number");
            ex.Check(number, kCadastralNumberNull, "Неправильный кадастровый номер ОКСа: \"%s\".");
            AddText(entry, "CadastralNumber", number);
        }
    }
    // An empty composition is an error only for a new complex; an existing complex may list
    // nothing.
    if (!inserts && isNew) ex.Fail("Не внесены объекты, входящие в состав единого недвижимого комплекса.");
}

// Parts-only plan of a complex: the complex's number, then one element per part of every
// building and construction of the plan; the schema gives a part of a complex nothing but the
// number of the object it lies in.
void WriteComplexParts(TTPExport& ex, xml::TNode package, db::TDataset& complex, int workValue)
{
    xml::TNode wrapper = AddNode(package, "SubUnifiedComplex");
    const std::string complexNumber = FieldText(complex, "Cadastral_Number");
    // The complex's number goes first and may match the looser pattern.
    ex.Check(complexNumber, kCadastralNumberNull, "Неправильный кадастровый номер ЕНК: \"%s\".");
    AddText(wrapper, "CadastralNumberUnifiedComplex", complexNumber);
    // Only buildings and constructions are searched for parts; unfinished objects are left out.
    db::TDataset objects = ObjectsOf(ex, {TOksType::otBuilding, TOksType::otConstruction});
    int written = 0;
    // The object loop runs once per round, so every new part of all objects precedes every
    // existing part.
    for (const TPartKind kind : Rounds(workValue)) {
        for (objects.First(); !objects.Eof(); objects.Next()) {
            const std::string objectNumber = FieldText(objects, "Cadastral_Number");
            db::TDataset parts = Parts(ex, Id(objects), kind);
            for (parts.First(); !parts.Eof(); parts.Next()) {
                // The element name joins the part kind name and "UnifiedComplex"; the part's own
                // number, area and encumbrance are not written.
                xml::TNode part = AddNode(wrapper, std::string(KindName(kPartKinds, kind)) + "UnifiedComplex");
                // The number is checked per part, so an object without parts is never checked.
                ex.Check(objectNumber, kCadastralNumberNull, "Неправильный кадастровый номер ОКСа: \"%s\".");
                AddText(part, "CadastralNumber", objectNumber);
                ++written;
            }
        }
    }
    // A parts-only plan of a complex with no parts anywhere is refused.
    if (written == 0) ex.Fail("В техническом плане образования частей не внесено ни одной части.");
}

void ComplexPackage(TTPExport& ex, xml::TNode package, int workValue)
{
    const TWork work = WorkOf(workValue);
    // With no recognised work, the complex section is left out entirely.
    if (work.Mode == TWorkMode::wmNone) return;
    db::TDataset q = ObjectsOf(ex, {TOksType::otUnifiedComplex});
    // Zero complexes and more than one are both refused; the function returns either way.
    if (q.RecordCount() != 1) {
        ex.Fail("В техническом плане единого недвижимого комплекса должен быть внесен один ОН с типом ЕНК.");
        return;
    }
    q.First();
    // A parts plan writes only SubUnifiedComplex and none of the complex's own details.
    if (work.Mode == TWorkMode::wmParts) {
        WriteComplexParts(ex, package, q, workValue);
        return;
    }
    const bool isNew = work.Mode == TWorkMode::wmNew;
    const std::int64_t id = Id(q);
    xml::TNode el = AddNode(package, isNew ? "NewUnifiedComplex" : "ExistUnifiedComplex");
    // The existing complex's number may match the looser pattern (allowNull true).
    if (!isNew) SetCadastralNumber(ex, el, q, true);
    // Mirrors WriteObjectHead for a construction: regions, blocks, old numbers and parent parcels,
    // then method and previous numbers when new.
    WriteCadastralRegions(ex, el, id);
    WriteCadastralBlocks(ex, el, id, true, work.Required, true);
    WriteOldNumbers(ex, el, "OKSOldNumbers", "OKS_ID", id);
    WriteParentParcels(ex, el, id);
    if (isNew) {
        WriteMethod(ex, el, q);
        WritePrevNumbers(ex, el, id, true);
    }
    const std::string assignation = FieldText(q, "Ass_UnifiedComplex");
    if (!assignation.empty()) AddText(el, "AssignationName", assignation);
    const std::string name = Cleaned(q.FieldByName("OKS_Name"));
    if (!name.empty()) AddText(el, "Name", name);
    // Location is never required for the complex.
    WriteLocations(ex, el, id, "сооружения", TAddressKind::akUnifiedComplex, "", false);
    WriteComposition(ex, el, isNew);
}

// The objects included in the complex that are formed or changed, each in an EntryENK of its own,
// written by its own state: a formed object as a creation, a changed one as a change. The
// dialog's filter of qOks is kept.
void ComplexEntries(TTPExport& ex, xml::TNode complex)
{
    db::TDataset q = ObjectsOf(ex, kIncludedTypes);
    // The filter on the shared qOks is saved so that it can be put back after each object has been
    // written through it.
    const std::string savedFilter = ex.qOks.Filter();
    xml::TNode entries;
    try {
        for (q.First(); !q.Eof(); q.Next()) {
            const auto state = StoredKind(kOksStates, q.FieldByName("OKS_State").AsInteger());
            // Only formed and changed objects get an entry; existing, excluded and unknown ones
            // are skipped.
            if (state != TOksState::osFormed && state != TOksState::osChanged) continue;
            // The work value is chosen per object: creation for a formed object and change for a
            // changed one, so each is written under its own mode.
            const int work = StoredValue(state == TOksState::osFormed ? TWorkKind::wkCreation : TWorkKind::wkChange);
            // Narrowing qOks to this one ID makes the Write* functions below, which read qOks, see
            // exactly one row.
            ex.qOks.SetFilter("ID = :ID", {{"ID", db::TValue(Id(q))}});
            // EntryUnifiedComplex is created with the first entry, so it is absent when no object
            // qualifies.
            if (!entries) entries = AddNode(complex, "EntryUnifiedComplex");
            xml::TNode entry = AddNode(entries, "EntryENK");
            xml::TNode package = AddNode(entry, "Package");
            const auto type = StoredKind(kOksTypes, q.FieldByName("OKS_Type").AsInteger());
            // wrapper false tells the writers they are inside a complex: one object, no New* list
            // element.
            if (type == TOksType::otBuilding)
                WriteBuildings(ex, package, work, false);
            else if (type == TOksType::otConstruction)
                WriteConstructions(ex, package, work, false);
            else
                WriteUncompleteds(ex, package, work, false);
            // Each entry carries its own conclusion and schemes after its package.
            WriteConclusion(ex, entry);
            WriteSchemes(ex, entry, "EntryENK");
        }
    } catch (...) {
        ex.qOks.SetFilter(savedFilter);
        throw;
    }
    ex.qOks.SetFilter(savedFilter);
}

} // namespace

TWork WorkOf(int workValue)
{
    // A value that maps to no known work kind yields a default TWork.
    const auto kind = StoredKind(kWorkKinds, workValue);
    if (!kind) return {};
    switch (*kind) {
    case TWorkKind::wkCreation:
    // Creation and formation both produce a new object and make its sections required.
    case TWorkKind::wkFormation: return {TWorkMode::wmNew, true};
    // A change writes an existing object, with its sections optional.
    case TWorkKind::wkChange: return {TWorkMode::wmExist, false};
    case TWorkKind::wkPartFormation:
    // Both part kinds of work write only parts of an object.
    case TWorkKind::wkPartChange: return {TWorkMode::wmParts, false};
    }
    return {};
}

bool IsNewWork(int workValue)
{
    // True only for creation and formation; Rounds and WriteInnerPremises use it to tell a plan of
    // a new object from the rest.
    return WorkOf(workValue).Mode == TWorkMode::wmNew;
}

void WriteBuildings(TTPExport& ex, xml::TNode node, int workValue, bool wrapper)
{
    ex.Log("xml_Buildings_07 Begin");
    // Works on the shared qOks, which ComplexEntries may have filtered to a single object.
    db::TDataset& q = ex.qOks;
    const TWork work = WorkOf(workValue);
    const int count = q.RecordCount();
    // The cursor is placed on the first row before any branch reads a field or loops.
    q.First();
    if (count == 0 || work.Mode == TWorkMode::wmNone) {
        // nothing to write
    } else if (work.Mode == TWorkMode::wmParts) {
        // A parts plan must hold exactly one building; the wrapper flag true makes
        // WriteObjectParts write its number and demand at least one part.
        if (count > 1)
            ex.Fail("В техническом плане образования частей здания должно быть внесено только одно здание.");
        else
            WriteObjectParts(ex, node, TOksType::otBuilding, Id(q), FieldText(q, "Cadastral_Number"), true, workValue);
    } else if (work.Mode == TWorkMode::wmExist) {
        // Only one existing building may be changed per plan; more rows give the kOneExisting
        // message.
        if (count > 1)
            ex.Fail(kOneExisting);
        else
            WriteBuilding(ex, node, q, workValue, false, true);
    } else if (!wrapper) {
        // An object included in a unified complex: the entry holds the building alone.
        const bool apart = IsApartHouse(q);
        if (apart && HasPremises(ex, Id(q)))
            ex.Fail("Многоквартирный дом с помещениями не может быть указан как объект, входящий в состав единого "
                    "недвижимого комплекса.");
        WriteBuilding(ex, node, q, workValue, false, !apart);
    } else if (count == 1 && IsApartHouse(q)) {
        xml::TNode house = AddNode(node, "NewApartHouse");
        const std::int64_t id = Id(q);
        WriteBuilding(ex, house, q, workValue, true, false);
        // Only ftPremises rows count here: a house with parking spaces but no premises is refused.
        db::TDataset flats(ex.Prj(), "Select ID From Flats Where OKS_ID=:OKS_ID and Flat_Type=:Flat_Type",
                           {{"OKS_ID", db::TValue(id)}, {"Flat_Type", db::TValue(StoredValue(TFlatType::ftPremises))}});
        if (flats.IsEmpty()) ex.Fail("Не внесены помещения многоквартирного дома.");
        // The lists go under the house element, not the building, which is why the building was
        // written with premisesInside false.
        WriteInnerPremises(ex, house, id, false, workValue);
        WriteInnerPremises(ex, house, id, true, workValue);
    } else {
        // Several buildings, apartment houses among them, each with its premises inside it.
        xml::TNode list = AddNode(node, "NewBuildings");
        // The loop continues from the row set by First above; each building carries its premises
        // inside itself.
        for (; !q.Eof(); q.Next()) WriteBuilding(ex, list, q, workValue, false, true);
    }
    ex.Log("xml_Buildings_07 End");
}

void WriteConstructions(TTPExport& ex, xml::TNode node, int workValue, bool wrapper)
{
    ex.Log("xml_Constructions_07 Begin");
    db::TDataset& q = ex.qOks;
    const TWork work = WorkOf(workValue);
    const int count = q.RecordCount();
    q.First();
    // With no rows or no recognised work, nothing is written and no error is raised.
    if (count == 0 || work.Mode == TWorkMode::wmNone) {
        // nothing to write
    } else if (work.Mode == TWorkMode::wmParts) {
        if (count > 1)
            ex.Fail("В техническом плане образования частей сооружения должно быть внесено только одно сооружение.");
        else
            WriteObjectParts(ex, node, TOksType::otConstruction, Id(q), FieldText(q, "Cadastral_Number"), true,
                             workValue);
    } else if (work.Mode == TWorkMode::wmExist) {
        if (count > 1)
            ex.Fail(kOneExisting);
        else
            WriteConstruction(ex, node, q, workValue);
    } else {
        // Inside a complex (wrapper false) the construction goes straight under the node and the
        // loop stops after the first row.
        xml::TNode list = wrapper ? AddNode(node, "NewConstructions") : node;
        for (; !q.Eof(); q.Next()) {
            WriteConstruction(ex, list, q, workValue);
            if (!wrapper) break;
        }
    }
    ex.Log("xml_Constructions_07 End");
}

void WriteUncompleteds(TTPExport& ex, xml::TNode node, int workValue, bool wrapper)
{
    ex.Log("xml_Uncompleted_07 Begin");
    db::TDataset& q = ex.qOks;
    const TWork work = WorkOf(workValue);
    const int count = q.RecordCount();
    q.First();
    // Parts mode is tested before the row count, so a parts plan for unfinished objects is refused
    // even with no rows.
    if (work.Mode == TWorkMode::wmParts) {
        ex.Fail("Технический план образования частей j,]trnf незавершенного строительства не предусмотрен "
                "законодательством.");
    } else if (count == 0 || work.Mode == TWorkMode::wmNone) {
        // nothing to write
    } else if (work.Mode == TWorkMode::wmExist) {
        if (count > 1)
            ex.Fail(kOneExisting);
        else
            WriteUncompleted(ex, node, q, workValue);
    } else {
        // Same as constructions: a list element only when wrapped; otherwise one object directly
        // under the node.
        xml::TNode list = wrapper ? AddNode(node, "NewUncompleteds") : node;
        for (; !q.Eof(); q.Next()) {
            WriteUncompleted(ex, list, q, workValue);
            if (!wrapper) break;
        }
    }
    ex.Log("xml_Uncompleted_07 End");
}

void WriteFlats(TTPExport& ex, xml::TNode node, int workValue)
{
    ex.Log("xml_Flats_07 Begin");
    db::TDataset& q = ex.qOks;
    const TWork work = WorkOf(workValue);
    const int count = q.RecordCount();
    q.First();
    if (work.Mode == TWorkMode::wmParts) {
        // Exactly one premises is required in a parts plan; zero rows are refused as well, since
        // the parts test comes first.
        if (count == 1)
            WriteFlatParts(ex, node, Id(q), FieldText(q, "Cadastral_Number"), true, workValue);
        else
            ex.Fail("В техническом плане образования частей помещения должно быть внесено только одно помещение.");
    } else if (count == 0 || work.Mode == TWorkMode::wmNone) {
        // nothing to write
    } else if (work.Mode == TWorkMode::wmExist) {
        if (count > 1)
            ex.Fail(kOneExisting);
        else
            WriteFlat(ex, node, q, workValue);
    } else {
        // New premises always go under a NewFlats list, with no single-object form.
        xml::TNode list = AddNode(node, "NewFlats");
        for (; !q.Eof(); q.Next()) WriteFlat(ex, list, q, workValue);
    }
    ex.Log("xml_Flats_07 End");
}

void WriteCarParkingSpaces(TTPExport& ex, xml::TNode node, int workValue)
{
    ex.Log("xml_CarParkingSpace_07 Begin");
    db::TDataset& q = ex.qOks;
    const TWork work = WorkOf(workValue);
    const int count = q.RecordCount();
    q.First();
    if (work.Mode == TWorkMode::wmParts) {
        // Parts of car-parking spaces are refused before the row count is looked at.
        ex.Fail("Технический план образования частей машино-мест не предусмотрен законодательством.");
    } else if (count == 0 || work.Mode == TWorkMode::wmNone) {
        // nothing to write
    } else if (work.Mode == TWorkMode::wmExist) {
        if (count > 1)
            ex.Fail(kOneExisting);
        else
            WriteCarParkingSpace(ex, node, q, workValue);
    } else {
        // Each new space is written under NewCarParkingSpaces with its own specific location.
        xml::TNode list = AddNode(node, "NewCarParkingSpaces");
        for (; !q.Eof(); q.Next()) WriteCarParkingSpace(ex, list, q, workValue);
    }
    ex.Log("xml_CarParkingSpace_07 End");
}

void WriteInnerPremises(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool parking, int workValue)
{
    const TFlatType type = parking ? TFlatType::ftCarParkingSpace : TFlatType::ftPremises;
    // Ordering by Flat_State first groups the rows by state before Nn and ID.
    db::TDataset q(ex.Prj(),
                   "Select * From Flats Where OKS_ID=:OKS_ID and Flat_Type=:Flat_Type Order By Flat_State, Nn, ID",
                   {{"OKS_ID", db::TValue(oksId)}, {"Flat_Type", db::TValue(StoredValue(type))}});
    // Without rows no list element is created at all.
    if (q.IsEmpty()) return;
    const std::string base = KindName(kFlatTypes, type);
    const bool byState = !IsNewWork(workValue);
    // The list name is the kind name with "s" appended.
    xml::TNode list = AddNode(node, base + "s");
    for (q.First(); !q.Eof(); q.Next()) {
        const std::int64_t flatId = Id(q);
        // The state may not map to a known kind; such a row is named by the base name alone and
        // gets no details.
        const auto state = StoredKind(kFlatStates, q.FieldByName("Flat_State").AsInteger());
        const bool formed = state == TFlatState::fsFormed;
        // In a plan of changes each is written by its state; in a plan of a new object by its kind alone.
        const std::string name = byState && state ? KindName(kFlatStates, *state) + base : base;
        // Sections of a formed premises are required; those of any other state are optional.
        const bool req = formed;
        xml::TNode el = AddNode(list, name);
        // Any premises that is not formed already has a number, which must match the strict
        // pattern.
        if (!formed) {
            const std::string number = FieldText(q, "Cadastral_Number");
            ex.Check(number, kCadastralNumber,
                     parking ? "Неправильный кадастровый номер машино-места: \"%s\"."
                             : "Неправильный кадастровый номер помещения: \"%s\".");
            AddText(el, "CadastralNumber", number);
        }
        // A premises of a new object that is not new itself is named by its number alone.
        const bool details = formed || (state == TFlatState::fsChanged && byState);
        if (!details) continue;
        WriteOldNumbers(ex, el, "FlatsOldNumbers", "Flat_ID", flatId);
        db::TDataset prev(ex.Prj(), "Select * From FlatPrevNumbers Where Flat_ID=:Flat_ID Order By Nn, ID",
                          {{"Flat_ID", db::TValue(flatId)}});
        xml::TNode prevList;
        for (prev.First(); !prev.Eof(); prev.Next()) {
            const std::string number = FieldText(prev, "Cadastral_Number");
            // Blank previous numbers are skipped; the list element appears only with the first
            // non-blank one.
            if (number.empty()) continue;
            if (!prevList) prevList = AddNode(el, "PrevCadastralNumbers");
            ex.Check(number, kCadastralNumber, "Неправильный кадастровый номер объектов недвижимости: \"%s\".");
            AddText(prevList, "CadastralNumber", number);
        }
        // Assignation, parent flat and name belong to premises only; parking spaces skip them.
        if (!parking) {
            WriteAssignationFlat(ex, el, q, req);
            const std::string flat = FieldText(q, "Cadastral_Number_Flat");
            if (!flat.empty()) {
                ex.Check(flat, kCadastralNumber,
                         "Неправильный кадастровый номер квартиры, в которой расположена комната: \"%s\".");
                AddText(AddNode(el, "ParentCadastralNumber"), "CadastralNumberFlat", flat);
            }
            const std::string flatName = Cleaned(q.FieldByName("Flat_Name"));
            if (!flatName.empty()) AddText(el, "Name", flatName);
        }
        WriteAddress(ex, el, KeyOf(q.FieldByName("Location_ID")), parking ? "машино-места" : "помещения",
                     parking ? TAddressKind::akCarParkingSpace : TAddressKind::akPremises, "", req);
        // Area and inaccuracy are rounded to one decimal place before writing.
        WriteArea(ex, el, RoundField(q.FieldByName("Area"), 1), RoundField(q.FieldByName("Inacuracy"), 1), req);
        // poPremises with the Flats key ties the position to this premises rather than to the
        // plan's object.
        WritePositionInObject(ex, el, TPositionOwner::poPremises, flatId, req, parking);
        if (parking) {
            // Marks that cannot be numbered on the map cannot be looked up either.
            std::int64_t marksOwner = 0;
            try {
                // The owner number is derived from the building and premises keys; if it cannot be
                // derived, the failure is reported and marksOwner stays 0.
                marksOwner = PremisesOwnerNumber(oksId, flatId);
            } catch (const TError& e) {
                ex.Fail("Местоположение машино-места " + SpaceLabel(q) + " не записано.\r\n" + e.what());
            }
            // Only a positive owner number leads to the specific location, with the Flats key as
            // distancesKey (owner kind 1) and the map number for the marks.
            if (marksOwner > 0) WriteSpecificLocation(ex, el, flatId, marksOwner, SpaceLabel(q));
        } else {
            // Permitted uses and cultural heritage are written for premises only, with the flag
            // true marking them as premises uses.
            WritePermittedUses(ex, el, true, flatId);
            WriteCulturalHeritage(ex, el, KeyOf(q.FieldByName("Cultural_ID")));
        }
    }
}

void WriteObjectParts(TTPExport& ex, xml::TNode node, TOksType oksType, std::int64_t oksId,
                      const std::string& cadastralNumber, bool number, int workValue)
{
    // The object kind's name builds both the wrapper name, Sub<kind>s, and the part name, <part
    // kind><kind>.
    const std::string base = KindName(kOksTypes, oksType);
    xml::TNode wrapper;
    // In a parts-only plan (`number` true) the wrapper is created up front with the object's
    // checked number; otherwise it appears with the first part.
    if (number)
        wrapper = AddPartsWrapper(ex, node, "Sub" + base + "s", cadastralNumber, true,
                                  "Неправильный кадастровый номер ОКСа: \"%s\".");
    int written = 0;
    for (const TPartKind kind : Rounds(workValue)) {
        // A fresh query per round, so new parts come before existing ones.
        db::TDataset q = Parts(ex, oksId, kind);
        for (q.First(); !q.Eof(); q.Next()) {
            if (!wrapper) wrapper = AddNode(node, "Sub" + base + "s");
            const std::int64_t subId = Id(q);
            xml::TNode part = AddNode(wrapper, KindName(kPartKinds, kind) + base);
            SetPartNumber(ex, part, kind, FieldText(q, "Number"));
            const std::string value = RoundField(q.FieldByName("Parameter_Value"), 1);
            // Every part's main value must be positive with one decimal place, whatever the object
            // kind.
            ex.Check(value, kPositiveDecimal1,
                     "Неправильное значение основной характеристики части: \"%s\".");
            if (oksType == TOksType::otBuilding) {
                xml::TNode area = AddNode(part, "Area");
                AddText(area, "Area", value);
                const std::string inaccuracy = RoundField(q.FieldByName("Parameter_Inaccuracy"), 1);
                // An inaccuracy that is empty or rounds to zero, including "-0.0", is left out;
                // any other value must match kDecimal1.
                if (!inaccuracy.empty() && inaccuracy != "0.0" && inaccuracy != "-0.0") {
                    ex.Check(inaccuracy, kDecimal1,
                             "Неправильное значение погрешности определения площади: \"%s\".");
                    AddText(area, "Inaccuracy", inaccuracy);
                }
            } else {
                // Constructions describe a part by a typed key parameter, with Type and Value as
                // attributes, instead of an area.
                xml::TNode key = AddNode(part, "KeyParameterSubObject");
                const std::string type = FieldText(q, "Parameter_Type");
                ex.Check(type, kPartParameterType, "Неправильный тип основной характеристики части: \"%s\".");
                key.SetAttribute("Type", type);
                key.SetAttribute("Value", value);
            }
            // A part with positions on floor plans is located by them; otherwise by its map
            // contours; a part with neither is reported.
            if (PartHasPositions(ex, subId))
                WritePositionInObject(ex, part, TPositionOwner::poPart, subId, false, false);
            else if (!WritePartContours(ex, part, subId, workValue))
                ex.Fail("Для части \"" + FieldText(q, "Number") + "\" не указаны ни контур, ни планы этажей.");
            WritePartTail(ex, part, q);
            ++written;
        }
    }
    // An empty parts-only plan is an error; parts nested under an object may be absent.
    if (number && written == 0) ex.Fail("В техническом плане образования частей не внесено ни одной части.");
}

void WriteFlatParts(TTPExport& ex, xml::TNode node, std::int64_t oksId, const std::string& cadastralNumber,
                    bool number, int workValue)
{
    xml::TNode wrapper;
    if (number)
        wrapper = AddPartsWrapper(ex, node, "SubFlats", cadastralNumber, true,
                                  "Неправильный кадастровый номер помещения: \"%s\".");
    int written = 0;
    for (const TPartKind kind : Rounds(workValue)) {
        db::TDataset q = Parts(ex, oksId, kind);
        for (q.First(); !q.Eof(); q.Next()) {
            if (!wrapper) wrapper = AddNode(node, "SubFlats");
            // A premises part is always described by an area, unlike the key parameter of a
            // construction part.
            xml::TNode part = AddNode(wrapper, std::string(KindName(kPartKinds, kind)) + "Flat");
            SetPartNumber(ex, part, kind, FieldText(q, "Number"));
            // Area is required for every premises part; values are rounded to one decimal place.
            WriteArea(ex, part, RoundField(q.FieldByName("Parameter_Value"), 1),
                      RoundField(q.FieldByName("Parameter_Inaccuracy"), 1), true);
            // The position on floor plans is mandatory here; premises parts have no contour
            // fallback.
            WritePositionInObject(ex, part, TPositionOwner::poPart, Id(q), true, false);
            WritePartTail(ex, part, q);
            ++written;
        }
    }
    // As for object parts, only a parts-only plan must contain at least one part.
    if (number && written == 0) ex.Fail("В техническом плане образования частей не внесено ни одной части.");
}

// --- entry points of the package ------------------------------------------------------------------

void WriteComplexPackage(TTPExport& ex, xml::TNode package, int workValue)
{
    // Public entry point that forwards to the complex writer in the anonymous namespace.
    ComplexPackage(ex, package, workValue);
}

void WriteComplexEntries(TTPExport& ex, xml::TNode complex)
{
    // Public entry point for the entries; callers must have created the `complex` node they are
    // added under.
    ComplexEntries(ex, complex);
}

} // namespace vardel::tpxml
