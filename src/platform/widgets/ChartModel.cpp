/*
 * Holds the data and settings of a chart for a widget to draw. A model owns its series and its
 * left and bottom axes, and changes made through any of them call the model's notify(). Each end
 * of an axis is either automatic, following the extremes of the visible series' finite points, or
 * a stored manual value. zoom() and pan() set a range on both axes that overrides those ends until
 * undoZoom(), or until a range setter of one axis drops that axis's zoom. visibleRange() turns the
 * current ends into a span that can always be drawn.
 */
#include "platform/widgets/ChartModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// x() and y() return this for an index out of range, so code that skips non-finite values skips
// such an index too.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool finite(double v) { return std::isfinite(v); }

// Running extreme values of a set of numbers.
struct Extremes {
    // The ends start at +inf and -inf so that the first take() sets both; any tells whether
    // anything was taken, because lo and hi mean nothing otherwise.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    bool any = false;
    void take(double v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        any = true;
    }
};

// Extremes of the visible series' drawable points along one direction; with
// forAxis set, bars widen them by their own extent (half a place each side
// along x, the base at 0 along y).
Extremes extremes(const std::vector<std::unique_ptr<ChartSeries>> &all, bool alongX, bool forAxis)
{
    Extremes e;
    for (const auto &s : all) {
        if (!s->isVisible())
            continue;
        // Bars widen the extremes only for an axis; the model's raw value getters pass forAxis
        // false. E.g. a bar at x = 3 with y = 5 spans x 2.5 to 3.5 and y 0 to 5.
        const bool bar = forAxis && s->kind() == ChartSeries::Kind::Bar;
        for (int i = 0; i < s->count(); ++i) {
            const double x = s->x(i);
            const double y = s->y(i);
            // A point with either coordinate NaN or infinite counts along neither direction.
            if (!finite(x) || !finite(y))
                continue;
            if (alongX) {
                e.take(bar ? x - 0.5 : x);
                if (bar)
                    e.take(x + 0.5);
            } else {
                e.take(y);
                if (bar)
                    e.take(0.0);
            }
        }
    }
    return e;
}

} // namespace

// ---------------------------------------------------------------- series

ChartSeries::ChartSeries(ChartModel *model, int index, Kind kind, const QColor &color)
    : m_model(model), m_index(index), m_kind(kind), m_color(color)
{
}

// Every change to a series reaches the model through here.
void ChartSeries::touched() { m_model->notify(); }

void ChartSeries::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    touched();
}

void ChartSeries::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    touched();
}

double ChartSeries::x(int i) const
{
    return i >= 0 && i < count() ? m_x[static_cast<size_t>(i)] : kNaN;
}

double ChartSeries::y(int i) const
{
    return i >= 0 && i < count() ? m_y[static_cast<size_t>(i)] : kNaN;
}

QColor ChartSeries::pointColor(int i) const
{
    if (i < 0 || i >= count())
        return QColor();
    const QColor &own = m_colors[static_cast<size_t>(i)];
    // A point added without a valid colour draws in the series colour, so it follows later
    // setColor calls.
    return own.isValid() ? own : m_color;
}

void ChartSeries::add(double y, const QColor &color)
{
    // Places the point at x = count(); e.g. with 3 points already there, the new one goes at x =
    // 3.
    addXY(static_cast<double>(count()), y, color);
}

void ChartSeries::addXY(double x, double y, const QColor &color)
{
    m_x.push_back(x);
    m_y.push_back(y);
    m_colors.push_back(color);
    touched();
}

void ChartSeries::clear()
{
    // Clearing a series that is already empty does not notify.
    if (m_x.empty())
        return;
    m_x.clear();
    m_y.clear();
    m_colors.clear();
    touched();
}

bool ChartSeries::remove(int i)
{
    // An index out of range leaves the series as it is, returns false, and does not notify.
    if (i < 0 || i >= count())
        return false;
    // The three vectors always hold one entry per point, so all three must be erased at the same
    // index.
    m_x.erase(m_x.begin() + i);
    m_y.erase(m_y.begin() + i);
    m_colors.erase(m_colors.begin() + i);
    touched();
    return true;
}

// ------------------------------------------------------------------ axis

ChartAxis::ChartAxis(ChartModel *model, Orientation orientation)
    : m_model(model), m_orientation(orientation)
{
}

void ChartAxis::touched() { m_model->notify(); }

void ChartAxis::programChanged()
{
    // A change to an end made by the program drops this axis's zoom, so the new end shows at once.
    m_zoom.reset();
    touched();
}

double ChartAxis::autoMinimum() const
{
    // A horizontal axis takes x and a vertical axis takes y, bar extents included; with no
    // drawable point the end is 0.
    const Extremes e = extremes(m_model->m_series, m_orientation == Orientation::Horizontal, true);
    return e.any ? e.lo : 0.0;
}

double ChartAxis::autoMaximum() const
{
    const Extremes e = extremes(m_model->m_series, m_orientation == Orientation::Horizontal, true);
    return e.any ? e.hi : 0.0;
}

double ChartAxis::minimum() const
{
    if (m_zoom)
        return m_zoom->min;
    // A zoom overrides both the automatic end and the manual end.
    return m_autoMin ? autoMinimum() : m_min;
}

double ChartAxis::maximum() const
{
    if (m_zoom)
        return m_zoom->max;
    return m_autoMax ? autoMaximum() : m_max;
}

bool ChartAxis::setMinimum(double value)
{
    // Checked against the maximum as shown now (zoomed or automatic). Only the manual value is
    // stored: while the minimum is automatic, minimum() still follows the data.
    if (!finite(value) || value > maximum())
        return false;
    m_min = value;
    programChanged();
    return true;
}

bool ChartAxis::setMaximum(double value)
{
    if (!finite(value) || value < minimum())
        return false;
    m_max = value;
    programChanged();
    return true;
}

bool ChartAxis::setRange(double min, double max)
{
    // Unlike setMinimum and setMaximum, this also switches both ends to manual.
    if (!finite(min) || !finite(max) || min > max)
        return false;
    m_min = min;
    m_max = max;
    m_autoMin = false;
    m_autoMax = false;
    programChanged();
    return true;
}

// An end switched to manual keeps the value it showed from the data.
void ChartAxis::setAutomaticMinimum(bool on)
{
    if (m_autoMin && !on)
        m_min = autoMinimum();
    m_autoMin = on;
    programChanged();
}

void ChartAxis::setAutomaticMaximum(bool on)
{
    if (m_autoMax && !on)
        m_max = autoMaximum();
    m_autoMax = on;
    programChanged();
}

void ChartAxis::setAutomatic(bool on)
{
    if (m_autoMin && !on)
        m_min = autoMinimum();
    if (m_autoMax && !on)
        m_max = autoMaximum();
    m_autoMin = on;
    m_autoMax = on;
    programChanged();
}

ChartRange ChartAxis::visibleRange() const
{
    double lo = minimum();
    double hi = maximum();
    // Both ends are finite by construction (setters refuse anything else,
    // automatic ends count finite points only); stay safe all the same.
    if (!finite(lo))
        lo = finite(hi) ? hi : 0.0;
    if (!finite(hi))
        hi = lo;
    // The ends can cross when only one of them is automatic; e.g. a manual minimum of 5 and data
    // that later tops out at 3 gives the span 3 to 5.
    if (hi < lo)
        std::swap(lo, hi);
    // Keep the span drawable: not zero, not below the values' resolution,
    // not beyond the range of doubles.
    constexpr double kLimit = std::numeric_limits<double>::max() / 4;
    // Clamped to a quarter of the largest double, so that hi - lo and the widening below cannot
    // overflow.
    lo = std::clamp(lo, -kLimit, kLimit);
    hi = std::clamp(hi, -kLimit, kLimit);
    const double magnitude = std::max(std::fabs(lo), std::fabs(hi));
    // A span of zero, or smaller than about 1e-12 of the values, is widened around its centre: by
    // 1 on each side when the centre is 0, else by a tenth of the centre. E.g. all values 50 give
    // 45 to 55.
    if (hi - lo <= magnitude * 1e-12) {
        // The halves are added separately so that lo + hi cannot overflow.
        const double centre = lo / 2 + hi / 2;
        const double half = centre == 0.0 ? 1.0 : std::fabs(centre) * 0.1;
        lo = centre - half;
        hi = centre + half;
    }
    return {lo, hi};
}

void ChartAxis::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    touched();
}

void ChartAxis::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    touched();
}

void ChartAxis::setLabelIncrement(double increment)
{
    // A non-finite or non-positive increment is stored as 0.
    m_increment = finite(increment) && increment > 0.0 ? increment : 0.0;
    touched();
}

void ChartAxis::setTickLength(int pixels)
{
    m_tickLength = std::clamp(pixels, 0, 100);
    touched();
}

void ChartAxis::setMinorTickCount(int count)
{
    // E.g. a count of 30 becomes 20, and -1 becomes 0.
    m_minorTicks = std::clamp(count, 0, 20);
    touched();
}

void ChartAxis::setGridVisible(bool visible)
{
    m_grid = visible;
    touched();
}

// ----------------------------------------------------------------- model

QString ChartModel::defaultFontFamily() { return QStringLiteral("Liberation Sans"); }

ChartModel::ChartModel(QObject *parent)
    : QObject(parent),
      m_left(this, ChartAxis::Orientation::Vertical),
      m_bottom(this, ChartAxis::Orientation::Horizontal)
{
    m_labelFont = QFont(defaultFontFamily());
    m_labelFont.setPixelSize(11);
    m_titleFont = QFont(defaultFontFamily());
    m_titleFont.setPixelSize(12);
}

ChartModel::~ChartModel() = default;

ChartSeries &ChartModel::addSeries(ChartSeries::Kind kind, const QColor &color)
{
    // The series' index is seriesCount() as read before the push.
    m_series.push_back(std::unique_ptr<ChartSeries>(
        new ChartSeries(this, seriesCount(), kind, color)));
    notify();
    // The reference stays valid when the vector grows, because the series lives on the heap behind
    // its unique_ptr.
    return *m_series.back();
}

double ChartModel::minXValue() const
{
    // Raw extremes of the visible finite points, without the bar extents that the axes add; 0 when
    // there is no such point.
    const Extremes e = extremes(m_series, true, false);
    return e.any ? e.lo : 0.0;
}

double ChartModel::maxXValue() const
{
    const Extremes e = extremes(m_series, true, false);
    return e.any ? e.hi : 0.0;
}

double ChartModel::minYValue() const
{
    const Extremes e = extremes(m_series, false, false);
    return e.any ? e.lo : 0.0;
}

double ChartModel::maxYValue() const
{
    const Extremes e = extremes(m_series, false, false);
    return e.any ? e.hi : 0.0;
}

void ChartModel::setTitleLines(const QStringList &lines)
{
    m_title = lines;
    notify();
}

void ChartModel::clearTitle()
{
    m_title.clear();
    notify();
}

void ChartModel::addTitleLine(const QString &line)
{
    m_title.append(line);
    notify();
}

QString ChartModel::titleText() const
{
    QString text;
    // Every line, including the last, ends with CR LF; an empty title gives an empty string.
    for (const QString &line : m_title)
        text += line + QStringLiteral("\r\n");
    return text;
}

void ChartModel::setTitleVisible(bool visible)
{
    m_titleVisible = visible;
    notify();
}

namespace {
bool validRange(double lo, double hi)
{
    // finite(hi - lo) refuses ends whose difference overflows, e.g. -1e308 to 1e308.
    return finite(lo) && finite(hi) && lo < hi && finite(hi - lo);
}
} // namespace

bool ChartModel::zoom(double xMin, double xMax, double yMin, double yMax)
{
    if (!validRange(xMin, xMax) || !validRange(yMin, yMax))
        return false;
    // Both axes are zoomed together, and their own ends stay stored, so undoZoom() brings them
    // back.
    m_bottom.m_zoom = ChartRange{xMin, xMax};
    m_left.m_zoom = ChartRange{yMin, yMax};
    notify();
    emit zoomed();
    return true;
}

bool ChartModel::pan(double dx, double dy)
{
    if (!finite(dx) || !finite(dy))
        return false;
    // The pan starts from what is shown now, zoomed or not, and sets a zoom on both axes.
    const ChartRange x = m_bottom.visibleRange();
    const ChartRange y = m_left.visibleRange();
    const ChartRange nx{x.min + dx, x.max + dx};
    const ChartRange ny{y.min + dy, y.max + dy};
    // A shift that would make a span overflow is refused, and neither axis moves.
    if (!validRange(nx.min, nx.max) || !validRange(ny.min, ny.max))
        return false;
    m_bottom.m_zoom = nx;
    m_left.m_zoom = ny;
    notify();
    emit panned();
    return true;
}

bool ChartModel::undoZoom()
{
    if (!isZoomed())
        return false;
    m_bottom.m_zoom.reset();
    m_left.m_zoom.reset();
    notify();
    emit zoomUndone();
    return true;
}

void ChartModel::setMargins(const QMargins &margins)
{
    // Negative margins become 0.
    m_margins = QMargins(std::max(0, margins.left()), std::max(0, margins.top()),
                         std::max(0, margins.right()), std::max(0, margins.bottom()));
    notify();
}

void ChartModel::setBevels(ChartBevel outer, ChartBevel inner)
{
    m_outerBevel = outer;
    m_innerBevel = inner;
    notify();
}

void ChartModel::setPanelColor(const QColor &color)
{
    m_panelColor = color;
    notify();
}

void ChartModel::setPlotColor(const QColor &color)
{
    m_plotColor = color;
    notify();
}

void ChartModel::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    notify();
}

void ChartModel::setLabelFont(const QFont &font)
{
    m_labelFont = font;
    notify();
}

void ChartModel::setTitleFont(const QFont &font)
{
    m_titleFont = font;
    notify();
}

void ChartModel::setBarWidthPercent(int percent)
{
    // E.g. 0 becomes 1, and 150 becomes 100.
    m_barWidthPercent = std::clamp(percent, 1, 100);
    notify();
}

} // namespace platform
