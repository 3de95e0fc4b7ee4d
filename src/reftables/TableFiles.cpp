#include "reftables/TableFiles.h"

#include "platform/AtomicFile.h"
#include "platform/FileErrors.h"
#include "platform/IniFile.h"
#include "platform/IniValue.h"
#include "platform/TextCodec.h"
#include "reftables/TableRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <vector>

namespace reftables {
namespace {

using device::TableKind;

const QString kNameRus = QStringLiteral("NameRus");
const QString kNameEng = QStringLiteral("NameEng");
const std::array<QString, 3> kCoefficientKeys = {QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2")};

const QString kConfig = QStringLiteral("Config");
const QString kLastReadPath = QStringLiteral("LastReadPath");

const QString kMaterialExtension = QStringLiteral(".mtvelor");
const QString kObjectExtension = QStringLiteral(".objvelor");
const QString kProjectExtension = QStringLiteral(".velor");

// Mt000 .. Mt024, Name01 .. Name29.
QString sectionName(TableKind kind, std::size_t row)
{
    if (kind == TableKind::Material)
        return QStringLiteral("Mt%1").arg(row, 3, 10, QLatin1Char('0'));
    return QStringLiteral("Name%1").arg(row + 1, 2, 10, QLatin1Char('0'));
}

// A name as an INI value that reads back as the same name. A line break
// cannot be part of an INI line.
QString nameValue(QString name)
{
    for (QChar &c : name)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return platform::IniValueAsTyped(name);
}

QString cannotWrite(const QString &path, const QString &reason)
{
    return platform::CannotWriteFileText(path, reason);
}

// At most limit bytes of a file; nullopt when it can't be read or is
// larger, with the reason in the user's language.
std::optional<QByteArray> readBounded(const QString &path, qint64 limit, QString *reason = nullptr)
{
    const auto fail = [reason](const QString &text) {
        if (reason)
            *reason = text;
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (info.isDir())
        return fail(platform::FileErrorText(EISDIR));
    if (!info.isFile())
        return fail(platform::FileErrorText(platform::kNotRegularFile));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(platform::FileErrorText(file));
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(platform::FileErrorText(file));
    if (bytes.size() > limit)
        return fail(platform::FileErrorText(EFBIG));
    return bytes;
}

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// A remark that no UTF-8 text holds ("Кодировка" in Windows-1251 is no
// valid UTF-8), added to a file of ours that would otherwise read as
// UTF-8, so that it reads back as written.
const QByteArray kEncodingRemark = platform::toCp1251(u"; Кодировка: Windows-1251\r\n");

// True when a character of a file's UTF-8 reading is text that a table
// file holds. Not text: control characters other than tab, CR and LF; the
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

// True when the bytes (without a byte order mark) are taken as UTF-8: a
// file a Linux text editor saved. That is so when they are valid UTF-8
// beyond ASCII whose every character reads as text, and they do not carry
// our remark. Windows-1251 text, as the Windows-era program and we write
// it, is hardly ever valid UTF-8; where it is, its UTF-8 reading is seldom
// text. Where it would be ("Р°" reads as "а"), the files we write carry
// the remark.
bool takenAsUtf8(QByteArrayView bytes)
{
    if (isAscii(bytes) || bytes.contains(QByteArrayView(kEncodingRemark).chopped(2)))
        return false;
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

// A table file's bytes as the INI reader takes them: UTF-8 (a byte order
// mark dropped) when the file is UTF-8, else Windows-1251 as they are.
struct TableText
{
    QByteArray bytes;
    platform::IniFile::Encoding encoding = platform::IniFile::Encoding::Windows1251;
};

TableText tableText(QByteArray bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return {bytes.sliced(kUtf8Bom.size()), platform::IniFile::Encoding::Utf8};
    if (takenAsUtf8(bytes))
        return {std::move(bytes), platform::IniFile::Encoding::Utf8};
    return {std::move(bytes), platform::IniFile::Encoding::Windows1251};
}

// The part of a name that a record keeps (kNameLimit characters, a
// character outside the BMP one of them).
QStringView storedPart(QStringView name)
{
    qsizetype end = 0;
    for (int n = 0; n < kNameLimit && end < name.size(); ++n)
        end += name[end].isHighSurrogate() && end + 1 < name.size() && name[end + 1].isLowSurrogate() ? 2 : 1;
    return name.first(end);
}

// A record that nothing has filled yet (the program starts with zero
// tables): no read from the instrument, no send or save of a grid.
bool neverFilled(std::span<const quint8> record)
{
    return std::all_of(record.begin(), record.end(), [](quint8 b) { return b == 0; });
}

} // namespace

TableFileRead ReadTableFile(const QString &path, TableKind kind, std::span<quint8> table,
                            QStringView decimalSeparator, QString *unheld)
{
    if (unheld)
        unheld->clear();
    const std::size_t rows = device::tableRows(kind);
    if (table.size() != rows * device::tableRecordSize(kind))
        return TableFileRead::Invalid;

    // One snapshot of the file, read through the INI reader in memory, so
    // that every key comes from the same bytes.
    const std::optional<QByteArray> bytes = readBounded(path, kMaxTableFileSize);
    if (!bytes)
        return TableFileRead::Invalid;
    const TableText text = tableText(*bytes);
    const platform::IniFile ini(platform::IniFile::InMemory{text.bytes}, text.encoding);

    struct Row
    {
        QString rus;
        QString eng;
        std::array<float, 3> coefficients{};
    };
    std::vector<Row> read(rows);
    bool named = false;
    for (std::size_t row = 0; row < rows; ++row) {
        const QString section = sectionName(kind, row);
        Row &r = read[row];
        r.rus = ini.ReadString(section, kNameRus, QString());
        r.eng = ini.ReadString(section, kNameEng, QString());
        if (text.encoding == platform::IniFile::Encoding::Utf8) {
            // A letter saved decomposed ("й" as "и" and a breve) is the
            // one letter Windows-1251 holds.
            r.rus = r.rus.normalized(QString::NormalizationForm_C);
            r.eng = r.eng.normalized(QString::NormalizationForm_C);
        }
        // The material file is valid with any name; the object-name file
        // only with a Russian one.
        named = named || !r.rus.isEmpty() || (kind == TableKind::Material && !r.eng.isEmpty());
        if (kind != TableKind::Material)
            continue;
        // All three or none: a row with a coefficient that is not a number
        // gets the neutral calibration.
        r.coefficients = {0.0f, 1.0f, 0.0f};
        std::array<float, 3> values{};
        bool all = true;
        for (std::size_t k = 0; k < kCoefficientKeys.size() && all; ++k) {
            const std::optional<float> v = ParseCoefficient(ini.ReadString(section, kCoefficientKeys[k], QString()),
                                                            decimalSeparator);
            all = v.has_value();
            if (v)
                values[k] = *v;
        }
        if (all)
            r.coefficients = values;
    }
    if (!named)
        return TableFileRead::Invalid;
    if (unheld) {
        // What the records cannot keep of the names (a UTF-8 file's
        // characters beyond Windows-1251) is named for the user.
        QString stored;
        for (const Row &r : read)
            stored += storedPart(r.rus).toString() + storedPart(r.eng).toString();
        *unheld = platform::cp1251Unheld(stored);
    }

    for (std::size_t row = 0; row < rows; ++row) {
        const std::span<quint8> record = TableRow(table, kind, row);
        // Ks is not in the file: a record that never held one gets the
        // neutral 1 of the built-in table.
        if (kind == TableKind::Material && neverFilled(record))
            SetRecordCoefficient(record, 3, 1.0f);
        SetRecordName(record, NameField::Rus, read[row].rus);
        SetRecordName(record, NameField::Eng, read[row].eng);
        if (kind != TableKind::Material)
            continue;
        for (int k = 0; k < 3; ++k)
            SetRecordCoefficient(record, k, read[row].coefficients[static_cast<std::size_t>(k)]);
    }
    return TableFileRead::Loaded;
}

QString WriteTableFile(const QString &path, TableKind kind, std::span<const quint8> table,
                       QStringView decimalSeparator)
{
    const std::size_t rows = device::tableRows(kind);
    if (table.size() != rows * device::tableRecordSize(kind))
        return QStringLiteral("The table has the wrong size");

    // The file as it is now, so that what we don't write stays in it, in
    // the encoding the reader takes it in: a UTF-8 file stays UTF-8 (its
    // byte order mark, line ends and other lines as they are, our sections
    // in UTF-8), any other file and a new one are Windows-1251.
    TableText existing;
    bool byteOrderMark = false;
    if (QFileInfo::exists(path)) {
        QString reason;
        const std::optional<QByteArray> bytes = readBounded(path, kMaxTableFileSize, &reason);
        if (!bytes)
            return cannotWrite(path, reason);
        byteOrderMark = bytes->startsWith(kUtf8Bom);
        existing = tableText(*bytes);
    }
    const bool utf8 = existing.encoding == platform::IniFile::Encoding::Utf8;

    // The new content is put together in memory ...
    QByteArray bytes;
    try {
        platform::IniFile ini(platform::IniFile::InMemory{existing.bytes}, existing.encoding);
        ini.Update([&] {
            for (std::size_t row = 0; row < rows; ++row) {
                const std::span<const quint8> record = TableRow(table, kind, row);
                QList<std::pair<QString, QString>> keys;
                keys.append({kNameRus, nameValue(RecordName(record, NameField::Rus))});
                keys.append({kNameEng, nameValue(RecordName(record, NameField::Eng))});
                if (kind == TableKind::Material)
                    for (int k = 0; k < 3; ++k)
                        keys.append({kCoefficientKeys[static_cast<std::size_t>(k)],
                                     FormatCoefficient(RecordCoefficient(record, k), decimalSeparator)});
                ini.WriteSection(sectionName(kind, row), keys);
            }
        });
        bytes = ini.Bytes();
    } catch (const platform::IniError &e) {
        return cannotWrite(path, QString::fromStdString(e.what()));
    }

    if (utf8) {
        // A name of ours with a character that the UTF-8 test does not
        // count as text (a control character an instrument's name may
        // hold) would make the file read as Windows-1251: it gets a byte
        // order mark, after which the file is read as UTF-8 whatever it
        // holds.
        if (byteOrderMark || (!isAscii(bytes) && !takenAsUtf8(bytes)))
            bytes.prepend(kUtf8Bom);
    } else if (takenAsUtf8(bytes)) {
        // Our names seldom make Windows-1251 bytes that are valid UTF-8
        // too (a name like "Р°"); such a file gets a remark that tells it
        // apart.
        bytes += kEncodingRemark;
    }

    // ... and then replaces the file in one step.
    platform::AtomicFileWriter out(path);
    if (!out.Open() || !out.Write(bytes) || !out.Commit())
        return cannotWrite(path, platform::FileErrorText(out.Error()));
    return {};
}

QString TableFileExtension(TableKind kind)
{
    return kind == TableKind::Material ? kMaterialExtension : kObjectExtension;
}

QString TableFileFilter(TableKind kind)
{
    const QString pattern = QLatin1Char('*') + TableFileExtension(kind);
    return pattern + QStringLiteral(" (") + pattern + QStringLiteral(");;*.* (*)");
}

QString TableOpenFileName(TableKind kind)
{
    return kind == TableKind::Material ? QStringLiteral("Materials.mtvelor") : QStringLiteral("Objects.objvelor");
}

SaveName TableSaveName(const QString &chosen, TableKind kind)
{
    const QString own = TableFileExtension(kind);
    const QString other = kind == TableKind::Material ? kObjectExtension : kMaterialExtension;

    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > slash;
    const QString extension = hasExtension ? chosen.mid(dot) : QString();
    const QString stem = hasExtension ? chosen.left(dot) : chosen;

    if (extension == kProjectExtension || extension == other)
        return {stem + own, true};
    if (extension == QLatin1String("."))
        return {stem + own, false};
    if (extension == own)
        return {chosen, false};
    return {chosen + own, false};
}

QString TableFolder(const platform::IniFile *settings, const QString &docDir)
{
    QString folder = settings ? settings->ReadString(kConfig, kLastReadPath, docDir) : docDir;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = docDir;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString FolderOf(const QString &file)
{
    QString folder = QFileInfo(file).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace reftables
