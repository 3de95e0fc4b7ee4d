/*
 * Reads and writes length-prefixed Windows-1251 strings held in fixed byte spans, and builds the
 * device name from the version string. PStrToString checks the length byte against the limit and
 * the span before decoding, and StringToPStr clamps the byte count three ways before it writes the
 * length byte. DeviceNameFromVersion reads the version through PStrToString and replaces its "vlr
 * " lead.
 */
#include "archive/PStr.h"

#include "platform/Language.h"
#include "platform/TextCodec.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace archive {

QString PStrToString(std::span<const std::uint8_t> field, std::uint8_t limit)
{
    if (field.empty())
        return {};
    const std::size_t length = field[0];
    // The span check keeps reads inside the field: a 10-byte span whose length byte is 12 gives an
    // empty text, not bytes past the span.
    if (length == 0 || length > limit || length + 1 > field.size())
        return {};
    const std::uint8_t *chars = field.data() + 1;
    const auto *zero = static_cast<const std::uint8_t *>(std::memchr(chars, 0, length));
    // A zero byte ends the text early: length 5 over "ab\0cd" gives "ab".
    const std::size_t n = zero ? static_cast<std::size_t>(zero - chars) : length;
    return platform::fromCp1251(
        QByteArrayView(reinterpret_cast<const char *>(chars), static_cast<qsizetype>(n)));
}

void StringToPStr(std::span<std::uint8_t> field, QStringView text, std::uint32_t limit)
{
    if (field.empty())
        return;
    const QByteArray bytes = platform::toCp1251(text);
    std::size_t n = std::min<std::size_t>(limit, static_cast<std::size_t>(bytes.size()));
    // field.size() - 1 cannot wrap because an empty field returned above.
    n = std::min<std::size_t>(n, field.size() - 1);
    n = std::min<std::size_t>(n, 255);
    field[0] = static_cast<std::uint8_t>(n);
    if (n != 0)
        std::memcpy(field.data() + 1, bytes.constData(), n);
}

QString DeviceNameFromVersion(std::span<const std::uint8_t> version)
{
    return DeviceNameFromVersion(version, platform::LangIndex.load());
}

QString DeviceNameFromVersion(std::span<const std::uint8_t> version, int langIndex)
{
    QString text = PStrToString(version, 64);
    static constexpr std::uint8_t kPrefix[4] = {'v', 'l', 'r', ' '};
    // The length byte of at least 5 guarantees a character after "vlr ", which mid(4) then keeps.
    if (version.size() >= 5 && version[0] >= 5 && std::memcmp(version.data() + 1, kPrefix, 4) == 0) {
        const QString rest = text.mid(4);
        return (langIndex == 0 ? QStringLiteral("ВЕЛОР-") : QStringLiteral("VELOR-")) + rest;
    }
    return text;
}

} // namespace archive
