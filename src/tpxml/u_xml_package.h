#pragma once

#include "tpxml/u_kinds.h"
#include "tpxml/u_tpexport.h"

namespace vardel::tpxml {

// Package under a type element (Building, Construction, Uncompleted, Flat, CarParkingSpace) for
// the objects of qOks, which the caller has filtered to `oksType`, in the mode of TPAss.
void WritePackage(TTPExport& ex, xml::TNode typeElement, TOksType oksType);

// UnifiedComplex with its Package under `unifiedRealEstateComplex`, then EntryUnifiedComplex with
// the included objects. Answers the UnifiedComplex element, under which the caller writes the
// general sections.
xml::TNode WriteUnifiedComplex(TTPExport& ex, xml::TNode unifiedRealEstateComplex);

} // namespace vardel::tpxml
