#pragma once
// Layout arithmetic of the main window: table 1 on the left under the tool
// bar, the splitter right of it, the right pane (table 2, impact date panel,
// histogram, coefficient table, comment memo, signal chart) and the controls
// that lie over the status bar. Everything here is pure arithmetic over a
// small state and input so that it can be checked without widgets; the main
// window applies the result to its controls.
//
// The arithmetic is done in the same precisions the layout has always used:
// single-precision floats where a value is stored, extended precision
// (long double) for the intermediate expressions.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace mainlayout {

// Window states as the layout remembers them.
enum : std::uint8_t { StateNormal = 0, StateMinimized = 1, StateMaximized = 2 };

// Fixed geometry of the window's controls (pixels).
inline constexpr int ToolBarHeight = 40;       // PanelButtonMenu, aligned to the top
inline constexpr int StatusBarHeight = 20;     // StatusBar1, aligned to the bottom
inline constexpr int SplitterWidth = 4;        // Splitter1, aligned left of the right pane
inline constexpr int SplitterMinSize = 30;     // room the splitter leaves on either side
inline constexpr int Table1MinWidth = 100;     // StringGrid1's minimum width
inline constexpr int Table1ColCount = 11;
inline constexpr int Table2Top = 35;
inline constexpr int Table2Height = 156;       // eight rows of 18
inline constexpr int Table2Col0Width = 140;
inline constexpr int PanelImpactDTHeight = 41;
inline constexpr int HistogramHeight = 42;
inline constexpr int CoefHeight = 23;          // one row
inline constexpr int CoefColCount = 5;
inline constexpr int MemoCommentHeight = 65;
inline constexpr int ChartBottomGap = 24;      // between Chart1 and the client's bottom
inline constexpr int StatusPanelCount = 4;
inline constexpr int StatusPanelDesignWidths[StatusPanelCount] = {100, 135, 50, 50};
inline constexpr int LinkPanelWidth = 200;     // status panel 1 after every layout

// Proportions of the eleven columns of table 1: number, date, time,
// strength, class, object, object number, material, variation, range,
// impacts.
extern const float ColumnWidthFactors[Table1ColCount];

// Sum of the eleven factors, added in column order as a single-precision
// float once at program start (10.55).
float ColumnWidthFactorSum();

struct Rect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const Rect &, const Rect &) = default;
};

// What the main window keeps between layouts.
struct LayoutState {
    // Share of the client width given to table 1; 0 means "do no layout"
    // (before the settings are read and after they are written at exit).
    float Table1WidthRatio = 0.0f;
    std::uint8_t LastWindowState = StateNormal;
    int Table1Width = 0;   // StringGrid1.Width
    int SplitterLeft = 0;  // Splitter1.Left
    int PanelWidths[StatusPanelCount] = {100, 135, 50, 50};
};

struct LayoutInput {
    int ClientWidth = 0;
    int ClientHeight = 0;
    std::uint8_t WindowState = StateNormal;
    // StringGrid1.Width - StringGrid1.ClientWidth: its frame and, when shown,
    // its vertical scroll bar.
    int Table1NonClientWidth = 0;
    int Table2ColCount = 1;    // column 0 plus one column per impact
    QString ImpactSuffix;      // text after the impact number in table 2's header
};

struct LayoutResult {
    Rect ToolBar;
    Rect Table1;
    Rect Splitter;
    Rect StatusBar;
    int Table1ClientWidth = 0;
    int Table1ColWidths[Table1ColCount] = {};

    Rect Table2;
    std::vector<int> Table2ColWidths;  // ColCount entries; entry 0 is 140
    QStringList Table2Headers;         // header of columns 1 .. ColCount-1

    Rect PanelImpactDT;
    Rect HistogramChart;
    Rect StringGridCoef;
    int CoefColWidths[CoefColCount] = {};
    Rect MemoComment;
    Rect Chart1;

    int PanelWidths[StatusPanelCount] = {};
    int StatusButtonWidth = 0;   // sbStatus
    int ProgressBarLeft = 0;     // ProgressBar1
    int LampPanelLeft = 0;       // PanelShapeLink
    int UsbImageLeft = 0;        // ImageUSB
};

// Exact width of column i (0-10) of table 1 for a grid client width:
// (client width - 11) x factor i / sum of the factors.
long double GetStrGrProcColWidth(int table1ClientWidth, int i);

// Pixel width of table 1 for a share of the client width:
// trunc(f32(client width x ratio) + 0.5).
int ShareWidth(int clientWidth, float ratio);

// Sets table 1's width as the window's alignment does: never below the
// grid's minimum width, and the splitter always right beside the grid.
void SetTable1Width(LayoutState &state, int width);

// Width of table 1 for a splitter dragged so that table 1 would become
// proposedWidth wide: the splitter leaves 30 pixels on the right, 30 on the
// left, and the grid keeps its minimum width.
int SplitterDragWidth(int proposedWidth, int clientWidth);

// The layout of one resize (also after a splitter move). Updates the state
// and fills the result. Returns false, changing nothing, when there is
// nothing to lay out (share 0 or client width 0).
bool FormResize(LayoutState &state, const LayoutInput &input, LayoutResult &result);

} // namespace mainlayout
