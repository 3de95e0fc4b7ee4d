// The report's exports: each format gives a file that decodes again with
// the report's pages and texts in it, written whole or not at all.

#include <gtest/gtest.h>

#include "common/QtTestApplication.h"

#include "platform/FileErrors.h"
#include "platform/widgets/ReportExport.h"
#include "platform/widgets/ReportLayout.h"
#include "platform/widgets/ReportRenderer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <ostream>

using namespace platform;

// Lets gtest show QString values in failure messages as quoted text instead of raw bytes.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// LeakSanitizer reads its default suppressions from this function; leaks reported inside
// fontconfig are ignored.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// Three A4 pages: a title, a framed heading and framed cells (Cyrillic
// among them), a page number at the bottom.
PreparedReport threePages()
{
    // Page 0 holds 14 texts (title, two heading cells, ten row cells, page number) and the other
    // pages hold 13. Row r's cells start at y = 100 + 20r, so row 4 starts at 180, as the HTML
    // check expects.
    PreparedReport report;
    for (int p = 0; p < 3; ++p) {
        PreparedPage page;
        page.width = 794;
        page.height = 1123;
        // Every text is centred both ways and wraps, so the exports' alignment output is the same
        // for all of them.
        auto add = [&](const QString &text, QRectF rect, bool frame, bool bold) {
            PreparedText t;
            t.text = text;
            t.rect = rect;
            t.frame = frame;
            t.font.bold = bold;
            t.hAlign = ReportHAlign::Center;
            t.vAlign = ReportVAlign::Center;
            t.wordWrap = true;
            page.texts.push_back(t);
        };
        if (p == 0)
            add(QStringLiteral("Measured strength values"), QRectF(75, 38, 700, 25), false, true);
        add(QStringLiteral("Дата"), QRectF(75, 80, 100, 20), true, true);
        add(QStringLiteral("Strength, MPa"), QRectF(175, 80, 100, 20), true, true);
        for (int r = 0; r < 5; ++r) {
            // Page and row are in the text (e.g. "p2r4" for the last row of the last page), so
            // each cell can be found in an export, and "<&>" checks escaping.
            add(QStringLiteral("03.03.21 <&> p%1r%2").arg(p).arg(r), QRectF(75, 100 + 20 * r, 100, 20), true, false);
            add(QStringLiteral("25.%1").arg(r), QRectF(175, 100 + 20 * r, 100, 20), true, false);
        }
        // Gives "1 / 3", "2 / 3" and "3 / 3".
        add(QStringLiteral("%1 / 3").arg(p + 1), QRectF(75, 1065, 700, 20), false, true);
        report.pages.push_back(page);
    }
    return report;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An empty array when the file can't be opened, so content checks fail instead of crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Latin-1 turns each byte into one character, so binary streams don't break the match. The lazy
// match before /Count stops at a '>', so the count is taken from the same dictionary as /Type
// /Pages. If nothing matches, the result is -1.
int pdfPageCount(const QByteArray &pdf)
{
    // The page tree's count.
    const QRegularExpression count(QStringLiteral("/Type\\s*/Pages\\b[^>]*?/Count\\s+(\\d+)"),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = count.match(QString::fromLatin1(pdf));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A pixel of the picture is dark (text or frame).
bool dark(const QImage &image, int x, int y)
{
    // The grey level runs from 0 to 255; below 100 counts as ink.
    return qGray(image.pixel(x, y)) < 100;
}

// Each test gets its own temporary folder, which is removed with the fixture.
class ReportExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

} // namespace

TEST_F(ReportExportTest, OnePicturePerPageNumbered)
{
    // Three pages: three numbered files, each one page that decodes in its
    // format; one page: the file named, nothing numbered.
    const PreparedReport report = threePages();
    PreparedReport one = report;
    one.pages.resize(1);
    struct Case {
        ReportExportFormat format;
        const char *name;
        const char *qtFormat;
    } cases[] = {
        {ReportExportFormat::Bmp, "r.bmp", "bmp"},
        {ReportExportFormat::Jpeg, "r.jpg", "jpeg"},
        {ReportExportFormat::Gif, "r.gif", "gif"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // For "r.bmp" the stem is "r" and the extension part is ".bmp", including the dot.
        const QString stem = name.left(1);
        const QString ext = name.mid(1);
        // With three pages, only r_01 to r_03 are written: the named file itself is never made,
        // and there is no fourth number.
        ASSERT_TRUE(ExportReport(report, c.format, path(name)).ok());
        EXPECT_FALSE(QFileInfo::exists(path(name)));
        EXPECT_FALSE(QFileInfo::exists(path(stem + QStringLiteral("_04") + ext)));
        for (int p = 0; p < 3; ++p) {
            // Three pages use two digits: r_01.bmp, r_02.bmp, r_03.bmp.
            const QString file = path(stem + QStringLiteral("_0%1").arg(p + 1) + ext);
            QImageReader reader(file);
            EXPECT_EQ(reader.format(), QByteArray(c.qtFormat));
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << file.toStdString() << " " << reader.errorString().toStdString();
            EXPECT_EQ(image.size(), QSize(794, 1123));
            // Paper white; the frame of the first cell at its place; the
            // page's own number at the bottom.
            EXPECT_FALSE(dark(image, 10, 10));
            // The first row cell's frame runs along y = 100 and spans x 75 to 175. Five pixels
            // above it must stay light.
            EXPECT_TRUE(dark(image, 120, 100)) << p;
            EXPECT_FALSE(dark(image, 120, 95)) << p;
            // A BMP holds the page's picture exactly (JPEG and GIF change
            // colours a little).
            if (c.format == ReportExportFormat::Bmp) {
                // The BMP must match the renderer's picture of the same page pixel for pixel,
                // after conversion to the file's pixel format.
                EXPECT_TRUE(image == RenderReportPage(report.pages[static_cast<std::size_t>(p)])
                                         .convertToFormat(image.format()))
                    << "page " << p << " is not the picture of its page";
            }
        }
        // A one-page export writes exactly the name given, with no number.
        ASSERT_TRUE(ExportReport(one, c.format, path(QStringLiteral("one") + ext)).ok());
        EXPECT_EQ(QImageReader(path(QStringLiteral("one") + ext)).read().size(), QSize(794, 1123));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("one_01") + ext)));
    }
}

// The number goes before the file name's last extension. A dot in a folder name ("a.b") is no
// extension, and in "220802.0905.jpg" only ".jpg" is. Documents and text keep the single name.
TEST(ReportExportFiles, NumberedBesideTheNamedFile)
{
    struct Case {
        const char *name;
        ReportExportFormat format;
        int pages;
        QStringList files;
    } cases[] = {
        {"/d/r.bmp", ReportExportFormat::Bmp, 1, {"/d/r.bmp"}},
        {"/d/r.bmp", ReportExportFormat::Bmp, 3, {"/d/r_01.bmp", "/d/r_02.bmp", "/d/r_03.bmp"}},
        {"/d/a.b/r", ReportExportFormat::Gif, 2, {"/d/a.b/r_01", "/d/a.b/r_02"}}, // no extension
        {"/d/220802.0905.jpg", ReportExportFormat::Jpeg, 2, {"/d/220802.0905_01.jpg", "/d/220802.0905_02.jpg"}},
        {"/d/r.pdf", ReportExportFormat::Pdf, 3, {"/d/r.pdf"}}, // a document holds every page
        {"/d/r.txt", ReportExportFormat::Text, 3, {"/d/r.txt"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportExportFiles(QString::fromUtf8(c.name), c.format, c.pages), c.files) << c.name;
    // 120 pages need three digits, so the width grows with the page count.
    const QStringList many = ReportExportFiles(QStringLiteral("/d/r.bmp"), ReportExportFormat::Bmp, 120);
    ASSERT_EQ(many.size(), 120);
    EXPECT_EQ(many.front(), QStringLiteral("/d/r_001.bmp"));
    EXPECT_EQ(many.back(), QStringLiteral("/d/r_120.bmp"));
}

// The pages an older export to the same name left: runs of numbered files
// from the first, of a number width an export of that many pages uses,
// beyond the pages of the new export.
TEST_F(ReportExportTest, OlderPagesAreTheRunsAnExportCouldHaveWritten)
{
    // Builds stem_N.bmp for N from `from` to `to`, with N padded with zeros to `digits` places.
    auto names = [](const char *stem, int from, int to, int digits) {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << QStringLiteral("%1_%2.bmp").arg(QLatin1String(stem)).arg(i, digits, 10, QLatin1Char('0'));
        return out;
    };
    // Page 1 numbered with each width from `from` to `to` digits.
    auto firstPages = [&names](int from, int to) {
        QStringList out;
        for (int digits = from; digits <= to; ++digits)
            out << names("r", 1, 1, digits);
        return out;
    };
    // In "a longer export", r_01 to r_07 exist and five pages are written now, so r_06 and r_07
    // are older pages. r_001 to r_099 are no export's, because 99 pages would use two digits. A
    // folder at r_04 ends the run at r_03.
    struct Case {
        const char *what;
        QStringList files; // there before
        QStringList folders;
        ReportExportFormat format;
        int pages;
        // Expected older files, as names within the case's folder.
        QStringList older;
    } cases[] = {
        {"a longer export", names("r", 1, 7, 2), {}, ReportExportFormat::Bmp, 5, names("r", 6, 7, 2)},
        {"a shorter one", names("r", 1, 3, 2), {}, ReportExportFormat::Bmp, 5, {}},
        {"a one-page export writes no numbers", names("r", 1, 2, 2), {}, ReportExportFormat::Bmp, 1,
         names("r", 1, 2, 2)},
        {"100 pages and more: three digits", names("r", 1, 100, 3), {}, ReportExportFormat::Bmp, 3,
         names("r", 1, 100, 3)},
        {"three digits below 100 pages: no export's", names("r", 1, 99, 3), {}, ReportExportFormat::Bmp, 3, {}},
        {"a lone first page: no export's", names("r", 1, 1, 2), {}, ReportExportFormat::Bmp, 1, {}},
        {"a folder is no page", names("r", 1, 3, 2), names("r", 4, 4, 2), ReportExportFormat::Bmp, 3, {}},
        {"another extension", names("r", 1, 7, 2), {}, ReportExportFormat::Gif, 3, {}},
        {"a document", names("r", 1, 7, 2), {}, ReportExportFormat::Pdf, 3, {}},
        // Digit runs as long as a name may hold: no export's, and no
        // number made of them overflows.
        {"nine digits, a lone first page", names("r", 1, 1, 9), {}, ReportExportFormat::Bmp, 3, {}},
        {"nine digits beside an older export", names("r", 1, 4, 2) + names("r", 1, 3, 9), {},
         ReportExportFormat::Bmp, 3, names("r", 4, 4, 2)},
        {"ten digits", names("r", 1, 3, 10), {}, ReportExportFormat::Bmp, 3, {}},
        {"eleven digits", names("r", 1, 3, 11), {}, ReportExportFormat::Bmp, 1, {}},
        {"thirty digits", names("r", 1, 2, 30), {}, ReportExportFormat::Bmp, 2, {}},
        {"a first page of every width up to thirty digits", firstPages(3, 30), {}, ReportExportFormat::Bmp, 3,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so files from one case can't affect another.
        QTemporaryDir folder;
        for (const QString &name : c.files) {
            QFile f(QDir(folder.path()).filePath(name));
            // Opening for writing creates an empty file; it closes when the loop body ends.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        for (const QString &name : c.folders)
            ASSERT_TRUE(QDir(folder.path()).mkdir(name));
        // The target's extension follows the format, so in the GIF and PDF cases the .bmp files
        // present don't match.
        const QString extension = c.format == ReportExportFormat::Gif ? QStringLiteral("gif")
                                  : c.format == ReportExportFormat::Pdf ? QStringLiteral("pdf")
                                                                         : QStringLiteral("bmp");
        QStringList expected;
        for (const QString &name : c.older)
            expected << QDir(folder.path()).filePath(name);
        // The target is "r.<extension>" inside the case's folder.
        EXPECT_EQ(ReportOlderPages(QDir(folder.path()).filePath(QStringLiteral("r.") + extension), c.format, c.pages),
                  expected);
    }
}

// Three or more consecutive numbers with the same stem and width collapse into "first ... last",
// and the folder is dropped. Two are listed singly. "x_09" and "x_010" differ in width, so they
// don't join, while 098 to 100 all have three digits.
TEST(ReportFileRuns, NumberedNamesThatFollowEachOtherAsOneRun)
{
    struct Case {
        QStringList files;
        QStringList runs;
    } cases[] = {
        {{"/d/x_01.bmp", "/d/x_02.bmp", "/d/x_03.bmp"}, {"x_01.bmp ... x_03.bmp"}},
        {{"/d/x_01.bmp", "/d/x_02.bmp"}, {"x_01.bmp", "x_02.bmp"}}, // two are named
        {{"/d/x_01.bmp", "/d/x_02.bmp", "/d/x_03.bmp", "/d/x_05.bmp", "/d/x_06.bmp", "/d/x_07.bmp", "/d/x_08.bmp"},
         {"x_01.bmp ... x_03.bmp", "x_05.bmp ... x_08.bmp"}},
        {{"/d/x_098.bmp", "/d/x_099.bmp", "/d/x_100.bmp"}, {"x_098.bmp ... x_100.bmp"}},
        {{"/d/x_09.bmp", "/d/x_010.bmp", "/d/x_011.bmp"}, {"x_09.bmp", "x_010.bmp", "x_011.bmp"}}, // widths differ
        {{"/d/x_01.bmp", "/d/y_02.bmp", "/d/x_03.bmp"}, {"x_01.bmp", "y_02.bmp", "x_03.bmp"}},
        {{"/d/r.pdf"}, {"r.pdf"}},
        {{}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportFileRuns(c.files), c.runs) << c.files.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ReportExportTest, GifKeepsTheColoursExactly)
{
    const PreparedReport report = threePages();
    const QImage rendered = RenderReportPage(report.pages[0]);
    ASSERT_FALSE(rendered.isNull());
    QByteArray gif = EncodeGif(rendered);
    // "GIF8" is the start of every GIF signature.
    ASSERT_TRUE(gif.startsWith("GIF8"));
    QBuffer buffer(&gif);
    QImageReader reader(&buffer, "gif");
    const QImage decoded = reader.read();
    ASSERT_FALSE(decoded.isNull());
    // A picture of grey shades has few colours: the GIF holds each exactly.
    const QImage a = rendered.convertToFormat(QImage::Format_RGB32);
    const QImage b = decoded.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(a.size(), b.size());
    int differing = 0;
    // Only every seventh row is compared, which keeps the loop short while still covering the
    // whole page.
    for (int y = 0; y < a.height(); y += 7)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    EXPECT_EQ(differing, 0);

    EXPECT_TRUE(EncodeGif(QImage()).isEmpty());
    // GIF stores width and height in 16 bits (at most 65535), so 70000 pixels can't be encoded and
    // the result is empty.
    EXPECT_TRUE(EncodeGif(QImage(70000, 1, QImage::Format_RGB32)).isEmpty());
}

TEST_F(ReportExportTest, PdfHasOnePagePerReportPage)
{
    const PreparedReport report = threePages();
    ASSERT_TRUE(ExportReport(report, ReportExportFormat::Pdf, path(QStringLiteral("r.pdf"))).ok());
    const QByteArray pdf = readAll(path(QStringLiteral("r.pdf")));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_EQ(pdfPageCount(pdf), 3);
    // A4 sheets: 595 x 842 points.
    const QRegularExpression mediaBox(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    const QRegularExpressionMatch box = mediaBox.match(QString::fromLatin1(pdf));
    ASSERT_TRUE(box.hasMatch());
    // A4 is 210 × 297 mm, which at 72 points per inch is about 595.3 × 841.9 points.
    EXPECT_NEAR(box.captured(1).toDouble(), 595.3, 0.5);
    EXPECT_NEAR(box.captured(2).toDouble(), 841.9, 0.5);

    PreparedReport one = report;
    one.pages.resize(1);
    // The in-memory conversion gives a one-page document for a one-page report.
    EXPECT_EQ(pdfPageCount(ReportToPdf(one, QString())), 1);
}

TEST_F(ReportExportTest, HtmlAndTextHoldTheCells)
{
    const PreparedReport report = threePages();
    ASSERT_TRUE(ExportReport(report, ReportExportFormat::Html, path(QStringLiteral("r.html"))).ok());
    ASSERT_TRUE(ExportReport(report, ReportExportFormat::Text, path(QStringLiteral("r.txt"))).ok());

    const QString html = QString::fromUtf8(readAll(path(QStringLiteral("r.html"))));
    EXPECT_TRUE(html.startsWith(QLatin1String("<!DOCTYPE html>")));
    EXPECT_TRUE(html.contains(QLatin1String("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(html.contains(QLatin1String("<title>Measured strength values</title>")));
    // One page block for each of the three pages.
    EXPECT_EQ(html.count(QLatin1String("class=\"page\"")), 3);
    EXPECT_TRUE(html.contains(QStringLiteral("Дата")));
    // The cell text "<&>" must appear only as HTML entities.
    EXPECT_TRUE(html.contains(QLatin1String("03.03.21 &lt;&amp;&gt; p2r4"))); // escaped
    EXPECT_FALSE(html.contains(QLatin1String("<&>")));
    EXPECT_TRUE(html.contains(QLatin1String("3 / 3")));
    // Each text a box at its place on the page, its font quoted inside the
    // style attribute.
    EXPECT_TRUE(html.contains(QLatin1String(
        "<div class=\"t f w\" style=\"left: 175.00px; top: 180.00px; width: 100.00px; height: 20.00px;"
        " align-items: center; text-align: center; font: normal 10pt 'Arial';\"><span>25.4</span></div>")));

    const QString text = QString::fromUtf8(readAll(path(QStringLiteral("r.txt"))));
    // Pages are separated by form feeds.
    const QStringList pages = text.split(QLatin1Char('\f'));
    ASSERT_EQ(pages.size(), 3);
    const QStringList lines = pages[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The title, heading, five rows and page number make eight lines. The two cells of a line are
    // joined by a tab.
    ASSERT_EQ(lines.size(), 8); // title, heading, five rows, page number
    EXPECT_EQ(lines[0], QStringLiteral("Measured strength values"));
    EXPECT_EQ(lines[1], QStringLiteral("Дата\tStrength, MPa"));
    EXPECT_EQ(lines[2], QStringLiteral("03.03.21 <&> p0r0\t25.0"));
    EXPECT_EQ(lines[7], QStringLiteral("1 / 3"));
    EXPECT_TRUE(pages[2].contains(QLatin1String("03.03.21 <&> p2r4\t25.4\n")));
}

TEST_F(ReportExportTest, FailedExportLeavesNoFile)
{
    const PreparedReport report = threePages();
    QFile blocker(path(QStringLiteral("afile")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder is named like a document, so a PDF export to it must fail rather than replace it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.pdf")));

    const QString targets[] = {
        path(QStringLiteral("missing/r.pdf")), // no such folder
        path(QStringLiteral("afile/r.pdf")),   // a path through a file
        path(QStringLiteral("folder.pdf")),    // a folder is never replaced (by a document)
    };
    for (const QString &target : targets) {
        for (ReportExportFormat format : ReportExportFormats) {
            // Picture formats write numbered files such as folder_01 beside the folder, so they
            // wouldn't hit it.
            if (IsPictureFormat(format) && target.endsWith(QLatin1String("folder.pdf")))
                continue; // numbered pictures go beside it
            SCOPED_TRACE(target.toStdString() + " " + ReportExportExtension(format).toStdString());
            const ReportExportResult result = ExportReport(report, format, target);
            EXPECT_EQ(result.error, ReportExportError::Write);
            EXPECT_NE(result.errnoValue, 0); // the reason is known
            // The failing name starts with the target minus its last four characters. For example,
            // ".../missing/r.pdf" gives ".../missing/r", which also covers ".../missing/r_01.bmp".
            EXPECT_TRUE(result.fileName.startsWith(target.left(target.size() - 4))) << result.fileName.toStdString();
            EXPECT_FALSE(FileErrorText(result.errnoValue).isEmpty());
        }
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("missing"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("folder.pdf"))).isDir());
    // Nothing but what the test made lies in the folder: no temporary files.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("afile"), QStringLiteral("folder.pdf")}));
    EXPECT_TRUE(QDir(path(QStringLiteral("folder.pdf"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(ReportExportTest, PageThatCannotBeWrittenKeepsEveryOldPage)
{
    // The second page's name is taken by a folder: no page is replaced and
    // no new page is left behind.
    const PreparedReport report = threePages();
    for (const char *name : {"r_01.bmp", "r_03.bmp"}) {
        QFile old(path(QString::fromLatin1(name)));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old bytes");
    }
    // The folder takes the second page's name, so writing that page must fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("r_02.bmp")));
    const ReportExportResult result = ExportReport(report, ReportExportFormat::Bmp, path(QStringLiteral("r.bmp")));
    EXPECT_EQ(result.error, ReportExportError::Write);
    // The error names the page that couldn't be written.
    EXPECT_EQ(result.fileName, path(QStringLiteral("r_02.bmp")));
    // The first page was writable, yet its old content stays, so no page is replaced unless every
    // page can be written.
    EXPECT_EQ(readAll(path(QStringLiteral("r_01.bmp"))), QByteArray("old bytes"));
    EXPECT_EQ(readAll(path(QStringLiteral("r_03.bmp"))), QByteArray("old bytes"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("r_01.bmp"), QStringLiteral("r_02.bmp"), QStringLiteral("r_03.bmp")}));

    // Many pages are no problem for a document; an empty report is not
    // written at all.
    PreparedReport many;
    // Twenty copies of the second page.
    many.pages.assign(20, report.pages[1]);
    EXPECT_TRUE(ExportReport(many, ReportExportFormat::Pdf, path(QStringLiteral("many.pdf"))).ok());
    // A report without pages fails with Encode before anything is written.
    EXPECT_EQ(ExportReport(PreparedReport{}, ReportExportFormat::Text, path(QStringLiteral("empty.txt"))).error,
              ReportExportError::Encode);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("empty.txt"))));
}

TEST_F(ReportExportTest, ExportReplacesAnOlderFileWhole)
{
    const QString target = path(QStringLiteral("r.txt"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old file is far longer than the new text, so any leftover tail would show as 'x'.
    old.write(QByteArray(100000, 'x'));
    old.close();
    ASSERT_TRUE(ExportReport(threePages(), ReportExportFormat::Text, target).ok());
    const QByteArray now = readAll(target);
    EXPECT_FALSE(now.contains('x'));
    // The file holds exactly the text conversion of the report.
    EXPECT_EQ(now, ReportToText(threePages()));
}

TEST(ReportRender, PageImageAtScale)
{
    const PreparedReport report = threePages();
    const QImage one = RenderReportPage(report.pages[0]);
    EXPECT_EQ(one.size(), QSize(794, 1123));
    const QImage half = RenderReportPage(report.pages[0], 0.5);
    // Half of 794 × 1123 is 397 × 561.5, and the height comes out as 562.
    EXPECT_EQ(half.size(), QSize(397, 562));
    // A scale of zero, or a page without size, gives a null picture.
    EXPECT_TRUE(RenderReportPage(report.pages[0], 0).isNull());
    EXPECT_TRUE(RenderReportPage(PreparedPage{}).isNull());
    // The frame at the same place at both scales.
    EXPECT_TRUE(dark(one, 120, 100));
    // The frame point (120, 100) halves to (60, 50).
    EXPECT_TRUE(dark(half, 60, 50));
    // Text drawn inside its box: dark pixels in the cell, none right of it.
    int inside = 0;
    // This area is the first row cell's inside, two pixels within its frame at 75..175 × 100..120,
    // so dark pixels here are the cell's text and not its frame.
    for (int y = 102; y < 119; ++y)
        for (int x = 77; x < 174; ++x)
            inside += dark(one, x, y);
    EXPECT_GT(inside, 20);
}
