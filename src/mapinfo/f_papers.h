#pragma once

#include "mapinfo/DialogFrame.h"
#include "mapinfo/u_mapinfo.h"

#include <string>
#include <vector>

namespace vardel {

namespace ui {
class TCheckList;
}

// Style of a sheet rectangle on the map.
inline constexpr const char* kSheetStyle = "Pen (1, 2, 12632256) Brush (17, 16053492)";
// Size a new sheet is proposed with, in paper centimetres.
inline constexpr double kDefaultSheetSize = 17;

// The format of sheets: sizes in paper centimetres (the first sheet of each row and column may
// differ from the others) and the scale in map metres per paper centimetre (5 is 1:500).
struct TPaperFormat {
    int Number = 0;
    double FirstWidth = kDefaultSheetSize;
    double FirstHeight = kDefaultSheetSize;
    double Width = kDefaultSheetSize;
    double Height = kDefaultSheetSize;
    double Scale = 5;
};

// A rectangle on the map, in map metres.
struct TSheetCell {
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

// The cells of a sheet grid laid over the extent (map metres), centred on it: the first column
// of each row is FirstWidth wide, the first row FirstHeight high, every other cell Width by
// Height; sizes are in centimetres at the format's scale. Throws TError for a size or scale
// that is not positive.
std::vector<TSheetCell> SheetGrid(double minX, double minY, double maxX, double maxY, const TPaperFormat& format);

// How a sheet is cut into a picture: the map window (its longer side 15.5 cm) showing the sheet
// rectangle dx by dy map metres, the picture size in centimetres at the sheet's scale (metres
// per paper centimetre; not positive: the window's own size) and the scale denominator of the
// picture. Throws TError for a sheet without width or height.
struct TSheetPicture {
    double WindowWidth = 0, WindowHeight = 0;     // cm
    double WindowScale = 0;                       // map metres per window centimetre
    double PictureWidth = 0, PictureHeight = 0;   // cm
    double Denominator = 0;                       // 500 for 1:500
};
inline constexpr double kSheetWindowSide = 15.5;
TSheetPicture SheetPicture(double dx, double dy, double scale);

// The text of a sheet's list entry: the number right-aligned in six characters, the size in
// centimetres and the scale ("     7. 17.0x17.0; 1:500").
std::string PaperEntryText(int number, double widthCm, double heightCm, double scale);

// Whether `table` names a sheet table of a map window.
bool IsSheetTable(const std::string& table);

// "Формат листов": kind 1 lays sheets (first-sheet size on offer, no number), kind 2 edits one
// or more sheets (number when `numberWanted`). Reads the reference paper sizes and scales from
// the reference database of `appPath`. True when accepted; `format` then holds the answer.
bool PaperSettingsDialog(ui::TWindowHandle owner, const std::string& appPath, int kind, const std::string& sheetTable,
                         bool numberWanted, TPaperFormat& format, int winScale);

// "Нумерация листов": the start number and which sheets (0 "Все", 1 "Выделенные"); a negative
// mode offers no choice. True when accepted.
bool PapersNumberDialog(ui::TWindowHandle owner, int& start, int& mode, int winScale);

// "Список листов": the sheets of the map window in front. Modeless; one per process.
class TfmPapers : public TDialogWindow {
public:
    TfmPapers();

    bool InForm = false;          // the sheets window is the active window
    int WinID = 0;                // the map window whose sheets are listed
    std::string ShtLayer;         // its sheet table
    std::string MainLayer;        // the table whose objects the sheets cover
    std::string UpdateTable;      // the sheet table last changed here, handed out once
    std::vector<int> RowIDs;      // the sheet row of each list entry

    // Follows the map window in front: list, title, buttons.
    void Refresh();
    // The window becomes (or stops being) the active window.
    void FormActivate();
    void FormDeactivate() { InForm = false; }
    // The entries picked in the list are selected on the map.
    void lbPapersClick();

    void sbCreateClick();
    void sbAddClick();
    // A sheet centred on the clicked map point (the host's map tool).
    void AddPaper(double x, double y);
    void sbConfigClick();
    void sbArrayClick();
    // Shifts the selected sheets by one paper centimetre: dx, dy are -1, 0 or 1.
    void MoveSheets(int dx, int dy);
    void sbLabelClick();
    void sbDelClick();

    // The answer of UpdatePapers: the changed sheet table ("" while the window is active), then a
    // refresh.
    std::string TakeUpdate();

private:
    ui::TCheckList& List();
    std::vector<int> SelectedRows();
    bool IsPlanSheets() const;
    // Runs one action of a button: a fresh error latch, failures shown.
    template <typename TBody>
    void Action(TBody&& body);
    void EnableButtons();
    void InsertSheet(int number, double cx, double cy, double widthCm, double heightCm, double scale, int rowId);
    bool BoundsOfWindow(double& minX, double& minY, double& maxX, double& maxY);
    bool LayerHasObjects(const std::string& table);
    void LaySheets(const TPaperFormat& format);
    void CloseQuery(const std::string& name);
};

} // namespace vardel
