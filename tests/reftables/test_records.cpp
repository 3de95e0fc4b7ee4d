// The coefficient text form, the name fields, the built-in tables and the
// save dialog's extension rule.

#include <gtest/gtest.h>

#include "archive/PStr.h"
#include "reftables/DefaultTables.h"
#include "reftables/TableFiles.h"
#include "reftables/TableRecords.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace reftables;
using device::TableKind;

namespace {

struct ParseCase
{
    const char16_t *text;
    const char16_t *separator;
    bool number;
    float value;
};

TEST(Coefficients, OnlyWholeNumbersAreNumbersWithEitherDecimalSeparator)
{
    const ParseCase cases[] = {
        {u"1.090E+00", u".", true, 1.09f},
        {u"1,090E+00", u",", true, 1.09f},
        // The form has no group separator: a full stop or a comma is the
        // decimal separator whatever the locale's is.
        {u"1.090E+00", u",", true, 1.09f},
        {u"1,235E-04", u".", true, 1.235e-4f},
        {u"-3,142E+00", u".", true, -3.142f},
        {u"1٫5", u"٫", true, 1.5f}, // a locale's own separator is read too
        {u"  -2.5e-3 ", u".", true, -0.0025f},
        {u"+7", u".", true, 7.0f},
        {u"5.", u".", true, 5.0f},
        {u".5", u".", true, 0.5f},
        {u"1E5", u".", true, 100000.0f},
        {u"3.4E+38", u".", true, 3.4e38f},
        // The largest float as the pattern writes it (a little above it).
        {u"3.403E+38", u".", true, std::numeric_limits<float>::max()},
        {u"-3,403E+38", u".", true, -std::numeric_limits<float>::max()},
        {u"3.4034E+38", u".", true, std::numeric_limits<float>::max()},
        {u"1e-60", u".", true, 0.0f}, // below the float range: zero, as a float holds it
        // Stray text, half numbers.
        {u"", u".", false, 0},
        {u"1,2.3", u".", false, 0},
        {u" ", u".", false, 0},
        {u"abc", u".", false, 0},
        {u"1.2.3", u".", false, 0},
        {u"1E", u".", false, 0},
        {u"E5", u".", false, 0},
        {u".", u".", false, 0},
        {u"-", u".", false, 0},
        {u"1 000", u".", false, 0},
        {u"0x10", u".", false, 0},
        {u"nan", u".", false, 0},
        {u"inf", u".", false, 0},
        {u"１", u".", false, 0}, // a full-width digit
        // Beyond a 32-bit float: refused rather than turned into infinity.
        {u"3.5E+38", u".", false, 0},
        {u"3.404E+38", u".", false, 0},
        {u"1e999999", u".", false, 0},
    };
    for (const ParseCase &c : cases) {
        const std::optional<float> v = ParseCoefficient(QStringView(c.text), QStringView(c.separator));
        EXPECT_EQ(v.has_value(), c.number) << QString::fromUtf16(c.text).toStdString();
        if (v && c.number) {
            EXPECT_FLOAT_EQ(*v, c.value) << QString::fromUtf16(c.text).toStdString();
        }
    }
}

TEST(Coefficients, AreShownWithThreeDecimalsAndATwoDigitExponent)
{
    EXPECT_EQ(FormatCoefficient(1.09f, u"."), QStringLiteral("1.090E+00"));
    EXPECT_EQ(FormatCoefficient(0.0f, u","), QStringLiteral("0,000E+00"));
    EXPECT_EQ(FormatCoefficient(-0.0025f, u"."), QStringLiteral("-2.500E-03"));
    // What is shown reads back as the value to the shown digits.
    for (float v : {0.81f, 1.03f, 123456.0f, -7.5e-12f}) {
        const std::optional<float> back = ParseCoefficient(FormatCoefficient(v, u","), u",");
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(*back, v, std::fabs(v) * 5e-4f);
    }
}

TEST(Records, NamesAreCutToSeventeenCharactersAndTheFieldKeepsItsTail)
{
    std::vector<quint8> table(device::kMaterialRecordSize * device::kMaterialRows, 0);
    const std::span<quint8> record = TableRow(table, TableKind::Material, 24);
    ASSERT_EQ(record.size(), device::kMaterialRecordSize);

    SetRecordName(record, NameField::Rus, u"Силикатный кирпич"); // 17
    SetRecordName(record, NameField::Eng, u"twenty characters!!!");
    EXPECT_EQ(RecordName(record, NameField::Rus), QStringLiteral("Силикатный кирпич"));
    EXPECT_EQ(RecordName(record, NameField::Eng), QStringLiteral("twenty characters"));
    // A shorter name leaves the bytes after it as they were, and the
    // coefficients beside the names untouched.
    SetRecordCoefficient(record, 0, 2.5f);
    SetRecordName(record, NameField::Eng, u"short");
    EXPECT_EQ(RecordName(record, NameField::Eng), QStringLiteral("short"));
    EXPECT_EQ(record[18 + 1 + 5], quint8('y'));
    EXPECT_FLOAT_EQ(RecordCoefficient(record, 0), 2.5f);
    // Ks lies right before the checksum.
    SetRecordCoefficient(record, 3, 1.0f);
    EXPECT_EQ(record[48 + 3], 0x3F);
    EXPECT_EQ(record[52], 0);

    EXPECT_TRUE(TableRow(table, TableKind::Material, 25).empty());
    EXPECT_TRUE(TableRow(table, TableKind::Object, 0).empty()); // wrong size for objects
    EXPECT_TRUE(TableHasName(table, TableKind::Material));
    std::vector<quint8> empty(table.size(), 0);
    EXPECT_FALSE(TableHasName(empty, TableKind::Material));
}

TEST(DefaultTables, HoldTheInstrumentsNamesInWindows1251)
{
    const auto name = [](const DefaultNameField &f) { return archive::PStrToString(f, 17); };
    EXPECT_EQ(name(DefaultMaterials.Names[0].Rus), QStringLiteral("Бетон тяжелый"));
    EXPECT_EQ(name(DefaultMaterials.Names[0].Eng), QStringLiteral("Heavy concrete"));
    EXPECT_EQ(name(DefaultMaterials.Names[8].Eng), QStringLiteral("Polystyren-concr."));
    EXPECT_EQ(name(DefaultMaterials.Names[13].Rus), QStringLiteral("Силикатный кирпич"));
    EXPECT_EQ(name(DefaultMaterials.Names[24].Rus), QStringLiteral("Материал 6"));
    EXPECT_FLOAT_EQ(DefaultMaterials.A1[1], 0.81f);
    EXPECT_FLOAT_EQ(DefaultMaterials.A1[9], 1.03f);

    EXPECT_EQ(name(DefaultObjectNames[0].Rus), QStringLiteral("Балка"));
    EXPECT_EQ(name(DefaultObjectNames[0].Eng), QStringLiteral("Balcony"));
    EXPECT_EQ(name(DefaultObjectNames[20].Rus), QStringLiteral("ФБС"));
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(name(DefaultObjectNames[std::size_t(22 + i)].Rus), QStringLiteral("Объект %1").arg(i + 1));
        EXPECT_EQ(name(DefaultObjectNames[std::size_t(22 + i)].Eng), QStringLiteral("Object %1").arg(i + 1));
    }
    // Every name is there and fits its field.
    for (const DefaultNames &n : DefaultMaterials.Names)
        EXPECT_FALSE(name(n.Rus).isEmpty() || name(n.Eng).isEmpty());
    for (const DefaultNames &n : DefaultObjectNames)
        EXPECT_FALSE(name(n.Rus).isEmpty() || name(n.Eng).isEmpty());
}

struct SaveNameCase
{
    TableKind kind;
    const char *chosen;
    const char *path;
    bool showAgain;
};

TEST(SaveNames, TheTablesExtensionIsAppendedOrTheDialogAsksAgain)
{
    const SaveNameCase cases[] = {
        {TableKind::Material, "/d/abc", "/d/abc.mtvelor", false},
        {TableKind::Material, "/d/abc.", "/d/abc.mtvelor", false},
        {TableKind::Material, "/d/abc.txt", "/d/abc.txt.mtvelor", false},
        {TableKind::Material, "/d/abc.mtvelor", "/d/abc.mtvelor", false},
        {TableKind::Material, "/d/abc.MTVELOR", "/d/abc.MTVELOR.mtvelor", false},
        {TableKind::Material, "/d/abc.velor", "/d/abc.mtvelor", true},
        {TableKind::Material, "/d/abc.objvelor", "/d/abc.mtvelor", true},
        {TableKind::Material, "/d.x/abc", "/d.x/abc.mtvelor", false}, // a stop in a folder is no extension
        {TableKind::Object, "/d/abc", "/d/abc.objvelor", false},
        {TableKind::Object, "/d/abc.", "/d/abc.objvelor", false},
        {TableKind::Object, "/d/abc.objvelor", "/d/abc.objvelor", false},
        {TableKind::Object, "/d/abc.mtvelor", "/d/abc.objvelor", true},
        {TableKind::Object, "/d/abc.velor", "/d/abc.objvelor", true},
        {TableKind::Object, "/d/abc.OBJVELOR", "/d/abc.OBJVELOR.objvelor", false},
    };
    for (const SaveNameCase &c : cases) {
        const SaveName name = TableSaveName(QString::fromUtf8(c.chosen), c.kind);
        EXPECT_EQ(name.path, QString::fromUtf8(c.path)) << c.chosen;
        EXPECT_EQ(name.showAgain, c.showAgain) << c.chosen;
    }
}

} // namespace
