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
// Every text is broken into its lines here, once: at its explicit line
// breaks and, with word wrap, where a line would be wider than its box less
// its gaps, at the break opportunities of the Unicode line-breaking rules
// (after blanks and hyphens; a comma, a stop or a closing bracket stays with
// its word). A word that fits inside its frame but not between the gaps
// stands whole on a line of its own, running into the gaps. Only a word
// wider than that is cut inside, after as many characters as fit between
// the gaps, but not between a punctuation mark and the character it belongs
// to, nor so that a single letter is left for the next line, where the word
// has another place to cut: no character is ever cut off, no line starts
// with a comma. The renderer draws exactly these lines, so the screen, paper,
// PDF and pictures show the same lines. Widths and heights are measured on
// a 96-dpi device without font hinting.

#include "platform/widgets/ReportModel.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform {

// Blank space between a text's frame and its characters, in units.
inline constexpr double ReportTextGapX = 2.0;
inline constexpr double ReportTextGapY = 1.0;
// The least blank space between a frame and a word that stands alone on its
// line: a word that does not fit between the gaps but fits inside the frame
// runs into the gaps rather than being cut.
inline constexpr double ReportTextClearX = 1.0;

struct PreparedText {
    QRectF rect; // units, from the top-left corner of the paper
    QString text; // the whole text, as its names were expanded
    // The lines drawn, top to bottom, each lineHeight units high.
    QStringList lines;
    double lineHeight = 0.0;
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

// The lines of a text in a box of the given width in units (its gaps
// included): its explicit lines and, with wordWrap, each of them broken at
// its break opportunities to fit the box, a word wider than the box run
// into the gaps or cut inside it (see above). Blanks at a break are dropped; every other
// character is on exactly one line, in order. Without wordWrap a line stays
// whole however wide it is.
QStringList ReportTextLines(const QString &text, const ReportFont &font, double width, bool wordWrap);

// The width in units a line of text takes, and the height of one line.
double ReportLineWidth(const QString &line, const ReportFont &font);
double ReportLineHeight(const ReportFont &font);

// The height in units a text needs in a box of the given width (its gaps
// included): its lines (as ReportTextLines) times the line height; an empty
// text needs one line.
double ReportTextHeight(const QString &text, const ReportFont &font, double width, bool wordWrap);

// A text with its bracketed names replaced (see ReportModel.h); recNo is
// the master data record (-1 outside it), page counts from 1, totalPages is
// the final number of pages.
QString ExpandReportText(const QString &text, const ReportModel::ValueCallback &getValue, int recNo, int page,
                         int totalPages);

// The prepared pages of every page of the model, in order.
PreparedReport PrepareReport(const ReportModel &model);

} // namespace platform
