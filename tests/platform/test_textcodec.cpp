#include <gtest/gtest.h>

#include "platform/TextCodec.h"

TEST(TextCodec, RoundTripsCyrillicAndLatin)
{
    const QString text = QString::fromUtf8("Бетон тяжёлый Heavy 25");
    const QByteArray bytes = platform::toCp1251(text);
    ASSERT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC1u); // 'Б'
    EXPECT_EQ(platform::fromCp1251(bytes), text);
}

TEST(TextCodec, UnmappableCharactersDoNotGrowTheText)
{
    const QByteArray bytes = platform::toCp1251(QString::fromUtf8("a\u4e2db\U0001F600c\x1a"));
    EXPECT_EQ(bytes, QByteArray("a?b?c\x1a"));
}

// What Windows-1251 holds is what comes back through it unchanged; the
// characters it cannot hold are named once each, in order, the invisible
// ones by their code.
TEST(TextCodec, NamesTheCharactersItCannotHold)
{
    for (char32_t c = 0; c < 0x30000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        // (QString::fromUcs4 would take U+FEFF for a byte order mark.)
        const char16_t units[] = {char16_t(QChar::highSurrogate(c)), char16_t(QChar::lowSurrogate(c))};
        const QString one = QChar::requiresSurrogates(c) ? QString::fromUtf16(units, 2) : QString(QChar(char16_t(c)));
        ASSERT_EQ(platform::cp1251Holds(c), platform::fromCp1251(platform::toCp1251(one)) == one) << std::hex << uint(c);
    }
    const struct {
        const char16_t *text;
        const char16_t *unheld;
    } cases[] = {
        {u"Бетон №5 «ёЁ» 25°C ±1", u""},
        {u"\"Plate 30×30\" and \"Ø16 bar, 2 m²\"", u"× Ø ²"},
        {u"Қазақ Өскемен ≤ −5 ≤", u"Қ қ Ө ≤ −"},
        {u"a\u2009b\u0306c\u200Bd\U0001F600", u"U+2009 U+0306 U+200B \U0001F600"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::cp1251Unheld(QStringView(c.text)), QStringView(c.unheld)) << QString::fromUtf16(c.text).toStdString();
}
