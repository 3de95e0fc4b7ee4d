#pragma once
// Draws prepared report pages with QPainter: on the preview's page view,
// into pictures, on a printer and into a PDF document. One code path for
// all, so that paper and file look like the preview.

#include "platform/widgets/ReportLayout.h"

#include <QImage>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace platform {

// Draws the texts and frames of a page. The painter's coordinates must map
// one report unit to 1/96 inch of its device (the font sizes follow from
// that); the paper itself is not painted.
void PaintReportPage(QPainter &painter, const PreparedPage &page);

// A page as a white picture at scale pixels per unit (1: 96 dpi). A null
// image for an empty page or a scale that gives no pixels.
QImage RenderReportPage(const PreparedPage &page, double scale = 1.0);

// Pages fromPage to toPage (counted from 0, both included) on a printer or
// a PDF writer: each page on a sheet of its own size, with no margins of
// the device's own. False when the painter cannot start on the device or a
// page cannot be added; there is no page to paint when fromPage > toPage.
bool PaintReportPages(QPagedPaintDevice &device, const PreparedReport &report, int fromPage, int toPage);

// The same on a printer, which first gets the whole sheet to paint on.
bool PrintReportPages(QPrinter &printer, const PreparedReport &report, int fromPage, int toPage);

} // namespace platform
