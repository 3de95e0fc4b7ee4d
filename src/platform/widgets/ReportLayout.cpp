#include "platform/widgets/ReportLayout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

namespace platform {

namespace {

// 96 dots per inch in dots per metre, as a QImage keeps it.
constexpr int DotsPerMeter96 = 3780;

const QImage &MeasuringDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(DotsPerMeter96);
        i.setDotsPerMeterY(DotsPerMeter96);
        return i;
    }();
    return image;
}

// Measures texts in one font on the 96-dpi measuring device.
class Measurer {
public:
    explicit Measurer(const ReportFont &font)
        : metrics_(ReportQFont(font, MeasuringDevice().logicalDpiY()), &MeasuringDevice())
    {
    }
    double width(const QString &s) const { return metrics_.horizontalAdvance(s); }
    double lineHeight() const { return metrics_.lineSpacing(); }

private:
    QFontMetricsF metrics_;
};

// The code point that starts at a position of a text.
char32_t CodePointAt(const QString &text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(at + 1));
    return c.unicode();
}

// A mark that belongs to the character before it (a comma, a stop, a
// closing bracket or quote, a per cent sign, a dash, a slash) or to the one
// after it (an opening bracket or quote): a word that must be cut is never
// cut between such a mark and its character.
bool FollowsItsCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Punctuation_Close:
    case QChar::Punctuation_Other:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Dash:
        return true;
    default:
        return false;
    }
}

bool LeadsItsCharacter(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote;
}

QStringView WithoutTrailingBlanks(QStringView s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// Where to cut a piece of text (from start to stop, no break opportunity
// inside) that does not fit its box at all: after as many characters as
// fit the line, never inside a character made of several code units, and
// where there is such a place, neither between a punctuation mark and its
// character nor so that a single letter (with its punctuation) is left
// over for the next line. At least one character.
qsizetype CutPoint(const QString &text, qsizetype start, qsizetype stop, const Measurer &m, double room)
{
    const QStringView piece = QStringView(text).mid(start, stop - start);
    std::vector<qsizetype> ends; // where each character ends, from start
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece.data(), piece.size());
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.push_back(at);
    if (ends.size() < 2)
        return stop;
    // The letters of the piece: its characters before its closing
    // punctuation and blanks.
    auto characterStart = [&](std::size_t i) { return start + (i == 0 ? 0 : ends[i - 1]); };
    std::size_t letters = ends.size();
    while (letters > 0) {
        const char32_t c = CodePointAt(text, characterStart(letters - 1));
        if (!FollowsItsCharacter(c) && !QChar::isSpace(c))
            break;
        --letters;
    }
    // The longest run of characters that fits: at least the first one.
    std::size_t lo = 0, hi = ends.size() - 1; // ends[lo] fits or is the first; ends[hi] does not
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (m.width(piece.left(ends[mid]).toString()) <= room)
            lo = mid;
        else
            hi = mid;
    }
    auto keepsPunctuation = [&](std::size_t i) {
        const qsizetype at = start + ends[i];
        return !FollowsItsCharacter(CodePointAt(text, at)) && !LeadsItsCharacter(text.at(at - 1).unicode());
    };
    // Cut after character i (counted from 0): letters - i - 1 letters stay.
    for (std::size_t i = lo + 1; i-- > 0;)
        if (keepsPunctuation(i) && letters > i + 2)
            return start + ends[i];
    for (std::size_t i = lo + 1; i-- > 0;)
        if (keepsPunctuation(i))
            return start + ends[i];
    return start + ends[lo];
}

// One paragraph (no line breaks of its own) broken into lines at its
// break opportunities by the Unicode line-breaking rules (after blanks and
// hyphens, never before a comma or a closing bracket): each line takes as
// many pieces as fit the room between the gaps. A piece that does not fit
// there but fits inside the frame stands whole on a line of its own,
// running into the gaps; one wider than that is cut (CutPoint) and its rest
// starts the next line.
void WrapParagraph(const QString &paragraph, const Measurer &m, double room, double inside, QStringList &lines)
{
    std::vector<qsizetype> breaks; // after each piece
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        breaks.push_back(at);
    if (breaks.empty() || breaks.back() != paragraph.size())
        breaks.push_back(paragraph.size());
    const QStringView text(paragraph);
    qsizetype start = 0;
    std::size_t next = 0; // the first break after start
    while (start < paragraph.size()) {
        qsizetype end = -1;
        for (; next < breaks.size(); ++next) {
            if (m.width(WithoutTrailingBlanks(text.mid(start, breaks[next] - start)).toString()) > room)
                break;
            end = breaks[next];
        }
        if (end < 0) {
            const bool fitsInside =
                m.width(WithoutTrailingBlanks(text.mid(start, breaks[next] - start)).toString()) <= inside;
            end = fitsInside ? breaks[next] : CutPoint(paragraph, start, breaks[next], m, room);
        }
        const QStringView line = WithoutTrailingBlanks(text.mid(start, end - start));
        // Blanks that open a paragraph are no line of their own.
        if (!line.isEmpty() || start > 0 || end == paragraph.size())
            lines << line.toString();
        start = end;
        while (next < breaks.size() && breaks[next] <= start)
            ++next;
    }
}

QStringList LinesOf(const QString &text, const Measurer &m, double width, bool wordWrap)
{
    // A hundredth of a unit of slack against rounding in the sums of advances.
    const double room = std::max(1.0, width - 2 * ReportTextGapX) + 0.01;
    const double inside = std::max(room, width - 2 * ReportTextClearX + 0.01);
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString paragraph : paragraphs) {
        if (paragraph.endsWith(QLatin1Char('\r')))
            paragraph.chop(1);
        if (!wordWrap || m.width(paragraph) <= room)
            lines << paragraph;
        else
            WrapParagraph(paragraph, m, room, inside, lines);
    }
    return lines;
}

struct LinesKey {
    QString text;
    ReportFont font;
    double width = 0.0;
    bool wordWrap = false;
    friend bool operator==(const LinesKey &, const LinesKey &) = default;
};

size_t qHash(const LinesKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font.family, key.font.pointSize, key.font.bold, key.width,
                      key.wordWrap);
}

struct TextLines {
    QStringList lines;
    double lineHeight = 0.0;
    double height = 0.0; // gaps included
};

// The lines of the texts of one preparation; cells repeat a lot.
class LinesCache {
public:
    const TextLines &lines(const QString &text, const ReportFont &font, double width, bool wordWrap)
    {
        LinesKey key{text, font, width, wordWrap};
        const auto it = cache_.constFind(key);
        if (it != cache_.constEnd())
            return *it;
        const Measurer &m = measurer(font);
        TextLines result;
        result.lines = LinesOf(text, m, width, wordWrap);
        result.lineHeight = m.lineHeight();
        result.height = std::max<qsizetype>(1, text.isEmpty() ? 1 : result.lines.size()) * result.lineHeight +
                        2 * ReportTextGapY;
        return *cache_.insert(std::move(key), std::move(result));
    }

private:
    const Measurer &measurer(const ReportFont &font)
    {
        for (const auto &[f, m] : measurers_)
            if (f == font)
                return *m;
        measurers_.emplace_back(font, std::make_unique<Measurer>(font));
        return *measurers_.back().second;
    }

    QHash<LinesKey, TextLines> cache_;
    std::vector<std::pair<ReportFont, std::unique_ptr<Measurer>>> measurers_;
};

struct PlacedBand {
    double height = 0.0;
    std::vector<PreparedText> texts; // tops relative to the band
};

class Paginator {
public:
    Paginator(const ReportModel &model, int totalPages, LinesCache &lines)
        : model_(model), totalPages_(totalPages), lines_(lines)
    {
    }

    PreparedReport run()
    {
        for (const ReportPage &page : model_.pages)
            runPage(page);
        return std::move(result_);
    }

private:
    // The band with its texts expanded and stretched, for a record and the
    // page it goes on.
    PlacedBand placeBand(const ReportPage &page, const ReportBand &band, int recNo, int pageNo)
    {
        PlacedBand placed;
        placed.height = std::max(0, band.height);
        for (const ReportText &t : band.texts) {
            PreparedText p;
            p.text = ExpandReportText(t.text, model_.getValue, recNo, pageNo, totalPages_);
            p.font = t.font;
            p.hAlign = t.hAlign;
            p.vAlign = t.vAlign;
            p.wordWrap = t.wordWrap;
            p.frame = t.frame;
            const double left = t.alignToBandWidth ? 0.0 : t.left;
            const double width = t.alignToBandWidth ? page.printableWidth() : std::max(0, t.width);
            const TextLines &laid = lines_.lines(p.text, p.font, width, p.wordWrap);
            p.lines = p.text.isEmpty() ? QStringList() : laid.lines;
            p.lineHeight = laid.lineHeight;
            double height = std::max(0, t.height);
            if (band.stretched && t.stretch != ReportStretch::None)
                height = std::max(height, laid.height);
            p.rect = QRectF(left, t.top, width, height);
            if (band.stretched)
                placed.height = std::max(placed.height, t.top + height);
            placed.texts.push_back(std::move(p));
        }
        for (std::size_t i = 0; i < band.texts.size(); ++i) {
            if (band.texts[i].stretch == ReportStretch::MaxHeight)
                placed.texts[i].rect.setHeight(std::max(placed.texts[i].rect.height(),
                                                        placed.height - band.texts[i].top));
        }
        return placed;
    }

    // Puts a placed band on the current page at y, cut at the bottom limit.
    void put(const ReportPage &page, PlacedBand band, double y, double bottomLimit)
    {
        PreparedPage &out = result_.pages.back();
        for (PreparedText &t : band.texts) {
            t.rect.translate(page.printableLeft(), y);
            if (t.rect.bottom() > bottomLimit)
                t.rect.setBottom(std::max(t.rect.top(), bottomLimit));
            out.texts.push_back(std::move(t));
        }
    }

    void startPage(const ReportPage &page, bool first)
    {
        PreparedPage prepared;
        prepared.width = page.width();
        prepared.height = page.height();
        result_.pages.push_back(std::move(prepared));
        const int pageNo = static_cast<int>(result_.pages.size());
        y_ = page.printableTop();
        // The footers' heights first: the bands at the top stop above them.
        std::vector<PlacedBand> footers;
        footerTop_ = page.printableBottom();
        for (const ReportBand &band : page.bands) {
            if (band.kind != ReportBandKind::PageFooter)
                continue;
            footers.push_back(placeBand(page, band, -1, pageNo));
            footerTop_ -= footers.back().height;
        }
        footerTop_ = std::max(footerTop_, y_);
        auto putTop = [&](ReportBandKind kind) {
            for (const ReportBand &band : page.bands) {
                if (band.kind != kind)
                    continue;
                PlacedBand placed = placeBand(page, band, -1, pageNo);
                const double h = placed.height;
                put(page, std::move(placed), y_, footerTop_);
                y_ = std::min(y_ + h, footerTop_);
            }
        };
        if (first)
            putTop(ReportBandKind::ReportTitle);
        putTop(ReportBandKind::PageHeader);
        double footerY = footerTop_;
        for (PlacedBand &footer : footers) {
            const double h = footer.height;
            put(page, std::move(footer), footerY, page.printableBottom());
            footerY += h;
        }
        recordsOnPage_ = 0;
    }

    void runPage(const ReportPage &page)
    {
        startPage(page, true);
        for (const ReportBand &band : page.bands) {
            if (band.kind != ReportBandKind::MasterData)
                continue;
            for (int recNo = 0; recNo < band.records; ++recNo) {
                PlacedBand row = placeBand(page, band, recNo, static_cast<int>(result_.pages.size()));
                if (y_ + row.height > footerTop_ && recordsOnPage_ > 0) {
                    startPage(page, false);
                    // The page number may be part of the row's texts.
                    row = placeBand(page, band, recNo, static_cast<int>(result_.pages.size()));
                }
                const double h = row.height;
                put(page, std::move(row), y_, footerTop_);
                y_ = std::min(y_ + h, footerTop_);
                ++recordsOnPage_;
            }
        }
    }

    const ReportModel &model_;
    int totalPages_;
    LinesCache &lines_;
    PreparedReport result_;
    double y_ = 0.0;
    double footerTop_ = 0.0;
    int recordsOnPage_ = 0;
};

bool UsesTotalPages(const ReportModel &model)
{
    for (const ReportPage &page : model.pages)
        for (const ReportBand &band : page.bands)
            for (const ReportText &text : band.texts)
                if (text.text.contains(QLatin1String("[TotalPages#]")))
                    return true;
    return false;
}

} // namespace

QFont ReportQFont(const ReportFont &font, int deviceDpiY)
{
    QFont f(font.family);
    const int dpi = deviceDpiY > 0 ? deviceDpiY : 96;
    f.setPointSizeF(std::max(0.5, font.pointSize) * 96.0 / dpi);
    f.setBold(font.bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QStringList ReportTextLines(const QString &text, const ReportFont &font, double width, bool wordWrap)
{
    return LinesOf(text, Measurer(font), width, wordWrap);
}

double ReportLineWidth(const QString &line, const ReportFont &font)
{
    return Measurer(font).width(line);
}

double ReportLineHeight(const ReportFont &font)
{
    return Measurer(font).lineHeight();
}

double ReportTextHeight(const QString &text, const ReportFont &font, double width, bool wordWrap)
{
    const qsizetype lines = text.isEmpty() ? 1 : ReportTextLines(text, font, width, wordWrap).size();
    return std::max<qsizetype>(1, lines) * ReportLineHeight(font) + 2 * ReportTextGapY;
}

QString ExpandReportText(const QString &text, const ReportModel::ValueCallback &getValue, int recNo, int page,
                         int totalPages)
{
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            out += QStringView(text).mid(pos);
            break;
        }
        out += QStringView(text).mid(pos, open - pos);
        const QString name = text.mid(open + 1, close - open - 1);
        std::optional<QString> value;
        if (getValue)
            value = getValue(name, recNo);
        if (value)
            out += *value;
        else if (name == QLatin1String("Page#"))
            out += QString::number(page);
        else if (name == QLatin1String("TotalPages#"))
            out += QString::number(totalPages);
        pos = close + 1;
    }
    return out;
}

PreparedReport PrepareReport(const ReportModel &model)
{
    LinesCache lines;
    if (!UsesTotalPages(model))
        return Paginator(model, 0, lines).run();
    // A first run counts the pages. Should the count's own digits move a
    // page break, a third run takes the count of the second.
    const int total = static_cast<int>(Paginator(model, 0, lines).run().pages.size());
    PreparedReport report = Paginator(model, total, lines).run();
    if (static_cast<int>(report.pages.size()) != total)
        report = Paginator(model, static_cast<int>(report.pages.size()), lines).run();
    return report;
}

} // namespace platform
