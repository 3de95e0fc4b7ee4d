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
