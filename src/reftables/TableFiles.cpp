#include "reftables/TableFiles.h"

#include "platform/AtomicFile.h"
#include "platform/FileErrors.h"
#include "platform/IniFile.h"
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

// A name as an INI value that reads back as the same name: the INI reader
// trims blanks and drops one pair of enclosing quotes, so a name with
// either gets a pair of double quotes of its own. A line break cannot be
// part of an INI line.
QString nameValue(QString name)
{
    for (QChar &c : name)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    const bool blankAtEnd = !name.isEmpty() && (name.front().isSpace() || name.back().isSpace());
    const bool quoted = name.size() >= 2 && (name.front() == u'"' || name.front() == u'\'') && name.back() == name.front();
    return blankAtEnd || quoted ? QLatin1Char('"') + name + QLatin1Char('"') : name;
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

// True when the bytes (without a byte order mark) are taken as UTF-8: a
// file a Linux text editor saved. That is so only when it cannot mislead:
// text beyond ASCII that decodes as UTF-8 into characters Windows-1251 can
// all hold. Windows-1251 text, as the Windows-era program and we write it,
// is hardly ever valid UTF-8, and where it is, it decodes into characters
// Windows-1251 does not have ("К№1" into "ʹ1", "Сё" into "Ѹ").
bool takenAsUtf8(QByteArrayView bytes)
{
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (uchar(c) & 0x80) == 0; });
    if (ascii)
        return false;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() && platform::fromCp1251(platform::toCp1251(text)) == text;
}

// The bytes in Windows-1251, whichever of the two encodings they came in;
// a UTF-8 byte order mark marks UTF-8 and is dropped.
QByteArray asCp1251(QByteArray bytes)
{
    if (bytes.startsWith(kUtf8Bom)) {
        bytes.remove(0, kUtf8Bom.size());
        return platform::toCp1251(QString::fromUtf8(bytes));
    }
    return takenAsUtf8(bytes) ? platform::toCp1251(QString::fromUtf8(bytes)) : bytes;
}

// A remark that no UTF-8 text holds ("Кодировка" in Windows-1251 is no
// valid UTF-8), added to a file of ours that would otherwise read as
// UTF-8, so that it reads back as written.
const QByteArray kEncodingRemark = platform::toCp1251(u"; Кодировка: Windows-1251\r\n");

// A record that nothing has filled yet (the program starts with zero
// tables): no read from the instrument, no send or save of a grid.
bool neverFilled(std::span<const quint8> record)
{
    return std::all_of(record.begin(), record.end(), [](quint8 b) { return b == 0; });
}

} // namespace

TableFileRead ReadTableFile(const QString &path, TableKind kind, std::span<quint8> table,
                            QStringView decimalSeparator)
{
    const std::size_t rows = device::tableRows(kind);
    if (table.size() != rows * device::tableRecordSize(kind))
        return TableFileRead::Invalid;

    // One snapshot of the file, read through the INI reader in memory, so
    // that every key comes from the same bytes.
    const std::optional<QByteArray> bytes = readBounded(path, kMaxTableFileSize);
    if (!bytes)
        return TableFileRead::Invalid;
    const platform::IniFile ini(platform::IniFile::InMemory{asCp1251(*bytes)},
                                platform::IniFile::Encoding::Windows1251);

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

    // The file as it is now, so that what we don't write stays in it.
    QByteArray existing;
    if (QFileInfo::exists(path)) {
        QString reason;
        const std::optional<QByteArray> bytes = readBounded(path, kMaxTableFileSize, &reason);
        if (!bytes)
            return cannotWrite(path, reason);
        existing = asCp1251(*bytes);
    }

    // The new content is put together in memory ...
    QByteArray bytes;
    try {
        platform::IniFile ini(platform::IniFile::InMemory{existing}, platform::IniFile::Encoding::Windows1251);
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

    // Our names seldom make Windows-1251 bytes that are valid UTF-8 too
    // (a name like "Р°"); such a file gets a remark that tells it apart.
    if (takenAsUtf8(bytes))
        bytes += kEncodingRemark;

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
