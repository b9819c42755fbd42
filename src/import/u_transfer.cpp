/*
 * Writes the contents of a parsed registry extract into the project's map layers and can also
 * register the extract as a source document in the project database. TImpl::Run first checks that
 * no layer has unsaved edits. Transfer then walks the quarter, the parcels and their parts,
 * control points, boundaries, zones, coastlines and construction objects, building rows through
 * TRow and objects through ImportGeometry. The layers are saved together only after every step,
 * and the registration's rows wait in a database transaction committed just after them; a failure
 * rolls the layers back. OpenSourceDatabase and RegisterSourceDocument also serve a registration
 * made outside a transfer.
 */
#include "import/u_transfer.h"

#include "common/u_config.h"
#include "common/u_format.h"
#include "common/u_messages.h"
#include "mapinfo/u_mapinfo.h"
#include "mapinfo/u_mapscopes.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"
#include "platform/xml/Document.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>

namespace vardel {

namespace {

namespace fs = std::filesystem;

// Style of the imported point objects; the point-table registration uses its own style inside
// ImportGeometry.
constexpr const char* kSymbol = "Symbol(41,0,4,\"MapInfo Cartographic\",0,0)";
constexpr const char* kBrush = "Brush(1,0,16777215)";
// Text columns get at most this many characters, counted by CutChars as UTF-8 characters, not
// bytes.
constexpr size_t kTextChars = 255;

// An XPath step that matches an element by local name only, so any namespace prefix is accepted.
std::string Any(const char* name) { return std::string("*[local-name()=\"") + name + "\"]"; }

// For "77:01:0001:12" answers "77:01:0001"; without a colon it answers "", and AfterLastColon then
// answers the whole text.
std::string BeforeLastColon(const std::string& text)
{
    const size_t colon = text.rfind(':');
    return colon == std::string::npos ? std::string() : text.substr(0, colon);
}

std::string AfterLastColon(const std::string& text)
{
    const size_t colon = text.rfind(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

// Empty text does not count as digits, so no date part can be empty.
bool IsDigits(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

// "YYYY-MM-DD" split into its parts; false for any other text.
bool SplitDate(const std::string& date, std::string& year, std::string& month, std::string& day)
{
    const std::string text = os::Trim(date);
    // Only the first ten characters are examined; anything after them is ignored, so
    // "2019-03-05T10:00" gives 2019, 03 and 05. The parts are assigned even when the digit check
    // then fails.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
    year = text.substr(0, 4);
    month = text.substr(5, 2);
    day = text.substr(8, 2);
    return IsDigits(year) && IsDigits(month) && IsDigits(day);
}

// The columns of the tables, by name without regard to case, as the table reports them.
class TColumns {
public:
    explicit TColumns(TMapInfo& mi) : mi_(mi) {}

    // The reported name of the first of `names` the table has; "" when it has none.
    std::string Find(const std::string& table, std::initializer_list<const char*> names)
    {
        const auto& columns = Of(table);
        for (const char* name : names) {
            const auto it = columns.find(os::FoldCase(name));
            if (it != columns.end()) return it->second;
        }
        return {};
    }

private:
    // Reads a table's columns on the first request and caches them under the folded table name for
    // the life of the transfer, so columns added later are not seen. Folded names map to the
    // reported spelling; when two names fold alike, emplace keeps the first.
    const std::map<std::string, std::string>& Of(const std::string& table)
    {
        const std::string key = os::FoldCase(table);
        auto it = tables_.find(key);
        if (it != tables_.end()) return it->second;
        std::map<std::string, std::string> columns;
        const int count = mi_.NumCols(table);
        for (int i = 1; i <= count; ++i) {
            const std::string name = mi_.ColumnInfo(table, std::int64_t(i), 1).AsString;
            columns.emplace(os::FoldCase(name), name);
        }
        return tables_.emplace(key, std::move(columns)).first->second;
    }

    TMapInfo& mi_;
    std::map<std::string, std::map<std::string, std::string>> tables_;
};

// The columns and values of one row; a column is set only when the table has it.
class TRow {
public:
    TRow(TColumns& columns, std::string table) : columns_(columns), table_(std::move(table)) {}

    // True when the table has any of the names; used to choose between alternative columns.
    bool Has(std::initializer_list<const char*> names) { return !columns_.Find(table_, names).empty(); }

    void Text(std::initializer_list<const char*> names, const std::string& value)
    {
        Put(names, TMapInfo::QuotedStr(value));
    }

    // A number of the document: written only when it is one.
    bool Number(std::initializer_list<const char*> names, const std::string& text)
    {
        // NumberText normalizes the text through FormatGeneral, so the statement gets a formatted
        // number, never the document's raw text.
        const auto number = NumberText(text);
        if (number) Put(names, *number);
        return number.has_value();
    }

    // Raw values enter the statement unchanged; they are used for already-formatted numbers.
    void Raw(std::initializer_list<const char*> names, const std::string& value) { Put(names, value); }

    const std::string& Table() const { return table_; }
    // Parallel lists: Fields[i] receives Values[i], and Put keeps them in step.
    std::vector<std::string> Fields, Values;

private:
    // An absent column is skipped silently, so a layer without that column simply does not get the
    // value.
    void Put(std::initializer_list<const char*> names, std::string value)
    {
        const std::string column = columns_.Find(table_, names);
        if (column.empty()) return;
        Fields.push_back(column);
        Values.push_back(std::move(value));
    }

    TColumns& columns_;
    std::string table_;
};

struct TStyles {
    const char* Pen;
    const char* Brush;
};

// A failure already told with the object and the element it happened at.
class TPlacedError : public TError {
public:
    using TError::TError;
};

// The object variables one conversion made, released whatever happens to the rows.
class TObjects {
public:
    explicit TObjects(TMapInfo& mi) : mi_(mi) {}
    // Releasing in the destructor frees the variables whether Write succeeded or threw; copying is
    // deleted so that no variable is released twice.
    ~TObjects()
    {
        for (const std::string& name : Names) mi_.UnDim(name);
    }
    TObjects(const TObjects&) = delete;
    TObjects& operator=(const TObjects&) = delete;
    std::vector<std::string> Names;

private:
    TMapInfo& mi_;
};

// The map layers of one transfer, taken as one unit. They hold no unsaved edits when it starts, so
// that a failure drops whatever it wrote (each layer as its files keep it) and a transfer that ends
// well saves them all at once: after a crash either all of them are saved or none.
class TLayerUnit {
public:
    // Runs before Run's try block, so a layer that is unavailable or already edited stops the
    // import with nothing written and nothing to roll back. The latch is cleared before throwing
    // so later statements start clean.
    TLayerUnit(TMapInfo& mi, std::vector<std::string> layers) : mi_(mi), layers_(std::move(layers))
    {
        for (const std::string& layer : layers_) {
            const bool edited = mi_.TableInfo(layer, 9).AsBoolean;
            if (!mi_.IsSuccess) {
                const std::string reason = mi_.ErrorStr;
                mi_.ErrorState(false, "");
                throw TError("Слой " + layer + " недоступен для импорта:\r\n" + reason);
            }
            if (edited)
                throw TError("В слое " + layer + " есть несохраненные изменения. Сохраните или отмените их и " +
                             "повторите импорт: при ошибке импорт возвращает слои к сохраненному виду.");
        }
    }

    void Commit()
    {
        // Only the layers that now hold edits are committed; a failed commit throws, and Run then
        // rolls back what it can.
        mi_.CommitTables(Edited());
        if (!mi_.IsSuccess) throw TError(mi_.ErrorStr);
    }

    // Drops the edits of every layer the transfer changed. Answers what could not be undone ("" when
    // every layer is back).
    std::string RollBack()
    {
        // The latch is cleared first and again after each failed rollback, so each layer's result
        // is judged on its own and one failure does not hide the others.
        mi_.ErrorState(false, "");
        std::string failures;
        for (const std::string& layer : Edited()) {
            mi_.RollbackTable(layer);
            if (mi_.IsSuccess) continue;
            failures += "\r\n" + mi_.ErrorStr;
            mi_.ErrorState(false, "");
        }
        return failures;
    }

private:
    // Asks each layer afresh whether it holds edits, so layers the transfer never touched are left
    // alone.
    std::vector<std::string> Edited()
    {
        std::vector<std::string> edited;
        for (const std::string& layer : layers_)
            if (mi_.TableInfo(layer, 9).AsBoolean) edited.push_back(layer);
        return edited;
    }

    TMapInfo& mi_;
    std::vector<std::string> layers_;
};

} // namespace

// Trims, parses as a double and reformats; answers nullopt for empty or non-numeric text.
std::optional<std::string> NumberText(const std::string& text)
{
    const auto value = os::ParseNumber<double>(os::TrimView(text));
    if (!value) return std::nullopt;
    return FormatGeneral(*value);
}

// Skips UTF-8 continuation bytes (10xxxxxx), so a cut never splits a character: for "Ёж", which is
// four bytes, and count 1 the answer is its first two bytes. A count of 0 answers "", and text
// shorter than the count comes back whole.
std::string CutChars(const std::string& text, size_t count)
{
    size_t at = 0;
    for (size_t chars = 0; at < text.size() && chars < count; ++chars) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

// With "12" and "2019-03-05" answers "12 от 05.03.2019". A date in any other form is appended
// trimmed as it stands, and an empty date leaves just the number.
std::string DocumentText(const std::string& number, const std::string& date)
{
    std::string year, month, day;
    if (SplitDate(date, year, month, day)) return number + " от " + day + "." + month + "." + year;
    const std::string trimmed = os::Trim(date);
    return trimmed.empty() ? number : number + " от " + trimmed;
}

class TImportTransfer::TImpl {
public:
    // quarter_ and document_ are computed once here and reused in every row the transfer writes.
    TImpl(TImportTransfer& owner, TMapInfo& mi, const TImportSource& source, const TImportOptions& options,
          db::TDatabase* reference, ui::TWindowHandle window)
        : owner_(owner), mi_(mi), source_(source), options_(options), reference_(reference), window_(window),
          format_(source.Format), columns_(mi), quarter_(os::Trim(source.Tree.Quarter.Label)),
          document_(DocumentText(source.Header.Number, source.Header.Date))
    {
    }

    // On failure the uncommitted transaction is reset before its database so that the project
    // database's rows go back. The layers are rolled back unless they were already saved, and
    // either way the message is rethrown with Told's placement.
    TImportResult Run()
    {
        const TQuietMap quiet(mi_);
        TLayerUnit layers(mi_, Layers());
        try {
            Transfer(layers);
        } catch (const std::exception& e) {
            sourceTransaction_.reset();   // the project database's rows go back
            sourceDatabase_.reset();
            // Saved layers with a registration that failed after them are the one case left half
            // done: the project database refused its commit at the very end.
            if (layersSaved_) throw TError(Told(e) + "\r\nСлои сохранены, документ не добавлен в исходные документы.");
            const std::string failures = layers.RollBack();
            throw TError(Told(e) + "\r\n" +
                         (failures.empty() ? "Импорт отменен: слои и база данных проекта остались без изменений."
                                           : "Импорт отменен, но вернуть слои не удалось:" + failures));
        }
        return result_;
    }

private:
    // The distinct tables the options name, in their order.
    std::vector<std::string> Layers() const
    {
        std::vector<std::string> layers;
        for (const std::string* table : {&options_.BlockTable, &options_.ParcelTable, &options_.PartTable,
                                         &options_.PointTable, &options_.OmsTable, &options_.BoundTable,
                                         &options_.ZoneTable, &options_.CoastTable, &options_.OksTable}) {
            if (table->empty()) continue;
            // Names compare without regard to case, so a table chosen for two roles is checked and
            // committed once.
            if (std::none_of(layers.begin(), layers.end(), [&](const auto& l) { return os::SameText(l, *table); }))
                layers.push_back(*table);
        }
        return layers;
    }

    // Everything the import changes; the layers are saved and the project database's rows committed
    // only when all of it is done.
    void Transfer(TLayerUnit& layers)
    {
        // The parcel table's row count before the import, by the same TableInfo request PointRows
        // uses. The selection below takes rows whose RowID is above it as the ones this import
        // added.
        int parcelRowsBefore = 0;
        if (!options_.ParcelTable.empty()) parcelRowsBefore = mi_.TableInfo(options_.ParcelTable, 8).AsInteger;
        // Checked first, so a failure already in the latch is not blamed on the first step.
        Check();
        if (!options_.BlockTable.empty()) Quarter();
        if (!options_.ParcelTable.empty()) Parcels();
        if (!options_.OmsTable.empty()) ControlPoints();
        if (!options_.BoundTable.empty()) Bounds();
        if (!options_.ZoneTable.empty()) Zones();
        if (!options_.CoastTable.empty()) Coastlines();
        if (!options_.OksTable.empty()) Constructions();
        At("выбор новых участков", "");
        if (!options_.ParcelTable.empty()) {
            // The new parcels are selected and a menu command runs on the selection; Check then
            // surfaces a failure of either.
            mi_.Exec("Select * From %s Where RowID > %d", {options_.ParcelTable, std::int64_t(parcelRowsBefore)});
            mi_.RunMenuCommand(306);
            Check();
        }
        // Registration comes after every layer write and before the commit, so its rows join the
        // transaction that is committed only after the layers are saved.
        if (options_.InDoc) Register();
        At("сохранение слоев", "");
        layers.Commit();
        // Set between the two commits: if the database commit then fails, Run reports that the
        // layers are saved and the document is not registered, instead of rolling back.
        layersSaved_ = true;
        if (sourceTransaction_) sourceTransaction_->Commit();
        sourceTransaction_.reset();
        sourceDatabase_.reset();
        // The warning is shown only after both commits, so a refused registration never stops the
        // import.
        if (!result_.NotRegistered.empty()) ShowMessage(window_, result_.NotRegistered, kCaptionWarning);
    }

    // The document becomes a source document of the project beside the parcel table, or beside the
    // first other table the transfer wrote when it had no parcels to write (a building, a zone). Its
    // rows wait in a transaction of the project database that is committed only with the layers.
    void Register()
    {
        At("добавление в исходные документы", "");
        // Takes the first non-empty table in this order, so the parcel table is chosen whenever it
        // is set.
        std::string table;
        for (const std::string* candidate :
             {&options_.ParcelTable, &options_.BlockTable, &options_.OmsTable, &options_.BoundTable,
              &options_.ZoneTable, &options_.CoastTable, &options_.OksTable})
            if (table.empty()) table = *candidate;
        if (table.empty()) {
            result_.NotRegistered =
                "Документ не добавлен в исходные документы: не выбрано ни одной таблицы для импорта.";
            return;
        }
        // The target table's file path; OpenSourceDatabase looks for the project database in its
        // folder.
        const std::string file = mi_.TableInfo(table, 19).AsString;
        Check();
        TSourceDatabase source = OpenSourceDatabase(file, source_.Document.Root().Name());
        // A refusal becomes a warning rather than an error: without a database the import still
        // completes.
        result_.NotRegistered = source.Refusal;
        if (!source.Database) return;
        sourceDatabase_ = std::move(source.Database);
        // The transaction starts before any row is written and stays open until Transfer commits
        // it after the layers.
        sourceTransaction_.emplace(*sourceDatabase_);
        result_.Registered = RegisterSourceDocument(*sourceDatabase_, source.MapPlan,
                                                    source_.Document.Root().Name(), source_.Header) > 0;
    }

    // What the transfer is doing, for the message of a failure.
    void At(std::string object, std::string element)
    {
        object_ = std::move(object);
        element_ = std::move(element);
    }

    // A failure with the object and the element it happened at.
    std::string Told(const std::exception& e) const
    {
        // A TPlacedError already carries its place and is passed on unchanged; any other failure
        // is prefixed with object_ and element_ as At last set them.
        if (dynamic_cast<const TPlacedError*>(&e)) return e.what();
        std::string place = object_;
        if (!element_.empty()) place += ", " + element_;
        return "Ошибка импорта: " + place + "\r\n" + e.what();
    }

    // A failed statement stops the transfer: its text goes into the message.
    void Check()
    {
        if (!mi_.IsSuccess) throw TError(mi_.ErrorStr.empty() ? "Ошибка MapBasic" : mi_.ErrorStr);
    }

    // Sets the step's coordinate system and empties its tables when asked (`emptied`, else `table`).
    void Begin(const std::string& table, const std::vector<std::string>& emptied = {})
    {
        At("слой " + table, "");
        mi_.SetCoordSys("Table", table);
        // With Delete, emptied_ lets each table be emptied at most once per transfer. An empty
        // name in `emptied` is skipped, as when Parcels passes an unset part or point table.
        if (options_.Delete)
            for (const std::string& t : emptied.empty() ? std::vector<std::string> {table} : emptied)
                // Zones and coastlines share a table by default: what one step wrote, the next keeps.
                if (!t.empty() && emptied_.insert(os::FoldCase(t)).second) mi_.Exec("Delete From %s", {t});
        Check();
    }

    void Step(const std::string& status, int index)
    {
        // Progress is optional; the total passed is the tree's node count.
        if (owner_.Progress) owner_.Progress(status, index, source_.Tree.NodeCount);
    }

    // A quarter "77:01:0001" and a label " 77:01:0001:12 " give "77:01:0001\77:01:0001:12".
    std::string Status(const std::string& label) const { return quarter_ + "\\" + os::Trim(label); }

    // The objects of one geometry-bearing element into `objects`. A failed conversion stops the
    // transfer: `failure` tells the object, then come the element and the reason.
    void Geometry(TObjects& objects, const xml::TNode& element, const std::string& table, TStyles styles,
                  bool isSpatialElement, const std::string& failure, bool points = false)
    {
        // Every conversion of a transfer shares scratch_, one temporary folder for the whole
        // import, and its target's cached coordinate system. Only parcels and parts pass
        // points=true, so only their ordinates reach the point table.
        TGeometryRequest request;
        request.Format = &format_;
        request.CoordSys = CoordSysOf(table);
        request.Symbol = kSymbol;
        request.Pen = styles.Pen;
        request.Brush = styles.Brush;
        request.IsSpatialElement = isSpatialElement;
        request.SwapXY = options_.SwapXY;
        request.Scratch = scratch_.Path();
        if (points && !options_.PointTable.empty()) {
            request.PointTable = options_.PointTable;
            request.Numbering = options_.Numbering;
        }
        // Points added are counted as the change in PointRows around the call.
        const int pointsBefore = request.PointTable.empty() ? 0 : PointRows();
        std::string reason;
        if (ImportGeometry(mi_, element, request, objects.Names, counter_, lastPrecision_, &reason) == grFailed) {
            // Thrown as already placed, with the element and the reason under the caller's text,
            // so Told adds nothing more.
            throw TPlacedError(failure + "\r\n" + (element_.empty() ? std::string() : element_ + ", ") + reason);
        }
        if (!request.PointTable.empty()) result_.Points += PointRows() - pointsBefore;
    }

    // The coordinate-system clause of a target table, asked once per table.
    const std::string& CoordSysOf(const std::string& table)
    {
        // Cached under the folded name so each table's clause is asked for once; a failed request
        // throws through Check before anything is cached.
        auto it = coordSys_.find(os::FoldCase(table));
        if (it == coordSys_.end()) {
            std::string clause = mi_.TableInfo(table, 29).AsString;
            Check();
            it = coordSys_.emplace(os::FoldCase(table), std::move(clause)).first;
        }
        return it->second;
    }

    int PointRows()
    {
        if (options_.PointTable.empty()) return 0;
        return mi_.TableInfo(options_.PointTable, 8).AsInteger;
    }

    // One row per object, or one row without geometry when there is none.
    void Write(TRow& row, const TObjects& built)
    {
        const std::vector<std::string>& objects = built.Names;
        // Without objects, a row is inserted only when some column was set; a row without fields
        // is not written at all.
        if (objects.empty()) {
            if (!row.Fields.empty()) {
                mi_.Insert(row.Table(), row.Fields, row.Values);
                ++result_.Rows;
            }
        }
        // Each object gets its own row with the same attributes plus Obj, whose value is the
        // object variable's name.
        for (const std::string& object : objects) {
            std::vector<std::string> fields = row.Fields, values = row.Values;
            fields.push_back("Obj");
            values.push_back(object);
            mi_.Insert(row.Table(), fields, values);
            ++result_.Rows;
        }
        // Checked once after all the inserts: a failed insert stays in the latch and stops the
        // transfer here.
        Check();
    }

    // Looks a code up in a reference table. Answers "" when there is no reference database, the
    // code is blank or the table is missing, and callers then fall back or write empty text.
    std::string Named(const char* table, const char* field, const char* key, const std::string& code)
    {
        if (!reference_ || os::Trim(code).empty()) return {};
        if (!reference_->TableExists(table)) return {};
        return LookupValue(*reference_, table, field, key, db::TValue(os::Trim(code)));
    }

    // ---- the quarter ------------------------------------------------------------------------
    void Quarter()
    {
        const TContentNode& node = source_.Tree.Quarter;
        if (!node.Element) return;
        // Takes the first SpatialData at any depth or a spatial_data child, covering both naming
        // styles; without either, the quarter gets no row.
        const xml::TNode spatial = node.Element.SelectSingleNode(".//" + Any("SpatialData") + " | spatial_data");
        if (!spatial) return;
        Begin(options_.BlockTable);
        const std::string status = quarter_;
        Step(status, node.Index);
        At("квартал " + quarter_, "");
        TObjects objects(mi_);
        Geometry(objects, spatial, options_.BlockTable, {"Pen(20,2,255)", kBrush}, false,
                 "Ошибка в графическом объекте квартала - " + status);
        TRow row(columns_, options_.BlockTable);
        row.Text({"Квартал", "Обозначение"}, quarter_);
        row.Text({"Документ"}, document_);
        Write(row, objects);
    }

    // ---- parcels ------------------------------------------------------------------------------
    xml::TNodeList ParcelContours(const xml::TNode& parcel) const
    {
        // Unified land documents keep their contours at a fixed path, and other formats give their
        // own. A parcel without contours is its own single contour.
        const std::string path =
            format_.UnifiedLand() ? "./contours_location/contours/contour" : format_.ParcelContours;
        xml::TNodeList contours = parcel.SelectNodes(path);
        if (contours.empty()) contours.push_back(parcel);
        return contours;
    }

    std::string UnifiedLandUse(const xml::TNode& parcel, const std::string& label) const
    {
        // With UnifiedLandBySubtype, a parcel of subtype 02 answers its label and any other
        // answers "". Otherwise the format's path is read, and any text there marks the parcel as
        // unified.
        if (format_.UnifiedLandBySubtype)
            return os::Trim(TextAt(parcel, ".//subtype/code")) == "02" ? label : std::string();
        return TextAt(parcel, format_.UnifiedLandUse);
    }

    // When ParcelContours falls back to the parcel element itself, that element is "own"; only
    // elements named Contour or contour are real contours.
    static bool IsOwnContour(const xml::TNode& contour)
    {
        const std::string name = contour.LocalName();
        return name != "Contour" && name != "contour";
    }

    // The contour number of a parcel or a part without a unified land use.
    std::string ContourNumber(const xml::TNode& contour, bool wholeDefinition) const
    {
        // A parcel or part that is its own contour is contour 1.
        if (IsOwnContour(contour)) return "1";
        std::string number = TextAt(contour, format_.Unified() ? "number_pp" : format_.ContourNumber);
        // A contour of a parcel being formed is numbered by the figure in brackets of its Definition.
        if (format_.Forming && !wholeDefinition) {
            // "12:34(2)" gives "2". With no ')' everything after '(' is taken, and with no '(' the
            // number becomes "" and then "1".
            const size_t open = number.find('(');
            const size_t close = open == std::string::npos ? open : number.find(')', open + 1);
            number = open == std::string::npos ? std::string()
                     : number.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        }
        return number.empty() ? "1" : number;
    }

    // Area and its inaccuracy into the row (the inaccuracy only with an area).
    void Area(TRow& row, const xml::TNode& areaNode, std::initializer_list<const char*> areaColumns,
              const char* inaccuracy)
    {
        // A missing area node, or one that is not a number, writes neither the area nor the
        // inaccuracy; the inaccuracy is looked up as a sibling of the area node.
        if (!areaNode) return;
        if (!row.Number(areaColumns, areaNode.Text())) return;
        if (inaccuracy) row.Number({"Погрешность"}, TextAt(areaNode, "../" + Any(inaccuracy)));
    }

    const char* InaccuracyName() const { return format_.Unified() ? "inaccuracy" : format_.Inaccuracy; }

    const char* ParcelStatus() const { return format_.Forming ? "образ" : "учтен"; }

    void ParcelColumns(TRow& row, const TContentNode& parcel, const xml::TNode& contour, const std::string& q,
                       const std::string& n, const std::string& unified)
    {
        const xml::TNode& element = parcel.Element;
        row.Text({"Квартал"}, q);
        // Tables with a parcel-number column get the part after the last colon; other tables get
        // the whole label as Обозначение.
        if (row.Has({"Номер", "Номер_участка"})) row.Text({"Номер", "Номер_участка"}, n);
        else row.Text({"Обозначение"}, os::Trim(parcel.Label));
        row.Text({"Тип", "Тип_участка"}, unified.empty() ? "ЗУ" : "ЕЗ");
        row.Text({"Статус", "Статус_участка"}, ParcelStatus());
        std::string number;
        // By subtype, a real contour is numbered by its cad_number, else 1. Otherwise the unified
        // text is rejoined with blanks trimmed around its last colon: "77:01 : 5" gives "77:01:5".
        if (unified.empty()) number = ContourNumber(contour, false);
        else if (format_.UnifiedLandBySubtype) {
            number = IsOwnContour(contour) ? std::string() : TextAt(contour, "cad_number");
            if (number.empty()) number = "1";
        } else {
            number = os::Trim(BeforeLastColon(unified)) + ":" + os::Trim(AfterLastColon(unified));
        }
        row.Text({"Номер_контура"}, number);
        row.Text({"Тип_контура"}, ParcelStatus());
        // The area of a unified-register parcel belongs to the parcel record, whatever the contour.
        const xml::TNode area = format_.UnifiedLand() ? element.SelectSingleNode("params/area/value")
                                                   : contour.SelectSingleNode(Any("Area") + "/" + Any("Area"));
        Area(row, area, {"Площадь", "Площадь_декл"}, InaccuracyName());
        // The precision of the last point registered, which the Geometry call in Parcels has just
        // set; without a point table it keeps its earlier value, 0 at first.
        row.Raw({"Mt"}, FormatGeneral(lastPrecision_));
        const xml::TNode location =
            element.SelectSingleNode(format_.UnifiedLand() ? std::string("address_location") : Any("Location"));
        if (location) {
            std::string kladr;
            if (format_.Kladr) kladr = TextAt(location, Any("Address") + "/" + Any(format_.Kladr));
            else if (format_.Unified()) kladr = TextAt(location, "address/address_fias/level_settlement/kladr");
            // The KLADR code comes from the format's own Address child, or in unified documents
            // from the FIAS settlement level; when neither applies it is "".
            row.Text({"Код_КЛАДР"}, CutChars(kladr, kTextChars));
            const xml::TNode address =
                location.SelectSingleNode(format_.LocationAddress ? Any("Address") : std::string("address"));
            // The address is cut both before and after the landmark is added, so the joined text
            // also fits kTextChars.
            std::string text = CutChars(ComposeAddress(address), kTextChars);
            const std::string mark = os::Trim(TextAt(
                location, format_.UnifiedLand() ? std::string("rel_position/ref_point_name")
                                             : Any("Elaboration") + "/" + Any("ReferenceMark")));
            if (!mark.empty()) text += ", " + mark;
            row.Text({"Местоположение"}, CutChars(text, kTextChars));
        }
        const std::string category = format_.UnifiedLand() ? "params/category/type/code" : format_.Category;
        if (!category.empty())
            row.Text({"Категория_земель"},
                     CutChars(Named("Категории_земель", "Наименование", "Код", TextAt(element, category)), kTextChars));
        const std::string use = format_.UnifiedLand() ? "params/permitted_use/permitted_use_established/" : "";
        // The use as the document words it is preferred; only when that is empty is the use code
        // looked up in the reference table.
        std::string kind =
            TextAt(element, format_.UnifiedLand() ? use + "by_document" : Any("Utilization") + "/@ByDoc");
        if (kind.empty())
            kind =
                Named("Виды_использования", "Наименование", "ID",
                      TextAt(element, format_.UnifiedLand() ? use + "land_use/code" : std::string(kUtilizationKind)));
        row.Text({"Вид_использования"}, CutChars(kind, kTextChars));
        const xml::TNode cost = element.SelectSingleNode(format_.UnifiedLand() ? std::string("cost/value")
                                                                               : Any("CadastralCost") + "/@Value");
        if (cost) row.Number({"Стоимость"}, cost.Text());
        const std::string created = os::Trim(element.Attribute("DateCreated").value_or(""));
        std::string year, month, day;
        // Dates under ten characters are not written; a longer date that is not YYYY-MM-DD is
        // written as it stands.
        if (created.size() > 9)
            row.Text({"Дата_постановки"},
                     SplitDate(created, year, month, day) ? day + "." + month + "." + year : created);
        row.Text({"Документ"}, document_);
    }

    void PartColumns(TRow& row, const TContentNode& part, const xml::TNode& contour, const std::string& q)
    {
        const std::string label = os::Trim(part.Label);
        // An entry parcel's part takes its quarter from its own label; other parts take the
        // parcel's quarter.
        row.Text({"Квартал"}, part.Element.LocalName() == "EntryParcel" ? os::Trim(BeforeLastColon(label)) : q);
        row.Text({"Номер"}, os::Trim(AfterLastColon(label)));
        row.Text({"Тип"}, "ЧУ");
        row.Text({"Статус"}, "учтен");
        // wholeDefinition is true here, so a forming part keeps its full contour number rather
        // than the figure in brackets.
        row.Text({"Номер_контура"}, ContourNumber(contour, true));
        Area(row, contour.SelectSingleNode(Any("Area") + "/" + Any("Area")), {"Площадь"}, nullptr);
        const xml::TNode inaccuracy = contour.SelectSingleNode(Any("Area") + "/" + Any("Inaccuracy"));
        if (inaccuracy) row.Number({"Погрешность"}, inaccuracy.Text());
        std::string restriction = TextAt(contour, Any("Encumbrance") + "/" + Any("Name"));
        if (restriction.empty())
            restriction = Named("Виды_обременений", "Наименование", "ID",
                                TextAt(part.Element, Any("Encumbrance") + "/" + Any("Type")));
        row.Text({"Ограничение"}, CutChars(restriction, kTextChars));
    }

    void Parcels()
    {
        // Parcels empty the part and point tables along with their own, because the point table is
        // fed only from parcel and part contours.
        Begin(options_.ParcelTable, {options_.ParcelTable, options_.PartTable, options_.PointTable});
        const TStyles styles {"Pen(20,2,0)", kBrush};
        for (const TContentNode& parcel : source_.Tree.Sections[csParcels]) {
            if (!parcel.Element || (options_.OnlySelected && !parcel.Selected)) continue;
            const std::string label = os::Trim(parcel.Label);
            const std::string q = os::Trim(BeforeLastColon(label)), n = os::Trim(AfterLastColon(label));
            const std::string unified = UnifiedLandUse(parcel.Element, label);
            Step(Status(parcel.Label), parcel.Index);
            int position = 0;
            // Each contour is converted and written before the next, with At naming its 1-based
            // position, so a failure message points to the contour.
            for (const xml::TNode& contour : ParcelContours(parcel.Element)) {
                At("участок " + label, "контур " + std::to_string(++position));
                TObjects objects(mi_);
                Geometry(objects, contour, options_.ParcelTable, styles, false,
                         "Ошибка в графическом объекте зумульного участка - " + parcel.Label, true);
                TRow row(columns_, options_.ParcelTable);
                ParcelColumns(row, parcel, contour, q, n, unified);
                const int before = result_.Rows;
                Write(row, objects);
                // ParcelRows counts rows written for parcels only, while Rows counts the rows of
                // every step.
                result_.ParcelRows += result_.Rows - before;
            }
            if (!options_.PartTable.empty()) Parts(parcel, q, styles);
            ++result_.Parcels;
        }
    }

    void Parts(const TContentNode& parcel, const std::string& q, TStyles styles)
    {
        for (const TContentNode& part : parcel.Parts) {
            if (!part.Element) continue;
            Step(quarter_ + "\\" + os::Trim(parcel.Label) + "\\" + os::Trim(part.Label), part.Index);
            xml::TNodeList contours = part.Element.SelectNodes(
                format_.UnifiedLand() ? std::string("./contours/contour") : Any("Contours") + "/" + Any("Contour"));
            // A part without contours is its own contour, as with parcels.
            if (contours.empty()) contours.push_back(part.Element);
            int position = 0;
            for (const xml::TNode& contour : contours) {
                At("часть " + os::Trim(part.Label) + " участка " + os::Trim(parcel.Label),
                   "контур " + std::to_string(++position));
                TObjects objects(mi_);
                Geometry(objects, contour, options_.PartTable, styles, false,
                         "Ошибка в графическом объекте части участка " + parcel.Label + " - " + part.Label, true);
                TRow row(columns_, options_.PartTable);
                PartColumns(row, part, contour, q);
                Write(row, objects);
            }
        }
    }

    // ---- control points ---------------------------------------------------------------------------
    void ControlPoints()
    {
        Begin(options_.OmsTable);
        const bool unified = format_.UnifiedLand();
        const auto path = [&](const char* lower, const char* name) {
            return unified ? std::string(".//") + lower : Any(name);
        };
        // One object variable serves every control point: each insert uses it right after
        // CreatePoint, before the next point overwrites it.
        const TMIVariable variable(mi_);
        Check();
        for (const TContentNode& node : source_.Tree.Sections[csOMS]) {
            if (!node.Element) continue;
            Step(Status(node.Label), node.Index);
            At("пункт ОМС " + os::Trim(node.Label), "");
            const xml::TNode& e = node.Element;
            TRow row(columns_, options_.OmsTable);
            row.Text({"Квартал"}, quarter_);
            row.Text({"Тип"}, "ГССН");
            row.Text({"Тип_знака", "Номер"}, os::Trim(TextAt(e, path("p_nmb", "PNmb"))));
            row.Text({"Наименование_знака", "Название"}, os::Trim(TextAt(e, path("p_name", "PName"))));
            row.Text({"Класс_сети", "Класс"}, TextAt(e, path("p_klass", "PKlass")));
            // Registry Y is taken as the map's X and registry X as its Y, whatever SwapXY says. A
            // coordinate that is not a number is not written, and the point is then left without
            // Obj.
            const auto x = NumberText(TextAt(e, path("ord_y", "OrdY")));
            const auto y = NumberText(TextAt(e, path("ord_x", "OrdX")));
            if (x) row.Raw({"Xгео", "X"}, *x);
            if (y) row.Raw({"Yгео", "Y"}, *y);
            if (x && y) {
                mi_.CreatePoint(iiVariable, variable.Name(), std::stod(*x), std::stod(*y),
                                "Symbol(33,16711680,12,\"ZEvizoridi\",0,0)");
                row.Fields.push_back("Obj");
                row.Values.push_back(variable.Name());
            }
            // A control point whose values match no column writes no row.
            if (!row.Fields.empty()) {
                mi_.Insert(options_.OmsTable, row.Fields, row.Values);
                ++result_.Rows;
            }
            Check();
        }
    }

    // ---- boundaries, zones, coastlines ---------------------------------------------------------
    struct TAreaKind {
        // Refers to an options member, which lives as long as this TImpl.
        const std::string& Table;
        TContentSection Section;
        std::string Contours;   // "" : the element itself
        const char* Pen;
        const char* Failure;
        const char* Object;     // what one object is, for the message of a failure
        // When true, a real contour element is numbered by its number_pp; when false, or for an
        // element that is its own contour, by its 1-based position.
        bool NumberedContours;
        std::string Name;       // "" : not written
        std::string DocName;    // "" : not written
    };

    void AreaObjects(const TAreaKind& kind)
    {
        Begin(kind.Table);
        for (const TContentNode& node : source_.Tree.Sections[kind.Section]) {
            if (!node.Element) continue;
            Step(Status(node.Label), node.Index);
            // With no contour path, the whole element is one contour.
            xml::TNodeList contours =
                kind.Contours.empty() ? xml::TNodeList {node.Element} : node.Element.SelectNodes(kind.Contours);
            int position = 0;
            for (const xml::TNode& contour : contours) {
                ++position;
                At(kind.Object + (" " + os::Trim(node.Label)), "контур " + std::to_string(position));
                TObjects objects(mi_);
                Geometry(objects, contour, kind.Table, {kind.Pen, kBrush}, false, kind.Failure + node.Label);
                TRow row(columns_, kind.Table);
                row.Text({"Квартал"}, quarter_);
                row.Text({"Учетный_номер"}, os::Trim(node.Label));
                const bool named = kind.NumberedContours && !IsOwnContour(contour);
                row.Text({"Номер_контура"}, named ? TextAt(contour, "number_pp") : std::to_string(position));
                // Name and DocName are XPaths from the record's element, not the contour, so every
                // contour row repeats them.
                if (!kind.Name.empty())
                    if (const xml::TNode name = node.Element.SelectSingleNode(kind.Name))
                        row.Text({"Наименование"}, os::Trim(name.Text()));
                if (!kind.DocName.empty())
                    if (const xml::TNode name = node.Element.SelectSingleNode(kind.DocName))
                        row.Text({"Наименование_док"}, os::Trim(name.Text()));
                Write(row, objects);
            }
        }
    }

    void Bounds()
    {
        const bool unified = format_.UnifiedLand();
        std::string contours = format_.BoundContours, name = format_.BoundName;
        // Unified land documents use fixed paths; other formats take theirs from the extract
        // format, and only unified land documents number contours by number_pp.
        if (unified) {
            contours = "b_contours_location/contours/contour";
            name =
                "b_object_municipal_boundary/description | b_object_municipal_boundary/b_object/type_boundary/value | "
                "b_object_inhabited_locality_boundary/description | "
                "b_object_inhabited_locality_boundary/b_object/type_boundary/value";
        }
        AreaObjects({options_.BoundTable, csBounds, contours, "Pen(25,14,16711680)",
                     "Ошибка в графическом объекте территориальной зоны - ", "территориальная зона", unified, name,
                     ""});
    }

    void Zones()
    {
        const bool unified = format_.UnifiedLand();
        std::string contours = format_.ZoneContours, name = format_.ZoneName, docName = format_.ZoneDocName;
        if (unified) {
            contours = "b_contours_location/contours/contour | contours_location/contours/contour";
            name = "b_object_zones_and_territories/description | "
                   "b_object_zones_and_territories/b_object/type_boundary/value | "
                   "b_object_inhabited_locality_boundary/description | object_public_easement/type_boundary/value";
            docName = "b_object_zones_and_territories/name_by_doc";
        }
        AreaObjects({options_.ZoneTable, csZones, contours, "Pen(30,7,16711935)",
                     "Ошибка в графическом объекте охранной зоны - ", "охранная зона", unified, name, docName});
    }

    void Coastlines()
    {
        // The contours are numbered as the other records of the register with land parcels do; a
        // coastline that is its own contour (no contour path) is never numbered.
        AreaObjects({options_.CoastTable, csCoastlines, format_.CoastContours, "Pen(30,7,255)",
                     "Ошибка в графическом объекте береговой линии - ", "береговая линия", format_.UnifiedLand(),
                     format_.CoastName, ""});
    }

    // ---- construction objects --------------------------------------------------------------------
    void Constructions()
    {
        Begin(options_.OksTable);
        // Buildings, constructions and uncompleted objects share the table and are told apart by
        // Тип.
        const struct {
            TContentSection Section;
            const char* Type;
            const char* Object;
        } sections[] = {{csBuildings, "ЗД", "здание"},
                        {csConstructions, "СО", "сооружение"},
                        {csUncompleted, "НС", "объект незавершенного строительства"}};
        for (const auto& [section, type, object] : sections)
            for (const TContentNode& node : source_.Tree.Sections[section])
                if (node.Element) {
                    At(object + (" " + os::Trim(node.Label)), "");
                    Construction(node, section, type);
                }
    }

    void Construction(const TContentNode& node, TContentSection section, const char* type)
    {
        Step(Status(node.Label), node.Index);
        const xml::TNode& e = node.Element;
        const bool unified = format_.Unified();
        // Each contour element of the object becomes its own row; an object without any gets one
        // row without geometry.
        const xml::TNodeList elements = e.SelectNodes(format_.ObjectContours);
        const std::string label = os::Trim(node.Label);

        std::string purpose;
        // The purpose source depends on the format. For buildings, a reference name, when found,
        // replaces the code read.
        if (format_.UnifiedLand()) purpose = TextAt(e, "params/purpose/value");
        else if (format_.Family == TExtractFamily::efUnified) purpose = TextAt(e, "params/purpose");
        else if (section == csBuildings) purpose = TextAt(e, Any("AssignationBuilding"));
        else purpose = TextAt(e, ".//" + Any("AssignationName"));
        purpose = os::Trim(purpose);
        if (section == csBuildings) {
            const std::string name = Named("dAssBuilding", "Content", "ID", purpose);
            if (!name.empty()) purpose = name;
        }
        const std::string address = CutChars(
            ComposeAddress(e.SelectSingleNode(unified ? std::string("address_location/address") : Any("Address"))),
            kTextChars);
        const xml::TNode area = e.SelectSingleNode(unified ? std::string("params/area") : Any("Area"));
        const xml::TNode cost =
            e.SelectSingleNode(format_.UnifiedLand() ? std::string("cost/value") : Any("CadastralCost") + "/@Value");

        // Shared by both branches below. `element` is null for the row without geometry, which
        // leaves the contour number and radius unwritten and Обозначение equal to the label.
        const auto columns = [&](TRow& row, const xml::TNode& element) {
            row.Text({"Квартал"}, quarter_);
            row.Text({"Тип"}, type);
            row.Text({"Номер"}, label);
            const xml::TNode number =
                element ? element.SelectSingleNode(unified ? std::string("number_pp") : std::string("@Number"))
                        : xml::TNode();
            row.Text({"Номер_контура"}, number ? number.Text() : std::string());
            row.Text({"Обозначение"}, number ? label + "(" + number.Text() + ")" : label);
            row.Text({"Назначение"}, CutChars(purpose, kTextChars));
            if (element) {
                const std::string radius =
                    TextAt(element, format_.UnifiedLand() ? std::string(".//r") : ".//" + Any("R"));
                // A contour without a radius is written with radius 0.
                row.Number({"Радиус"}, radius.empty() ? "0" : radius);
            }
            if (area) row.Number({"Площадь"}, area.Text());
            row.Text({"Местоположение"}, address);
            if (cost) row.Number({"Стоимость"}, cost.Text());
        };
        if (elements.empty()) {
            TRow row(columns_, options_.OksTable);
            columns(row, xml::TNode());
            Write(row, TObjects(mi_));
            return;
        }
        // object_ is kept so that At in the loop can reset the element for each contour while the
        // object stays.
        const std::string object = object_;
        int position = 0;
        for (const xml::TNode& element : elements) {
            At(object, "контур " + std::to_string(++position));
            TObjects objects(mi_);
            // Outside unified documents the contour element is itself a spatial element, so its
            // ordinates are read directly from it.
            Geometry(objects, element, options_.OksTable, {"Pen(2,2,0)", "Brush(29,0,16777215)"}, !unified,
                     "Ошибка в графическом объекте ОКСа - " + node.Label);
            TRow row(columns_, options_.OksTable);
            columns(row, element);
            Write(row, objects);
        }
    }

    // ---- address text ---------------------------------------------------------------------------------
    std::string ComposeAddress(const xml::TNode& address)
    {
        if (!address) return {};
        const bool unified = format_.Unified();
        // A ready-made note is preferred: in unified documents readable_address first, then note.
        // Only when both are empty is the address composed from its parts.
        std::string text = unified ? TextAt(address, "readable_address") : TextAt(address, Any("Note"));
        if (unified && text.empty()) text = TextAt(address, "note");
        if (!text.empty()) return text;

        std::string out;
        const auto one = [&](const std::string& value) {
            if (!value.empty()) out += ", " + value;
        };
        // firstIsKey picks which of the pair must be non-empty. For districts and cities the name
        // comes first and decides; for localities, streets and lower levels the type comes first
        // and the name or value decides. Name "Центральный" with Type "р-н" gives ", Центральный
        // р-н".
        const auto pair = [&](const std::string& first, const std::string& second, bool firstIsKey) {
            // Skipped when its name (or value) is empty.
            if ((firstIsKey ? first : second).empty()) return;
            out += ", " + first + " " + second;
        };
        // Uses whichever of the two reference table names the reference database has; with no
        // database, Named answers "" anyway.
        const char* regionTable = reference_ && reference_->TableExists("dRegionSRF") ? "dRegionSRF" : "dRegionsRF";
        if (unified) {
            const std::string settlement = "address_fias/level_settlement/", detailed = "address_fias/detailed_level/";
            const auto at = [&](const std::string& path) { return TextAt(address, path); };
            one(Named(regionTable, "Content", "ID", at(settlement + "region")));
            for (const char* level : {"district", "city", "soviet_village", "urban_district"}) {
                const std::string base = settlement + level + "/";
                // The soviet village's name tag has a double underscore, unlike the other levels.
                const std::string nameTag =
                    std::string(level) == "soviet_village" ? "name__soviet_village" : std::string("name_") + level;
                pair(at(base + nameTag), at(base + "type_" + level), true);
            }
            pair(at(settlement + "locality/type_locality"), at(settlement + "locality/name_locality"), false);
            for (const char* level : {"street", "level1", "level2", "level3", "apartment"})
                pair(at(detailed + level + "/type_" + level), at(detailed + level + "/name_" + level), false);
            const std::string other = os::Trim(at(detailed + "other"));
            if (!other.empty()) out += ", " + other;
        } else {
            const auto attribute = [&](const char* element, const char* name) {
                return TextAt(address, Any(element) + "/@" + name);
            };
            one(Named(regionTable, "Content", "ID", TextAt(address, Any("Region"))));
            const bool underscored = format_.UnderscoredAddress;
            for (const char* element : {"District", "City", underscored ? "Soviet_Village" : "SovietVillage",
                                        underscored ? "Urban_District" : "UrbanDistrict"})
                pair(attribute(element, "Name"), attribute(element, "Type"), true);
            for (const char* element : {"Locality", "Street"})
                pair(attribute(element, "Type"), attribute(element, "Name"), false);
            for (const char* element : {"Level1", "Level2", "Level3", "Apartment"})
                pair(attribute(element, "Type"), attribute(element, "Value"), false);
            const std::string other = os::Trim(TextAt(address, Any("Other")));
            if (!other.empty()) out += ", " + other;
        }
        // Each part was written with a leading ", ", which is dropped here: ", Москва, ул.
        // Тверская" becomes "Москва, ул. Тверская".
        return out.size() >= 2 ? out.substr(2) : out;
    }

    TImportTransfer& owner_;
    TMapInfo& mi_;
    TImportSource source_;
    TImportOptions options_;
    db::TDatabase* reference_;
    ui::TWindowHandle window_;
    const TExtractFormat& format_;
    TColumns columns_;
    std::string quarter_;
    std::string document_;
    // Running point numbers for the whole transfer, passed by reference to each ImportGeometry
    // call.
    int counter_ = 0;
    double lastPrecision_ = 0;
    // Created with the transfer and shared by every geometry conversion in it.
    os::TTempFolder scratch_ {"vardel-mif"};   // the geometry's exchange files
    std::set<std::string> emptied_;
    std::map<std::string, std::string> coordSys_;
    TImportResult result_;
    std::string object_, element_;   // where the transfer is, for the message of a failure
    bool layersSaved_ = false;
    // Declared before the transaction, so when the TImpl is destroyed the transaction ends before
    // its database.
    std::unique_ptr<db::TDatabase> sourceDatabase_;   // the registration's rows, not committed yet
    std::optional<db::TTransaction> sourceTransaction_;
};

TImportTransfer::TImportTransfer(TMapInfo& mi, const TImportSource& source, const TImportOptions& options,
                                 db::TDatabase* reference, ui::TWindowHandle owner)
    : impl_(std::make_unique<TImpl>(*this, mi, source, options, reference, owner))
{
}

TImportTransfer::~TImportTransfer() = default;

TImportResult TImportTransfer::Run() { return impl_->Run(); }

// ---- source documents ----------------------------------------------------------------------------

namespace {

struct TDocumentKind {
    std::string Code;
    std::string Name;
};

// Maps a document's root element name to the code and title it is registered under; several root
// names share one kind. Answers nullptr for any other root, which OpenSourceDatabase reports as a
// refusal. The map is built once, on first use.
const TDocumentKind* DocumentKindOf(const std::string& root)
{
    static const std::map<std::string, TDocumentKind> kinds = [] {
        std::map<std::string, TDocumentKind> map;
        const char* extract = "558214010000";
        const std::string egrn = "Выписка из Единого государственного реестра недвижимости ";
        const auto composed = [](const std::string& text) { return text; };
        map["Region_Cadastr_Vidimus_KP"] = map["KPZU"] = {extract, "Кадастровый паспорт земельного участка"};
        map["Region_Cadastr_Vidimus_KV"] = map["KVZU"] = {extract, "Кадастровая выписка о земельном участке"};
        map["Region_Cadastr"] = map["KPT"] = {"558217000000", "Кадастровый план территории"};
        map["KVOKS"] = {extract, "Кадастровая выписка о здании, сооружении, объекте незавершенного строительства"};
        map["KPOKS"] = {extract, "Кадастровый паспорт о здании, сооружении, объекте незавершенного строительства"};
        const std::pair<const char*, const char*> objects[] = {
            {"land", "земельный участок"}, {"build", "здание"}, {"construction", "сооружение"},
            {"under_construction", "объект незавершенного строительства"}};
        const std::pair<const char*, const char*> about[] = {
            {"land", "земельном участке"}, {"build", "здание"}, {"construction", "сооружение"},
            {"under_construction", "объект незавершенного строительства"}};
        for (const auto& [suffix, object] : objects)
            map[std::string("extract_base_params_") + suffix] = {
                extract,
                composed(egrn + "об основных характеристиках и зарегистрированных правах на объект недвижимости (" +
                         object + ") в электронной форме")};
        for (const auto& [suffix, object] : about)
            map[std::string("extract_about_property_") + suffix] = {
                extract, composed(egrn + "об объекте недвижимости (" + object + ") в электронной форме")};
        map["extract_about_property_unified_real_estate_complex"] = {
            extract, composed(egrn + "об объекте недвижимости (единый недвижимый комплекс) в электронной форме")};
        map["extract_cadastral_plan_territory"] = {"558217000000", "Кадастровый план территории в электронной форме"};
        map["KVZone"] = {
            "558403990000",
            "Кадастровая выписка о территориальной зоне, зоне с особыми условиями использования территории, "
            "территории объекта культурного наследия, включенного в ЕГР объектов культурного наследия"};
        map["KVBound"] = {
            "558403990000",
            "Кадастровая выписка о границах между субъектами Российской Федерации, границах муниципальных "
            "образований и границах населенных пунктов в электронной форме"};
        return map;
    }();
    const auto it = kinds.find(root);
    return it == kinds.end() ? nullptr : &it->second;
}

} // namespace

// Refusals come back as text with a null database, never as exceptions: for an unknown root, a
// table not saved to a file, or a folder without a project database. Проект.mdb is looked for
// first, and only it sets MapPlan; an error from fs::exists counts as "not there".
TSourceDatabase OpenSourceDatabase(const std::string& tableFile, const std::string& rootName)
{
    const std::string refused = "Документ не добавлен в исходные документы: ";
    if (!DocumentKindOf(rootName))
        return {nullptr, false,
                refused + "для документа с корневым элементом \"" + rootName + "\" вид исходного документа не определен."};
    if (tableFile.empty()) return {nullptr, false, refused + "таблица импорта не сохранена в файле."};
    const fs::path folder = fs::path(tableFile).parent_path();
    std::error_code error;
    std::string file;
    if (fs::exists(folder / "Проект.mdb", error)) file = "Проект.mdb";
    else if (fs::exists(folder / kPrjDatabase, error)) file = kPrjDatabase;
    else
        return {nullptr, false,
                refused + "в папке \"" + folder.string() + "\" таблицы импорта нет базы данных проекта \"" +
                    kPrjDatabase + "\"."};
    // `folder / ""` gives the folder path a trailing separator.
    return {std::make_unique<db::TDatabase>(ConnectionString((folder / "").string(), file)), file == "Проект.mdb", {}};
}

// Registration on its own: opens the database, writes the rows in a transaction and commits at
// once. The id is 0 when the kind is unknown.
TRegistration RegisterSourceDocument(const std::string& tableFile, const std::string& rootName,
                                     const TExtractHeader& header)
{
    TSourceDatabase source = OpenSourceDatabase(tableFile, rootName);
    if (!source.Database) return {0, source.Refusal};
    db::TTransaction transaction(*source.Database);
    const std::int64_t id = RegisterSourceDocument(*source.Database, source.MapPlan, rootName, header);
    transaction.Commit();
    return {id, {}};
}

std::int64_t RegisterSourceDocument(db::TDatabase& database, bool mapPlan, const std::string& rootName,
                                    const TExtractHeader& header)
{
    const TDocumentKind* kind = DocumentKindOf(rootName);
    if (!kind) return 0;
    std::string year, month, day;
    // The date is stored as YYYY-MM-DD, or as a null value when the header date is not in that
    // form.
    const db::TValue date =
        SplitDate(header.Date, year, month, day) ? db::TValue(year + "-" + month + "-" + day) : db::TValue();
    const std::int64_t id = database.ExecuteInsert("Insert Into Documents (Code_Document, NameDoc, Number, DateDoc, "
                                                   "IssueOrgan) Values(:Code, :Name, :Number, :DateDoc, :Organ)",
                                                   {{"Code", db::TValue(kind->Code)},
                                                    {"Name", db::TValue(kind->Name)},
                                                    {"Number", db::TValue(header.Number)},
                                                    {"DateDoc", date},
                                                    {"Organ", db::TValue(header.Organization)}});
    // The next Nn is the table's maximum plus one, so an empty table starts at 1; it is read
    // inside the caller's transaction.
    const auto next = [&](const std::string& table) {
        const db::TValue max = database.Scalar("Select Max(Nn) From " + table);
        return (max.IsNull() ? 0 : max.AsInteger()) + 1;
    };
    database.Execute(
        "Insert Into Basic_Documents (Nn, IsAppendix, IsInputData, Document_ID) Values(:Nn, False, True, :Document_ID)",
        {{"Nn", db::TValue(next("Basic_Documents"))}, {"Document_ID", db::TValue(id)}});
    // Only a Проект.mdb database also lists the document among its map-plan documents.
    if (mapPlan)
        database.Execute("Insert Into Перечень_документов_картаплан (Nn, Тип, Наименование, Номер, Дата_выдачи, Автор, "
                         "Включать_в_XML) "
                         "Values(:Nn, :Code, :Name, :Number, :DateDoc, :Organ, True)",
                         {{"Nn", db::TValue(next("Перечень_документов_картаплан"))},
                          {"Code", db::TValue(kind->Code)},
                          {"Name", db::TValue(kind->Name)},
                          {"Number", db::TValue(header.Number)},
                          {"DateDoc", date},
                          {"Organ", db::TValue(header.Organization)}});
    // The new Documents row's id, as ExecuteInsert reports it.
    return id;
}

} // namespace vardel
