/*
 * Holds the table of row-editor windows that the object and premises editors share, and the
 * helpers those windows use: finding a window's spec by its enum, deciding whether a typed value
 * fills a field, and listing a field's drop-down items. Field lists common to the object and
 * premises versions are defined once and shared by several specs, which then differ in table and
 * parent column. FieldItems reads items from the reference or project database, or from the map
 * points the caller puts in TRowContext, and answers them as code/text pairs in display order.
 */
#include "objects/u_rowedits.h"

#include "common/u_config.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <set>

namespace vardel {

namespace {

using enum TFieldKind;
using enum TFieldItems;

// The fields the windows of an object and of a premises share.
const std::vector<TRowField> kOldNumberFields {
    {"cbKind", "Kind", "Вид номера", fkCode, true, fiOldNumberKinds},
    {"edNumber", "Number", "Номер", fkText, true},
    {"deNumberDate", "Number_Date", "Дата присвоения", fkDate, false},
    {"mmOrgan", "Organ", "Орган (организация), присвоивший номер", fkMemo, false}};
// Shared by the object and premises permitted-use specs, which differ only in table and parent
// column.
const std::vector<TRowField> kPermittedUseFields {
    {"mmObjectPermittedUse", "ObjectPermittedUse", "Вид разрешенного использования", fkMemo, true}};
const std::vector<TRowField> kPositionFields {{"cbPlan", "Plan_ID", "План", fkCode, true, fiPlans},
                                              {"edNumberOnPlan", "NumberOnPlan", "Номер на плане", fkText, true}};
constexpr const char* kOldNumberCaption = "Ранее присвоенный учетный номер";
constexpr const char* kPermittedUseCaption = "Вид разрешенного использования";
constexpr const char* kPositionCaption = "Расположение в пределах объекта капитального строительства";

// Positional aggregates: the trailing true of reComposite sets KeyParameters, and the "false,
// true" of the two distance specs sets OwnerKind. A new part starts with parameter "05", which
// every restricted plan kind in PartParameterKinds allows.
const std::vector<TRowEditorSpec> kSpecs {
    {TRowEditor::reOldNumber, "fmOldNumberEdit", kOldNumberCaption, "OKSOldNumbers", "OKS_ID", true, {},
     kOldNumberFields},
    {TRowEditor::rePermittedUse, "fmPermittedUseEdit", kPermittedUseCaption, "OKSObjectPermittedUses", "OKS_ID", false,
     {}, kPermittedUseFields},
    {TRowEditor::rePosition, "fmPositionEdit", kPositionCaption, "OKSPositionInObject", "OKS_ID", true, {},
     kPositionFields},
    {TRowEditor::reFlatOldNumber, "fmOldNumberEdit", kOldNumberCaption, "FlatsOldNumbers", "Flat_ID", true, {},
     kOldNumberFields},
    {TRowEditor::reFlatPrevNumber, "fmPrevNumberEdit", "Кадастровый номер", "FlatPrevNumbers", "Flat_ID", true, {},
     {{"edCadastralNumber", "Cadastral_Number", "Кадастровый номер", fkText, true}}},
    {TRowEditor::reFlatPosition, "fmPositionEdit", kPositionCaption, "FlatsPositionInObject", "Flat_ID", true, {},
     kPositionFields},
    {TRowEditor::reFlatPermittedUse, "fmPermittedUseEdit", kPermittedUseCaption, "FlatObjectPermittedUses", "Flat_ID",
     false, {}, kPermittedUseFields},
    {TRowEditor::rePart, "fmPartEdit", "Характеристики части", "OKSSub", "OKS_ID", true,
     {{"Kind", db::TValue(0)}, {"Parameter_Type", db::TValue("05")}},
     {{"cbPartKind", "Kind", "Вид части", fkCode, true, fiPartKinds},
      {"edNumber", "Number", "Обозначение", fkText, true},
      {"cbParameterType", "Parameter_Type", "Характеристика", fkCode, true, fiPartParameters},
      {"edParameterValue", "Parameter_Value", "Значение", fkNumber, true},
      {"edParameterInaccuracy", "Parameter_Inaccuracy", "Погрешность", fkNumber, false},
      {"mmEncumbrance", "Encumbrance", "Содержание ограничения (обременения)", fkMemo, true},
      {"mmDescription", "Description", "Описание местоположения части", fkMemo, false}}},
    {TRowEditor::reComposite, "fmCompositeEdit", "Объект, входящий в состав сложной вещи", "CompositeConstruction",
     "OKS_ID", true, {{"ObjectType", db::TValue(10)}},
     {{"cbObjectType", "ObjectType", "Вид объекта", fkCode, false, fiCompositeKinds},
      {"mmObjectName", "ObjectName", "Наименование", fkMemo, false}},
     true},
    {TRowEditor::reMarkDistance, "fmMarkDistanceEdit", "Часть прохождения границы", "SpecificMarkDistances", "OKS_ID",
     true, {},
     {{"cbNumberMark", "NumberMark", "Номер специальной метки", fkPointNumber, true, fiMarkNumbers},
      {"cbNumberPoint", "NumberPoint", "Номер характерной точки", fkPointNumber, true, fiPointNumbers},
      {"edDistance", "Distance", "Расстояние, м", fkNumber, false}},
     false, true},
    {TRowEditor::rePointDistance, "fmPointDistanceEdit", "Часть прохождения границы", "CharacterPointDistances",
     "OKS_ID", true, {},
     {{"cbNumberPoint1", "NumberPoint1", "Номер первой характерной точки", fkPointNumber, true, fiPointNumbers},
      {"cbNumberPoint2", "NumberPoint2", "Номер второй характерной точки", fkPointNumber, true, fiPointNumbers},
      {"edDistance", "Distance", "Расстояние, м", fkNumber, false}},
     false, true},
};

using TItems = std::vector<std::pair<std::string, std::string>>;

TItems Rows(db::TDatabase& db, const std::string& sql, const db::TParams& params = {})
{
    TItems items;
    // Columns 0 and 1 of each row become code and text, in the query's order.
    for (const auto& row : QueryRows(db, sql, params)) items.emplace_back(row.at(0), row.at(1));
    return items;
}

TItems NumberItems(const std::vector<std::int64_t>& numbers)
{
    TItems items;
    // The std::set sorts ascending and drops repeats, so {5, 2, 5} yields the items "2" and "5",
    // each with the same decimal string as code and text.
    for (const auto number : std::set<std::int64_t>(numbers.begin(), numbers.end()))
        items.emplace_back(std::to_string(number), std::to_string(number));
    return items;
}

} // namespace

const std::vector<TRowEditorSpec>& RowEditorSpecs() { return kSpecs; }

const TRowEditorSpec& RowEditorSpec(TRowEditor editor)
{
    // A linear search in which the first matching spec wins; an editor missing from kSpecs throws
    // TError.
    for (const auto& spec : kSpecs)
        if (spec.Editor == editor) return spec;
    throw TError("Неизвестное окно строки списка.");
}

bool FieldFilled(TFieldKind kind, const std::string& text)
{
    // Surrounding blanks are ignored, so "  " fills nothing. Text, memo, date and code fields need
    // any remaining text, a number field needs os::ParseTypedNumber to accept it, and a point
    // number must parse as a whole number above 0, so "0" and "-3" leave it unfilled.
    const std::string_view value = os::TrimView(text);
    switch (kind) {
    case fkText:
    case fkMemo:
    case fkDate:
    case fkCode: return !value.empty();
    case fkNumber: return os::ParseTypedNumber(value).has_value();
    case fkPointNumber: {
        const auto number = os::ParseNumber<std::int64_t>(value);
        return number && *number > 0;
    }
    }
    // Reached only for a kind outside the enum, which counts as unfilled.
    return false;
}

std::vector<std::string> PartParameterKinds(int tpType)
{
    // An empty answer means no restriction, which is how FieldItems reads it.
    if (tpType == 10) return {"05"};
    if (tpType == 30) return {"01", "05"};
    return {};
}

std::vector<std::pair<std::string, std::string>> FieldItems(TFieldItems items, const TRowContext& context)
{
    switch (items) {
    case fiNone: return {};
    case fiOldNumberKinds: return Rows(context.Ref, "Select ID, Content From dOldNumbers_02 Order By ID");
    case fiPartKinds: return {{"0", "Образуемая часть здания"}, {"1", "Изменяемая часть здания"}};
    case fiPartParameters: {
        const auto allowed = PartParameterKinds(context.TPType);
        // The full reference list is read and then filtered in the database's order; plan 30 keeps
        // codes 01 and 05, and a plan kind with no restriction keeps every row.
        TItems all = Rows(context.Ref, "Select ID, Content From dTypeParameter Order By ID");
        if (allowed.empty()) return all;
        std::erase_if(all, [&](const auto& item) {
            return std::find(allowed.begin(), allowed.end(), item.first) == allowed.end();
        });
        return all;
    }
    case fiPlans:
        // The shown text is the description, "_" and the key, then the level name and number when
        // Level_Name is not null.
        return Rows(context.Prj, "Select ID, Description & \"_\" & ID & \" \" & iif(IsNull(Level_Name), \"\", "
                                 "Level_Name & \" \" & Level_Number) From Plans Order By ID");
    case fiCompositeKinds: return Rows(context.Prj, "Select ID, Content From d_OKSTypes Where ID In (10, 20) Order By ID");
    case fiMarkNumbers: {
        std::vector<std::int64_t> numbers;
        // Marks this owner already used in this object: Owner_Kind keeps an object's marks apart
        // from a premises' marks in the same table, and values that do not parse as whole numbers
        // are skipped.
        for (const auto& row : QueryRows(context.Prj, "Select Distinct NumberMark From SpecificMarkDistances Where "
                                                      "OKS_ID = :ID and Owner_Kind = :K and NumberMark Is Not Null",
                                         {{"ID", db::TValue(context.ParentKey)}, {"K", db::TValue(context.OwnerKind)}}))
            if (const auto number = os::ParseNumber<std::int64_t>(row.at(0))) numbers.push_back(*number);
        return NumberItems(numbers);
    }
    // The only list that needs no query, because the caller supplies the map points.
    case fiPointNumbers: return NumberItems(context.MapPoints);
    }
    // Reached only for a value outside the enum.
    return {};
}

} // namespace vardel
