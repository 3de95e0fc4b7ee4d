#include "platform/widgets/ReportPreview.h"

#include "platform/widgets/ReportRenderer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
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
}

void ReportPageView::setPage(const PreparedPage *page)
{
    page_ = page;
    highlight_ = QRectF();
    updateGeometry();
    resize(sizeHint());
    update();
}

void ReportPageView::setZoom(double zoom)
{
    zoom_ = zoom;
    updateGeometry();
    resize(sizeHint());
    update();
}

void ReportPageView::setHighlight(const QRectF &rect)
{
    highlight_ = rect;
    update();
}

QRect ReportPageView::toWidget(const QRectF &rect) const
{
    return QRectF(Border + rect.left() * zoom_, Border + rect.top() * zoom_, rect.width() * zoom_,
                  rect.height() * zoom_)
        .toAlignedRect();
}

QSize ReportPageView::sizeHint() const
{
    if (!page_)
        return {2 * Border, 2 * Border};
    return {static_cast<int>(std::ceil(page_->width * zoom_)) + 2 * Border,
            static_cast<int>(std::ceil(page_->height * zoom_)) + 2 * Border};
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    if (!page_)
        return;
    const QRectF sheet(Border, Border, page_->width * zoom_, page_->height * zoom_);
    painter.fillRect(sheet.translated(3, 3), QColor(64, 64, 64));
    painter.fillRect(sheet, Qt::white);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.save();
    painter.setClipRect(sheet);
    painter.translate(Border, Border);
    painter.scale(zoom_, zoom_);
    PaintReportPage(painter, *page_);
    painter.restore();
    if (!highlight_.isEmpty()) {
        QColor mark(255, 200, 0, 90);
        painter.fillRect(toWidget(highlight_), mark);
        painter.setPen(QPen(QColor(220, 120, 0), 2));
        painter.drawRect(toWidget(highlight_));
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
        return dialog.exec() == QDialog::Accepted;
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
    PageView = new ReportPageView;
    Scroll->setWidget(PageView);
    outer->addWidget(Scroll, 1);
    updateZoomBox();
}

void ReportPreview::showPage()
{
    const bool any = pageCount() > 0;
    PageView->setPage(any ? &report_.pages[static_cast<std::size_t>(page_)] : nullptr);
    if (foundPage_ == page_ && foundText_ >= 0 && any)
        PageView->setHighlight(report_.pages[static_cast<std::size_t>(page_)]
                                   .texts[static_cast<std::size_t>(foundText_)]
                                   .rect);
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

void ReportPreview::setCurrentPage(int index)
{
    const int wanted = std::clamp(index, 0, std::max(0, pageCount() - 1));
    const bool moved = wanted != page_;
    page_ = wanted;
    showPage();
    if (moved)
        Scroll->verticalScrollBar()->setValue(0);
}

double ReportPreview::zoom() const
{
    return PageView->zoom();
}

void ReportPreview::setZoom(double zoom)
{
    if (!(zoom > 0))
        zoom = 1.0;
    PageView->setZoom(std::clamp(zoom, MinZoom, MaxZoom));
    updateZoomBox();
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

void ReportPreview::fitPageWidth()
{
    if (pageCount() == 0)
        return;
    const PreparedPage &page = report_.pages[static_cast<std::size_t>(page_)];
    const int room = Scroll->viewport()->width() - Scroll->verticalScrollBar()->sizeHint().width() -
                     2 * ReportPageView::Border;
    if (page.width > 0 && room > 0)
        setZoom(static_cast<double>(room) / page.width);
}

void ReportPreview::fitWholePage()
{
    if (pageCount() == 0)
        return;
    const PreparedPage &page = report_.pages[static_cast<std::size_t>(page_)];
    const int w = Scroll->viewport()->width() - 2 * ReportPageView::Border;
    const int h = Scroll->viewport()->height() - 2 * ReportPageView::Border;
    if (page.width > 0 && page.height > 0 && w > 0 && h > 0)
        setZoom(std::min(static_cast<double>(w) / page.width, static_cast<double>(h) / page.height));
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
                showPage();
                Scroll->ensureVisible(PageView->toWidget(texts[static_cast<std::size_t>(i)].rect).center().x(),
                                      PageView->toWidget(texts[static_cast<std::size_t>(i)].rect).center().y());
                return true;
            }
        }
    }
    foundPage_ = -1;
    foundText_ = -1;
    PageView->setHighlight(QRectF());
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

bool ReportPreview::exportTo(ReportExportFormat format, const QString &fileName)
{
    ReportExportError error = ReportExportError::None;
    {
        BusyCursor busy;
        error = ExportReport(report_, format, fileName);
    }
    if (error == ReportExportError::None)
        return true;
    QString text = texts_.text(ReportTextId::ExportFailed) + QStringLiteral(":\n") + QDir::toNativeSeparators(fileName);
    if (error == ReportExportError::TooLong)
        text += QStringLiteral("\n") + texts_.text(ReportTextId::ReportTooLong);
    fail(text);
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
