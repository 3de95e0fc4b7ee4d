#pragma once
// The report of the archive: a printable table with one line per series
// and the eleven columns of table 1, under a title that names the report
// and when it was made, with the column headings at the top of every page
// and the page number at the bottom. The user reports the whole archive
// or, when several rows of table 1 are selected and he says so, that block.
//
// The report shows table 1's texts exactly as the window shows them (its
// language, strength unit and number formats): it reads the cells of the
// grid model and computes nothing of its own. Every run builds the report
// anew (platform::ReportModel), prepares its pages and shows them in the
// preview (platform::ReportPreview), which prints them and exports them to
// BMP, JPEG, GIF, PDF, HTML and plain text.
//
// Public API (namespace report):
//   ReportProjectName            the project name for the status text
//   ReportExportName             the name the exports propose
//   ReportExportFolder           where the export dialogs start
//   ReportExportFilters          the six exports with their file names
//   ChooseReportRows             the table-1 rows of the report (selection or whole archive)
//   ReportColumnWidths           the column widths on the page
//   ReportValue                  the value of a bracketed name ([T0].., [0]..)
//   ReportCreatedLine            the second title line with the date and time
//   BuildReport                  page, bands and texts of one run
//   RunReport                    the whole action: rows, report, status text, preview
//
// GUI thread only.

#include "platform/widgets/ReportExport.h"
#include "platform/widgets/ReportModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace platform {
class ReportPreview;
class StringGridModel;
} // namespace platform

namespace report {

// Table 1's columns and its first series row (rows 0 and 1 are headings).
inline constexpr int ReportColumnCount = 11;
inline constexpr int ReportFirstSeriesRow = 2;
// A column narrower than this many pixels counts as this wide.
inline constexpr int ReportMinColumnPixels = 20;
// The report table spans the page width less this many units.
inline constexpr int ReportTableInset = 100;

// The table-1 rows of one run: ReportFirstRow (a grid row index) becomes the
// first report line, ReportRowCount lines follow in table order.
struct ReportRange {
    int ReportFirstRow = ReportFirstSeriesRow;
    int ReportRowCount = 0;
    friend bool operator==(const ReportRange &, const ReportRange &) = default;
};

// The project's file name without its folder and without its last six
// characters (the length of ".velor"); a name of fewer than six characters
// stays whole; no project gives "". The status text names the project so.
QString ReportProjectName(const QString &projectPath);

// The name the exports propose: the project's file name without its folder
// and without a trailing ".velor" (any case); with no project, or a project
// named ".velor" alone, the date-and-time name the project Save dialog
// proposes, "yymmdd.hhmm" of now. Never empty, so never a hidden ".pdf".
QString ReportExportName(const QString &projectPath, const QDateTime &now);

// The folder the export dialogs (and a print to a file) start in: the
// project file's folder, else the last folder of the file dialogs
// ("Config"/"LastReadPath"), else the documents folder; the first of them
// that exists.
QString ReportExportFolder(const QString &projectPath, const QString &lastReadPath, const QString &docDir);

// The six exports, BMP, JPEG, GIF, PDF, HTML and text, each proposing the
// export name with ".bmp", ".jpg", ".gif", ".pdf", ".html" or ".txt".
std::vector<platform::ReportExportFilter> ReportExportFilters(const QString &exportName);

// When the selection of table 1 spans more than one row, askSelectedBlock
// is asked whether to report that block: yes gives the selected rows, no
// the whole archive. A selection of one row (or none) gives the whole
// archive (rows 2 to the last) without asking.
ReportRange ChooseReportRows(const platform::StringGridModel &table1, const std::function<bool()> &askSelectedBlock);

// The width in units of each column of table 1 on a page pageWidth units
// wide: its width in pixels (at least 20) as a share of the sum of all, of
// pageWidth - 100, in whole units rounded down.
std::vector<int> ReportColumnWidths(const platform::StringGridModel &table1, int pageWidth);

// The value of a bracketed name for report line recNo (from 0): "T0" to
// "T10" the column headings in the language lang (T3 by the strength unit,
// T9 with ", %"), "0" to "10" the table-1 cell of that column in row
// recNo + ReportFirstRow (empty outside a line); any other name, compared
// whole and case-sensitive, has no value.
std::optional<QString> ReportValue(const QString &name, int recNo, const platform::StringGridModel &table1,
                                   const ReportRange &range, bool mpa, int lang);

// "(" + "report created on" + the date and time as " yyyy.mm.dd, h:nn)" in
// English or " d.mm.yyyy, h:nn)" in Russian.
QString ReportCreatedLine(const QDateTime &now, int lang, QStringView timeSeparator);

struct ReportInput {
    // Read while the pages are prepared: it must outlive that.
    const platform::StringGridModel *Table1 = nullptr;
    ReportRange Range;
    bool MPa = true;
    int Lang = 1;
    QDateTime Now;
    QString TimeSeparator = QStringLiteral(":");
    // The paper as the printer gives it, in millimetres (turned upright).
    QSizeF PaperMm{210.0, 297.0};
};

// The report of one run in report (cleared first): an upright page with
// margins 20, 5, 10, 10 mm; the title band; the page header with the
// headings [T0]..[T10]; the data band with [0]..[10] once per line; the
// page footer "[Page#] / [TotalPages#]"; and the value callback.
void BuildReport(platform::ReportModel &report, const ReportInput &input);

struct ReportRun {
    QString ProjectPath;     // the open project ("" for none)
    quint32 RecordCount = 0; // series in the archive
    bool MPa = true;         // the strength unit shown
    // The report language resource (".frc" bytes) of the interface language.
    QByteArray LanguageResource;
    // Where the export save dialogs start ("" for the working folder), and
    // who is told the folder of each export written (may be empty).
    QString ExportFolder;
    std::function<void(const QString &folder)> ExportFolderChosen;
    // The caption of the question box (the application title).
    QString Caption;
    // The question of entry 90; true for Yes. Empty: a question box with no
    // owner window, Caption as caption, Yes and No buttons.
    std::function<bool()> AskSelectedBlock;
    // The status text "The report on the project ..." (may be empty).
    std::function<void(const QString &)> SetStatusBarGeneral;
    // Shows the preview and returns when it is closed. Empty: maximised,
    // modal.
    std::function<void(platform::ReportPreview &)> ShowPreview;
    // The paper; empty for the default printer's (A4 without a printer).
    QSizeF PaperMm;
    // When the report is made; invalid for now.
    QDateTime Now;
};

// The whole action. Nothing at all happens for an empty archive (false);
// otherwise the rows are chosen, the report is built and its pages
// prepared, the status text is shown and the preview is shown until the
// user closes it (true). Table 1 is read once, before the question and the
// status text (both let events run): the report shows the table as it was
// when the user asked for it, whatever those events change. The caller
// keeps a second report from starting meanwhile (the main window holds its
// archive for the whole action).
bool RunReport(QWidget *owner, const platform::StringGridModel &table1, const ReportRun &run);

// The paper of the default printer in millimetres, upright; A4 without one.
QSizeF DefaultPaperMm();

} // namespace report
