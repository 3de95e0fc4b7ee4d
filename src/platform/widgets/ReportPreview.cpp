#include "platform/widgets/ReportPreview.h"

#include "platform/FileErrors.h"
#include "platform/Language.h"
#include "platform/widgets/ReportRenderer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The zooms the list offers, then the two fits.
constexpr double ZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};
constexpr int ZoomStepCount = static_cast<int>(std::size(ZoomSteps));

ReportTextId ExportTextId(ReportExportFormat format)
{
    switch (format) {
    case ReportExportFormat::Bmp:
        return ReportTextId::ExportBmp;
    case ReportExportFormat::Jpeg:
        return ReportTextId::ExportJpeg;
    case ReportExportFormat::Gif:
        return ReportTextId::ExportGif;
    case ReportExportFormat::Pdf:
        return ReportTextId::ExportPdf;
    case ReportExportFormat::Html:
        return ReportTextId::ExportHtml;
    case ReportExportFormat::Text:
        return ReportTextId::ExportText;
    }
    return ReportTextId::ExportPdf;
}

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

// ---- Page view ------------------------------------------------------------------

ReportPageView::ReportPageView(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    relayout();
}

void ReportPageView::setReport(const PreparedReport *report)
{
    report_ = report;
    highlightPage_ = -1;
    highlight_ = QRectF();
    relayout();
}

void ReportPageView::setZoom(double zoom)
{
    zoom_ = zoom;
    relayout();
}

void ReportPageView::relayout()
{
    tops_.clear();
    int y = Border;
    int width = 0;
    if (report_) {
        for (const PreparedPage &page : report_->pages) {
            tops_.push_back(y);
            y += static_cast<int>(std::ceil(std::max(0, page.height) * zoom_)) + Border;
            width = std::max(width, static_cast<int>(std::ceil(std::max(0, page.width) * zoom_)));
        }
    }
    size_ = QSize(width + 2 * Border, std::max(y, 2 * Border));
    updateGeometry();
    resize(size_);
    update();
}

QRect ReportPageView::pageRect(int page) const
{
    if (!report_ || page < 0 || page >= static_cast<int>(tops_.size()))
        return {};
    const PreparedPage &p = report_->pages[static_cast<std::size_t>(page)];
    return {Border, tops_[static_cast<std::size_t>(page)], static_cast<int>(std::ceil(std::max(0, p.width) * zoom_)),
            static_cast<int>(std::ceil(std::max(0, p.height) * zoom_))};
}

int ReportPageView::pageAt(int y) const
{
    if (tops_.empty())
        return -1;
    const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
    return after == tops_.begin() ? 0 : static_cast<int>(after - tops_.begin()) - 1;
}

void ReportPageView::setHighlight(int page, const QRectF &rect)
{
    highlightPage_ = rect.isEmpty() ? -1 : page;
    highlight_ = rect.isEmpty() ? QRectF() : rect;
    update();
}

QRect ReportPageView::toWidget(int page, const QRectF &rect) const
{
    const QRect sheet = pageRect(page);
    return QRectF(sheet.left() + rect.left() * zoom_, sheet.top() + rect.top() * zoom_, rect.width() * zoom_,
                  rect.height() * zoom_)
        .toAlignedRect();
}

QSize ReportPageView::sizeHint() const
{
    return size_;
}

void ReportPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(128, 128, 128));
    if (!report_)
        return;
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (int i = 0; i < static_cast<int>(tops_.size()); ++i) {
        const QRect sheet = pageRect(i);
        if (!sheet.adjusted(0, 0, 3, 3).intersects(event->rect()))
            continue;
        painter.fillRect(sheet.translated(3, 3), QColor(64, 64, 64));
        painter.fillRect(sheet, Qt::white);
        painter.save();
        painter.setClipRect(sheet.intersected(event->rect()));
        painter.translate(sheet.topLeft());
        painter.scale(zoom_, zoom_);
        PaintReportPage(painter, report_->pages[static_cast<std::size_t>(i)]);
        painter.restore();
    }
    if (highlightPage_ >= 0 && !highlight_.isEmpty()) {
        const QRect mark = toWidget(highlightPage_, highlight_);
        painter.fillRect(mark, QColor(255, 200, 0, 90));
        painter.setPen(QPen(QColor(220, 120, 0), 2));
        painter.drawRect(mark);
    }
}

// ---- Preview ----------------------------------------------------------------------

ReportPreview::ReportPreview(PreparedReport report, std::vector<ReportExportFilter> exports, ReportLanguage texts,
                             QWidget *owner)
    : QDialog(owner), report_(std::move(report)), exports_(std::move(exports)), texts_(std::move(texts))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(texts_.text(ReportTextId::PreviewCaption));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    resize(900, 700);

    askExportFileName = [this](const ReportExportFilter &filter, const QString &caption, const QString &nameFilter) {
        QFileDialog dialog(this, caption);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(nameFilter);
        dialog.setDefaultSuffix(ReportExportExtension(filter.format));
        if (!exportFolder.isEmpty())
            dialog.setDirectory(exportFolder);
        dialog.selectFile(filter.fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    askPrinter = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setMinMax(1, std::max(1, pageCount()));
        // A print to a file is proposed in the exports' folder.
        if (!exportFolder.isEmpty() && printer.outputFileName().isEmpty()) {
            if (auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename")))
                file->setText(QDir(exportFolder).filePath(printer.docName() + QStringLiteral(".pdf")));
        }
        return dialog.exec() == QDialog::Accepted;
    };
    askReplace = [this](const QString &question) {
        QMessageBox box(QMessageBox::Question, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        box.setTextFormat(Qt::PlainText);
        return box.exec() == QMessageBox::Yes;
    };
    showMessage = [this](const QString &text) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };

    buildControls();
    showPage();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    outer->addWidget(bar);

    auto button = [&](ReportTextId id, QStyle::StandardPixmap icon, bool withText) {
        auto *b = new QToolButton(bar);
        b->setText(texts_.text(id));
        b->setToolTip(texts_.text(id));
        b->setAutoRaise(true);
        if (icon != QStyle::SP_CustomBase)
            b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(withText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        if (b->icon().isNull())
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->addWidget(b);
        return b;
    };
    auto separator = [&] { row->addSpacing(12); };

    PrintButton = button(ReportTextId::Print, QStyle::SP_CustomBase, true);
    PrintButton->setObjectName(QStringLiteral("PrintButton"));
    connect(PrintButton, &QToolButton::clicked, this, [this] { runPrint(); });

    ExportButton = button(ReportTextId::Export, QStyle::SP_DialogSaveButton, true);
    ExportButton->setObjectName(QStringLiteral("ExportButton"));
    ExportMenu = new QMenu(ExportButton);
    for (const ReportExportFilter &filter : exports_) {
        QAction *item = ExportMenu->addAction(exportCaption(filter.format) + QStringLiteral("..."));
        connect(item, &QAction::triggered, this, [this, filter] { runExport(filter); });
    }
    ExportButton->setMenu(ExportMenu);
    ExportButton->setPopupMode(QToolButton::InstantPopup);
    ExportButton->setEnabled(!exports_.empty());
    separator();

    ZoomOutButton = button(ReportTextId::ZoomOut, QStyle::SP_CustomBase, false);
    ZoomOutButton->setText(QStringLiteral("\u2212"));
    connect(ZoomOutButton, &QToolButton::clicked, this, &ReportPreview::zoomOut);
    ZoomBox = new QComboBox(bar);
    for (double z : ZoomSteps)
        ZoomBox->addItem(QStringLiteral("%1%").arg(qRound(z * 100)));
    ZoomBox->addItem(texts_.text(ReportTextId::PageWidth));
    ZoomBox->addItem(texts_.text(ReportTextId::WholePage));
    row->addWidget(ZoomBox);
    connect(ZoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    ZoomInButton = button(ReportTextId::ZoomIn, QStyle::SP_CustomBase, false);
    ZoomInButton->setText(QStringLiteral("+"));
    connect(ZoomInButton, &QToolButton::clicked, this, &ReportPreview::zoomIn);
    separator();

    FindEdit = new QLineEdit(bar);
    FindEdit->setPlaceholderText(texts_.text(ReportTextId::FindText));
    FindEdit->setToolTip(texts_.text(ReportTextId::FindText));
    FindEdit->setMaximumWidth(180);
    row->addWidget(FindEdit);
    connect(FindEdit, &QLineEdit::returnPressed, this, &ReportPreview::findClicked);
    FindButton = button(ReportTextId::FindNext, QStyle::SP_CustomBase, true);
    connect(FindButton, &QToolButton::clicked, this, &ReportPreview::findClicked);
    separator();

    FirstButton = button(ReportTextId::FirstPage, QStyle::SP_MediaSkipBackward, false);
    connect(FirstButton, &QToolButton::clicked, this, [this] { setCurrentPage(0); });
    PriorButton = button(ReportTextId::PriorPage, QStyle::SP_MediaSeekBackward, false);
    connect(PriorButton, &QToolButton::clicked, this, [this] { setCurrentPage(page_ - 1); });
    auto *pageLabel = new QLabel(texts_.text(ReportTextId::PageLabel), bar);
    pageLabel->setTextFormat(Qt::PlainText);
    row->addWidget(pageLabel);
    PageBox = new QSpinBox(bar);
    PageBox->setRange(1, std::max(1, pageCount()));
    PageBox->setKeyboardTracking(false);
    row->addWidget(PageBox);
    connect(PageBox, &QSpinBox::valueChanged, this, [this](int value) { setCurrentPage(value - 1); });
    PageCountLabel = new QLabel(bar);
    PageCountLabel->setTextFormat(Qt::PlainText);
    PageCountLabel->setText(texts_.text(ReportTextId::OfLabel) + QLatin1Char(' ') + QString::number(pageCount()));
    row->addWidget(PageCountLabel);
    NextButton = button(ReportTextId::NextPage, QStyle::SP_MediaSeekForward, false);
    connect(NextButton, &QToolButton::clicked, this, [this] { setCurrentPage(page_ + 1); });
    LastButton = button(ReportTextId::LastPage, QStyle::SP_MediaSkipForward, false);
    connect(LastButton, &QToolButton::clicked, this, [this] { setCurrentPage(pageCount() - 1); });
    row->addStretch(1);

    Scroll = new QScrollArea(this);
    Scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Scroll->setBackgroundRole(QPalette::Dark);
    Scroll->setWidgetResizable(false);
    Scroll->setFocusPolicy(Qt::StrongFocus);
    PageView = new ReportPageView;
    PageView->setReport(&report_);
    Scroll->setWidget(PageView);
    outer->addWidget(Scroll, 1);
    Scroll->installEventFilter(this);
    connect(Scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportPreview::scrolled);
    connect(Scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ReportPreview::scrolled);
    Scroll->setFocus();
    updateZoomBox();
}

void ReportPreview::updateControls()
{
    const bool any = pageCount() > 0;
    {
        const QSignalBlocker block(PageBox);
        PageBox->setValue(page_ + 1);
    }
    FirstButton->setEnabled(any && page_ > 0);
    PriorButton->setEnabled(any && page_ > 0);
    NextButton->setEnabled(any && page_ < pageCount() - 1);
    LastButton->setEnabled(any && page_ < pageCount() - 1);
    PrintButton->setEnabled(any);
    ExportButton->setEnabled(any && !exports_.empty());
}

// The current page shown at the top of the window.
void ReportPreview::showPage()
{
    updateControls();
    if (pageCount() == 0)
        return;
    scrolling_ = true;
    Scroll->verticalScrollBar()->setValue(PageView->pageRect(page_).top() - ReportPageView::Border);
    scrolling_ = false;
}

// The user scrolled: the current page is the one in the middle of the
// window (the first and the last at the ends).
void ReportPreview::scrolled()
{
    if (scrolling_ || pageCount() == 0)
        return;
    const QScrollBar *bar = Scroll->verticalScrollBar();
    int page = PageView->pageAt(bar->value() + Scroll->viewport()->height() / 2);
    if (bar->maximum() > 0 && bar->value() >= bar->maximum())
        page = pageCount() - 1;
    else if (bar->value() <= bar->minimum())
        page = 0;
    page = std::clamp(page, 0, pageCount() - 1);
    if (page != page_) {
        page_ = page;
        updateControls();
    }
}

void ReportPreview::scrollPage(int direction)
{
    QScrollBar *bar = Scroll->verticalScrollBar();
    const int view = Scroll->viewport()->height();
    // The distance from one page's top to the next one's.
    const int pitch = pageCount() > 0 ? PageView->pageRect(0).height() + ReportPageView::Border : view;
    const int step = pitch <= view ? pitch : std::max(1, view - bar->singleStep());
    bar->setValue(bar->value() + direction * step);
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Scroll && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp) {
            scrollPage(key->key() == Qt::Key_PageDown ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// PgUp/PgDn that no control took (the find box, the buttons) scroll the pages.
void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp) {
        scrollPage(event->key() == Qt::Key_PageDown ? 1 : -1);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ReportPreview::setCurrentPage(int index)
{
    page_ = std::clamp(index, 0, std::max(0, pageCount() - 1));
    showPage();
}

double ReportPreview::zoom() const
{
    return PageView->zoom();
}

void ReportPreview::setZoom(double zoom)
{
    if (!(zoom > 0))
        zoom = 1.0;
    // The same place of the current page stays at the top of the window.
    QScrollBar *bar = Scroll->verticalScrollBar();
    const QRect before = PageView->pageRect(page_);
    const double into = before.height() > 0
                            ? std::clamp(static_cast<double>(bar->value() - before.top()) / before.height(), -1.0, 1.0)
                            : 0.0;
    PageView->setZoom(std::clamp(zoom, MinZoom, MaxZoom));
    updateZoomBox();
    const QRect after = PageView->pageRect(page_);
    scrolling_ = true;
    bar->setValue(after.top() + static_cast<int>(std::lround(into * after.height())));
    scrolling_ = false;
}

void ReportPreview::zoomIn()
{
    for (double z : ZoomSteps)
        if (z > zoom() + 1e-9)
            return setZoom(z);
    setZoom(MaxZoom);
}

void ReportPreview::zoomOut()
{
    for (int i = ZoomStepCount - 1; i >= 0; --i)
        if (ZoomSteps[i] < zoom() - 1e-9)
            return setZoom(ZoomSteps[i]);
    setZoom(MinZoom);
}

// The widest page fills the window's width beside the vertical scroll bar.
void ReportPreview::fitPageWidth()
{
    if (pageCount() == 0)
        return;
    int widest = 0;
    for (const PreparedPage &page : report_.pages)
        widest = std::max(widest, page.width);
    // The page is rounded up to whole pixels: a pixel of slack.
    const int room = Scroll->maximumViewportSize().width() - Scroll->verticalScrollBar()->sizeHint().width() -
                     2 * ReportPageView::Border - 1;
    if (widest > 0 && room > 0)
        setZoom(static_cast<double>(room) / widest);
}

// A whole page fits the window: no horizontal scroll bar, and a vertical
// one only when there are other pages to scroll to. The current page is
// shown from its top.
void ReportPreview::fitWholePage()
{
    if (pageCount() == 0)
        return;
    int widest = 0;
    int highest = 0;
    for (const PreparedPage &page : report_.pages) {
        widest = std::max(widest, page.width);
        highest = std::max(highest, page.height);
    }
    const QSize room = Scroll->maximumViewportSize();
    const int bar = pageCount() > 1 ? Scroll->verticalScrollBar()->sizeHint().width() : 0;
    // The page is rounded up to whole pixels: a pixel of slack on each side.
    const int w = room.width() - bar - 2 * ReportPageView::Border - 1;
    const int h = room.height() - 2 * ReportPageView::Border - 1;
    if (widest > 0 && highest > 0 && w > 0 && h > 0)
        setZoom(std::min(static_cast<double>(w) / widest, static_cast<double>(h) / highest));
    showPage();
}

void ReportPreview::zoomChosen(int index)
{
    if (index >= 0 && index < ZoomStepCount)
        setZoom(ZoomSteps[index]);
    else if (index == ZoomStepCount)
        fitPageWidth();
    else if (index == ZoomStepCount + 1)
        fitWholePage();
}

void ReportPreview::updateZoomBox()
{
    const QSignalBlocker block(ZoomBox);
    const QString shown = QStringLiteral("%1%").arg(qRound(zoom() * 100));
    const int at = ZoomBox->findText(shown);
    if (at >= 0 && at < ZoomStepCount) {
        ZoomBox->setCurrentIndex(at);
    } else {
        // A fitted zoom shows its percentage without becoming an item.
        ZoomBox->setPlaceholderText(shown);
        ZoomBox->setCurrentIndex(-1);
    }
}

bool ReportPreview::findNext(const QString &what)
{
    if (what.isEmpty() || pageCount() == 0)
        return false;
    if (what.compare(foundWhat_, Qt::CaseInsensitive) != 0) {
        foundWhat_ = what;
        foundPage_ = -1;
        foundText_ = -1;
    }
    // Start after the last find when it is on the page shown, else at the
    // top of that page.
    int startPage = page_;
    int startText = foundPage_ == page_ ? foundText_ + 1 : 0;
    const int pages = pageCount();
    for (int step = 0; step <= pages; ++step) {
        const int p = (startPage + step) % pages;
        const auto &texts = report_.pages[static_cast<std::size_t>(p)].texts;
        for (int i = step == 0 ? startText : 0; i < static_cast<int>(texts.size()); ++i) {
            if (texts[static_cast<std::size_t>(i)].text.contains(what, Qt::CaseInsensitive)) {
                foundPage_ = p;
                foundText_ = i;
                page_ = p;
                const QRectF rect = texts[static_cast<std::size_t>(i)].rect;
                PageView->setHighlight(p, rect);
                showPage();
                const QPoint centre = PageView->toWidget(p, rect).center();
                scrolling_ = true;
                Scroll->ensureVisible(centre.x(), centre.y());
                scrolling_ = false;
                return true;
            }
        }
    }
    foundPage_ = -1;
    foundText_ = -1;
    PageView->setHighlight(-1, QRectF());
    return false;
}

void ReportPreview::findClicked()
{
    const QString what = FindEdit->text();
    if (!what.isEmpty() && !findNext(what))
        fail(texts_.text(ReportTextId::TextNotFound));
}

QString ReportPreview::exportCaption(ReportExportFormat format) const
{
    return texts_.text(ExportTextId(format));
}

bool ReportPreview::runExport(const ReportExportFilter &filter)
{
    const QString ext = ReportExportExtension(filter.format);
    const QString nameFilter = exportCaption(filter.format) + QStringLiteral(" (*.") + ext + QLatin1Char(')');
    const QString file = askExportFileName ? askExportFileName(filter, exportCaption(filter.format), nameFilter)
                                           : QString();
    if (file.isEmpty())
        return false;
    return exportTo(filter.format, file);
}

QString ReportPreview::replaceQuestion(const QStringList &files)
{
    // Our own texts: the language resource has none for this question.
    static const char *const Lead[] = {"Эти файлы уже есть:", "These files already exist:"};
    static const char *const Ask[] = {"Заменить их страницами отчета?", "Replace them with the pages of the report?"};
    const int lang = LangIndex.load() == 0 ? 0 : 1;
    constexpr int Shown = 10;
    QStringList names;
    for (const QString &file : files.mid(0, Shown))
        names << QFileInfo(file).fileName();
    if (files.size() > Shown)
        names << QStringLiteral("...");
    return QString::fromUtf8(Lead[lang]) + QLatin1Char('\n') + names.join(QLatin1Char('\n')) + QLatin1Char('\n') +
           QString::fromUtf8(Ask[lang]);
}

bool ReportPreview::exportTo(ReportExportFormat format, const QString &fileName)
{
    // The save dialog asked about the file the user named; numbered pages
    // that are there already are asked about here.
    QStringList existing;
    for (const QString &file : ReportExportFiles(fileName, format, pageCount()))
        if (file != fileName && QFileInfo::exists(file))
            existing << file;
    if (!existing.isEmpty() && !(askReplace && askReplace(replaceQuestion(existing))))
        return false;

    ReportExportResult result;
    {
        BusyCursor busy;
        result = ExportReport(report_, format, fileName);
    }
    if (result.ok()) {
        exportFolder = QFileInfo(fileName).absolutePath();
        if (exportFolderChosen)
            exportFolderChosen(exportFolder);
        return true;
    }
    fail(WithReason(texts_.text(ReportTextId::ExportFailed) + QStringLiteral(":\n") +
                        QDir::toNativeSeparators(result.fileName.isEmpty() ? fileName : result.fileName),
                    FileErrorText(result.errnoValue)));
    return false;
}

bool ReportPreview::runPrint()
{
    if (pageCount() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    // The job's name (and the file name a print to file proposes): the
    // name the exports propose, else the report's first text.
    QString docName;
    for (const ReportExportFilter &filter : exports_)
        if (docName.isEmpty())
            docName = QFileInfo(filter.fileName).completeBaseName();
    for (const PreparedText &t : report_.pages.front().texts)
        if (docName.isEmpty())
            docName = t.text.simplified();
    printer.setDocName(docName.isEmpty() ? windowTitle() : docName);
    printer.setFromTo(1, pageCount());
    if (!askPrinter || !askPrinter(printer))
        return false;
    return printTo(printer);
}

bool ReportPreview::printTo(QPrinter &printer)
{
    int from = 0;
    int to = pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() - 1 : to);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = page_;
    }
    if (from > to)
        return false;
    // Copies the printer cannot make itself are pages of the job.
    PreparedReport job;
    const int copies = printer.supportsMultipleCopies() ? 1 : std::clamp(printer.copyCount(), 1, 999);
    const bool collate = printer.collateCopies();
    for (int outer = 0; outer < (collate ? copies : 1); ++outer)
        for (int i = from; i <= to; ++i)
            for (int inner = 0; inner < (collate ? 1 : copies); ++inner)
                job.pages.push_back(report_.pages[static_cast<std::size_t>(i)]);
    bool ok = false;
    {
        BusyCursor busy;
        ok = PrintReportPages(printer, job, 0, static_cast<int>(job.pages.size()) - 1) &&
             printer.printerState() != QPrinter::Error;
    }
    if (!ok)
        fail(texts_.text(ReportTextId::PrintFailed));
    return ok;
}

void ReportPreview::fail(const QString &text)
{
    if (showMessage)
        showMessage(text);
}

} // namespace platform
