// The report preview's language resources: the ".frc" format read as
// outside input, and the two files the program ships.

#include <gtest/gtest.h>

#include "common/QtTestApplication.h" // the program's folder for the shipped files
#include "common/ShippedLanguage.h"

#include "platform/widgets/ReportLanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ostream>

using namespace platform;

// Lets gtest print QString values as quoted UTF-8 in failure messages instead of raw object bytes.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QString shippedResource(const char *name)
{
    return velortest::ShippedLanguageFile(name);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that is missing or cannot be opened gives an empty array, so the
    // ASSERT_FALSE(isEmpty) checks below catch it the same way as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ReportLanguage, BuiltInEnglishForEveryText)
{
    const ReportLanguage english;
    for (int i = 0; i < ReportTextCount; ++i) {
        const auto id = static_cast<ReportTextId>(i);
        // Streaming i names the failing id in the message. Every id is covered because
        // ReportTextCount bounds the loop.
        EXPECT_FALSE(english.text(id).isEmpty()) << i;
        EXPECT_EQ(english.text(id), ReportLanguage::englishText(id));
        // Resources look texts up by this name, so an empty key would make the text impossible to
        // translate.
        EXPECT_FALSE(ReportLanguage::keyName(id).isEmpty());
    }
    EXPECT_EQ(english.text(ReportTextId::Print), QStringLiteral("Print"));
}

TEST(ReportLanguage, ResourceLinesAsOutsideInput)
{
    // Each line exercises one parsing rule. The expectations below show which lines are applied
    // and which are dropped, leaving that text in English.
    const QByteArray resource = QByteArray("\xEF\xBB\xBF")                  // byte-order mark
                                + "# a comment line\r\n"
                                + "; another comment\n"
                                + "\n"
                                + "  Preview.Print  =  \xD0\x9F\xD0\xB5\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C  \r\n"
                                + "Preview.Export=Save = as\n"                // "=" inside a value
                                + "Preview.Unknown=ignored\n"                 // unknown key
                                + "preview.zoomin=case differs\n"             // keys are exact
                                + "Preview.ZoomOut=\n"                        // empty: keeps English
                                + "Preview.Find next\n"                       // no "="
                                + "Preview.FindNext=bad \xFF byte\n"          // not UTF-8: ignored
                                + "Preview.Page=with\x01" "control\n"         // control character
                                + "Preview.Of=" + QByteArray(300, 'x') + "\n" // too long
                                + "Preview.FirstPage=first\n"
                                + "Preview.FirstPage=second"; // twice: the last; no final line feed
    const ReportLanguage lang = ReportLanguage::fromResource(resource);
    EXPECT_EQ(lang.text(ReportTextId::Print), QStringLiteral("Печать"));
    EXPECT_EQ(lang.text(ReportTextId::Export), QStringLiteral("Save = as"));
    // The lowercase key does not match, so the built-in English stays.
    EXPECT_EQ(lang.text(ReportTextId::ZoomIn), QStringLiteral("Zoom in"));
    EXPECT_EQ(lang.text(ReportTextId::ZoomOut), QStringLiteral("Zoom out"));
    // Both FindNext lines are rejected: one has no "=" and the other is not valid UTF-8.
    EXPECT_EQ(lang.text(ReportTextId::FindNext), QStringLiteral("Find next"));
    // The control character rejects the value.
    EXPECT_EQ(lang.text(ReportTextId::PageLabel), QStringLiteral("Page"));
    EXPECT_EQ(lang.text(ReportTextId::OfLabel), QStringLiteral("of"));
    // When a key repeats, the later line replaces the earlier one, even without a final line feed.
    EXPECT_EQ(lang.text(ReportTextId::FirstPage), QStringLiteral("second"));
}

TEST(ReportLanguage, OversizedOrGarbageResourceGivesEnglish)
{
    QByteArray big("Preview.Print=Печать\n");
    // The padding alone reaches the limit, so with the valid line in front the resource is over
    // it. It is rejected as a whole, although its translation comes first.
    big += QByteArray(ReportLanguage::MaxResourceBytes, '#');
    EXPECT_EQ(ReportLanguage::fromResource(big).text(ReportTextId::Print), QStringLiteral("Print"));

    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) & 0xFF);
    const ReportLanguage lang = ReportLanguage::fromResource(garbage);
    for (int i = 0; i < ReportTextCount; ++i)
        EXPECT_FALSE(lang.text(static_cast<ReportTextId>(i)).isEmpty());
    EXPECT_EQ(ReportLanguage::fromResource(QByteArray()).text(ReportTextId::Export), QStringLiteral("Export"));
}

TEST(ReportLanguage, ShippedFilesGiveEveryText)
{
    const QByteArray english = readAll(shippedResource("English.frc"));
    const QByteArray russian = readAll(shippedResource("Russian.frc"));
    ASSERT_FALSE(english.isEmpty());
    ASSERT_FALSE(russian.isEmpty());
    // Only the translated file is checked against the size limit here.
    ASSERT_LE(russian.size(), ReportLanguage::MaxResourceBytes);

    // Every key is in each file with an acceptable value: a resource
    // without that one key would fall back to English for it.
    for (int i = 0; i < ReportTextCount; ++i) {
        const auto id = static_cast<ReportTextId>(i);
        const QByteArray key = ReportLanguage::keyName(id).toUtf8() + '=';
        // The leading "\n" requires the key at the start of a line. A key on a file's very first
        // line would therefore fail this check.
        EXPECT_TRUE(english.contains("\n" + key)) << key.constData();
        EXPECT_TRUE(russian.contains("\n" + key)) << key.constData();
        EXPECT_EQ(ReportLanguage::fromResource(english).text(id), ReportLanguage::englishText(id));
        // Every translated text must differ from English, so a value left untranslated in the
        // Russian file fails this check.
        EXPECT_NE(ReportLanguage::fromResource(russian).text(id), ReportLanguage::englishText(id))
            << key.constData();
    }
    EXPECT_EQ(ReportLanguage::fromResource(russian).text(ReportTextId::Print), QStringLiteral("Печать"));
}
