#pragma once
// The report's six exports: BMP, JPEG and GIF pictures, PDF, HTML and plain
// text, from the prepared pages.
//
// Pictures hold every page one below the other at 96 dpi (one pixel per
// report unit); one picture may be at most ReportImageMaxHeight pixels high
// (the JPEG and GIF limit), a longer report is refused with TooLong. PDF
// has one sheet per page with the text as text. HTML is one UTF-8 document
// with a box per page and every text placed where it stands on paper (CSS
// pixels are report units). Plain text is UTF-8, one line per row of texts
// on a page (texts of one row in their left-to-right order, separated by a
// tab), pages separated by a form feed.
//
// ExportReport writes the whole file or nothing: the bytes are made in
// memory first and written beside the target, then renamed over it
// (platform::AtomicFileWriter), every write checked. A failed export leaves
// the target as it was, and no file where there was none.

#include "platform/widgets/ReportLayout.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform {

enum class ReportExportFormat { Bmp, Jpeg, Gif, Pdf, Html, Text };
inline constexpr ReportExportFormat ReportExportFormats[] = {
    ReportExportFormat::Bmp, ReportExportFormat::Jpeg, ReportExportFormat::Gif,
    ReportExportFormat::Pdf, ReportExportFormat::Html, ReportExportFormat::Text,
};

inline constexpr int ReportImageMaxHeight = 65500;

// One export offered by the preview: its format and the file name its save
// dialog proposes.
struct ReportExportFilter {
    ReportExportFormat format = ReportExportFormat::Pdf;
    QString fileName;
};

enum class ReportExportError {
    None,
    TooLong, // a picture higher than ReportImageMaxHeight
    Encode,  // the format could not be made (no page, encoder failure)
    Write,   // the file could not be written
};

// The file extension of a format, without the dot: "bmp", "jpg", "gif",
// "pdf", "html", "txt".
QString ReportExportExtension(ReportExportFormat format);

// The whole file's bytes; empty, with the reason in error, on failure.
QByteArray EncodeReport(const PreparedReport &report, ReportExportFormat format,
                        ReportExportError *error = nullptr);

// The report written to fileName, atomically.
ReportExportError ExportReport(const PreparedReport &report, ReportExportFormat format, const QString &fileName);

// The pieces, for the formats one by one.
QByteArray ReportToPdf(const PreparedReport &report, const QString &title);
QByteArray ReportToHtml(const PreparedReport &report, const QString &title);
QByteArray ReportToText(const PreparedReport &report);
// A picture as a GIF file (giflib): 256 colours at most, exact for a
// picture of at most 256 colours. Empty for a null picture, one wider or
// higher than 65535 pixels, or an encoder failure.
QByteArray EncodeGif(const QImage &image);

} // namespace platform
