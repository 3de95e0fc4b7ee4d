#pragma once
// The data behind a chart: its series with their points and colours, the
// left and bottom axes with their limits and automatic ends, the title, and
// the user's zoom and pan. It knows nothing of widgets, so every rule of the
// charts can be checked without a window; ChartRenderer draws it and
// ChartWidget shows it and turns the mouse into zoom and pan.
//
// Values that are not finite (NaN, infinities) may be stored in a series;
// such a point is skipped by the axis ranges, by the extreme values and by
// the drawing (a line has a gap there).

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class ChartModel;

// A closed value interval of an axis.
struct ChartRange {
    double min = 0.0;
    double max = 0.0;
    friend bool operator==(const ChartRange &, const ChartRange &) = default;
};

// One series: a line (each segment drawn in the colour of the point it
// ends at) or bars (one bar per point, from the value 0 to the point's
// value, cut at the edges of the plot).
class ChartSeries {
public:
    enum class Kind { Line, Bar };

    Kind kind() const { return m_kind; }
    int index() const { return m_index; }

    // The series' own colour, used by every point added without a colour.
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // A hidden series is neither drawn nor counted by the axes.
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    int count() const { return static_cast<int>(m_x.size()); }
    bool isEmpty() const { return m_x.empty(); }
    // Point values by index, 0 <= i < count(); an index outside gives NaN.
    double x(int i) const;
    double y(int i) const;
    // The colour point i is drawn in: its own, or the series' colour when
    // it was added without one. Invalid QColor for an index outside.
    QColor pointColor(int i) const;

    // Appends a bar or point at the next place: x = count() before the
    // call. An invalid colour (QColor()) stands for the series' own colour.
    void add(double y, const QColor &color = QColor());
    // Appends a point (x, y). The points are kept in the order they are
    // added; callers add them with ascending x.
    void addXY(double x, double y, const QColor &color = QColor());
    void clear();
    // Removes point i; the later points move down. False when i is not a
    // point of the series (nothing changes then).
    bool remove(int i);

private:
    friend class ChartModel;
    ChartSeries(ChartModel *model, int index, Kind kind, const QColor &color);
    void touched();

    ChartModel *m_model;
    int m_index;
    Kind m_kind;
    QColor m_color;
    bool m_visible = true;
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<QColor> m_colors; // invalid: the series' own colour
};

// An axis of the chart. Its shown range is, from the first that applies:
// the user's zoom or pan; for each end, the value computed from the visible
// series while that end is automatic; the limit the program set.
class ChartAxis {
public:
    enum class Orientation { Horizontal, Vertical };

    Orientation orientation() const { return m_orientation; }

    // The shown range (see above). minimum() may exceed maximum() only when
    // one end is automatic and the other is set beyond the data.
    double minimum() const;
    double maximum() const;
    ChartRange range() const { return {minimum(), maximum()}; }

    // Set one limit. A minimum above the current maximum, a maximum below
    // the current minimum, or a value that is not finite is refused: the
    // call returns false and nothing changes. The automatic switches are
    // left as they are. Setting a limit ends the user's zoom or pan on this
    // axis: the axis then shows what the program gives it.
    bool setMinimum(double value);
    bool setMaximum(double value);
    // Sets both limits at once, whatever range the axis held before, and
    // switches both ends to manual. Refused (false, no change) when
    // min > max or either is not finite. Ends the user's zoom on this axis.
    bool setRange(double min, double max);

    // Automatic ends follow the visible series' data. An end switched to
    // manual keeps the value the data gave it until a limit is set. The
    // setters end the user's zoom or pan on this axis, like the limit
    // setters.
    bool isAutomaticMinimum() const { return m_autoMin; }
    bool isAutomaticMaximum() const { return m_autoMax; }
    void setAutomaticMinimum(bool on);
    void setAutomaticMaximum(bool on);
    void setAutomatic(bool on); // both ends

    // True while the user's zoom or pan sets this axis' range.
    bool isZoomed() const { return m_zoom.has_value(); }

    // The range the drawing uses: finite, min < max. A zero span (also a
    // reversed range) is widened around its centre, by 1 each way around 0,
    // else by a tenth of the centre's magnitude.
    ChartRange visibleRange() const;

    // Appearance.
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // The smallest step between labels (0: chosen from the room alone). The
    // step grows through 1, 2, 5 x 10^k when labels would overlap.
    double labelIncrement() const { return m_increment; }
    void setLabelIncrement(double increment);
    int tickLength() const { return m_tickLength; }
    void setTickLength(int pixels);
    // Small ticks between two labelled ticks (0: none).
    int minorTickCount() const { return m_minorTicks; }
    void setMinorTickCount(int count);
    bool isGridVisible() const { return m_grid; }
    void setGridVisible(bool visible);

private:
    friend class ChartModel;
    ChartAxis(ChartModel *model, Orientation orientation);
    double autoMinimum() const;
    double autoMaximum() const;
    void programChanged(); // a change by the program: drops the user's zoom
    void touched();

    ChartModel *m_model;
    Orientation m_orientation;
    double m_min = 0.0;
    double m_max = 0.0;
    bool m_autoMin = true;
    bool m_autoMax = true;
    std::optional<ChartRange> m_zoom;

    bool m_visible = true;
    QString m_title;
    double m_increment = 0.0;
    int m_tickLength = 4;
    int m_minorTicks = 3;
    bool m_grid = true;
};

enum class ChartBevel { None, Raised, Lowered };

class ChartModel : public QObject {
    Q_OBJECT
public:
    explicit ChartModel(QObject *parent = nullptr);
    ~ChartModel() override;

    // Series, painted in the order they were added (a later one over an
    // earlier one). Index 0 is the first added.
    ChartSeries &addSeries(ChartSeries::Kind kind, const QColor &color);
    int seriesCount() const { return static_cast<int>(m_series.size()); }
    ChartSeries &series(int index) { return *m_series.at(static_cast<size_t>(index)); }
    const ChartSeries &series(int index) const { return *m_series.at(static_cast<size_t>(index)); }

    ChartAxis &leftAxis() { return m_left; }
    const ChartAxis &leftAxis() const { return m_left; }
    ChartAxis &bottomAxis() { return m_bottom; }
    const ChartAxis &bottomAxis() const { return m_bottom; }

    // Extreme values over the visible series, the zero line too; a point
    // counts when both its values are finite. 0 when no point counts.
    double minXValue() const;
    double maxXValue() const;
    double minYValue() const;
    double maxYValue() const;

    // Title: lines of text centred above the plot.
    QStringList titleLines() const { return m_title; }
    void setTitleLines(const QStringList &lines);
    void clearTitle();
    void addTitleLine(const QString &line);
    // The title as one text, every line followed by CR LF.
    QString titleText() const;
    bool isTitleVisible() const { return m_titleVisible; }
    void setTitleVisible(bool visible);

    // User zoom and pan, in axis values. zoom() fixes both axes to the
    // given ranges; pan() shifts both shown ranges. The ranges shown before
    // the first zoom or pan are what undoZoom() returns to: the axes'
    // automatic ends and the limits the program set, which a redraw renews
    // (see ChartAxis). Refused (false) for ranges that are not finite or
    // have min >= max.
    bool zoom(double xMin, double xMax, double yMin, double yMax);
    bool pan(double dx, double dy);
    // Drops the zoom and pan of both axes. False (and no signal) when there
    // was nothing to undo.
    bool undoZoom();
    bool isZoomed() const { return m_left.isZoomed() || m_bottom.isZoomed(); }

    // Appearance, in pixels where a length.
    QMargins margins() const { return m_margins; }
    void setMargins(const QMargins &margins);
    ChartBevel outerBevel() const { return m_outerBevel; }
    ChartBevel innerBevel() const { return m_innerBevel; }
    void setBevels(ChartBevel outer, ChartBevel inner);
    QColor panelColor() const { return m_panelColor; }
    void setPanelColor(const QColor &color);
    QColor plotColor() const { return m_plotColor; }
    void setPlotColor(const QColor &color);
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color);
    QFont labelFont() const { return m_labelFont; }
    void setLabelFont(const QFont &font);
    QFont titleFont() const { return m_titleFont; }
    void setTitleFont(const QFont &font);
    // Width of a bar as a percentage of the room per place (1 to 100).
    int barWidthPercent() const { return m_barWidthPercent; }
    void setBarWidthPercent(int percent);

    // The font family charts use for their texts (the metric twin of Arial).
    static QString defaultFontFamily();

signals:
    // Anything shown changed: data, axes, title, appearance, zoom.
    void changed();
    // The user's zoom or pan set the axes / undoZoom() dropped them.
    void zoomed();
    void panned();
    void zoomUndone();

private:
    friend class ChartSeries;
    friend class ChartAxis;
    void notify() { emit changed(); }

    std::vector<std::unique_ptr<ChartSeries>> m_series;
    ChartAxis m_left;
    ChartAxis m_bottom;
    QStringList m_title;
    bool m_titleVisible = true;
    QMargins m_margins{4, 4, 4, 4};
    ChartBevel m_outerBevel = ChartBevel::Raised;
    ChartBevel m_innerBevel = ChartBevel::None;
    QColor m_panelColor{240, 240, 240};
    QColor m_plotColor{255, 255, 255};
    QColor m_titleColor{0, 0, 128};
    QFont m_labelFont;
    QFont m_titleFont;
    int m_barWidthPercent = 70;
};

} // namespace platform
