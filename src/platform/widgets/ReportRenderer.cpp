#include "platform/widgets/ReportRenderer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

int AlignmentFlags(const PreparedText &t)
{
    int flags = 0;
    switch (t.hAlign) {
    case ReportHAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case ReportHAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case ReportHAlign::Right:
        flags |= Qt::AlignRight;
        break;
    }
    switch (t.vAlign) {
    case ReportVAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case ReportVAlign::Center:
        flags |= Qt::AlignVCenter;
        break;
    case ReportVAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    if (t.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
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
            painter.setFont(ReportQFont(t.font, dpi));
            const QRectF inner = t.rect.adjusted(ReportTextGapX, ReportTextGapY, -ReportTextGapX, -ReportTextGapY);
            if (inner.width() > 0 && inner.height() > 0)
                painter.drawText(inner, AlignmentFlags(t), t.text);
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

QImage RenderReportPages(const PreparedReport &report, int maxHeight)
{
    qint64 height = 0;
    int width = 0;
    for (const PreparedPage &page : report.pages) {
        height += std::max(0, page.height);
        width = std::max(width, page.width);
    }
    if (report.pages.empty() || width <= 0 || height <= 0 || height > maxHeight)
        return {};
    QImage image(width, static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    int top = 0;
    for (const PreparedPage &page : report.pages) {
        painter.save();
        painter.setClipRect(QRect(0, top, page.width, page.height));
        painter.translate(0, top);
        PaintReportPage(painter, page);
        painter.restore();
        top += std::max(0, page.height);
    }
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
