#include "mainwindow/MainLayout.h"

#include <algorithm>
#include <cmath>

namespace mainlayout {

const float ColumnWidthFactors[Table1ColCount] = {
    0.6f,  // number
    1.0f,  // date
    1.1f,  // time
    0.75f, // strength
    0.75f, // class
    1.4f,  // object
    0.6f,  // object number
    2.1f,  // material
    0.75f, // variation
    0.75f, // range
    0.75f, // impacts
};

namespace {

float sumFactors()
{
    float sum = 0.0f;
    for (float f : ColumnWidthFactors)
        sum = sum + f;
    return sum;
}

const float kFactorSum = sumFactors();

// Cuts towards zero, as the layout always has.
int truncToInt(long double v)
{
    return static_cast<int>(std::trunc(v));
}

int nonNegative(int v)
{
    return v < 0 ? 0 : v;
}

} // namespace

float ColumnWidthFactorSum()
{
    return kFactorSum;
}

long double GetStrGrProcColWidth(int table1ClientWidth, int i)
{
    if (i < 0 || i >= Table1ColCount)
        return 100.0L;
    return static_cast<long double>(table1ClientWidth - Table1ColCount)
           * static_cast<long double>(ColumnWidthFactors[i])
           / static_cast<long double>(kFactorSum);
}

int ShareWidth(int clientWidth, float ratio)
{
    const float product = static_cast<float>(clientWidth) * ratio;
    return truncToInt(static_cast<long double>(product) + 0.5L);
}

void SetTable1Width(LayoutState &state, int width)
{
    state.Table1Width = std::max(width, Table1MinWidth);
    // The splitter is aligned to the left like the grid and so always sits
    // right after it.
    state.SplitterLeft = state.Table1Width;
}

int SplitterDragWidth(int proposedWidth, int clientWidth)
{
    const int maxWidth = clientWidth - SplitterMinSize - SplitterWidth;
    int w = std::min(proposedWidth, maxWidth);
    w = std::max(w, SplitterMinSize);
    return std::max(w, Table1MinWidth);
}

bool FormResize(LayoutState &state, const LayoutInput &in, LayoutResult &out)
{
    const int cw = in.ClientWidth;
    const int ch = in.ClientHeight;

    // 1. Nothing to lay out.
    if (state.Table1WidthRatio == 0.0f || cw == 0)
        return false;

    // 2. After maximising or restoring, table 1 keeps its share of the new
    // width.
    if (in.WindowState != state.LastWindowState) {
        state.LastWindowState = in.WindowState;
        SetTable1Width(state, ShareWidth(cw, state.Table1WidthRatio));
    }

    // 3. Otherwise the pixel width stays and the share follows it.
    state.Table1WidthRatio = static_cast<float>(
        static_cast<long double>(state.SplitterLeft) / static_cast<long double>(cw));

    // 4. Status bar panels and the controls over them. Panel 3 is not
    // subtracted: it takes what is left at the right end.
    state.PanelWidths[1] = LinkPanelWidth;
    state.PanelWidths[0] = cw - 20 - state.PanelWidths[1] - state.PanelWidths[2];
    std::copy(std::begin(state.PanelWidths), std::end(state.PanelWidths), out.PanelWidths);
    out.StatusButtonWidth = state.PanelWidths[0] - 2;
    out.ProgressBarLeft = state.PanelWidths[0] + 3;
    out.LampPanelLeft = state.PanelWidths[0] + state.PanelWidths[1] + 6;
    out.UsbImageLeft = out.LampPanelLeft + 14;

    // 5. Table 1 leaves at least 40 pixels for the right pane.
    if (cw - 40 < state.Table1Width)
        SetTable1Width(state, cw - 40);

    // The aligned controls: tool bar on top, status bar at the bottom,
    // table 1 and the splitter on the left between them.
    const int alignedHeight = nonNegative(ch - ToolBarHeight - StatusBarHeight);
    out.ToolBar = {0, 0, cw, ToolBarHeight};
    out.StatusBar = {0, ch - StatusBarHeight, cw, StatusBarHeight};
    out.Table1 = {0, ToolBarHeight, state.Table1Width, alignedHeight};
    out.Splitter = {state.SplitterLeft, ToolBarHeight, SplitterWidth, alignedHeight};

    // 6. Columns of table 1: the fraction left over by each column is
    // carried into the next, so the integer widths always add up to the
    // grid's client width less one pixel per column.
    const int clientWidth1 = state.Table1Width - in.Table1NonClientWidth;
    out.Table1ClientWidth = clientWidth1;
    {
        float acc = 0.5f;
        int placed = 0;
        for (int i = 0; i < Table1ColCount; ++i) {
            acc = static_cast<float>(static_cast<long double>(acc)
                                     + GetStrGrProcColWidth(clientWidth1, i));
            const int w = truncToInt(static_cast<long double>(acc) - placed);
            out.Table1ColWidths[i] = w;
            placed += w;
        }
    }

    // 7. Table 2 right of the splitter.
    const int left2 = state.SplitterLeft + SplitterWidth;
    const int width2 = cw - state.SplitterLeft - SplitterWidth;
    out.Table2 = {left2, Table2Top, width2, Table2Height};
    const int colCount2 = std::max(in.Table2ColCount, 1);
    out.Table2ColWidths.assign(static_cast<size_t>(colCount2), 0);
    out.Table2ColWidths[0] = Table2Col0Width;

    // 8. Impact columns share the rest. With no impact column there is
    // nothing to share (and nothing to divide by).
    out.Table2Headers.clear();
    if (colCount2 > 1) {
        const int rest = width2 - Table2Col0Width - SplitterWidth;
        const float step = static_cast<float>(static_cast<long double>(rest) / (colCount2 - 1)
                                              - 1.0L);
        float acc = static_cast<float>(Table2Col0Width);
        int placed = Table2Col0Width;
        for (int c = 1; c < colCount2; ++c) {
            acc = acc + step;
            const int w = truncToInt(static_cast<long double>(acc) - placed);
            out.Table2ColWidths[static_cast<size_t>(c)] = w;
            placed += w;
            out.Table2Headers.append(QString::number(c) + in.ImpactSuffix);
        }
    }
    const int col0 = out.Table2ColWidths[0];
    const int belowTable2 = out.Table2.Top + out.Table2.Height;

    // 9. Impact date panel under column 0 of table 2.
    out.PanelImpactDT = {left2, belowTable2, col0 + 1, PanelImpactDTHeight};

    // 10. Histogram beside it.
    out.HistogramChart = {col0 + left2 + 2, belowTable2, width2 - col0 - 4, HistogramHeight};

    // 11. Coefficient table under the histogram.
    out.StringGridCoef = {left2, out.HistogramChart.Top + out.HistogramChart.Height, width2,
                          CoefHeight};
    {
        out.CoefColWidths[0] = col0;
        const float r = static_cast<float>(out.StringGridCoef.Width - col0);
        const long double rl = r;
        const int c1 = truncToInt(rl / 4);
        const int c2 = truncToInt((rl - c1) / 3);
        const int c3 = truncToInt((rl - c1 - c2) / 2);
        const int c4 = truncToInt(rl - c1 - c2 - c3 - 8);
        out.CoefColWidths[1] = c1;
        out.CoefColWidths[2] = c2;
        out.CoefColWidths[3] = c3;
        out.CoefColWidths[4] = c4;
    }

    // 12. Comment memo.
    out.MemoComment = {left2, out.StringGridCoef.Top + out.StringGridCoef.Height, width2,
                       MemoCommentHeight};

    // 13. Signal chart down to 24 pixels above the client's bottom.
    const int chartTop = out.MemoComment.Top + out.MemoComment.Height;
    out.Chart1 = {left2, chartTop, width2, ch - chartTop - ChartBottomGap};
    return true;
}

} // namespace mainlayout
