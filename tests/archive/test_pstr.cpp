/*
 * Checks the conversions between QString and fixed-size byte fields whose first byte counts the
 * characters after it, and the product name built from a version field. The field and pstr helpers
 * fill every byte they are not told to set with 0xEE, so stray reads or writes show up as that
 * value. Reading rejects lengths beyond the limit or the field and stops at a zero byte. Writing
 * encodes as Windows-1251, cuts to the limit and the field size, and leaves the bytes after the
 * written text as they were. DeviceNameFromVersion takes a language index, or else reads
 * platform::LangIndex.
 */
#include <gtest/gtest.h>

#include "archive/ArchiveRecord.h"
#include "archive/PStr.h"
#include "platform/Language.h"

#include <array>
#include <string>
#include <vector>

namespace {

// Eighteen bytes hold the length byte plus the 17 characters that the reading cases use as their
// limit.
std::vector<std::uint8_t> field(std::initializer_list<int> bytes, std::size_t size = 18)
{
    std::vector<std::uint8_t> f(size, 0xEE);
    std::size_t i = 0;
    for (int b : bytes)
        f[i++] = static_cast<std::uint8_t>(b);
    return f;
}

// A non-negative length overrides the length byte to fake damaged data; the text is cut to fit the
// field but the length byte is not, so pstr("abcd", 5, 9) claims 9 characters while only 4 follow.
std::vector<std::uint8_t> pstr(const char *text, std::size_t size = 18, int length = -1)
{
    std::vector<std::uint8_t> f(size, 0xEE);
    const std::string t(text);
    f[0] = static_cast<std::uint8_t>(length < 0 ? static_cast<int>(t.size()) : length);
    for (std::size_t i = 0; i < t.size() && i + 1 < size; ++i)
        f[i + 1] = static_cast<std::uint8_t>(t[i]);
    return f;
}

// A length above the limit or past the end of the field gives an empty string rather than part of
// the text. A zero byte ends the text early even when the length byte says more: length 3 over
// 'a', 'b', 0 reads "ab".
TEST(PStrToString, ReadsCountedCharactersOnly)
{
    struct Case {
        const char *what;
        std::vector<std::uint8_t> f;
        std::uint8_t limit;
        QString expected;
    };
    const Case cases[] = {
        {"plain", pstr("Beton M200"), 17, QStringLiteral("Beton M200")},
        {"full width", pstr("ABCDEFGHIJKLMNOPQ"), 17, QStringLiteral("ABCDEFGHIJKLMNOPQ")},
        {"length above limit", pstr("ABCDEFGHIJKLMNOPQ", 19, 18), 17, QString()},
        {"length 0", pstr("abc", 18, 0), 17, QString()},
        {"zero byte ends the text", field({3, 'a', 'b', 0, 'c'}), 17, QStringLiteral("ab")},
        {"Windows-1251", field({5, 0xC1, 0xE5, 0xF2, 0xEE, 0xED}), 17, QString::fromUtf8("Бетон")},
        {"length beyond the field", pstr("abcd", 5, 9), 17, QString()},
        {"empty field", {}, 17, QString()},
    };
    // Each case streams its label, so a failure names the case.
    for (const Case &c : cases)
        EXPECT_EQ(archive::PStrToString(c.f, c.limit), c.expected) << c.what;
}

TEST(StringToPStr, LengthByteCountsTheBytesWritten)
{
    // A shorter name over a longer one: the tail of the old name stays.
    std::vector<std::uint8_t> f = pstr("ABCDEFGHIJKLMNOPQ");
    // The length byte becomes 12 while bytes 13 to 17 keep the old "MNOPQ"; reading back gives
    // only 12 characters because the reader follows the length byte.
    archive::StringToPStr(f, u"abcdefghijkl", archive::kNameLimit);
    EXPECT_EQ(f[0], 12);
    EXPECT_EQ(std::string(f.begin() + 1, f.begin() + 13), "abcdefghijkl");
    EXPECT_EQ(std::string(f.begin() + 13, f.end()), "MNOPQ");
    EXPECT_EQ(archive::PStrToString(f, archive::kNameLimit), QStringLiteral("abcdefghijkl"));

    // Longer than the limit: cut.
    f = field({});
    // Twenty characters are cut to the 17 that kNameLimit allows.
    archive::StringToPStr(f, u"abcdefghijklmnopqrst", archive::kNameLimit);
    EXPECT_EQ(f[0], 17);
    EXPECT_EQ(archive::PStrToString(f, archive::kNameLimit), QStringLiteral("abcdefghijklmnopq"));

    // Cyrillic goes out as Windows-1251.
    f = field({});
    archive::StringToPStr(f, QString::fromUtf8("Бетон"), archive::kNameLimit);
    EXPECT_EQ(f, field({5, 0xC1, 0xE5, 0xF2, 0xEE, 0xED}));

    // A surrogate pair is one character of one byte: the length byte says
    // 3, not the 4 UTF-16 units of the text.
    f = field({});
    // The emoji takes the single byte f[2], whose value is not checked, so 'b' lands at f[3] and
    // f[4] keeps its filler.
    archive::StringToPStr(f, QString::fromUtf8("a\U0001F600b"), archive::kNameLimit);
    EXPECT_EQ(f[0], 3);
    EXPECT_EQ(f[1], 'a');
    EXPECT_EQ(f[3], 'b');
    EXPECT_EQ(f[4], 0xEE);

    // Empty text: length 0, nothing else touched.
    f = pstr("keep");
    // With empty text only the length byte changes, to 0; the old "keep" bytes stay in place.
    archive::StringToPStr(f, u"", archive::kNameLimit);
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(std::string(f.begin() + 1, f.begin() + 5), "keep");
}

TEST(StringToPStr, NeverWritesPastTheField)
{
    std::array<std::uint8_t, 10> buffer;
    buffer.fill(0xEE);
    // The span is 5 bytes: one length byte and four characters. "abcdefgh" is therefore cut to
    // "abcd" although the limit allows 17, and buffer[5] keeps its filler.
    archive::StringToPStr(std::span<std::uint8_t>(buffer.data(), 5), u"abcdefgh", archive::kNameLimit);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[4], 'd');
    EXPECT_EQ(buffer[5], 0xEE);

    // A record's name field through the record itself.
    archive::ArchiveRecord r{};
    r.Reserved26[0] = 0x5A;
    // The limit passed is 255, but the length byte comes out as 17, so the size of MaterialName
    // bounds the write; the marker in Reserved26 must survive it.
    archive::StringToPStr(r.MaterialName, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 255);
    EXPECT_EQ(r.MaterialName[0], 17);
    EXPECT_EQ(r.Reserved26[0], 0x5A);
}

TEST(DeviceNameFromVersion, PrefixBecomesTheProductName)
{
    struct Case {
        const char *what;
        std::vector<std::uint8_t> f;
        QString russian;
        QString english;
    };
    // Only a lowercase "vlr " followed by more text is replaced, by the product prefix for the
    // language (index 0 or 1). A capital letter, "vlr" or "vlr " alone, and other text come back
    // unchanged. A length byte above 64 still yields the prefix, but the rest reads as empty. A
    // zero length, or a field shorter than the prefix, gives an empty name.
    const Case cases[] = {
        {"model", pstr("vlr 4.1TFT", 65), QString::fromUtf8("ВЕЛОР-4.1TFT"), QStringLiteral("VELOR-4.1TFT")},
        {"capital first letter", pstr("Vlr 4.1TFT", 65), QStringLiteral("Vlr 4.1TFT"), QStringLiteral("Vlr 4.1TFT")},
        {"three letters alone", pstr("vlr", 65), QStringLiteral("vlr"), QStringLiteral("vlr")},
        {"prefix alone", pstr("vlr ", 65), QStringLiteral("vlr "), QStringLiteral("vlr ")},
        {"no prefix", pstr("Velor 3.9", 65), QStringLiteral("Velor 3.9"), QStringLiteral("Velor 3.9")},
        {"length above 64", pstr("vlr 4.1TFT", 80, 70), QString::fromUtf8("ВЕЛОР-"), QStringLiteral("VELOR-")},
        {"length 0", pstr("vlr 4.1TFT", 65, 0), QString(), QString()},
        {"field shorter than the prefix", pstr("vlr", 4, 9), QString(), QString()},
    };
    for (const Case &c : cases) {
        // Both language indices are checked for every case.
        EXPECT_EQ(archive::DeviceNameFromVersion(c.f, 0), c.russian) << c.what;
        EXPECT_EQ(archive::DeviceNameFromVersion(c.f, 1), c.english) << c.what;
    }
}

TEST(DeviceNameFromVersion, FollowsTheInterfaceLanguage)
{
    // Without an index the global language is used. The value is saved first and restored at the
    // end, and because EXPECT failures do not abort, the restore always runs and later tests see
    // the original language.
    const int saved = platform::LangIndex.load();
    const auto f = pstr("vlr 4.1TFT", 65);
    platform::LangIndex = 1;
    EXPECT_EQ(archive::DeviceNameFromVersion(f), QStringLiteral("VELOR-4.1TFT"));
    platform::LangIndex = 0;
    EXPECT_EQ(archive::DeviceNameFromVersion(f), QString::fromUtf8("ВЕЛОР-4.1TFT"));
    platform::LangIndex = saved;
}

} // namespace
