// A text written as an INI value reads back as the same text, whatever
// blanks and quotes it has at its ends, in both encodings of the INI file.

#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "platform/IniValue.h"

#include <QTemporaryDir>

TEST(IniValue, EveryTextReadsBackAsWritten)
{
    const QString texts[] = {
        QStringLiteral("plain"),
        QStringLiteral("\"Plate 30x30\" and \"16 bar, 2 m2\""),
        QStringLiteral("'single'"),
        QStringLiteral("\"\""),
        QStringLiteral("\""),
        QStringLiteral("\"open"),
        QStringLiteral("\"mixed'"),
        QStringLiteral("  two blanks before"),
        QStringLiteral("a blank after "),
        QStringLiteral(" \"both\" "),
        QStringLiteral("\ttab\t"),
        QStringLiteral("\u00A0no-break\u00A0"),
        QStringLiteral(" "),
        QStringLiteral("в \"кавычках\""),
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto encoding : {platform::IniFile::Encoding::Utf8, platform::IniFile::Encoding::Windows1251}) {
        const QString path = dir.filePath(encoding == platform::IniFile::Encoding::Utf8 ? QStringLiteral("u.ini")
                                                                                      : QStringLiteral("w.ini"));
        {
            platform::IniFile ini(path, encoding);
            ini.Update([&] {
                for (int i = 0; i < int(std::size(texts)); ++i)
                    ini.WriteString(QStringLiteral("S"), QString::number(i), platform::IniValueAsTyped(texts[i]));
            });
        }
        // A new reader: nothing kept from the writes.
        const platform::IniFile ini(path, encoding);
        for (int i = 0; i < int(std::size(texts)); ++i)
            EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QString::number(i), QString()), texts[i])
                << texts[i].toStdString();
    }
    // A text that needs nothing is written as it is.
    EXPECT_EQ(platform::IniValueAsTyped(QStringLiteral("Мост 1")), QStringLiteral("Мост 1"));
    EXPECT_EQ(platform::IniValueAsTyped(QStringLiteral("\"open")), QStringLiteral("\"open"));
}
