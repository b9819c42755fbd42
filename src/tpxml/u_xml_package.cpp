#include "tpxml/u_xml_package.h"

#include "tpxml/u_xml_objects.h"

namespace vardel::tpxml {

void WritePackage(TTPExport& ex, xml::TNode typeElement, int oksType)
{
    ex.Log("xml_Package_07 Begin");
    xml::TNode package = AddNode(typeElement, "Package");
    switch (oksType) {
    case 1: WriteComplexPackage(ex, package, ex.TPAss); break;
    case 10: WriteBuildings(ex, package, ex.TPAss, true); break;
    case 20: WriteConstructions(ex, package, ex.TPAss, true); break;
    case 30: WriteUncompleteds(ex, package, ex.TPAss, true); break;
    case 40: WriteFlats(ex, package, ex.TPAss); break;
    case 50: WriteCarParkingSpaces(ex, package, ex.TPAss); break;
    default: break;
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
    if (WorkOf(ex.TPAss).Mode != TWorkMode::wmNone) WriteComplexEntries(ex, unifiedRealEstateComplex);
    ex.Log("xml_UnifiedComplex_07 End");
    return unified;
}

} // namespace vardel::tpxml
