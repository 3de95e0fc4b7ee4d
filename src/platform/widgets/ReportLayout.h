#pragma once
// Pagination of a ReportModel: the bands placed page by page, their texts'
// names replaced by their values and their heights grown to their content.
// The result is plain data (no widgets); ReportRenderer draws it. Needs a
// QGuiApplication (font metrics).
//
// On each page the report title (first page only) and the page header
// stand at the top of the printable area, the page footer at its bottom;
// master data records follow the header as long as they fit above the
// footer, the next record starts a new page. A record taller than a whole
// page gets a page of its own and is cut at the footer. A report with no
// records still has one page (title, header, footer).
//
// Text heights are measured on a 96-dpi device without font hinting, so the
// same lines fit on the screen, on paper and in a PDF.

#include "platform/widgets/ReportModel.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

namespace platform {

// Blank space between a text's frame and its characters, in units.
inline constexpr double ReportTextGapX = 2.0;
inline constexpr double ReportTextGapY = 1.0;

struct PreparedText {
    QRectF rect; // units, from the top-left corner of the paper
    QString text;
    ReportFont font;
    ReportHAlign hAlign = ReportHAlign::Left;
    ReportVAlign vAlign = ReportVAlign::Top;
    bool wordWrap = false;
    bool frame = false;
};

struct PreparedPage {
    int width = 0; // units
    int height = 0;
    std::vector<PreparedText> texts;
};

struct PreparedReport {
    std::vector<PreparedPage> pages;
};

// The font to paint a report text with on a device of the given vertical
// resolution, when the painter maps one report unit to 1/96 inch: the
// characters then have the size the report gives in points.
QFont ReportQFont(const ReportFont &font, int deviceDpiY);

// The height in units a text needs in a box of the given width (its gaps
// included): its lines wrapped at blanks when wordWrap is on, else its
// explicit lines only.
double ReportTextHeight(const QString &text, const ReportFont &font, double width, bool wordWrap);

// A text with its bracketed names replaced (see ReportModel.h); recNo is
// the master data record (-1 outside it), page counts from 1, totalPages is
// the final number of pages.
QString ExpandReportText(const QString &text, const ReportModel::ValueCallback &getValue, int recNo, int page,
                         int totalPages);

// The prepared pages of every page of the model, in order.
PreparedReport PrepareReport(const ReportModel &model);

} // namespace platform
