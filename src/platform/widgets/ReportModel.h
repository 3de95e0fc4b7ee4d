#pragma once
// A printable report described without widgets: pages, bands on them and
// text objects in the bands. ReportLayout turns it into prepared pages,
// ReportRenderer draws those, ReportPreview shows them, ReportExport writes
// them to files.
//
// Units: every length in the report is in report units of 1/96 inch
// (3.77953 units per millimetre), positions relative to their band; the
// paper size and the margins of a page are in millimetres.
//
// Bands are laid out by kind, whatever their designed top: on the first
// page the report title, then the page header; on every later page the
// page header; below it the master data band once per record, as many as
// fit above the page footer, which sits at the bottom of every page's
// printable area.
//
// Texts may hold names in square brackets ("[T0]", "[Page#] /
// [TotalPages#]"). Each name is first offered to the model's value
// callback; when it gives no value, the layout resolves the page variables
// "Page#" (the page's number, from 1) and "TotalPages#" (the number of
// pages) itself, and any other name becomes empty. A "[" with no "]" after
// it is copied as it stands. Values are never expanded again.

#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace platform {

inline constexpr double ReportUnitsPerMm = 3.77953;
// A length in millimetres as whole report units, rounded to the nearest.
int MmToReportUnits(double mm);

enum class ReportHAlign { Left, Center, Right };
enum class ReportVAlign { Top, Center, Bottom };
enum class ReportOrientation { Portrait, Landscape };

// How a text's height follows its content and its band.
enum class ReportStretch {
    None,      // keeps its height; what does not fit is cut off
    MaxHeight, // grows with the band to the height of the tallest text in it
};

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10.0;
    bool bold = false;
    friend bool operator==(const ReportFont &, const ReportFont &) = default;
};

struct ReportText {
    QString text;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    ReportFont font;
    ReportHAlign hAlign = ReportHAlign::Left;
    ReportVAlign vAlign = ReportVAlign::Top;
    // Spans the band's width (the page's printable width) from its left
    // edge, whatever left and width say.
    bool alignToBandWidth = false;
    ReportStretch stretch = ReportStretch::None;
    bool wordWrap = false;
    bool frame = false; // a line on all four sides

    void setBounds(int l, int t, int w, int h)
    {
        left = l;
        top = t;
        width = w;
        height = h;
    }
};

enum class ReportBandKind { ReportTitle, PageHeader, MasterData, PageFooter };

struct ReportBand {
    ReportBandKind kind = ReportBandKind::MasterData;
    int top = 0; // where the band was placed; the layout orders bands by kind
    int height = 0;
    // A stretched band grows to hold its texts (never shrinks below height).
    bool stretched = false;
    // Master data only: the band is printed for records 0 .. records - 1.
    int records = 0;
    std::vector<ReportText> texts;
};

struct ReportPage {
    QString name;
    // The paper as the page uses it: width and height in millimetres after
    // the orientation was applied.
    QSizeF paperMm{210.0, 297.0};
    double leftMargin = 10.0; // millimetres
    double rightMargin = 10.0;
    double topMargin = 10.0;
    double bottomMargin = 10.0;
    std::vector<ReportBand> bands;

    // The paper's size and the orientation it comes in; setOrientation
    // turns it so that the page is upright or lying.
    void setPaper(QSizeF mm) { paperMm = mm; }
    ReportOrientation orientation() const;
    void setOrientation(ReportOrientation orientation);

    // The page in whole units (paper millimetres times 3.77953, rounded):
    // an upright A4 sheet is 794 x 1123.
    int width() const { return MmToReportUnits(paperMm.width()); }
    int height() const { return MmToReportUnits(paperMm.height()); }
    // Where the printable area starts and how wide and high it is, in
    // units (the margins are not rounded).
    double printableLeft() const { return leftMargin * ReportUnitsPerMm; }
    double printableTop() const { return topMargin * ReportUnitsPerMm; }
    double printableWidth() const { return width() - (leftMargin + rightMargin) * ReportUnitsPerMm; }
    double printableBottom() const { return height() - bottomMargin * ReportUnitsPerMm; }

    ReportBand &addBand(ReportBandKind kind);
};

class ReportModel {
public:
    // The value of a bracketed name for a record of the master data (-1
    // outside the master data band); no value leaves the name to the
    // layout.
    using ValueCallback = std::function<std::optional<QString>(const QString &name, int recNo)>;

    std::vector<ReportPage> pages;
    ValueCallback getValue;

    // Drops every page, band and text (the value callback stays).
    void clear() { pages.clear(); }
    // A new page named "Page" and the lowest number no page has yet.
    ReportPage &addPage();
};

} // namespace platform
