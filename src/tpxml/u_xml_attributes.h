#pragma once

#include "tpxml/u_tpexport.h"

#include <cstdint>
#include <string>

namespace vardel::tpxml {

// The attribute groups an object, premises or part is assembled from. Each writes under `node`;
// a group without data writes nothing unless `required`, when it reports, clears CheckOK and
// writes its element with the empty value.

// A value rounded half away from zero to `decimals` places, with exactly that many decimals
// ("12.3"); the decimal text of the value is rounded, so 12.25 gives 12.3 and 12.2495 gives 12.2.
std::string RoundText(double value, int decimals);
// The field's number rounded as RoundText; "" for an empty field.
std::string RoundField(const db::TField& field, int decimals);

// Which address element is written: buildings, objects of unfinished construction, car-parking
// spaces and unified complexes carry neither a room number nor a water body.
enum class TAddressKind { akBuilding, akConstruction, akPremises, akCarParkingSpace, akUnifiedComplex };

// CadastralRegions, when the object's contours lie in more than one region (`ownerNumber` 0 or
// less: the contours of every owner).
void WriteCadastralRegions(TTPExport& ex, xml::TNode node, std::int64_t ownerNumber);

// CadastralBlocks with every block of the object, or with `all` false the first block directly
// as CadastralBlock. `allowNull`: the element's type admits the "0:0:0" of an unknown block.
void WriteCadastralBlocks(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool all, bool required,
                          bool allowNull);

// OldNumbers from `table` (OKSOldNumbers by OKS_ID, FlatsOldNumbers by Flat_ID).
void WriteOldNumbers(TTPExport& ex, xml::TNode node, const std::string& table, const std::string& keyField,
                     std::int64_t key);

// ParentCadastralNumbers: the land parcels the object stands on.
void WriteParentParcels(TTPExport& ex, xml::TNode node, std::int64_t oksId);

// PrevCadastralNumbers of the object; `allowNull`: "0:0:0:n" numbers are admitted.
void WritePrevNumbers(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool allowNull);

// `Method` when the row's Method is greater than 0.
void WriteMethod(TTPExport& ex, xml::TNode node, db::TDataset& row);

// Assignation of premises from the row's Ass_Flat, Ass_FlatType, Ass_FlatAssets.
void WriteAssignationFlat(TTPExport& ex, xml::TNode node, db::TDataset& row, bool required);

// ElementsConstruct: the walls of the object.
void WriteElementsConstruct(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool required);

// ExploitationChar and Floors from the object row.
void WriteExploitationChar(TTPExport& ex, xml::TNode node, db::TDataset& row, bool required);
void WriteFloors(TTPExport& ex, xml::TNode node, db::TDataset& row, bool required);

// Area with Inaccuracy; both texts already rounded to 0.1.
void WriteArea(TTPExport& ex, xml::TNode node, const std::string& value, const std::string& inaccuracy,
               bool required);
// The area of the object from its first key parameter of type "05".
void WriteObjectArea(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool required);

// KeyParameters of the object, with or without Inaccuracy.
void WriteKeyParameters(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool withInaccuracy, bool required);

// Address of the Locations row `locationId` (0: none); `label` names the owner in the message.
void WriteAddress(TTPExport& ex, xml::TNode node, std::int64_t locationId, const std::string& label,
                  TAddressKind kind, const std::string& waterObject, bool required);
// The first address of the object.
void WriteFirstAddress(TTPExport& ex, xml::TNode node, std::int64_t oksId, const std::string& label,
                       TAddressKind kind, bool required);
// Locations: every address of the object.
void WriteLocations(TTPExport& ex, xml::TNode node, std::int64_t oksId, const std::string& label,
                    TAddressKind kind, const std::string& waterObject, bool required);

// ObjectPermittedUses from OKSObjectPermittedUses (premises: FlatObjectPermittedUses).
void WritePermittedUses(TTPExport& ex, xml::TNode node, bool premises, std::int64_t key);

// The plans of a position row under `plans` (attached to the document, detached when nothing
// was written); `withLevel` writes the level's Number and Type. Answers how many Plan elements
// were written.
int WritePlanImages(TTPExport& ex, xml::TNode plans, db::TDataset& position, bool withLevel);

// Plans of the object (OKSPositionInObject).
void WriteObjectPlans(TTPExport& ex, xml::TNode node, std::int64_t oksId, bool required);

// Which positions PositionInObject is written from.
enum class TPositionOwner { poObject, poPremises, poPart };
// PositionInObject from the positions of an object, premises or part.
void WritePositionInObject(TTPExport& ex, xml::TNode node, TPositionOwner owner, std::int64_t key, bool required,
                           bool carParking);
// Whether the part has positions on plans.
bool PartHasPositions(TTPExport& ex, std::int64_t subId);

// CulturalHeritage of the Culturals row `culturalId` (0: none).
void WriteCulturalHeritage(TTPExport& ex, xml::TNode node, std::int64_t culturalId);

// MaximumDepthHeight from the object row's H1 and H2.
void WriteMaximumDepthHeight(TTPExport& ex, xml::TNode node, db::TDataset& row);

// CompositeConstruction: the objects a composite construction is made of.
void WriteCompositeConstruction(TTPExport& ex, xml::TNode node, std::int64_t oksId);

// A link column as a key: 0 for an empty or non-numeric value.
std::int64_t KeyOf(const db::TField& field);

} // namespace vardel::tpxml
