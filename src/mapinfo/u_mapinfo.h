#pragma once

#include "common/u_format.h"
#include "platform/ui/UiServices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vardel::mapengine {
class IMapInfoApp;
class IMapInfoCallBack;
}

namespace vardel {

enum TOpenTableParams { otHide, otReadOnly, otInteractive };
using TOpenTableParamsSet = unsigned;   // bit = ordinal
enum TCloseTableParams { ctCommit, ctRollback, ctInteractive };
enum TFetchDirection { fdFirst, fdLast, fdNext, fdPrev, fdRec };
enum TCrateLayersParams { lpNone, lpSelection, lpTable, lpQuery, lpMap };
using TCrateLayersParamsSet = unsigned;   // bit = ordinal
enum TAlterObject { aoAdd, aoSet, aoRemove };
enum TInsertInto { iiWindow, iiVariable };
enum TMetadataType { mdSetKey, mdDropKey, mdSetTraverse, mdTraverse, mdDestroy };
enum TDisaggregateType { dtNormal, dtAll, dtCollection };
enum TTextAlign { taLeft, taRight, taTop, taBottom, taCenter };

// A member set of the parameter sets above.
constexpr unsigned Param(unsigned ordinal) { return 1u << ordinal; }

// What an evaluation answered, in every form the callers read it.
struct TEvalResult {
    std::string AsVariant;
    std::string AsString;
    std::int32_t AsInteger = 0;
    double AsFloat = 0;
    bool AsBoolean = false;
};

class TMapInfo;

// A MapBasic variable declared for the life of the object and released on every way out.
class TMIVariable {
public:
    explicit TMIVariable(TMapInfo& mi, const std::string& type = "Object");
    ~TMIVariable();
    TMIVariable(const TMIVariable&) = delete;
    TMIVariable& operator=(const TMIVariable&) = delete;
    const std::string& Name() const { return name_; }

private:
    TMapInfo& mi_;
    std::string name_;
};

// An argument that is an integer or a text ("variant" arguments of the statements).
using TMIValue = std::variant<std::int64_t, double, std::string>;

// The one road to the map application: statement texts run through Do, expression texts
// evaluated through Eval, one method per statement the system sends. A failure sets the error
// latch and shows one message; while the latch is set every statement and evaluation is skipped,
// until the caller clears it with ErrorState(false, "").
class TMapInfo {
public:
    // Over an application the caller supplies (kept open when the wrapper goes), or, with nullptr,
    // over an application of its own (closed with "Close All" when the wrapper goes). `owner` owns
    // the wrapper's message boxes.
    TMapInfo(std::shared_ptr<mapengine::IMapInfoApp> app, std::string appPath, ui::TWindowHandle owner = 0);
    virtual ~TMapInfo();
    TMapInfo(const TMapInfo&) = delete;
    TMapInfo& operator=(const TMapInfo&) = delete;

    mapengine::IMapInfoApp* FMI() const { return app_.get(); }
    bool IsSuccess = true;
    std::string ErrorStr;
    // False while a caller reports the failures itself, with what it was doing: a failure then only
    // sets the latch.
    bool ShowErrors = true;

    // ---- core -----------------------------------------------------------------------------
    void ErrorState(bool flag, const std::string& msg);
    void Exec(std::string_view cmd, const std::vector<TFormatArg>& args = {});
    TEvalResult Eval(std::string_view cmd, const std::vector<TFormatArg>& args = {});
    // Registers the receiver of the notices the application sends on its own (printed lines, status
    // texts); nullptr removes it. Nothing happens while the wrapper is not connected.
    void SetCallBack(std::shared_ptr<mapengine::IMapInfoCallBack> callBack);

    // ---- text helpers -----------------------------------------------------------------------
    // The inside of a string literal: quotes doubled, each line break one blank (a literal is one
    // line); QuotedStr puts it between quotes.
    static std::string StrToMI(std::string_view s);
    static std::string QuotedStr(std::string_view s);
    double ValMI(const std::string& s);
    double RoundMI(double value, const std::string& bound);
    std::string RoundMIStr(double value, const std::string& bound);
    static std::string TimerToStr(int seconds);
    static std::string PenFromStr(const std::string& st);
    static std::string BrushFromStr(const std::string& st);
    static std::string FontFromStr(const std::string& st);
    static std::string SymbolFromStr(const std::string& st);

    // ---- statements ---------------------------------------------------------------------------
    void AddMap(int winId, const std::string& layers, bool animate);
    void AlterButtonItem(const std::string& handler, bool isEnable, bool enabled, bool isCheck, bool checked);
    void AlterObjectGeography(const std::string& obj, int geoCode, const TMIValue& geoValue);
    void AlterObjectInfo(const std::string& obj, int infoCode, const TMIValue& infoValue);
    void AlterObjectNode(const std::string& obj, TAlterObject ao, int polNum, int nodeNum, double x, double y);
    void Browse(const std::string& expr, const std::string& tabs, const std::string& params);
    void CloseAll(bool interactive);
    void CloseTable(const std::string& tname, TCloseTableParams par);
    void CloseWindow(int winId, bool interactive);
    void CommitTable(const std::string& tname, const std::string& fspec, const std::string& crdSys);
    // Saves several tables together: after an interruption all of them are saved or none.
    void CommitTables(const std::vector<std::string>& tnames);
    void CreateCollection(TInsertInto ii, const std::string& winvar, const std::vector<std::string>& points,
                          const std::vector<std::string>& region, const std::vector<std::string>& pline,
                          const std::string& stPen, const std::string& stBrush, const std::string& stSymbol);
    void CreateIndex(const std::string& tabName, const std::string& index);
    void CreateLine(TInsertInto ii, const std::string& winvar, double x1, double y1, double x2, double y2,
                    const std::string& style);
    void CreateMap(const std::string& tname, const std::string& crdSys);
    void CreateMultiPoint(TInsertInto ii, const std::string& winvar, const std::vector<std::string>& points,
                          const std::string& style);
    void CreatePoint(TInsertInto ii, const std::string& winvar, double x, double y, const std::string& style);
    void CreatePolyline(TInsertInto ii, const std::string& winvar, const std::vector<std::string>& points,
                        const std::string& style);
    void CreateRect(TInsertInto ii, const std::string& winvar, double x1, double y1, double x2, double y2,
                    const std::string& style);
    void CreateRegion(TInsertInto ii, const std::string& winvar, const std::vector<std::string>& points,
                      const std::string& style);
    void CreateTable(const std::string& name, const std::string& fields, const std::string& fileSpec,
                     const std::string& tabType);
    void CreateText(TInsertInto ii, const std::string& winvar, const std::string& txt, double x1, double y1,
                    double x2, double y2, const std::string& fnt, const std::string& style);
    void Delete(const std::string& name, int rowId);
    void DropMap(const std::string& tname);
    void DropTable(const std::string& tname);
    void ExtractNodes(const std::string& objRes, const std::string& obj, int polygonIndex, int beginNode, int endNode,
                      bool bRegion);
    void Fetch(const std::string& name, TFetchDirection fd, int rec = 0);
    void ImportMIF(const std::string& fileName, const std::string& tabName, bool isOverwrite);
    // A drawing (DXF) as a table, its coordinates taken in the system of the open table `coordSysTable`.
    void ImportDXF(const std::string& fileName, const std::string& tabName, bool isOverwrite,
                   const std::string& coordSysTable);
    void Insert(const std::string& table, const std::vector<std::string>& fields,
                const std::vector<std::string>& values);
    void InsertBySelect(const std::string& dstTable, const std::string& dstFields, const std::string& srcTable,
                        const std::string& srcFields);
    void LoadWorkspace(const std::string& wfile);
    int MapFrom(const std::string& tname, const std::string& params);
    void MetaData(const std::string& tname, TMetadataType par, const std::string& keyName, const std::string& value);
    void ObjectsDisaggregate(const std::string& tname, TDisaggregateType dt, const std::string& data);
    void OpenTable(const std::string& fspec, TOpenTableParamsSet params, const std::string& tname);
    void Print(const std::string& msg, bool cls);
    void RegisterTable(const std::string& dbFile, const std::string& dbType, const std::string& mpTable,
                       const std::string& mpFile);
    void RemoveMap(int winId, const TMIValue& lname, bool interactive);
    void RollbackTable(const std::string& tname);
    void RunApplication(const std::string& app);
    void RunMenuCommand(int cmd);
    void RunMenuCommandID(int cmd);
    void SaveWorkspace(const std::string& wfile);
    // Save Window as a picture file of `type` ("JPEG", "PNG"), `width` × `height` cm at `dpi`.
    void SaveWindow(int winId, const std::string& file, const std::string& type, double width, double height, int dpi);
    void SetApplicationWindow(std::intptr_t handle);
    void SetCoordSys(const std::string& sysType, const TMIValue& sysValue);
    void SetDistanceUnits(const std::string& unt);
    void SetFormatNumber(const std::string& f);
    void SetMap(int winId, const std::string& params, const std::vector<std::string>& lclause = {});
    void SetMapRedraw(int winId, bool flg);
    void SetNextDocument(std::intptr_t handle, int style);
    void SetPaperUnits(const std::string& units);
    void SetProgressBars(bool flag);
    void SetWindow(int winId, const std::string& params);
    void ShadeValues(int winId, const std::string& layerName, const std::string& expr, const std::string& ignore,
                     const std::vector<std::string>& value, const std::string& deflt);
    void UnDim(const std::string& varName);
    void Update(const std::string& table, const std::vector<std::string>& fields,
                const std::vector<std::string>& values, int rowId);
    // Declares a MapBasic variable of `varType`; answers its name (unique in the process), or "" on
    // failure. Every caller releases it with UnDim.
    std::string Dim(const std::string& varType);

    // ---- functions ----------------------------------------------------------------------------
    double Area(const std::string& obj, const std::string& units);
    double CartesianDistance(double x1, double y1, double x2, double y2, const std::string& units);
    double CartesianObjectLen(const std::string& expr, const std::string& units);
    double CentroidX(const std::string& obj);
    double CentroidY(const std::string& obj);
    std::string ChooseProjection(std::intptr_t handle, const std::string& crd, bool gb);
    TEvalResult ColumnInfo(const TMIValue& tname, const TMIValue& col, int cmd);
    TEvalResult CommandInfo(int cmd);
    std::string CurrentBrush();
    std::string CurrentFont();
    std::string CurrentPen();
    std::string CurrentSymbol();
    bool EOT(const std::string& name);
    int FrontWindow();
    std::string GetMetadata(const std::string& tname, const std::string& key);
    TEvalResult LayerInfo(const TMIValue& winId, const TMIValue& layId, int cmd);
    TEvalResult MapperInfo(const TMIValue& winId, int cmd);
    int NumCols(const std::string& tname);
    int NumTables();
    int NumWindows();
    TEvalResult ObjectGeography(const std::string& obj, int cmd);
    TEvalResult ObjectInfo(const std::string& obj, int cmd);
    double ObjectLen(const std::string& expr, const std::string& units);
    double ObjectNodeX(const std::string& obj, int polNum, int nodeNum);
    double ObjectNodeY(const std::string& obj, int polNum, int nodeNum);
    std::string ProgramDirectory();
    int RowID(const std::string& table);
    TEvalResult SelectionInfo(int cmd);
    TEvalResult StyleAttr(const TMIValue& style, int cmd);
    TEvalResult SystemInfo(int cmd);
    TEvalResult TableInfo(const TMIValue& tname, int cmd);
    int Timer();
    std::string UnitName(const std::string& unt);
    int WindowID(int winId);
    TEvalResult WindowInfo(const TMIValue& winId, int cmd);

    // ---- composite operations -----------------------------------------------------------------
    bool FindTable(const std::string& tname);
    int FindWindow(const std::string& wname, bool isPart);
    int FindLayer(int winId, const std::string& lname);
    int FindColumn(const std::string& tab, const std::string& fld, bool isPart);
    int CreateLayersList(std::vector<std::string>& lst, const std::string& tabSel, TCrateLayersParamsSet params,
                         const std::vector<std::string>& filter = {});
    int CreateFieldsList(std::vector<std::string>& lst, const std::string& tabName, bool isNone,
                         const std::string& fldSel);
    void SetNewProjection(const std::string& tname, const std::string& prj);
    void GetTableBoundsByObjects(const std::string& tname, double& minX, double& minY, double& maxX, double& maxY);
    TEvalResult CommandInfoFromStr(const std::string& miStr, int cmd);
    void CreateTextByFont(const std::string& r, const std::string& txt, const std::string& fnt, double oX, double oY,
                          double sc, TTextAlign hAlign, TTextAlign vAlign);
    void ScaleWindow(int wnd, const std::string& lay = {});

private:
    TEvalResult Answer(std::string text) const;
    void Fail(const std::string& text, bool show);
    std::string IntoClause(TInsertInto ii, const std::string& winvar) const;
    static std::string ValueText(const TMIValue& value);
    static std::string ColumnText(const TMIValue& value);
    static std::string StyleClause(const std::string& st, const std::string& keyword, bool upper);

    std::shared_ptr<mapengine::IMapInfoApp> app_;
    bool isNewEntry_;
    bool isConnect_ = false;
    int varCount_ = 0;
    std::string logPath_;
    ui::TWindowHandle owner_;
};

} // namespace vardel
