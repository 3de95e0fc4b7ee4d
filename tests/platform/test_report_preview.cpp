// The report preview under the offscreen platform: page navigation, zoom,
// find, its texts from the language resource, export through its menu and
// printing, with its dialogs answered by the test.

#include <gtest/gtest.h>

#include "common/QtTestApplication.h"

#include "platform/widgets/ReportPreview.h"
#include "platform/widgets/ReportRenderer.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include <ostream>

using namespace platform;

static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

PreparedReport pages(int count)
{
    PreparedReport report;
    for (int p = 0; p < count; ++p) {
        PreparedPage page;
        page.width = 794;
        page.height = 1123;
        for (int r = 0; r < 3; ++r) {
            PreparedText t;
            t.text = QStringLiteral("page %1 row %2").arg(p + 1).arg(r);
            t.rect = QRectF(80, 100 + 20 * r, 200, 20);
            t.frame = true;
            page.texts.push_back(t);
        }
        report.pages.push_back(page);
    }
    return report;
}

std::vector<ReportExportFilter> allExports(const QString &name)
{
    std::vector<ReportExportFilter> out;
    for (ReportExportFormat f : ReportExportFormats)
        out.push_back({f, name + QLatin1Char('.') + ReportExportExtension(f)});
    return out;
}

struct Recorder {
    QStringList messages;
    QStringList askedNames;
    QStringList askedFilters;
};

std::unique_ptr<ReportPreview> makePreview(int count, Recorder &rec, const QString &answer = QString(),
                                           const QByteArray &resource = QByteArray())
{
    auto preview = std::make_unique<ReportPreview>(pages(count), allExports(QStringLiteral("site7")),
                                                   ReportLanguage::fromResource(resource));
    preview->askExportFileName = [&rec, answer](const ReportExportFilter &f, const QString &, const QString &filter) {
        rec.askedNames << f.fileName;
        rec.askedFilters << filter;
        return answer;
    };
    preview->askPrinter = [](QPrinter &) { return false; };
    preview->showMessage = [&rec](const QString &m) { rec.messages << m; };
    preview->resize(1000, 800);
    preview->show();
    return preview;
}

} // namespace

TEST(ReportPreview, NavigatesBetweenPages)
{
    Recorder rec;
    auto preview = makePreview(3, rec);
    EXPECT_EQ(preview->pageCount(), 3);
    EXPECT_EQ(preview->currentPage(), 0);
    EXPECT_EQ(preview->PageCountLabel->text(), QStringLiteral("of 3"));
    EXPECT_FALSE(preview->FirstButton->isEnabled());
    EXPECT_FALSE(preview->PriorButton->isEnabled());
    EXPECT_TRUE(preview->NextButton->isEnabled());

    preview->NextButton->click();
    EXPECT_EQ(preview->currentPage(), 1);
    EXPECT_EQ(preview->PageBox->value(), 2);
    EXPECT_TRUE(preview->PriorButton->isEnabled());
    preview->LastButton->click();
    EXPECT_EQ(preview->currentPage(), 2);
    EXPECT_FALSE(preview->NextButton->isEnabled());
    EXPECT_FALSE(preview->LastButton->isEnabled());
    preview->PageBox->setValue(1);
    EXPECT_EQ(preview->currentPage(), 0);
    preview->setCurrentPage(99);
    EXPECT_EQ(preview->currentPage(), 2);
    preview->setCurrentPage(-5);
    EXPECT_EQ(preview->currentPage(), 0);
    // The view shows the page at 100 %: one unit a pixel, with its border.
    EXPECT_EQ(preview->PageView->size(), QSize(794 + 20, 1123 + 20));
}

TEST(ReportPreview, ZoomsInStepsAndToFit)
{
    Recorder rec;
    auto preview = makePreview(2, rec);
    EXPECT_DOUBLE_EQ(preview->zoom(), 1.0);
    EXPECT_EQ(preview->ZoomBox->currentText(), QStringLiteral("100%"));
    preview->ZoomInButton->click();
    EXPECT_DOUBLE_EQ(preview->zoom(), 1.5);
    EXPECT_EQ(preview->ZoomBox->currentText(), QStringLiteral("150%"));
    preview->ZoomOutButton->click();
    preview->ZoomOutButton->click();
    EXPECT_DOUBLE_EQ(preview->zoom(), 0.75);
    for (int i = 0; i < 10; ++i)
        preview->zoomOut();
    EXPECT_DOUBLE_EQ(preview->zoom(), ReportPreview::MinZoom);
    preview->setZoom(100);
    EXPECT_DOUBLE_EQ(preview->zoom(), ReportPreview::MaxZoom);
    EXPECT_EQ(preview->PageView->size(), QSize(4 * 794 + 20, 4 * 1123 + 20));

    preview->fitWholePage();
    const QSize room = preview->Scroll->viewport()->size();
    EXPECT_LE(preview->PageView->height(), room.height() + 1);
    EXPECT_LE(preview->PageView->width(), room.width() + 1);
    EXPECT_TRUE(preview->PageView->height() >= room.height() - 2 || preview->PageView->width() >= room.width() - 2);
    preview->fitPageWidth();
    EXPECT_NEAR(preview->PageView->width(), room.width() - preview->Scroll->verticalScrollBar()->sizeHint().width(), 2);
}

TEST(ReportPreview, FindsTextAcrossPages)
{
    Recorder rec;
    auto preview = makePreview(3, rec);
    EXPECT_TRUE(preview->findNext(QStringLiteral("ROW 2"))); // case-insensitive
    EXPECT_EQ(preview->currentPage(), 0);
    EXPECT_EQ(preview->PageView->highlight(), QRectF(80, 140, 200, 20));
    EXPECT_TRUE(preview->findNext(QStringLiteral("row 2")));
    EXPECT_EQ(preview->currentPage(), 1);
    EXPECT_TRUE(preview->findNext(QStringLiteral("row 2")));
    EXPECT_EQ(preview->currentPage(), 2);
    EXPECT_TRUE(preview->findNext(QStringLiteral("row 2"))); // round again
    EXPECT_EQ(preview->currentPage(), 0);

    EXPECT_TRUE(preview->findNext(QStringLiteral("page 3 row 0")));
    EXPECT_EQ(preview->currentPage(), 2);
    EXPECT_EQ(preview->PageView->highlight(), QRectF(80, 100, 200, 20));
    // Another page shown: its own texts carry no mark.
    preview->setCurrentPage(1);
    EXPECT_TRUE(preview->PageView->highlight().isEmpty());

    // Through the controls: not found is told.
    preview->FindEdit->setText(QStringLiteral("no such text"));
    preview->FindButton->click();
    EXPECT_EQ(rec.messages, QStringList{QStringLiteral("Text not found")});
    EXPECT_EQ(preview->currentPage(), 1);
}

TEST(ReportPreview, TextsFromTheLanguageResource)
{
    Recorder rec;
    const QByteArray russian = "Preview.Caption=Предварительный просмотр\n"
                               "Preview.Print=Печать\nPreview.Export=Экспорт\nPreview.Of=из\n"
                               "Export.Pdf=Файл PDF\nPreview.TextNotFound=Текст не найден\n";
    auto preview = makePreview(2, rec, QString(), russian);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Предварительный просмотр"));
    EXPECT_EQ(preview->PrintButton->text(), QStringLiteral("Печать"));
    EXPECT_EQ(preview->ExportButton->text(), QStringLiteral("Экспорт"));
    EXPECT_EQ(preview->PageCountLabel->text(), QStringLiteral("из 2"));
    // Texts the resource does not give stay English.
    EXPECT_EQ(preview->FindButton->text(), QStringLiteral("Find next"));
    EXPECT_EQ(preview->ZoomBox->itemText(preview->ZoomBox->count() - 1), QStringLiteral("Whole page"));

    const QList<QAction *> items = preview->ExportMenu->actions();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[3]->text(), QStringLiteral("Файл PDF..."));
    items[3]->trigger();
    EXPECT_EQ(rec.askedFilters, QStringList{QStringLiteral("Файл PDF (*.pdf)")});
}

TEST(ReportPreview, ExportMenuOffersEachFilterWithItsFileName)
{
    QTemporaryDir dir;
    Recorder rec;
    const QString target = dir.filePath(QStringLiteral("chosen.out"));
    auto preview = makePreview(2, rec, target);
    const QList<QAction *> items = preview->ExportMenu->actions();
    ASSERT_EQ(items.size(), 6);
    const QStringList expectedNames = {QStringLiteral("site7.bmp"), QStringLiteral("site7.jpg"),
                                       QStringLiteral("site7.gif"), QStringLiteral("site7.pdf"),
                                       QStringLiteral("site7.html"), QStringLiteral("site7.txt")};
    for (int i = 0; i < items.size(); ++i) {
        QFile::remove(target);
        items[i]->trigger();
        ASSERT_EQ(rec.askedNames.size(), i + 1);
        EXPECT_EQ(rec.askedNames.back(), expectedNames[i]);
        EXPECT_TRUE(QFile::exists(target)) << i;
    }
    QFile pdf(target); // the last one written: text
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().contains("page 2 row 1"));
    EXPECT_TRUE(rec.messages.isEmpty());
}

TEST(ReportPreview, CancelledOrFailedExportWritesNothing)
{
    QTemporaryDir dir;
    {
        Recorder rec;
        auto preview = makePreview(1, rec, QString()); // the dialog cancelled
        EXPECT_FALSE(preview->runExport(preview->exports()[3]));
        EXPECT_TRUE(rec.messages.isEmpty());
    }
    Recorder rec;
    const QString target = dir.filePath(QStringLiteral("missing/r.pdf"));
    auto preview = makePreview(1, rec, target);
    EXPECT_FALSE(preview->runExport(preview->exports()[3]));
    ASSERT_EQ(rec.messages.size(), 1);
    EXPECT_TRUE(rec.messages[0].startsWith(QStringLiteral("The report could not be written to the file")));
    EXPECT_TRUE(rec.messages[0].contains(target));
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(ReportPreview, PrintsThePagesTheDialogChose)
{
    QTemporaryDir dir;
    Recorder rec;
    auto preview = makePreview(3, rec);
    auto countPages = [](const QString &file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray pdf = f.readAll();
        const qsizetype at = pdf.indexOf("/Type /Pages");
        const qsizetype count = pdf.indexOf("/Count ", at);
        return at < 0 || count < 0 ? -1 : pdf.mid(count + 7, 4).trimmed().split('\n').front().toInt();
    };
    struct Case {
        QPrinter::PrintRange range;
        int from, to, copies;
        int pages;
    } cases[] = {
        {QPrinter::AllPages, 0, 0, 1, 3},
        {QPrinter::PageRange, 2, 3, 1, 2},
        {QPrinter::CurrentPage, 0, 0, 1, 1},
        {QPrinter::AllPages, 0, 0, 2, 6}, // a PDF printer makes no copies itself
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString file = dir.filePath(QStringLiteral("print%1.pdf").arg(n++));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPrintRange(c.range);
        if (c.range == QPrinter::PageRange)
            printer.setFromTo(c.from, c.to);
        printer.setCopyCount(c.copies);
        EXPECT_TRUE(preview->printTo(printer));
        EXPECT_EQ(countPages(file), c.pages) << n;
    }
    EXPECT_TRUE(rec.messages.isEmpty());

    // The print dialog cancelled: nothing printed, nothing said.
    EXPECT_FALSE(preview->runPrint());
    EXPECT_TRUE(rec.messages.isEmpty());
}
