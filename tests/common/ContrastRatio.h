#pragma once
// The contrast ratio of two colours by the WCAG 2 rule: (L1 + 0.05) /
// (L2 + 0.05) of their relative luminances, the lighter one first. 4.5:1 is
// the least for normal text (level AA), 3:1 for the parts of a control.

#include <QColor>

#include <algorithm>
#include <cmath>

namespace velortest {

inline double RelativeLuminance(const QColor &c)
{
    const auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

inline double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace velortest
