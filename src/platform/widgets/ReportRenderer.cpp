#include "platform/widgets/ReportRenderer.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

namespace {

int HorizontalFlag(ReportHAlign align)
{
    switch (align) {
    case ReportHAlign::Left:
        return Qt::AlignLeft;
    case ReportHAlign::Center:
        return Qt::AlignHCenter;
    case ReportHAlign::Right:
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

// The prepared lines of a text, each on its own line box in the text's
// inner box. A word that runs into the gaps (a line wider than the inner
// box, narrower than the frame) is centred in the frame, whatever the
// alignment, so that it keeps clear of both sides. A line wider than the
// whole box (a single character wider than a narrow column, or a text
// without word wrap) is drawn whole beyond its sides; lines that do not
// fit the box's height are cut at the box.
void PaintLines(QPainter &painter, const PreparedText &t, const QStringList &lines, double lineHeight)
{
    const QRectF inner = t.rect.adjusted(ReportTextGapX, ReportTextGapY, -ReportTextGapX, -ReportTextGapY);
    const double block = lineHeight * static_cast<double>(lines.size());
    const bool tooHigh = block > inner.height() + 0.5;
    double top = inner.top();
    if (!tooHigh && t.vAlign == ReportVAlign::Center)
        top += (inner.height() - block) / 2;
    else if (!tooHigh && t.vAlign == ReportVAlign::Bottom)
        top += inner.height() - block;
    if (tooHigh) {
        painter.save();
        painter.setClipRect(t.rect, Qt::IntersectClip);
    }
    const int flags = HorizontalFlag(t.hAlign) | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine;
    const int centred = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine;
    std::optional<QFontMetricsF> metrics;
    if (t.hAlign != ReportHAlign::Center && t.wordWrap)
        metrics.emplace(painter.font(), painter.device());
    for (const QString &line : lines) {
        if (!line.isEmpty()) {
            const double width = metrics ? metrics->horizontalAdvance(line) : 0.0;
            const bool intoGaps = width > inner.width() && width <= t.rect.width();
            painter.drawText(QRectF(inner.left(), top, std::max(0.0, inner.width()), lineHeight),
                             intoGaps ? centred : flags, line);
        }
        top += lineHeight;
    }
    if (tooHigh)
        painter.restore();
}

// The sheet of a page: its size upright and whether it lies.
QPageLayout SheetLayout(const PreparedPage &page)
{
    const double w = page.width / ReportUnitsPerMm;
    const double h = page.height / ReportUnitsPerMm;
    const bool landscape = w > h;
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

void PaintReportPage(QPainter &painter, const PreparedPage &page)
{
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    painter.save();
    QPen pen(Qt::black, 1.0);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setBrush(Qt::NoBrush);
    for (const PreparedText &t : page.texts) {
        if (t.rect.width() <= 0 || t.rect.height() <= 0)
            continue;
        if (!t.text.isEmpty()) {
            painter.setPen(Qt::black);
            const QFont font = ReportQFont(t.font, dpi);
            if (painter.font() != font)
                painter.setFont(font);
            // A text made by hand rather than by the layout gets its lines now.
            if (!t.lines.isEmpty())
                PaintLines(painter, t, t.lines, t.lineHeight > 0 ? t.lineHeight : ReportLineHeight(t.font));
            else
                PaintLines(painter, t, ReportTextLines(t.text, t.font, t.rect.width(), t.wordWrap),
                           ReportLineHeight(t.font));
        }
        if (t.frame) {
            painter.setPen(pen);
            painter.drawRect(t.rect);
        }
    }
    painter.restore();
}

QImage RenderReportPage(const PreparedPage &page, double scale)
{
    if (!(scale > 0) || page.width <= 0 || page.height <= 0)
        return {};
    const int w = static_cast<int>(std::lround(page.width * scale));
    const int h = static_cast<int>(std::lround(page.height * scale));
    if (w <= 0 || h <= 0)
        return {};
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const int dpm = static_cast<int>(std::lround(3780 * scale));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(scale, scale);
    PaintReportPage(painter, page);
    painter.end();
    return image;
}

bool PaintReportPages(QPagedPaintDevice &device, const PreparedReport &report, int fromPage, int toPage)
{
    const int last = static_cast<int>(report.pages.size()) - 1;
    fromPage = std::max(0, fromPage);
    toPage = std::min(last, toPage);
    if (fromPage > toPage)
        return false;
    if (!device.setPageLayout(SheetLayout(report.pages[static_cast<std::size_t>(fromPage)])))
        return false;
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    bool ok = true;
    for (int i = fromPage; i <= toPage && ok; ++i) {
        const PreparedPage &page = report.pages[static_cast<std::size_t>(i)];
        if (i > fromPage) {
            // A printer refuses a new layout while it prints; pages of one
            // size keep the one they have.
            const PreparedPage &before = report.pages[static_cast<std::size_t>(i - 1)];
            if (page.width != before.width || page.height != before.height)
                ok = device.setPageLayout(SheetLayout(page));
            ok = ok && device.newPage();
            if (!ok)
                break;
        }
        painter.save();
        painter.scale(device.logicalDpiX() / 96.0, device.logicalDpiY() / 96.0);
        PaintReportPage(painter, page);
        painter.restore();
    }
    return painter.end() && ok;
}

bool PrintReportPages(QPrinter &printer, const PreparedReport &report, int fromPage, int toPage)
{
    printer.setFullPage(true);
    return PaintReportPages(printer, report, fromPage, toPage);
}

} // namespace platform
