// The client area of the main window: tool bar, table 1 and the splitter,
// the right pane, the status bar; their layout on every resize; the status
// functions; the status-history window and its docking.

#include "mainwindow/Formmain.h"

#include "mainwindow/Images.h"
#include "mainwindow/Messages.h"
#include "mainwindow/Status.h"
#include "platform/IniFile.h"
#include "platform/widgets/ChartWidget.h"
#include "platform/widgets/ScreenRoom.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/StringGridView.h"
#include "platform/widgets/TextBox.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Splitter1: a 4-pixel bar right of table 1. Dragging it proposes a new
// width for table 1, taken at every step of the drag.
class SplitterBar : public QWidget {
public:
    SplitterBar(QWidget *parent, std::function<void(int)> moved) : QWidget(parent), moved_(std::move(moved))
    {
        setCursor(Qt::SizeHorCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        dragging_ = true;
        grab_ = qRound(event->position().x());
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!dragging_)
            return;
        const int left = mapToParent(event->position().toPoint()).x() - grab_;
        if (left != x())
            moved_(left);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            dragging_ = false;
    }

private:
    std::function<void(int)> moved_;
    bool dragging_ = false;
    int grab_ = 0;
};

QRect toRect(const mainlayout::Rect &r)
{
    // Lengths that come out negative (a window at its smallest) are shown
    // as empty.
    return QRect(r.Left, r.Top, std::max(0, r.Width), std::max(0, r.Height));
}

template <class Control>
Control *control(QWidget *parent, const char *name)
{
    auto *c = new Control(parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QFrame *panel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setGeometry(geometry);
    return frame;
}

} // namespace

void TForm1::CreateClientControls()
{
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    Client->installEventFilter(this);

    // In creation order, which is also the order of drawing: table 2 lies
    // over the lower edge of the tool bar.
    PanelButtonMenu = panel(Client, "PanelButtonMenu", QRect(0, 0, width(), mainlayout::ToolBarHeight));
    CreateToolBar();
    StringGrid1 = control<platform::StringGridView>(Client, "StringGrid1");
    Splitter1 = new SplitterBar(Client, [this](int left) { Splitter1Moved(left); });
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    StringGrid2 = control<platform::StringGridView>(Client, "StringGrid2");
    PanelImpactDT = control<QLabel>(Client, "PanelImpactDT");
    HistogramChart = control<platform::ChartWidget>(Client, "HistogramChart");
    StringGridCoef = control<platform::StringGridView>(Client, "StringGridCoef");
    MemoComment = control<platform::TextBox>(Client, "MemoComment");
    Chart1 = control<platform::ChartWidget>(Client, "Chart1");

    StatusBar1 = new platform::StatusBar(Client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->statusButton()->setObjectName(QStringLiteral("sbStatus"));
    connect(StatusBar1, &platform::StatusBar::statusButtonClicked, this, [this] { sbStatusClick(StatusBar1); });
    connect(StatusBar1, &platform::StatusBar::mouseDown, this,
            [this](Qt::MouseButton button, int x, int y) { StatusBar1MouseDown(button, x, y); });
    // The double-click handlers of both panels do nothing.

    mainlayout::SetTable1Width(Layout, mainlayout::Table1MinWidth);
}

void TForm1::CreateToolBar()
{
    auto speedButton = [this](const char *name, QAction *action, int left) {
        auto *button = new QToolButton(PanelButtonMenu);
        button->setObjectName(QLatin1String(name));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(24, 24));
        button->setGeometry(left, 3, 34, 34);
        return button;
    };
    sSpeedButtonOpen = speedButton("sSpeedButtonOpen", AOpen, 4);
    sSpeedButtonSave = speedButton("sSpeedButtonSave", ASave, 38);
    sSpeedButtonGaugeRead = speedButton("sSpeedButtonGaugeRead", AGaugeRead, 80);
    sSpeedButtonScreenshot = speedButton("sSpeedButtonScreenshot", AScreenshot, 114);
    sSpeedButtonPrintReport = speedButton("sSpeedButtonPrintReport", APrint, 156);
    sSpeedButtonHelp = speedButton("sSpeedButtonHelp", AChmHelp, 198);

    auto radio = [this](QWidget *parent, const char *name, QAction *action, int top, int width) {
        auto *button = new QRadioButton(parent);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(4, top, width, 17);
        BindRadioButton(button, action);
        return button;
    };
    PanelRejection = panel(PanelButtonMenu, "PanelRejection", QRect(240, 2, 136, 36));
    RadioButtonReject10 = radio(PanelRejection, "RadioButtonReject10", ARejection10, 1, 130);
    RadioButtonReject20 = radio(PanelRejection, "RadioButtonReject20", ARejection20, 18, 130);
    PanelUnitR = panel(PanelButtonMenu, "PanelUnitR", QRect(380, 2, 96, 36));
    RadioButtonMPa = radio(PanelUnitR, "RadioButtonMPa", AMPa, 1, 90);
    RadioButtonKgf = radio(PanelUnitR, "RadioButtonKgf", Akgm, 18, 90);
}

// ---- Layout -------------------------------------------------------------------

QSize TForm1::ClientSize()
{
    if (!isVisible()) {
        // A hidden window lays out its client area only when shown; the size
        // it will have is wanted now.
        layout()->invalidate();
        layout()->activate();
    }
    return Client->size();
}

quint8 TForm1::CurrentWindowState() const
{
    if (isMinimized())
        return mainlayout::StateMinimized;
    if (isMaximized())
        return mainlayout::StateMaximized;
    return mainlayout::StateNormal;
}

int TForm1::Table1NonClientWidth() const
{
    int nonClient = 2 * StringGrid1->frameWidth();
    const QScrollBar *bar = StringGrid1->verticalScrollBar();
    if (bar && bar->isVisible())
        nonClient += bar->width();
    return nonClient;
}

void TForm1::ScheduleFormResize()
{
    // A resize and a change of the window state that come together are laid
    // out once, after both: the resize may arrive before the new state.
    if (resizePending_)
        return;
    resizePending_ = true;
    QTimer::singleShot(0, this, [this] {
        resizePending_ = false;
        FormResize(this);
    });
}

void TForm1::Splitter1Moved(int proposedWidth)
{
    mainlayout::SetTable1Width(Layout, mainlayout::SplitterDragWidth(proposedWidth, Client->width()));
    // The user has placed table 1: no late resize of a state change may
    // take that back.
    stateTaken_.invalidate();
    stateSizePending_ = false;
    FormResize(Splitter1);
}

void TForm1::FormResize(QObject *sender)
{
    Guarded("FormResize", [&] {
        const QSize client = ClientSize();
        Layout.Table1WidthRatio = Table1WidthRatio;
        Layout.LastWindowState = LastWindowState;

        mainlayout::LayoutInput in;
        // A hidden window is not yet in the state asked of it: the state is
        // taken once the window is shown.
        in.WindowState = isVisible() ? CurrentWindowState() : LastWindowState;
        // A minimised window has no client area to lay out.
        in.ClientWidth = in.WindowState == mainlayout::StateMinimized ? 0 : client.width();
        in.ClientHeight = client.height();
        in.Table1NonClientWidth = Table1NonClientWidth();
        in.Table2ColCount = Table2ColumnCount();
        in.ImpactSuffix = UiText(45); // "-st impact"

        // Maximising or restoring brings a new state and a new size, which
        // the window system may report one after the other, in either order
        // and some time apart. A resize that comes soon after a new state
        // was taken belongs to it: table 1 takes its share of the new width
        // again.
        const bool stateChanged = in.WindowState != Layout.LastWindowState;
        const bool lateSizeOfState = stateSizePending_ && stateTaken_.isValid() &&
                                     stateTaken_.elapsed() < StateSizeWaitMs && client != stateTakenSize_;
        const bool soonAfterState =
            stateTaken_.isValid() && stateTaken_.elapsed() < StateSettleMs && client != layoutClientSize_;
        if (!stateChanged && sender != Splitter1 && (lateSizeOfState || soonAfterState))
            Layout.LastWindowState = StateUnknown;
        if (sender == Splitter1 || lateSizeOfState)
            stateSizePending_ = false;

        mainlayout::LayoutResult r;
        const bool laidOut = mainlayout::FormResize(Layout, in, r);
        Table1WidthRatio = Layout.Table1WidthRatio;
        LastWindowState = Layout.LastWindowState;
        if (!laidOut) {
            // The aligned controls keep their places whatever the layout
            // does: tool bar on top, status bar at the bottom, table 1 and
            // the splitter on the left between them.
            const int h = std::max(0, client.height() - mainlayout::ToolBarHeight - mainlayout::StatusBarHeight);
            PanelButtonMenu->setGeometry(0, 0, client.width(), mainlayout::ToolBarHeight);
            StatusBar1->setGeometry(0, client.height() - mainlayout::StatusBarHeight, client.width(),
                                    mainlayout::StatusBarHeight);
            StringGrid1->setGeometry(0, mainlayout::ToolBarHeight, Layout.Table1Width, h);
            Splitter1->setGeometry(Layout.SplitterLeft, mainlayout::ToolBarHeight, mainlayout::SplitterWidth, h);
            return;
        }
        if (stateChanged) {
            stateTaken_.start();
            stateTakenSize_ = client;
            stateSizePending_ = true;
        }
        layoutClientSize_ = client;
        LastLayout = r;
        ApplyLayout(r);
    });
}

void TForm1::ApplyLayout(const mainlayout::LayoutResult &r)
{
    PanelButtonMenu->setGeometry(toRect(r.ToolBar));
    StringGrid1->setGeometry(toRect(r.Table1));
    Splitter1->setGeometry(toRect(r.Splitter));
    StatusBar1->setGeometry(toRect(r.StatusBar));

    for (int i = 0; i < platform::StatusBar::PanelCount; ++i)
        StatusBar1->setPanelWidth(i, r.PanelWidths[i]);
    StatusBar1->placeControls(r.StatusButtonWidth, r.ProgressBarLeft, r.LampPanelLeft, r.UsbImageLeft);

    StringGrid2->setGeometry(toRect(r.Table2));
    PanelImpactDT->setGeometry(toRect(r.PanelImpactDT));
    HistogramChart->setGeometry(toRect(r.HistogramChart));
    StringGridCoef->setGeometry(toRect(r.StringGridCoef));
    MemoComment->setGeometry(toRect(r.MemoComment));
    Chart1->setGeometry(toRect(r.Chart1));
    LayoutTables(r);

    if (frmStatus && frmStatus->Tag() != 0)
        frmStatus->TimerSaveFormParamTimer();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Client && event->type() == QEvent::Resize)
        ScheduleFormResize();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        ScheduleFormResize();
        KeepFrameOnScreen();
    }
}

// ---- Moving the window ------------------------------------------------------------

void TForm1::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    CatchDrag(event);
    KeepFrameOnScreen();
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    KeepFrameOnScreen();
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    KeepFrameOnScreen();
}

void TForm1::KeepFrameOnScreen()
{
    framePlacement_.Look();
}

// A docked history window moves with the main window; an undocked one may
// find itself docked once the main window has moved near it.
void TForm1::CatchDrag(QMoveEvent *event)
{
    Guarded("CatchDrag", [&] {
        if (frmStatus)
            frmStatus->MainWindowMoved(event->pos() - event->oldPos());
    });
}

// ---- Status bar and status history ------------------------------------------------

void TForm1::CreateStatusHistoryWindow()
{
    const int height = SettingsIni ? SettingsIni->ReadInteger(QStringLiteral("frmStatus"), QStringLiteral("Height"),
                                                             statusdock::DefaultHeight)
                                   : statusdock::DefaultHeight;
    frmStatus = new TfrmStatus(this, height, UiText(126)); // "History of messages in the status bar"
    frmStatus->setObjectName(QStringLiteral("frmStatus"));
    Status.setHistoryWindow(frmStatus);
}

int TForm1::StatusHistoryHeight()
{
    return frmStatus ? frmStatus->HeightForSettings() : statusdock::DefaultHeight;
}

int TForm1::Table1Width()
{
    return Layout.Table1Width;
}

void TForm1::sbStatusClick(QObject *)
{
    if (!frmStatus)
        return;
    // Room below the main window counts down to the bottom of the screen's
    // area for windows.
    const QRect area = platform::AvailableScreenArea();
    frmStatus->sbStatusClick(frameGeometry(), area.isEmpty() ? 0 : area.top() + area.height());
}

void TForm1::StatusBar1MouseDown(Qt::MouseButton, int x, int y)
{
    MouseDownX = x;
    MouseDownY = y;
}

void TForm1::SetStatusBarGeneral(const QString &text)
{
    Status.SetStatusBarGeneral(text);
}

void TForm1::SetStatusBarLink(const QString &text)
{
    Status.SetStatusBarLink(text);
}

void TForm1::SetStatusHistory(const QString &text)
{
    Status.SetStatusHistory(text);
}

void TForm1::PrintErrorToStatusBar(const QString &text)
{
    Status.PrintErrorToStatusBarFromAnyThread(text);
}

void TForm1::LampOn(const QColor &colour)
{
    Status.LampOn(colour);
}

void TForm1::SetStatusPanel0(const QString &text)
{
    StatusBar1->setPanelText(0, text);
}
