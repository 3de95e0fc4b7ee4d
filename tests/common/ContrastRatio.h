#pragma once
// The contrast ratio of two colours by the WCAG 2 rule: (L1 + 0.05) /
// (L2 + 0.05) of their relative luminances, the lighter one first. 4.5:1 is
// the least for normal text (level AA), 3:1 for the parts of a control.
//
// RenderedTextContrast measures it on drawn pixels: the background is the
// colour most pixels of the area have, the text the pixel that stands out
// from it the most (the full colour of a letter's stroke; its smoothed
// edges lie between the two).

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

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

struct RenderedText {
    QColor background;
    QColor text;
    double contrast = 1.0;
};

// The background and the text drawn inside `area` of the picture.
inline RenderedText RenderedTextContrast(const QImage &image, const QRect &area)
{
    const QRect r = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    RenderedText result;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            result.background = QColor::fromRgb(it.key());
        }
    }
    result.text = result.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = ContrastRatio(QColor::fromRgb(it.key()), result.background);
        if (c > result.contrast) {
            result.contrast = c;
            result.text = QColor::fromRgb(it.key());
        }
    }
    return result;
}

} // namespace velortest
