/*
 * Turns a prepared report into file contents (a picture per page, PDF, HTML with absolutely placed
 * texts, or tab-separated plain text) and writes them. Picture formats of more than one page give
 * one numbered file per page, such as r_01.bmp, r_02.bmp; every other case gives one file.
 * WriteFiles encodes and writes each file beside its target through AtomicFileWriter and places
 * them only together through CommitFileSet, so a failure to encode or write stops before anything
 * is placed. Helpers also find numbered pages left by earlier exports under the same name and
 * shorten runs of numbered names for display.
 */
#include "platform/widgets/ReportExport.h"

#include "platform/AtomicFile.h"
#include "platform/FileSet.h"
#include "platform/widgets/ReportRenderer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QImageWriter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform {

namespace {

// Encodes into memory; empty bytes mean the buffer could not open or the writer failed.
QByteArray EncodeImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, format);
    if (qstrcmp(format, "jpeg") == 0)
        writer.setQuality(90);
    if (!writer.write(image))
        return {};
    buffer.close();
    return bytes;
}

// The first text of the first page: the report's title.
QString FirstText(const PreparedReport &report)
{
    if (report.pages.empty())
        return {};
    for (const PreparedText &t : report.pages.front().texts)
        if (!t.text.trimmed().isEmpty())
            return t.text.trimmed();
    return {};
}

// Fixed notation with two decimals, not localized: 12.5 gives "12.50".
QString Px(double v)
{
    return QString::number(v, 'f', 2);
}

// A font family as a CSS string inside a style attribute: in single
// quotes, with quotes, backslashes, angle brackets and control characters
// left out.
QString CssFamily(const QString &family)
{
    // Dropping the quotes keeps the family from ending its quoted string or the style attribute;
    // Arial "Bold" becomes 'Arial Bold'.
    QString out;
    for (const QChar c : family)
        if (c != QLatin1Char('"') && c != QLatin1Char('\'') && c != QLatin1Char('\\') && c != QLatin1Char('<') &&
            c != QLatin1Char('>') && c != QLatin1Char('&') && c.unicode() >= 0x20)
            out += c;
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// A text on one line of plain text: tabs and line breaks become blanks.
QString OneLine(QString text)
{
    // Form feeds go too, since ReportToText uses them between pages, as it uses tabs between cells
    // and line breaks between rows.
    for (QChar &c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f'))
            c = QLatin1Char(' ');
    return text;
}

} // namespace

QString ReportExportExtension(ReportExportFormat format)
{
    switch (format) {
    case ReportExportFormat::Bmp:
        return QStringLiteral("bmp");
    case ReportExportFormat::Jpeg:
        return QStringLiteral("jpg");
    case ReportExportFormat::Gif:
        return QStringLiteral("gif");
    case ReportExportFormat::Pdf:
        return QStringLiteral("pdf");
    case ReportExportFormat::Html:
        return QStringLiteral("html");
    case ReportExportFormat::Text:
        return QStringLiteral("txt");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

QByteArray ReportToPdf(const PreparedReport &report, const QString &title)
{
    if (report.pages.empty())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    bool ok = false;
    {
        QPdfWriter writer(&buffer);
        // Pages are painted from the first to the last at 600 dots per inch.
        writer.setResolution(600);
        writer.setTitle(title);
        writer.setCreator(QCoreApplication::applicationName());
        ok = PaintReportPages(writer, report, 0, static_cast<int>(report.pages.size()) - 1);
    } // the writer finishes the document as it goes
    buffer.close();
    // Empty unless painting succeeded and the output begins with the PDF signature.
    return ok && bytes.startsWith("%PDF") ? bytes : QByteArray();
}

// Each page becomes a div of its size and each text an absolutely placed div at its rectangle, the
// report's units taken as pixels; text-align gives the horizontal alignment and the flex
// align-items the vertical one.
QByteArray ReportToHtml(const PreparedReport &report, const QString &title)
{
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
    html += title.toHtmlEscaped();
    html += QStringLiteral(
        "</title>\n<style>\n"
        "body { margin: 0; padding: 8px; background: #e0e0e0; }\n"
        ".page { position: relative; overflow: hidden; background: #fff; margin: 0 auto 8px auto; }\n"
        ".t { position: absolute; box-sizing: border-box; overflow: hidden; display: flex;"
        " padding: 1px 2px; color: #000; }\n"
        ".t span { width: 100%; }\n"
        ".f { border: 1px solid #000; }\n"
        ".w { white-space: pre-wrap; overflow-wrap: anywhere; } .n { white-space: pre; }\n"
        "</style>\n</head>\n<body>\n");
    for (const PreparedPage &page : report.pages) {
        html += QStringLiteral("<div class=\"page\" style=\"width: %1px; height: %2px;\">\n")
                    .arg(page.width)
                    .arg(page.height);
        for (const PreparedText &t : page.texts) {
            const char *hAlign = t.hAlign == ReportHAlign::Center  ? "center"
                                 : t.hAlign == ReportHAlign::Right ? "right"
                                                                   : "left";
            const char *vAlign = t.vAlign == ReportVAlign::Center   ? "center"
                                 : t.vAlign == ReportVAlign::Bottom ? "flex-end"
                                                                    : "flex-start";
            // Class " f" adds the frame, so a framed wrapping text gets class "t f w"; the second
            // arg call fills %10 and %11, the lowest placeholders left after the first.
            html += QStringLiteral("<div class=\"t%1 %2\" style=\"left: %3px; top: %4px; width: %5px; height: %6px;"
                                   " align-items: %7; text-align: %8; font: %9 %10pt %11;\"><span>")
                        .arg(t.frame ? QStringLiteral(" f") : QString(),
                             t.wordWrap ? QStringLiteral("w") : QStringLiteral("n"), Px(t.rect.left()),
                             Px(t.rect.top()), Px(t.rect.width()), Px(t.rect.height()), QLatin1String(vAlign),
                             QLatin1String(hAlign), t.font.bold ? QStringLiteral("bold") : QStringLiteral("normal"))
                        .arg(QString::number(t.font.pointSize, 'g', 4), CssFamily(t.font.family));
            // Laid-out lines, when there are any, joined by line breaks; otherwise the raw text.
            html += (t.lines.isEmpty() ? t.text : t.lines.join(QLatin1Char('\n'))).toHtmlEscaped();
            html += QStringLiteral("</span></div>\n");
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

QByteArray ReportToText(const PreparedReport &report)
{
    QString out;
    bool firstPage = true;
    for (const PreparedPage &page : report.pages) {
        // A form feed goes between pages, none before the first.
        if (!firstPage)
            out += QLatin1Char('\f');
        firstPage = false;
        // Rows by their top (to a tenth of a unit), texts in a row by their left.
        std::map<long long, std::multimap<double, const PreparedText *>> rows;
        for (const PreparedText &t : page.texts)
            rows[std::llround(t.rect.top() * 10)].emplace(t.rect.left(), &t);
        for (const auto &[top, row] : rows) {
            (void)top;
            QStringList cells;
            for (const auto &[left, text] : row) {
                (void)left;
                cells << OneLine(text->text);
            }
            out += cells.join(QLatin1Char('\t'));
            out += QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

bool IsPictureFormat(ReportExportFormat format)
{
    return format == ReportExportFormat::Bmp || format == ReportExportFormat::Jpeg ||
           format == ReportExportFormat::Gif;
}

namespace {

// A file name split for numbering: "/d/r.bmp" -> "/d/r" and ".bmp". The
// extension is what follows the last dot of the name (not of a folder).
struct NumberedName {
    QString stem;
    QString extension;

    explicit NumberedName(const QString &fileName)
    {
        // Only a dot after the last slash, and not the name's first character, starts an
        // extension: "/d/.bmp" and "/d.x/r" have none.
        const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        const bool hasExtension = dot > slash + 1;
        stem = hasExtension ? fileName.left(dot) : fileName;
        extension = hasExtension ? fileName.mid(dot) : QString();
    }

    QString page(int number, int digits) const
    {
        // page(3, 2) on "/d/r.bmp" gives "/d/r_03.bmp".
        return stem + QLatin1Char('_') + QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0')) + extension;
    }
};

// The widest page numbers looked for among the pages of older exports:
// nine digits, below a thousand million pages, more than any report has.
constexpr int MaxPageDigits = 9;

// The number width of an export of that many pages: two digits at least.
int PageDigits(int pageCount)
{
    // 7 pages give 2 digits, 150 pages give 3.
    return std::max(2, static_cast<int>(QString::number(pageCount).size()));
}

} // namespace

QStringList ReportExportFiles(const QString &fileName, ReportExportFormat format, int pageCount)
{
    // "/d/r.bmp" with 3 pages gives r_01.bmp to r_03.bmp in /d; one page or a non-picture format
    // gives the name itself.
    if (!IsPictureFormat(format) || pageCount <= 1)
        return {fileName};
    const NumberedName name(fileName);
    const int digits = PageDigits(pageCount);
    QStringList files;
    for (int page = 1; page <= pageCount; ++page)
        files << name.page(page, digits);
    return files;
}

QStringList ReportOlderPages(const QString &fileName, ReportExportFormat format, int pageCount)
{
    if (!IsPictureFormat(format))
        return {};
    // A single-page export writes no numbered file, so every numbered run found counts as older.
    const QStringList ownList = pageCount > 1 ? ReportExportFiles(fileName, format, pageCount) : QStringList();
    const QSet<QString> own(ownList.begin(), ownList.end());
    const NumberedName name(fileName);
    QStringList older;
    // Numbers of `digits` digits run below `limit`; an export of at least
    // `least` pages uses them. Longer digit runs in the folder are no
    // export's and are never looked at.
    qint64 limit = 100;
    for (int digits = 2; digits <= MaxPageDigits; ++digits, limit *= 10) {
        // A run this wide comes only from an export of at least `least` pages: 3 digits from 100
        // pages on, since fewer pages use 2.
        const qint64 least = digits == 2 ? 2 : limit / 10;
        int last = 0;
        // This export's own names count as present, so a run goes on through files about to be
        // written; the run stops at the first gap.
        while (last + 1 < limit &&
               (own.contains(name.page(last + 1, digits)) || QFileInfo(name.page(last + 1, digits)).isFile()))
            ++last;
        if (last == 0 && digits > 2)
            break; // no export numbered this wide, nor wider
        // With only r_01 present, or r_001 to r_050, no export made them at that width, so they
        // are skipped.
        if (last < least)
            continue;
        // An export of 3 pages over r_01 to r_05 lists r_04 and r_05.
        for (int page = 1; page <= last; ++page)
            if (!own.contains(name.page(page, digits)))
                older << name.page(page, digits);
    }
    return older;
}

QStringList ReportFileRuns(const QStringList &files)
{
    // "stem_" + digits + extension, the parts of a numbered name.
    static const QRegularExpression numbered(QStringLiteral("^(.*_)([0-9]{2,9})(\\.[^.]*)?$"));
    struct Part {
        QString name, before, after;
        int number = -1;
        qsizetype digits = 0;
    };
    std::vector<Part> parts;
    for (const QString &file : files) {
        Part part;
        part.name = QFileInfo(file).fileName();
        const QRegularExpressionMatch m = numbered.match(part.name);
        if (m.hasMatch()) {
            part.before = m.captured(1);
            part.after = m.captured(3);
            part.number = m.captured(2).toInt();
            part.digits = m.capturedLength(2);
        }
        parts.push_back(part);
    }
    QStringList runs;
    // Runs follow the list's order, unsorted; they need numbers rising by one with the same
    // prefix, extension and width. r_01.bmp, r_02.bmp, r_03.bmp, x.txt give "r_01.bmp ...
    // r_03.bmp" and "x.txt"; two in a row stay listed apart. Only file names, without folders, are
    // shown.
    for (std::size_t i = 0; i < parts.size();) {
        std::size_t j = i + 1;
        while (parts[i].number >= 0 && j < parts.size() && parts[j].number == parts[j - 1].number + 1 &&
               parts[j].before == parts[i].before && parts[j].after == parts[i].after &&
               parts[j].digits == parts[i].digits)
            ++j;
        if (j - i >= 3) {
            runs << parts[i].name + QStringLiteral(" ... ") + parts[j - 1].name;
        } else {
            for (std::size_t k = i; k < j; ++k)
                runs << parts[k].name;
        }
        i = j;
    }
    return runs;
}

QByteArray EncodeReportPage(const PreparedPage &page, ReportExportFormat format)
{
    if (!IsPictureFormat(format))
        return {};
    // Empty for a format that is not a picture, or when rendering or encoding fails.
    const QImage image = RenderReportPage(page);
    if (image.isNull())
        return {};
    if (format == ReportExportFormat::Gif)
        return EncodeGif(image);
    return EncodeImage(image, format == ReportExportFormat::Bmp ? "bmp" : "jpeg");
}

QByteArray EncodeReport(const PreparedReport &report, ReportExportFormat format, ReportExportError *error)
{
    // The error is optional; it reads Encode when there is nothing to return, an empty report
    // included. A picture format encodes the first page only.
    if (error)
        *error = ReportExportError::None;
    QByteArray bytes;
    if (!report.pages.empty()) {
        switch (format) {
        case ReportExportFormat::Bmp:
        case ReportExportFormat::Jpeg:
        case ReportExportFormat::Gif:
            bytes = EncodeReportPage(report.pages.front(), format);
            break;
        case ReportExportFormat::Pdf:
            bytes = ReportToPdf(report, FirstText(report));
            break;
        case ReportExportFormat::Html:
            bytes = ReportToHtml(report, FirstText(report));
            break;
        case ReportExportFormat::Text:
            bytes = ReportToText(report);
            break;
        }
    }
    if (bytes.isEmpty() && error)
        *error = ReportExportError::Encode;
    return bytes;
}

namespace {

// Every file made beside its target first (the bytes of file i from
// bytesOf(i); empty bytes: no such file can be made); only when all of
// them were written are they put in place, together (CommitFileSet).
ReportExportResult WriteFiles(const QStringList &files, const std::function<QByteArray(qsizetype)> &bytesOf)
{
    ReportExportResult result;
    // Fills in the failure and returns a copy of the result.
    auto failed = [&result](ReportExportError error, const QString &file, int errnoValue) {
        result.error = error;
        result.fileName = file;
        result.errnoValue = errnoValue;
        return result;
    };
    std::vector<std::unique_ptr<AtomicFileWriter>> writers;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QByteArray bytes = bytesOf(i);
        // The first failure returns before any file is committed.
        if (bytes.isEmpty())
            return failed(ReportExportError::Encode, files[i], 0);
        auto out = std::make_unique<AtomicFileWriter>(files[i]);
        if (!out->Open() || !out->Write(QByteArrayView(bytes)))
            return failed(ReportExportError::Write, files[i], out->Error());
        writers.push_back(std::move(out));
    }
    std::vector<AtomicFileWriter *> set;
    for (const auto &out : writers)
        set.push_back(out.get());
    const FileSetResult placed = CommitFileSet(set);
    if (!placed.ok()) {
        // The commit's own lists of new and kept files are passed on to the caller.
        result.newFiles = placed.newFiles;
        result.keptFiles = placed.keptFiles;
        return failed(ReportExportError::Write, placed.fileName, placed.error);
    }
    return result;
}

ReportExportResult NothingToWrite(const QString &fileName)
{
    // An empty report touches no file and is reported as an encode error for the target name.
    ReportExportResult result;
    result.error = ReportExportError::Encode;
    result.fileName = fileName;
    return result;
}

} // namespace

ReportExportResult ExportReport(const PreparedReport &report, ReportExportFormat format, const QString &fileName)
{
    if (report.pages.empty())
        return NothingToWrite(fileName);
    const QStringList files = ReportExportFiles(fileName, format, static_cast<int>(report.pages.size()));
    // Several files can only be numbered pictures, one per page; a single file holds the whole
    // report, for pictures its only page.
    return WriteFiles(files, [&](qsizetype i) {
        return files.size() > 1 ? EncodeReportPage(report.pages[static_cast<std::size_t>(i)], format)
                                : EncodeReport(report, format);
    });
}

ReportExportResult ExportReportPdf(const PreparedReport &report, const QString &fileName, const QString &title)
{
    if (report.pages.empty())
        return NothingToWrite(fileName);
    // The caller's title is used instead of the report's first text.
    return WriteFiles({fileName}, [&](qsizetype) { return ReportToPdf(report, title); });
}

} // namespace platform
