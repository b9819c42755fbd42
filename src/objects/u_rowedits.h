#pragma once

#include "platform/db/Database.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vardel {

// The small windows that edit one row of a list of the object editor (and of the premises editor,
// whose lists have the same rows under another parent). Each is a row of the table below: its table,
// its parent column, the values a new row starts with and its fields; the window (f_rowedit.h) is one
// for all of them.

enum class TRowEditor {
    reOldNumber,      // "Ранее присвоенный учетный номер"
    rePermittedUse,   // "Вид разрешенного использования"
    rePosition,       // "Расположение в пределах объекта капитального строительства"
    rePart,           // "Характеристики части"
    reComposite,      // "Объект, входящий в состав сложной вещи"
    reMarkDistance,   // "Часть прохождения границы": from a special mark to a point
    rePointDistance,  // "Часть прохождения границы": between two points
    // the same windows over the lists of a premises or car-parking space (parent column Flat_ID); its
    // distances are the two windows above with the premises as their owner
    reFlatOldNumber,
    reFlatPrevNumber, // "Кадастровый номер" of a source premises
    reFlatPosition,
    reFlatPermittedUse,
};

// What a field holds, and so when it counts as filled.
enum class TFieldKind {
    fkText,         // any text but blanks
    fkMemo,         // the same, on several lines
    fkNumber,       // a number, with "." or "," as the separator
    fkPointNumber,  // a whole number above 0, typed or picked from the offered ones
    fkDate,         // a date; an empty one stands for none
    fkCode,         // one item of a list, stored as the item's code
};

// Where the items of a field's list come from.
enum class TFieldItems {
    fiNone,
    fiOldNumberKinds,     // the kinds of earlier numbers (reference list)
    fiPartKinds,          // "Образуемая часть здания", "Изменяемая часть здания"
    fiPartParameters,     // the kinds of a part's parameter the plan's kind allows (reference list)
    fiPlans,              // the plans of the project
    fiCompositeKinds,     // building and construction
    fiMarkNumbers,        // the special marks already listed
    fiPointNumbers,       // the characteristic points of the owner's contours on the map
};

struct TRowField {
    const char* Control;
    const char* Column;
    const char* Label;
    TFieldKind Kind;
    bool Required;
    TFieldItems Items = TFieldItems::fiNone;
};

struct TRowEditorSpec {
    TRowEditor Editor;
    const char* Name;       // the window's name
    const char* Caption;
    const char* Table;
    const char* ParentColumn;
    bool Numbered;          // a new row's Nn is one above the largest of the whole table
    std::vector<std::pair<const char*, db::TValue>> NewRow; // the further values a new row starts with
    std::vector<TRowField> Fields;
    // The row has key parameters of its own (CompositeConstruction_KeyParameters): the window first
    // creates the row ("Создать") and stays open to edit them.
    bool KeyParameters = false;
    // The table keeps the rows of objects and of premises apart by Owner_Kind (the context's).
    bool OwnerKind = false;
};

const std::vector<TRowEditorSpec>& RowEditorSpecs();
const TRowEditorSpec& RowEditorSpec(TRowEditor editor);

// Whether `text`, as typed or picked, fills a field of kind `kind`; a code field is filled when an
// item is chosen (its code is not empty).
bool FieldFilled(TFieldKind kind, const std::string& text);

// What a field's items are read from: the databases, the plan's kind and the points the map offers.
struct TRowContext {
    db::TDatabase& Prj;
    db::TDatabase& Ref;
    int TPType = 0;
    std::int64_t ParentKey = 0;
    int OwnerKind = 0;   // 0 the rows of an object, 1 those of a premises
    std::vector<std::int64_t> MapPoints;
};

// The items of a list: code and text of each, in the order shown.
std::vector<std::pair<std::string, std::string>> FieldItems(TFieldItems items, const TRowContext& context);

// The kinds of a part's parameter a plan of kind `tpType` allows: "05" only for a building plan (10),
// "01" and "05" for a plan of an object of unfinished construction (30), every kind otherwise.
std::vector<std::string> PartParameterKinds(int tpType);

} // namespace vardel
