/*
 * Writes the Package part of a technical plan. WritePackage adds one Package node and, by the
 * object type, hands it to the matching kind writer with the kind of work held in TPAss.
 * WriteUnifiedComplex wraps that Package in a UnifiedComplex element. It then adds the entries of
 * the included objects only when that kind of work makes objects. Both log begin and end markers
 * around their work.
 */
#include "tpxml/u_xml_package.h"

#include "tpxml/u_xml_objects.h"

namespace vardel::tpxml {

void WritePackage(TTPExport& ex, xml::TNode typeElement, TOksType oksType)
{
    ex.Log("xml_Package_07 Begin");
    xml::TNode package = AddNode(typeElement, "Package");
    switch (oksType) {
    case TOksType::otUnifiedComplex: WriteComplexPackage(ex, package, ex.TPAss); break;
    // Buildings, constructions and unfinished objects are written with the wrapper flag set, as in
    // an ordinary package; flats and parking spaces take no such flag.
    case TOksType::otBuilding: WriteBuildings(ex, package, ex.TPAss, true); break;
    case TOksType::otConstruction: WriteConstructions(ex, package, ex.TPAss, true); break;
    case TOksType::otUncompleted: WriteUncompleteds(ex, package, ex.TPAss, true); break;
    case TOksType::otFlat: WriteFlats(ex, package, ex.TPAss); break;
    case TOksType::otCarParkingSpace: WriteCarParkingSpaces(ex, package, ex.TPAss); break;
    }
    ex.Log("xml_Package_07 End");
}

xml::TNode WriteUnifiedComplex(TTPExport& ex, xml::TNode unifiedRealEstateComplex)
{
    ex.Log("xml_UnifiedComplex_07 Begin");
    xml::TNode unified = AddNode(unifiedRealEstateComplex, "UnifiedComplex");
    ex.Log("xml_Package_07 Begin");
    WriteComplexPackage(ex, AddNode(unified, "Package"), ex.TPAss);
    ex.Log("xml_Package_07 End");
    // The entries go under the outer complex element, beside UnifiedComplex rather than inside it,
    // and are skipped when WorkOf maps TPAss to wmNone.
    if (WorkOf(ex.TPAss).Mode != TWorkMode::wmNone) WriteComplexEntries(ex, unifiedRealEstateComplex);
    ex.Log("xml_UnifiedComplex_07 End");
    return unified;
}

} // namespace vardel::tpxml
