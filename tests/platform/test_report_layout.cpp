// The report model and its pagination: units and page sizes, names in
// brackets, records spread over pages with the heading on every page and
// the page numbers at the bottom, texts grown to their content.

#include <gtest/gtest.h>

#include "common/QtTestApplication.h"

#include "platform/widgets/ReportLayout.h"
#include "platform/widgets/ReportModel.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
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

// A4 upright with 10 mm margins: a title band of 30, a header of 20, a data
// band of 20 per record and a footer of 20 with the page numbers.
struct SmallReport {
    ReportModel model;
    int records = 0;

    explicit SmallReport(int recordCount, QStringList special = {}) : records(recordCount)
    {
        ReportPage &page = model.addPage();
        ReportBand &title = page.addBand(ReportBandKind::ReportTitle);
        title.height = 30;
        ReportText t;
        t.text = QStringLiteral("Title");
        t.setBounds(0, 0, 100, 30);
        title.texts.push_back(t);

        ReportBand &header = page.addBand(ReportBandKind::PageHeader);
        header.height = 20;
        header.stretched = true;
        for (int c = 0; c < 2; ++c) {
            ReportText h;
            h.text = QStringLiteral("[H%1]").arg(c);
            h.setBounds(c * 100, 0, 100, 20);
            h.stretch = ReportStretch::MaxHeight;
            h.wordWrap = true;
            h.frame = true;
            header.texts.push_back(h);
        }

        ReportBand &data = page.addBand(ReportBandKind::MasterData);
        data.height = 20;
        data.stretched = true;
        data.records = recordCount;
        for (int c = 0; c < 2; ++c) {
            ReportText d;
            d.text = QStringLiteral("[%1]").arg(c);
            d.setBounds(c * 100, 0, 100, 20);
            d.stretch = ReportStretch::MaxHeight;
            d.wordWrap = true;
            d.frame = true;
            data.texts.push_back(d);
        }

        ReportBand &footer = page.addBand(ReportBandKind::PageFooter);
        footer.height = 20;
        ReportText f;
        f.text = QStringLiteral("[Page#] / [TotalPages#]");
        f.alignToBandWidth = true;
        f.setBounds(0, 0, 200, 20);
        footer.texts.push_back(f);

        model.getValue = [special](const QString &name, int recNo) -> std::optional<QString> {
            if (name == QLatin1String("H0"))
                return QStringLiteral("Number");
            if (name == QLatin1String("H1"))
                return QStringLiteral("Value");
            if (name == QLatin1String("0"))
                return QStringLiteral("r%1").arg(recNo);
            if (name == QLatin1String("1"))
                return recNo < special.size() && !special[recNo].isEmpty() ? special[recNo]
                                                                         : QStringLiteral("v%1").arg(recNo);
            return std::nullopt;
        };
    }
};

const PreparedText *find(const PreparedPage &page, const QString &text)
{
    for (const PreparedText &t : page.texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

// The record numbers on a page, in order of their place from the top.
std::vector<int> recordsOn(const PreparedPage &page)
{
    std::vector<std::pair<double, int>> rows;
    for (const PreparedText &t : page.texts)
        if (t.text.startsWith(QLatin1Char('r')))
            rows.emplace_back(t.rect.top(), t.text.mid(1).toInt());
    std::sort(rows.begin(), rows.end());
    std::vector<int> out;
    for (const auto &r : rows)
        out.push_back(r.second);
    return out;
}

} // namespace

TEST(ReportUnits, PaperSizesInUnits)
{
    EXPECT_EQ(MmToReportUnits(210.0), 794);
    EXPECT_EQ(MmToReportUnits(297.0), 1123);
    EXPECT_EQ(MmToReportUnits(215.9), 816); // Letter
    EXPECT_EQ(MmToReportUnits(0.0), 0);

    ReportPage page;
    page.setPaper(QSizeF(297.0, 210.0)); // a printer that lies its paper down
    EXPECT_EQ(page.orientation(), ReportOrientation::Landscape);
    page.setOrientation(ReportOrientation::Portrait);
    EXPECT_EQ(page.width(), 794);
    EXPECT_EQ(page.height(), 1123);
    page.setOrientation(ReportOrientation::Portrait);
    EXPECT_EQ(page.width(), 794);
    page.leftMargin = 20;
    page.rightMargin = 5;
    EXPECT_NEAR(page.printableLeft(), 75.59, 0.01);
    EXPECT_NEAR(page.printableWidth(), 794 - 25 * 3.77953, 1e-9);
}

TEST(ReportUnits, PagesGetUniqueNames)
{
    ReportModel model;
    EXPECT_EQ(model.addPage().name, QStringLiteral("Page1"));
    EXPECT_EQ(model.addPage().name, QStringLiteral("Page2"));
    model.pages.front().name = QStringLiteral("Page3");
    EXPECT_EQ(model.addPage().name, QStringLiteral("Page1"));
    model.clear();
    EXPECT_TRUE(model.pages.empty());
}

TEST(ReportNames, ExpandedFromCallbackThenPageVariables)
{
    const ReportModel::ValueCallback values = [](const QString &name, int recNo) -> std::optional<QString> {
        if (name == QLatin1String("T0"))
            return QStringLiteral("#");
        if (name == QLatin1String("0"))
            return QStringLiteral("cell %1").arg(recNo);
        if (name == QLatin1String("raw"))
            return QStringLiteral("[T0] [Page#]"); // a value is never expanded again
        if (name == QLatin1String("Page#"))
            return std::nullopt;
        return std::nullopt;
    };
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"[T0]", "#"},
        {"[0]", "cell 7"},
        {"a[T0]b[0]c", "a#bcell 7c"},
        {"[Page#] / [TotalPages#]", "3 / 12"},
        {"[t0]", ""},       // names are case-sensitive
        {"[unknown]x", "x"}, // no value: empty
        {"[raw]", "[T0] [Page#]"},
        {"[T0", "[T0"},     // no closing bracket: copied
        {"]T0[", "]T0["},
        {"[]", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandReportText(QString::fromUtf8(c.text), values, 7, 3, 12), QString::fromUtf8(c.expected))
            << c.text;
    // Without a callback the page variables still resolve.
    EXPECT_EQ(ExpandReportText(QStringLiteral("[Page#]/[TotalPages#][0]"), {}, 0, 1, 2), QStringLiteral("1/2"));
}

TEST(ReportPagination, RecordsSpreadOverPagesWithHeadingAndNumbers)
{
    // Printable height 1123 - 2 x 37.8 = 1047.4; less the footer (20), the
    // title (30) and the header (20) the first page holds 48 records of 20,
    // the later ones (no title) 50.
    SmallReport r(150);
    const PreparedReport report = PrepareReport(r.model);
    ASSERT_EQ(report.pages.size(), 4u);

    const std::size_t expectedCounts[] = {48, 50, 50, 2};
    int next = 0;
    for (std::size_t p = 0; p < report.pages.size(); ++p) {
        SCOPED_TRACE(p);
        const PreparedPage &page = report.pages[p];
        EXPECT_EQ(page.width, 794);
        EXPECT_EQ(page.height, 1123);

        // Title on the first page only, the heading on every page right
        // below it, or at the top of the printable area.
        EXPECT_EQ(find(page, QStringLiteral("Title")) != nullptr, p == 0);
        const PreparedText *heading = find(page, QStringLiteral("Number"));
        ASSERT_NE(heading, nullptr);
        EXPECT_NEAR(heading->rect.top(), 37.7953 + (p == 0 ? 30 : 0), 1e-6);
        EXPECT_NE(find(page, QStringLiteral("Value")), nullptr);

        // The page number, centred over the printable width at the bottom.
        const PreparedText *number = find(page, QStringLiteral("%1 / 4").arg(p + 1));
        ASSERT_NE(number, nullptr);
        EXPECT_NEAR(number->rect.bottom(), 1123 - 37.7953, 1e-6);
        EXPECT_NEAR(number->rect.width(), 794 - 2 * 37.7953, 1e-6);

        // Records in order, continuing from the page before, all above the
        // footer and below the heading.
        const std::vector<int> records = recordsOn(page);
        ASSERT_EQ(records.size(), expectedCounts[p]);
        for (int rec : records)
            EXPECT_EQ(rec, next++);
        for (const PreparedText &t : page.texts) {
            if (!t.text.startsWith(QLatin1Char('r')) && !t.text.startsWith(QLatin1Char('v')))
                continue;
            EXPECT_LE(t.rect.bottom(), number->rect.top() + 1e-6) << t.text.toStdString();
            EXPECT_GE(t.rect.top(), heading->rect.bottom() - 1e-6) << t.text.toStdString();
        }
    }
    EXPECT_EQ(next, 150);
}

TEST(ReportPagination, NoRecordsStillOnePage)
{
    SmallReport r(0);
    const PreparedReport report = PrepareReport(r.model);
    ASSERT_EQ(report.pages.size(), 1u);
    EXPECT_NE(find(report.pages[0], QStringLiteral("Title")), nullptr);
    EXPECT_NE(find(report.pages[0], QStringLiteral("Number")), nullptr);
    EXPECT_NE(find(report.pages[0], QStringLiteral("1 / 1")), nullptr);
}

TEST(ReportPagination, ExactlyFullPageNeedsNoSecond)
{
    SmallReport full(48);
    EXPECT_EQ(PrepareReport(full.model).pages.size(), 1u);
    SmallReport oneMore(49);
    const PreparedReport report = PrepareReport(oneMore.model);
    ASSERT_EQ(report.pages.size(), 2u);
    EXPECT_EQ(recordsOn(report.pages[1]), std::vector<int>{48});
    EXPECT_NE(find(report.pages[1], QStringLiteral("2 / 2")), nullptr);
}

TEST(ReportPagination, WrappedTextGrowsItsWholeRow)
{
    SmallReport r(3, {QString(), QStringLiteral("a long text that wraps over several lines in its box")});
    const PreparedReport report = PrepareReport(r.model);
    ASSERT_EQ(report.pages.size(), 1u);
    const PreparedPage &page = report.pages[0];
    const PreparedText *longText = nullptr;
    for (const PreparedText &t : page.texts)
        if (t.text.startsWith(QLatin1String("a long")))
            longText = &t;
    ASSERT_NE(longText, nullptr);
    const PreparedText *sameRow = find(page, QStringLiteral("r1"));
    const PreparedText *before = find(page, QStringLiteral("r0"));
    const PreparedText *after = find(page, QStringLiteral("r2"));
    ASSERT_TRUE(sameRow && before && after);
    EXPECT_GT(longText->rect.height(), 40); // three lines or more of 10 pt
    EXPECT_DOUBLE_EQ(sameRow->rect.height(), longText->rect.height()); // the row's texts grow together
    EXPECT_DOUBLE_EQ(before->rect.height(), 20);
    EXPECT_NEAR(after->rect.top(), longText->rect.bottom(), 1e-6);       // the next row follows below
    EXPECT_GE(longText->rect.height(),
              ReportTextHeight(longText->text, longText->font, longText->rect.width(), true) - 1e-6);
}

TEST(ReportPagination, RecordTallerThanPageGetsItsOwnPageCutAtFooter)
{
    QString huge;
    for (int i = 0; i < 400; ++i)
        huge += QStringLiteral("word ");
    SmallReport r(3, {QString(), huge});
    const PreparedReport report = PrepareReport(r.model);
    ASSERT_EQ(report.pages.size(), 3u);
    EXPECT_EQ(recordsOn(report.pages[0]), std::vector<int>{0});
    EXPECT_EQ(recordsOn(report.pages[1]), std::vector<int>{1});
    EXPECT_EQ(recordsOn(report.pages[2]), std::vector<int>{2});
    const PreparedText *cut = find(report.pages[1], QStringLiteral("r1"));
    const PreparedText *number = find(report.pages[1], QStringLiteral("2 / 3"));
    ASSERT_TRUE(cut && number);
    EXPECT_NEAR(cut->rect.bottom(), number->rect.top(), 1e-6);
}

TEST(ReportPagination, StretchedTitleHoldsItsTexts)
{
    // A title band of 30 whose second text reaches 45: the band grows so the
    // header starts below it; an unstretched band keeps its height.
    for (bool stretched : {true, false}) {
        SmallReport r(1);
        ReportBand &title = r.model.pages[0].bands[0];
        title.stretched = stretched;
        ReportText second;
        second.text = QStringLiteral("Second");
        second.setBounds(0, 25, 100, 20);
        title.texts.push_back(second);
        const PreparedReport report = PrepareReport(r.model);
        const PreparedText *heading = find(report.pages[0], QStringLiteral("Number"));
        ASSERT_NE(heading, nullptr);
        EXPECT_NEAR(heading->rect.top(), 37.7953 + (stretched ? 45 : 30), 1e-6);
    }
}

TEST(ReportText, HeightFollowsLinesAndFont)
{
    const ReportFont small{QStringLiteral("Arial"), 9, false};
    const ReportFont big{QStringLiteral("Arial"), 14, true};
    const double one = ReportTextHeight(QStringLiteral("x"), small, 200, true);
    EXPECT_GT(one, 10);
    EXPECT_LT(one, 20);
    EXPECT_GT(ReportTextHeight(QStringLiteral("x"), big, 200, true), one);
    EXPECT_NEAR(ReportTextHeight(QStringLiteral("x\ny"), small, 200, false) - 2 * ReportTextGapY,
                2 * (one - 2 * ReportTextGapY), 2.0);
    // Without word wrap a long line stays one line.
    EXPECT_DOUBLE_EQ(ReportTextHeight(QStringLiteral("one two three four five"), small, 20, false), one);
    EXPECT_GT(ReportTextHeight(QStringLiteral("one two three four five"), small, 20, true), 3 * one - 6);
}

namespace {

// The text without its blanks: what must be printed, in order.
QString inked(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

} // namespace

namespace {

// Marks that belong to the character before them: never the first of a line.
bool followsItsWord(QChar c)
{
    return c.category() == QChar::Punctuation_Close || c.category() == QChar::Punctuation_Other ||
           c.category() == QChar::Punctuation_FinalQuote;
}

} // namespace

// Texts broken into lines at their break opportunities (blanks, hyphens),
// a comma or a per cent sign kept with its word; a word that fits inside
// the frame is never cut (it may run into the gaps), a wider one is cut as
// late as the box allows without leaving a single letter or a lone
// punctuation mark; every character is printed, in order. The widths are
// the report's columns at the width of a maximised window, where the
// headings used to leave orphans.
TEST(ReportTextLines, BrokenAtWordsWithPunctuationKeptAndWordsCutOnlyWhenTheyMust)
{
    const ReportFont plain{QStringLiteral("Arial"), 10, false};
    const ReportFont heading{QStringLiteral("Arial"), 9, true};
    struct Case {
        const char *text;
        ReportFont font;
        double width;
        QStringList notLines; // two lines that must not follow each other ("a|b"), or a line that must not be
        QStringList lines;    // the lines, where they do not depend on the font's widths
    } cases[] = {
        {"Размах, %", heading, 48, {"Размах|, %", ", %", ","}, {}},
        {"Swing, %", heading, 48, {"Swing|, %", ", %"}, {}},
        {"Strength, MPa", heading, 49, {"Strengt|h,", "h,", "h, MPa"}, {}},
        {"Strength, kgs/sm2", heading, 49, {"Strengt|h,", "h,", "h, kgs/", "/sm2"}, {}},
        {"Прочность, кгс/см2", heading, 49, {", кгс/см2", ","}, {}},
        {"Impacts", heading, 49, {"Impact|s", "s"}, {"Impacts"}},
        {"Variation", heading, 49, {"n"}, {}},
        {"Colonne-centrale9", plain, 63, {"Colonne-centr|ale9", "ale9"}, {"Colonne-", "centrale9"}},
        {"Bridge pier north side", plain, 63, {}, {}},
        {"Железобетонныйпро", plain, 40, {}, {}}, // 17 letters, no blank, a narrow column
        {"ABCDEFGHIJKLMNOPQ", plain, 63, {}, {}},
        {"Прочность, МПа", heading, 30, {}, {}},
        {"(Variation)", heading, 30, {"("}, {}},
        {"W", plain, 3, {}, {"W"}}, // one character wider than the box
        {",,,,,,,,,,,,,,,,,,,,", plain, 20, {}, {}}, // nothing but punctuation: cut all the same
        {"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", plain, 12, {}, {}}, // never between a letter and its accent
        {"", plain, 40, {}, {""}},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(text.toStdString() + " in " + std::to_string(c.width));
        const QStringList lines = ReportTextLines(text, c.font, c.width, true);
        SCOPED_TRACE(lines.join(QStringLiteral(" | ")).toStdString());
        const double room = c.width - 2 * ReportTextGapX + 0.01;
        const double inside = c.width - 2 * ReportTextClearX + 0.01;

        EXPECT_EQ(inked(lines.join(QString())), inked(text)); // every character, in order
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(lines, c.lines);
        }
        for (const QString &notLine : c.notLines) {
            const QStringList pair = notLine.split(QLatin1Char('|'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (pair.size() == 1) {
                    EXPECT_NE(lines[i], pair[0]);
                } else if (i + 1 < lines.size()) {
                    EXPECT_FALSE(lines[i] == pair[0] && lines[i + 1].startsWith(pair[1]));
                }
            }
        }
        const bool onlyPunctuation = std::all_of(text.begin(), text.end(), followsItsWord);
        const QStringList words = text.split(QLatin1Char(' '));
        qsizetype at = 0; // where the line stands in the text
        for (qsizetype i = 0; i < lines.size(); ++i) {
            at = text.indexOf(lines[i], at);
            ASSERT_GE(at, 0);
            const QString &line = lines[i];
            const bool oneCharacter =
                line.size() == 1 || (line.size() == 2 && line[1].category() == QChar::Mark_NonSpacing);
            // Inside the frame; wider than between the gaps only a word alone.
            if (!oneCharacter) {
                EXPECT_LE(ReportLineWidth(line, c.font), inside);
                if (ReportLineWidth(line, c.font) > room) {
                    EXPECT_FALSE(line.contains(QLatin1Char(' '))) << line.toStdString();
                }
            }
            if (!line.isEmpty()) {
                EXPECT_NE(line[0].category(), QChar::Mark_NonSpacing);
                // A mark that follows a blank is a word of its own ("Swing, %").
                if (!onlyPunctuation && at > 0 && text[at - 1] != QLatin1Char(' ')) {
                    EXPECT_FALSE(followsItsWord(line[0])) << line.toStdString();
                }
            }
            // A cut inside a word: the word does not fit inside the frame.
            if (i + 1 < lines.size() && !line.isEmpty() && !lines[i + 1].isEmpty() &&
                line.back() != QLatin1Char('-') && text.contains(line + lines[i + 1].left(1))) {
                const QString word = [&] {
                    for (const QString &w : words)
                        if (w.contains(line.split(QLatin1Char(' ')).back() + lines[i + 1].left(1)))
                            return w;
                    return QString();
                }();
                EXPECT_GT(ReportLineWidth(word, c.font), inside) << word.toStdString();
            }
        }
        // The height follows the line count.
        EXPECT_NEAR(ReportTextHeight(text, c.font, c.width, true),
                    std::max<qsizetype>(1, lines.size()) * ReportLineHeight(c.font) + 2 * ReportTextGapY, 1e-9);
    }
    // Without word wrap a line stays whole.
    EXPECT_EQ(ReportTextLines(QStringLiteral("Железобетонныйпро"), plain, 40, false),
              QStringList{QStringLiteral("Железобетонныйпро")});
    EXPECT_EQ(ReportTextLines(QStringLiteral("a\nb"), plain, 40, false),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(ReportPagination, RowGrowsToTheTallestBrokenCell)
{
    // A 17-letter name in a 100-unit column needs two lines: the row grows
    // to hold them, its other cell with it, and the lines are kept for the
    // renderer.
    const QString name = QStringLiteral("Железобетонныйпро");
    SmallReport r(3, {QString(), name + name});
    const PreparedReport report = PrepareReport(r.model);
    ASSERT_EQ(report.pages.size(), 1u);
    const PreparedText *cell = find(report.pages[0], name + name);
    const PreparedText *sameRow = find(report.pages[0], QStringLiteral("r1"));
    const PreparedText *next = find(report.pages[0], QStringLiteral("r2"));
    ASSERT_TRUE(cell && sameRow && next);
    ASSERT_GE(cell->lines.size(), 3);
    EXPECT_EQ(cell->lines.join(QString()), name + name);
    EXPECT_DOUBLE_EQ(cell->lineHeight, ReportLineHeight(cell->font));
    EXPECT_GE(cell->rect.height(), cell->lines.size() * cell->lineHeight + 2 * ReportTextGapY - 1e-9);
    EXPECT_DOUBLE_EQ(sameRow->rect.height(), cell->rect.height());
    EXPECT_NEAR(next->rect.top(), cell->rect.bottom(), 1e-6);
    for (const QString &line : cell->lines)
        EXPECT_LE(ReportLineWidth(line, cell->font), cell->rect.width() - 2 * ReportTextGapX + 0.01);
}
