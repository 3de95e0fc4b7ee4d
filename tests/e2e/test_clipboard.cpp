// The clipboard copies of the real program under Xvfb, started through the
// keyboard shortcuts and the chart's menu, read back from outside the
// program with xclip: the exact text of every table copy (TAB between
// fields, CR LF after every line, numbers with the user's decimal comma),
// the chart's points and the chart's picture.

#include "e2e_window.h"
#include "support_menu.h"

#include "archive/SeriesStats.h"
#include "archive/StrengthClass.h"
#include "common/SampleArchive.h"
#include "platform/Format.h"

#include <QStringList>

#include <cstdio>

using namespace e2ewindow;

namespace {

const std::string CrLf = "\r\n";

// Series 1 and 2 with all impacts equal (25 and 30 MPa); the first one's
// object name holds a TAB and a line break, which the copies show as blanks.
std::unique_ptr<archive::ArchiveStore> TwoSeries()
{
    auto store = velortest::NewStore();
    archive::ArchiveRecord first =
        velortest::SampleSeries(0, {25, 25, 25}, velortest::SampleTime{3, 3, 21, 9, 5, 7});
    velortest::SetSampleName(first.ObjectName, "Br\tid\nge");
    velortest::PlaceSeries(*store, {0, 1}, {first, velortest::SampleSeries(1, {30, 30, 30, 30})});
    return store;
}

std::string Utf8(const QString &s)
{
    return s.toStdString();
}

// Table 2 of the first series as the program shows it, with a decimal comma.
std::string Table2Text(archive::ArchiveStore &store)
{
    auto series = std::make_unique<archive::ArchiveRecord>();
    archive::SeriesStatsBlock stats;
    EXPECT_TRUE(archive::LoadSeries(store, 0, true, archive::RejectionBand::Percent10, *series, stats));
    const QString comma = QStringLiteral(",");
    QStringList rows(8);
    rows[0] = QString();
    rows[1] = QStringLiteral("Direction");
    rows[2] = QStringLiteral("Impacts amplitude, mV");
    rows[3] = QStringLiteral("Impacts duration, mks");
    rows[4] = QStringLiteral("Impacts energy, mV*ms");
    rows[5] = QStringLiteral("Strength, MPa");
    rows[6] = QStringLiteral("Strength Class");
    rows[7] = QStringLiteral("Deviation, %");
    for (int k = 0; k < 3; ++k) {
        const auto j = static_cast<std::size_t>(k);
        rows[0] += QStringLiteral("\t%1-st impact").arg(k + 1);
        rows[1] += QLatin1Char('\t') + QString(QChar(0x25B2));
        rows[2] += QStringLiteral("\t250,0");
        rows[3] += QLatin1Char('\t') + platform::FormatFloat(u"0", stats.Duration[j], comma);
        rows[4] += QLatin1Char('\t') + platform::FormatFloat(u"0.000", stats.Energy[j], comma);
        rows[5] += QStringLiteral("\t25,0");
        rows[6] += QLatin1Char('\t') + archive::StrengthClass(1, 25.0f);
        rows[7] += QLatin1Char('\t') + platform::FormatFloat(u"0.0", stats.Deviation[j], comma);
    }
    return Utf8(rows.join(QStringLiteral("\r\n"))) + CrLf;
}

} // namespace

TEST_F(E2eTest, EveryCopyPutsItsExactTextOnTheClipboard)
{
    ASSERT_TRUE(WriteSettings(home));
    auto store = TwoSeries();
    const std::string project = home + "/two.velor";
    ASSERT_TRUE(WriteProject(project, *store));

    // A German locale: the program writes numbers with a decimal comma.
    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home, {project}, {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}));
    const std::string main = e2e::WaitForWindow(xvfb, "^VELOR-3\\.9/4\\.1 - two$");
    ASSERT_FALSE(main.empty()) << program.Output();

    const std::string cls25 = Utf8(archive::StrengthClass(1, 25.0f));
    const std::string cls30 = Utf8(archive::StrengthClass(1, 30.0f));
    const std::string header = "#\tDate\tTime\tStrength\tClass\tObject\tObj. #\tMaterial\tVariation\tSwing\tImpacts" +
                               CrLf + "\td:m:y\th:m:s\tMPa\t\t\t\t\t%\t%\t" + CrLf;
    const std::string row1 = "1\t03.03.21\t09:05:07\t25,0\t" + cls25 + "\tBr id ge\t7\tConcrete\t0\t0\t3" + CrLf;
    const std::string row2 = "2\t17.09.24\t14:05:00\t30,0\t" + cls30 + "\tBridge\t7\tConcrete\t0\t0\t4" + CrLf;

    // Table 1 with one row selected: Ctrl+C copies the whole table.
    ASSERT_TRUE(e2e::Click(xvfb, main, Table1X, Table1Y));
    ASSERT_TRUE(e2e::Key(xvfb, {"Up", "Up", "Up", "ctrl+c"}));
    std::string text = ClipboardChanged(xvfb, "");
    EXPECT_EQ(text, header + row1 + row2);

    // Ctrl+A, then Ctrl+C: the block of every series row, no header.
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+a", "ctrl+c"}));
    text = ClipboardChanged(xvfb, text);
    EXPECT_EQ(text, row1 + row2);

    // The chart's menu (a right click without a drag): its points.
    ASSERT_TRUE(e2e::Key(xvfb, {"Up"})); // back to one row: all impacts of series 1
    ASSERT_TRUE(e2e::ChooseMenuItem(xvfb, main, ChartX, ChartY, {"Down", "Down"}, 3));
    text = ClipboardChanged(xvfb, text);
    const std::string dataHead = "#\tDate\tTime\tStrength\tClass\tObject\tObj. #" + CrLf + "1\t03.03.21\t09:05:07\t25,0\t" +
                                 cls25 + "\tBr id ge\t7" + CrLf +
                                 "Material coefficients: a2=1,200E-04, a1=2,500E-02, a0=1,500E+00, Kf=1,000E+00" +
                                 CrLf + CrLf + "1-st impact\t\t2-st impact\t\t3-st impact" + CrLf +
                                 "t1\tU1\tt2\tU2\tt3\tU3" + CrLf;
    ASSERT_EQ(text.substr(0, dataHead.size()), dataHead);
    // 250 points of three curves; range code 0 starts at -39 microseconds.
    const std::string points = text.substr(dataHead.size());
    EXPECT_EQ(points.rfind("-39,00\t0,00\t-39,00\t0,00\t-39,00\t0,00" + CrLf, 0), 0u) << points.substr(0, 80);
    size_t lines = 0;
    for (size_t at = points.find(CrLf); at != std::string::npos; at = points.find(CrLf, at + 2))
        ++lines;
    EXPECT_EQ(lines, 250u);
    EXPECT_EQ(points.substr(points.size() - 2), CrLf);

    // The chart as a picture: an image on the clipboard.
    ASSERT_TRUE(e2e::ChooseMenuItem(xvfb, main, ChartX, ChartY, {"Down"}, 3));
    std::string targets;
    e2e::WaitUntil([&] {
        targets = Clipboard(xvfb, "TARGETS");
        return targets.find("image/png") != std::string::npos;
    });
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    EXPECT_EQ(Clipboard(xvfb, "image/png").substr(1, 3), "PNG");
    text = Clipboard(xvfb);

    // Table 2, then the coefficient table, by Ctrl+C in each.
    ASSERT_TRUE(e2e::Click(xvfb, main, Table2X, Table2Y));
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+c"}));
    text = ClipboardChanged(xvfb, text);
    EXPECT_EQ(text, Table2Text(*store));

    ASSERT_TRUE(e2e::Click(xvfb, main, CoefX, CoefY));
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+c"}));
    text = ClipboardChanged(xvfb, text);
    EXPECT_EQ(text, "Material coefficients\ta2=1,200E-04\ta1=2,500E-02\ta0=1,500E+00\tKf=1,000E+00" + CrLf);

    // On a Russian layout the same keys type Cyrillic letters; Ctrl and the
    // key at the place of C still copy table 1.
    const e2e::CommandResult layout =
        e2e::RunCommand({"setxkbmap", "-layout", "ru"}, {"DISPLAY=" + xvfb.Display()});
    if (layout.exitCode == 0) {
        ASSERT_TRUE(e2e::Click(xvfb, main, Table1X, Table1Y));
        ASSERT_TRUE(e2e::Key(xvfb, {"Up", "Up", "Up", "ctrl+Cyrillic_es"}));
        text = ClipboardChanged(xvfb, text);
        EXPECT_EQ(text, header + row1 + row2);
        e2e::RunCommand({"setxkbmap", "-layout", "us"}, {"DISPLAY=" + xvfb.Display()});
    } else {
        std::fprintf(stderr, "No Russian layout on this X server; skipped that part\n");
    }

    Screenshot("after-copies", main);
    ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY));
    EXPECT_EQ(program.WaitExit(), 0) << program.Output();
}
