/*
 * Shows prepared report pages in a dialog: ReportPageView stacks every page vertically at one zoom
 * on a grey ground and marks a found text, and ReportPreview puts it in a scroll area under a tool
 * bar for printing, exporting, zooming, finding and moving between pages. The current page index
 * page_ and the scroll bar follow each other both ways: showPage scrolls to page_, scrolled
 * derives page_ from the scroll position, and the scrolling_ flag keeps scrolls the code makes
 * from feeding back. File names, the printer, replace questions and messages all go through
 * callbacks the constructor sets and a caller may replace, so exportTo and printTo can also run
 * without dialogs. An export writes its new files before removing older picture pages.
 */
#include "platform/widgets/ReportPreview.h"

#include "platform/FileErrors.h"
#include "platform/Language.h"
#include "platform/widgets/ReportRenderer.h"
#include "platform/widgets/ScreenRoom.h"
#include "platform/widgets/SkinManager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The zooms the list offers, then the two fits.
constexpr double ZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};
// The count of fixed zooms: the combo box items at this index and the next are the two fits, and
// zoomChosen and updateZoomBox depend on that order.
constexpr int ZoomStepCount = static_cast<int>(std::size(ZoomSteps));
// The find box's least width: in characters of its font, and in pixels.
constexpr int FindBoxChars = 16;
constexpr int FindBoxLeast = 120;

// Maps an export format to the text that names it in the menu and the save dialog; an enum value
// outside the listed cases falls back to the PDF text.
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

// The page-navigation icons, drawn in the colour of their button's text on
// the tool bar, whatever the skin: a standard icon of the desktop style is
// drawn in its own dark colours and all but disappears on a dark skin.
enum class NavigationGlyph { First, Prior, Next, Last };

// The colour of a navigation icon on a tool bar of this palette: the
// button text colour (the window text colour should that read better);
// disabled, a colour between it and the bar's that still stands out from
// the bar (3:1, as the parts of a control need) but is plainly weaker.
QColor NavigationColour(const QPalette &palette, bool disabled)
{
    // Contrasts are measured against the active window colour, taken as the tool bar's background.
    const QColor background = palette.color(QPalette::Active, QPalette::Window);
    QColor text = palette.color(QPalette::Active, QPalette::ButtonText);
    const QColor windowText = palette.color(QPalette::Active, QPalette::WindowText);
    // Whichever of button text and window text stands out more from the bar is used.
    if (ContrastRatio(windowText, background) > ContrastRatio(text, background))
        text = windowText;
    if (!disabled)
        return text;
    constexpr double DisabledContrast = 3.0;
    // A colour already at or below 3:1 cannot be weakened without falling under it, so the
    // disabled icon keeps it unchanged.
    if (ContrastRatio(text, background) <= DisabledContrast)
        return text;
    double lo = 0.0; // keeps the contrast
    double hi = 1.0; // the background itself
    // Bisects the share of background in the mix for 20 rounds: a mix that still reaches 3.1:1 (a
    // tenth above the target as margin) moves lo up to mid, any other moves hi down to mid, so lo
    // ends as the strongest fading found to keep the contrast.
    for (int i = 0; i < 20; ++i) {
        const double mid = (lo + hi) / 2;
        (ContrastRatio(MixColours(text, background, mid), background) >= DisabledContrast + 0.1 ? lo : hi) = mid;
    }
    // lo rather than mid, so the colour returned is one the loop tested and found to keep 3.1:1;
    // if no fading kept it, lo is still 0 and the full colour is used.
    return MixColours(text, background, lo);
}

// Draws the navigation glyph anew at each paint, at any size and mode, so the icon takes the
// current palette of its button instead of being a fixed picture.
class NavigationIconEngine : public QIconEngine {
public:
    NavigationIconEngine(NavigationGlyph glyph, QWidget *button) : glyph_(glyph), button_(button) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // button_ is a QPointer, so after the button is destroyed it reads null and the
        // application palette is used.
        const QPalette palette = button_ ? button_->palette() : QGuiApplication::palette();
        const QColor colour = NavigationColour(palette, mode == QIcon::Disabled);
        // An arrow head, with a bar before it for the first and the last
        // page, in a square of the icon's size less a margin of an eighth.
        const double side = std::min(rect.width(), rect.height());
        // For a 16-pixel icon: side 16, margin 2, and a 12 by 12 glyph box centred in rect.
        const double m = side / 8.0;
        const QRectF box(rect.x() + (rect.width() - side) / 2 + m, rect.y() + (rect.height() - side) / 2 + m,
                         side - 2 * m, side - 2 * m);
        const bool left = glyph_ == NavigationGlyph::First || glyph_ == NavigationGlyph::Prior;
        const bool bar = glyph_ == NavigationGlyph::First || glyph_ == NavigationGlyph::Last;
        // The bar is a sixth of the box and at least 2 pixels, the gap a twelfth and at least 1:
        // in a 12-pixel box, bar 2 and gap 1 leave 9 pixels for the arrow.
        const double barWidth = bar ? std::max(2.0, box.width() / 6.0) : 0.0;
        const double gap = bar ? std::max(1.0, box.width() / 12.0) : 0.0;
        QRectF arrow = box;
        QRectF stop;
        if (bar) {
            stop = left ? QRectF(box.left(), box.top(), barWidth, box.height())
                        : QRectF(box.right() - barWidth, box.top(), barWidth, box.height());
            arrow = left ? box.adjusted(barWidth + gap, 0, 0, 0) : box.adjusted(0, 0, -barWidth - gap, 0);
        }
        // An arrow head no wider than tall is read as one.
        const double w = std::min(arrow.width(), arrow.height() * 0.8);
        // The narrowed head stays against the side it points to, next to the bar where there is
        // one: in a 12 by 12 box a Prior head is min(12, 9.6) = 9.6 wide, a First head min(9, 9.6)
        // = 9.
        arrow = QRectF(left ? arrow.left() : arrow.right() - w, arrow.top(), w, arrow.height());
        QPainterPath path;
        if (left) {
            path.moveTo(arrow.right(), arrow.top());
            path.lineTo(arrow.left(), arrow.center().y());
            path.lineTo(arrow.right(), arrow.bottom());
        } else {
            path.moveTo(arrow.left(), arrow.top());
            path.lineTo(arrow.right(), arrow.center().y());
            path.lineTo(arrow.left(), arrow.bottom());
        }
        // The head and the bar are one path, filled once in the chosen colour with no outline.
        path.closeSubpath();
        if (bar)
            path.addRect(stop);
        // Saved and restored so the caller's painter leaves with its own hints, pen and brush.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        painter->drawPath(path);
        painter->restore();
    }

    // Paints into a transparent pixmap of the asked size, so QIcon can cache and show it like any
    // other icon.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap out(size);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return out;
    }

    // The clone keeps the same button, so a copied icon still follows that button's palette.
    QIconEngine *clone() const override { return new NavigationIconEngine(glyph_, button_); }

private:
    NavigationGlyph glyph_;
    QPointer<QWidget> button_;
};

// Shows the wait cursor for as long as it lives; the destructor restores the cursor on every way
// out of the scope, and copying is forbidden because each copy would restore it once more.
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
    // Without a report, relayout gives the view just its two borders.
    relayout();
}

void ReportPageView::setReport(const PreparedReport *report)
{
    // The view keeps only the pointer; the preview passes its own member report_, which lives as
    // long as the dialog.
    report_ = report;
    // A new report drops any find highlight, whose page and rectangle belonged to the old report.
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
    // tops_ holds each page's top in widget pixels, ascending and one per page; pageRect and
    // pageAt rely on both.
    tops_.clear();
    int y = Border;
    int width = 0;
    if (report_) {
        for (const PreparedPage &page : report_->pages) {
            tops_.push_back(y);
            // Sizes are rounded up so a page never loses its last pixel row, negative sizes count
            // as 0: 1123 units at zoom 0.75 is 842.25, so 843 pixels, followed by a Border gap.
            y += static_cast<int>(std::ceil(std::max(0, page.height) * zoom_)) + Border;
            width = std::max(width, static_cast<int>(std::ceil(std::max(0, page.width) * zoom_)));
        }
    }
    // The widest page sets the width; with no pages the view is still two borders wide and high.
    size_ = QSize(width + 2 * Border, std::max(y, 2 * Border));
    updateGeometry();
    // The scroll area does not resize its widget, so the view resizes itself; sizeHint alone would
    // leave its size unchanged.
    resize(size_);
    update();
}

QRect ReportPageView::pageRect(int page) const
{
    // An empty rectangle for no report or a page out of range, so callers need no check of their
    // own.
    if (!report_ || page < 0 || page >= static_cast<int>(tops_.size()))
        return {};
    const PreparedPage &p = report_->pages[static_cast<std::size_t>(page)];
    // Every page starts at x = Border, and its size is rounded exactly as in relayout, so the
    // rectangles agree with tops_.
    return {Border, tops_[static_cast<std::size_t>(page)], static_cast<int>(std::ceil(std::max(0, p.width) * zoom_)),
            static_cast<int>(std::ceil(std::max(0, p.height) * zoom_))};
}

int ReportPageView::pageAt(int y) const
{
    if (tops_.empty())
        return -1;
    // upper_bound finds the first page whose top is below y; the one before it holds y or the gap
    // after it. With tops 10 and 900, y 500 gives page 0 and y 950 page 1; a y above the first top
    // also gives page 0.
    const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
    return after == tops_.begin() ? 0 : static_cast<int>(after - tops_.begin()) - 1;
}

void ReportPageView::setHighlight(int page, const QRectF &rect)
{
    // An empty rectangle clears the highlight whatever page is passed.
    highlightPage_ = rect.isEmpty() ? -1 : page;
    highlight_ = rect.isEmpty() ? QRectF() : rect;
    update();
}

QRect ReportPageView::toWidget(int page, const QRectF &rect) const
{
    const QRect sheet = pageRect(page);
    // rect is in report units from the page's top-left corner: scaled by the zoom, moved to the
    // page's place, then widened to whole pixels by toAlignedRect.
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
    // Only the area to repaint is filled, in grey, as the ground between pages.
    painter.fillRect(event->rect(), QColor(128, 128, 128));
    if (!report_)
        return;
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (int i = 0; i < static_cast<int>(tops_.size()); ++i) {
        const QRect sheet = pageRect(i);
        // Pages that do not touch the area to repaint are skipped; the 3-pixel widening counts the
        // shadow below and to the right of the page.
        if (!sheet.adjusted(0, 0, 3, 3).intersects(event->rect()))
            continue;
        painter.fillRect(sheet.translated(3, 3), QColor(64, 64, 64));
        painter.fillRect(sheet, Qt::white);
        painter.save();
        // Clipped to the sheet as well as the repaint area, so a text that overruns its page does
        // not paint into the gaps.
        painter.setClipRect(sheet.intersected(event->rect()));
        painter.translate(sheet.topLeft());
        // After the move and the scale, PaintReportPage draws in report units from the sheet's
        // corner.
        painter.scale(zoom_, zoom_);
        PaintReportPage(painter, report_->pages[static_cast<std::size_t>(i)]);
        painter.restore();
    }
    // The highlight is drawn after all pages, over them, as a translucent fill with a 2-pixel
    // outline.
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
    // As large as designed, but never larger than the screen leaves it
    // (before the window manager, if any, maximises it).
    const QSize room = ScreenRoom(this);
    // 900 by 700, shrunk to the room ScreenRoom reports; when that room is empty the full 900 by
    // 700 is kept.
    resize(room.isEmpty() ? QSize(900, 700) : QSize(900, 700).boundedTo(room));

    // Gives the chosen path, or an empty string on cancel, which runExport takes as no export.
    askExportFileName = [this](const ReportExportFilter &filter, const QString &caption, const QString &nameFilter) {
        QFileDialog dialog(this, caption);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(nameFilter);
        dialog.setDefaultSuffix(ReportExportExtension(filter.format));
        // Pictures are asked about by exportTo: the named file is not what
        // several pages write.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, IsPictureFormat(filter.format));
        if (!exportFolder.isEmpty())
            dialog.setDirectory(exportFolder);
        // The directory is set first, so the filter's proposed file name is offered inside the
        // last export folder when there is one.
        dialog.selectFile(filter.fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    askPrinter = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        // The range boxes are bounded to the report's pages, at least 1 so the range stays valid.
        dialog.setMinMax(1, std::max(1, pageCount()));
        // A print to a file is proposed in the exports' folder.
        if (!exportFolder.isEmpty() && printer.outputFileName().isEmpty()) {
            // Only when the dialog has a line edit child named "filename" is the proposal written;
            // otherwise the dialog keeps its own.
            if (auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename")))
                file->setText(QDir(exportFolder).filePath(printer.docName() + QStringLiteral(".pdf")));
        }
        return dialog.exec() == QDialog::Accepted;
    };
    askReplace = [this](const QString &question) {
        QMessageBox box(QMessageBox::Question, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, this);
        // No is the default button, so Enter alone declines replacing or deleting files.
        box.setDefaultButton(QMessageBox::No);
        // Plain text, so file names are shown as they are and never read as markup.
        box.setTextFormat(Qt::PlainText);
        return box.exec() == QMessageBox::Yes;
    };
    showMessage = [this](const QString &text) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };

    // The controls must exist before showPage, which sets PageBox and the buttons' states.
    buildControls();
    showPage();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    // Room below the status bar for a skin's extended border, which is
    // drawn over the window's outermost pixels.
    outer->setContentsMargins(0, 0, 0, SkinManager::ExtendedBorderWidth);
    outer->setSpacing(0);
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    outer->addWidget(bar);

    // An auto-raised tool button with the text as label and tooltip; SP_CustomBase stands for no
    // style icon, and a button left without an icon shows its text instead.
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
    // Groups of controls apart, by no more than a narrow screen can spare.
    auto separator = [&] { row->addSpacing(6); };

    // The print button has no style icon, so it shows its text only.
    PrintButton = button(ReportTextId::Print, QStyle::SP_CustomBase, true);
    PrintButton->setObjectName(QStringLiteral("PrintButton"));
    connect(PrintButton, &QToolButton::clicked, this, [this] { runPrint(); });

    ExportButton = button(ReportTextId::Export, QStyle::SP_DialogSaveButton, true);
    ExportButton->setObjectName(QStringLiteral("ExportButton"));
    // One menu entry per export filter; each slot captures its filter by value, so it still holds
    // it after the loop.
    ExportMenu = new QMenu(ExportButton);
    for (const ReportExportFilter &filter : exports_) {
        QAction *item = ExportMenu->addAction(exportCaption(filter.format) + QStringLiteral("..."));
        connect(item, &QAction::triggered, this, [this, filter] { runExport(filter); });
    }
    ExportButton->setMenu(ExportMenu);
    // The button only opens the menu; it has no action of its own.
    ExportButton->setPopupMode(QToolButton::InstantPopup);
    ExportButton->setEnabled(!exports_.empty());
    separator();

    ZoomOutButton = button(ReportTextId::ZoomOut, QStyle::SP_CustomBase, false);
    // U+2212, the minus sign, which matches the width of the plus on the zoom-in button.
    ZoomOutButton->setText(QStringLiteral("\u2212"));
    connect(ZoomOutButton, &QToolButton::clicked, this, &ReportPreview::zoomOut);
    ZoomBox = new QComboBox(bar);
    // Items in ZoomSteps order as whole percentages, then page width, then whole page; zoomChosen
    // maps indices back by this order.
    for (double z : ZoomSteps)
        ZoomBox->addItem(QStringLiteral("%1%").arg(qRound(z * 100)));
    ZoomBox->addItem(texts_.text(ReportTextId::PageWidth));
    ZoomBox->addItem(texts_.text(ReportTextId::WholePage));
    // The box shows a percentage only (a fit shows the zoom it gives), so it
    // is as wide as the widest one needs; its list opens wide enough for the
    // fits' longer names. The room saved goes to the find box.
    {
        // Only the percentage items are measured, so the fits' longer names do not widen the box.
        int widest = 0;
        for (int i = 0; i < ZoomStepCount; ++i)
            widest = std::max(widest, ZoomBox->fontMetrics().horizontalAdvance(ZoomBox->itemText(i)));
        QStyleOptionComboBox option;
        option.initFrom(ZoomBox);
        const QSize text(widest, ZoomBox->fontMetrics().height());
        // sizeFromContents adds the style's frame and drop-down arrow to the widest percentage,
        // which gives the fixed width.
        ZoomBox->setFixedWidth(ZoomBox->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, ZoomBox).width());
    }
    row->addWidget(ZoomBox);
    // activated fires only on a user's choice, not when updateZoomBox sets the current index.
    connect(ZoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    ZoomInButton = button(ReportTextId::ZoomIn, QStyle::SP_CustomBase, false);
    ZoomInButton->setText(QStringLiteral("+"));
    connect(ZoomInButton, &QToolButton::clicked, this, &ReportPreview::zoomIn);
    separator();

    FindEdit = new QLineEdit(bar);
    FindEdit->setPlaceholderText(texts_.text(ReportTextId::FindText));
    FindEdit->setToolTip(texts_.text(ReportTextId::FindText));
    // Room for a word or two whatever the window's width; the other
    // controls keep their own.
    FindEdit->setMinimumWidth(std::max(FindBoxLeast, FindBoxChars * FindEdit->fontMetrics().averageCharWidth()));
    // Capped at 180 pixels, unless the minimum is already wider, so the cap never undercuts the
    // minimum.
    FindEdit->setMaximumWidth(std::max(180, FindEdit->minimumWidth()));
    row->addWidget(FindEdit);
    // Enter in the box searches just as the find button does.
    connect(FindEdit, &QLineEdit::returnPressed, this, &ReportPreview::findClicked);
    FindButton = button(ReportTextId::FindNext, QStyle::SP_CustomBase, true);
    connect(FindButton, &QToolButton::clicked, this, &ReportPreview::findClicked);
    separator();

    auto navigation = [&](ReportTextId id, NavigationGlyph glyph) {
        QToolButton *b = button(id, QStyle::SP_CustomBase, false);
        // The engine is given its button, so the glyph is drawn in that button's palette.
        b->setIcon(QIcon(new NavigationIconEngine(glyph, b)));
        // Set again because button() chose text only for this button while it still had no icon.
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return b;
    };
    FirstButton = navigation(ReportTextId::FirstPage, NavigationGlyph::First);
    connect(FirstButton, &QToolButton::clicked, this, [this] { setCurrentPage(0); });
    PriorButton = navigation(ReportTextId::PriorPage, NavigationGlyph::Prior);
    // Prior and Next may point past either end; setCurrentPage clamps the index.
    connect(PriorButton, &QToolButton::clicked, this, [this] { setCurrentPage(page_ - 1); });
    auto *pageLabel = new QLabel(texts_.text(ReportTextId::PageLabel), bar);
    pageLabel->setTextFormat(Qt::PlainText);
    row->addWidget(pageLabel);
    PageBox = new QSpinBox(bar);
    PageBox->setRange(1, std::max(1, pageCount()));
    // Without keyboard tracking, a typed number moves to the page only once entered (Enter or
    // focus leaving), not at each digit.
    PageBox->setKeyboardTracking(false);
    row->addWidget(PageBox);
    // The box counts from 1, the pages from 0.
    connect(PageBox, &QSpinBox::valueChanged, this, [this](int value) { setCurrentPage(value - 1); });
    PageCountLabel = new QLabel(bar);
    PageCountLabel->setTextFormat(Qt::PlainText);
    // Reads the OfLabel text, a space and the number of pages, as plain text.
    PageCountLabel->setText(texts_.text(ReportTextId::OfLabel) + QLatin1Char(' ') + QString::number(pageCount()));
    row->addWidget(PageCountLabel);
    NextButton = navigation(ReportTextId::NextPage, NavigationGlyph::Next);
    connect(NextButton, &QToolButton::clicked, this, [this] { setCurrentPage(page_ + 1); });
    LastButton = navigation(ReportTextId::LastPage, NavigationGlyph::Last);
    connect(LastButton, &QToolButton::clicked, this, [this] { setCurrentPage(pageCount() - 1); });
    row->addStretch(1);

    Scroll = new QScrollArea(this);
    // The view is centred across the window and starts at its top.
    Scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Scroll->setBackgroundRole(QPalette::Dark);
    // Not resizable: the view keeps the size relayout gives it, and the area scrolls over it.
    Scroll->setWidgetResizable(false);
    // Strong focus so the scroll area receives PgUp and PgDn, which the event filter takes.
    Scroll->setFocusPolicy(Qt::StrongFocus);
    PageView = new ReportPageView;
    PageView->setReport(&report_);
    Scroll->setWidget(PageView);
    outer->addWidget(Scroll, 1);
    // The filter takes PgUp and PgDn on the scroll area before QScrollArea scrolls by its own
    // step.
    Scroll->installEventFilter(this);
    connect(Scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportPreview::scrolled);
    // A moved value and a changed range, after a zoom or a resize, both find the current page
    // again.
    connect(Scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ReportPreview::scrolled);
    // What an export or a print to a file wrote. The dialog's own grip
    // stays in the corner.
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    outer->addWidget(StatusBar);
    Scroll->setFocus();
    // Sets the zoom box to the view's starting zoom.
    updateZoomBox();
}

void ReportPreview::updateControls()
{
    const bool any = pageCount() > 0;
    {
        // Blocked, so setting the box does not come back through valueChanged into setCurrentPage.
        const QSignalBlocker block(PageBox);
        PageBox->setValue(page_ + 1);
    }
    // On the first page First and Prior are off, on the last Next and Last; with no pages all four
    // are off.
    FirstButton->setEnabled(any && page_ > 0);
    PriorButton->setEnabled(any && page_ > 0);
    NextButton->setEnabled(any && page_ < pageCount() - 1);
    LastButton->setEnabled(any && page_ < pageCount() - 1);
    PrintButton->setEnabled(any);
    // Printing and exporting need at least one page, export also at least one filter.
    ExportButton->setEnabled(any && !exports_.empty());
}

// The current page shown at the top of the window.
void ReportPreview::showPage()
{
    updateControls();
    if (pageCount() == 0)
        return;
    // scrolling_ keeps scrolled from deriving page_ again from the new position, which could
    // choose another page when the last pages cannot reach the window's top.
    scrolling_ = true;
    // The page's top less the border puts the gap above the page at the window's top; the scroll
    // bar clamps a value past its maximum, so the last pages may stop lower.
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
    // The page under the middle of the viewport: at value 1000 with a 600-pixel viewport, the page
    // under y 1300.
    int page = PageView->pageAt(bar->value() + Scroll->viewport()->height() / 2);
    // At the very bottom the last page is current and at the very top the first, even if neither
    // reaches the middle, so both can be reached by scrolling.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum())
        page = pageCount() - 1;
    else if (bar->value() <= bar->minimum())
        page = 0;
    page = std::clamp(page, 0, pageCount() - 1);
    // Controls are only updated when the page actually changed.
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
    // When a page and its gap fit in the window a step moves exactly one page; otherwise a window
    // less one line step, so a line stays in view, and at least 1 pixel: pitch 851, view 600, line
    // step 20 gives 580.
    const int step = pitch <= view ? pitch : std::max(1, view - bar->singleStep());
    bar->setValue(bar->value() + direction * step);
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Scroll && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp) {
            scrollPage(key->key() == Qt::Key_PageDown ? 1 : -1);
            // Consumed, so the scroll area does not scroll a second time by its own amount.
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
    // Clamped to the pages there are; with no pages, 0.
    page_ = std::clamp(index, 0, std::max(0, pageCount() - 1));
    showPage();
}

double ReportPreview::zoom() const
{
    return PageView->zoom();
}

void ReportPreview::setZoom(double zoom)
{
    // Zero, negative and NaN zooms become 1; !(zoom > 0) is also true for NaN.
    if (!(zoom > 0))
        zoom = 1.0;
    // The same place of the current page stays at the top of the window.
    QScrollBar *bar = Scroll->verticalScrollBar();
    const QRect before = PageView->pageRect(page_);
    // into is the part of the current page above the window's top, clamped to -1 .. 1: value 1200
    // on a page from 1000 that is 800 high gives 0.25.
    const double into = before.height() > 0
                            ? std::clamp(static_cast<double>(bar->value() - before.top()) / before.height(), -1.0, 1.0)
                            : 0.0;
    // The zoom is clamped to MinZoom .. MaxZoom before it reaches the view.
    PageView->setZoom(std::clamp(zoom, MinZoom, MaxZoom));
    updateZoomBox();
    const QRect after = PageView->pageRect(page_);
    scrolling_ = true;
    // The same share at the new size: the page now from 2000 and 1600 high is shown from 2400, and
    // scrolling_ leaves page_ as it was.
    bar->setValue(after.top() + static_cast<int>(std::lround(into * after.height())));
    scrolling_ = false;
}

void ReportPreview::zoomIn()
{
    // The first step above the current zoom, 0.6 giving 0.75 and 1.0 giving 1.5; the 1e-9 margin
    // stops a rounding error from choosing the step already shown. Past the last step, MaxZoom.
    for (double z : ZoomSteps)
        if (z > zoom() + 1e-9)
            return setZoom(z);
    setZoom(MaxZoom);
}

void ReportPreview::zoomOut()
{
    // The first step below the current zoom, scanning from the largest, with the same margin;
    // below the first step, MinZoom.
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
    // The scroll bar's width is set aside only when more than one page gives something to scroll
    // to.
    const int bar = pageCount() > 1 ? Scroll->verticalScrollBar()->sizeHint().width() : 0;
    // The page is rounded up to whole pixels: a pixel of slack on each side.
    const int w = room.width() - bar - 2 * ReportPageView::Border - 1;
    const int h = room.height() - 2 * ReportPageView::Border - 1;
    if (widest > 0 && highest > 0 && w > 0 && h > 0)
        setZoom(std::min(static_cast<double>(w) / widest, static_cast<double>(h) / highest));
    // showPage after the zoom puts the current page's top at the window's top.
    showPage();
}

void ReportPreview::zoomChosen(int index)
{
    // Indices below ZoomStepCount are fixed zooms, the next one is page width, the one after whole
    // page.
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
    // The zoom as a rounded percentage: 0.8816 shows "88%", which is no item.
    const QString shown = QStringLiteral("%1%").arg(qRound(zoom() * 100));
    const int at = ZoomBox->findText(shown);
    // Only a percentage item is selected, never a fit's name.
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
    // A different search text, ignoring case, starts from no earlier hit; the same text goes on
    // after it.
    if (what.compare(foundWhat_, Qt::CaseInsensitive) != 0) {
        foundWhat_ = what;
        foundPage_ = -1;
        foundText_ = -1;
    }
    // Start after the last find when it is on the page shown, else at the
    // top of that page.
    int startPage = page_;
    // Resumes after the last hit only when that hit is on the page shown; after the user moved to
    // another page, the search starts at that page's first text.
    int startText = foundPage_ == page_ ? foundText_ + 1 : 0;
    const int pages = pageCount();
    // Runs to pages inclusive, so the starting page is searched again from its first text at the
    // end, and a hit before the starting point is found after wrapping: with 3 pages starting on
    // page 2, the order is 2, 0, 1, 2.
    for (int step = 0; step <= pages; ++step) {
        const int p = (startPage + step) % pages;
        const auto &texts = report_.pages[static_cast<std::size_t>(p)].texts;
        for (int i = step == 0 ? startText : 0; i < static_cast<int>(texts.size()); ++i) {
            // Searches each text's whole expanded string, ignoring case, so a match may span two
            // drawn lines.
            if (texts[static_cast<std::size_t>(i)].text.contains(what, Qt::CaseInsensitive)) {
                foundPage_ = p;
                foundText_ = i;
                page_ = p;
                const QRectF rect = texts[static_cast<std::size_t>(i)].rect;
                PageView->setHighlight(p, rect);
                // showPage brings the page's top to view, then ensureVisible scrolls to the hit's
                // centre; scrolling_ keeps page_ on the found page.
                showPage();
                const QPoint centre = PageView->toWidget(p, rect).center();
                scrolling_ = true;
                Scroll->ensureVisible(centre.x(), centre.y());
                scrolling_ = false;
                return true;
            }
        }
    }
    // With no hit anywhere, the remembered hit and the highlight are both cleared.
    foundPage_ = -1;
    foundText_ = -1;
    PageView->setHighlight(-1, QRectF());
    return false;
}

void ReportPreview::findClicked()
{
    const QString what = FindEdit->text();
    // An empty find text does nothing and shows no message.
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
    // The name filter reads the format's caption followed by the extension in "(*.ext)".
    const QString nameFilter = exportCaption(filter.format) + QStringLiteral(" (*.") + ext + QLatin1Char(')');
    // Without a file name callback no file is asked for, and the export does not run.
    const QString file = askExportFileName ? askExportFileName(filter, exportCaption(filter.format), nameFilter)
                                           : QString();
    // An empty name is a cancel: false with no message.
    if (file.isEmpty())
        return false;
    return exportTo(filter.format, file);
}

namespace {

// Our own texts: the language resource has none for these.
struct OwnText {
    const char *russian;
    const char *english;
    // LangIndex 0 selects the russian field, any other value the english one; it is read at each
    // call.
    QString text() const { return QString::fromUtf8(LangIndex.load() == 0 ? russian : english); }
};

// One text for one file, another for several.
QString ByCount(qsizetype count, const OwnText &one, const OwnText &several)
{
    // Exactly one picks the first text; zero and any higher count pick the second.
    return count == 1 ? one.text() : several.text();
}

// Files as short runs, one a line, at most ten lines.
QString RunLines(const QStringList &files)
{
    // The runs ReportFileRuns gives; more than ten are cut to ten, followed by a line with "...".
    constexpr int Shown = 10;
    QStringList runs = ReportFileRuns(files);
    if (runs.size() > Shown) {
        runs = runs.mid(0, Shown);
        runs << QStringLiteral("...");
    }
    return runs.join(QLatin1Char('\n'));
}

} // namespace

QString ReportPreview::replaceQuestion(const QStringList &written, const QStringList &replaced,
                                       const QStringList &removed)
{
    // Paragraphs split by blank lines: the files to be written, those to be replaced, older pages
    // to be deleted, then the question to continue.
    QStringList parts;
    parts << ByCount(written.size(), {"Отчет будет записан в файл:", "The report will be written to the file:"},
                     {"Отчет будет записан в файлы:", "The report will be written to the files:"}) +
                 QLatin1Char('\n') + RunLines(written);
    if (!replaced.isEmpty())
        parts << ByCount(replaced.size(),
                         {"Этот файл уже есть и будет заменен:", "This file already exists and will be replaced:"},
                         {"Эти файлы уже есть и будут заменены:", "These files already exist and will be replaced:"}) +
                     QLatin1Char('\n') + RunLines(replaced);
    if (!removed.isEmpty())
        parts << ByCount(removed.size(),
                         {"Страница прежнего отчета будет удалена:", "This page of an earlier report will be deleted:"},
                         {"Страницы прежнего отчета будут удалены:", "These pages of an earlier report will be deleted:"}) +
                     QLatin1Char('\n') + RunLines(removed);
    parts << OwnText{"Продолжить?", "Continue?"}.text();
    return parts.join(QStringLiteral("\n\n"));
}

QString ReportPreview::writtenText(const QStringList &written, const QStringList &removed)
{
    // One line for the status bar: the written files as runs, separated by commas, then the
    // deleted ones if any.
    QString text = ByCount(written.size(), {"Записан файл: ", "File written: "}, {"Записаны файлы: ", "Files written: "}) +
                   ReportFileRuns(written).join(QStringLiteral(", "));
    if (!removed.isEmpty())
        text += ByCount(removed.size(), {"; удален: ", "; deleted: "}, {"; удалены: ", "; deleted: "}) +
                ReportFileRuns(removed).join(QStringLiteral(", "));
    return text;
}

QString ReportPreview::exportFailedText(const ReportExportResult &result, const QString &fileName) const
{
    // result.fileName names the file that failed when it is set, else the name the user chose; the
    // reason comes from the errno value.
    QString text = WithReason(texts_.text(ReportTextId::ExportFailed) + QStringLiteral(":\n") +
                                  QDir::toNativeSeparators(result.fileName.isEmpty() ? fileName : result.fileName),
                              FileErrorText(result.errnoValue));
    // Files that now hold new pages because the earlier pages could not be restored are listed as
    // runs.
    if (!result.newFiles.isEmpty())
        text += QStringLiteral("\n\n") +
                ByCount(result.newFiles.size(),
                        {"Прежнюю страницу вернуть не удалось, этот файл хранит новую:",
                         "The earlier page could not be put back; this file holds a new page:"},
                        {"Прежние страницы вернуть не удалось, эти файлы хранят новые:",
                         "The earlier pages could not be put back; these files hold new pages:"}) +
                QLatin1Char('\n') + RunLines(result.newFiles);
    // Files keeping earlier pages are listed in full, one a line, in native separators.
    if (!result.keptFiles.isEmpty()) {
        QStringList kept;
        for (const QString &file : result.keptFiles)
            kept << QDir::toNativeSeparators(file);
        text += QStringLiteral("\n\n") +
                ByCount(kept.size(), {"Прежняя страница сохранена в файле:", "The earlier page is kept in the file:"},
                        {"Прежние страницы сохранены в файлах:", "The earlier pages are kept in the files:"}) +
                QLatin1Char('\n') + kept.join(QLatin1Char('\n'));
    }
    return text;
}

bool ReportPreview::exportTo(ReportExportFormat format, const QString &fileName)
{
    // The names this export writes for the report's page count, used both for the replace question
    // and the status message.
    const QStringList files = ReportExportFiles(fileName, format, pageCount());
    // A document's save dialog asked about the file the user named; the
    // files of pictures are asked about here.
    QStringList replaced;
    QStringList older;
    // Only picture formats ask here, as the document's save dialog already asked; older holds
    // files of an earlier report's pages that this export will delete.
    if (IsPictureFormat(format)) {
        for (const QString &file : files)
            if (QFileInfo::exists(file))
                replaced << file;
        older = ReportOlderPages(fileName, format, pageCount());
    }
    // No question when nothing would be replaced or deleted; when asked, no callback or a No stops
    // the export before anything is written.
    if ((!replaced.isEmpty() || !older.isEmpty()) &&
        !(askReplace && askReplace(replaceQuestion(files, replaced, older))))
        return false;

    ReportExportResult result;
    {
        // The wait cursor lasts only for the export itself, not for the messages after it.
        BusyCursor busy;
        result = ExportReport(report_, format, fileName);
    }
    if (!result.ok()) {
        fail(exportFailedText(result, fileName));
        return false;
    }
    // The older pages go only once the new ones are in place.
    QStringList removed;
    QString notRemoved;
    for (const QString &file : older) {
        QFile page(file);
        // A file already gone counts as deleted; only the first file that could not be deleted is
        // reported.
        if (page.remove() || !page.exists())
            removed << file;
        else if (notRemoved.isEmpty())
            notRemoved = WithReason(OwnText{"Не удалось удалить файл:", "The file could not be deleted:"}.text() +
                                        QLatin1Char('\n') + QDir::toNativeSeparators(file),
                                    FileErrorText(page));
    }
    // The status bar shows the success before any deletion failure is reported.
    StatusBar->showMessage(writtenText(files, removed));
    // The folder is kept for the next save dialog and print-to-file proposal, and handed to
    // exportFolderChosen when that is set.
    exportFolder = QFileInfo(fileName).absolutePath();
    if (exportFolderChosen)
        exportFolderChosen(exportFolder);
    if (!notRemoved.isEmpty())
        fail(notRemoved);
    // True even when an older page could not be deleted, since the new files were written.
    return true;
}

bool ReportPreview::runPrint()
{
    if (pageCount() == 0)
        return false;
    // Prints at the printer's full resolution.
    QPrinter printer(QPrinter::HighResolution);
    // The job's name (and the file name a print to file proposes): the
    // name the exports propose, else the report's first text.
    QString docName;
    // The first non-empty base name among the filters' proposed file names; failing that, the
    // first non-empty text of the first page with its blanks simplified; failing both, the window
    // title.
    for (const ReportExportFilter &filter : exports_)
        if (docName.isEmpty())
            docName = QFileInfo(filter.fileName).completeBaseName();
    for (const PreparedText &t : report_.pages.front().texts)
        if (docName.isEmpty())
            docName = t.text.simplified();
    printer.setDocName(docName.isEmpty() ? windowTitle() : docName);
    // All pages are proposed as the range.
    printer.setFromTo(1, pageCount());
    // Without a printer callback, or on cancel, nothing is printed.
    if (!askPrinter || !askPrinter(printer))
        return false;
    return printTo(printer);
}

bool ReportPreview::printTo(QPrinter &printer)
{
    int from = 0;
    int to = pageCount() - 1;
    // The dialog counts pages from 1; a fromPage of 0 means no range, printing all, and a toPage
    // of 0 keeps the last page: pages 2 to 5 are indices 1 to 4, cut at the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() - 1 : to);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = page_;
    }
    // A range that starts after its end, such as one beyond the last page, prints nothing and
    // returns false with no message.
    if (from > to)
        return false;
    // Copies the printer cannot make itself are pages of the job.
    PreparedReport job;
    // When the printer makes copies itself, each page is in the job once; otherwise copyCount,
    // taken as 1 to 999, copies are built into the job.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::clamp(printer.copyCount(), 1, 999);
    const bool collate = printer.collateCopies();
    // Collated copies repeat the whole range (1, 2, 3, 1, 2, 3); uncollated ones repeat each page
    // (1, 1, 2, 2, 3, 3).
    for (int outer = 0; outer < (collate ? copies : 1); ++outer)
        for (int i = from; i <= to; ++i)
            for (int inner = 0; inner < (collate ? 1 : copies); ++inner)
                job.pages.push_back(report_.pages[static_cast<std::size_t>(i)]);
    // The last page first: the whole job backwards (each copy's pages, and
    // the copies, run from the end).
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(job.pages.begin(), job.pages.end());

    // A print to a file is a PDF made whole beside the file and put in its
    // place, so that a failure (a full disk) leaves the older file as it was.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        const QString file = printer.outputFileName();
        ReportExportResult result;
        {
            BusyCursor busy;
            // The PDF gets the job, not the report, so range, copies and page order hold for the
            // file too.
            result = ExportReportPdf(job, file, printer.docName());
        }
        if (result.ok()) {
            // The status bar names the PDF written, as after an export.
            StatusBar->showMessage(writtenText({file}, {}));
            return true;
        }
        fail(WithReason(texts_.text(ReportTextId::PrintFailed) + QStringLiteral(":\n") +
                            QDir::toNativeSeparators(file),
                        FileErrorText(result.errnoValue)));
        return false;
    }
    bool ok = false;
    {
        BusyCursor busy;
        // The whole job is printed, pages 0 to its last; a printer left in the Error state counts
        // as a failure even when the call returned true.
        ok = PrintReportPages(printer, job, 0, static_cast<int>(job.pages.size()) - 1) &&
             printer.printerState() != QPrinter::Error;
    }
    if (!ok)
        fail(texts_.text(ReportTextId::PrintFailed));
    return ok;
}

void ReportPreview::fail(const QString &text)
{
    // Without a message callback, failures pass silently.
    if (showMessage)
        showMessage(text);
}

} // namespace platform
