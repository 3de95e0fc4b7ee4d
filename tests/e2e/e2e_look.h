#pragma once
// What a window of the real program looks like, read from its picture on
// the X server: whether it lies on the screen, where its text is drawn and
// how well that text stands out from its background.

#include "support_e2e.h"

#include "common/ContrastRatio.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <string>

namespace e2elook {

// The window's picture once it has stopped changing (null when none could
// be taken).
inline QImage Picture(const e2e::Xvfb &xvfb, const std::string &window)
{
    const std::string png = e2e::StillPicture(xvfb, window);
    QImage image = QImage::fromData(QByteArray(png.data(), qsizetype(png.size())), "PNG");
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

// The window, frame and all, lies on the screen.
inline bool OnScreen(const e2e::Xvfb &xvfb, const e2e::Geometry &g)
{
    return g.x >= 0 && g.y >= 0 && g.x + g.width <= xvfb.Width() && g.y + g.height <= xvfb.Height();
}

inline std::string Describe(const e2e::Geometry &g)
{
    return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) + "+" +
           std::to_string(g.y);
}

// Text drawn inside an area: its background (the commonest colour), its
// contrast (the letters' full colour against it) and the box round every
// pixel that stands out from the background by at least 1.5:1 (the
// letters without their faintest smoothing).
struct Ink {
    QColor background;
    double contrast = 1.0;
    QRect box;
};

inline Ink InkIn(const QImage &image, const QRect &area)
{
    const velortest::RenderedText text = velortest::RenderedTextContrast(image, area);
    Ink ink;
    ink.background = text.background;
    ink.contrast = text.contrast;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (velortest::ContrastRatio(QColor::fromRgb(image.pixel(x, y)), text.background) >= 1.5)
                ink.box |= QRect(x, y, 1, 1);
    return ink;
}

// The first x from `from` in steps of `step` (1 or -1) along row y whose
// pixel differs from `background`; -1 when there is none.
inline int FirstDifferent(const QImage &image, int y, int from, int step, QRgb background)
{
    for (int x = from; x >= 0 && x < image.width(); x += step)
        if ((image.pixel(x, y) | 0xFF000000u) != (background | 0xFF000000u))
            return x;
    return -1;
}

// The left edge of a control drawn over `from` on row y: walking left, the
// last x before three pixels in a row of the window's `background`.
inline int LeftEdge(const QImage &image, int y, int from, QRgb background)
{
    const auto isBackground = [&](int x) {
        return x >= 0 && (image.pixel(x, y) | 0xFF000000u) == (background | 0xFF000000u);
    };
    int x = from;
    while (x > 2 && !(isBackground(x - 1) && isBackground(x - 2) && isBackground(x - 3)))
        --x;
    return x;
}

} // namespace e2elook
