/*
 * Converts between Unicode text and Windows-1251 bytes through Qt's string converters, and falls
 * back to Latin-1 when Qt offers no such converter. toCp1251 encodes one code point at a time, so
 * each one yields exactly one byte. cp1251Holds tests a code point against the ASCII half and
 * against a sorted table of what the upper-half bytes decode to; the table is built once, on first
 * use. cp1251Unheld uses cp1251Holds to list the characters a message must name.
 */
#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QList>
#include <QStringEncoder>

#include <algorithm>
#include <array>

namespace platform {

QString fromCp1251(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QByteArray toCp1251(QStringView text)
{
    QStringEncoder encoder("windows-1251", QStringConverter::Flag::Default);
    if (!encoder.isValid())
        return text.toLatin1();
    // The converter marks a character it cannot map with the control byte
    // 0x1A; a readable '?' is what the instrument and the old tools should
    // see. Encode code point by code point so each gets exactly one byte.
    QByteArray out;
    out.reserve(text.size());
    // A valid surrogate pair is taken together as one code point (n = 2); any other unit is taken
    // alone.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        const QStringView one = text.mid(i, n);
        const QByteArray bytes = encoder.encode(one);
        // A result of any length other than one byte also counts as unmappable and gives '?'.
        if (bytes.size() == 1 && (bytes[0] != '\x1a' || one == QStringView(u"\x1a")))
            out.append(bytes[0]);
        else
            out.append('?');
        i += n;
    }
    return out;
}

namespace {

// The 128 characters of the upper half, sorted: what the single bytes
// 0x80 to 0xFF decode to.
std::array<char32_t, 128> upperHalf()
{
    std::array<char32_t, 128> chars{};
    const QString decoded = fromCp1251(QByteArray::fromHex(
        "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"
        "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf"
        "c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf"
        "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff"));
    for (std::size_t i = 0; i < chars.size() && i < std::size_t(decoded.size()); ++i)
        chars[i] = decoded[qsizetype(i)].unicode();
    // Sorted so that cp1251Holds can use a binary search.
    std::sort(chars.begin(), chars.end());
    return chars;
}

} // namespace

bool cp1251Holds(char32_t c)
{
    // A byte without a mapping decodes to U+FFFD, which then sits in this table; that is why the
    // check below refuses U+FFFD explicitly.
    static const std::array<char32_t, 128> upper = upperHalf();
    return c < 0x80 || (c != 0xFFFD && std::binary_search(upper.begin(), upper.end(), c));
}

QString cp1251Unheld(QStringView text)
{
    // seen holds the code points already listed, so each one is named only once.
    QList<char32_t> seen;
    QString list;
    for (const char32_t c : text.toUcs4()) {
        if (cp1251Holds(c) || seen.contains(c))
            continue;
        seen.append(c);
        if (!list.isEmpty())
            list += QLatin1Char(' ');
        const QChar::Category category = QChar::category(c);
        const bool invisible = QChar::isSpace(c) || category == QChar::Mark_NonSpacing
                               || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing
                               || category == QChar::Other_Control || category == QChar::Other_Format
                               || category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse
                               || category == QChar::Other_Surrogate;
        // Padded to at least four hex digits and upper-cased; e.g. a byte order mark (a format
        // character) is listed as "U+FEFF".
        if (invisible)
            list += QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        else
            list += QString::fromUcs4(&c, 1);
    }
    return list;
}

} // namespace platform
