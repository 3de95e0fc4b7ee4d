// The report of the archive: project name and export names, the rows from
// the selection, the column widths, the names' values, the page with its
// bands, and whole runs whose lines are table 1's texts exactly.

#include <gtest/gtest.h>

#include "common/QtTestApplication.h"
#include "common/SampleArchive.h"
#include "common/ShippedLanguage.h"
#include "support_tables.h"
#include "support_window.h"

#include "archive/ProjectFile.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/Messages.h"
#include "platform/IniFile.h"
#include "mainwindow/Report.h"
#include "mainwindow/Tables.h"
#include "platform/Language.h"
#include "platform/widgets/ReportLayout.h"
#include "platform/widgets/ReportPreview.h"
#include "platform/widgets/StringGridModel.h"

#include <QDir>
#include <QFile>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <map>
#include <ostream>

using platform::GridRect;
using platform::PreparedPage;
using platform::PreparedReport;
using platform::ReportBandKind;
using platform::StringGridModel;
using namespace report;

static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

class LanguageGuard {
public:
    explicit LanguageGuard(int lang) : old_(platform::LangIndex.load()) { platform::LangIndex = lang; }
    ~LanguageGuard() { platform::LangIndex = old_; }

private:
    int old_;
};

// Table 1 with its shape and options, series rows 2 .. rows + 1 holding
// "c<column>r<row>", every column 60 pixels wide.
void fillTable(StringGridModel &t1, int rows)
{
    tables::SetupTable1(t1);
    t1.setRowCount(rows + 2);
    for (int r = 0; r < rows + 2; ++r)
        for (int c = 0; c < t1.colCount(); ++c)
            t1.setCell(c, r, QStringLiteral("c%1r%2").arg(c).arg(r));
    for (int c = 0; c < t1.colCount(); ++c)
        t1.setColWidth(c, 60);
}

// The data lines of prepared pages: the texts of each row of framed cells
// below the heading, left to right, keyed by their place.
std::vector<QStringList> lines(const PreparedReport &report, int headingRowsPerPage = 1)
{
    std::vector<QStringList> out;
    for (const PreparedPage &page : report.pages) {
        std::map<double, std::map<double, QString>> rows;
        for (const platform::PreparedText &t : page.texts)
            if (t.frame)
                rows[t.rect.top()][t.rect.left()] = t.text;
        int skip = headingRowsPerPage;
        for (const auto &[top, row] : rows) {
            (void)top;
            if (skip-- > 0)
                continue;
            QStringList texts;
            for (const auto &[left, text] : row) {
                (void)left;
                texts << text;
            }
            out.push_back(texts);
        }
    }
    return out;
}

QStringList headingOf(const PreparedPage &page)
{
    std::map<double, std::map<double, QString>> rows;
    for (const platform::PreparedText &t : page.texts)
        if (t.frame)
            rows[t.rect.top()][t.rect.left()] = t.text;
    QStringList texts;
    if (!rows.empty())
        for (const auto &[left, text] : rows.begin()->second) {
            (void)left;
            texts << text;
        }
    return texts;
}

bool hasText(const PreparedPage &page, const QString &text)
{
    for (const platform::PreparedText &t : page.texts)
        if (t.text == text)
            return true;
    return false;
}

QByteArray shippedResource(const char *name)
{
    QFile f(velortest::ShippedLanguageFile(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// ---- Names, rows, widths -------------------------------------------------------------

TEST(ReportProjectName, FileNameLessItsLastSixCharacters)
{
    struct Case {
        const char *path;
        const char *name;
    } cases[] = {
        {"/home/user/Data/site7.velor", "site7"},
        {"site7.velor", "site7"},
        {"/data/a.b", "a.b"},        // fewer than six characters: kept whole
        {"/data/abcdef", ""},        // exactly six: empty
        {"/data/abcdefg", "a"},
        {"/data/site7.VELOR", "site7"},
        {"", ""},                    // no project
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportProjectName(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

TEST(ReportExportFilters, SixFormatsWithTheExportName)
{
    const auto filters = ReportExportFilters(QStringLiteral("site7"));
    QStringList names;
    for (const auto &f : filters)
        names << f.fileName;
    EXPECT_EQ(names, (QStringList{"site7.bmp", "site7.jpg", "site7.gif", "site7.pdf", "site7.html", "site7.txt"}));
}

TEST(ReportExportName, ProjectLessItsExtensionElseTheSaveDialogsName)
{
    const QDateTime now(QDate(2022, 8, 2), QTime(9, 5, 30));
    // With no project the name the project Save dialog proposes, without
    // its extension.
    const QString dated = archive::DefaultProjectFileName(now).chopped(archive::kProjectExtension.size());
    ASSERT_EQ(dated, QStringLiteral("220802.0905"));
    struct Case {
        const char *path;
        QString name;
    } cases[] = {
        {"/home/user/Data/site7.velor", "site7"},
        {"/data/site7.VELOR", "site7"},        // any case
        {"/data/a.b", "a.b"},                  // only ".velor" is taken off
        {"/data/abcdef", "abcdef"},            // six characters stay
        {"/data/bridge.velor.bak", "bridge.velor.bak"},
        {"/data/x.velor.velor", "x.velor"},    // one extension only
        {"", dated},                           // no project: never a hidden ".pdf"
        {"/data/.velor", dated},
    };
    for (const Case &c : cases) {
        const QString name = ReportExportName(QString::fromUtf8(c.path), now);
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << c.path;
    }
}

TEST(ReportExportFolder, ProjectFolderElseLastReadElseDocuments)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("projects"));
    const QString last = dir.filePath(QStringLiteral("last"));
    const QString docs = dir.filePath(QStringLiteral("docs"));
    for (const QString &f : {project, last, docs})
        ASSERT_TRUE(QDir().mkpath(f));
    const QString gone = dir.filePath(QStringLiteral("gone"));
    struct Case {
        QString projectPath, lastRead;
        QString folder;
    } cases[] = {
        {project + QStringLiteral("/site7.velor"), last, project},
        {QString(), last + QLatin1Char('/'), last},
        {QString(), QString(), docs},
        {gone + QStringLiteral("/site7.velor"), last, last}, // the project's folder has gone
        {QString(), gone, docs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportExportFolder(c.projectPath, c.lastRead, docs), c.folder)
            << c.projectPath.toStdString() << " | " << c.lastRead.toStdString();
}

TEST(ChooseReportRows, WholeArchiveOrTheSelectedBlock)
{
    StringGridModel t1;
    fillTable(t1, 20); // rows 2 .. 21
    int asked = 0;
    auto answer = [&asked](bool yes) {
        return [&asked, yes] {
            ++asked;
            return yes;
        };
    };
    const ReportRange whole{2, 20};

    t1.setRow(7); // one row selected: no question
    EXPECT_EQ(ChooseReportRows(t1, answer(true)), whole);
    EXPECT_EQ(asked, 0);

    t1.clearSelection(); // nothing highlighted
    EXPECT_EQ(ChooseReportRows(t1, answer(true)), whole);
    EXPECT_EQ(asked, 0);

    t1.setSelection(GridRect{0, 5, 10, 9});
    EXPECT_EQ(ChooseReportRows(t1, answer(true)), (ReportRange{5, 5}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ChooseReportRows(t1, answer(false)), whole);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ChooseReportRows(t1, {}), whole); // nobody to ask: the whole archive
}

TEST(ReportColumnWidths, ShareOfThePageLessTheInset)
{
    StringGridModel t1;
    fillTable(t1, 1);
    // Eleven columns of 60 on A4 (W 794, A 694): 694 * 60 / 660 = 63 each.
    EXPECT_EQ(ReportColumnWidths(t1, 794), std::vector<int>(11, 63));

    // A column narrower than 20 pixels counts as 20.
    t1.setColWidth(0, 5);
    t1.setColWidth(1, 0);
    t1.setColWidth(3, 140);
    const std::vector<int> w = ReportColumnWidths(t1, 794);
    const int sum = 20 + 20 + 60 + 140 + 7 * 60; // 600
    EXPECT_EQ(w[0], 694 * 20 / sum);
    EXPECT_EQ(w[1], 694 * 20 / sum);
    EXPECT_EQ(w[3], 694 * 140 / sum);
    EXPECT_EQ(w[10], 694 * 60 / sum);
    int total = 0;
    for (int x : w)
        total += x;
    EXPECT_LE(total, 694);
    EXPECT_GE(total, 694 - 10);

    // Very wide grid columns do not overflow; a paper narrower than the
    // inset gives no width at all rather than negative ones.
    for (int c = 0; c < 11; ++c)
        t1.setColWidth(c, 100000000);
    EXPECT_EQ(ReportColumnWidths(t1, 794), std::vector<int>(11, 63));
    EXPECT_EQ(ReportColumnWidths(t1, 60), std::vector<int>(11, 0));
}

// ---- Values -----------------------------------------------------------------------

TEST(ReportValue, HeadingsCellsAndNoValue)
{
    StringGridModel t1;
    fillTable(t1, 10);
    const ReportRange range{5, 3};
    struct Case {
        const char *name;
        int lang;
        bool mpa;
        const char *value;
    } headings[] = {
        {"T0", 1, true, "#"},
        {"T0", 0, true, "№"},
        {"T1", 1, true, "Date"},
        {"T2", 0, true, "Время"},
        {"T3", 1, true, "Strength, MPa"},
        {"T3", 1, false, "Strength, kgs/sm2"},
        {"T3", 0, false, "Прочность, кгс/см2"},
        {"T4", 1, true, "Class"},
        {"T5", 1, true, "Object"},
        {"T6", 0, true, "№ об."},
        {"T7", 1, true, "Material"},
        {"T8", 0, true, "К.вар."}, // no unit
        {"T8", 1, true, "Variation"},
        {"T9", 1, true, "Swing, %"},
        {"T10", 1, true, "Impacts"},
    };
    for (const Case &c : headings) {
        const auto v = ReportValue(QString::fromUtf8(c.name), 0, t1, range, c.mpa, c.lang);
        ASSERT_TRUE(v.has_value()) << c.name;
        EXPECT_EQ(*v, QString::fromUtf8(c.value)) << c.name << " " << c.lang;
    }
    EXPECT_EQ(*ReportValue(QStringLiteral("T9"), 0, t1, range, true, 0), UiText(41, 0) + QStringLiteral(", %"));

    // Cells: column of the name, row recNo + ReportFirstRow.
    EXPECT_EQ(ReportValue(QStringLiteral("0"), 0, t1, range, true, 1), QStringLiteral("c0r5"));
    EXPECT_EQ(ReportValue(QStringLiteral("10"), 2, t1, range, true, 1), QStringLiteral("c10r7"));
    EXPECT_EQ(ReportValue(QStringLiteral("3"), 3, t1, range, true, 1), QString()); // past the last line
    EXPECT_EQ(ReportValue(QStringLiteral("3"), -1, t1, range, true, 1), QString());

    for (const char *other : {"t0", "T11", "11", "00", " 0", "T", "", "Page#", "TotalPages#", "T3 "})
        EXPECT_FALSE(ReportValue(QString::fromUtf8(other), 0, t1, range, true, 1).has_value()) << other;
}

TEST(ReportCreatedLine, DateOrderByLanguage)
{
    const QDateTime at(QDate(2022, 8, 2), QTime(9, 5, 30));
    EXPECT_EQ(ReportCreatedLine(at, 1, u":"), QStringLiteral("(report created on 2022.08.02, 9:05)"));
    EXPECT_EQ(ReportCreatedLine(at, 0, u":"), QStringLiteral("(отчет создан 2.08.2022, 9:05)"));
    EXPECT_EQ(ReportCreatedLine(QDateTime(QDate(2023, 12, 24), QTime(23, 59)), 1, u"."),
              QStringLiteral("(report created on 2023.12.24, 23.59)"));
}

// ---- The page ------------------------------------------------------------------------

TEST(BuildReport, UprightPageWithItsBandsAndTexts)
{
    StringGridModel t1;
    fillTable(t1, 4);
    platform::ReportModel model;
    model.addPage(); // left from an earlier run: cleared
    ReportInput in;
    in.Table1 = &t1;
    in.Range = {2, 4};
    in.Lang = 1;
    in.Now = QDateTime(QDate(2022, 8, 2), QTime(9, 5));
    in.PaperMm = QSizeF(297, 210); // a printer whose default is landscape
    BuildReport(model, in);

    ASSERT_EQ(model.pages.size(), 1u);
    const platform::ReportPage &page = model.pages[0];
    EXPECT_EQ(page.width(), 794);
    EXPECT_EQ(page.height(), 1123);
    EXPECT_DOUBLE_EQ(page.leftMargin, 20);
    EXPECT_DOUBLE_EQ(page.rightMargin, 5);
    EXPECT_DOUBLE_EQ(page.topMargin, 10);
    EXPECT_DOUBLE_EQ(page.bottomMargin, 10);
    ASSERT_EQ(page.bands.size(), 4u);

    const auto &title = page.bands[0];
    EXPECT_EQ(title.kind, ReportBandKind::ReportTitle);
    EXPECT_EQ(title.height, 30);
    EXPECT_TRUE(title.stretched);
    ASSERT_EQ(title.texts.size(), 2u);
    EXPECT_EQ(title.texts[0].text, QStringLiteral("Measured strength values"));
    EXPECT_EQ(title.texts[0].font.pointSize, 14);
    EXPECT_TRUE(title.texts[0].font.bold);
    EXPECT_TRUE(title.texts[0].alignToBandWidth);
    EXPECT_EQ(title.texts[0].hAlign, platform::ReportHAlign::Center);
    EXPECT_EQ(title.texts[1].text, QStringLiteral("(report created on 2022.08.02, 9:05)"));
    EXPECT_EQ(title.texts[1].top, 25);
    EXPECT_EQ(title.texts[1].font.pointSize, 9);
    EXPECT_FALSE(title.texts[1].font.bold);

    const auto &header = page.bands[1];
    const auto &data = page.bands[2];
    EXPECT_EQ(header.kind, ReportBandKind::PageHeader);
    EXPECT_EQ(data.kind, ReportBandKind::MasterData);
    EXPECT_EQ(data.records, 4);
    ASSERT_EQ(header.texts.size(), 11u);
    ASSERT_EQ(data.texts.size(), 11u);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        const auto &h = header.texts[static_cast<std::size_t>(i)];
        const auto &d = data.texts[static_cast<std::size_t>(i)];
        EXPECT_EQ(h.text, QStringLiteral("[T%1]").arg(i));
        EXPECT_EQ(d.text, QStringLiteral("[%1]").arg(i));
        EXPECT_EQ(h.left, 63 * i);
        EXPECT_EQ(h.width, 63);
        EXPECT_EQ(h.height, 20);
        EXPECT_EQ(d.left, h.left);
        EXPECT_EQ(d.width, h.width);
        EXPECT_TRUE(h.frame && d.frame && h.wordWrap && d.wordWrap);
        EXPECT_EQ(h.stretch, platform::ReportStretch::MaxHeight);
        EXPECT_EQ(d.stretch, platform::ReportStretch::MaxHeight);
        EXPECT_EQ(h.vAlign, platform::ReportVAlign::Center);
        EXPECT_EQ(h.font, (platform::ReportFont{QStringLiteral("Arial"), 9, true}));
        EXPECT_EQ(d.font, (platform::ReportFont{QStringLiteral("Arial"), 10, false}));
    }
    const auto &footer = page.bands[3];
    EXPECT_EQ(footer.kind, ReportBandKind::PageFooter);
    EXPECT_EQ(footer.top, 1123 - 20);
    ASSERT_EQ(footer.texts.size(), 1u);
    EXPECT_EQ(footer.texts[0].text, QStringLiteral("[Page#] / [TotalPages#]"));
    EXPECT_EQ(footer.texts[0].width, 11 * 63);
    EXPECT_TRUE(footer.texts[0].font.bold);
}

// ---- Whole reports -------------------------------------------------------------------

class ReportRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tables::SetupTable1(t1);
        tables::SetupTable2(t2);
        tables::SetupCoef(coef);
    }

    // An archive of n series shown in table 1 in the given unit.
    void showArchive(int n, bool mpa)
    {
        store = tablesupport::NewStore();
        std::vector<std::uint16_t> slotList;
        std::vector<archive::ArchiveRecord> records;
        for (int i = 0; i < n; ++i) {
            slotList.push_back(static_cast<std::uint16_t>(i));
            archive::ArchiveRecord r = tablesupport::MakeSeries(static_cast<std::uint16_t>(i),
                                                                {20.0f + i % 17, 22.5f, 24.0f + i % 5});
            tablesupport::SetName(r.ObjectName, i % 3 == 0 ? QByteArray("Bridge pier north side") : QByteArray("Wall"));
            records.push_back(r);
        }
        tablesupport::PlaceSeries(*store, slotList, records);
        tables::TableHeadersFill(t1, t2, coef, mpa);
        tables::TableUnits units;
        units.MPa = mpa;
        tables::FillTable1Rows(t1, *store, units);
        for (int c = 0; c < t1.colCount(); ++c)
            t1.setColWidth(c, c == 5 ? 90 : 55);
    }

    // The run with every dialog answered here; the preview is kept.
    ReportRun run(const QString &project = QStringLiteral("/data/site7.velor"))
    {
        ReportRun r;
        r.ProjectPath = project;
        r.RecordCount = store ? store->RecordCount : 0;
        r.PaperMm = QSizeF(210, 297);
        r.Now = QDateTime(QDate(2022, 8, 2), QTime(9, 5));
        r.AskSelectedBlock = [this] {
            ++questions;
            return answerYes;
        };
        r.SetStatusBarGeneral = [this](const QString &text) {
            status << text;
            previewShownBeforeStatus = previewShownBeforeStatus || shown > 0;
        };
        r.ShowPreview = [this](platform::ReportPreview &preview) {
            ++shown;
            prepared = preview.report();
            exportNames.clear();
            for (const auto &f : preview.exports())
                exportNames << f.fileName;
            printCaption = preview.PrintButton->text();
            caption = preview.windowTitle();
        };
        return r;
    }

    StringGridModel t1, t2, coef;
    std::unique_ptr<archive::ArchiveStore> store;
    bool answerYes = true;
    int questions = 0;
    int shown = 0;
    bool previewShownBeforeStatus = false;
    QStringList status;
    PreparedReport prepared;
    QStringList exportNames;
    QString printCaption;
    QString caption;
};

TEST_F(ReportRunTest, EmptyArchiveDoesNothing)
{
    StringGridModel empty;
    tables::SetupTable1(empty);
    ReportRun r = run();
    r.RecordCount = 0;
    EXPECT_FALSE(RunReport(nullptr, empty, r));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(status.isEmpty());
}

TEST_F(ReportRunTest, LinesAreTableOneTextsOnEveryPage)
{
    LanguageGuard english(1);
    showArchive(120, true);
    ASSERT_TRUE(RunReport(nullptr, t1, run()));
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(questions, 0); // one row selected
    EXPECT_EQ(status, QStringList{QStringLiteral("The report on the project \"site7\"")});
    EXPECT_FALSE(previewShownBeforeStatus);
    EXPECT_EQ(exportNames,
              (QStringList{"site7.bmp", "site7.jpg", "site7.gif", "site7.pdf", "site7.html", "site7.txt"}));
    EXPECT_EQ(printCaption, QStringLiteral("Print"));

    ASSERT_GE(prepared.pages.size(), 3u);
    const int total = static_cast<int>(prepared.pages.size());
    const QStringList heading = {"#", "Date", "Time", "Strength, MPa", "Class", "Object", "Obj. #",
                                 "Material", "Variation", "Swing, %", "Impacts"};
    for (int p = 0; p < total; ++p) {
        SCOPED_TRACE(p);
        const PreparedPage &page = prepared.pages[static_cast<std::size_t>(p)];
        EXPECT_EQ(page.width, 794);
        EXPECT_EQ(page.height, 1123);
        EXPECT_EQ(headingOf(page), heading);
        EXPECT_TRUE(hasText(page, QStringLiteral("%1 / %2").arg(p + 1).arg(total)));
        EXPECT_EQ(hasText(page, QStringLiteral("Measured strength values")), p == 0);
        EXPECT_EQ(hasText(page, QStringLiteral("(report created on 2022.08.02, 9:05)")), p == 0);
    }
    const std::vector<QStringList> got = lines(prepared);
    ASSERT_EQ(got.size(), 120u);
    for (int i = 0; i < 120; ++i)
        ASSERT_EQ(got[static_cast<std::size_t>(i)], t1.rowTexts(i + 2)) << i;
}

TEST_F(ReportRunTest, SelectedBlockOrWholeArchiveByTheAnswer)
{
    showArchive(30, true);
    t1.setSelection(GridRect{0, 5, 10, 9});
    answerYes = true;
    ASSERT_TRUE(RunReport(nullptr, t1, run()));
    EXPECT_EQ(questions, 1);
    std::vector<QStringList> got = lines(prepared);
    ASSERT_EQ(got.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(got[static_cast<std::size_t>(i)], t1.rowTexts(5 + i));

    answerYes = false;
    ASSERT_TRUE(RunReport(nullptr, t1, run()));
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(lines(prepared).size(), 30u);
}

TEST_F(ReportRunTest, KgfUnitAndRussianInterface)
{
    LanguageGuard russian(0);
    showArchive(4, false);
    ReportRun r = run(QString()); // no project file
    r.MPa = false;
    r.LanguageResource = shippedResource("Russian.frc");
    ASSERT_FALSE(r.LanguageResource.isEmpty());
    ASSERT_TRUE(RunReport(nullptr, t1, r));
    EXPECT_EQ(status, QStringList{QStringLiteral("Сформирован отчет по проекту \"\"")});
    // The exports propose a visible name: the Save dialog's date and time.
    EXPECT_EQ(exportNames, (QStringList{"220802.0905.bmp", "220802.0905.jpg", "220802.0905.gif", "220802.0905.pdf",
                                        "220802.0905.html", "220802.0905.txt"}));
    EXPECT_EQ(printCaption, QStringLiteral("Печать"));
    EXPECT_EQ(caption, QStringLiteral("Предварительный просмотр"));
    ASSERT_EQ(prepared.pages.size(), 1u);
    const PreparedPage &page = prepared.pages[0];
    EXPECT_TRUE(hasText(page, QStringLiteral("Измеренные значения прочности")));
    EXPECT_TRUE(hasText(page, QStringLiteral("(отчет создан 2.08.2022, 9:05)")));
    const QStringList heading = headingOf(page);
    ASSERT_EQ(heading.size(), 11);
    EXPECT_EQ(heading[0], QStringLiteral("№"));
    EXPECT_EQ(heading[3], QStringLiteral("Прочность, кгс/см2"));
    // The strength column shows the table's kgf/cm2 texts.
    const std::vector<QStringList> got = lines(prepared);
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[static_cast<std::size_t>(i)], t1.rowTexts(i + 2));
    EXPECT_FALSE(got[0][3].contains(QLatin1Char('.')) || got[0][3].contains(QLatin1Char(',')));
}

TEST_F(ReportRunTest, TwoRunsBuildTheSameReport)
{
    showArchive(60, true);
    ASSERT_TRUE(RunReport(nullptr, t1, run()));
    const PreparedReport first = prepared;
    ASSERT_TRUE(RunReport(nullptr, t1, run()));
    ASSERT_EQ(prepared.pages.size(), first.pages.size());
    for (std::size_t p = 0; p < first.pages.size(); ++p) {
        ASSERT_EQ(prepared.pages[p].texts.size(), first.pages[p].texts.size());
        for (std::size_t i = 0; i < first.pages[p].texts.size(); ++i) {
            EXPECT_EQ(prepared.pages[p].texts[i].text, first.pages[p].texts[i].text);
            EXPECT_EQ(prepared.pages[p].texts[i].rect, first.pages[p].texts[i].rect);
        }
    }
    EXPECT_EQ(exportNames.size(), 6);
}

TEST_F(ReportRunTest, EventsDuringTheQuestionAndTheStatusTextChangeNothingOfTheReport)
{
    // The question and the status text let events run; the worker's new
    // archive may refill table 1 meanwhile. The report is the table the user
    // asked about. (A second report asked for meanwhile is refused by the
    // main window, which holds its archive for the whole report.)
    showArchive(30, true);
    t1.setSelection(GridRect{0, 5, 10, 9});
    std::vector<QStringList> asked;
    for (int row = 5; row <= 9; ++row)
        asked.push_back(t1.rowTexts(row));
    ReportRun r = run();
    r.AskSelectedBlock = [this] {
        ++questions;
        t1.setRowCount(4); // a new archive of two series
        for (int c = 0; c < t1.colCount(); ++c)
            t1.setCell(c, 2, QStringLiteral("new"));
        return true;
    };
    r.SetStatusBarGeneral = [this](const QString &text) {
        status << text;
        for (int c = 0; c < t1.colCount(); ++c)
            t1.setCell(c, 3, QStringLiteral("newer"));
    };
    ASSERT_TRUE(RunReport(nullptr, t1, r));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(status.size(), 1);
    EXPECT_EQ(lines(prepared), asked);
    // A later report sees the new table.
    ASSERT_TRUE(RunReport(nullptr, t1, run()));
    EXPECT_EQ(lines(prepared).size(), 2u);
}

namespace {

// Table 1's column widths as the main window gives them maximised on a
// screen 1920 pixels wide, table 1 taking 40 % of it.
void maximisedWidths(StringGridModel &t1)
{
    mainlayout::LayoutState state;
    state.Table1WidthRatio = 0.4f;
    mainlayout::LayoutInput in;
    in.ClientWidth = 1920;
    in.ClientHeight = 1000;
    in.WindowState = mainlayout::StateMaximized;
    in.Table1NonClientWidth = 18;
    in.Table2ColCount = 16;
    mainlayout::LayoutResult out;
    ASSERT_TRUE(mainlayout::FormResize(state, in, out));
    for (int c = 0; c < t1.colCount(); ++c)
        t1.setColWidth(c, out.Table1ColWidths[c]);
}

// The prepared text of a page that shows exactly this text.
const platform::PreparedText *textOf(const PreparedPage &page, const QString &text)
{
    for (const platform::PreparedText &t : page.texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

QString withoutBlanks(QString s)
{
    return s.remove(QLatin1Char(' '));
}

} // namespace

// Headings and cells whose words are wider than their column less its
// gaps, at the width of the maximised window: every character is in the
// laid-out lines, no line is wider than its cell's frame, a word that fits
// inside the frame stays whole on a line of its own ("Impacts"), and the
// row (the heading band too) grows with the line count.
TEST_F(ReportRunTest, WordsWiderThanTheirColumnArePrintedWhole)
{
    const QString name17 = QStringLiteral("Железобетонныйпро"); // 17 letters, no blank
    ASSERT_EQ(name17.size(), 17);
    struct Case {
        int lang;
        bool mpa;
        const char *heading; // a heading name, or
        int column;          // the column of a cell given its text
        QString cell;
    } cases[] = {
        {UiLangRussian, true, "T3", 3, {}},  // "Прочность, МПа"
        {UiLangRussian, false, "T3", 3, {}}, // "Прочность, кгс/см2"
        {UiLangRussian, true, "T9", 9, {}},  // "Размах, %"
        {UiLangEnglish, true, "T3", 3, {}},  // "Strength, MPa"
        {UiLangEnglish, false, "T3", 3, {}}, // "Strength, kgs/sm2"
        {UiLangEnglish, true, "T8", 8, {}},  // "Variation"
        {UiLangEnglish, true, "T10", 10, {}}, // "Impacts"
        {UiLangEnglish, true, nullptr, 5, name17},                    // object
        {UiLangEnglish, true, nullptr, 7, name17 + name17},           // material
        {UiLangRussian, true, nullptr, 6, QStringLiteral("Bridgepiernorth17")}, // the narrowest column
    };
    for (const Case &c : cases) {
        LanguageGuard language(c.lang);
        showArchive(6, c.mpa);
        maximisedWidths(t1);
        const int row = 3; // the second series
        QString text = c.cell;
        if (c.heading)
            text = *ReportValue(QString::fromLatin1(c.heading), 0, t1, ReportRange{}, c.mpa, c.lang);
        else
            t1.setCell(c.column, row, text);
        SCOPED_TRACE(text.toStdString());
        ReportRun r = run();
        r.MPa = c.mpa;
        ASSERT_TRUE(RunReport(nullptr, t1, r));
        ASSERT_EQ(prepared.pages.size(), 1u);
        const PreparedPage &page = prepared.pages[0];
        const platform::PreparedText *t = textOf(page, text);
        ASSERT_NE(t, nullptr);
        SCOPED_TRACE(t->lines.join(QStringLiteral(" | ")).toStdString());

        // The case is one the old layout cut: a word of it is wider than
        // the cell less its gaps.
        const double room = t->rect.width() - 2 * platform::ReportTextGapX;
        const double inside = t->rect.width() - 2 * platform::ReportTextClearX;
        double widest = 0;
        for (const QString &word : text.split(QLatin1Char(' ')))
            widest = std::max(widest, platform::ReportLineWidth(word, t->font));
        EXPECT_GT(widest, room);

        // Every character, in order; no line wider than the frame; a word
        // that fits inside it on a line of its own, whole.
        EXPECT_EQ(withoutBlanks(t->lines.join(QString())), withoutBlanks(text));
        for (const QString &line : t->lines)
            EXPECT_LE(platform::ReportLineWidth(line, t->font), inside + 0.01) << line.toStdString();
        for (const QString &word : text.split(QLatin1Char(' '))) {
            if (platform::ReportLineWidth(word, t->font) <= inside) {
                EXPECT_TRUE(t->lines.contains(word) || t->lines.filter(word).size() == 1) << word.toStdString();
            }
        }

        // The row holds its lines; its other cells grow with it; the rows
        // and headings of one line stay at the band's height.
        EXPECT_GE(t->rect.height(), t->lines.size() * t->lineHeight + 2 * platform::ReportTextGapY - 1e-6);
        for (const platform::PreparedText &other : page.texts) {
            if (other.frame && std::abs(other.rect.top() - t->rect.top()) < 1e-6) {
                EXPECT_DOUBLE_EQ(other.rect.height(), t->rect.height()) << other.text.toStdString();
            }
        }
        if (!c.heading) {
            ASSERT_GE(t->lines.size(), 2);
            const platform::PreparedText *plainRow = textOf(page, t1.cell(0, row + 2));
            ASSERT_NE(plainRow, nullptr);
            EXPECT_LT(plainRow->rect.height(), t->rect.height());
        }
    }
}

// The kgf/cm2 heading in its narrow column, as the preview shows it in
// each language: the words cut where they must, every line drawn clear of
// the frame (no ink on the pixels just inside its lines). With
// VELOR_REPORT_SHOTS set, the top of the preview's first page is kept there
// as preview-kgf-russian.png / preview-kgf-english.png to be looked at.
TEST_F(ReportRunTest, KgfHeadingInANarrowColumnOnThePreview)
{
    const QString shots = qEnvironmentVariable("VELOR_REPORT_SHOTS");
    for (int lang : {UiLangRussian, UiLangEnglish}) {
        SCOPED_TRACE(lang);
        LanguageGuard language(lang);
        showArchive(6, false);
        maximisedWidths(t1);
        const QString heading = *ReportValue(QStringLiteral("T3"), 0, t1, ReportRange{}, false, lang);
        ReportRun r = run();
        r.MPa = false;
        QImage shown;
        QRect cell; // the heading in the shown picture
        r.ShowPreview = [&](platform::ReportPreview &preview) {
            prepared = preview.report();
            preview.resize(1100, 700);
            preview.show();
            preview.setZoom(2.0);
            QApplication::processEvents();
            const platform::PreparedText *t = textOf(preview.report().pages[0], heading);
            ASSERT_NE(t, nullptr);
            const QRect page = preview.PageView->pageRect(0);
            shown = preview.PageView->grab(QRect(page.left(), page.top(), page.width(), 260)).toImage();
            cell = preview.PageView->toWidget(0, t->rect).translated(-page.topLeft());
        };
        ASSERT_TRUE(RunReport(nullptr, t1, r));
        ASSERT_FALSE(shown.isNull());
        const platform::PreparedText *t = textOf(prepared.pages[0], heading);
        ASSERT_NE(t, nullptr);
        EXPECT_GE(t->lines.size(), 2);
        EXPECT_EQ(withoutBlanks(t->lines.join(QString())), withoutBlanks(heading));

        // Two pixels a unit: the frame's line covers a pixel on each side of
        // its edge; the next two pixels inward stay paper.
        auto ink = [&shown](int x, int y) { return qGray(shown.pixel(x, y)) < 160; };
        int inkInside = 0;
        int inkAtAll = 0;
        for (int y = cell.top() + 3; y < cell.bottom() - 3; ++y) {
            for (int x : {cell.left() + 2, cell.left() + 3, cell.right() - 2, cell.right() - 3})
                inkInside += ink(x, y) ? 1 : 0;
            for (int x = cell.left() + 2; x < cell.right() - 2; ++x)
                inkAtAll += ink(x, y) ? 1 : 0;
        }
        EXPECT_EQ(inkInside, 0);
        EXPECT_GT(inkAtAll, 100); // the heading is drawn
        if (!shots.isEmpty())
            shown.save(QDir(shots).filePath(lang == UiLangRussian ? QStringLiteral("preview-kgf-russian.png")
                                                                 : QStringLiteral("preview-kgf-english.png")));
    }
}

// ---- The window's action -----------------------------------------------------------

namespace {

class ReportWindow : public windowsupport::WindowTest {
protected:
    // File > Print Report with the preview answered by `inPreview` (which
    // runs while the preview is open; the preview is closed after it).
    void PrintReport(const std::function<void(platform::ReportPreview &)> &inPreview)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *preview = qobject_cast<platform::ReportPreview *>(QApplication::activeModalWidget());
            if (!preview || seen)
                return;
            seen = true;
            poll.stop();
            inPreview(*preview);
            preview->reject();
        });
        poll.start();
        form->APrint->trigger();
        EXPECT_TRUE(seen) << "no preview";
    }
};

} // namespace

// An archive without a project: the export proposes the Save dialog's
// date-and-time name in the last folder of the file dialogs; the folder of
// the export is remembered for the next one.
TEST_F(ReportWindow, ExportsWithoutAProjectProposeAVisibleNameInTheLastFolder)
{
    const QString last = home.FilePath(QStringLiteral("measurements"));
    const QString chosen = home.FilePath(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(last));
    ASSERT_TRUE(QDir().mkpath(chosen));
    Start("[Config]\r\nLangId=Eng\r\nLastReadPath=" + last.toUtf8() + "/\r\n");
    archive::Archive() = *velortest::ChainStore529();
    form->DataTable1Fill();
    ASSERT_TRUE(form->Project.ProjectPath().isEmpty());

    windowsupport::Answerer answers;
    answers.files = {chosen + QStringLiteral("/first.pdf"), QString()};
    PrintReport([](platform::ReportPreview &preview) {
        EXPECT_TRUE(preview.runExport(preview.exports()[3])); // PDF
        EXPECT_FALSE(preview.runExport(preview.exports()[5])); // text, cancelled
    });
    ASSERT_EQ(answers.dialogs.size(), 2u);
    EXPECT_EQ(answers.dialogs[0].directory, last);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}\\.\\d{4}\\.pdf$")).match(answers.dialogs[0].fileName).hasMatch())
        << answers.dialogs[0].fileName.toStdString();
    // The second export of the same preview starts where the first went.
    EXPECT_EQ(answers.dialogs[1].directory, chosen);
    EXPECT_TRUE(answers.dialogs[1].fileName.endsWith(QLatin1String(".txt")));
    EXPECT_FALSE(answers.dialogs[1].fileName.startsWith(QLatin1Char('.')));
    EXPECT_TRUE(QFileInfo(chosen + QStringLiteral("/first.pdf")).size() > 0);
    EXPECT_EQ(form->SettingsIni->ReadString(QStringLiteral("Config"), QStringLiteral("LastReadPath"), QString()),
              chosen + QLatin1Char('/'));
    // The status text keeps the project name of its own rule: empty.
    EXPECT_EQ(Panel0(), QStringLiteral("The report on the project \"\""));

    // The next report starts in the remembered folder.
    answers.dialogs.clear();
    answers.files = {QString()};
    PrintReport([](platform::ReportPreview &preview) { preview.runExport(preview.exports()[0]); });
    ASSERT_EQ(answers.dialogs.size(), 1u);
    EXPECT_EQ(answers.dialogs[0].directory, chosen);
}

// With a project, the exports start beside it with its name.
TEST_F(ReportWindow, ExportsOfAProjectStartBesideIt)
{
    Start();
    const QString project = WriteProject(QStringLiteral("site7.velor"), *velortest::ChainStore529());
    OpenFromCommandLine(project);
    ASSERT_EQ(form->Project.ProjectPath(), project);
    windowsupport::Answerer answers;
    answers.files = {QString()};
    PrintReport([](platform::ReportPreview &preview) { preview.runExport(preview.exports()[1]); });
    ASSERT_EQ(answers.dialogs.size(), 1u);
    EXPECT_EQ(answers.dialogs[0].directory, QFileInfo(project).absolutePath());
    EXPECT_EQ(answers.dialogs[0].fileName, QStringLiteral("site7.jpg"));
}
