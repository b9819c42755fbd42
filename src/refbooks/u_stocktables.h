#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::db {
class TDatabase;
}

namespace vardel::refbooks {

// How the row editor shows a column.
enum class TEditorKind {
    ekEdit, // one line of text
    ekMemo, // several lines of text
    ekNumber, // a real number ("," or "." before the fraction)
    ekDate, // a date that may be empty
    ekCheck, // yes/no
    ekList, // text typed or taken from a list
    ekChoice, // one text of a list
    ekIndex, // one item of a list, stored as its index
    ekCode, // one item of a list, stored as the item's code
};

// Where the items of a list come from.
enum class TListSource { lsNone, lsGeoNets, lsGeoTypes, lsSignStates, lsCoordSystems, lsClientKinds };

struct TEditorField {
    const char* Column;
    const char* Caption;
    TEditorKind Kind = TEditorKind::ekEdit;
    TListSource List = TListSource::lsNone;
    // The customer kinds (bit k for kind k) for which the field is shown; 0 for every kind.
    unsigned ShownFor = 0;
};

// Special parts of a panel besides its fields.
enum class TStockExtra { seNone, seDocumentKind };

struct TStockTable {
    const char* Table;
    const char* Panel;
    std::vector<TEditorField> Fields;
    TStockExtra Extra = TStockExtra::seNone;
};

// The tables the row editor keeps, with their panels; nullptr for another table.
const std::vector<TStockTable>& StockTables();
const TStockTable* FindStockTable(std::string_view table);

// The name of the control that edits `field`: a prefix of its kind followed by the column.
std::string EditorControlName(const TEditorField& field);

// The states of a geodetic sign and the customer kinds, as the lists show and the tables store them.
inline constexpr std::array<const char*, 4> kSignStates {"сохранился", "разрушен (поврежден)", "утрачен",
                                                         "отсутствует"};
inline constexpr std::array<const char*, 4> kClientKinds {"Физическое лицо", "Юридическое лицо",
                                                          "Орган государственной власти, орган местного самоуправления",
                                                          "Иностранное юридическое лицо"};

// Whether `db` is the reference database (its lists have the reference names: "dGeoNets", not "d_GeoNets").
bool IsReferenceDatabase(const db::TDatabase& db);

// The items of a list of `db` with their codes (the code of an item is its text where it has none).
struct TListItem {
    std::string Code;
    std::string Text;
};
std::vector<TListItem> ListItems(db::TDatabase& db, TListSource source);

} // namespace vardel::refbooks
