#pragma once
// The text of each page of a PDF document as Qt's PDF engine writes it (our
// exports and prints to a file): its pages in the order of the page tree,
// the glyphs of each page's content stream in drawing order, turned back
// into characters by their font's ToUnicode map. Enough to tell pages apart
// in a test; not a reader of PDF files in general (no object streams, no
// encryption, only the stream filter FlateDecode).

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <map>

namespace velortest {

namespace pdftext {

// Object number -> the bytes between "obj" and "endobj".
inline std::map<int, QByteArray> Objects(const QByteArray &pdf)
{
    std::map<int, QByteArray> objects;
    static const QRegularExpression start(QStringLiteral("(?:^|[\\r\\n])(\\d+) 0 obj"));
    const QString text = QString::fromLatin1(pdf);
    auto it = start.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype from = m.capturedEnd(0);
        const qsizetype to = pdf.indexOf("endobj", from);
        if (to < 0)
            break;
        objects[m.captured(1).toInt()] = pdf.mid(from, to - from);
    }
    return objects;
}

// The data of a stream object, inflated when it is compressed.
inline QByteArray StreamData(const QByteArray &object)
{
    qsizetype from = object.indexOf("stream");
    const qsizetype to = object.lastIndexOf("endstream");
    if (from < 0 || to < from)
        return {};
    from += 6;
    if (object.mid(from, 2) == "\r\n")
        from += 2;
    else if (object.at(from) == '\n' || object.at(from) == '\r')
        from += 1;
    QByteArray data = object.mid(from, to - from);
    if (!object.left(object.indexOf("stream")).contains("/FlateDecode"))
        return data;
    // qUncompress wants the size first; a guess is enough, it grows.
    QByteArray sized(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size() * 8 + 1024), sized.data());
    return qUncompress(sized + data);
}

inline int Reference(const QByteArray &object, const char *key)
{
    const QRegularExpression ref(QLatin1String(key) + QStringLiteral("\\s+(\\d+) 0 R"));
    const QRegularExpressionMatch m = ref.match(QString::fromLatin1(object));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A font's glyph code -> its characters, from a ToUnicode CMap.
inline QHash<uint, QString> CMap(const QByteArray &cmap)
{
    auto utf16 = [](const QString &hex) {
        QString out;
        for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
            out += QChar(static_cast<char16_t>(hex.mid(i, 4).toUInt(nullptr, 16)));
        return out;
    };
    QHash<uint, QString> map;
    const QString text = QString::fromLatin1(cmap);
    static const QRegularExpression chars(QStringLiteral("beginbfchar(.*?)endbfchar"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    for (auto it = chars.globalMatch(text); it.hasNext();)
        for (auto p = pair.globalMatch(it.next().captured(1)); p.hasNext();) {
            const QRegularExpressionMatch m = p.next();
            map[m.captured(1).toUInt(nullptr, 16)] = utf16(m.captured(2));
        }
    static const QRegularExpression ranges(QStringLiteral("beginbfrange(.*?)endbfrange"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(?:<([0-9A-Fa-f]+)>|\\[([^\\]]*)\\])"));
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (auto it = ranges.globalMatch(text); it.hasNext();)
        for (auto r = range.globalMatch(it.next().captured(1)); r.hasNext();) {
            const QRegularExpressionMatch m = r.next();
            const uint lo = m.captured(1).toUInt(nullptr, 16);
            const uint hi = m.captured(2).toUInt(nullptr, 16);
            if (!m.captured(3).isEmpty()) {
                const QString first = utf16(m.captured(3));
                for (uint code = lo; code <= hi && !first.isEmpty(); ++code) {
                    QString s = first;
                    s.back() = QChar(static_cast<char16_t>(s.back().unicode() + (code - lo)));
                    map[code] = s;
                }
            } else {
                uint code = lo;
                for (auto h = hex.globalMatch(m.captured(4)); h.hasNext() && code <= hi; ++code)
                    map[code] = utf16(h.next().captured(1));
            }
        }
    return map;
}

} // namespace pdftext

// The text of each page, in page order (characters only: where a line or
// a word ends is not kept).
inline QStringList PdfPageTexts(const QByteArray &pdf)
{
    using namespace pdftext;
    const std::map<int, QByteArray> objects = Objects(pdf);
    auto object = [&objects](int number) {
        const auto it = objects.find(number);
        return it == objects.end() ? QByteArray() : it->second;
    };
    // Font resource names -> their character maps.
    QHash<QString, QHash<uint, QString>> fonts;
    static const QRegularExpression fontDict(QStringLiteral("/Font\\s*<<(.*?)>>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression fontRef(QStringLiteral("/([^\\s/<>\\[\\]]+)\\s+(\\d+) 0 R"));
    for (const auto &[number, body] : objects) {
        (void)number;
        for (auto it = fontDict.globalMatch(QString::fromLatin1(body)); it.hasNext();)
            for (auto r = fontRef.globalMatch(it.next().captured(1)); r.hasNext();) {
                const QRegularExpressionMatch m = r.next();
                const int cmap = Reference(object(m.captured(2).toInt()), "/ToUnicode");
                if (cmap >= 0)
                    fonts[m.captured(1)] = CMap(StreamData(object(cmap)));
            }
    }
    // The pages of the page tree, in order.
    QStringList texts;
    int root = -1;
    for (const auto &[number, body] : objects)
        if (body.contains("/Type /Pages") || body.contains("/Type/Pages"))
            root = number;
    static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
    static const QRegularExpression ref(QStringLiteral("(\\d+) 0 R"));
    const QRegularExpressionMatch kidList = kids.match(QString::fromLatin1(object(root)));
    static const QRegularExpression ops(
        QStringLiteral("/([^\\s/<>\\[\\]]+)\\s+[-0-9.]+\\s+Tf|<([0-9A-Fa-f\\s]+)>"));
    for (auto k = ref.globalMatch(kidList.captured(1)); k.hasNext();) {
        const QByteArray page = object(k.next().captured(1).toInt());
        const QString content = QString::fromLatin1(StreamData(object(Reference(page, "/Contents"))));
        QString text;
        const QHash<uint, QString> *font = nullptr;
        for (auto op = ops.globalMatch(content); op.hasNext();) {
            const QRegularExpressionMatch m = op.next();
            if (!m.captured(1).isEmpty()) {
                const auto it = fonts.constFind(m.captured(1));
                font = it == fonts.constEnd() ? nullptr : &*it;
                continue;
            }
            QString hexCodes = m.captured(2);
            hexCodes.remove(QRegularExpression(QStringLiteral("\\s")));
            for (qsizetype i = 0; font && i + 4 <= hexCodes.size(); i += 4)
                text += font->value(hexCodes.mid(i, 4).toUInt(nullptr, 16));
        }
        texts << text;
    }
    return texts;
}

} // namespace velortest
