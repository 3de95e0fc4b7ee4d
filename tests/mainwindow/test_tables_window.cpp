// The three grids wired into the real main window: what they are and
// show, the click logic from code, a unit switch with a comment still
// pending, an archive without series, the four table copies and the
// keyboard shortcuts sent to the window's controls.

#include <gtest/gtest.h>

#include "common/QtTestApplication.h"
#include "common/SampleArchive.h"
#include "support_window.h"

#include "archive/StrengthClass.h"
#include "mainwindow/Help.h"
#include "platform/Format.h"
#include "platform/widgets/ChartWidget.h"
#include "platform/widgets/StringGridView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QUrl>

using namespace windowsupport;

namespace {

// A number as the user's locale writes it.
QString num(const char *text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('.'), platform::DecimalSeparator());
}

const QString kCrLf = QStringLiteral("\r\n");

// Series 1 and 2 with all impacts equal: means of exactly 25 and 30 MPa;
// the first one's object name has a TAB and a line break in it.
std::unique_ptr<archive::ArchiveStore> TwoSeries()
{
    auto store = velortest::NewStore();
    archive::ArchiveRecord first = velortest::SampleSeries(0, {25, 25, 25}, velortest::SampleTime{3, 3, 21, 9, 5, 7});
    velortest::SetSampleName(first.ObjectName, "Br\tid\nge");
    velortest::PlaceSeries(*store, {0, 1}, {first, velortest::SampleSeries(1, {30, 30, 30, 30})});
    return store;
}

// Many series, so that table 1 scrolls.
std::unique_ptr<archive::ArchiveStore> ManySeries(int count)
{
    auto store = velortest::NewStore();
    std::vector<std::uint16_t> slotList;
    std::vector<archive::ArchiveRecord> records;
    for (int i = 0; i < count; ++i) {
        slotList.push_back(static_cast<std::uint16_t>(i));
        const float s = 20.0f + static_cast<float>(i % 10);
        records.push_back(velortest::SampleSeries(static_cast<std::uint16_t>(i), {s, s + 1, s - 1}));
    }
    velortest::PlaceSeries(*store, slotList, records);
    return store;
}

class TablesWindow : public WindowTest {
protected:
    QString Clipboard() const { return QGuiApplication::clipboard()->text(); }
    platform::StringGridModel &T1() { return form->StringGrid1->model(); }

    // A key press as the keyboard gives it, sent to a control that has the
    // focus (a key it does not use travels on to the window).
    void Press(QObject *control, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        auto *widget = qobject_cast<QWidget *>(control);
        ASSERT_NE(widget, nullptr);
        widget->setFocus();
        ASSERT_EQ(form->focusWidget(), widget);
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(control, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(control, &release);
    }
};

TEST_F(TablesWindow, TheGridsAreStringGridsWithTheirFontsAndHeaders)
{
    Start();
    for (const platform::StringGridView *grid : {form->StringGrid1, form->StringGrid2})
        EXPECT_EQ(grid->font().family(), QStringLiteral("Liberation Serif")) << grid->objectName().toStdString();
    EXPECT_EQ(form->StringGrid1->font().pixelSize(), 13);
    EXPECT_EQ(form->StringGrid2->font().pixelSize(), 11);
    EXPECT_EQ(T1().fixedRows(), 2);
    EXPECT_EQ(T1().rowHeight(), 18);
    EXPECT_EQ(Cell(form->StringGrid1, 3, 0), QStringLiteral("Strength"));
    EXPECT_EQ(Cell(form->StringGrid1, 3, 1), QStringLiteral("MPa"));
    EXPECT_EQ(Cell(form->StringGrid2, 0, 5), QStringLiteral("Strength, MPa"));
    EXPECT_EQ(Cell(form->StringGridCoef, 0, 0), QStringLiteral("Material coefficients"));

    // Scrolled far down, the two header rows stay at the top.
    form->resize(800, 500);
    ASSERT_TRUE(ShowExposed(form.get()));
    OpenFromCommandLine(WriteProject(QStringLiteral("many.velor"), *ManySeries(60)));
    ASSERT_TRUE(WaitUntil([&] { return T1().visibleRowCount() > 0; }));
    Settle();
    T1().setRow(50);
    EXPECT_TRUE(WaitUntil([&] { return T1().topRow() > 2; }));
    Settle();
    EXPECT_EQ(form->StringGrid1->cellRect(0, 0).top(), 0);
    EXPECT_EQ(form->StringGrid1->cellRect(0, 1).top(), 19);
    EXPECT_TRUE(form->StringGrid1->cellRect(0, 2).isEmpty());
    EXPECT_FALSE(form->StringGrid1->cellRect(0, 50).isEmpty());
}

TEST_F(TablesWindow, TheGridsShowTheSelectedSeriesInTheUsersNumberFormat)
{
    Start();
    OpenFromCommandLine(WriteProject(QStringLiteral("two.velor"), *TwoSeries()));

    const QString cls25 = archive::StrengthClass(1, 25.0f);
    EXPECT_EQ(T1().rowTexts(2), QStringList({QStringLiteral("1"), QStringLiteral("03.03.21"), QStringLiteral("09:05:07"),
                                             num("25.0"), cls25, QStringLiteral("Br id ge"), QStringLiteral("7"),
                                             QStringLiteral("Concrete"), QStringLiteral("0"), QStringLiteral("0"),
                                             QStringLiteral("3")}));
    EXPECT_EQ(T1().cell(3, 3), num("30.0"));

    // Table 2 and the coefficients of the first series.
    EXPECT_EQ(form->StringGrid2->model().colCount(), 4);
    EXPECT_EQ(Cell(form->StringGrid2, 1, 0), QStringLiteral("1-st impact"));
    EXPECT_EQ(Cell(form->StringGrid2, 2, 1), QString(QChar(0x25B2)));
    EXPECT_EQ(Cell(form->StringGrid2, 2, 2), num("250.0"));
    EXPECT_EQ(Cell(form->StringGrid2, 2, 5), num("25.0"));
    EXPECT_EQ(Cell(form->StringGrid2, 2, 7), num("0.0"));
    EXPECT_EQ(form->StringGridCoef->model().rowTexts(0),
              QStringList({QStringLiteral("Material coefficients"), QStringLiteral("a2=") + num("1.200E-04"),
                           QStringLiteral("a1=") + num("2.500E-02"), QStringLiteral("a0=") + num("1.500E+00"),
                           QStringLiteral("Kf=") + num("1.000E+00")}));

    // In kgf/cm2: 25 MPa are 254.9, shown 255.
    form->Akgm->trigger();
    EXPECT_EQ(T1().cell(3, 1), QStringLiteral("kgs/sm2"));
    EXPECT_EQ(T1().cell(3, 2), QStringLiteral("255"));
    EXPECT_EQ(Cell(form->StringGrid2, 0, 5), QStringLiteral("Strength, kgs/sm2"));
}

// Moving the current row from code is a click on it: table 2, the charts
// and the comment follow.
TEST_F(TablesWindow, SettingTheRowFromCodeRunsTheClickLogic)
{
    Start();
    OpenFromCommandLine(WriteProject(QStringLiteral("two.velor"), *TwoSeries(),
                                     QByteArray("[Comment]\r\n2=second\r\n")));
    EXPECT_EQ(form->StringGrid2->model().colCount(), 4);
    form->SetTable1Row(3);
    EXPECT_EQ(form->CurrentOrdinal, 1u);
    EXPECT_EQ(form->StringGrid2->model().colCount(), 5);
    EXPECT_EQ(Cell(form->StringGrid2, 4, 5), num("30.0"));
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("second"));
    EXPECT_EQ(form->HistogramChart->model().series(0).count(), 4);
    // Also when the row does not change.
    form->StringGrid2->model().setCol(2);
    EXPECT_EQ(form->Chart1->model().titleLines(), QStringList({QStringLiteral("2-st impact")}));
    form->SetTable1Row(3);
    EXPECT_EQ(form->Chart1->model().titleLines(), QStringList({QString()}));
}

// A new unit or band while a comment is being typed: the comment is written
// first, then both tables are refilled, and the row, the scroll position
// and that row's comment are as they were.
TEST_F(TablesWindow, AUnitOrBandSwitchKeepsTheRowAndWritesThePendingCommentFirst)
{
    Start();
    form->resize(800, 500);
    ASSERT_TRUE(ShowExposed(form.get()));
    OpenFromCommandLine(WriteProject(QStringLiteral("many.velor"), *ManySeries(60)));
    ASSERT_TRUE(WaitUntil([&] { return T1().visibleRowCount() > 0; }));
    Settle();
    T1().setTopRow(20);
    T1().setRow(25);
    ASSERT_EQ(T1().topRow(), 20);
    TypeComment(QStringLiteral("typed before the switch"));

    form->RadioButtonReject20->click();
    EXPECT_TRUE(form->ARejection20->isChecked());
    EXPECT_EQ(T1().topRow(), 20);
    EXPECT_EQ(T1().row(), 25);
    EXPECT_EQ(form->CurrentOrdinal, 23u);
    EXPECT_EQ(form->GetComment(23), QStringLiteral("typed before the switch"));
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("typed before the switch"));
    EXPECT_FALSE(form->TimerWriteComment->isActive());
    // Table 2 shows the series of that row (numbered 24: impacts 23, 24, 22).
    EXPECT_EQ(T1().cell(0, 25), QStringLiteral("24"));
    EXPECT_EQ(Cell(form->StringGrid2, 1, 5), num("23.0"));
}

TEST_F(TablesWindow, AnArchiveWithoutSeriesEmptiesTheTablesAndCharts)
{
    Start();
    OpenFromCommandLine(WriteProject(QStringLiteral("two.velor"), *TwoSeries(),
                                     QByteArray("[Comment]\r\n1=first\r\n")));
    ASSERT_EQ(form->MemoComment->toPlainText(), QStringLiteral("first"));
    OpenFromCommandLine(WriteProject(QStringLiteral("empty.velor"), *velortest::NewStore()));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("VELOR-3.9/4.1 - empty"));
    EXPECT_EQ(T1().rowCount(), 3);
    EXPECT_EQ(T1().rowTexts(2), QStringList(11, QString()));
    EXPECT_EQ(T1().cell(3, 0), QStringLiteral("Strength"));
    EXPECT_EQ(form->StringGrid2->model().colCount(), 6);
    EXPECT_EQ(Cell(form->StringGrid2, 1, 2), QString());
    EXPECT_EQ(Cell(form->StringGridCoef, 1, 0), QString());
    EXPECT_EQ(form->MemoComment->toPlainText(), QString());
    EXPECT_EQ(form->HistogramChart->model().series(0).count(), 0);
    EXPECT_EQ(form->Chart1->model().series(0).count(), 0);
    EXPECT_EQ(form->PanelImpactDT->text(), QString());
    // Nothing to click on, nothing to comment on.
    form->SetTable1Row(2);
    TypeComment(QStringLiteral("nowhere"));
    EXPECT_FALSE(form->TimerWriteComment->isActive());
    EXPECT_FALSE(form->Project.DataChanged());
}

// The four table copies: TAB between fields, CR LF after every line.
TEST_F(TablesWindow, TheTableCopiesPutExactlyWhatTheGridsShow)
{
    Start();
    OpenFromCommandLine(WriteProject(QStringLiteral("two.velor"), *TwoSeries()));
    const QString cls25 = archive::StrengthClass(1, 25.0f);
    const QString cls30 = archive::StrengthClass(1, 30.0f);
    const QString header = QStringLiteral("#\tDate\tTime\tStrength\tClass\tObject\tObj. #\tMaterial\tVariation\tSwing\tImpacts") +
                           kCrLf + QStringLiteral("\td:m:y\th:m:s\tMPa\t\t\t\t\t%\t%\t") + kCrLf;
    const QString row1 = QStringLiteral("1\t03.03.21\t09:05:07\t") + num("25.0") + QLatin1Char('\t') + cls25 +
                         QStringLiteral("\tBr id ge\t7\tConcrete\t0\t0\t3") + kCrLf;
    const QString row2 = QStringLiteral("2\t17.09.24\t14:05:00\t") + num("30.0") + QLatin1Char('\t') + cls30 +
                         QStringLiteral("\tBridge\t7\tConcrete\t0\t0\t4") + kCrLf;

    form->ACopyTable1->trigger();
    EXPECT_EQ(Clipboard(), header + row1 + row2);
    EXPECT_EQ(Panel0(), QStringLiteral("Table 1 data copied to clipboard"));

    form->ACopyBlockTable1->trigger(); // no range: the current row
    EXPECT_EQ(Clipboard(), row1);
    EXPECT_EQ(Panel0(), QStringLiteral("The highlighted data is copied to the clipboard."));
    T1().setSelection(platform::GridRect{0, 2, 10, 3});
    form->ACopyBlockTable1->trigger();
    EXPECT_EQ(Clipboard(), row1 + row2);

    form->ACopyTable2->trigger();
    const QStringList lines = Clipboard().split(kCrLf);
    ASSERT_EQ(lines.size(), 9); // eight lines and the empty rest after the last CR LF
    EXPECT_EQ(lines[0], QStringLiteral("\t1-st impact\t2-st impact\t3-st impact"));
    EXPECT_EQ(lines[5], QStringLiteral("Strength, MPa\t") + num("25.0") + QLatin1Char('\t') + num("25.0") +
                            QLatin1Char('\t') + num("25.0"));
    EXPECT_EQ(lines[8], QString());
    EXPECT_EQ(Panel0(), QStringLiteral("Table 2 data copied to clipboard"));

    form->ACopyTable3->trigger();
    EXPECT_EQ(Clipboard(), QStringLiteral("Material coefficients\ta2=") + num("1.200E-04") + QStringLiteral("\ta1=") +
                               num("2.500E-02") + QStringLiteral("\ta0=") + num("1.500E+00") +
                               QStringLiteral("\tKf=") + num("1.000E+00") + kCrLf);
    EXPECT_EQ(Panel0(), QStringLiteral("Factor table data copied to clipboard"));
}

// Every row of the shortcut map through the window's own controls, and the
// keys that must do nothing.
TEST_F(TablesWindow, TheShortcutsRunFromTheWindowsControls)
{
    Start();
    const QString project = WriteProject(QStringLiteral("keys.velor"), *TwoSeries());
    OpenFromCommandLine(project);
    ASSERT_TRUE(ShowExposed(form.get()));
    form->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return form->isActiveWindow(); }));
    QList<QUrl> helped;
    SetHelpOpener([&](const QUrl &url) { helped << url; });
    Answerer answers;

    struct Case {
        const char *what;
        QObject *control;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString status;    // panel 0 afterwards ("" : as before)
        int help;          // help files opened
        int dialogs;       // open dialogs shown
        QString clipboard; // "" : untouched
    };
    const QString unchanged;
    const QString whole = QStringLiteral("Table 1 data copied to clipboard");
    const QString block = QStringLiteral("The highlighted data is copied to the clipboard.");
    const Case cases[] = {
        {"F1 in the memo", form->MemoComment, Qt::Key_F1, Qt::NoModifier, unchanged, 1, 0, {}},
        {"Shift+F1 on a radio button", form->RadioButtonMPa, Qt::Key_F1, Qt::ShiftModifier, unchanged, 1, 0, {}},
        {"Ctrl+O in the memo", form->MemoComment, Qt::Key_O, Qt::ControlModifier, unchanged, 0, 1, {}},
        {"Alt+Shift+O in table 2", form->StringGrid2, Qt::Key_O, Qt::AltModifier | Qt::ShiftModifier, unchanged, 0, 1, {}},
        {"Ctrl+S in table 1", form->StringGrid1, Qt::Key_S, Qt::ControlModifier,
         QStringLiteral("File saved \"keys.velor\" (2)"), 0, 0, {}},
        {"Ctrl+C in table 1, one row", form->StringGrid1, Qt::Key_C, Qt::ControlModifier, whole, 0, 0, {}},
        {"Ctrl+C in table 2", form->StringGrid2, Qt::Key_C, Qt::ControlModifier,
         QStringLiteral("Table 2 data copied to clipboard"), 0, 0, {}},
        {"Ctrl+C in the coefficients", form->StringGridCoef, Qt::Key_C, Qt::ControlModifier,
         QStringLiteral("Factor table data copied to clipboard"), 0, 0, {}},
        {"Alt+C in table 1", form->StringGrid1, Qt::Key_C, Qt::AltModifier, unchanged, 0, 0, {}},
        {"C alone in table 1", form->StringGrid1, Qt::Key_C, Qt::NoModifier, unchanged, 0, 0, {}},
        {"Ctrl+C in the memo", form->MemoComment, Qt::Key_C, Qt::ControlModifier, unchanged, 0, 0, {}},
        {"Ctrl+F2 in table 1", form->StringGrid1, Qt::Key_F2, Qt::ControlModifier, unchanged, 0, 0, {}},
        {"Ctrl+keypad 1", form->StringGrid1, Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, unchanged, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        form->SetStatusBarGeneral(QStringLiteral("before"));
        helped.clear();
        answers.dialogs.clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        Press(c.control, c.key, c.modifiers);
        EXPECT_EQ(Panel0(), c.status.isEmpty() ? QStringLiteral("before") : c.status);
        EXPECT_EQ(helped.size(), c.help);
        EXPECT_EQ(static_cast<int>(answers.dialogs.size()), c.dialogs);
        if (c.dialogs) {
            EXPECT_EQ(answers.dialogs[0].name, QStringLiteral("OpenDialog"));
        }
        if (c.status.indexOf(QStringLiteral("copied")) < 0) {
            EXPECT_EQ(Clipboard(), QStringLiteral("untouched"));
        }
    }
    SetHelpOpener({});

    // Ctrl+A selects every series row and leaves the current row; Ctrl+C
    // then copies the block, Ctrl+Alt+C too.
    T1().setRow(3);
    Press(form->StringGrid1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(T1().selection(), (platform::GridRect{0, 2, 10, 3}));
    EXPECT_EQ(T1().row(), 3);
    Press(form->StringGrid1, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Panel0(), block);
    EXPECT_EQ(Clipboard().count(kCrLf), 2);

    // Ctrl+A anywhere else, and Alt+A, select nothing in table 1.
    T1().setRow(2);
    for (QObject *control : {static_cast<QObject *>(form->StringGrid2), static_cast<QObject *>(form->StringGridCoef),
                             static_cast<QObject *>(form->MemoComment)})
        Press(control, Qt::Key_A, Qt::ControlModifier);
    Press(form->StringGrid1, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(T1().selection(), (platform::GridRect{0, 2, 10, 2}));
}

} // namespace
