#include <gtest/gtest.h>

#include "mainwindow/MainLayout.h"

#include <cmath>
#include <numeric>

using namespace mainlayout;

namespace {

// A state as the settings leave it: share set, window normal, table 1 at
// the given width.
LayoutState stateWithTable1(int width, float ratio = 0.5f)
{
    LayoutState st;
    st.Table1WidthRatio = ratio;
    st.LastWindowState = StateNormal;
    SetTable1Width(st, width);
    return st;
}

LayoutInput input(int cw, int ch, std::uint8_t state = StateNormal, int colCount2 = 1)
{
    LayoutInput in;
    in.ClientWidth = cw;
    in.ClientHeight = ch;
    in.WindowState = state;
    in.Table1NonClientWidth = 4;
    in.Table2ColCount = colCount2;
    in.ImpactSuffix = QStringLiteral("-st impact");
    return in;
}

int sum(const int *begin, const int *end)
{
    return std::accumulate(begin, end, 0);
}

} // namespace

TEST(MainLayout, FactorSumIsTenPointFiftyFive)
{
    EXPECT_FLOAT_EQ(ColumnWidthFactorSum(), 10.55f);
}

// Whatever the grid's width, the eleven columns fill its client width less
// one pixel per column: no fraction is lost or counted twice.
TEST(MainLayout, Table1ColumnsAlwaysFillTheClientWidth)
{
    for (int nonClient : {0, 4, 21}) {
        for (int width = Table1MinWidth; width <= 4000; ++width) {
            LayoutState st = stateWithTable1(width);
            LayoutInput in = input(width + 200, 600);
            in.Table1NonClientWidth = nonClient;
            LayoutResult r;
            ASSERT_TRUE(FormResize(st, in, r));
            ASSERT_EQ(r.Table1ClientWidth, width - nonClient);
            ASSERT_EQ(sum(std::begin(r.Table1ColWidths), std::end(r.Table1ColWidths)),
                      width - nonClient - Table1ColCount)
                << "table 1 width " << width << ", non-client " << nonClient;
            for (int i = 0; i < Table1ColCount; ++i) {
                // Each column is its exact share, rounded one way or the other.
                const long double exact = GetStrGrProcColWidth(width - nonClient, i);
                ASSERT_LT(std::abs(r.Table1ColWidths[i] - exact), 1.0L)
                    << "column " << i << " of width " << width;
            }
        }
    }
}

TEST(MainLayout, ImpactColumnsShareTheRestOfTable2)
{
    // Client 1000, table 1 at 256: table 2 is 1000 - 256 - 4 = 740 wide.
    LayoutState st = stateWithTable1(256);
    LayoutResult r;
    ASSERT_TRUE(FormResize(st, input(1000, 700, StateNormal, 16), r));
    ASSERT_EQ(r.Table2.Width, 740);
    ASSERT_EQ(r.Table2.Left, 260);
    ASSERT_EQ(r.Table2ColWidths.size(), 16u);
    EXPECT_EQ(r.Table2ColWidths[0], 140);
    int impacts = 0;
    for (size_t c = 1; c < r.Table2ColWidths.size(); ++c) {
        EXPECT_TRUE(r.Table2ColWidths[c] == 38 || r.Table2ColWidths[c] == 39)
            << "column " << c << " is " << r.Table2ColWidths[c];
        impacts += r.Table2ColWidths[c];
    }
    EXPECT_EQ(impacts, 581);  // 15 x 38.73
    ASSERT_EQ(r.Table2Headers.size(), 15);
    EXPECT_EQ(r.Table2Headers.front(), QStringLiteral("1-st impact"));
    EXPECT_EQ(r.Table2Headers.back(), QStringLiteral("15-st impact"));
}

TEST(MainLayout, Table2WithoutImpactColumnsHasNothingToShare)
{
    for (int colCount : {1, 0}) {
        LayoutState st = stateWithTable1(300);
        LayoutResult r;
        ASSERT_TRUE(FormResize(st, input(1000, 700, StateNormal, colCount), r));
        ASSERT_EQ(r.Table2ColWidths.size(), 1u);
        EXPECT_EQ(r.Table2ColWidths[0], 140);
        EXPECT_TRUE(r.Table2Headers.isEmpty());
        // The rest of the right pane is laid out all the same.
        EXPECT_EQ(r.Chart1.Width, 696);
    }
}

TEST(MainLayout, Table1KeepsItsShareAcrossMaximiseAndRestore)
{
    LayoutState st = stateWithTable1(250, 0.5f);
    LayoutResult r;

    // Maximised: table 1 gets half of the new width, rounded half up.
    ASSERT_TRUE(FormResize(st, input(1001, 700, StateMaximized), r));
    EXPECT_EQ(st.LastWindowState, StateMaximized);
    EXPECT_EQ(st.Table1Width, 501);
    EXPECT_EQ(st.SplitterLeft, 501);
    EXPECT_EQ(r.Table1.Width, 501);
    EXPECT_EQ(r.Splitter.Left, 501);

    // Restored to a 600-wide client: the share (501/1001) goes along.
    ASSERT_TRUE(FormResize(st, input(600, 400, StateNormal), r));
    EXPECT_EQ(st.LastWindowState, StateNormal);
    EXPECT_EQ(st.Table1Width, 300);
}

TEST(MainLayout, SplitterMoveSetsTheShareAndPlainResizesKeepThePixels)
{
    LayoutState st = stateWithTable1(500, 0.5f);
    LayoutResult r;
    ASSERT_TRUE(FormResize(st, input(1000, 700), r));

    // The user drags the splitter to 300.
    SetTable1Width(st, SplitterDragWidth(300, 1000));
    ASSERT_TRUE(FormResize(st, input(1000, 700), r));
    EXPECT_EQ(st.Table1WidthRatio, 0.3f);
    EXPECT_EQ(r.Table1.Width, 300);

    struct Case {
        int clientWidth;
        int table1Width;
    };
    // Plain resizes keep 300 pixels until the right pane would get less
    // than 40; then table 1 gives way.
    for (const Case &c : {Case{1200, 300}, Case{340, 300}, Case{339, 299}, Case{400, 299}}) {
        ASSERT_TRUE(FormResize(st, input(c.clientWidth, 700), r));
        EXPECT_EQ(st.Table1Width, c.table1Width) << "client width " << c.clientWidth;
        EXPECT_EQ(r.Splitter.Left, c.table1Width);
        EXPECT_EQ(r.Table2.Left, c.table1Width + SplitterWidth);
    }
}

TEST(MainLayout, Table1NeverGoesBelowItsMinimumWidth)
{
    LayoutState st = stateWithTable1(300);
    LayoutResult r;
    ASSERT_TRUE(FormResize(st, input(120, 400), r));
    EXPECT_EQ(st.Table1Width, Table1MinWidth);
    EXPECT_EQ(r.Splitter.Left, Table1MinWidth);
}

TEST(MainLayout, SplitterDragLeavesRoomOnBothSides)
{
    struct Case {
        int proposed;
        int clientWidth;
        int width;
    };
    for (const Case &c : {Case{300, 1000, 300}, Case{10, 1000, 100}, Case{990, 1000, 966},
                          Case{966, 1000, 966}}) {
        EXPECT_EQ(SplitterDragWidth(c.proposed, c.clientWidth), c.width)
            << c.proposed << " in " << c.clientWidth;
    }
}

TEST(MainLayout, NothingIsLaidOutWithoutAShareOrAClientWidth)
{
    LayoutState st = stateWithTable1(300, 0.0f);
    LayoutResult r;
    r.StatusButtonWidth = -7;
    EXPECT_FALSE(FormResize(st, input(1000, 700, StateMaximized), r));
    EXPECT_EQ(st.LastWindowState, StateNormal);
    EXPECT_EQ(st.Table1Width, 300);
    EXPECT_EQ(r.StatusButtonWidth, -7);

    st.Table1WidthRatio = 0.5f;
    EXPECT_FALSE(FormResize(st, input(0, 700, StateMaximized), r));
    EXPECT_EQ(st.LastWindowState, StateNormal);
    EXPECT_EQ(st.Table1WidthRatio, 0.5f);
}

TEST(MainLayout, StatusBarPanelsAndTheControlsOverThem)
{
    LayoutState st = stateWithTable1(300);
    LayoutResult r;
    ASSERT_TRUE(FormResize(st, input(800, 500), r));
    // Panel 1 is 200, panel 0 takes the width less 20, panel 1 and panel 2.
    EXPECT_EQ(r.PanelWidths[0], 530);
    EXPECT_EQ(r.PanelWidths[1], 200);
    EXPECT_EQ(r.PanelWidths[2], 50);
    EXPECT_EQ(r.PanelWidths[3], 50);
    EXPECT_EQ(r.StatusButtonWidth, 528);
    EXPECT_EQ(r.ProgressBarLeft, 533);
    EXPECT_EQ(r.LampPanelLeft, 736);
    EXPECT_EQ(r.UsbImageLeft, 750);
    EXPECT_EQ(r.StatusBar, (Rect{0, 480, 800, 20}));
}

// One whole layout, to see that each control of the right pane sits under
// the one before it and the aligned controls fill the client area.
TEST(MainLayout, RightPaneStacksUnderTable2)
{
    LayoutState st = stateWithTable1(300);
    LayoutResult r;
    ASSERT_TRUE(FormResize(st, input(1000, 700), r));
    EXPECT_EQ(r.ToolBar, (Rect{0, 0, 1000, 40}));
    EXPECT_EQ(r.Table1, (Rect{0, 40, 300, 640}));
    EXPECT_EQ(r.Splitter, (Rect{300, 40, 4, 640}));
    EXPECT_EQ(r.Table2, (Rect{304, 35, 696, 156}));
    EXPECT_EQ(r.PanelImpactDT, (Rect{304, 191, 141, 41}));
    EXPECT_EQ(r.HistogramChart, (Rect{446, 191, 552, 42}));
    EXPECT_EQ(r.StringGridCoef, (Rect{304, 233, 696, 23}));
    EXPECT_EQ(r.MemoComment, (Rect{304, 256, 696, 65}));
    EXPECT_EQ(r.Chart1, (Rect{304, 321, 696, 355}));
    // Coefficient columns: 140, then the remaining 556 in quarters, less 8
    // pixels in the last.
    const int expected[CoefColCount] = {140, 139, 139, 139, 131};
    for (int i = 0; i < CoefColCount; ++i)
        EXPECT_EQ(r.CoefColWidths[i], expected[i]) << "column " << i;
}

TEST(MainLayout, CoefficientColumnsSplitAnOddRest)
{
    // r = 563: 140, 140, 141, 141 and 563 - 422 - 8.
    LayoutState st = stateWithTable1(293);
    LayoutResult r;
    ASSERT_TRUE(FormResize(st, input(1000, 700), r));
    ASSERT_EQ(r.StringGridCoef.Width, 703);
    const int expected[CoefColCount] = {140, 140, 141, 141, 133};
    for (int i = 0; i < CoefColCount; ++i)
        EXPECT_EQ(r.CoefColWidths[i], expected[i]) << "column " << i;
}
