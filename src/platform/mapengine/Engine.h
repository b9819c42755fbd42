#pragma once

#include "platform/mapengine/CoordSys.h"
#include "platform/mapengine/Expression.h"
#include "platform/mapengine/MapInfoApp.h"
#include "platform/mapengine/Render.h"
#include "platform/mapengine/Table.h"
#include "platform/mapengine/Window.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vardel::mapengine {

class TFunctionCall;
struct TSelectQuery;

// The embedded map application: open tables, MapBasic variables, the session's coordinate
// system and units, and the interpreter of statement and expression texts.
class TMapEngine : public IMapInfoApp {
public:
    TMapEngine();
    void Do(const std::string& statement) override;
    std::string Eval(const std::string& expression) override;
    void SetCallBack(std::shared_ptr<IMapInfoCallBack> callBack) override { callBack_ = std::move(callBack); }

    // Folder against which relative file names of statements are resolved (default: the
    // process's current folder).
    void SetBaseFolder(std::filesystem::path folder) { baseFolder_ = std::move(folder); }

    // The tables of one evaluation: a row of each source of a query.
    struct TSource {
        TTable* Table = nullptr;
        int Row = 0;   // 1-based
    };
    using TScope = std::vector<TSource>;

    TValue Evaluate(const TExpr& expr, const TScope& scope);

    // What the desktop program that hosts the engine needs to show its map windows itself.
    // The open map windows in the order of opening; nullptr for an identifier that is not open.
    std::vector<int> MapWindowIds() const { return windows_.Ids(); }
    TMapWindow* FindMapWindow(int id) { return windows_.Find(id); }
    // Draws window `id` at the pixel size as Save Window would, into `writer` (not finished here).
    void DrawWindow(int id, int width, int height, double dpi, raster::IImageWriter& writer);
    // One object of a layer and its columns as text.
    struct THit {
        std::string Table;
        int Row = 0;
        std::vector<std::pair<std::string, std::string>> Columns;
    };
    // The objects of the visible layers of window `id` at the point (x, y) of the window's system, top layer
    // first: regions that hold it, lines and points within `tolerance` (window units) of it.
    std::vector<THit> ObjectsAt(int id, double x, double y, double tolerance);

private:
    friend class TFunctionCall;   // the functions of the language report the engine's state

    struct TVariable {
        std::string Name;
        std::string Type;   // lower-case MapBasic type name
        TValue Value;
    };

    std::vector<std::shared_ptr<TTable>> tables_;
    std::shared_ptr<TTable> selection_;
    std::map<std::string, TVariable> variables_;
    std::shared_ptr<const TCoordSys> coordSys_;
    std::string distanceUnits_ = "mi";
    std::string areaUnits_ = "sq mi";
    std::string paperUnits_ = "in";
    bool progressBars_ = true;
    std::intptr_t applicationWindow_ = 0;   // Set Application Window: owner of the engine's dialogs
    int queryCounter_ = 0;
    std::shared_ptr<IMapInfoCallBack> callBack_;
    std::filesystem::path baseFolder_;
    // Eval texts, parsed: a slot per hash of the text; a text that meets another in its slot
    // replaces it.
    struct TParsedSlot {
        size_t Hash = 0;
        std::string Text;
        std::shared_ptr<const TExpr> Expr;
    };
    static constexpr size_t kParsedSlots = 4096;
    std::vector<TParsedSlot> parsed_ = std::vector<TParsedSlot>(kParsedSlots);
    std::array<size_t, kParsedSlots> seenOnce_ {};   // hashes of texts parsed once, by slot
    struct TNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view> {}(name); }
    };
    // Table names as the callers spelled them, found since the list of open tables last changed.
    mutable std::unordered_map<std::string, std::shared_ptr<TTable>, TNameHash, std::equal_to<>> found_;

    // tables
    std::shared_ptr<TTable> FindTable(std::string_view name) const;
    std::shared_ptr<TTable> RequireTable(std::string_view name) const;
    void AddTable(std::shared_ptr<TTable> table);
    void CloseTable(const std::shared_ptr<TTable>& table);
    std::filesystem::path ResolvePath(const std::string& file) const;
    std::string UniqueTableName(const std::filesystem::path& file) const;
    std::shared_ptr<TTable> TableArgument(const TExpr& expr, const TScope& scope);
    TVariable* FindVariable(std::string_view name);

    // expressions
    std::shared_ptr<const TExpr> ParsedExpression(const std::string& text);
    TValue ResolveName(const TExpr& expr, const TScope& scope);
    TValue ResolveMember(const TExpr& expr, const TScope& scope);
    TValue ColumnValue(TTable& table, int row, std::string_view column);
    TValue CallFunction(const TExpr& expr, const TScope& scope);
    TValue Binary(const TExpr& expr, const TScope& scope);
    void Bind(TExpr& expr, const TScope& scope);
    TObjectPtr ObjectArg(const TExpr& expr, const TScope& scope);
    TObjectPtr InSession(const TObjectPtr& object) const;   // in the session's system
    double DistanceFactor(std::string_view units) const;    // coordinate units -> `units`

    // statements
    void OpenTable(TTokenStream& tokens);
    void CloseStatement(TTokenStream& tokens);
    void CreateStatement(TTokenStream& tokens);
    void CreateTable(TTokenStream& tokens);
    void CreateMap(TTokenStream& tokens);
    void CreateObject(TTokenStream& tokens, const std::string& kind);
    void CreateBuffer(TTokenStream& tokens);
    void CommitTable(TTokenStream& tokens);
    void CommitTables(std::shared_ptr<TTable> first, TTokenStream& tokens);
    void DropTable(TTokenStream& tokens);
    void MetaData(TTokenStream& tokens);
    void Import(TTokenStream& tokens);
    void Insert(TTokenStream& tokens);
    void Update(TTokenStream& tokens);
    void Delete(TTokenStream& tokens);
    void Fetch(TTokenStream& tokens);
    void Select(TTokenStream& tokens);
    void DimStatement(TTokenStream& tokens);
    void UndimStatement(TTokenStream& tokens);
    void Assign(TTokenStream& tokens);
    void AlterObject(TTokenStream& tokens);
    void SetStatement(TTokenStream& tokens);
    void Print(TTokenStream& tokens);
    void Rollback(TTokenStream& tokens);

    std::shared_ptr<const TCoordSys> ParseCoordSysClause(TTokenStream& tokens);
    void ReadStyles(TTokenStream& tokens, TObject& object);
    std::vector<int> MatchingRows(TTable& table, TExpr* where);
    void WriteRow(TTable& table, int row, const std::vector<int>& columns, const std::vector<TValue>& values,
                  const TObjectPtr* object);
    TSelectQuery ParseSelect(TTokenStream& tokens);   // read, its names bound to its sources
    std::shared_ptr<TTable> RunSelect(TTokenStream& tokens, bool register_);

    // map windows
    TWindowList windows_;
    int WindowArgument(const TValue& id);   // a window identifier or a window number
    double PaperInches(TTokenStream& tokens, double value);   // value [Units "u"] in inches
    void ReadPosition(TTokenStream& tokens, TMapWindow& window);   // "(x, y) [Units \"u\"]"
    std::string ReadStyleClause(TTokenStream& tokens);
    void RequireBound(const TExpr& expr, const TTable& table);   // every name a column or a variable
    TStyleSet ReadStyleSet(TTokenStream& tokens);
    void ReadRanges(TTokenStream& tokens, TTheme& theme);
    void ReadTextClauses(TTokenStream& tokens, TObject& object, double height);
    std::string ChooseProjectionDialog(const std::string& initial, bool withBounds);
    void MapFrom(TTokenStream& tokens);
    void AddMap(TTokenStream& tokens);
    void SetMap(TTokenStream& tokens);
    void SetLayer(TMapWindow& window, TTokenStream& tokens);
    void SetLabel(TLabelSettings& label, TTokenStream& tokens);
    void SetWindow(TTokenStream& tokens);
    void Shade(TTokenStream& tokens);
    void RemoveMap(TTokenStream& tokens);
    void CloseWindow(TTokenStream& tokens);
    void SaveStatement(TTokenStream& tokens);
    void SaveWindow(TTokenStream& tokens);
    void SaveWorkspace(const std::filesystem::path& file);
    void RunApplication(TTokenStream& tokens);
    std::string WindowStatements(const TMapWindow& window, const std::filesystem::path& folder) const;
    TEvaluatorFactory RowEvaluators();   // values of label and theme expressions per row, for drawing

};

} // namespace vardel::mapengine
