#include "reftables/TableFileForm.h"

#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace reftables {
namespace {

using device::TableKind;
using Encoding = TableFileForm::Encoding;
using IniEncoding = platform::IniFile::Encoding;

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");
const QByteArray kUtf16BeBom("\xFE\xFF");
const QByteArray kUtf32LeBom("\xFF\xFE\x00\x00", 4);
const QByteArray kUtf32BeBom("\x00\x00\xFE\xFF", 4);

// A remark that no UTF-8 text holds ("Кодировка" in Windows-1251 is no
// valid UTF-8), added to a file of ours that would otherwise not read as
// Windows-1251, so that it reads back as written.
const QByteArray kEncodingRemark = platform::toCp1251(u"; Кодировка: Windows-1251");

// True when a character of a UTF-8 reading is text that a table file
// holds. Not text: control characters other than tab, CR and LF; the
// replacement character, noncharacters, private-use and unassigned code
// points. Windows-1251 text that happens to be valid UTF-8 is a capital
// letter followed by a sign ("К№1", "Сё", "Г—"): its UTF-8 reading lies
// between U+0080 and U+07FF. There only the letters and signs of the
// languages names are written in here count as text: Latin-1's signs and
// letters ("Ø", "²", "×"), the Latin letters with diacritics, Greek
// ("μ", "Ω"), the Cyrillic letters in use today (Russian, Kazakh and the
// other languages), and combining marks after a letter (text saved
// decomposed). Not the phonetic and modifier letters ("К№" reads as
// "ʹ"), the historic Cyrillic letters and signs ("Сё" reads as "Ѹ"), nor
// Armenian, Hebrew, Arabic and the other scripts of that range. Above it
// Windows-1251 would need a small letter followed by two or three signs,
// which names do not have: any character that is text counts.
bool readsAsText(char32_t c, char32_t previous)
{
    if (c == u'\t' || c == u'\r' || c == u'\n')
        return true;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return false;
    if (c < 0x7F)
        return true;
    const QChar::Category category = QChar::category(c);
    if (c == 0xFFFD || QChar::isNonCharacter(c) || category == QChar::Other_NotAssigned
        || category == QChar::Other_PrivateUse || category == QChar::Other_Surrogate)
        return false;
    if (c >= 0x800)
        return true;
    const auto within = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    if (within(0x300, 0x36F))
        return QChar::isLetter(previous) || (previous >= 0x300 && previous <= 0x36F);
    return within(0xA0, 0x24F) || within(0x370, 0x3FF) || within(0x400, 0x45F) || within(0x48A, 0x52F);
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (uchar(c) & 0x80) == 0; });
}

// True when the bytes are valid UTF-8 whose every character reads as
// text. Windows-1251 text, as the Windows-era program and we write it, is
// hardly ever valid UTF-8; where it is, its UTF-8 reading is seldom text.
// Where it would be ("Р°" reads as "а"), the files we write carry the
// remark.
bool readsAsUtf8Text(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    char32_t previous = 0;
    for (const char32_t c : text.toUcs4()) {
        if (!readsAsText(c, previous))
            return false;
        previous = c;
    }
    return true;
}

// The encoding of a file without a byte order mark (see the header).
// parsed gets the text read as Windows-1251 when that was needed.
std::optional<IniEncoding> encodingOf(const QByteArray &bytes, TableKind kind,
                                      std::shared_ptr<const platform::IniFile> &parsed)
{
    if (bytes.contains(kEncodingRemark))
        return IniEncoding::Windows1251;
    // Section and key names are ASCII: found alike in either encoding.
    parsed = std::make_shared<const platform::IniFile>(platform::IniFile::InMemory{bytes}, IniEncoding::Windows1251);
    bool utf8 = false;
    bool other = false;
    for (std::size_t row = 0; row < device::tableRows(kind); ++row) {
        const QString section = TableSectionName(kind, row);
        for (const NameField field : {NameField::Rus, NameField::Eng}) {
            QByteArray name = parsed->ReadRaw(section, TableNameKey(field));
            // A record ends a name at its first zero byte.
            if (const qsizetype zero = name.indexOf('\0'); zero >= 0)
                name.truncate(zero);
            if (!isAscii(name))
                (readsAsUtf8Text(name) ? utf8 : other) = true;
        }
    }
    if (utf8 && other)
        return std::nullopt;
    if (utf8 || other)
        return utf8 ? IniEncoding::Utf8 : IniEncoding::Windows1251;
    return !isAscii(bytes) && readsAsUtf8Text(bytes) ? IniEncoding::Utf8 : IniEncoding::Windows1251;
}

// A UTF-16 text (after its mark) as UTF-8; nullopt when it is damaged.
std::optional<QByteArray> utf16ToUtf8(QByteArrayView units, bool bigEndian)
{
    if (units.size() % 2 != 0)
        return std::nullopt;
    QString text(units.size() / 2, Qt::Uninitialized);
    if (bigEndian)
        qFromBigEndian<char16_t>(units.data(), text.size(), text.data());
    else
        qFromLittleEndian<char16_t>(units.data(), text.size(), text.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return std::nullopt;
    }
    return text.toUtf8();
}

// UTF-8 as UTF-16 (without a mark); nullopt when it is no valid UTF-8.
std::optional<QByteArray> utf8ToUtf16(QByteArrayView utf8, bool bigEndian)
{
    // A U+FEFF at the start is text here, as it was in the UTF-16 file.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(utf8);
    if (decoder.hasError())
        return std::nullopt;
    QByteArray units(text.size() * 2, Qt::Uninitialized);
    if (bigEndian)
        qToBigEndian<char16_t>(text.utf16(), text.size(), units.data());
    else
        qToLittleEndian<char16_t>(text.utf16(), text.size(), units.data());
    return units;
}

// The encoding the bytes of an INI text would be read in as a file of
// their own; nullopt when their form could not be found.
std::optional<Encoding> readAs(const QByteArray &bytes, TableKind kind)
{
    const TableFileText text = TableTextOf(bytes, kind);
    if (text.fault != TableFormFault::None)
        return std::nullopt;
    return text.form.encoding;
}

} // namespace

TableFileText TableTextOf(QByteArray bytes, TableKind kind)
{
    const auto refused = [](TableFormFault fault) {
        TableFileText text;
        text.fault = fault;
        return text;
    };
    TableFileText text;
    if (bytes.startsWith(kUtf32LeBom) || bytes.startsWith(kUtf32BeBom))
        return refused(TableFormFault::Utf32);
    if (bytes.startsWith(kUtf8Bom)) {
        text.form.encoding = Encoding::Utf8;
        text.form.byteOrderMark = true;
        text.ini = bytes.sliced(kUtf8Bom.size());
        text.iniEncoding = IniEncoding::Utf8;
    } else if (bytes.startsWith(kUtf16LeBom) || bytes.startsWith(kUtf16BeBom)) {
        const bool bigEndian = bytes.startsWith(kUtf16BeBom);
        std::optional<QByteArray> utf8 = utf16ToUtf8(QByteArrayView(bytes).sliced(2), bigEndian);
        if (!utf8)
            return refused(TableFormFault::Utf16Damaged);
        text.form.encoding = bigEndian ? Encoding::Utf16BE : Encoding::Utf16LE;
        text.form.byteOrderMark = true;
        text.ini = std::move(*utf8);
        text.iniEncoding = IniEncoding::Utf8;
    } else {
        std::shared_ptr<const platform::IniFile> parsed;
        const std::optional<IniEncoding> encoding = encodingOf(bytes, kind, parsed);
        if (!encoding)
            return refused(TableFormFault::TwoEncodings);
        text.form.encoding = *encoding == IniEncoding::Utf8 ? Encoding::Utf8 : Encoding::Windows1251;
        text.ini = std::move(bytes);
        text.iniEncoding = *encoding;
        if (*encoding == IniEncoding::Windows1251)
            text.parsed = std::move(parsed);
    }
    text.form.lineEnd = platform::IniFile::LineEndOf(text.ini);
    return text;
}

std::optional<QByteArray> TableFileBytes(QByteArray ini, const TableFileForm &form, TableKind kind)
{
    switch (form.encoding) {
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool bigEndian = form.encoding == Encoding::Utf16BE;
        const std::optional<QByteArray> units = utf8ToUtf16(ini, bigEndian);
        if (!units)
            return std::nullopt;
        return (bigEndian ? kUtf16BeBom : kUtf16LeBom) + *units;
    }
    case Encoding::Utf8:
        // The mark the file had goes back. A name of ours that UTF-8 text
        // does not hold (a control character an instrument's name may
        // hold) would make the file read as Windows-1251: it gets a mark,
        // after which it is read as UTF-8 whatever it holds. Without a
        // byte beyond ASCII it reads alike in either encoding.
        if (form.byteOrderMark || (!isAscii(ini) && readAs(ini, kind) != Encoding::Utf8))
            ini.prepend(kUtf8Bom);
        return ini;
    case Encoding::Windows1251:
        // Our names seldom make Windows-1251 bytes that read as UTF-8 text
        // too (a name like "Р°"): the remark tells such a file apart.
        if (readAs(ini, kind) != Encoding::Windows1251)
            ini += kEncodingRemark + form.lineEnd;
        return ini;
    }
    return std::nullopt;
}

QString TableSectionName(TableKind kind, std::size_t row)
{
    if (kind == TableKind::Material)
        return QStringLiteral("Mt%1").arg(row, 3, 10, QLatin1Char('0'));
    return QStringLiteral("Name%1").arg(row + 1, 2, 10, QLatin1Char('0'));
}

QString TableNameKey(NameField field)
{
    return field == NameField::Rus ? QStringLiteral("NameRus") : QStringLiteral("NameEng");
}

} // namespace reftables
