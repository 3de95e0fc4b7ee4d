#pragma once
// The report's preview window: one page at a time on a grey desk, with
// buttons to print, to export (the formats the caller offers), to zoom, to
// find a text and to move between pages. Its own texts come from the
// report language resource (ReportLanguage). It holds its own copy of the
// prepared pages, so nothing the report was made from needs to live on.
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
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace platform {

// Paints one prepared page at a zoom (1: one report unit per pixel) on a
// grey desk with a small border around the sheet.
class ReportPageView : public QWidget {
    Q_OBJECT
public:
    static constexpr int Border = 10;

    explicit ReportPageView(QWidget *parent = nullptr);
    void setPage(const PreparedPage *page);
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    // A found text, marked on the page (units); an empty rectangle for none.
    void setHighlight(const QRectF &rect);
    QRectF highlight() const { return highlight_; }
    // Where a rectangle of the page (units) lies in the widget.
    QRect toWidget(const QRectF &rect) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const PreparedPage *page_ = nullptr;
    double zoom_ = 1.0;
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

    // The save dialog starts in this folder with the filter's file name.
    QString exportFolder;
    // One export as the Export menu runs it: the save dialog, then the file;
    // a failure is shown. True when the file was written.
    bool runExport(const ReportExportFilter &filter);
    // The file written (atomically); a failure is shown. True on success.
    bool exportTo(ReportExportFormat format, const QString &fileName);
    // The print dialog, then the pages it chose; a failure is shown.
    bool runPrint();
    // The pages a set-up printer asks for (range, current page, copies).
    bool printTo(QPrinter &printer);

    // The dialogs (replaceable). askExportFileName gets the filter, the
    // dialog's caption and its name filter and gives the chosen file
    // (empty: cancelled); askPrinter sets up the printer (false:
    // cancelled); showMessage shows a warning.
    std::function<QString(const ReportExportFilter &, const QString &caption, const QString &nameFilter)>
        askExportFileName;
    std::function<bool(QPrinter &)> askPrinter;
    std::function<void(const QString &)> showMessage;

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

private:
    void buildControls();
    void showPage();
    void zoomChosen(int index);
    void updateZoomBox();
    void findClicked();
    void fail(const QString &text);

    PreparedReport report_;
    std::vector<ReportExportFilter> exports_;
    ReportLanguage texts_;
    int page_ = 0;
    // The last text found: its page and its place among the page's texts.
    int foundPage_ = -1;
    int foundText_ = -1;
    QString foundWhat_;
};

} // namespace platform
