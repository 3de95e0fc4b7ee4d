#pragma once
// The report's six exports: BMP, JPEG and GIF pictures, PDF, HTML and plain
// text, from the prepared pages.
//
// Pictures show one page each at 96 dpi (one pixel per report unit): a
// report of one page is written to the file the user named, a report of
// several pages to one numbered file per page beside it, "name_01.bmp",
// "name_02.bmp", ... (ReportExportFiles). PDF has one sheet per page with
// the text as text. HTML is one UTF-8 document
// with a box per page and every text placed where it stands on paper (CSS
// pixels are report units). Plain text is UTF-8, one line per row of texts
// on a page (texts of one row in their left-to-right order, separated by a
// tab), pages separated by a form feed.
//
// ExportReport writes whole files or nothing: the bytes are written beside
// each target, and only when every file of the export was written are they
// renamed over their targets (platform::AtomicFileWriter), every write
// checked, the pages of a picture export as one set (CommitFileSet): a
// page that cannot be put in place takes back the pages put in place
// before it. A failed export leaves the targets as they were, and no file
// where there was none; it tells why (the errno of the failed step), and
// names the files that could not be taken back, if any.

#include "platform/widgets/ReportLayout.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace platform {

enum class ReportExportFormat { Bmp, Jpeg, Gif, Pdf, Html, Text };
inline constexpr ReportExportFormat ReportExportFormats[] = {
    ReportExportFormat::Bmp, ReportExportFormat::Jpeg, ReportExportFormat::Gif,
    ReportExportFormat::Pdf, ReportExportFormat::Html, ReportExportFormat::Text,
};

// One export offered by the preview: its format and the file name its save
// dialog proposes.
struct ReportExportFilter {
    ReportExportFormat format = ReportExportFormat::Pdf;
    QString fileName;
};

enum class ReportExportError {
    None,
    Encode, // the format could not be made (no page, encoder failure)
    Write,  // a file could not be written
};

struct ReportExportResult {
    ReportExportError error = ReportExportError::None;
    int errnoValue = 0; // why a write failed (0 when unknown)
    QString fileName;   // the file that could not be made or written
    // Only when taking back a failed export failed too: the files that
    // hold new pages all the same, and the names under which earlier
    // files are kept.
    QStringList newFiles;
    QStringList keptFiles;
    bool ok() const { return error == ReportExportError::None; }
};

// The file extension of a format, without the dot: "bmp", "jpg", "gif",
// "pdf", "html", "txt".
QString ReportExportExtension(ReportExportFormat format);

// BMP, JPEG and GIF: one picture per page.
bool IsPictureFormat(ReportExportFormat format);

// The files an export to fileName writes, in page order: fileName itself
// for a document or a picture of one page; for pictures of several pages
// one per page, the page number (two digits at least, as many as the last
// page needs) after "_" before the extension: "/d/r.bmp" -> "/d/r_01.bmp",
// "/d/r_02.bmp", ...
QStringList ReportExportFiles(const QString &fileName, ReportExportFormat format, int pageCount);

// Numbered pictures of an earlier export to fileName that this export
// would leave beside its own pages: the run of numbered names "name_01",
// "name_02", ... of every number width an export can give (two digits, or
// three from 100 pages on, ...) that are files one after the other from the
// first, beyond the pages of this export (whose own files count as there).
// A run of a width an export of that many pages would not use (three
// digits for fewer than 100 pages) is no export's. Empty for a document.
QStringList ReportOlderPages(const QString &fileName, ReportExportFormat format, int pageCount);

// File names shown short: the names without their folders, a run of three
// or more numbered names that follow each other ("r_01.bmp", "r_02.bmp",
// "r_03.bmp") as its first and last joined by " ... " ("r_01.bmp ...
// r_03.bmp"), each run or single name an element.
QStringList ReportFileRuns(const QStringList &files);

// A document's whole bytes (PDF, HTML, text) or, for a picture format, the
// picture of the first page; empty, with the reason in error, on failure.
QByteArray EncodeReport(const PreparedReport &report, ReportExportFormat format,
                        ReportExportError *error = nullptr);
// One page as a picture file's bytes; empty on failure.
QByteArray EncodeReportPage(const PreparedPage &page, ReportExportFormat format);

// The report written to the files of ReportExportFiles, atomically.
ReportExportResult ExportReport(const PreparedReport &report, ReportExportFormat format, const QString &fileName);
// The same for a PDF document of the given title (a print to a file).
ReportExportResult ExportReportPdf(const PreparedReport &report, const QString &fileName, const QString &title);

// The pieces, for the formats one by one.
QByteArray ReportToPdf(const PreparedReport &report, const QString &title);
QByteArray ReportToHtml(const PreparedReport &report, const QString &title);
QByteArray ReportToText(const PreparedReport &report);
// A picture as a GIF file (giflib): 256 colours at most, exact for a
// picture of at most 256 colours. Empty for a null picture, one wider or
// higher than 65535 pixels, or an encoder failure.
QByteArray EncodeGif(const QImage &image);

} // namespace platform
