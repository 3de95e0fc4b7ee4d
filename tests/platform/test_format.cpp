/*
 * Checks platform::FormatFloat and platform::FormatDateTime against tables of pattern, input and
 * expected text. Each row is run twice, once for each separator. The second expectation is made
 * from the first by swapping the separator character, so a row holds only one expected string. Two
 * further tests check that the overloads without a separator argument take it from
 * platform::DecimalSeparator and platform::TimeSeparator.
 */
#include <gtest/gtest.h>

#include "platform/Format.h"

#include <cmath>
#include <limits>

namespace {

// One row of the number table. The expected text for "," is never stored; withComma makes it from
// withPoint.
struct NumberCase {
    const char *pattern;
    long double value;
    const char *withPoint; // with "." as separator; the same with "," expected for ","
};

// Turns every '.' of an expected text into ','. This works because no expected text in the table
// has a point other than the decimal separator, for example "1.000E+100" gives "1,000E+100".
QString withComma(const char *text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Rounding is done on the binary value that is passed in, not on its decimal spelling. The float
// 31.45f lies just above 31.45 and gives "31.5", while the double 31.45 lies just below it and
// gives "31.4".
TEST(FormatFloat, PatternTableWithPointAndComma)
{
    // The last rows use these to show that values that are not finite give NAN or INF text
    // whatever the pattern, with the sign kept for -INF.
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    const NumberCase cases[] = {
        // "0": whole numbers, half away from zero
        {"0", 0, "0"},
        {"0", 2.5L, "3"},
        {"0", -2.5L, "-3"},
        {"0", 3.5L, "4"},
        {"0", 0.4L, "0"},
        {"0", -0.4L, "0"},
        {"0", 1234567.0L, "1234567"},
        {"0", static_cast<float>(30.0L * 10.197162129779283L), "306"},
        // "00": at least two digits
        {"00", 5, "05"},
        {"00", 0, "00"},
        {"00", 12, "12"},
        {"00", 123, "123"},
        {"00", 9.5L, "10"},
        {"00", -5, "-05"},
        // "000", "000000": row and file numbers
        {"000", 7, "007"},
        {"000000", 42, "000042"},
        // "0.0"
        {"0.0", 31.5L, "31.5"},
        {"0.0", 0.25L, "0.3"},
        {"0.0", -0.25L, "-0.3"},
        {"0.0", 31.45f, "31.5"},  // the single value lies just above 31.45
        {"0.0", 31.45, "31.4"},   // the double value lies just below it
        {"0.0", 0.05, "0.1"},
        {"0.0", -0.04L, "0.0"},
        {"0.0", 9.96L, "10.0"},
        {"0.0", 1e6L, "1000000.0"},
        // "0.#": the decimal only when it is not zero
        {"0.#", 12.0L, "12"},
        {"0.#", 12.34L, "12.3"},
        {"0.#", 12.96L, "13"},
        {"0.#", 4.0984f, "4.1"},
        {"0.#", 0.04L, "0"},
        {"0.#", -0.04L, "0"},
        {"0.#", -7.25L, "-7.3"},
        // "0.00"
        {"0.00", 0.125L, "0.13"},
        {"0.00", 0.375L, "0.38"},
        {"0.00", -0.125L, "-0.13"},
        {"0.00", 1.005, "1.00"},  // 1.005 as a double is 1.00499999...
        {"0.00", 3, "3.00"},
        {"0.00", -12.3456L, "-12.35"},
        // "0.000"
        {"0.000", 1.0625L, "1.063"},
        {"0.000", 0.0005, "0.001"},
        {"0.000", 2.0004L, "2.000"},
        {"0.000", 0.0004L, "0.000"},
        {"0.000", 2.75f, "2.750"},
        // "0.000E+00": four significant digits and a signed exponent
        {"0.000E+00", 0, "0.000E+00"},
        {"0.000E+00", 1, "1.000E+00"},
        {"0.000E+00", 1234.5L, "1.235E+03"},
        {"0.000E+00", 12345, "1.235E+04"},
        {"0.000E+00", -45.6789L, "-4.568E+01"},
        {"0.000E+00", 0.001234L, "1.234E-03"},
        {"0.000E+00", 9.9996L, "1.000E+01"},
        {"0.000E+00", 0.1f, "1.000E-01"},
        {"0.000E+00", -1.2e-7f, "-1.200E-07"},
        {"0.000E+00", 1e100L, "1.000E+100"},
        // not finite
        {"0.0", nan, "NAN"},
        {"0", inf, "INF"},
        {"0.000E+00", -inf, "-INF"},
    };
    // Every row is checked with both separators, so a pattern whose rounding depended on the
    // separator would fail in one of the two.
    for (const NumberCase &c : cases) {
        const QString pattern = QString::fromLatin1(c.pattern);
        // The value is cast to double only for the failure message.
        EXPECT_EQ(platform::FormatFloat(pattern, c.value, u"."), QString::fromLatin1(c.withPoint))
            << c.pattern << " " << static_cast<double>(c.value);
        EXPECT_EQ(platform::FormatFloat(pattern, c.value, u","), withComma(c.withPoint))
            << c.pattern << " " << static_cast<double>(c.value);
    }
}

TEST(FormatFloat, UsesTheLocaleSeparatorByDefault)
{
    // The expected text is built from this same separator, so an empty one would weaken the check
    // rather than fail it; the assert rules that out.
    const QString sep = platform::DecimalSeparator();
    ASSERT_FALSE(sep.isEmpty());
    EXPECT_EQ(platform::FormatFloat(u"0.00", 1.5L), QStringLiteral("1") + sep + QStringLiteral("50"));
    // Pattern "0" has no separator, so this result does not depend on the locale: 1.5 rounds half
    // away from zero to 2.
    EXPECT_EQ(platform::FormatFloat(u"0", 1.5L), QStringLiteral("2"));
}

// One row of the date table. The text expected for "." is made from withColon by swapping each
// ':'.
struct DateCase {
    const char *pattern;
    QDate date;
    QTime time;
    const char *withColon; // ":" as time separator; the same with "." for "."
};

TEST(FormatDateTime, PatternTableWithTwoTimeSeparators)
{
    // Every field of d1 and t1 below ten (month 9, minute 5, second 7, 89 ms) shows whether a two-
    // or three-letter field pads it with zeros.
    const QDate d1(2024, 9, 17);
    const QTime t1(14, 5, 7, 89);
    const QDate d2(2005, 8, 2);
    const QTime t2(9, 5, 0, 0);
    const QTime midnight(0, 0, 0, 0);
    // "mm" means minutes when the nearest field before it is an hour and the month otherwise. In
    // "yymmdd.hhmm" this gives 09 and then 05. Only ':' follows the time separator: the '.' in
    // "yymmdd.hhmm" and the ',' in "hh:mm:ss,zzz" are copied as they stand.
    const DateCase cases[] = {
        {"yymmdd.hhmm", d1, t1, "240917.1405"},
        {"dd.mm.yyyy, h:nn:ss", d1, t1, "17.09.2024, 14:05:07"},
        {"dd.mm.yyyy, h:nn:ss", d2, t2, "02.08.2005, 9:05:00"},
        {"hh:mm:ss,zzz", d1, t1, "14:05:07,089"},
        {"hh:mm", d2, t2, "09:05"},
        {" d.mm.yyyy, h:nn)", d2, t2, " 2.08.2005, 9:05)"},
        {" yyyy.mm.dd, h:nn)", d2, t2, " 2005.08.02, 9:05)"},
        {"d", d2, t2, "2"},
        {"dd", d2, t2, "02"},
        {"yy", d2, t2, "05"},
        {"h", d2, midnight, "0"},
        {"hh", d2, midnight, "00"},
        {"nn", d1, t1, "05"},
        {"ss", d1, t1, "07"},
        {"zzz", d2, t2, "000"},
        {"mm", d1, t1, "09"},          // no hour before it: the month
        {"hh dd mm", d1, t1, "14 17 09"}, // the nearest field is the day
        {"hh-x-mm", d1, t1, "14-x-05"},   // copied letters are no field
        {"(Q) [b]", d1, t1, "(Q) [b]"},
    };
    for (const DateCase &c : cases) {
        const QString pattern = QString::fromLatin1(c.pattern);
        const QString colon = QString::fromLatin1(c.withColon);
        EXPECT_EQ(platform::FormatDateTime(pattern, c.date, c.time, u":"), colon) << c.pattern;
        // The dot variant replaces only colons, so the rows with literal dots or commas also check
        // that those stay put.
        QString dot = colon;
        dot.replace(QLatin1Char(':'), QLatin1Char('.'));
        EXPECT_EQ(platform::FormatDateTime(pattern, c.date, c.time, u"."), dot) << c.pattern;
    }
}

TEST(FormatDateTime, DateTimeFormUsesItsDateAndTime)
{
    // A fixed UTC time keeps the date and time the overload extracts independent of the machine's
    // time zone.
    const QDateTime t(QDate(2022, 8, 2), QTime(9, 5), Qt::UTC);
    EXPECT_EQ(platform::FormatDateTime(u"dd.mm.yyyy h:nn", t, u":"), QStringLiteral("02.08.2022 9:05"));
    // Without a separator argument the ':' of the pattern becomes platform::TimeSeparator().
    EXPECT_EQ(platform::FormatDateTime(u"h:nn", t), QStringLiteral("9") + platform::TimeSeparator() + "05");
}

} // namespace
