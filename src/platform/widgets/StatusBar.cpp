/*
 * Draws the status bar itself and lays child widgets over its panels. paintEvent paints each panel
 * as a sunken cell from m_widths, and stretches the last one to the bar's right end. The
 * constructor places the flat status button, the progress bar, the lamp and the USB label from the
 * starting widths, and only placeControls moves them afterwards, so a width change alone moves
 * none of them. Mouse presses and double clicks on the bar become signals, and panelAt maps an x
 * to panel 0 or 1.
 */
#include "platform/widgets/StatusBar.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProgressBar>
#include <QToolButton>

namespace platform {

// The link lamp: a small panel holding a circle whose fill shows the state
// of the link.
class LampShape : public QWidget {
public:
    // A new lamp starts in the off colour, read from the application palette when the lamp is
    // made.
    explicit LampShape(QWidget *parent) : QWidget(parent), m_colour(StatusBar::lampOff()) {}

    QColor colour() const { return m_colour; }
    void setColour(const QColor &c)
    {
        // An equal colour neither stores nor repaints; any other colour schedules one repaint.
        if (c == m_colour)
            return;
        m_colour = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(m_colour);
        // A circle of 9 pixels across, centred in the panel.
        p.drawEllipse(QRectF(1.5, 2.5, 8.0, 8.0));
    }

private:
    QColor m_colour;
};

namespace {

// The flat button over panel 0: transparent, so the panel's text under it
// stays readable; a thin raised frame while the mouse is over it, a sunken
// one while it is pressed.
class FlatButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // When idle the button paints nothing, not even a background, so only the bar's own cell
        // and text show through it.
        if (!underMouse() && !isDown())
            return;
        QPainter p(this);
        const QPalette pal = palette();
        // The frame lies one pixel in from the right and bottom edges.
        const QRect r = rect().adjusted(0, 0, -1, -1);
        // Raised while hovered (light top and left, dark bottom and right); the two colours swap
        // while pressed, so the frame reads as sunken.
        p.setPen(pal.color(isDown() ? QPalette::Dark : QPalette::Light));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(pal.color(isDown() ? QPalette::Light : QPalette::Dark));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
};

// Sizes and vertical offsets of the lamp, progress bar and USB picture inside the 20-pixel bar;
// placeControls moves these controls only sideways and keeps these values.
constexpr int kLampWidth = 12;
constexpr int kLampHeight = 14;
constexpr int kLampTop = 3;
constexpr int kProgressTop = 5;
constexpr int kProgressHeight = 11;
constexpr int kUsbWidth = 24;
constexpr int kUsbHeight = 12;
constexpr int kUsbTop = 6;

// Only 0 .. 3 are panels; the accessors ignore any other index or answer it with an empty text or
// 0.
bool validPanel(int panel)
{
    return panel >= 0 && panel < StatusBar::PanelCount;
}

} // namespace

// Read at each call, and LampShape stores a copy, so a lamp already set to this colour keeps the
// old one after the palette changes.
QColor StatusBar::lampOff()
{
    return QApplication::palette().color(QPalette::Button);
}

StatusBar::StatusBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(BarHeight);
    setAutoFillBackground(false);
    // The link panel (1) starts showing three dots; the other panels start empty.
    m_texts[1] = QStringLiteral("...");

    m_sbStatus = new FlatButton(this);
    m_sbStatus->setAutoRaise(true);
    m_sbStatus->setFocusPolicy(Qt::NoFocus);
    // With the starting widths the button covers x 0 .. 97, which is panel 0's cell less its
    // 2-pixel gap.
    m_sbStatus->setGeometry(0, 0, m_widths[0] - 2, BarHeight);
    connect(m_sbStatus, &QToolButton::clicked, this, &StatusBar::statusButtonClicked);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setTextVisible(false);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    // The bar starts at x 103 and is 131 wide (135 - 4), inside the link panel's cell, and it
    // stays hidden until startProgress.
    m_progressBar->setGeometry(m_widths[0] + 3, kProgressTop, m_widths[1] - 4, kProgressHeight);
    m_progressBar->hide();

    m_lampPanel = m_lamp = new LampShape(this);
    // The lamp sits 6 pixels right of panel 1's end (x 241 with the starting widths), and the USB
    // picture sits 14 pixels further, at x 255.
    m_lamp->setGeometry(m_widths[0] + m_widths[1] + 6, kLampTop, kLampWidth, kLampHeight);

    m_imageUsb = new QLabel(this);
    m_imageUsb->setPixmap(usbPicture());
    m_imageUsb->setGeometry(m_lamp->x() + 14, kUsbTop, kUsbWidth, kUsbHeight);
    m_imageUsb->hide();
}

QString StatusBar::panelText(int panel) const
{
    return validPanel(panel) ? m_texts[panel] : QString();
}

void StatusBar::setPanelText(int panel, const QString &text)
{
    // An out-of-range panel or unchanged text does nothing; any other change repaints the whole
    // bar.
    if (!validPanel(panel) || m_texts[panel] == text)
        return;
    m_texts[panel] = text;
    update();
}

int StatusBar::panelWidth(int panel) const
{
    return validPanel(panel) ? m_widths[panel] : 0;
}

void StatusBar::setPanelWidth(int panel, int width)
{
    // The width is taken as given, with no bounds, and only the painted cells follow it; the
    // controls over the panels stay put until placeControls is called.
    if (!validPanel(panel) || m_widths[panel] == width)
        return;
    m_widths[panel] = width;
    update();
}

int StatusBar::panelAt(int x) const
{
    // Only panels 0 and 1 are reported: with widths 100 and 135, x 50 gives 0, x 150 gives 1 and x
    // 240 gives -1; any negative x gives 0.
    if (x < m_widths[0])
        return 0;
    if (x < m_widths[0] + m_widths[1])
        return 1;
    return -1;
}

void StatusBar::placeControls(int statusButtonWidth, int progressBarLeft, int lampPanelLeft,
                              int usbImageLeft)
{
    // A negative width is taken as 0, and the button always spans the full bar height; the other
    // controls keep their size and their vertical offset.
    m_sbStatus->setGeometry(0, 0, qMax(0, statusButtonWidth), BarHeight);
    m_progressBar->move(progressBarLeft, kProgressTop);
    m_lamp->move(lampPanelLeft, kLampTop);
    m_imageUsb->move(usbImageLeft, kUsbTop);
}

QColor StatusBar::lampColor() const
{
    return m_lamp->colour();
}

void StatusBar::setLampColor(const QColor &colour)
{
    m_lamp->setColour(colour);
}

void StatusBar::startProgress(int maximum)
{
    // The text is cleared so it does not show around the bar. The bar is then resized to the
    // panel's current width, so it follows a width set after construction.
    setPanelText(1, QString());
    m_progressBar->resize(qMax(0, m_widths[1] - 4), kProgressHeight);
    // A negative maximum becomes a 0 .. 0 range.
    m_progressBar->setRange(0, qMax(0, maximum));
    m_progressBar->setValue(0);
    m_progressBar->show();
}

void StatusBar::setProgressPosition(int position)
{
    // Positions outside the range are pinned to its nearest end: with maximum 50, a position of 70
    // shows as 50 and -3 shows as 0.
    m_progressBar->setValue(qBound(m_progressBar->minimum(), position, m_progressBar->maximum()));
}

void StatusBar::hideProgress()
{
    m_progressBar->hide();
}

void StatusBar::setUsbVisible(bool visible)
{
    m_imageUsb->setVisible(visible);
}

QPixmap StatusBar::usbPicture()
{
    QPixmap pm(kUsbWidth, kUsbHeight);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(0, 0, 96);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(ink);
    // The USB trident lying on its side: a plug at the left, the trunk, an
    // arrow at the right, one branch ending in a square, one in a dot.
    p.drawEllipse(QRectF(1.0, 4.0, 4.0, 4.0));
    p.drawLine(QPointF(4.5, 6.0), QPointF(19.0, 6.0));
    QPainterPath arrow;
    arrow.moveTo(23.0, 6.0);
    arrow.lineTo(18.5, 3.5);
    arrow.lineTo(18.5, 8.5);
    arrow.closeSubpath();
    p.drawPath(arrow);
    // The two branches are drawn without a brush so their bends stay open lines.
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(7.5, 6.0), QPointF(10.5, 2.5), QPointF(14.0, 2.5)}));
    p.drawPolyline(QPolygonF({QPointF(10.0, 6.0), QPointF(13.0, 9.5), QPointF(16.0, 9.5)}));
    p.setBrush(ink);
    p.drawRect(QRectF(14.0, 1.0, 2.5, 2.5));
    p.drawEllipse(QRectF(16.0, 8.0, 3.0, 3.0));
    return pm;
}

void StatusBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    // The bar's background is the palette's window colour, with a dark line along the top edge.
    p.fillRect(rect(), pal.color(QPalette::Window));
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(0, 0, width() - 1, 0);

    int x = 0;
    // Panels are laid left to right from x 0, and each cell is 2 pixels narrower than its panel,
    // which leaves a gap.
    for (int i = 0; i < PanelCount; ++i) {
        // The last panel runs to the right end of the bar.
        const int w = (i == PanelCount - 1) ? width() - x : m_widths[i];
        // A cell of 2 pixels or less is skipped, but its width still advances x. For the last
        // panel m_widths[3] is never used: a 300-pixel bar with the starting widths gives it 300 -
        // 285 = 15 pixels.
        if (w > 2) {
            // The cell runs from y 2 down to 2 pixels above the bottom edge and is framed sunken:
            // dark on top and left, light on bottom and right.
            const QRect cell(x, 2, w - 2, height() - 3);
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(cell.topLeft(), cell.topRight());
            p.drawLine(cell.topLeft(), cell.bottomLeft());
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(cell.bottomLeft(), cell.bottomRight());
            p.drawLine(cell.topRight(), cell.bottomRight());
            if (!m_texts[i].isEmpty()) {
                // The text is inset 3 pixels on the left, 2 on the right and 1 above and below. It
                // is clipped, so a long text is cut at the cell's edge instead of running into the
                // next panel.
                const QRect textRect = cell.adjusted(3, 1, -2, -1);
                p.save();
                p.setClipRect(textRect);
                p.setPen(pal.color(QPalette::WindowText));
                // Plain text only: never interpreted as markup or mnemonics.
                p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                           m_texts[i]);
                p.restore();
            }
        }
        x += w;
    }
}

void StatusBar::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The press position is kept because mouseDoubleClickEvent looks up its panel from it.
    m_mouseDownX = pos.x();
    // Emitted for every button, before the right-button check.
    emit mouseDown(event->button(), pos.x(), pos.y());
    // A press of the right button acts as a double click.
    if (event->button() == Qt::RightButton) {
        const int panel = panelAt(m_mouseDownX);
        if (panel >= 0)
            emit panelDoubleClicked(panel);
    }
    QWidget::mousePressEvent(event);
}

void StatusBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The panel comes from the preceding press, not from the position of the double click itself.
    const int panel = panelAt(m_mouseDownX);
    if (panel >= 0)
        emit panelDoubleClicked(panel);
    // Accepted, so the double click goes no further up to the parent.
    event->accept();
}

} // namespace platform
