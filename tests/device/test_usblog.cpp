/*
 * Tests UsbLog, which writes time-stamped lines to a file only while a switch text, read through a
 * callback, begins with a capital "Y". The fixture hands it a file in a temporary folder, a switch
 * reader that returns switchText and a clock that returns now, so each test steers the log by
 * changing those two fields between calls. LogBegin writes a dated day header, and each
 * LogUSBWrite writes one CRLF-ended line.
 */
#include <gtest/gtest.h>

#include "device/UsbLog.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>

using namespace device;

namespace {

class UsbLogTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/LogUSB.log");
    QString switchText = QStringLiteral("Yes");
    QDateTime now = QDateTime(QDate(2026, 12, 13), QTime(14, 3, 27, 512));
    // Declared after dir, path, switchText and now, so it is built after them; the lambdas capture
    // this and read the fields at each call, not at construction.
    UsbLog log{path, [this] { return switchText; }, [this] { return now; }};

    QByteArray contents() const
    {
        QFile file(path);
        // A missing file gives a marker text that can never equal an expected log, so such a test
        // fails instead of comparing empty texts.
        if (!file.open(QIODevice::ReadOnly))
            return "<no file>";
        return file.readAll();
    }
};

// The day header for the fixture's date, day.month.year, with a CRLF before and after it.
const QByteArray kHeader = "\r\n========== 13.12.2026 ==========\r\n";

} // namespace

TEST_F(UsbLogTest, IsOffUnlessTheSwitchBeginsWithACapitalY)
{
    // Empty, lower-case and space-led texts all keep the log off; only a leading capital Y turns
    // it on.
    for (const char *text : {"", "N", "No", "yes", " Yes"}) {
        switchText = QString::fromLatin1(text);
        log.LogBegin();
        log.LogUSBWrite(QStringLiteral("Device found!"));
        EXPECT_FALSE(log.enabled()) << text;
        EXPECT_FALSE(QFile::exists(path)) << text;
    }
    for (const char *text : {"Y", "Yes", "YES please"}) {
        // Removed each turn so that the file holds exactly the one header written by this turn's
        // LogBegin.
        QFile::remove(path);
        switchText = QString::fromLatin1(text);
        log.LogBegin();
        EXPECT_TRUE(log.enabled()) << text;
        EXPECT_EQ(contents(), kHeader) << text;
    }
}

TEST_F(UsbLogTest, WritesTheDayHeaderAndTimeStampedLines)
{
    log.LogBegin();
    log.LogUSBWrite(QStringLiteral("Device found!"));
    // Five milliseconds later: 27.512 becomes 27.517 in the second line's stamp.
    now = now.addMSecs(5);
    log.LogUSBWrite(QStringLiteral("LibUsb WriteData(), 2 byte(s), OK (02 FD)"));
    EXPECT_EQ(contents(), kHeader + "14:03:27.512 Device found!\r\n"
                                    "14:03:27.517 LibUsb WriteData(), 2 byte(s), OK (02 FD)\r\n");
}

TEST_F(UsbLogTest, FoldsLineEndsSoEachCallGivesOneLine)
{
    log.LogBegin();
    log.LogUSBWrite(QStringLiteral("\r\nfirst\nsecond\rthird\r\n\n"));
    EXPECT_EQ(contents(), kHeader + "14:03:27.512 first second third\r\n");
}

TEST_F(UsbLogTest, WritesRussianTextsInWindows1251)
{
    log.LogBegin();
    log.LogUSBWrite(QStringLiteral("LibUsb: Тайм-аут"));
    EXPECT_EQ(contents(), kHeader + "14:03:27.512 " + platform::toCp1251(u"LibUsb: Тайм-аут") + "\r\n");
}

TEST_F(UsbLogTest, StartsANewDayWithANewHeader)
{
    now = QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59, 900));
    log.LogBegin();
    log.LogUSBWrite(QStringLiteral("before"));
    now = QDateTime(QDate(2026, 12, 14), QTime(0, 0, 0, 100));
    log.LogUSBWrite(QStringLiteral("after"));
    log.LogUSBWrite(QStringLiteral("again"));
    EXPECT_EQ(contents(), kHeader + "23:59:59.900 before\r\n"
                                    "\r\n========== 14.12.2026 ==========\r\n"
                                    "00:00:00.100 after\r\n"
                                    "00:00:00.100 again\r\n");
}

TEST_F(UsbLogTest, ASwitchTurnedOffIsSeenAtTheNextDay)
{
    log.LogBegin();
    switchText = QStringLiteral("N");
    log.LogUSBWrite(QStringLiteral("same day"));
    now = now.addDays(1);
    log.LogUSBWrite(QStringLiteral("first of the new day"));
    log.LogUSBWrite(QStringLiteral("not written"));
    // The switch is read again only when the day changes: the first line of the new day is still
    // written (here with no new header), and nothing after it.
    EXPECT_EQ(contents(), kHeader + "14:03:27.512 same day\r\n"
                                    "14:03:27.512 first of the new day\r\n");
}

TEST_F(UsbLogTest, ADeletedFileIsNotCreatedAgainByLines)
{
    log.LogBegin();
    // The log keeps writing to the path it opened and does not create the file again for a plain
    // line.
    QFile::remove(path);
    log.LogUSBWrite(QStringLiteral("lost"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(UsbLogTest, AfterTheSettingsAreGoneTheSwitchKeepsItsLastValue)
{
    log.LogBegin();
    // An empty reader leaves the last value read ("Yes"), so the new day still gets its header and
    // line.
    log.setSwitchReader({});
    now = now.addDays(1);
    log.LogUSBWrite(QStringLiteral("LibUsb closed!"));
    EXPECT_EQ(contents(), kHeader + "\r\n========== 14.12.2026 ==========\r\n14:03:27.512 LibUsb closed!\r\n");
}
