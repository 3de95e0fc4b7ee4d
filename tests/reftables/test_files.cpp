// Material table files and object-name files: round trips, the validity
// rule, damaged and foreign files, the files' text forms (Windows-1251,
// UTF-8, UTF-16, their line ends), and whole-or-nothing writing that never
// writes a file From file would refuse.

#include <gtest/gtest.h>

#include "reftables/support_editors.h"

#include "common/PermissionBits.h"
#include "device/DeviceState.h"
#include "platform/FileErrors.h"
#include "platform/IniFile.h"
#include "platform/Language.h"
#include "platform/TextCodec.h"
#include "platform/widgets/EditableGrid.h"
#include "reftables/DefaultTables.h"
#include "reftables/Materials.h"
#include "reftables/Objects.h"
#include "reftables/TableFileForm.h"
#include "reftables/TableFiles.h"
#include "reftables/TableRecords.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

using namespace reftables;
using device::TableKind;

namespace {

using reftest::EnglishText;

// The reasons of refused files, from the program's text table in English.
const TableTexts kTexts = EnglishText;

std::vector<quint8> emptyTable(TableKind kind)
{
    return std::vector<quint8>(device::tableRows(kind) * device::tableRecordSize(kind), 0);
}

// A table with a name in every row and distinct coefficients.
std::vector<quint8> sampleMaterials()
{
    std::vector<quint8> t = emptyTable(TableKind::Material);
    for (std::size_t r = 0; r < device::kMaterialRows; ++r) {
        const std::span<quint8> rec = TableRow(t, TableKind::Material, r);
        SetRecordName(rec, NameField::Rus, QStringLiteral("Бетон %1").arg(r));
        SetRecordName(rec, NameField::Eng, QStringLiteral("Concrete %1").arg(r));
        SetRecordCoefficient(rec, 0, 0.5f * float(r));
        SetRecordCoefficient(rec, 1, 1.0f + 0.01f * float(r));
        SetRecordCoefficient(rec, 2, -0.001f * float(r));
        SetRecordCoefficient(rec, 3, 7.0f);
    }
    return t;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file as a case has it beforehand: these bytes, or no file at all.
void placeFile(const QString &path, const std::optional<QByteArray> &bytes)
{
    QFile::remove(path);
    if (bytes)
        writeAll(path, *bytes);
}

class TableFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

// Every name of two tables of a kind is the same (the names only).
void expectSameNames(std::span<const quint8> actual, std::span<const quint8> expected, TableKind kind)
{
    for (std::size_t r = 0; r < device::tableRows(kind); ++r)
        for (const NameField field : {NameField::Rus, NameField::Eng})
            EXPECT_EQ(RecordName(TableRow(actual, kind, r), field), RecordName(TableRow(expected, kind, r), field))
                << "row " << r << (field == NameField::Rus ? " Russian" : " English");
}

// A table file a user saved in UTF-8 with a text editor: a remark of the
// user's own, one of our sections, and a section of the user's own.
const QByteArray kByteOrderMark("\xEF\xBB\xBF");
const QString kUsersRemark = QStringLiteral("; Объекты участка 7, плиты 30×30 см, Ø16, 2 м², 中文, 😀");
const QString kUsersNotes[] = {QStringLiteral("[Notes]"), QStringLiteral("Last=Проверено 12.05, t=20°C, площадь 4 м²")};

struct Utf8Layout
{
    const char *what;
    bool byteOrderMark;
    QByteArray eol;
};

QByteArray usersUtf8File(TableKind kind, const Utf8Layout &layout)
{
    const QString section = kind == TableKind::Material ? QStringLiteral("[Mt000]") : QStringLiteral("[Name01]");
    QByteArray bytes = layout.byteOrderMark ? kByteOrderMark : QByteArray();
    for (const QString &line : {kUsersRemark, section, QStringLiteral("NameRus=Мост 1"),
                                QStringLiteral("NameEng=Bridge 1"), kUsersNotes[0], kUsersNotes[1]})
        bytes += line.toUtf8() + layout.eol;
    return bytes;
}

// The user's lines are in the written file byte for byte, the remark
// still first (after the byte order mark the layout names), and the whole
// file is UTF-8 whose every line ends as the layout's.
void expectUsersLinesKept(const QByteArray &written, const Utf8Layout &layout)
{
    const QByteArray start = (layout.byteOrderMark ? kByteOrderMark : QByteArray()) + kUsersRemark.toUtf8() + layout.eol;
    EXPECT_EQ(written.left(start.size()), start);
    EXPECT_TRUE(
        written.contains(layout.eol + kUsersNotes[0].toUtf8() + layout.eol + kUsersNotes[1].toUtf8() + layout.eol));
    QByteArray lines = written;
    lines.replace(layout.eol, "");
    EXPECT_FALSE(lines.contains('\r') || lines.contains('\n'));
    QStringDecoder utf8(QStringConverter::Utf8);
    (void)utf8.decode(written);
    EXPECT_FALSE(utf8.hasError());
}

TEST_F(TableFiles, AMaterialFileReadsBackItsNamesAndCoefficientsButNotKs)
{
    const std::vector<quint8> written = sampleMaterials();
    const QString file = path("t.mtvelor");
    ASSERT_EQ(WriteTableFile(file, TableKind::Material, written, u",", kTexts), QString());

    // Sections and keys in order, the Russian names in Windows-1251, the
    // numbers in the pattern with the given separator.
    const QByteArray bytes = readAll(file);
    EXPECT_TRUE(bytes.startsWith("[Mt000]\r\nNameRus=" + platform::toCp1251(u"Бетон 0")
                                 + "\r\nNameEng=Concrete 0\r\na0=0,000E+00\r\na1=1,000E+00\r\na2=0,000E+00\r\n"));
    EXPECT_TRUE(bytes.contains("[Mt024]"));
    EXPECT_FALSE(bytes.contains("Ks"));

    std::vector<quint8> read = emptyTable(TableKind::Material);
    SetRecordCoefficient(TableRow(read, TableKind::Material, 3), 3, 2.0f);
    ASSERT_EQ(ReadTableFile(file, TableKind::Material, read, u",", kTexts), TableFileRead::Loaded);
    for (std::size_t r = 0; r < device::kMaterialRows; ++r) {
        const auto in = TableRow(std::span<const quint8>(written), TableKind::Material, r);
        const auto out = TableRow(std::span<const quint8>(read), TableKind::Material, r);
        EXPECT_EQ(RecordName(out, NameField::Rus), RecordName(in, NameField::Rus));
        EXPECT_EQ(RecordName(out, NameField::Eng), RecordName(in, NameField::Eng));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(RecordCoefficient(out, k), RecordCoefficient(in, k), 5e-4f * (1 + std::fabs(RecordCoefficient(in, k))));
        // Ks is what the record held before; a record that never held
        // anything gets the neutral 1.
        EXPECT_FLOAT_EQ(RecordCoefficient(out, 3), r == 3 ? 2.0f : 1.0f);
    }
}

TEST_F(TableFiles, NamesComeBackAsTheyWereWrittenUpToSeventeenCharacters)
{
    const QString names[] = {
        QStringLiteral(" leading blank"), QStringLiteral("trailing blank "), QStringLiteral("\"quoted\""),
        QStringLiteral("'single'"),       QStringLiteral("a=b;c[d]"),        QStringLiteral("Объект № 1"),
        QStringLiteral("\"half"),         QStringLiteral("exactly 17 chars!"),
    };
    std::vector<quint8> t = emptyTable(TableKind::Object);
    for (std::size_t i = 0; i < std::size(names); ++i)
        SetRecordName(TableRow(t, TableKind::Object, i), NameField::Rus, names[i]);
    SetRecordName(TableRow(t, TableKind::Object, 28), NameField::Eng, QStringLiteral("a name of twenty ch"));
    const QString file = path("names.objvelor");
    ASSERT_EQ(WriteTableFile(file, TableKind::Object, t, u".", kTexts), QString());

    std::vector<quint8> back = emptyTable(TableKind::Object);
    ASSERT_EQ(ReadTableFile(file, TableKind::Object, back, u".", kTexts), TableFileRead::Loaded);
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(RecordName(TableRow(std::span<const quint8>(back), TableKind::Object, i), NameField::Rus), names[i]);
    EXPECT_EQ(RecordName(TableRow(std::span<const quint8>(back), TableKind::Object, 28), NameField::Eng),
              QStringLiteral("a name of twenty "));
    EXPECT_TRUE(readAll(file).contains("[Name29]"));
}

TEST_F(TableFiles, ALineBreakInANameIsWrittenAsABlank)
{
    std::vector<quint8> t = emptyTable(TableKind::Object);
    SetRecordName(TableRow(t, TableKind::Object, 0), NameField::Rus, QStringLiteral("two\nlines"));
    const QString file = path("lf.objvelor");
    ASSERT_EQ(WriteTableFile(file, TableKind::Object, t, u".", kTexts), QString());
    std::vector<quint8> back = emptyTable(TableKind::Object);
    ASSERT_EQ(ReadTableFile(file, TableKind::Object, back, u".", kTexts), TableFileRead::Loaded);
    EXPECT_EQ(RecordName(TableRow(std::span<const quint8>(back), TableKind::Object, 0), NameField::Rus),
              QStringLiteral("two lines"));
}

struct DamagedCase
{
    const char *what;
    TableKind kind;
    QByteArray content; // empty with makeFolder: a folder of that name
    bool makeFolder = false;
};

TEST_F(TableFiles, AFileWithoutANameOrNoTableAtAllChangesNothing)
{
    QByteArray huge = "[Mt000]\r\nNameRus=x\r\n";
    huge += QByteArray(int(kMaxTableFileSize), ';');
    const DamagedCase cases[] = {
        {"empty file", TableKind::Material, QByteArray()},
        {"binary garbage", TableKind::Material, QByteArray("\x00\xFF\x13\x37[\x01=\x02", 8)},
        {"sections without names", TableKind::Material, "[Mt000]\r\na0=1\r\n[Mt001]\r\nNameRus=\r\nNameEng=  \r\n"},
        {"names under other sections", TableKind::Material, "[Mt25]\r\nNameRus=x\r\n[mt-1]\r\nNameEng=y\r\n"},
        {"an object-name file", TableKind::Material, "[Name01]\r\nNameRus=x\r\n"},
        {"a material file", TableKind::Object, "[Mt000]\r\nNameRus=x\r\n"},
        {"English names only", TableKind::Object, "[Name01]\r\nNameEng=Beam\r\n[Name29]\r\nNameEng=Mast\r\n"},
        {"a name a record keeps empty", TableKind::Object, QByteArray("[Name01]\r\nNameRus=\0\0\0Plita\r\n", 28)},
        {"names a record keeps empty", TableKind::Material,
         QByteArray("[Mt000]\r\nNameRus=\0Beton\r\nNameEng=\0\r\n", 36)},
        {"larger than any table file", TableKind::Material, huge},
        {"a folder", TableKind::Material, QByteArray(), true},
    };
    for (const DamagedCase &c : cases) {
        const QString file = path("damaged");
        QFile::remove(file);
        QDir(file).removeRecursively();
        if (c.makeFolder)
            ASSERT_TRUE(QDir().mkdir(file));
        else
            writeAll(file, c.content);
        std::vector<quint8> table = c.kind == TableKind::Material ? sampleMaterials() : emptyTable(c.kind);
        const std::vector<quint8> before = table;
        EXPECT_EQ(ReadTableFile(file, c.kind, table, u".", kTexts), TableFileRead::Invalid) << c.what;
        EXPECT_EQ(table, before) << c.what;
    }
    std::vector<quint8> table = emptyTable(TableKind::Material);
    EXPECT_EQ(ReadTableFile(path("missing.mtvelor"), TableKind::Material, table, u".", kTexts), TableFileRead::Invalid);
}

TEST_F(TableFiles, OneNameMakesAFileValidAndRowsWithoutNumbersGetTheNeutralCoefficients)
{
    // Only Mt002 carries a name; its a1 is a letter. Section and key names
    // match whatever their case.
    const QString file = path("partial.mtvelor");
    writeAll(file, "[Mt000]\r\na0=1.5E+00\r\na1=2.5E+00\r\na2=3.5E+00\r\n"
                   "[mt002]\r\nnamerus=Name\r\nA0=9.0E+00\r\na1=x\r\na2=9.0E+00\r\n"
                   "[Mt003]\r\na0=1.0E+00\r\na1=1.0E+00\r\n");
    std::vector<quint8> table = sampleMaterials();
    ASSERT_EQ(ReadTableFile(file, TableKind::Material, table, u".", kTexts), TableFileRead::Loaded);
    const auto row = [&](std::size_t r) { return TableRow(std::span<const quint8>(table), TableKind::Material, r); };
    EXPECT_EQ(RecordName(row(2), NameField::Rus), QStringLiteral("Name"));
    EXPECT_EQ(RecordName(row(0), NameField::Rus), QString()); // missing names are empty
    EXPECT_FLOAT_EQ(RecordCoefficient(row(0), 0), 1.5f);
    EXPECT_FLOAT_EQ(RecordCoefficient(row(0), 2), 3.5f);
    for (std::size_t r : {std::size_t(2), std::size_t(3), std::size_t(24)}) {
        EXPECT_FLOAT_EQ(RecordCoefficient(row(r), 0), 0.0f) << r;
        EXPECT_FLOAT_EQ(RecordCoefficient(row(r), 1), 1.0f) << r;
        EXPECT_FLOAT_EQ(RecordCoefficient(row(r), 2), 0.0f) << r;
        EXPECT_FLOAT_EQ(RecordCoefficient(row(r), 3), 7.0f) << r; // Ks kept
    }

    // An object-name file with only Name01's Russian name is valid.
    const QString objects = path("one.objvelor");
    writeAll(objects, "[Name01]\r\nNameRus=" + platform::toCp1251(u"Балка") + "\r\n");
    std::vector<quint8> t3 = emptyTable(TableKind::Object);
    ASSERT_EQ(ReadTableFile(objects, TableKind::Object, t3, u".", kTexts), TableFileRead::Loaded);
    EXPECT_EQ(RecordName(TableRow(std::span<const quint8>(t3), TableKind::Object, 0), NameField::Rus),
              QStringLiteral("Балка"));
}

struct SeparatorCase
{
    const char *what;
    const char16_t *written; // the separator of the file ("" : hand-written UTF-8)
    const char16_t *reader;  // the separator of the reading locale
    bool bom = false;
};

// The values every row of the hand-written file carries: a0 0 (row 7:
// 25), a1 1.1E-04, a2 -3.142, with the given decimal separator.
QByteArray utf8MaterialFile(bool bom, QChar separator)
{
    QString text;
    for (int r = 0; r < 25; ++r) {
        const QString a0 = r == 7 ? QStringLiteral("2") + separator + QStringLiteral("500E+01") : QStringLiteral("0");
        text += QStringLiteral("[Mt%1]\r\n").arg(r, 3, 10, QLatin1Char('0'))
                + QStringLiteral("NameRus=Бетон №%1 ёЁ\r\nNameEng=Beton «%1»\r\n").arg(r)
                + QStringLiteral("a0=") + a0 + QStringLiteral("\r\na1=1") + separator
                + QStringLiteral("1E-04\r\na2=-3") + separator + QStringLiteral("142E+00\r\n");
    }
    return (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
}

TEST_F(TableFiles, CoefficientsAndNamesReadBackWhateverTheSeparatorAndTheEncoding)
{
    const SeparatorCase cases[] = {
        {"full stop, read under full stop", u".", u"."},
        {"full stop, read under comma", u".", u","},
        {"comma, read under full stop", u",", u"."},
        {"comma, read under comma", u",", u","},
        {"UTF-8 with full stops, read under comma", u"", u","},
        {"UTF-8 with commas, read under full stop", u"", u"."},
        {"UTF-8 with a byte order mark", u"", u".", true},
    };
    const std::vector<quint8> sample = sampleMaterials();
    for (const SeparatorCase &c : cases) {
        const QString file = path("sep.mtvelor");
        QFile::remove(file);
        const bool utf8 = QStringView(c.written).isEmpty();
        const QChar utf8Separator = QStringView(c.reader) == u"." ? QChar(u',') : QChar(u'.');
        if (utf8)
            writeAll(file, utf8MaterialFile(c.bom, utf8Separator));
        else
            ASSERT_EQ(WriteTableFile(file, TableKind::Material, sample, c.written, kTexts), QString()) << c.what;

        std::vector<quint8> table = emptyTable(TableKind::Material);
        ASSERT_EQ(ReadTableFile(file, TableKind::Material, table, c.reader, kTexts), TableFileRead::Loaded) << c.what;
        for (std::size_t r = 0; r < device::kMaterialRows; ++r) {
            const auto out = TableRow(std::span<const quint8>(table), TableKind::Material, r);
            if (utf8) {
                EXPECT_EQ(RecordName(out, NameField::Rus), QStringLiteral("Бетон №%1 ёЁ").arg(r)) << c.what;
                EXPECT_EQ(RecordName(out, NameField::Eng), QStringLiteral("Beton «%1»").arg(r)) << c.what;
                EXPECT_FLOAT_EQ(RecordCoefficient(out, 0), r == 7 ? 25.0f : 0.0f) << c.what << " row " << r;
                EXPECT_FLOAT_EQ(RecordCoefficient(out, 1), 1.1e-4f) << c.what << " row " << r;
                EXPECT_FLOAT_EQ(RecordCoefficient(out, 2), -3.142f) << c.what << " row " << r;
                continue;
            }
            const auto in = TableRow(std::span<const quint8>(sample), TableKind::Material, r);
            EXPECT_EQ(RecordName(out, NameField::Rus), RecordName(in, NameField::Rus)) << c.what;
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(RecordCoefficient(out, k), *ParseCoefficient(FormatCoefficient(RecordCoefficient(in, k), u"."), u"."))
                    << c.what << " row " << r << " a" << k;
        }
    }
}

TEST_F(TableFiles, TheLargestFloatAsTheFileWritesItReadsBack)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    std::vector<quint8> table = sampleMaterials();
    SetRecordCoefficient(TableRow(table, TableKind::Material, 0), 0, kMax);
    SetRecordCoefficient(TableRow(table, TableKind::Material, 0), 2, -kMax);
    const QString file = path("max.mtvelor");
    ASSERT_EQ(WriteTableFile(file, TableKind::Material, table, u".", kTexts), QString());
    EXPECT_TRUE(readAll(file).contains("a0=3.403E+38\r\n"));
    EXPECT_TRUE(readAll(file).contains("a2=-3.403E+38\r\n"));

    std::vector<quint8> back = emptyTable(TableKind::Material);
    ASSERT_EQ(ReadTableFile(file, TableKind::Material, back, u".", kTexts), TableFileRead::Loaded);
    const auto row0 = TableRow(std::span<const quint8>(back), TableKind::Material, 0);
    EXPECT_EQ(RecordCoefficient(row0, 0), kMax);
    EXPECT_FLOAT_EQ(RecordCoefficient(row0, 1), 1.0f); // the row was not refused
    EXPECT_EQ(RecordCoefficient(row0, 2), -kMax);
}

TEST_F(TableFiles, WritingIntoAnExistingFileKeepsWhatItDoesNotWrite)
{
    const QString file = path("old.mtvelor");
    writeAll(file, "; a comment\r\n[Mt000]\r\nNameRus=old\r\nKs=5\r\n[Extra]\r\nkey=value\r\n");
    ASSERT_EQ(WriteTableFile(file, TableKind::Material, sampleMaterials(), u".", kTexts), QString());
    platform::IniFile ini(file, platform::IniFile::Encoding::Windows1251);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Mt000"), QStringLiteral("NameRus"), QString()), QStringLiteral("Бетон 0"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Mt000"), QStringLiteral("Ks"), QString()), QStringLiteral("5"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Extra"), QStringLiteral("key"), QString()), QStringLiteral("value"));
    EXPECT_TRUE(readAll(file).startsWith("; a comment\r\n"));

    // What a UTF-8 file held besides the table stays in it, in UTF-8.
    writeAll(file, QStringLiteral("[Extra]\r\nkey=значение\r\n").toUtf8());
    ASSERT_EQ(WriteTableFile(file, TableKind::Material, sampleMaterials(), u".", kTexts), QString());
    platform::IniFile utf8(file, platform::IniFile::Encoding::Utf8);
    EXPECT_EQ(utf8.ReadString(QStringLiteral("Extra"), QStringLiteral("key"), QString()), QStringLiteral("значение"));
    EXPECT_EQ(utf8.ReadString(QStringLiteral("Mt024"), QStringLiteral("NameRus"), QString()), QStringLiteral("Бетон 24"));
}

TEST_F(TableFiles, AFileThatCannotBeWrittenIsLeftAsItWas)
{
    const QString folder = path("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString file = folder + QStringLiteral("/t.mtvelor");
    writeAll(file, "[Mt000]\r\nNameRus=old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    QString error;
    {
        velortest::PermissionBitsCount asUser;
        if (!asUser.Counting()) {
            ::chmod(QFile::encodeName(folder).constData(), 0755);
            GTEST_SKIP() << "permission bits cannot be made to count for this process";
        }
        error = WriteTableFile(file, TableKind::Material, sampleMaterials(), u".", kTexts);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(file), QByteArray("[Mt000]\r\nNameRus=old\r\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left

}

TEST_F(TableFiles, AFailedWriteGivesTheReasonInTheUsersLanguage)
{
    const int saved = platform::LangIndex;
    for (const int lang : {0, 1}) {
        platform::LangIndex = lang;
        const QString file = path("no/such/folder/t.mtvelor");
        const QString error = WriteTableFile(file, TableKind::Material, sampleMaterials(), u".", kTexts);
        EXPECT_TRUE(error.contains(QStringLiteral("t.mtvelor"))) << error.toStdString();
        EXPECT_TRUE(error.contains(platform::FileErrorText(ENOENT, lang))) << error.toStdString();
        EXPECT_FALSE(error.contains(platform::FileErrorText(ENOENT, 1 - lang))) << error.toStdString();
        // The line before the reason is in the language too.
        EXPECT_EQ(error.contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))), lang == 0) << error.toStdString();
    }
    platform::LangIndex = saved;
}

TEST_F(TableFiles, OurOwnFilesReadBackWhateverTheNames)
{
    // Russian names whose Windows-1251 bytes are valid UTF-8 too: "К№" is
    // the UTF-8 of "ʹ", "Сё" of "Ѹ" (neither in Windows-1251), "Р°" of "а"
    // and "В©" of "©" (both in it).
    // So are "Г—" of "×", "ВІ" of "²", "Д№" of "Ĺ" and "Т«" of "ҫ": their
    // UTF-8 reading is text, so our files with them carry the remark.
    const QString names[] = {
        QStringLiteral("К№1"), QStringLiteral("Сё"),    QStringLiteral("Р°"),     QStringLiteral("В©"),
        QStringLiteral("Бетон"), QStringLiteral("№"),   QStringLiteral("Ёлка ё"), QStringLiteral("Object 7"),
        QStringLiteral("Г—"),  QStringLiteral("ВІ"),   QStringLiteral("Д№3"),    QStringLiteral("Т«"),
        QStringLiteral(" \"Р°\" "),
    };
    const auto objects = [](std::span<const QString> rus) {
        std::vector<quint8> t = emptyTable(TableKind::Object);
        for (std::size_t i = 0; i < rus.size(); ++i)
            SetRecordName(TableRow(t, TableKind::Object, i), NameField::Rus, rus[i]);
        return t;
    };
    const QString file = path("names.objvelor");
    // Each name as the only one of its list, then all of them together.
    std::vector<std::vector<QString>> lists;
    for (const QString &name : names)
        lists.push_back({name});
    lists.emplace_back(std::begin(names), std::end(names));
    for (const std::vector<QString> &list : lists) {
        SCOPED_TRACE(list.front().toStdString());
        QFile::remove(file);
        const std::vector<quint8> written = objects(list);
        ASSERT_EQ(WriteTableFile(file, TableKind::Object, written, u".", kTexts), QString());
        const qint64 size = QFileInfo(file).size();
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<quint8> back = emptyTable(TableKind::Object);
            ASSERT_EQ(ReadTableFile(file, TableKind::Object, back, u".", kTexts), TableFileRead::Loaded);
            for (std::size_t i = 0; i < list.size(); ++i)
                EXPECT_EQ(RecordName(TableRow(std::span<const quint8>(back), TableKind::Object, i), NameField::Rus),
                          list[i]);
            // Written again over itself: the same file.
            ASSERT_EQ(WriteTableFile(file, TableKind::Object, back, u".", kTexts), QString());
            EXPECT_EQ(QFileInfo(file).size(), size);
        }
    }
}

// A file is read as UTF-8 when it is valid UTF-8 that reads as text; a
// Windows-1251 file that happens to be valid UTF-8 is not, unless its
// UTF-8 reading is text. What a name read from UTF-8 cannot keep is stored
// as "?" and named.
TEST_F(TableFiles, AFileIsReadAsUtf8WhenItReadsAsText)
{
    const auto utf8 = [](const char16_t *name) { return "[Name01]\r\nNameRus=" + QString::fromUtf16(name).toUtf8(); };
    const auto cp1251 = [](const char16_t *name) { return "[Name01]\r\nNameRus=" + platform::toCp1251(name); };
    // A UTF-8 name read as Windows-1251.
    const auto misread = [](const char16_t *name) { return platform::fromCp1251(QString::fromUtf16(name).toUtf8()); };
    const struct {
        const char *what;
        QByteArray file; // the bytes before NameRus's value, and the value
        QString expected;
        QString unheld = {};
    } cases[] = {
        {"Windows-1251 that is UTF-8 for a letter it lacks", "[Name01]\r\nNameRus=" + platform::toCp1251(u"К№1"),
         QStringLiteral("К№1")},
        {"Windows-1251 that is UTF-8 for another letter it lacks", "[Name01]\r\nNameRus=" + platform::toCp1251(u"Сё"),
         QStringLiteral("Сё")},
        {"Windows-1251 that is no UTF-8", "[Name01]\r\nNameRus=" + platform::toCp1251(u"Бетон"),
         QStringLiteral("Бетон")},
        {"UTF-8 of letters Windows-1251 holds", "[Name01]\r\nNameRus=" + QStringLiteral("Бетон №5").toUtf8(),
         QStringLiteral("Бетон №5")},
        // The same bytes as "Сё" above: the byte order mark says UTF-8, and
        // a letter Windows-1251 lacks cannot be kept in a name.
        {"UTF-8 after a byte order mark", "\xEF\xBB\xBF[Name01]\r\nNameRus=" + QStringLiteral("Ѹ").toUtf8(),
         platform::fromCp1251(platform::toCp1251(u"Ѹ")), QStringLiteral("Ѹ")},
        // UTF-8 with characters Windows-1251 lacks: read as UTF-8, those
        // characters stored as "?" and named.
        {"UTF-8 with a sign Windows-1251 lacks", utf8(u"Труба Ø100"), QStringLiteral("Труба ?100"), QStringLiteral("Ø")},
        {"UTF-8 with the signs of the trade", utf8(u"м² 30×30 ≤ −5"), QStringLiteral("м? 30?30 ? ?5"),
         QStringLiteral("² × ≤ −")},
        {"UTF-8 in Kazakh", utf8(u"Қазақ Өскемен"), QStringLiteral("?аза? ?скемен"), QStringLiteral("Қ қ Ө")},
        {"UTF-8 with letters saved decomposed", utf8(u"и\u0306од е\u0308ж"), QStringLiteral("йод ёж")},
        {"UTF-8 beyond the seventeen characters kept", utf8(u"Плита 30 на 30 см×"), QStringLiteral("Плита 30 на 30 см")},
        // Windows-1251 that is valid UTF-8, whose UTF-8 reading is no text
        // of a table file: a control character, a phonetic letter, Arabic.
        {"Windows-1251 that is UTF-8 for a control character", cp1251(u"В…1"), QStringLiteral("В…1")},
        {"Windows-1251 that is UTF-8 for a phonetic letter", cp1251(u"Й№2"), QStringLiteral("Й№2")},
        {"Windows-1251 that is UTF-8 for an Arabic letter", cp1251(u"Ш«"), QStringLiteral("Ш«")},
        // UTF-8 that is no text is taken for Windows-1251.
        {"UTF-8 with a control character", utf8(u"\x01Мост"), misread(u"\x01Мост")},
        {"UTF-8 with a replacement character", utf8(u"Мост\uFFFD"), misread(u"Мост\uFFFD")},
        {"UTF-8 with a private-use character", utf8(u"Мост\uE000"), misread(u"Мост\uE000")},
        {"UTF-8 with a noncharacter", utf8(u"Мост\uFDD0"), misread(u"Мост\uFDD0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path("in.objvelor");
        writeAll(file, c.file + "\r\n");
        std::vector<quint8> table = emptyTable(TableKind::Object);
        QString unheld = QStringLiteral("not set");
        ASSERT_EQ(ReadTableFile(file, TableKind::Object, table, u".", kTexts, &unheld), TableFileRead::Loaded);
        EXPECT_EQ(RecordName(TableRow(std::span<const quint8>(table), TableKind::Object, 0), NameField::Rus),
                  c.expected.left(17));
        EXPECT_EQ(unheld, c.unheld);
    }
}

// The object-name file of a Linux editor, UTF-8 without a byte order mark:
// every name as written, the one character the instrument cannot hold
// stored as "?" and named.
TEST_F(TableFiles, AUtf8ObjectFileWithACharacterBeyondWindows1251ReadsAsWritten)
{
    const QString file = path("linux.objvelor");
    writeAll(file, QStringLiteral("[Name01]\nNameRus=Мост 1\nNameEng=Bridge 1\n"
                                  "[Name02]\nNameRus=Фундамент\nNameEng=Foundation\n"
                                  "[Name03]\nNameRus=Труба Ø100\nNameEng=Pipe Ø100\n")
                       .toUtf8());
    std::vector<quint8> table = emptyTable(TableKind::Object);
    QString unheld;
    ASSERT_EQ(ReadTableFile(file, TableKind::Object, table, u".", kTexts, &unheld), TableFileRead::Loaded);
    const auto name = [&](std::size_t row, NameField which) {
        return RecordName(TableRow(std::span<const quint8>(table), TableKind::Object, row), which);
    };
    EXPECT_EQ(name(0, NameField::Rus), QStringLiteral("Мост 1"));
    EXPECT_EQ(name(1, NameField::Rus), QStringLiteral("Фундамент"));
    EXPECT_EQ(name(2, NameField::Rus), QStringLiteral("Труба ?100"));
    EXPECT_EQ(name(2, NameField::Eng), QStringLiteral("Pipe ?100"));
    EXPECT_EQ(unheld, QStringLiteral("Ø"));
}

// Our names written into a user's UTF-8 file read back exactly as the
// records hold them, whatever Windows-1251 character they have. A name
// with a character that a UTF-8 file's text does not have (a control
// character, as an instrument's name bytes may give) would make the file
// read as Windows-1251: the file then gets a byte order mark.
TEST_F(TableFiles, NamesWrittenIntoAUtf8FileReadBackAsTheRecordsHoldThem)
{
    // Every byte a name can hold but the two line breaks, which a name
    // cannot keep in an INI line.
    QByteArray everyByte;
    for (int b = 1; b < 256; ++b)
        if (b != '\n' && b != '\r')
            everyByte += char(b);
    const auto names = [](const QByteArray &bytes) {
        std::vector<quint8> t = emptyTable(TableKind::Object);
        for (qsizetype at = 0, i = 0; at < bytes.size(); at += kNameLimit, ++i)
            SetRecordName(TableRow(t, TableKind::Object, std::size_t(i / 2)), i % 2 ? NameField::Eng : NameField::Rus,
                          platform::fromCp1251(bytes.mid(at, kNameLimit)));
        return t;
    };
    const struct {
        const char *what;
        std::vector<quint8> table;
        bool byteOrderMark;
    } cases[] = {
        {"the built-in names", DefaultTable(TableKind::Object), false},
        {"quotes and blanks", names(platform::toCp1251(u" \"Мост\" ") + "'a'" + platform::toCp1251(u" Ёлка №1 ")), false},
        {"a control character", names(platform::toCp1251(u"\x01Мост")), true},
        {"an undefined byte", names(QByteArrayView("\x98").toByteArray() + platform::toCp1251(u"Мост")), true},
        {"every character Windows-1251 holds", names(everyByte), true},
    };
    const Utf8Layout layout{"LF", false, "\n"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path("site.objvelor");
        writeAll(file, usersUtf8File(TableKind::Object, layout));
        ASSERT_EQ(WriteTableFile(file, TableKind::Object, c.table, u".", kTexts), QString());
        const QByteArray written = readAll(file);
        expectUsersLinesKept(written, {"", c.byteOrderMark, layout.eol});

        std::vector<quint8> back = emptyTable(TableKind::Object);
        QString unheld;
        ASSERT_EQ(ReadTableFile(file, TableKind::Object, back, u".", kTexts, &unheld), TableFileRead::Loaded);
        EXPECT_EQ(unheld, QString());
        EXPECT_EQ(back, c.table);
        // Written again over itself: the same file.
        ASSERT_EQ(WriteTableFile(file, TableKind::Object, back, u".", kTexts), QString());
        EXPECT_EQ(readAll(file), written);
    }
}

// The names read back before a file is written are compared as the
// records keep them: an instrument's name byte that Windows-1251 does not
// define (0x98) comes back as what the record holds when the name it
// shows is stored again, so the file is written, in every form.
TEST_F(TableFiles, ANameByteWindows1251DoesNotDefineIsWrittenInEveryForm)
{
    std::vector<quint8> table = emptyTable(TableKind::Object);
    const std::span<quint8> field = FieldBytes(TableRow(table, TableKind::Object, 0), NameFieldOf(NameField::Rus));
    const QByteArray bytes("\x05\x98Most", 6);
    std::copy(bytes.begin(), bytes.end(), field.begin());
    const QByteArray users = usersUtf8File(TableKind::Object, {"CR LF", false, "\r\n"});
    const struct {
        const char *what;
        std::optional<QByteArray> before; // none: a new file
    } cases[] = {
        {"a new file", std::nullopt},
        {"UTF-8", users},
        {"UTF-16LE", QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(
                         QString::fromUtf8(users))},
    };
    std::vector<quint8> storedAgain = emptyTable(TableKind::Object);
    SetRecordName(TableRow(storedAgain, TableKind::Object, 0), NameField::Rus,
                  RecordName(TableRow(table, TableKind::Object, 0), NameField::Rus));
    const QString expected = RecordName(TableRow(storedAgain, TableKind::Object, 0), NameField::Rus);
    ASSERT_EQ(expected.mid(1), QStringLiteral("Most"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path("odd.objvelor");
        placeFile(file, c.before);
        ASSERT_EQ(WriteTableFile(file, TableKind::Object, table, u".", kTexts), QString());
        std::vector<quint8> back = emptyTable(TableKind::Object);
        ASSERT_EQ(ReadTableFile(file, TableKind::Object, back, u".", kTexts), TableFileRead::Loaded);
        EXPECT_EQ(RecordName(TableRow(back, TableKind::Object, 0), NameField::Rus), expected);
    }
}

// A Windows-1251 file and a new file are written in Windows-1251: the new
// file holds our sections in order, and a Windows-1251 file keeps its
// other lines and gets our sections after them, after a blank line; a
// UTF-8 file with the same lines gets the same text in UTF-8.
TEST_F(TableFiles, AWindows1251FileAndANewFileAreWrittenInWindows1251)
{
    const QString users = QStringLiteral("; Объекты участка 7, плиты 30 на 30 см\r\n[Notes]\r\n"
                                         "Last=Проверено 12.05, t=20°C\r\n");
    for (const TableKind kind : {TableKind::Object, TableKind::Material}) {
        SCOPED_TRACE(kind == TableKind::Object ? "object-name file" : "material file");
        std::vector<quint8> table = DefaultTable(kind);
        // A name with blanks at its ends is written in quotes.
        SetRecordName(TableRow(table, kind, 1), NameField::Rus, QStringLiteral(" Ёлка «1» "));
        QString text;
        for (std::size_t r = 0; r < device::tableRows(kind); ++r) {
            const std::span<const quint8> record = TableRow(std::span<const quint8>(table), kind, r);
            // A blank line between two sections.
            if (r > 0)
                text += QStringLiteral("\r\n");
            text += kind == TableKind::Object ? QStringLiteral("[Name%1]\r\n").arg(r + 1, 2, 10, QLatin1Char('0'))
                                              : QStringLiteral("[Mt%1]\r\n").arg(r, 3, 10, QLatin1Char('0'));
            for (const NameField field : {NameField::Rus, NameField::Eng})
                text += (field == NameField::Rus ? QStringLiteral("NameRus=") : QStringLiteral("NameEng="))
                        + RecordName(record, field) + QStringLiteral("\r\n");
            if (kind == TableKind::Material)
                for (int k = 0; k < 3; ++k)
                    text += QStringLiteral("a%1=").arg(k) + FormatCoefficient(RecordCoefficient(record, k), u",")
                            + QStringLiteral("\r\n");
        }
        text.replace(QStringLiteral("= Ёлка «1» \r"), QStringLiteral("=\" Ёлка «1» \"\r"));
        const QString extension = TableFileExtension(kind);

        const QString created = dir.filePath(QStringLiteral("new") + extension);
        ASSERT_EQ(WriteTableFile(created, kind, table, u",", kTexts), QString());
        EXPECT_EQ(readAll(created), platform::toCp1251(text));

        const QString cp1251 = dir.filePath(QStringLiteral("cp1251") + extension);
        writeAll(cp1251, platform::toCp1251(users));
        ASSERT_EQ(WriteTableFile(cp1251, kind, table, u",", kTexts), QString());
        EXPECT_EQ(readAll(cp1251), platform::toCp1251(users + QStringLiteral("\r\n") + text));

        const QString utf8 = dir.filePath(QStringLiteral("utf8") + extension);
        writeAll(utf8, users.toUtf8());
        ASSERT_EQ(WriteTableFile(utf8, kind, table, u",", kTexts), QString());
        EXPECT_EQ(readAll(utf8), (users + QStringLiteral("\r\n") + text).toUtf8());
    }
}

// The bytes To file writes into a Windows-1251 file, a UTF-8 file (its
// line ends CR LF, LF or CR alone, with or without a byte order mark) and
// a new file, pinned by their size and SHA-256: these forms come out as
// they always have.
TEST_F(TableFiles, Windows1251Utf8AndNewFilesComeOutAsTheyAlwaysHave)
{
    const auto table = [](const QString &first, const QString &second) {
        std::vector<quint8> t = emptyTable(TableKind::Object);
        SetRecordName(TableRow(t, TableKind::Object, 0), NameField::Rus, first);
        SetRecordName(TableRow(t, TableKind::Object, 0), NameField::Eng, QStringLiteral("Bridge 1"));
        SetRecordName(TableRow(t, TableKind::Object, 1), NameField::Rus, second);
        SetRecordName(TableRow(t, TableKind::Object, 1), NameField::Eng, QStringLiteral("Fir"));
        return t;
    };
    const std::vector<quint8> plain = table(QStringLiteral("Мост 1"), QStringLiteral(" Ёлка «1» "));
    // Windows-1251 bytes that read as UTF-8 text: the file needs our remark.
    const std::vector<quint8> remarked = table(QStringLiteral("Р°1"), QStringLiteral("Т№2"));
    // A control character: a UTF-8 file gets a byte order mark.
    const std::vector<quint8> control = table(QStringLiteral("\x01Мост"), QStringLiteral("Плита"));
    const auto users = [](const QByteArray &eol, bool utf8) {
        QByteArray bytes;
        for (const QString &line : {QStringLiteral("; Участок 7, плиты 30 на 30 см"), QStringLiteral("[Notes]"),
                                    QStringLiteral("Last=проверено 12.05")})
            bytes += (utf8 ? line.toUtf8() : platform::toCp1251(line)) + eol;
        return bytes;
    };
    const struct {
        const char *what;
        std::optional<QByteArray> before; // none: a new file
        const std::vector<quint8> &table;
        qint64 size;
        const char *sha256;
    } cases[] = {
        {"new file", std::nullopt, plain, 955,
         "0537b65b2c94db9405ec8c87482ebc0c08278e1ebfaeca0cde249922129ec2ac"},
        {"new file with the remark", std::nullopt, remarked, 970,
         "a411e5e29e5ba6f5e13b1f569619d5468abd8d586660ef856f390bcab4acf6ea"},
        {"Windows-1251, CR LF", users("\r\n", false), plain, 1020,
         "104d11653013f26458daa08c269585e0316d328333c65eeea74f9864066859af"},
        {"Windows-1251, LF", users("\n", false), plain, 901,
         "ff8190b52d86a7f359d8e7f06754533f30fa27691e73907f6ccf42a8941cd69b"},
        {"Windows-1251, CR alone", users("\r", false), plain, 901,
         "8b9fceda299d8c4adac90b638b57ae2ead9737baa9b8e5b1a558049805c7c3a5"},
        {"UTF-8, CR LF", users("\r\n", true), plain, 1055,
         "2ffc1431218be072884fc98505ca793d3769e0a696df847921401c8788f1d4b4"},
        {"UTF-8, LF", users("\n", true), plain, 936,
         "a23c00d00bfc2748b3f489b6ccc978e4b0a220ea39576e94059846468809a53c"},
        {"UTF-8, CR alone", users("\r", true), plain, 936,
         "82c0976dbbdc8258f2b6646d9cf4a9e5eb135b17f743ad1f5d86ba006faf28fd"},
        {"UTF-8 with a byte order mark", kByteOrderMark + users("\n", true), plain, 939,
         "e694b116a9ced7e0dacf044a780e98a92c8b1c22ec74e8ff91e2a686c3e9fd63"},
        {"UTF-8 given a byte order mark", users("\r\n", true), control, 1049,
         "cd47388e7d49f6c976963fc1eba2dcbc4790e0de3a84499a8979315b4a833969"},
        {"UTF-8, names that are Windows-1251 text", users("\n", true), remarked, 919,
         "3570d9ee056f536e6d023065871777f76a01fbd66f0dc4cc44cc58bb58c50935"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path("pinned.objvelor");
        placeFile(file, c.before);
        ASSERT_EQ(WriteTableFile(file, TableKind::Object, c.table, u".", kTexts), QString());
        const QByteArray written = readAll(file);
        EXPECT_EQ(written.size(), c.size);
        EXPECT_EQ(QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex().toStdString(), c.sha256)
            << written.toStdString();
    }
}

TEST_F(TableFiles, ToFileWritesTheTargetOfALinkAndKeepsOtherNames)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString target = path("real/site.objvelor");
    writeAll(target, "[Name01]\r\nNameRus=old\r\n");
    ASSERT_EQ(::symlink("real/site.objvelor", QFile::encodeName(path("link.objvelor")).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(path("other.objvelor")).constData()), 0);

    std::vector<quint8> table = emptyTable(TableKind::Object);
    SetRecordName(TableRow(table, TableKind::Object, 0), NameField::Rus, QStringLiteral("К№1"));
    ASSERT_EQ(WriteTableFile(path("link.objvelor"), TableKind::Object, table, u".", kTexts), QString());
    EXPECT_TRUE(QFileInfo(path("link.objvelor")).isSymLink());
    EXPECT_EQ(readAll(target), readAll(path("other.objvelor")));
    for (const char *name : {"link.objvelor", "real/site.objvelor", "other.objvelor"}) {
        SCOPED_TRACE(name);
        std::vector<quint8> back = emptyTable(TableKind::Object);
        ASSERT_EQ(ReadTableFile(path(name), TableKind::Object, back, u".", kTexts), TableFileRead::Loaded);
        EXPECT_EQ(RecordName(TableRow(std::span<const quint8>(back), TableKind::Object, 0), NameField::Rus),
                  QStringLiteral("К№1"));
    }
}

TEST_F(TableFiles, AReadOnlyFileIsRefusedWithTheFilesOwnReason)
{
    const int saved = platform::LangIndex;
    const QString file = path("kept.mtvelor");
    writeAll(file, "[Mt000]\r\nNameRus=old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    for (const int lang : {0, 1}) {
        platform::LangIndex = lang;
        EXPECT_EQ(WriteTableFile(file, TableKind::Material, sampleMaterials(), u".", kTexts),
                  platform::CannotWriteFileText(file, platform::FileErrorText(platform::kWriteProtectedFile, lang)));
    }
    platform::LangIndex = saved;
    EXPECT_EQ(readAll(file), QByteArray("[Mt000]\r\nNameRus=old\r\n"));
}

// Reading and writing a table file needs that file and its folder only:
// the system's temporary folder may be unusable (its disk full, a folder
// that cannot be written, a file in its place).
TEST_F(TableFiles, AnUnusableTemporaryFolderIsNeverNeeded)
{
    const QString file = path("site.mtvelor");
    ASSERT_EQ(WriteTableFile(file, TableKind::Material, sampleMaterials(), u".", kTexts), QString());
    writeAll(path("a-file"), "x");
    ASSERT_TRUE(QDir().mkdir(path("read-only")));
    ASSERT_EQ(::chmod(QFile::encodeName(path("read-only")).constData(), 0555), 0);
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray temp = qgetenv("TMPDIR");
    velortest::PermissionBitsCount asUser;
    for (const char *unusable : {"a-file", "read-only"}) {
        if (!asUser.Counting() && std::strcmp(unusable, "read-only") == 0)
            continue;
        SCOPED_TRACE(unusable);
        ASSERT_TRUE(qputenv("TMPDIR", QFile::encodeName(path(unusable))));
        ASSERT_FALSE(QTemporaryDir().isValid());

        std::vector<quint8> read = emptyTable(TableKind::Material);
        EXPECT_EQ(ReadTableFile(file, TableKind::Material, read, u".", kTexts), TableFileRead::Loaded);
        EXPECT_EQ(RecordName(TableRow(std::span<const quint8>(read), TableKind::Material, 24), NameField::Rus),
                  QStringLiteral("Бетон 24"));

        std::vector<quint8> changed = sampleMaterials();
        SetRecordName(TableRow(changed, TableKind::Material, 0), NameField::Rus, QString::fromUtf8(unusable));
        EXPECT_EQ(WriteTableFile(file, TableKind::Material, changed, u".", kTexts), QString());
        EXPECT_EQ(ReadTableFile(file, TableKind::Material, read, u".", kTexts), TableFileRead::Loaded);
        EXPECT_EQ(RecordName(TableRow(std::span<const quint8>(read), TableKind::Material, 0), NameField::Rus),
                  QString::fromUtf8(unusable));
    }
    if (hadTemp)
        qputenv("TMPDIR", temp);
    else
        qunsetenv("TMPDIR");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("a-file"), QStringLiteral("read-only"), QStringLiteral("site.mtvelor")}));
    EXPECT_TRUE(QDir(path("read-only")).isEmpty());
}

// An existing table file whose name is as long as the file system takes
// (250 bytes) is written again.
TEST_F(TableFiles, ANameOf250BytesIsWrittenAgain)
{
    const QString names[] = {QString(120, QChar(0x0416)) + QStringLiteral("1.objvelor"),
                             QString(241, u'o') + QStringLiteral(".objvelor")};
    std::vector<quint8> table = emptyTable(TableKind::Object);
    SetRecordName(TableRow(table, TableKind::Object, 0), NameField::Rus, QStringLiteral("Мост 1"));
    for (const QString &name : names) {
        const QString file = dir.filePath(name);
        ASSERT_EQ(QFile::encodeName(name).size(), 250);
        writeAll(file, "[Name01]\r\nNameRus=old\r\n");
        EXPECT_EQ(WriteTableFile(file, TableKind::Object, table, u".", kTexts), QString());
        std::vector<quint8> back = emptyTable(TableKind::Object);
        ASSERT_EQ(ReadTableFile(file, TableKind::Object, back, u".", kTexts), TableFileRead::Loaded);
        EXPECT_EQ(RecordName(TableRow(std::span<const quint8>(back), TableKind::Object, 0), NameField::Rus),
                  QStringLiteral("Мост 1"));
    }
}

TEST_F(TableFiles, TheDialogsStartInTheLastFolderOrTheDocumentsFolder)
{
    platform::IniFile settings(path("settings.ini"));
    const QString docs = dir.path() + QStringLiteral("/docs");
    EXPECT_EQ(TableFolder(nullptr, docs), docs + QLatin1Char('/'));
    EXPECT_EQ(TableFolder(&settings, docs), docs + QLatin1Char('/'));
    settings.WriteString(QStringLiteral("Config"), QStringLiteral("LastReadPath"), dir.path());
    EXPECT_EQ(TableFolder(&settings, docs), dir.path() + QLatin1Char('/'));
    settings.WriteString(QStringLiteral("Config"), QStringLiteral("LastReadPath"), path("gone/"));
    EXPECT_EQ(TableFolder(&settings, docs), docs + QLatin1Char('/'));
    EXPECT_EQ(FolderOf(path("x/y.mtvelor")), dir.path() + QStringLiteral("/x/"));
}

// The editors' To file and From file on files of the user's (the save
// dialog's own question to replace a file answered yes), in both editors.
class TableFilesOfTheEditors : public reftest::EditorTest
{
protected:
    static constexpr TableKind kKinds[] = {TableKind::Object, TableKind::Material};

    static std::string editorName(TableKind kind)
    {
        return kind == TableKind::Object ? "object editor" : "material editor";
    }
    static device::SharedTable &shared(TableKind kind)
    {
        device::DeviceState &state = *device::ProgramDeviceState();
        return kind == TableKind::Object ? state.ObjectTable : state.MaterialTable;
    }
    QString siteFile(TableKind kind) const { return dir->filePath(QStringLiteral("site") + TableFileExtension(kind)); }

    // The editor of a kind on an empty shared table, its grid filled with
    // the built-in table.
    TableEditorWindow *openWithDefaults(TableKind kind)
    {
        shared(kind).assign(emptyTable(kind));
        TableEditorWindow *w = kind == TableKind::Object ? static_cast<TableEditorWindow *>(ShowObjectsEditor(nullptr, context()))
                                                         : ShowMaterialsEditor(nullptr, context());
        w->ButtonDefaultClick();
        return w;
    }
    void close(TableEditorWindow *w)
    {
        delete w;
        reftest::flushDeletes();
        messages.clear();
    }
    void toFile(TableEditorWindow *w, const QString &file)
    {
        saveAnswers = {file};
        w->btnToFileClick();
    }
    void fromFile(TableEditorWindow *w, const QString &file)
    {
        openAnswers = {file};
        w->btnFromFileClick();
    }
    static QList<QStringList> gridTexts(TableEditorWindow *w)
    {
        QList<QStringList> texts;
        const platform::StringGridModel &m = w->grid()->model();
        for (int r = 0; r < m.rowCount(); ++r)
            texts.append(m.rowTexts(r));
        return texts;
    }
    // From file of the file To file wrote gives the names expected, and To
    // file of them writes the same file again.
    void expectReadBackAndWrittenAgain(TableEditorWindow *w, TableKind kind, const QString &file,
                                       const std::vector<quint8> &expected)
    {
        const QByteArray written = readAll(file);
        shared(kind).assign(emptyTable(kind));
        fromFile(w, file);
        EXPECT_TRUE(messages.empty());
        expectSameNames(shared(kind).snapshot(), expected, kind);
        toFile(w, file);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(readAll(file), written);
    }
    // The one message shown since the last look.
    void expectOneMessage(QMessageBox::Icon icon, const QString &text)
    {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, icon);
        EXPECT_EQ(messages[0].text, text);
        messages.clear();
    }
};

// A user's file as a text editor saves it in another encoding, with that
// encoding's byte order mark.
QByteArray encodedFile(const QByteArray &utf8, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(utf8));
}

// A UTF-16 file's text in UTF-8: after the byte order mark of its byte
// order, valid UTF-16 throughout.
QByteArray utf16Text(const QByteArray &file, QStringConverter::Encoding encoding)
{
    const QByteArray mark = encoding == QStringConverter::Utf16LE ? "\xFF\xFE" : "\xFE\xFF";
    EXPECT_TRUE(file.startsWith(mark));
    EXPECT_EQ(file.size() % 2, 0);
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(QByteArrayView(file).sliced(mark.size()));
    EXPECT_FALSE(decoder.hasError());
    return text.toUtf8();
}

// A table file whose first rows carry these Russian names, their bytes as
// given.
QByteArray namesFile(TableKind kind, std::initializer_list<QByteArray> names)
{
    QByteArray bytes;
    std::size_t row = 0;
    for (const QByteArray &name : names)
        bytes += '[' + TableSectionName(kind, row++).toLatin1() + "]\r\nNameRus=" + name + "\r\n";
    return bytes;
}

// The built-in table with other Russian names in its first rows.
std::vector<quint8> defaultsWith(TableKind kind, std::initializer_list<QString> names)
{
    std::vector<quint8> table = DefaultTable(kind);
    std::size_t row = 0;
    for (const QString &name : names)
        SetRecordName(TableRow(table, kind, row++), NameField::Rus, name);
    return table;
}

// The user's remark and section stay as they were, the file stays UTF-8,
// From file reads the editor's defaults back, and To file of them writes
// the same file again.
TEST_F(TableFilesOfTheEditors, ToFileOverAUtf8FileKeepsTheUsersLinesAndFromFileReadsTheDefaultsBack)
{
    const Utf8Layout layouts[] = {
        {"LF", false, "\n"},
        {"byte order mark", true, "\n"},
        {"CR LF", false, "\r\n"},
        {"CR alone", false, "\r"},
    };
    for (const TableKind kind : kKinds) {
        for (const Utf8Layout &layout : layouts) {
            SCOPED_TRACE(editorName(kind) + ", " + layout.what);
            const QString file = siteFile(kind);
            writeAll(file, usersUtf8File(kind, layout));

            TableEditorWindow *w = openWithDefaults(kind);
            ASSERT_NE(w, nullptr);
            toFile(w, file);
            EXPECT_TRUE(messages.empty());
            expectUsersLinesKept(readAll(file), layout);
            expectReadBackAndWrittenAgain(w, kind, file, DefaultTable(kind));
            close(w);
        }
    }
}

// A file saved in UTF-16 with its byte order mark stays UTF-16: the user's
// lines as they were (the user's remark has a character beyond the BMP),
// our sections readable, and From file reads the defaults back.
TEST_F(TableFilesOfTheEditors, ToFileOverAUtf16FileKeepsItUtf16AndFromFileReadsTheNamesBack)
{
    const struct {
        const char *what;
        QStringConverter::Encoding encoding;
        QByteArray eol;
    } forms[] = {
        {"UTF-16LE, CR LF", QStringConverter::Utf16LE, "\r\n"},
        {"UTF-16LE, LF", QStringConverter::Utf16LE, "\n"},
        {"UTF-16BE, CR LF", QStringConverter::Utf16BE, "\r\n"},
        {"UTF-16BE, CR alone", QStringConverter::Utf16BE, "\r"},
    };
    for (const TableKind kind : kKinds) {
        const std::vector<quint8> defaults = DefaultTable(kind);
        for (const auto &form : forms) {
            SCOPED_TRACE(editorName(kind) + ", " + form.what);
            const Utf8Layout layout{form.what, false, form.eol};
            const QString file = siteFile(kind);
            writeAll(file, encodedFile(usersUtf8File(kind, layout), form.encoding));

            TableEditorWindow *w = openWithDefaults(kind);
            toFile(w, file);
            EXPECT_TRUE(messages.empty());
            const QByteArray written = readAll(file);
            const QByteArray text = utf16Text(written, form.encoding);
            expectUsersLinesKept(text, layout);
            const platform::IniFile ini(platform::IniFile::InMemory{text}, platform::IniFile::Encoding::Utf8);
            for (std::size_t row = 0; row < device::tableRows(kind); ++row)
                for (const NameField field : {NameField::Rus, NameField::Eng})
                    EXPECT_EQ(ini.ReadString(TableSectionName(kind, row), TableNameKey(field), QString()),
                              RecordName(TableRow(defaults, kind, row), field));
            expectReadBackAndWrittenAgain(w, kind, file, defaults);
            close(w);
        }
    }
}

// A file whose form the program cannot find: From file leaves the grid
// and the table as they were, To file leaves the file byte for byte, and
// both say why.
TEST_F(TableFilesOfTheEditors, AFileWhoseFormCannotBeFoundIsRefusedWithTheReason)
{
    for (const TableKind kind : kKinds) {
        const QByteArray users = usersUtf8File(kind, {"CR LF", false, "\r\n"});
        const QByteArray le = encodedFile(users, QStringConverter::Utf16LE);
        const QByteArray be = encodedFile(users, QStringConverter::Utf16BE);
        // Two bytes before the last line end (CR LF: four bytes).
        const auto inserted = [](QByteArray file, QByteArrayView unit) { return file.insert(file.size() - 4, unit); };
        const struct {
            const char *what;
            QByteArray bytes;
            EditorText reason;
        } cases[] = {
            {"UTF-16LE of an odd number of bytes", le + 'x', TxtUtf16Damaged},
            {"UTF-16LE with a high surrogate alone", inserted(le, QByteArrayView("\x3D\xD8", 2)), TxtUtf16Damaged},
            {"UTF-16BE with a low surrogate alone", inserted(be, QByteArrayView("\xDE\x00", 2)), TxtUtf16Damaged},
            {"UTF-16BE ending in a high surrogate", be + QByteArray("\xD8\x3D", 2), TxtUtf16Damaged},
            {"UTF-32LE", encodedFile(users, QStringConverter::Utf32LE), TxtUtf32},
            {"UTF-32BE", encodedFile(users, QStringConverter::Utf32BE), TxtUtf32},
            {"names in UTF-8 and in Windows-1251",
             namesFile(kind, {QStringLiteral("Мост").toUtf8(), platform::toCp1251(u"Плита")}), TxtTwoEncodings},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(editorName(kind) + ", " + c.what);
            const QString file = siteFile(kind);
            writeAll(file, c.bytes);
            TableEditorWindow *w = openWithDefaults(kind);
            const QList<QStringList> grid = gridTexts(w);
            const std::vector<quint8> table = shared(kind).snapshot();

            fromFile(w, file);
            expectOneMessage(QMessageBox::Warning,
                             platform::WithReason(EnglishText(TxtFileDamaged) + QStringLiteral(": ")
                                                      + QFileInfo(file).fileName(),
                                                  EnglishText(c.reason)));
            EXPECT_EQ(gridTexts(w), grid);
            EXPECT_EQ(shared(kind).snapshot(), table);

            toFile(w, file);
            expectOneMessage(QMessageBox::Critical, platform::CannotWriteFileText(file, EnglishText(c.reason)));
            EXPECT_EQ(readAll(file), c.bytes);
            close(w);
        }
    }
}

// The names decide the encoding, not a remark or a section of the user's
// that the program never reads: one byte that is no UTF-8 elsewhere in a
// UTF-8 file leaves its names as written.
TEST_F(TableFilesOfTheEditors, FromFileTakesTheEncodingTheNamesAreWrittenIn)
{
    const QByteArray bridge = QStringLiteral("Мост").toUtf8();
    const QByteArray slab = QStringLiteral("Плита").toUtf8();
    for (const TableKind kind : kKinds) {
        const struct {
            const char *what;
            QByteArray bytes;
        } cases[] = {
            {"UTF-8 names, a byte that is no UTF-8 in a remark", "; site 7 \xFF\r\n" + namesFile(kind, {bridge, slab})},
            {"UTF-8 names, such a byte in a section of the user's",
             namesFile(kind, {bridge, slab}) + "[Notes]\r\nLast=\xFF\r\n"},
            {"UTF-8 names, a Windows-1251 remark", platform::toCp1251(u"; Участок 7\r\n") + namesFile(kind, {bridge, slab})},
            {"Windows-1251 names, a UTF-8 remark",
             QStringLiteral("; Участок 7\r\n").toUtf8()
                 + namesFile(kind, {platform::toCp1251(u"Мост"), platform::toCp1251(u"Плита")})},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(editorName(kind) + ", " + c.what);
            const QString file = siteFile(kind);
            writeAll(file, c.bytes);
            TableEditorWindow *w = openWithDefaults(kind);
            fromFile(w, file);
            EXPECT_TRUE(messages.empty());
            const std::vector<quint8> table = shared(kind).snapshot();
            EXPECT_EQ(RecordName(TableRow(table, kind, 0), NameField::Rus), QStringLiteral("Мост"));
            EXPECT_EQ(RecordName(TableRow(table, kind, 1), NameField::Rus), QStringLiteral("Плита"));
            EXPECT_EQ(w->grid()->model().cell(1, 1), QStringLiteral("Мост"));
            close(w);
        }
    }
}

// Windows-1251 names whose bytes read as UTF-8 text ("Р°" is the UTF-8 of
// "а") make To file add our remark, in the file's own line end: From file
// then reads the names and the user's section back, and To file again
// writes the same file, every section once.
TEST_F(TableFilesOfTheEditors, TheRemarkOurNamesNeedTakesTheFilesOwnLineEnd)
{
    const QString names[] = {QStringLiteral("Р°1"), QStringLiteral("Т№2")};
    for (const TableKind kind : kKinds) {
        const std::vector<quint8> expected = defaultsWith(kind, {names[0], names[1]});
        for (const QByteArray &eol : {QByteArray("\r"), QByteArray("\n"), QByteArray("\r\n")}) {
            SCOPED_TRACE(editorName(kind) + ", line end " + eol.toHex().toStdString());
            QByteArray users;
            for (const QString &line : {QStringLiteral("; Участок 7, плиты 30 на 30 см"), QStringLiteral("[Notes]"),
                                        QStringLiteral("Last=проверено 12.05")})
                users += platform::toCp1251(line) + eol;
            const QString file = siteFile(kind);
            writeAll(file, users);

            TableEditorWindow *w = openWithDefaults(kind);
            w->grid()->model().setCell(1, 1, names[0]);
            w->grid()->model().setCell(1, 2, names[1]);
            toFile(w, file);
            EXPECT_TRUE(messages.empty());
            const QByteArray written = readAll(file);
            EXPECT_TRUE(written.startsWith(users));
            EXPECT_TRUE(written.endsWith(eol));
            QByteArray lines = written;
            lines.replace(eol, "");
            EXPECT_FALSE(lines.contains('\r') || lines.contains('\n'));
            const platform::IniFile ini(platform::IniFile::InMemory{written}, platform::IniFile::Encoding::Windows1251);
            EXPECT_EQ(ini.ReadString(QStringLiteral("Notes"), QStringLiteral("Last"), QString()),
                      QStringLiteral("проверено 12.05"));
            QStringList sections = ini.ReadSections();
            EXPECT_EQ(sections.size(), qsizetype(device::tableRows(kind)) + 1);
            EXPECT_EQ(sections.removeDuplicates(), 0);
            expectReadBackAndWrittenAgain(w, kind, file, expected);
            close(w);
        }
    }
}

// A name that a record keeps empty (it begins with a zero byte) names
// nothing: a file with no other name is damaged, and the grid stays.
TEST_F(TableFilesOfTheEditors, ANameARecordKeepsEmptyDoesNotMakeAFileValid)
{
    for (const TableKind kind : kKinds) {
        SCOPED_TRACE(editorName(kind));
        const QString file = siteFile(kind);
        writeAll(file, namesFile(kind, {QByteArray("\0\0\0Plita", 8)}));
        TableEditorWindow *w = openWithDefaults(kind);
        const QList<QStringList> grid = gridTexts(w);
        fromFile(w, file);
        expectOneMessage(QMessageBox::Warning,
                         EnglishText(TxtFileDamaged) + QStringLiteral(": ") + QFileInfo(file).fileName());
        EXPECT_EQ(gridTexts(w), grid);
        EXPECT_EQ(shared(kind).snapshot(), emptyTable(kind));
        close(w);
    }
}

// To file reads what it would write back before the file is replaced: a
// file that From file would refuse is not written, and the message says
// why.
TEST_F(TableFilesOfTheEditors, ToFileNeverWritesAFileFromFileWouldRefuse)
{
    // A file of the user's that our sections would take past the size
    // From file reads.
    QByteArray large = "; " + QByteArray(int(kMaxTableFileSize) - 200, 'r') + "\r\n[Notes]\r\nLast=12.05\r\n";
    enum class Cleared { Nothing, Russian, All };
    for (const TableKind kind : kKinds) {
        const struct {
            const char *what;
            std::optional<QByteArray> before; // none: a new file
            Cleared cleared;                  // the names cleared in the grid
            QString reason;
        } cases[] = {
            {"no name at all, a new file", std::nullopt, Cleared::All, EnglishText(TxtTableWithoutName)},
            {"no name at all, a file of the user's", usersUtf8File(kind, {"LF", false, "\n"}), Cleared::All,
             EnglishText(TxtTableWithoutName)},
            {"English names only", namesFile(kind, {"old"}), Cleared::Russian,
             kind == TableKind::Object ? EnglishText(TxtTableWithoutName) : QString()},
            {"a file that would grow too large", large, Cleared::Nothing, platform::FileErrorText(EFBIG)},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(editorName(kind) + ", " + c.what);
            const QString file = siteFile(kind);
            placeFile(file, c.before);
            TableEditorWindow *w = openWithDefaults(kind);
            platform::StringGridModel &m = w->grid()->model();
            for (int r = 1; r < m.rowCount() && c.cleared != Cleared::Nothing; ++r) {
                m.setCell(1, r, QString());
                if (c.cleared == Cleared::All)
                    m.setCell(2, r, QString());
            }
            toFile(w, file);
            if (c.reason.isEmpty()) {
                // The material file is valid with English names.
                EXPECT_TRUE(messages.empty());
                close(w);
                continue;
            }
            expectOneMessage(QMessageBox::Critical, platform::CannotWriteFileText(file, c.reason));
            EXPECT_EQ(QFileInfo::exists(file), c.before.has_value());
            if (c.before) {
                EXPECT_EQ(readAll(file), *c.before);
            }
            close(w);
        }
    }
}

} // namespace
