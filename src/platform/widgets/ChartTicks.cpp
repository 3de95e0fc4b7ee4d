#include "platform/widgets/ChartTicks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

double niceChartStep(double value)
{
    if (!(value > 0.0) || !std::isfinite(value))
        return 1.0;
    const double exponent = std::floor(std::log10(value));
    double base = std::pow(10.0, exponent);
    // log10 may land one decade off for values close to a power of ten.
    if (base > value)
        base /= 10.0;
    for (int guard = 0; guard < 4; ++guard) {
        for (const double m : {1.0, 2.0, 5.0}) {
            const double candidate = m * base;
            if (candidate >= value)
                return candidate;
        }
        base *= 10.0;
    }
    return value;
}

namespace {

// Decimals needed to write multiples of step exactly (at most 12).
int decimalsFor(double step)
{
    for (int d = 0; d < 12; ++d) {
        const double scaled = step * std::pow(10.0, d);
        if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, std::fabs(scaled)))
            return d;
    }
    return 12;
}

} // namespace

ChartTicks computeChartTicks(double lo, double hi, double pixels, double minLabelPixels,
                             double increment, int minorCount)
{
    ChartTicks ticks;
    const double span = hi - lo;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(span) || !(span > 0.0)
        || !(pixels > 0.0) || !std::isfinite(pixels))
        return ticks;

    const double perPixel = span / pixels;
    double needed = perPixel * std::max(minLabelPixels, 1.0);
    // Never more than kMaxChartTicks labelled ticks, however the room is given.
    needed = std::max(needed, span / (kMaxChartTicks - 1));
    double step;
    if (std::isfinite(increment) && increment > 0.0 && increment >= needed)
        step = increment;
    else
        step = niceChartStep(std::max(needed, std::isfinite(increment) ? increment : 0.0));
    if (!(step > 0.0) || !std::isfinite(step))
        return ticks;

    ticks.step = step;
    ticks.decimals = decimalsFor(step);

    // Ticks are integer multiples of the step, so they do not drift and the
    // loop is bounded by a count, not by a floating comparison.
    const double first = std::ceil(lo / step - 1e-9);
    const double last = std::floor(hi / step + 1e-9);
    if (!std::isfinite(first) || !std::isfinite(last) || last < first)
        return ticks;
    const double count = std::min(last - first + 1.0, double(kMaxChartTicks));
    ticks.major.reserve(static_cast<size_t>(count));
    for (int i = 0; i < static_cast<int>(count); ++i) {
        double v = (first + i) * step;
        if (std::fabs(v) < step * 1e-9)
            v = 0.0;
        if (!ticks.major.empty() && v <= ticks.major.back())
            continue; // steps below the values' resolution
        ticks.major.push_back(v);
    }

    if (minorCount > 0 && minorCount < 100) {
        const double minorStep = step / (minorCount + 1);
        // From one step before the first labelled tick to one after the last,
        // keeping those inside the range.
        const double start = (first - 1.0) * step;
        const int intervals = static_cast<int>(count) + 1;
        for (int i = 0; i < intervals; ++i) {
            for (int j = 1; j <= minorCount; ++j) {
                const double v = start + i * step + j * minorStep;
                if (v >= lo && v <= hi)
                    ticks.minor.push_back(v);
            }
        }
    }
    return ticks;
}

QString chartTickLabel(double value, int decimals, const QLocale &locale)
{
    if (!std::isfinite(value))
        return QString();
    decimals = std::clamp(decimals, 0, 12);
    QString text = locale.toString(value, 'f', decimals);
    if (decimals > 0) {
        const QString point = locale.decimalPoint();
        const QString zero = locale.zeroDigit();
        const qsizetype dot = text.lastIndexOf(point);
        if (dot >= 0) {
            qsizetype end = text.size();
            while (end > dot + point.size() && text.mid(end - zero.size(), zero.size()) == zero)
                end -= zero.size();
            if (end == dot + point.size())
                end = dot;
            text.truncate(end);
        }
    }
    // A value that rounds to zero is written without its sign.
    const QString zeroText = locale.toString(0);
    const QString minus = locale.negativeSign();
    if (text.startsWith(minus) && text.mid(minus.size()) == zeroText)
        text = zeroText;
    return text;
}

} // namespace platform
