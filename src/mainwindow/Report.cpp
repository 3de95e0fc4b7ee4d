/*
 * Builds and shows the report of table 1's series. RunReport copies the grid, chooses the rows
 * (asking about a selected block), fills a ReportInput and hands it to BuildReport. BuildReport
 * lays out an A4-or-printer page with four bands and framed column texts, whose bracketed
 * variables the model's getValue resolves through ReportValue. The helpers around it derive the
 * export name, folder and filters for the preview.
 */
#include "mainwindow/Report.h"

#include "archive/ProjectFile.h"
#include "mainwindow/Messages.h"
#include "platform/Format.h"
#include "platform/Language.h"
#include "platform/widgets/ReportLanguage.h"
#include "platform/widgets/ReportLayout.h"
#include "platform/widgets/ReportPreview.h"
#include "platform/widgets/StringGridModel.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSize>
#include <QPrinterInfo>

#include <algorithm>

namespace report {

namespace {

// Entries of the text table for the headings T0 .. T10, in column order
// (T3 and T9 are made apart).
constexpr int HeadingEntries[ReportColumnCount] = {31, 32, 33, 49, 35, 37, 38, 36, 40, 41, 42};

// Margins of the page in millimetres.
constexpr double LeftMarginMm = 20.0;
constexpr double RightMarginMm = 5.0;
constexpr double TopMarginMm = 10.0;
constexpr double BottomMarginMm = 10.0;

platform::ReportText MakeText(const QString &text, double pointSize, bool bold)
{
    platform::ReportText t;
    t.text = text;
    t.font.family = QStringLiteral("Arial");
    t.font.pointSize = pointSize;
    t.font.bold = bold;
    return t;
}

// A text of the column table: centred both ways, wrapped, framed, grown to
// the tallest text of its band.
platform::ReportText ColumnText(const QString &text, int left, int width, double pointSize, bool bold)
{
    platform::ReportText t = MakeText(text, pointSize, bold);
    // The height of 20 is a floor; MaxHeight stretching grows every text of a band to its tallest
    // one.
    t.setBounds(left, 0, width, 20);
    t.stretch = platform::ReportStretch::MaxHeight;
    t.wordWrap = true;
    t.hAlign = platform::ReportHAlign::Center;
    t.vAlign = platform::ReportVAlign::Center;
    t.frame = true;
    return t;
}

} // namespace

QString ReportProjectName(const QString &projectPath)
{
    // Drops the last six characters whatever they are: "abcdefgh" gives "ab", and a name shorter
    // than six stays whole.
    QString name = QFileInfo(projectPath).fileName();
    if (name.size() >= 6)
        name.chop(6);
    return name;
}

QString ReportExportName(const QString &projectPath, const QDateTime &now)
{
    // The project extension is removed case-insensitively and only when present. An empty project
    // path falls back to the default project file name for now, minus that extension.
    auto withoutProjectExtension = [](QString name) {
        if (name.endsWith(archive::kProjectExtension, Qt::CaseInsensitive))
            name.chop(archive::kProjectExtension.size());
        return name;
    };
    const QString name = withoutProjectExtension(QFileInfo(projectPath).fileName());
    return name.isEmpty() ? withoutProjectExtension(archive::DefaultProjectFileName(now)) : name;
}

QString ReportExportFolder(const QString &projectPath, const QString &lastReadPath, const QString &docDir)
{
    // Tried in order: the project's folder, the last read path, the document folder. The first
    // that exists as a directory is returned absolute and cleaned; if none does, docDir comes back
    // as given.
    const QString candidates[] = {projectPath.isEmpty() ? QString() : QFileInfo(projectPath).absolutePath(),
                                  lastReadPath, docDir};
    for (const QString &folder : candidates)
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return docDir;
}

std::vector<platform::ReportExportFilter> ReportExportFilters(const QString &exportName)
{
    std::vector<platform::ReportExportFilter> filters;
    // One filter per export format, each suggesting "<name>.<extension>".
    for (platform::ReportExportFormat format : platform::ReportExportFormats)
        filters.push_back({format, exportName + QLatin1Char('.') + platform::ReportExportExtension(format)});
    return filters;
}

ReportRange ChooseReportRows(const platform::StringGridModel &table1, const std::function<bool()> &askSelectedBlock)
{
    const platform::GridRect selection = table1.selection();
    // A selection of a single row never asks. A block is reported only when the callback exists
    // and answers yes: rows 3 to 7 give {3, 5}. Otherwise every row from ReportFirstSeriesRow is
    // reported, and a grid with fewer rows than that gives a count of 0.
    if (selection.top != selection.bottom && askSelectedBlock && askSelectedBlock())
        return {selection.top, selection.bottom - selection.top + 1};
    return {ReportFirstSeriesRow, std::max(0, table1.rowCount() - ReportFirstSeriesRow)};
}

std::vector<int> ReportColumnWidths(const platform::StringGridModel &table1, int pageWidth)
{
    const int n = table1.colCount();
    std::vector<qint64> pixels(static_cast<std::size_t>(n));
    qint64 sum = 0;
    for (int c = 0; c < n; ++c) {
        // Narrow or hidden columns still get at least ReportMinColumnPixels of paper.
        pixels[static_cast<std::size_t>(c)] = std::max(table1.colWidth(c), ReportMinColumnPixels);
        sum += pixels[static_cast<std::size_t>(c)];
    }
    // A paper narrower than the inset would give negative widths.
    const qint64 available = std::max(0, pageWidth - ReportTableInset);
    std::vector<int> widths(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c)
        widths[static_cast<std::size_t>(c)] =
            sum > 0 ? static_cast<int>(available * pixels[static_cast<std::size_t>(c)] / sum) : 0;
    return widths;
}

std::optional<QString> ReportValue(const QString &name, int recNo, const platform::StringGridModel &table1,
                                   const ReportRange &range, bool mpa, int lang)
{
    for (int i = 0; i < ReportColumnCount; ++i) {
        // "T<i>" names a heading and "<i>" a cell, for i from 0 to 10 only; any other name gives
        // nullopt, leaving the variable unresolved here.
        if (name == QLatin1Char('T') + QString::number(i)) {
            if (i == 3)
                return UiText(mpa ? 49 : 50, lang); // "Strength, MPa" / "Strength, kgs/sm2"
            if (i == 9)
                return UiText(41, lang) + QStringLiteral(", %"); // "Swing"
            return UiText(HeadingEntries[i], lang);
        }
        if (name == QString::number(i)) {
            // recNo counts from the first reported row. Out of range gives an empty text, not
            // nullopt, so the variable still counts as known.
            if (recNo < 0 || recNo >= range.ReportRowCount)
                return QString();
            return table1.cell(i, recNo + range.ReportFirstRow);
        }
    }
    return std::nullopt;
}

QString ReportCreatedLine(const QDateTime &now, int lang, QStringView timeSeparator)
{
    // The closing parenthesis is part of the pattern; Russian puts the day first and every other
    // language the year.
    const QStringView pattern = lang == UiLangRussian ? QStringView(u" d.mm.yyyy, h:nn)") : QStringView(u" yyyy.mm.dd, h:nn)");
    return QLatin1Char('(') + UiText(63, lang) + platform::FormatDateTime(pattern, now, timeSeparator);
}

void BuildReport(platform::ReportModel &report, const ReportInput &input)
{
    using namespace platform;
    report.clear();

    ReportPage &page = report.addPage();
    QSizeF paper = input.PaperMm;
    // A missing, zero or negative paper size falls back to A4 portrait.
    if (!(paper.width() > 0 && paper.height() > 0))
        paper = QSizeF(210.0, 297.0);
    page.setPaper(paper);
    page.setOrientation(ReportOrientation::Portrait);
    page.leftMargin = LeftMarginMm;
    page.rightMargin = RightMarginMm;
    page.topMargin = TopMarginMm;
    page.bottomMargin = BottomMarginMm;
    const int W = page.width();
    const int H = page.height();

    // Title: the report's name and when it was made.
    ReportBand &title = page.addBand(ReportBandKind::ReportTitle);
    title.top = 0;
    title.height = 30;
    title.stretched = true;
    ReportText name = MakeText(UiText(62, input.Lang), 14, true); // "Measured strength values"
    name.setBounds(0, 0, W, 25);
    name.alignToBandWidth = true;
    name.hAlign = ReportHAlign::Center;
    title.texts.push_back(name);
    ReportText created = MakeText(ReportCreatedLine(input.Now, input.Lang, input.TimeSeparator), 9, false);
    created.setBounds(0, 25, W, 20);
    created.alignToBandWidth = true;
    created.hAlign = ReportHAlign::Center;
    title.texts.push_back(created);

    // The columns, in proportion to table 1's.
    const int n = input.Table1 ? input.Table1->colCount() : ReportColumnCount;
    std::vector<int> widths = input.Table1 ? ReportColumnWidths(*input.Table1, W) : std::vector<int>(n, 0);
    std::vector<int> lefts(static_cast<std::size_t>(n));
    int sum = 0;
    // Each column starts where the previous ends; after the loop sum is the table's full width,
    // reused for the page number.
    for (int i = 0; i < n; ++i) {
        lefts[static_cast<std::size_t>(i)] = sum;
        sum += widths[static_cast<std::size_t>(i)];
    }

    ReportBand &header = page.addBand(ReportBandKind::PageHeader);
    header.height = 20;
    header.stretched = true;
    // The header and data texts carry only variables such as "[T3]" and "[3]", which getValue
    // resolves per record.
    for (int i = 0; i < n; ++i)
        header.texts.push_back(ColumnText(QStringLiteral("[T%1]").arg(i), lefts[static_cast<std::size_t>(i)],
                                          widths[static_cast<std::size_t>(i)], 9, true));

    ReportBand &data = page.addBand(ReportBandKind::MasterData);
    data.height = 20;
    data.stretched = true;
    // One data record per reported row; a negative count becomes none.
    data.records = std::max(0, input.Range.ReportRowCount);
    for (int i = 0; i < n; ++i)
        data.texts.push_back(ColumnText(QStringLiteral("[%1]").arg(i), lefts[static_cast<std::size_t>(i)],
                                        widths[static_cast<std::size_t>(i)], 10, false));

    ReportBand &footer = page.addBand(ReportBandKind::PageFooter);
    // The footer sits on the last 20 units of the page height.
    footer.top = H - 20;
    footer.height = 20;
    ReportText pageNumber = MakeText(QStringLiteral("[Page#] / [TotalPages#]"), 10, true);
    pageNumber.setBounds(0, 0, sum, 20);
    pageNumber.alignToBandWidth = true;
    pageNumber.hAlign = ReportHAlign::Center;
    footer.texts.push_back(pageNumber);

    const platform::StringGridModel *table1 = input.Table1;
    const ReportRange range = input.Range;
    const bool mpa = input.MPa;
    const int lang = input.Lang;
    // Captures the table by pointer, so the table must outlive every use of getValue. In RunReport
    // it points at the local copy, which lives until the preview has closed.
    report.getValue = [table1, range, mpa, lang](const QString &variable, int recNo) -> std::optional<QString> {
        if (!table1)
            return std::nullopt;
        return ReportValue(variable, recNo, *table1, range, mpa, lang);
    };
}

QSizeF DefaultPaperMm()
{
    // The default printer's page size when there is one with a positive size, else A4.
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull()) {
        const QSizeF size = printer.defaultPageSize().size(QPageSize::Millimeter);
        if (size.width() > 0 && size.height() > 0)
            return size;
    }
    return QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
}

namespace {

// Table 1 as it is now: its shape, widths, selection and texts.
void CopyTable(const platform::StringGridModel &from, platform::StringGridModel &to)
{
    // A snapshot: once copied, later changes to the window's grid do not reach the report.
    to.setColCount(from.colCount());
    to.setRowCount(from.rowCount());
    to.setFixedCols(from.fixedCols());
    to.setFixedRows(from.fixedRows());
    to.setRowSelect(from.rowSelect());
    to.setRangeSelect(from.rangeSelect());
    for (int c = 0; c < from.colCount(); ++c)
        to.setColWidth(c, from.colWidth(c));
    for (int r = 0; r < from.rowCount(); ++r)
        for (int c = 0; c < from.colCount(); ++c)
            to.setCell(c, r, from.cell(c, r));
    to.setSelection(from.selection());
}

} // namespace

bool RunReport(QWidget *owner, const platform::StringGridModel &table1, const ReportRun &run)
{
    // The question and the status text let events run: the caller holds
    // what it reports on (the main window its archive) until this returns.
    const QString projectName = ReportProjectName(run.ProjectPath);
    // Nothing to report: returns false before any question or status text.
    if (run.RecordCount == 0)
        return false;

    const QDateTime now = run.Now.isValid() ? run.Now : QDateTime::currentDateTime();
    platform::StringGridModel table;
    CopyTable(table1, table);

    std::function<bool()> ask = run.AskSelectedBlock;
    // Without a supplied callback, the user is asked with a plain-text Yes/No box under the run's
    // caption.
    if (!ask) {
        ask = [&run] {
            QMessageBox box(QMessageBox::Question, run.Caption, UiText(90), QMessageBox::Yes | QMessageBox::No);
            box.setTextFormat(Qt::PlainText);
            return box.exec() == QMessageBox::Yes;
        };
    }
    ReportInput input;
    input.Table1 = &table;
    input.Range = ChooseReportRows(table, ask);
    input.MPa = run.MPa;
    // Every interface language but Russian uses the English texts.
    input.Lang = platform::LangIndex.load() == UiLangRussian ? UiLangRussian : UiLangEnglish;
    input.Now = now;
    input.TimeSeparator = platform::TimeSeparator();
    // An invalid or empty paper size from the caller falls back to the default printer's.
    input.PaperMm = run.PaperMm.isValid() && !run.PaperMm.isEmpty() ? run.PaperMm : DefaultPaperMm();

    platform::ReportModel model;
    BuildReport(model, input);
    platform::ReportPreview preview(platform::PrepareReport(model),
                                    ReportExportFilters(ReportExportName(run.ProjectPath, now)),
                                    platform::ReportLanguage::fromResource(run.LanguageResource), owner);
    preview.setModal(true);
    preview.exportFolder = run.ExportFolder;
    preview.exportFolderChosen = run.ExportFolderChosen;

    if (run.SetStatusBarGeneral) // "The report on the project "
        run.SetStatusBarGeneral(UiText(91) + projectName + QLatin1Char('"'));

    if (run.ShowPreview) {
        // The hook replaces the maximized modal exec.
        run.ShowPreview(preview);
    } else {
        preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
        preview.exec();
    }
    // True once the preview has been shown, whatever the user did in it.
    return true;
}

} // namespace report
