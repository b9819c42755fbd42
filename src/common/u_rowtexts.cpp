/*
 * Converts between database field values and the editors' texts, dates and typed values, and
 * builds address texts and list orders in the project database. Dates arrive as day serials or
 * text and are stored as ISO text. User text is trimmed and typed by the field's declared type
 * before it is written. LocationText assembles an address from a Locations row, and MoveListRow
 * renumbers a whole list in one transaction.
 */
#include "common/u_rowtexts.h"

#include "common/u_config.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace vardel {

namespace {

constexpr const char* kRussianFederation = "Российская Федерация";

// A missing part, or an impossible day such as month 13 or day 31 of a 30-day month, gives no
// date.
std::optional<std::chrono::year_month_day> MakeDate(std::optional<int> y, std::optional<int> m, std::optional<int> d)
{
    if (!y || !m || !d) return std::nullopt;
    const std::chrono::year_month_day date {std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                                            std::chrono::day(static_cast<unsigned>(*d))};
    if (!date.ok()) return std::nullopt;
    return date;
}

// Elements of an address after the country and the region: name then type for the divisions, type
// then name from the locality down.
struct TAddressElement {
    const char* Name;
    const char* Type;
    bool TypeFirst;
};

constexpr TAddressElement kAddressElements[] = {
    {"District_Name", "District_Type", false},
    {"City_Name", "City_Type", false},
    {"SovietVillage_Name", "SovietVillage_Type", false},
    {"Urban_District_Name", "Urban_District_Type", false},
    {"Locality_Name", "Locality_Type", true},
    {"PlanningElement_Name", "PlanningElement_Type", true},
    {"Street_Name", "Street_Type", true},
    {"Level1_Value", "Level1_Type", true},
    {"Level2_Value", "Level2_Type", true},
    {"Level3_Value", "Level3_Type", true},
    {"Apartment_Value", "Apartment_Type", true},
};

std::string Trimmed(db::TDataset& row, std::string_view column)
{
    const db::TField* field = row.FindField(column);
    return field ? os::Trim(field->AsString()) : std::string();
}

} // namespace

std::optional<std::chrono::year_month_day> FieldDate(const db::TField& field)
{
    const db::TValue& value = field.Value();
    if (value.IsNull()) return std::nullopt;
    // Numbers count days from the base day below, and the fractional time of day is dropped: 2.75
    // is floored to 2, two days after the base.
    if (value.IsInteger() || value.IsFloat()) {
        const double days = std::floor(value.AsFloat());
        const auto base = std::chrono::sys_days(std::chrono::year(1899) / 12 / 30);
        return std::chrono::year_month_day(base + std::chrono::days(static_cast<long>(days)));
    }
    const std::string text(os::Trim(value.AsString()));
    const auto digits = [&text](size_t at, size_t count) {
        return os::ParseNumber<int>(std::string_view(text).substr(at, count));
    };
    // Only the first ten characters are read, so a time after the date is ignored. A part that
    // ParseNumber cannot read gives no date.
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-')
        return MakeDate(digits(0, 4), digits(5, 2), digits(8, 2));
    // For dd.mm.yyyy, the day is taken from characters 0–1, the month from 3–4 and the year from
    // 6–9.
    if (text.size() >= 10 && text[2] == '.' && text[5] == '.')
        return MakeDate(digits(6, 4), digits(3, 2), digits(0, 2));
    return std::nullopt;
}

db::TValue TextOrNull(const std::string& text)
{
    const std::string value = os::Trim(text);
    return value.empty() ? db::TValue() : db::TValue(value);
}

db::TValue TypedValue(const db::TField& field, const std::string& text, const std::string& label)
{
    const std::string value = os::Trim(text);
    if (value.empty()) return db::TValue();
    // the declared type's name without its size: "TEXT(40)" is "TEXT", "DOUBLE" stays
    std::string type = os::UpperCase(field.DeclaredType());
    // Without a bracket, find returns npos and substr keeps the whole name.
    type = os::Trim(type.substr(0, type.find('(')));
    const auto isType = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (type == name) return true;
        return false;
    };
    // A text that ParseNumber rejects for an integer column throws an error naming `label`.
    // Declared types matching neither list store the trimmed text unchanged.
    if (isType({"INTEGER", "INT", "SMALLINT", "BYTE", "LONG", "COUNTER", "BIGINT"})) {
        if (const auto number = os::ParseNumber<std::int64_t>(value)) return db::TValue(*number);
        throw TError("Поле \"" + label + "\": \"" + value + "\" не является целым числом.");
    }
    if (isType({"DOUBLE", "REAL", "FLOAT", "SINGLE", "NUMERIC", "DECIMAL", "CURRENCY"})) {
        if (const auto number = os::ParseTypedNumber(value)) return db::TValue(*number);
        throw TError("Поле \"" + label + "\": \"" + value + "\" не является числом.");
    }
    return db::TValue(value);
}

std::int64_t NextNn(db::TDatabase& db, const std::string& table)
{
    const db::TValue max = db.Scalar("Select Max(Nn) From " + table);
    // An empty table has a null maximum, so the first number is 1.
    return (max.IsNull() ? 0 : max.AsInteger()) + 1;
}

std::int64_t InsertAddressText(db::TDatabase& prj, const std::string& text)
{
    // The region comes from the first TP row's SRF; a null or blank value is stored as null.
    const db::TValue subject = prj.Scalar("Select Top 1 SRF From TP");
    return prj.ExecuteInsert("Insert Into Locations (Is_Address, RussianFederation, Region, Note_Value) "
                             "Values (1, :F, :R, :T)",
                             {{"F", db::TValue(std::string(kRussianFederation))},
                              {"R", subject.IsNull() || os::Trim(subject.AsString()).empty() ? db::TValue() : subject},
                              {"T", db::TValue(text)}});
}

std::string LocationText(db::TDatabase& prj, db::TDatabase& ref, const std::string& locationId)
{
    const auto key = os::ParseNumber<std::int64_t>(os::Trim(locationId));
    if (!key) return {};
    db::TDataset row(prj, "Select * From Locations Where ID = :ID", {{"ID", db::TValue(*key)}});
    if (row.IsEmpty()) return {};
    // A stored note replaces the assembled address entirely.
    if (std::string note = Trimmed(row, "Note_Value"); !note.empty()) return note;

    std::string text;
    const auto add = [&text](const std::string& piece) {
        if (!piece.empty()) text += ", " + piece;
    };
    add(Trimmed(row, "RussianFederation"));
    if (const std::string region = Trimmed(row, "Region"); !region.empty())
        add(LookupValue(ref, "dRegionSRF", "Content", "ID", db::TValue(region)));
    for (const TAddressElement& element : kAddressElements) {
        const std::string name = Trimmed(row, element.Name), type = Trimmed(row, element.Type);
        // With name "N" and type "T", a division gives "N T", and an element from the locality
        // down gives "T N". An element with a type but no name is skipped.
        if (!name.empty()) add(element.TypeFirst ? type + " " + name : name + " " + type);
    }
    if (const std::string room = Trimmed(row, "NumberRoom"); !room.empty()) add("ком. " + room);
    add(Trimmed(row, "Other"));
    // Each piece was added with a leading ", ", so the first two characters are dropped.
    return text.empty() ? text : text.substr(2);
}

bool MoveListRow(db::TDatabase& db, const std::string& table, const std::vector<std::int64_t>& ids, std::int64_t id,
                 int step)
{
    // The table name is pasted into the SQL text, so it must pass IsPlainName.
    if (!IsPlainName(table)) throw TError("Недопустимое имя таблицы: \"" + table + "\".");
    const auto at = std::find(ids.begin(), ids.end(), id);
    if (at == ids.end()) return false;
    const auto index = at - ids.begin();
    const auto other = index + step;
    // A zero step, or a step past either end, moves nothing. In ids {10, 20, 30}, 30 cannot move
    // +1 and 10 cannot move -1.
    if (step == 0 || other < 0 || other >= static_cast<std::ptrdiff_t>(ids.size())) return false;
    std::vector<std::int64_t> order = ids;
    std::swap(order[static_cast<size_t>(index)], order[static_cast<size_t>(other)]);
    db::TTransaction transaction(db);
    const std::string sql = "Update " + table + " Set Nn = :Nn Where ID = :ID";
    // Every row is renumbered 1..n, not only the two swapped ones. Moving 30 by -1 in {10, 20, 30}
    // writes Nn 1, 2, 3 to 10, 30, 20, so any gaps in the old numbering vanish.
    for (size_t i = 0; i < order.size(); ++i)
        db.Execute(sql, {{"Nn", db::TValue(static_cast<int>(i + 1))}, {"ID", db::TValue(order[i])}});
    // Commit is reached only after every update has run.
    transaction.Commit();
    return true;
}

db::TValue StoredDate(const std::optional<std::chrono::year_month_day>& date)
{
    if (!date) return {};
    char text[16];
    // A date is stored as zero-padded "YYYY-MM-DD" text; no date gives a null value.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date->year()),
                  static_cast<unsigned>(date->month()), static_cast<unsigned>(date->day()));
    return db::TValue(std::string(text));
}

} // namespace vardel
