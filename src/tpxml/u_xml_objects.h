#pragma once

#include "tpxml/u_kinds.h"
#include "tpxml/u_tpexport.h"

#include <cstdint>
#include <string>

namespace vardel::tpxml {

// What the kind of cadastral work (TP.Вид_заявления, stored as TWorkKind) makes of the objects;
// a value that is no kind of work makes nothing.
enum class TWorkMode { wmNone, wmNew, wmExist, wmParts };

struct TWork {
    TWorkMode Mode = TWorkMode::wmNone;
    bool Required = false;   // a missing value is an error rather than left out
};

TWork WorkOf(int workValue);
// Whether `workValue` makes new objects (a creation or a formation).
bool IsNewWork(int workValue);

// The kind writers: every object of qOks (filtered by the caller) under `node` for `workValue`;
// `wrapper` is set in an ordinary package and clear for an object included in a unified complex.
void WriteBuildings(TTPExport& ex, xml::TNode node, int workValue, bool wrapper);
void WriteConstructions(TTPExport& ex, xml::TNode node, int workValue, bool wrapper);
void WriteUncompleteds(TTPExport& ex, xml::TNode node, int workValue, bool wrapper);
void WriteFlats(TTPExport& ex, xml::TNode node, int workValue);
void WriteCarParkingSpaces(TTPExport& ex, xml::TNode node, int workValue);

// Premises (`parking` false) or car-parking spaces (true) inside the object `oksId`, named by
// their state unless `workValue` is a creation or formation.
void WriteInnerPremises(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool parking, int workValue);

// Parts of the building or construction `oksType`; with `number` its cadastral number heads them.
// Existing parts are written unless `workValue` is a creation or formation.
void WriteObjectParts(TTPExport& ex, xml::TNode node, TOksType oksType, std::int64_t oksId,
                      const std::string& cadastralNumber, bool number, int workValue);
// Parts of premises.
void WriteFlatParts(TTPExport& ex, xml::TNode node, std::int64_t oksId, const std::string& cadastralNumber,
                    bool number, int workValue);

// The Package content of a unified complex for `workValue`: NewUnifiedComplex or
// ExistUnifiedComplex with the list of included objects, or the parts of the complex.
void WriteComplexPackage(TTPExport& ex, xml::TNode package, int workValue);
// EntryUnifiedComplex under `complex`: an EntryENK for every included object being formed or
// changed, written by its own state.
void WriteComplexEntries(TTPExport& ex, xml::TNode complex);

} // namespace vardel::tpxml
