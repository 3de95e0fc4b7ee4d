// The report preview under the offscreen platform: page navigation, zoom,
// find, its texts from the language resource, export through its menu and
// printing, with its dialogs answered by the test.

#include <gtest/gtest.h>

#include "common/ContrastRatio.h"
#include "common/FileSetFaults.h"
#include "common/PdfText.h"
#include "common/QtTestApplication.h"
#include "common/ShippedLanguage.h"

#include "platform/widgets/ReportPreview.h"
#include "platform/widgets/ReportRenderer.h"
#include "platform/widgets/SkinManager.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QAbstractItemView>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <QElapsedTimer>
#include <QFileDialog>
#include <QPrintDialog>
#include <QTimer>
#include <QWheelEvent>

#include "platform/FileErrors.h"
#include "platform/Language.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <map>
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

// A4 pages; smaller ones where only the files of an export matter, which
// are then quick to make.
constexpr QSize A4(794, 1123);
constexpr QSize Small(320, 180);

PreparedReport pages(int count, QSize size = A4)
{
    PreparedReport report;
    for (int p = 0; p < count; ++p) {
        PreparedPage page;
        page.width = size.width();
        page.height = size.height();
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
    QStringList questions;
    bool replace = true;
    QStringList chosenFolders;
};

// The shipped language resource of a language (0 Russian, 1 English).
QByteArray shippedTexts(int lang)
{
    QFile file(velortest::ShippedLanguageFile(lang == 0 ? "Russian.frc" : "English.frc"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::unique_ptr<ReportPreview> makePreview(int count, Recorder &rec, const QString &answer = QString(),
                                           const QByteArray &resource = QByteArray(), QSize pageSize = A4)
{
    auto preview = std::make_unique<ReportPreview>(pages(count, pageSize), allExports(QStringLiteral("site7")),
                                                   ReportLanguage::fromResource(resource));
    preview->askExportFileName = [&rec, answer](const ReportExportFilter &f, const QString &, const QString &filter) {
        rec.askedNames << f.fileName;
        rec.askedFilters << filter;
        return answer;
    };
    preview->askPrinter = [](QPrinter &) { return false; };
    preview->askReplace = [&rec](const QString &q) {
        rec.questions << q;
        return rec.replace;
    };
    preview->showMessage = [&rec](const QString &m) { rec.messages << m; };
    preview->exportFolderChosen = [&rec](const QString &folder) { rec.chosenFolders << folder; };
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
    // The view shows the pages at 100 %: one unit a pixel, one below the
    // other with a border around and between them.
    EXPECT_EQ(preview->PageView->pageRect(0), QRect(10, 10, 794, 1123));
    EXPECT_EQ(preview->PageView->pageRect(2), QRect(10, 10 + 2 * 1133, 794, 1123));
    EXPECT_EQ(preview->PageView->size(), QSize(794 + 20, 3 * 1133 + 10));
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
    EXPECT_EQ(preview->PageView->pageRect(1).size(), QSize(4 * 794, 4 * 1123));

    preview->fitPageWidth();
    QCoreApplication::processEvents(); // the scroll bars follow
    EXPECT_NEAR(preview->PageView->width(), preview->Scroll->viewport()->width(), 2);
    EXPECT_FALSE(preview->Scroll->horizontalScrollBar()->isVisible());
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
    EXPECT_EQ(preview->PageView->highlightPage(), 2);
    // The found text is in the window.
    const QRect mark = preview->PageView->toWidget(2, QRectF(80, 100, 200, 20));
    const int top = preview->Scroll->verticalScrollBar()->value();
    EXPECT_GE(mark.top(), top);
    EXPECT_LE(mark.bottom(), top + preview->Scroll->viewport()->height());
    preview->setCurrentPage(1);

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
        items[i]->trigger();
        ASSERT_EQ(rec.askedNames.size(), i + 1);
        EXPECT_EQ(rec.askedNames.back(), expectedNames[i]);
        // Two pages: two numbered pictures, or one document.
        const QStringList files = ReportExportFiles(target, preview->exports()[static_cast<std::size_t>(i)].format, 2);
        EXPECT_EQ(files.size(), i < 3 ? 2 : 1);
        for (const QString &file : files) {
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << i;
            if (i == 5) { // text
                EXPECT_TRUE(written.readAll().contains("page 2 row 1"));
            }
            written.remove();
        }
    }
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
    EXPECT_EQ(rec.messages[0], WithReason(QStringLiteral("The report could not be written to the file:\n") + target,
                                          FileErrorText(ENOENT)));
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// The pages of a print to a PDF file, read back from the file: range,
// current page, copies (a PDF printer makes none itself), collation and
// reverse order together.
TEST(ReportPreview, PrintsThePagesTheDialogChoseInItsOrder)
{
    QTemporaryDir dir;
    Recorder rec;
    auto preview = makePreview(3, rec);
    preview->setCurrentPage(1);
    struct Case {
        QPrinter::PrintRange range;
        int from, to, copies;
        bool collate;
        QPrinter::PageOrder order;
        std::vector<int> pages;
    } cases[] = {
        {QPrinter::AllPages, 0, 0, 1, true, QPrinter::FirstPageFirst, {1, 2, 3}},
        {QPrinter::AllPages, 0, 0, 1, true, QPrinter::LastPageFirst, {3, 2, 1}},
        {QPrinter::PageRange, 2, 3, 1, true, QPrinter::FirstPageFirst, {2, 3}},
        {QPrinter::PageRange, 2, 3, 1, true, QPrinter::LastPageFirst, {3, 2}},
        {QPrinter::CurrentPage, 0, 0, 1, true, QPrinter::LastPageFirst, {2}},
        {QPrinter::AllPages, 0, 0, 2, true, QPrinter::FirstPageFirst, {1, 2, 3, 1, 2, 3}},
        {QPrinter::AllPages, 0, 0, 2, true, QPrinter::LastPageFirst, {3, 2, 1, 3, 2, 1}},
        {QPrinter::AllPages, 0, 0, 2, false, QPrinter::FirstPageFirst, {1, 1, 2, 2, 3, 3}},
        {QPrinter::AllPages, 0, 0, 2, false, QPrinter::LastPageFirst, {3, 3, 2, 2, 1, 1}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        const QString file = dir.filePath(QStringLiteral("print%1.pdf").arg(n++));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPrintRange(c.range);
        if (c.range == QPrinter::PageRange)
            printer.setFromTo(c.from, c.to);
        printer.setCopyCount(c.copies);
        printer.setCollateCopies(c.collate);
        printer.setPageOrder(c.order);
        EXPECT_TRUE(preview->printTo(printer));
        QFile pdf(file);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        const QStringList texts = velortest::PdfPageTexts(pdf.readAll());
        ASSERT_EQ(texts.size(), static_cast<qsizetype>(c.pages.size()));
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            // Each page's own rows, and no other page's.
            QString text = texts[static_cast<qsizetype>(i)];
            text.remove(QRegularExpression(QStringLiteral("\\s"))); // the blanks as the font maps them
            for (int p = 1; p <= 3; ++p)
                EXPECT_EQ(text.contains(QStringLiteral("page%1row0").arg(p)), p == c.pages[i]) << i << ": " << text.toStdString();
        }
        EXPECT_EQ(preview->StatusBar->currentMessage(), ReportPreview::writtenText({file}, {}));
    }
    EXPECT_TRUE(rec.messages.isEmpty());

    // The print dialog cancelled: nothing printed, nothing said.
    EXPECT_FALSE(preview->runPrint());
    EXPECT_TRUE(rec.messages.isEmpty());
}

namespace {

// Pumps events until the condition holds; false after a generous deadline.
bool waitFor(const std::function<bool()> &condition, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void pressKey(QWidget *to, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &press);
}

void wheel(QWidget *viewport, int steps)
{
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

// The modal dialog of a class the next time one is open, handed to check
// (which closes it) from inside its event loop.
template <typename Dialog>
void whenOpen(std::function<void(Dialog *)> check)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            check(dialog);
        }
    });
    timer->start();
}

class LanguageGuard {
public:
    explicit LanguageGuard(int lang) : old_(LangIndex.load()) { LangIndex = lang; }
    ~LanguageGuard() { LangIndex = old_; }

private:
    int old_;
};

} // namespace

TEST(ReportPreviewScrolling, WheelAndPageKeysRunOnThroughThePages)
{
    Recorder rec;
    auto preview = makePreview(3, rec);
    QScrollBar *bar = preview->Scroll->verticalScrollBar();
    ASSERT_TRUE(waitFor([&] { return bar->maximum() > 0; }));

    // The wheel scrolls on from page to page, never jumping back.
    int last = bar->value();
    int wheels = 0;
    while (preview->currentPage() < 2 && wheels < 1000) {
        wheel(preview->Scroll->viewport(), 1);
        ++wheels;
        ASSERT_GT(bar->value(), last) << wheels;
        last = bar->value();
    }
    EXPECT_EQ(preview->currentPage(), 2);
    EXPECT_EQ(preview->PageBox->value(), 3);
    EXPECT_FALSE(preview->NextButton->isEnabled());
    // A step of the wheel is a small part of a page: continuous.
    EXPECT_GT(wheels, 6);

    // PgUp and PgDn, also when the find box has the focus.
    preview->setCurrentPage(0);
    std::vector<int> pagesSeen;
    for (int i = 0; i < 20 && preview->currentPage() < 2; ++i) {
        const int before = bar->value();
        pressKey(i % 2 ? static_cast<QWidget *>(preview->Scroll) : preview.get(), Qt::Key_PageDown);
        EXPECT_GT(bar->value(), before);
        // One screen at most, less a little so no line is skipped.
        EXPECT_LE(bar->value() - before, preview->Scroll->viewport()->height());
        pagesSeen.push_back(preview->currentPage());
    }
    EXPECT_EQ(preview->currentPage(), 2);
    EXPECT_TRUE(std::is_sorted(pagesSeen.begin(), pagesSeen.end()));
    preview->FindEdit->setFocus();
    const int before = bar->value();
    pressKey(preview->FindEdit, Qt::Key_PageUp);
    EXPECT_LT(bar->value(), before);

    // A whole page on the screen: PgDn shows the next page whole, from its top.
    preview->fitWholePage();
    preview->setCurrentPage(0);
    QCoreApplication::processEvents(); // the scroll bars follow
    for (int page = 1; page < 3; ++page) {
        pressKey(preview->Scroll, Qt::Key_PageDown);
        EXPECT_EQ(preview->currentPage(), page);
        const QRect shown = preview->PageView->pageRect(page);
        EXPECT_NEAR(bar->value(), shown.top() - ReportPageView::Border, 1); // the end may be a pixel short
        EXPECT_GE(shown.top(), bar->value());
        EXPECT_LE(shown.bottom(), bar->value() + preview->Scroll->viewport()->height());
    }
    pressKey(preview->Scroll, Qt::Key_PageUp);
    EXPECT_EQ(preview->currentPage(), 1);
}

TEST(ReportPreviewScrolling, WholePageShowsNoNeedlessScrollBar)
{
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        Recorder rec;
        auto preview = makePreview(count, rec);
        preview->setCurrentPage(count - 1);
        preview->fitWholePage();
        QCoreApplication::processEvents();
        QScrollArea *scroll = preview->Scroll;
        // No horizontal bar; a vertical one only to reach the other pages.
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), count > 1);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        // The current page lies whole in the window and fills its height
        // or its width.
        const QRect page = preview->PageView->pageRect(count - 1);
        const QRect shown(QPoint(0, scroll->verticalScrollBar()->value()), scroll->viewport()->size());
        const QRect inView = page.translated(preview->PageView->pos().x(), 0);
        EXPECT_TRUE(shown.contains(inView)) << inView.top() << " " << inView.bottom() << " in " << shown.top()
                                            << " " << shown.bottom();
        EXPECT_TRUE(page.height() >= scroll->viewport()->height() - 2 * ReportPageView::Border - 4 ||
                    page.width() >= scroll->viewport()->width() - 2 * ReportPageView::Border - 4);
        EXPECT_EQ(preview->currentPage(), count - 1);
    }
}

namespace {

// Files of a folder with their bytes.
std::map<QString, QByteArray> folderContents(const QString &folder)
{
    std::map<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out[name] = f.readAll();
    }
    return out;
}

// Files of the folder there before, each holding "old " and its name.
void writeEarlierFiles(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old " + name.toUtf8());
    }
}

QStringList inFolder(const QString &folder, const QStringList &names)
{
    QStringList out;
    for (const QString &name : names)
        out << QDir(folder).filePath(name);
    return out;
}

QStringList numbered(const char *stem, int from, int to, int digits = 2)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("%1_%2.bmp").arg(QLatin1String(stem)).arg(i, digits, 10, QLatin1Char('0'));
    return out;
}

// "x_" + page 1 numbered with each width from `from` to `to` digits.
QStringList firstPages(int from, int to)
{
    QStringList out;
    for (int digits = from; digits <= to; ++digits)
        out << numbered("x", 1, 1, digits);
    return out;
}

} // namespace

// A picture export asks one question, before anything is written, when it
// would replace a file or leave the pages of an older, longer export beside
// its own: the question names the files it writes, those of them that
// exist, and the older pages it removes. Never the named file when several
// pages do not write it. Yes: exactly the new pages remain, the status bar
// names them; No: nothing changes.
TEST(ReportPreviewExport, PicturesAskOnceAboutTheFilesTheyWriteAndOlderPages)
{
    struct Case {
        const char *what;
        int pages;
        QStringList before;  // files there, each holding "old <name>"
        bool yes;
        QStringList replaced; // named by the question (none: no question)
        QStringList removed;
        QStringList after; // the folder afterwards
    } cases[] = {
        {"nothing there", 3, {}, true, {}, {}, numbered("x", 1, 3)},
        {"the named file is not written", 3, {"x.bmp"}, true, {}, {}, QStringList{"x.bmp"} + numbered("x", 1, 3)},
        {"a page there, yes", 3, {"x_02.bmp"}, true, {"x_02.bmp"}, {}, numbered("x", 1, 3)},
        {"a page there, no", 3, {"x_02.bmp"}, false, {"x_02.bmp"}, {}, {"x_02.bmp"}},
        {"an older 7-page export, yes", 3, QStringList{"x.bmp"} + numbered("x", 1, 7), true, numbered("x", 1, 3),
         numbered("x", 4, 7), QStringList{"x.bmp"} + numbered("x", 1, 3)},
        {"an older 7-page export, no", 3, QStringList{"x.bmp"} + numbered("x", 1, 7), false, numbered("x", 1, 3),
         numbered("x", 4, 7), QStringList{"x.bmp"} + numbered("x", 1, 7)},
        {"an older export with a page missing", 3, numbered("x", 4, 5), true, {}, numbered("x", 4, 5),
         numbered("x", 1, 3)},
        {"one page over an older export", 1, QStringList{"x.bmp"} + numbered("x", 1, 2), true, {"x.bmp"},
         numbered("x", 1, 2), {"x.bmp"}},
        {"a lone numbered file is no export", 1, {"x_01.bmp"}, true, {}, {}, {"x.bmp", "x_01.bmp"}},
        {"other names stay", 3, {"x_1.bmp", "x_04.png", "y_04.bmp", "x_004.bmp"}, true, {}, {},
         QStringList{"x_004.bmp", "x_04.png", "x_1.bmp", "y_04.bmp"} + numbered("x", 1, 3)},
        {"a first page of every width up to thirty digits", 3, firstPages(3, 30), true, {}, {},
         firstPages(3, 30) + numbered("x", 1, 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).absolutePath();
        writeEarlierFiles(folder, c.before);
        const auto before = folderContents(folder);
        Recorder rec;
        rec.replace = c.yes;
        const QString target = QDir(folder).filePath(QStringLiteral("x.bmp"));
        auto preview = makePreview(c.pages, rec, target, QByteArray(), Small);
        const QStringList written = ReportExportFiles(target, ReportExportFormat::Bmp, c.pages);

        EXPECT_EQ(preview->runExport(preview->exports()[0]), c.yes);
        if (c.replaced.isEmpty() && c.removed.isEmpty()) {
            EXPECT_TRUE(rec.questions.isEmpty());
        } else {
            EXPECT_EQ(rec.questions, QStringList{ReportPreview::replaceQuestion(
                                         written, inFolder(folder, c.replaced), inFolder(folder, c.removed))});
        }
        const auto after = folderContents(folder);
        QStringList names;
        for (const auto &[name, bytes] : after)
            names << name;
        QStringList expected = c.after;
        expected.sort();
        EXPECT_EQ(names, expected);
        for (const auto &[name, bytes] : after) {
            const bool isNew = c.yes && written.contains(QDir(folder).filePath(name));
            if (isNew) {
                EXPECT_TRUE(bytes.startsWith("BM")) << name.toStdString();
            } else {
                EXPECT_EQ(bytes, before.at(name)) << name.toStdString();
            }
        }
        EXPECT_EQ(preview->StatusBar->currentMessage(),
                  c.yes ? ReportPreview::writtenText(written, inFolder(folder, c.removed)) : QString());
        EXPECT_TRUE(rec.messages.isEmpty());
    }
}

// The question lets events run: an export started meanwhile (to the same
// name) runs whole, and the first one still ends with exactly its pages,
// the older ones gone, and says so.
TEST(ReportPreviewExport, AnExportStartedDuringTheQuestion)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).absolutePath();
    for (const QString &name : numbered("x", 1, 7)) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    Recorder rec;
    const QString target = QDir(folder).filePath(QStringLiteral("x.bmp"));
    auto preview = makePreview(3, rec, target);
    int depth = 0;
    bool nested = false;
    preview->askReplace = [&](const QString &question) {
        rec.questions << question;
        if (depth++ == 0)
            nested = preview->exportTo(ReportExportFormat::Bmp, target);
        --depth;
        return true;
    };
    EXPECT_TRUE(preview->runExport(preview->exports()[0]));
    EXPECT_TRUE(nested);
    EXPECT_EQ(rec.questions.size(), 2);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), numbered("x", 1, 3));
    const QStringList written = ReportExportFiles(target, ReportExportFormat::Bmp, 3);
    EXPECT_EQ(preview->StatusBar->currentMessage(),
              ReportPreview::writtenText(written, inFolder(folder, numbered("x", 4, 7))));
    EXPECT_TRUE(rec.messages.isEmpty());
}

// A picture export that fails half-way through putting its pages in place
// (a step failed by the seam, as a full or failing disk would fail it; no
// permission stops root) leaves exactly the earlier set, byte for byte, and
// nothing of its own; its message names the page and the reason. Only when
// taking back fails as well do new pages stay, and then the message names
// exactly those files and where the earlier pages are kept.
TEST(ReportPreviewExport, APageThatCannotBePutInPlaceLeavesTheEarlierSet)
{
    using F = velortest::FileSetFaults::Fault;
    struct Case {
        const char *what;
        QStringList before; // each holding "old <name>"
        int pages;
        std::vector<F> faults;
        QStringList newFiles; // left holding new pages
        QStringList keptFor;  // pages whose earlier file is kept under another name
    } cases[] = {
        {"the third of four pages", QStringList{"x.bmp"} + numbered("x", 1, 3), 4,
         {{FileSetStep::Place, "x_03.bmp", EIO}}, {}, {}},
        {"the first page", numbered("x", 1, 3), 3, {{FileSetStep::Place, "x_01.bmp", ENOSPC}}, {}, {}},
        {"the last page, a new one", numbered("x", 1, 2), 3, {{FileSetStep::Place, "x_03.bmp", EDQUOT}}, {}, {}},
        {"an earlier page not moved aside", numbered("x", 1, 3), 3, {{FileSetStep::KeepAside, "x_02.bmp", EIO}},
         {}, {}},
        {"older pages beside the set stay too", numbered("x", 1, 7), 3, {{FileSetStep::Place, "x_02.bmp", EIO}},
         {}, {}},
        {"a new page that cannot be removed again", {"x_01.bmp", "x_03.bmp"}, 3,
         {{FileSetStep::Place, "x_03.bmp", EIO}, {FileSetStep::Remove, "x_02.bmp", EROFS}}, {"x_02.bmp"}, {}},
        {"an earlier page that cannot be put back", numbered("x", 1, 3), 3,
         {{FileSetStep::Place, "x_03.bmp", EIO}, {FileSetStep::TakeBack, "x_01.bmp", EROFS}}, {"x_01.bmp"},
         {"x_01.bmp"}},
    };
    // The cases in turn in Russian and in English.
    int lang = 1;
    for (const Case &c : cases) {
        lang = 1 - lang;
        SCOPED_TRACE(std::string(c.what) + (lang == 0 ? " ru" : " en"));
        LanguageGuard guard(lang);
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).absolutePath();
        writeEarlierFiles(folder, c.before);
        const auto before = folderContents(folder);
        Recorder rec;
        const QString target = QDir(folder).filePath(QStringLiteral("x.bmp"));
        auto preview = makePreview(c.pages, rec, target, shippedTexts(lang), Small);
        bool written = true;
        {
            velortest::FileSetFaults faults(c.faults);
            written = preview->runExport(preview->exports()[0]);
        }
        EXPECT_FALSE(written);

        // The folder: the earlier files as they were, except the pages
        // that could not be taken back, and the earlier pages kept
        // under names of their own.
        const auto after = folderContents(folder);
        QStringList kept;
        std::map<QString, QByteArray> rest;
        for (const auto &[name, bytes] : after) {
            if (c.newFiles.contains(name))
                EXPECT_TRUE(bytes.startsWith("BM")) << name.toStdString();
            else if (!before.count(name))
                kept << QDir(folder).filePath(name);
            else
                rest[name] = bytes;
        }
        std::map<QString, QByteArray> expectedRest = before;
        for (const QString &name : c.newFiles)
            expectedRest.erase(name);
        for (const QString &name : c.keptFor)
            expectedRest.erase(name);
        EXPECT_EQ(rest, expectedRest);
        ASSERT_EQ(kept.size(), c.keptFor.size()) << kept.join(QLatin1Char(' ')).toStdString();
        for (qsizetype i = 0; i < kept.size(); ++i) {
            QFile f(kept[i]);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "old " + c.keptFor[i].toUtf8());
        }

        // The message: the page whose step failed, the reason, and what
        // could not be taken back.
        ReportExportResult failed;
        failed.error = ReportExportError::Write;
        failed.errnoValue = c.faults.front().error;
        failed.fileName = QDir(folder).filePath(c.faults.front().fileName);
        failed.newFiles = inFolder(folder, c.newFiles);
        failed.keptFiles = kept;
        EXPECT_EQ(rec.messages, QStringList{preview->exportFailedText(failed, target)});
        const QString message = rec.messages.value(0);
        EXPECT_TRUE(message.startsWith(preview->texts().text(ReportTextId::ExportFailed)));
        EXPECT_TRUE(message.contains(FileErrorText(failed.errnoValue, lang)));
        for (const QString &file : failed.newFiles + failed.keptFiles)
            EXPECT_TRUE(message.contains(QFileInfo(file).fileName())) << file.toStdString();
        EXPECT_TRUE(preview->StatusBar->currentMessage().isEmpty());
        EXPECT_TRUE(rec.chosenFolders.isEmpty());
    }
}

// The question and the status text name the files short, in the interface
// language.
TEST(ReportPreviewExport, QuestionAndStatusNameTheFilesInTheUsersLanguage)
{
    const QStringList written = inFolder(QStringLiteral("/d"), numbered("x", 1, 3));
    const QStringList older = inFolder(QStringLiteral("/d"), numbered("x", 4, 7));
    struct Case {
        int lang;
        const char *question;
        const char *status;
    } cases[] = {
        {0,
         "Отчет будет записан в файлы:\nx_01.bmp ... x_03.bmp\n\n"
         "Эти файлы уже есть и будут заменены:\nx_01.bmp\nx_02.bmp\n\n"
         "Страницы прежнего отчета будут удалены:\nx_04.bmp ... x_07.bmp\n\nПродолжить?",
         "Записаны файлы: x_01.bmp ... x_03.bmp; удалены: x_04.bmp ... x_07.bmp"},
        {1,
         "The report will be written to the files:\nx_01.bmp ... x_03.bmp\n\n"
         "These files already exist and will be replaced:\nx_01.bmp\nx_02.bmp\n\n"
         "These pages of an earlier report will be deleted:\nx_04.bmp ... x_07.bmp\n\nContinue?",
         "Files written: x_01.bmp ... x_03.bmp; deleted: x_04.bmp ... x_07.bmp"},
    };
    for (const Case &c : cases) {
        LanguageGuard guard(c.lang);
        EXPECT_EQ(ReportPreview::replaceQuestion(written, written.mid(0, 2), older), QString::fromUtf8(c.question));
        EXPECT_EQ(ReportPreview::writtenText(written, older), QString::fromUtf8(c.status));
    }
    LanguageGuard english(1);
    EXPECT_EQ(ReportPreview::writtenText({QStringLiteral("/d/r.pdf")}, {}), QStringLiteral("File written: r.pdf"));
    EXPECT_EQ(ReportPreview::replaceQuestion({QStringLiteral("/d/r.bmp")}, {QStringLiteral("/d/r.bmp")}, {}),
              QStringLiteral("The report will be written to the file:\nr.bmp\n\n"
                             "This file already exists and will be replaced:\nr.bmp\n\nContinue?"));
}

// Qt's own save dialog asks about an existing document it names, but not
// about a picture name that several pages do not write: the one question
// about pictures is ours.
TEST(ReportPreviewExport, SaveDialogAsksAboutDocumentsOnly)
{
    for (const QString &name : {QStringLiteral("x.bmp"), QStringLiteral("x.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir dir;
        const QString target = QDir(dir.path()).absoluteFilePath(name);
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        auto preview = std::make_unique<ReportPreview>(pages(3), allExports(QStringLiteral("x")), ReportLanguage());
        QStringList ours;
        preview->askReplace = [&ours](const QString &q) {
            ours << q;
            return true;
        };
        preview->showMessage = [](const QString &m) { ADD_FAILURE() << m.toStdString(); };
        preview->exportFolder = dir.path();
        preview->show();

        // Qt's question, if any, is answered Yes and counted.
        int qtQuestions = 0;
        QTimer boxes;
        boxes.setInterval(20);
        QObject::connect(&boxes, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                ++qtQuestions;
                if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->accept();
            }
        });
        whenOpen<QFileDialog>([&](QFileDialog *dialog) {
            boxes.start();
            dialog->selectFile(target);
            static_cast<QDialog *>(dialog)->accept(); // as the Save button does
        });
        const bool picture = name.endsWith(QLatin1String(".bmp"));
        EXPECT_TRUE(preview->runExport(preview->exports()[picture ? 0 : 3]));
        boxes.stop();
        EXPECT_EQ(qtQuestions, picture ? 0 : 1);
        EXPECT_TRUE(ours.isEmpty()); // nothing the pictures write was there
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll() == "old", picture);
        if (picture) {
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                      (QStringList{"x.bmp", "x_01.bmp", "x_02.bmp", "x_03.bmp"}));
        }
    }
}

// A write that fails, by a PDF export or a print to a PDF file: its reason
// in the interface language, the old file byte for byte as it was, and no
// file where there was none. Root writes through permission bits, so that
// case needs a user; a file size limit (as a full disk would) fails for
// everyone.
TEST(ReportPreviewExport, FailureNamesTheReasonAndKeepsTheOldFile)
{
    const QByteArray russian = "Export.Failed=Не удалось записать отчет в файл\n"
                               "Print.Failed=Не удалось напечатать отчет\n";
    struct Case {
        const char *what;
        int expectedErrno;
        bool oldFile;
    } cases[] = {
        {"read-only folder", EACCES, true},
        {"file size limit", EFBIG, true},
        {"file size limit, a new name", EFBIG, false},
        {"path through a file", ENOTDIR, true},
    };
    QByteArray oldBytes("%PDF-1.4 old bytes");
    for (int i = 0; i < 20000; ++i)
        oldBytes += "old line\n"; // more than the limit lets through
    for (const bool print : {false, true}) {
        for (int lang : {0, 1}) {
            for (const Case &c : cases) {
                SCOPED_TRACE(std::string(c.what) + (lang == 0 ? " ru" : " en") + (print ? " print" : " export"));
                LanguageGuard guard(lang);
                QTemporaryDir dir;
                const QString folder = dir.filePath(QStringLiteral("out"));
                ASSERT_TRUE(QDir().mkpath(folder));
                QString target = folder + QStringLiteral("/r.pdf");
                if (c.oldFile) {
                    QFile old(target);
                    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                    old.write(oldBytes);
                }

                struct rlimit savedLimit {};
                bool limited = false;
                void (*savedSignal)(int) = SIG_DFL;
                if (c.expectedErrno == EACCES) {
                    if (::geteuid() == 0)
                        continue; // checked by an ordinary user only
                    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
                } else if (c.expectedErrno == EFBIG) {
                    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
                    savedSignal = std::signal(SIGXFSZ, SIG_IGN);
                    struct rlimit small = savedLimit;
                    small.rlim_cur = 512;
                    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
                    limited = true;
                } else {
                    target = target + QStringLiteral("/r.pdf"); // under the old file
                }

                Recorder rec;
                auto preview = makePreview(3, rec, target, lang == 0 ? russian : QByteArray());
                bool written = false;
                if (print) {
                    QPrinter printer(QPrinter::HighResolution);
                    printer.setOutputFormat(QPrinter::PdfFormat);
                    printer.setOutputFileName(target);
                    preview->askPrinter = [](QPrinter &) { return true; }; // as the dialog set it up
                    written = preview->printTo(printer);
                } else {
                    written = preview->runExport(preview->exports()[3]);
                }
                if (limited) {
                    ::setrlimit(RLIMIT_FSIZE, &savedLimit);
                    std::signal(SIGXFSZ, savedSignal);
                }
                QFile::setPermissions(folder,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

                EXPECT_FALSE(written);
                ASSERT_EQ(rec.messages.size(), 1);
                const ReportTextId lead = print ? ReportTextId::PrintFailed : ReportTextId::ExportFailed;
                EXPECT_EQ(rec.messages[0],
                          WithReason(preview->texts().text(lead) + QStringLiteral(":\n") +
                                         QDir::toNativeSeparators(target),
                                     FileErrorText(c.expectedErrno, lang)));
                EXPECT_EQ(preview->texts().text(lead) == ReportLanguage::englishText(lead), lang == 1);
                EXPECT_FALSE(FileErrorText(c.expectedErrno, lang).isEmpty());
                if (c.oldFile) {
                    QFile check(folder + QStringLiteral("/r.pdf"));
                    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
                    EXPECT_TRUE(check.readAll() == oldBytes);
                }
                EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                          c.oldFile ? QStringList{QStringLiteral("r.pdf")} : QStringList());
                EXPECT_TRUE(rec.chosenFolders.isEmpty());
                EXPECT_TRUE(preview->StatusBar->currentMessage().isEmpty());
            }
        }
    }
}

TEST(ReportPreviewExport, DialogsStartInTheExportFolderWithTheProposedName)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).absolutePath();
    auto preview = std::make_unique<ReportPreview>(pages(2), allExports(QStringLiteral("221214.0930")),
                                                   ReportLanguage());
    preview->exportFolder = folder;
    preview->show();

    // Qt's save dialog: the folder, and the visible name typed in.
    QString shownFolder;
    QStringList shownFiles;
    whenOpen<QFileDialog>([&](QFileDialog *dialog) {
        shownFolder = dialog->directory().absolutePath();
        shownFiles = dialog->selectedFiles();
        dialog->reject();
    });
    EXPECT_FALSE(preview->runExport(preview->exports()[3]));
    EXPECT_EQ(shownFolder, folder);
    EXPECT_EQ(shownFiles, QStringList{folder + QStringLiteral("/221214.0930.pdf")});

    // The print dialog proposes a print to a file in the same folder.
    QString printFile;
    whenOpen<QPrintDialog>([&](QPrintDialog *dialog) {
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
            printFile = edit->text();
        dialog->reject();
    });
    EXPECT_FALSE(preview->runPrint());
    EXPECT_EQ(printFile, folder + QStringLiteral("/221214.0930.pdf"));
}

namespace {

struct IconContrast {
    double strongest = 0; // of any pixel against the tool bar
    int readable = 0;     // pixels of at least 4.5:1
};

// The pixels of a tool button as the preview shows it, against the tool
// bar's own colour.
IconContrast measure(ReportPreview &preview, QToolButton *button, const QColor &bar)
{
    const QImage image = preview.grab(QRect(button->mapTo(&preview, QPoint(0, 0)), button->size())).toImage();
    IconContrast out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double c = velortest::ContrastRatio(QColor(image.pixel(x, y)), bar);
            out.strongest = std::max(out.strongest, c);
            out.readable += c >= 4.5 ? 1 : 0;
        }
    return out;
}

} // namespace

// The page-navigation icons in every skin and the plain look, measured from
// the drawn pixels: enabled at least 4.5:1 against the tool bar; disabled
// still seen (3:1) but plainly weaker. The status bar lies clear of the
// skin's extended border, which is drawn over the window's outermost pixels.
TEST(ReportPreviewLook, NavigationIconsAndStatusTextReadOnEverySkin)
{
    QStringList looks = BuiltInSkinNames();
    looks << QString(); // the plain look
    const QString dir = qEnvironmentVariable("VELOR_REPORT_SHOTS");
    for (const QString &look : looks) {
        SCOPED_TRACE(look.isEmpty() ? std::string("plain") : look.toStdString());
        SkinManager skins;
        if (!look.isEmpty()) {
            skins.SetSkinName(look);
            skins.SetActive(true);
        }
        Recorder rec;
        auto preview = makePreview(3, rec);
        QApplication::processEvents();
        const QColor bar = preview->palette().color(QPalette::Window);
        EXPECT_LT(preview->StatusBar->geometry().bottom(), preview->height() - SkinManager::ExtendedBorderWidth);
        EXPECT_GE(preview->StatusBar->height(), preview->StatusBar->fontMetrics().height());
        for (int page : {0, 2}) {
            preview->setCurrentPage(page);
            QApplication::processEvents();
            for (QToolButton *button :
                 {preview->FirstButton, preview->PriorButton, preview->NextButton, preview->LastButton}) {
                SCOPED_TRACE(button->toolTip().toStdString() + (button->isEnabled() ? " enabled" : " disabled"));
                const IconContrast c = measure(*preview, button, bar);
                if (button->isEnabled()) {
                    EXPECT_GE(c.strongest, 4.5);
                    EXPECT_GE(c.readable, 20); // a shape, not a stray pixel
                } else {
                    EXPECT_GE(c.strongest, 3.0);
                    EXPECT_EQ(c.readable, 0) << c.strongest;
                }
            }
            if (!dir.isEmpty() && page == 0)
                preview->grab(QRect(0, 0, preview->width(), 40))
                    .save(QDir(dir).filePath(QStringLiteral("preview-bar-%1.png")
                                                 .arg(look.isEmpty() ? QStringLiteral("plain") : look.section(' ', 0, 0))));
        }
    }
}

// The tool bar at every width the window can take (from its least, which an
// 800-pixel screen holds, up), in both languages, with a report of three
// digits' pages: the find box keeps room for a word or two, the zoom box
// shows every percentage whole and opens its list wide enough for the
// fits' names, and every control stays inside the window.
TEST(ReportPreviewLook, TheFindBoxKeepsItsRoomAtEveryWidth)
{
    const QString dir = qEnvironmentVariable("VELOR_REPORT_SHOTS");
    for (const int lang : {0, 1}) {
        SCOPED_TRACE(lang == 0 ? "Russian" : "English");
        const QByteArray texts = shippedTexts(lang);
        ASSERT_FALSE(texts.isEmpty());
        Recorder rec;
        auto preview = makePreview(120, rec, QString(), texts);
        EXPECT_LE(preview->minimumSizeHint().width(), 800);
        for (const int width : {preview->minimumSizeHint().width(), 800, 1024, 1366}) {
            SCOPED_TRACE(width);
            preview->resize(width, 600);
            QApplication::processEvents();
            ASSERT_EQ(preview->width(), width);
            preview->FindEdit->setText(QStringLiteral("Кирпич"));
            const QFontMetrics find(preview->FindEdit->font());
            EXPECT_GE(preview->FindEdit->width(), 120);
            EXPECT_GE(preview->FindEdit->width(), 2 * find.horizontalAdvance(QStringLiteral("Кирпич")));

            const QFontMetrics zoom(preview->ZoomBox->font());
            QStyleOptionComboBox option;
            option.initFrom(preview->ZoomBox);
            const QRect field = preview->ZoomBox->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                          QStyle::SC_ComboBoxEditField,
                                                                          preview->ZoomBox);
            for (int i = 0; i < preview->ZoomBox->count() - 2; ++i)
                EXPECT_LE(zoom.horizontalAdvance(preview->ZoomBox->itemText(i)), field.width())
                    << preview->ZoomBox->itemText(i).toStdString();

            const QWidget *bar = preview->PrintButton->parentWidget();
            for (const QWidget *control : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                EXPECT_GE(control->x(), 0);
                EXPECT_LE(control->geometry().right(), bar->width() - 1) << control->toolTip().toStdString();
            }
            if (!dir.isEmpty())
                preview->grab().save(QDir(dir).filePath(
                    QStringLiteral("preview-%1-%2.png").arg(lang == 0 ? "ru" : "en").arg(width)));
        }
        preview->FindEdit->clear();

        // The fits' names in the open list.
        preview->ZoomBox->showPopup();
        QAbstractItemView *list = preview->ZoomBox->view();
        ASSERT_TRUE(list->isVisible());
        const QFontMetrics items(list->font());
        for (int i = preview->ZoomBox->count() - 2; i < preview->ZoomBox->count(); ++i)
            EXPECT_LE(items.horizontalAdvance(preview->ZoomBox->itemText(i)),
                      list->visualRect(list->model()->index(i, 0)).width())
                << preview->ZoomBox->itemText(i).toStdString();
        preview->ZoomBox->hidePopup();
    }
}

// The find box's hint ("Find") reads as a hint in every skin and in the
// plain look: measured on the drawn pixels, its colour lies between the
// box's background and typed text (dimmer than typed text), and still
// stands out from the background by 4.5:1.
TEST(ReportPreviewLook, TheFindHintIsDimmerThanTypedTextButLegibleOnEverySkin)
{
    QStringList looks = BuiltInSkinNames();
    looks << QString(); // the plain look
    SkinManager skins;
    Recorder rec;
    auto preview = makePreview(1, rec, QString(), shippedTexts(0), Small);
    preview->Scroll->setFocus();
    const QRect inside = preview->FindEdit->rect().adjusted(3, 3, -3, -3);
    for (const QString &look : looks) {
        SCOPED_TRACE(look.isEmpty() ? std::string("plain") : look.toStdString());
        if (!look.isEmpty())
            skins.SetSkinName(look);
        skins.SetActive(!look.isEmpty());
        preview->FindEdit->clear();
        QApplication::processEvents(); // the new palette reaches the box
        ASSERT_FALSE(preview->FindEdit->hasFocus()); // no cursor among the letters
        ASSERT_EQ(preview->FindEdit->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
        const velortest::RenderedText hint =
            velortest::RenderedTextContrast(preview->FindEdit->grab().toImage(), inside);
        preview->FindEdit->setText(QStringLiteral("Кирпич"));
        const velortest::RenderedText typed =
            velortest::RenderedTextContrast(preview->FindEdit->grab().toImage(), inside);

        EXPECT_EQ(hint.background, typed.background);
        EXPECT_GE(hint.contrast, 4.5) << qPrintable(hint.text.name());
        EXPECT_LT(hint.contrast, typed.contrast) << qPrintable(hint.text.name()) << " "
                                                 << qPrintable(typed.text.name());
        // On the side of the background the text is on.
        const double background = velortest::RelativeLuminance(hint.background);
        EXPECT_GT((velortest::RelativeLuminance(hint.text) - background) *
                      (velortest::RelativeLuminance(typed.text) - background),
                  0.0);
    }
}
