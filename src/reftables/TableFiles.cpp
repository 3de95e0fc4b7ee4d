#include "reftables/TableFiles.h"

#include "platform/AtomicFile.h"
#include "platform/FileErrors.h"
#include "platform/IniFile.h"
#include "platform/IniValue.h"
#include "platform/TextCodec.h"
#include "reftables/EditorContext.h"
#include "reftables/TableFileForm.h"
#include "reftables/TableRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

namespace reftables {
namespace {

using device::TableKind;

const std::array<QString, 3> kCoefficientKeys = {QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2")};

const QString kConfig = QStringLiteral("Config");
const QString kLastReadPath = QStringLiteral("LastReadPath");

const QString kMaterialExtension = QStringLiteral(".mtvelor");
const QString kObjectExtension = QStringLiteral(".objvelor");
const QString kProjectExtension = QStringLiteral(".velor");

// A record's name as the file holds it: a line break cannot be part of an
// INI line, it is written as a blank.
QString nameAsWritten(std::span<const quint8> record, NameField field)
{
    QString name = RecordName(record, field);
    for (QChar &c : name)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return name;
}

// A name as a record keeps it (Windows-1251, 17 characters).
QString asStored(QStringView name)
{
    std::vector<quint8> record(device::tableRecordSize(TableKind::Object));
    SetRecordName(record, NameField::Rus, name);
    return RecordName(record, NameField::Rus);
}

QString cannotWrite(const QString &path, const QString &reason)
{
    return platform::CannotWriteFileText(path, reason);
}

// The text of an entry, or none without the texts.
QString textOf(const TableTexts &texts, EditorText entry)
{
    return texts ? texts(entry) : QString();
}

QString faultText(const TableTexts &texts, TableFormFault fault)
{
    switch (fault) {
    case TableFormFault::None:
        break;
    case TableFormFault::Utf16Damaged:
        return textOf(texts, TxtUtf16Damaged);
    case TableFormFault::Utf32:
        return textOf(texts, TxtUtf32);
    case TableFormFault::TwoEncodings:
        return textOf(texts, TxtTwoEncodings);
    }
    return {};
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

// One row of a table file as the records will take it.
struct Row
{
    QString rus;
    QString eng;
    std::array<float, 3> coefficients{};
};

// A name as the file gives it, as far as a record keeps it.
QString keptName(QString name, platform::IniFile::Encoding encoding)
{
    // A letter saved decomposed ("й" as "и" and a breve) is the one letter
    // Windows-1251 holds.
    if (encoding == platform::IniFile::Encoding::Utf8)
        name = name.normalized(QString::NormalizationForm_C);
    // A record ends a name at its first zero byte.
    if (const qsizetype zero = name.indexOf(QChar(0)); zero >= 0)
        name.truncate(zero);
    return name;
}

// Every row of a table file's text: the names and, for materials, the
// coefficients.
std::vector<Row> readRows(const TableFileText &text, TableKind kind, QStringView decimalSeparator)
{
    const std::shared_ptr<const platform::IniFile> parsed =
        text.parsed ? text.parsed
                    : std::make_shared<const platform::IniFile>(platform::IniFile::InMemory{text.ini}, text.iniEncoding);
    const platform::IniFile &ini = *parsed;
    std::vector<Row> rows(device::tableRows(kind));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const QString section = TableSectionName(kind, row);
        Row &r = rows[row];
        r.rus = keptName(ini.ReadString(section, TableNameKey(NameField::Rus), QString()), text.iniEncoding);
        r.eng = keptName(ini.ReadString(section, TableNameKey(NameField::Eng), QString()), text.iniEncoding);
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
    return rows;
}

// The material file is valid with any name; the object-name file only with
// a Russian one.
bool valid(const std::vector<Row> &rows, TableKind kind)
{
    return std::any_of(rows.begin(), rows.end(), [kind](const Row &r) {
        return !r.rus.isEmpty() || (kind == TableKind::Material && !r.eng.isEmpty());
    });
}

// Why the bytes to be written would not read back as the table holds its
// names, found by the reader's own steps; nullopt when they would.
std::optional<QString> readBackFailure(const std::optional<QByteArray> &bytes, TableKind kind,
                                       std::span<const quint8> table, QStringView decimalSeparator,
                                       const TableTexts &texts)
{
    if (!bytes)
        return textOf(texts, TxtNamesWouldNotReadBack);
    if (bytes->size() > kMaxTableFileSize)
        return platform::FileErrorText(EFBIG);
    const TableFileText text = TableTextOf(*bytes, kind);
    if (text.fault != TableFormFault::None)
        return textOf(texts, TxtNamesWouldNotReadBack);
    const std::vector<Row> rows = readRows(text, kind, decimalSeparator);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::span<const quint8> record = TableRow(table, kind, row);
        if (asStored(rows[row].rus) != asStored(nameAsWritten(record, NameField::Rus))
            || asStored(rows[row].eng) != asStored(nameAsWritten(record, NameField::Eng)))
            return textOf(texts, TxtNamesWouldNotReadBack);
    }
    // The names came back as the table holds them: it has none.
    if (!valid(rows, kind))
        return textOf(texts, TxtTableWithoutName);
    return std::nullopt;
}

} // namespace

TableFileRead ReadTableFile(const QString &path, TableKind kind, std::span<quint8> table,
                            QStringView decimalSeparator, const TableTexts &texts, QString *unheld, QString *reason)
{
    if (unheld)
        unheld->clear();
    if (reason)
        reason->clear();
    const std::size_t rows = device::tableRows(kind);
    if (table.size() != rows * device::tableRecordSize(kind))
        return TableFileRead::Invalid;

    // One snapshot of the file, read through the INI reader in memory, so
    // that every key comes from the same bytes.
    const std::optional<QByteArray> bytes = readBounded(path, kMaxTableFileSize);
    if (!bytes)
        return TableFileRead::Invalid;
    const TableFileText text = TableTextOf(*bytes, kind);
    if (text.fault != TableFormFault::None) {
        if (reason)
            *reason = faultText(texts, text.fault);
        return TableFileRead::Invalid;
    }
    const std::vector<Row> read = readRows(text, kind, decimalSeparator);
    if (!valid(read, kind))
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
                       QStringView decimalSeparator, const TableTexts &texts)
{
    const std::size_t rows = device::tableRows(kind);
    if (table.size() != rows * device::tableRecordSize(kind))
        return QStringLiteral("The table has the wrong size");

    // The file as it is now, so that what we don't write stays in it, in
    // its own form (TableFileForm); a new file is Windows-1251. A file
    // whose form cannot be found is not written into.
    TableFileText existing;
    if (QFileInfo::exists(path)) {
        QString reason;
        const std::optional<QByteArray> bytes = readBounded(path, kMaxTableFileSize, &reason);
        if (!bytes)
            return cannotWrite(path, reason);
        existing = TableTextOf(*bytes, kind);
        if (existing.fault != TableFormFault::None)
            return cannotWrite(path, faultText(texts, existing.fault));
    }

    // The new content is put together in memory ...
    QByteArray ini;
    try {
        platform::IniFile composed(platform::IniFile::InMemory{existing.ini}, existing.iniEncoding);
        composed.Update([&] {
            for (std::size_t row = 0; row < rows; ++row) {
                const std::span<const quint8> record = TableRow(table, kind, row);
                QList<std::pair<QString, QString>> keys;
                // A name is quoted where its blanks at the ends or enclosing
                // quotes would otherwise be lost.
                for (const NameField field : {NameField::Rus, NameField::Eng})
                    keys.append({TableNameKey(field), platform::IniValueAsTyped(nameAsWritten(record, field))});
                if (kind == TableKind::Material)
                    for (int k = 0; k < 3; ++k)
                        keys.append({kCoefficientKeys[static_cast<std::size_t>(k)],
                                     FormatCoefficient(RecordCoefficient(record, k), decimalSeparator)});
                composed.WriteSection(TableSectionName(kind, row), keys);
            }
        });
        ini = composed.Bytes();
    } catch (const platform::IniError &e) {
        return cannotWrite(path, QString::fromStdString(e.what()));
    }
    const std::optional<QByteArray> bytes = TableFileBytes(std::move(ini), existing.form, kind);

    // ... read back as From file would read it: a file the program would
    // refuse (no name, too large), or whose names would come back other
    // than the table holds them, is never written ...
    if (const std::optional<QString> failure = readBackFailure(bytes, kind, table, decimalSeparator, texts))
        return cannotWrite(path, *failure);

    // ... and then replaces the file in one step.
    platform::AtomicFileWriter out(path);
    if (!out.Open() || !out.Write(*bytes) || !out.Commit())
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
