// Where the editors' grid and buttons go: the design where the screen has
// room for it, rows that scroll where it has not, buttons as wide as their
// texts in both languages.

#include <gtest/gtest.h>

#include "reftables/support_editors.h"

#include "common/ScreenArea.h"

#include "mainwindow/Messages.h"
#include "platform/widgets/EditableGrid.h"
#include "platform/widgets/ScreenRoom.h"
#include "platform/widgets/SkinManager.h"
#include "reftables/EditorLayout.h"
#include "reftables/Materials.h"
#include "reftables/Objects.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>

#include <string>
#include <utility>
#include <vector>

using namespace reftables;
using namespace reftest;

namespace {

// The grids as the editors have them: the column widths plus two each,
// rows of 18 pixels and a line, one fixed row, a frame of two pixels.
EditorLayoutInput ObjectsGrid()
{
    EditorLayoutInput in;
    in.gridWidth = 271;
    in.fixedHeight = 19 + 4;
    in.rowStep = 19;
    in.gridHeight = in.fixedHeight + 29 * 19;
    in.windowWidthExtra = 4;
    in.designButtonWidth = 87;
    return in;
}

EditorLayoutInput MaterialsGrid()
{
    EditorLayoutInput in;
    in.gridWidth = 519;
    in.fixedHeight = 19 + 4;
    in.rowStep = 19;
    in.gridHeight = in.fixedHeight + 25 * 19;
    in.windowWidthExtra = 0;
    in.designButtonWidth = 110;
    return in;
}

std::vector<std::pair<const char *, QRect>> Buttons(const EditorLayout &l)
{
    return {{"FromDevice", l.FromDevice}, {"ToDevice", l.ToDevice}, {"FromFile", l.FromFile},
            {"ToFile", l.ToFile},         {"Default", l.Default},   {"Close", l.Close}};
}

// The design's arrangement: three columns of two buttons of one width
// under the panel, inside the window, clear of each other.
void ExpectButtonsArranged(const EditorLayout &l, int width, const std::string &where)
{
    EXPECT_EQ(l.FromDevice.left(), l.ToDevice.left()) << where;
    EXPECT_EQ(l.FromFile.left(), l.ToFile.left()) << where;
    EXPECT_EQ(l.Default.left(), l.Close.left()) << where;
    EXPECT_LT(l.FromDevice.right(), l.FromFile.left()) << where;
    EXPECT_LT(l.FromFile.right(), l.Default.left()) << where;
    EXPECT_EQ(l.FromDevice.top(), l.FromFile.top()) << where;
    EXPECT_EQ(l.FromDevice.top(), l.Default.top()) << where;
    EXPECT_LT(l.FromDevice.bottom(), l.ToDevice.top()) << where;
    EXPECT_EQ(l.ToDevice.top(), l.Close.top()) << where;
    EXPECT_GT(l.FromDevice.top(), l.Panel.bottom()) << where;
    const auto buttons = Buttons(l);
    for (const auto &[name, r] : buttons) {
        EXPECT_EQ(r.width(), width) << where << " " << name;
        EXPECT_TRUE(QRect(QPoint(0, 0), l.Client).contains(r)) << where << " " << name;
        for (const auto &[otherName, other] : buttons) {
            if (name != otherName) {
                EXPECT_FALSE(r.intersects(other)) << where << " " << name << " / " << otherName;
            }
        }
    }
    EXPECT_TRUE(QRect(QPoint(0, 0), l.Client).contains(l.Panel)) << where;
    EXPECT_TRUE(QRect(QPoint(0, 0), l.Panel.size()).contains(l.Grid)) << where;
}

} // namespace

// The rooms: screens less a title bar of 30 pixels, and a whole screen.
TEST(EditorLayout, TheDesignWhereItFitsAndScrollingRowsWhereItDoesNot)
{
    const struct {
        const char *editor;
        EditorLayoutInput grid;
        QSize room;
        bool scrolls;
    } cases[] = {
        {"objects", ObjectsGrid(), QSize(), false},           {"objects", ObjectsGrid(), {1366, 738}, false},
        {"objects", ObjectsGrid(), {1024, 738}, false},       {"objects", ObjectsGrid(), {800, 570}, true},
        {"objects", ObjectsGrid(), {800, 600}, true},         {"objects", ObjectsGrid(), {640, 450}, true},
        {"materials", MaterialsGrid(), QSize(), false},       {"materials", MaterialsGrid(), {1024, 738}, false},
        {"materials", MaterialsGrid(), {800, 600}, false},    {"materials", MaterialsGrid(), {800, 560}, true},
        {"materials", MaterialsGrid(), {800, 568}, false},
        {"materials", MaterialsGrid(), {640, 450}, true},
    };
    for (const int needed : {0, 140}) {
        for (const auto &c : cases) {
            const std::string where = std::string(c.editor) + " in " + std::to_string(c.room.width()) + "x" +
                                      std::to_string(c.room.height()) + ", buttons needing " + std::to_string(needed);
            EditorLayoutInput in = c.grid;
            in.room = c.room;
            in.scrollBarExtent = 16;
            in.neededButtonWidth = needed;
            const EditorLayout l = ComputeEditorLayout(in);
            const int width = std::max(in.designButtonWidth, needed);
            ExpectButtonsArranged(l, width, where);
            EXPECT_EQ(l.GridScrolls, c.scrolls) << where;
            if (!c.room.isEmpty()) {
                EXPECT_LE(l.Client.width(), c.room.width()) << where;
                EXPECT_LE(l.Client.height(), c.room.height()) << where;
            }
            if (!c.scrolls) {
                EXPECT_EQ(l.Grid, QRect(4, 4, in.gridWidth, in.gridHeight)) << where;
                if (needed == 0) {
                    // The design's sizes.
                    EXPECT_EQ(l.Client, QSize(in.gridWidth + 8 + in.windowWidthExtra, in.gridHeight + 70)) << where;
                }
                continue;
            }
            // Whole rows under the fixed one, a scroll bar beside them.
            EXPECT_EQ(l.Grid.width(), in.gridWidth + 16) << where;
            EXPECT_EQ((l.Grid.height() - in.fixedHeight) % in.rowStep, 0) << where;
            EXPECT_LT(l.Grid.height(), in.gridHeight) << where;
            // No room wasted: one row more would not fit.
            EXPECT_GT(l.Client.height() + in.rowStep, c.room.height()) << where;
        }
    }
}

namespace {

class EditorWindowLayout : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The main window, shown: its frame tells the window manager's.
        owner.setGeometry(10, 10, 400, 300);
        owner.show();
        QApplication::processEvents();
    }

    QWidget owner;

    // The window's buttons.
    static QList<QPushButton *> Buttons(TableEditorWindow *w)
    {
        return {w->btnFromDevice, w->btnToDevice, w->btnFromFile, w->btnToFile, w->ButtonDefault, w->btnClose};
    }

    // Every button shows its text whole, all of one width in the design's
    // places; the window lies on the screen.
    void ExpectWindowWhole(TableEditorWindow *w, const std::string &where)
    {
        const int width = w->btnFromDevice->width();
        for (QPushButton *b : Buttons(w)) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << where << " " << b->text().toStdString();
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8) << where << " " << b->text().toStdString();
            EXPECT_EQ(b->width(), width) << where;
            EXPECT_TRUE(w->rect().contains(b->geometry())) << where << " " << b->text().toStdString();
            EXPECT_GT(b->y(), w->Panel1->geometry().bottom()) << where;
        }
        EXPECT_EQ(w->btnFromDevice->x(), w->btnToDevice->x()) << where;
        EXPECT_EQ(w->ButtonDefault->x(), w->btnClose->x()) << where;
        EXPECT_LT(w->btnFromFile->geometry().right(), w->ButtonDefault->x()) << where;
        EXPECT_TRUE(platform::AvailableScreenArea().contains(w->frameGeometry()))
            << where << " at " << w->frameGeometry().y() << " height " << w->frameGeometry().height();
    }
};

} // namespace

// "По умолчанию" and every other text whole on both editors' buttons, in
// both languages and every skin (skins change colours only).
TEST_F(EditorWindowLayout, EveryButtonShowsItsTextWholeInBothLanguagesAndEverySkin)
{
    platform::SkinManager skins;
    QStringList looks{QString()};
    looks << platform::BuiltInSkinNames();
    for (const int language : {0, 1}) {
        lang = language;
        for (const QString &look : looks) {
            skins.SetSkinName(look);
            skins.SetActive(!look.isEmpty());
            QApplication::processEvents();
            const std::string where = (language == 0 ? "Russian, " : "English, ") +
                                      (look.isEmpty() ? std::string("plain") : look.toStdString());
            TfrmObjects *objects = ShowObjectsEditor(&owner, context());
            ExpectWindowWhole(objects, "objects, " + where);
            EXPECT_EQ(objects->ButtonDefault->text(), UiText(TxtDefault, language));
            delete objects;
            TfrmMaterials *materials = ShowMaterialsEditor(&owner, context());
            ExpectWindowWhole(materials, "materials, " + where);
            delete materials;
            flushDeletes();
        }
    }
}

// An 800 x 600 screen is too low for the object list's 29 rows and the
// buttons under them: the rows scroll, the last one can be reached, the
// buttons stay under the grid. The material table fits whole.
TEST_F(EditorWindowLayout, RowsScrollOnlyWhereTheScreenIsTooLowForThem)
{
    const velortest::ScreenAreaForTest small(QRect(0, 0, 800, 600));
    TfrmObjects *objects = ShowObjectsEditor(&owner, context());
    ExpectWindowWhole(objects, "objects");
    platform::EditableGrid *grid = objects->StringGridObjects();
    EXPECT_EQ(grid->scrollBars(), platform::StringGridView::ScrollBars::Vertical);
    EXPECT_TRUE(grid->verticalScrollBar()->isVisible());
    EXPECT_TRUE(grid->wheelScrolls());
    platform::StringGridModel &m = grid->model();
    EXPECT_LT(m.visibleRowCount(), 29);
    // Every row shown is whole.
    const int lastShown = m.topRow() + m.visibleRowCount() - 1;
    EXPECT_LE(grid->cellRect(2, lastShown).bottom(), grid->viewport()->height());
    EXPECT_TRUE(grid->cellRect(2, lastShown + 1).isEmpty());
    // The scroll bar brings the last row; the cursor keys take the current
    // cell down to it.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    EXPECT_FALSE(grid->cellRect(2, 29).isEmpty());
    m.setTopRow(1);
    m.setCurrentCell(1, 1);
    for (int i = 0; i < 28; ++i)
        pressKey(grid, Qt::Key_Down);
    EXPECT_EQ(m.row(), 29);
    EXPECT_FALSE(grid->cellRect(1, 29).isEmpty());
    delete objects;

    TfrmMaterials *materials = ShowMaterialsEditor(&owner, context());
    ExpectWindowWhole(materials, "materials");
    EXPECT_EQ(materials->StringGridMaterialParam()->scrollBars(), platform::StringGridView::ScrollBars::None);
    EXPECT_FALSE(materials->StringGridMaterialParam()->cellRect(6, 25).isEmpty());
    delete materials;
    flushDeletes();
}
