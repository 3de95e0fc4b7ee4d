#pragma once
// Where an axis puts its ticks and labels, and how a label reads. Pure
// arithmetic, without fonts or widgets.

#include <QLocale>
#include <QString>

#include <vector>

namespace platform {

struct ChartTicks {
    std::vector<double> major; // labelled ticks, ascending, within the range
    std::vector<double> minor; // small ticks between them, ascending
    double step = 0.0;         // distance of two labelled ticks
    int decimals = 0;          // decimals a label of this step needs
};

// Ticks for the range lo..hi drawn over `pixels` pixels, with labelled
// ticks at least `minLabelPixels` apart and at least `increment` apart in
// value (0: no such floor). The step is the increment itself when that
// leaves room enough, else the smallest 1, 2 or 5 x 10^k that does. At most
// kMaxTicks labelled ticks; an empty result for a range that is not finite,
// has hi <= lo, or no pixels to draw on.
ChartTicks computeChartTicks(double lo, double hi, double pixels, double minLabelPixels,
                             double increment, int minorCount);

inline constexpr int kMaxChartTicks = 1000;

// The smallest 1, 2 or 5 x 10^k not below value (value > 0, finite).
double niceChartStep(double value);

// A tick label: the value with the given decimals in the locale's format,
// trailing zeros after the decimal separator dropped; never "-0".
QString chartTickLabel(double value, int decimals, const QLocale &locale = QLocale());

} // namespace platform
