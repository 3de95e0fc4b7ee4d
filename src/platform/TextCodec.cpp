#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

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
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        const QStringView one = text.mid(i, n);
        const QByteArray bytes = encoder.encode(one);
        if (bytes.size() == 1 && (bytes[0] != '\x1a' || one == QStringView(u"\x1a")))
            out.append(bytes[0]);
        else
            out.append('?');
        i += n;
    }
    return out;
}

} // namespace platform
