#include "reftables/EditorLayout.h"

#include <algorithm>

namespace reftables {
namespace {

constexpr int kButtonHeight = 25;
constexpr int kGap = 4;

} // namespace

EditorLayout ComputeEditorLayout(const EditorLayoutInput &in)
{
    EditorLayout l;
    const int bw = std::max(in.designButtonWidth, in.neededButtonWidth);
    // Everything but the grid's rows: the panel's margins, the two rows of
    // buttons and the gaps between.
    const int besideGrid = 2 * kGap + kGap + 2 * kButtonHeight + kGap + kGap;
    int gridWidth = in.gridWidth;
    int gridHeight = in.gridHeight;
    if (!in.room.isEmpty() && gridHeight + besideGrid > in.room.height() && in.rowStep > 0) {
        // As many whole rows as fit, and a scroll bar for the rest; at least
        // one row.
        const int rows = std::max(1, (in.room.height() - besideGrid - in.fixedHeight) / in.rowStep);
        const int shorter = in.fixedHeight + rows * in.rowStep;
        if (shorter < gridHeight) {
            gridHeight = shorter;
            gridWidth += in.scrollBarExtent;
            l.GridScrolls = true;
        }
    }
    const int panelWidth = gridWidth + 2 * kGap;
    const int panelHeight = gridHeight + 2 * kGap;
    const int clientWidth = std::max(panelWidth + in.windowWidthExtra, 3 * bw + 4 * kGap);
    l.Panel = QRect((clientWidth - panelWidth) / 2, 0, panelWidth, panelHeight);
    l.Grid = QRect(kGap, kGap, gridWidth, gridHeight);

    const int top1 = panelHeight + kGap;
    const int top2 = top1 + kButtonHeight + kGap;
    const int right = clientWidth - kGap - bw;
    l.FromDevice = QRect(kGap, top1, bw, kButtonHeight);
    l.ToDevice = QRect(kGap, top2, bw, kButtonHeight);
    l.FromFile = QRect(2 * kGap + bw, top1, bw, kButtonHeight);
    l.ToFile = QRect(2 * kGap + bw, top2, bw, kButtonHeight);
    l.Default = QRect(right, top1, bw, kButtonHeight);
    l.Close = QRect(right, top2, bw, kButtonHeight);
    l.Client = QSize(clientWidth, top2 + kButtonHeight + kGap);
    return l;
}

} // namespace reftables
