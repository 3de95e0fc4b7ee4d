#pragma once
// The report's preview window: the pages one below the other on a grey
// desk, scrolled through continuously (scroll bar, mouse wheel, PgUp/PgDn;
// PgUp/PgDn move by one page when a whole page fits the window), with
// buttons to print, to export (the formats the caller offers), to zoom, to
// find a text and to move between pages (their icons drawn in the skin's
// text colour), and a status bar that names the files an export or a print
// to a file wrote. The current page is the one the middle of the window
// shows. Its own texts come from the report language resource
// (ReportLanguage). It holds its own copy of the prepared pages, so nothing
// the report was made from needs to live on.
//
// The modal dialogs it opens (the save dialog of an export, the print
// dialog, its messages) go through the replaceable functions below, so
// tests can answer them; by default they are Qt's own dialogs.

#include "platform/widgets/ReportExport.h"
#include "platform/widgets/ReportLanguage.h"
#include "platform/widgets/ReportLayout.h"

#include <QDialog>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QToolButton;

namespace platform {

// Paints every prepared page at a zoom (1: one report unit per pixel), one
// below the other on a grey desk, Border pixels apart and around them, so
// that the pages scroll by continuously.
class ReportPageView : public QWidget {
    Q_OBJECT
public:
    static constexpr int Border = 10;

    explicit ReportPageView(QWidget *parent = nullptr);
    // The pages shown (not owned; nullptr for none).
    void setReport(const PreparedReport *report);
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    // Where a page lies in the widget; the page whose room (the page with
    // the gap below it) holds a height of the widget.
    QRect pageRect(int page) const;
    int pageAt(int y) const;
    // A found text on a page, marked (units); an empty rectangle for none.
    void setHighlight(int page, const QRectF &rect);
    QRectF highlight() const { return highlight_; }
    int highlightPage() const { return highlightPage_; }
    // Where a rectangle of a page (units) lies in the widget.
    QRect toWidget(int page, const QRectF &rect) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    const PreparedReport *report_ = nullptr;
    double zoom_ = 1.0;
    std::vector<int> tops_; // the top of each page in the widget
    QSize size_;
    int highlightPage_ = -1;
    QRectF highlight_;
};

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    static constexpr double MinZoom = 0.25;
    static constexpr double MaxZoom = 4.0;

    ReportPreview(PreparedReport report, std::vector<ReportExportFilter> exports, ReportLanguage texts,
                  QWidget *owner = nullptr);
    ~ReportPreview() override;

    const PreparedReport &report() const { return report_; }
    const std::vector<ReportExportFilter> &exports() const { return exports_; }
    const ReportLanguage &texts() const { return texts_; }

    // Pages, counted from 0.
    int pageCount() const { return static_cast<int>(report_.pages.size()); }
    int currentPage() const { return page_; }
    void setCurrentPage(int index); // brought inside 0 .. pageCount() - 1

    double zoom() const;
    void setZoom(double zoom); // brought inside MinZoom .. MaxZoom
    void zoomIn();
    void zoomOut();
    void fitPageWidth();
    void fitWholePage();

    // The next text that holds what (case-insensitive), after the one found
    // last, across pages from the current one and round again: its page is
    // shown with the text marked. False when no text holds it.
    bool findNext(const QString &what);

    // The save dialog starts in this folder with the filter's file name, and
    // a print to a file is proposed in it. After a written export it is the
    // folder of that export, and exportFolderChosen is told.
    QString exportFolder;
    std::function<void(const QString &folder)> exportFolderChosen;
    // One export as the Export menu runs it: the save dialog, then the file;
    // a failure is shown. True when the file was written.
    bool runExport(const ReportExportFilter &filter);
    // The files written (atomically; several numbered pictures for a report
    // of several pages); a failure is shown with its reason. True on
    // success. Pictures are asked about here, once, as the save dialog does
    // not (it would ask about the named file, which several pages do not
    // write): when a file to be written exists, or the numbered pages of an
    // older, longer export to that name would be left beside the new ones
    // (ReportOlderPages). Those older pages are removed when the user
    // agrees; No changes nothing. The status bar names the files written
    // and removed. A failure leaves the files as they were (the pages are
    // put in place as one set) and is shown (exportFailedText).
    bool exportTo(ReportExportFormat format, const QString &fileName);
    // The print dialog, then the pages it chose; a failure is shown.
    bool runPrint();
    // The pages a set-up printer asks for (range, current page, copies,
    // collation, reverse order). A print to a PDF file is written like a
    // PDF export, whole or not at all: a failure keeps the older file and
    // is shown with its reason.
    bool printTo(QPrinter &printer);

    // The dialogs (replaceable). askExportFileName gets the filter, the
    // dialog's caption and its name filter and gives the chosen file
    // (empty: cancelled); askPrinter sets up the printer (false:
    // cancelled); askReplace asks whether to replace the files named (true:
    // yes); showMessage shows a warning.
    std::function<QString(const ReportExportFilter &, const QString &caption, const QString &nameFilter)>
        askExportFileName;
    std::function<bool(QPrinter &)> askPrinter;
    std::function<bool(const QString &question)> askReplace;
    std::function<void(const QString &)> showMessage;

    // The question before an export of pictures replaces files or removes
    // older pages: the files it writes, those of them that exist, and the
    // older pages it removes, in the interface language (LangIndex).
    static QString replaceQuestion(const QStringList &written, const QStringList &replaced,
                                   const QStringList &removed);
    // The status text after files were written (and older pages removed).
    static QString writtenText(const QStringList &written, const QStringList &removed);
    // The message of a failed export to fileName: the file and the reason,
    // then the files that could not be taken back, if any, and where the
    // earlier pages are kept.
    QString exportFailedText(const ReportExportResult &result, const QString &fileName) const;

    // The texts of an export's menu item and save-dialog filter.
    QString exportCaption(ReportExportFormat format) const;

    // The controls, for tests.
    QToolButton *PrintButton = nullptr;
    QToolButton *ExportButton = nullptr;
    QMenu *ExportMenu = nullptr;
    QToolButton *ZoomOutButton = nullptr;
    QComboBox *ZoomBox = nullptr;
    QToolButton *ZoomInButton = nullptr;
    QLineEdit *FindEdit = nullptr;
    QToolButton *FindButton = nullptr;
    QToolButton *FirstButton = nullptr;
    QToolButton *PriorButton = nullptr;
    QSpinBox *PageBox = nullptr;
    QLabel *PageCountLabel = nullptr;
    QToolButton *NextButton = nullptr;
    QToolButton *LastButton = nullptr;
    QScrollArea *Scroll = nullptr;
    ReportPageView *PageView = nullptr;
    QStatusBar *StatusBar = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void showPage();
    void updateControls();
    void scrolled();
    // Scrolls by one screen (or one page when a whole page fits) up or down.
    void scrollPage(int direction);
    void zoomChosen(int index);
    void updateZoomBox();
    void findClicked();
    void fail(const QString &text);

    PreparedReport report_;
    std::vector<ReportExportFilter> exports_;
    ReportLanguage texts_;
    int page_ = 0;
    // Set while the preview itself scrolls, so the current page stays the
    // one asked for.
    bool scrolling_ = false;
    // The last text found: its page and its place among the page's texts.
    int foundPage_ = -1;
    int foundText_ = -1;
    QString foundWhat_;
};

} // namespace platform
