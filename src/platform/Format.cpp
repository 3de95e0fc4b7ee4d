/*
 * Formats numbers from their exact decimal digits. toDecimal turns a value into DecimalDigits and
 * parsePattern reads the placeholders. roundDigits rounds half away from zero at the last shown
 * place, and fixedBody or scientificBody lays out the digits. FormatFloat joins these and adds the
 * sign, prefix and suffix. FormatDateTime walks its pattern in runs of equal characters and
 * remembers the last field so that "mm" can mean month or minutes.
 */
#include "platform/Format.h"

#include <QLocale>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {
namespace {

// A positive value as decimal digits: value = 0.digits x 10^exp10, the first
// digit not zero; empty digits mean zero.
struct DecimalDigits {
    std::string digits;
    int exp10 = 0;
};

// Number of binary digits after the point of a finite, non-zero value.
int fractionalBits(long double a)
{
    int e = 0;
    const long double m = std::frexp(a, &e); // a = m x 2^e, 0.5 <= m < 1
    const auto mant = static_cast<std::uint64_t>(std::ldexp(m, 64));
    // 0.75 gives m 0.75 and e 0, so mant is 3x2^62 with 62 trailing zeros and fb = 64-62-0 = 2. 8
    // gives m 0.5 and e 4, so fb = 64-63-4 = -3, clamped to 0.
    const int fb = 64 - std::countr_zero(mant) - e;
    return fb > 0 ? fb : 0;
}

void stripLeadingZeros(DecimalDigits &d)
{
    std::size_t lz = 0;
    while (lz < d.digits.size() && d.digits[lz] == '0')
        ++lz;
    d.digits.erase(0, lz);
    // Trimming does not change the value. For example, "0012300" with exp10 2 becomes "123" with
    // exp10 0, which is 0.123 both times.
    d.exp10 -= static_cast<int>(lz);
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exp10 = 0;
}

// The exact decimal expansion of a positive finite value. A value with up
// to 200 binary digits after the point and below 1e40 (everything this
// program shows) is printed exactly; others are printed to 61 significant
// digits, which decides the rounding of any value of extended precision.
DecimalDigits toDecimal(long double a)
{
    DecimalDigits d;
    const int fb = fractionalBits(a);
    if (fb <= 200 && a < 1e40L) {
        char buf[320];
        // A fraction of fb binary digits has exactly fb decimal digits, so this print is exact.
        // 0.75 prints "0.75", giving digits "075" and intLen 1, then "75" with exp10 0.
        const int n = std::snprintf(buf, sizeof buf, "%.*Lf", fb, a);
        // 40 integer digits, the point and 200 decimals fit in 320 bytes. A failed or truncated
        // print falls through to the %e path.
        if (n > 0 && n < static_cast<int>(sizeof buf)) {
            int intLen = 0;
            bool point = false;
            for (int i = 0; i < n; ++i) {
                if (buf[i] >= '0' && buf[i] <= '9') {
                    d.digits.push_back(buf[i]);
                    if (!point)
                        ++intLen;
                } else {
                    // The value is positive, so the only non-digit is the point.
                    point = true;
                }
            }
            d.exp10 = intLen;
            stripLeadingZeros(d);
            return d;
        }
    }
    char buf[128];
    const int n = std::snprintf(buf, sizeof buf, "%.60Le", a);
    int i = 0;
    for (; i < n && buf[i] != 'e'; ++i) {
        if (buf[i] >= '0' && buf[i] <= '9')
            d.digits.push_back(buf[i]);
    }
    const int exp = (i < n) ? std::atoi(buf + i + 1) : 0;
    // d.ddd e+X equals 0.dddd x 10^(X+1); for example, 1.5e+03 gives "15" with exp10 4, which is
    // 1500.
    d.exp10 = exp + 1;
    stripLeadingZeros(d);
    return d;
}

// Keeps the first n digits, rounding half away from zero.
void roundDigits(DecimalDigits &d, int n)
{
    if (d.digits.empty())
        return;
    // The kept place lies above the first digit, so the value is below half a unit. For example,
    // 0.06 with "0" is "6" with exp10 -1, and n is -1, giving zero.
    if (n < 0) {
        d.digits.clear();
        d.exp10 = 0;
        return;
    }
    if (static_cast<std::size_t>(n) >= d.digits.size())
        return;
    // The digits are exact, so a first dropped digit of 5 or more means the value is at or above
    // half a unit.
    const bool up = d.digits[static_cast<std::size_t>(n)] >= '5';
    d.digits.resize(static_cast<std::size_t>(n));
    if (up) {
        int i = n - 1;
        // The carry runs through nines. For example, 0.995 with "0.00" rounds "99" up to "100"
        // with exp10 1, which is 1.
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp10;
        }
    }
    stripLeadingZeros(d);
}

// Digit at place p of 0.digits x 10^exp10, where place 0 is the first digit.
char digitAt(const DecimalDigits &d, int p)
{
    // Places outside the stored digits read as '0', which gives padding and short fractions.
    if (p < 0 || static_cast<std::size_t>(p) >= d.digits.size())
        return '0';
    return d.digits[static_cast<std::size_t>(p)];
}

struct NumberPattern {
    QString prefix;
    QString suffix;
    int intPlaces = 0;   // digit placeholders before the point
    int minInt = 0;      // of them, always shown
    int decPlaces = 0;   // digit placeholders after the point
    int minDec = 0;      // of them, always shown
    bool scientific = false;
    bool expPlus = false;
    int expDigits = 0;
};

NumberPattern parsePattern(QStringView p)
{
    NumberPattern np;
    qsizetype i = 0;
    const qsizetype n = p.size();
    auto isNum = [](QChar c) { return c == u'0' || c == u'#' || c == u'.'; };
    while (i < n && !isNum(p[i]))
        ++i;
    np.prefix = p.first(i).toString();
    bool point = false;
    int firstIntZero = -1;
    int lastDecZero = -1;
    for (; i < n; ++i) {
        const QChar c = p[i];
        if (c == u'.') {
            point = true;
        } else if (c == u'0' || c == u'#') {
            if (!point) {
                if (c == u'0' && firstIntZero < 0)
                    firstIntZero = np.intPlaces;
                ++np.intPlaces;
            } else {
                if (c == u'0')
                    lastDecZero = np.decPlaces;
                ++np.decPlaces;
            }
        } else if (c == u',') {
            // grouping is not used by the program's patterns
        } else {
            break;
        }
    }
    // The count runs from the first '0' to the point. "#0" gives 1 and "00" gives 2.
    np.minInt = firstIntZero < 0 ? 0 : np.intPlaces - firstIntZero;
    // The count runs up to the last '0' after the point. "0.0#" gives 1; with no such '0' it is 0.
    np.minDec = lastDecZero + 1;
    // An 'E' or 'e' without a following sign is not an exponent; it stays in the suffix.
    if (i + 1 < n && (p[i] == u'E' || p[i] == u'e') && (p[i + 1] == u'+' || p[i + 1] == u'-')) {
        np.scientific = true;
        np.expPlus = p[i + 1] == u'+';
        i += 2;
        while (i < n && p[i] == u'0') {
            ++np.expDigits;
            ++i;
        }
    }
    np.suffix = p.sliced(i).toString();
    return np;
}

QString generalFormat(long double value, QStringView sep)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15Lg", value);
    QString s = QString::fromLatin1(buf);
    s.replace(QChar(u'.'), sep.toString());
    return s;
}

QString fixedBody(const DecimalDigits &d, const NumberPattern &np, QStringView sep)
{
    QString out;
    // Integer digits: places 0 .. exp10-1.
    for (int p = 0; p < d.exp10; ++p)
        out.append(QLatin1Char(digitAt(d, p)));
    while (out.size() < np.minInt)
        out.prepend(u'0');
    QString frac;
    for (int k = 0; k < np.decPlaces; ++k)
        frac.append(QLatin1Char(digitAt(d, d.exp10 + k)));
    // Trailing zeros are dropped from '#' places but never from the first minDec places.
    while (frac.size() > np.minDec && frac.endsWith(u'0'))
        frac.chop(1);
    if (!frac.isEmpty()) {
        out.append(sep);
        out.append(frac);
    }
    return out;
}

QString scientificBody(DecimalDigits d, const NumberPattern &np, QStringView sep)
{
    // A pattern with an exponent but no placeholders shows one integer digit.
    const int intDigits = np.intPlaces > 0 || np.decPlaces > 0 ? np.intPlaces : 1;
    const int significant = intDigits + np.decPlaces;
    roundDigits(d, significant);
    int exponent = 0;
    if (!d.digits.empty())
        exponent = d.exp10 - intDigits;
    QString out;
    for (int p = 0; p < intDigits; ++p)
        out.append(QLatin1Char(digitAt(d, p)));
    QString frac;
    for (int k = 0; k < np.decPlaces; ++k)
        frac.append(QLatin1Char(digitAt(d, intDigits + k)));
    while (frac.size() > np.minDec && frac.endsWith(u'0'))
        frac.chop(1);
    if (!frac.isEmpty()) {
        out.append(sep);
        out.append(frac);
    }
    // The exponent letter is always written as 'E', whatever case the pattern used.
    out.append(u'E');
    if (exponent < 0)
        out.append(u'-');
    else if (np.expPlus)
        out.append(u'+');
    QString e = QString::number(exponent < 0 ? -exponent : exponent);
    while (e.size() < np.expDigits)
        e.prepend(u'0');
    out.append(e);
    return out;
}

void appendPadded(QString &out, int value, int width)
{
    // The magnitude is padded first and the minus goes in front, so -5 at width 2 gives "-05".
    QString s = QString::number(value < 0 ? -value : value);
    while (s.size() < width)
        s.prepend(u'0');
    if (value < 0)
        s.prepend(u'-');
    out.append(s);
}

} // namespace

QString DecimalSeparator()
{
    return QLocale::system().decimalPoint();
}

QString TimeSeparator()
{
    const QString f = QLocale::system().timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    // The separator is the first character after the first run of 'h' or 'H', if it is not a
    // letter, quote or space. For example, "HH.mm" gives ".".
    while (i < f.size() && f[i] != u'h' && f[i] != u'H')
        ++i;
    while (i < f.size() && (f[i] == u'h' || f[i] == u'H'))
        ++i;
    if (i < f.size() && !f[i].isLetter() && f[i] != u'\'' && !f[i].isSpace())
        return QString(f[i]);
    return QStringLiteral(":");
}

QString FormatFloat(QStringView pattern, long double value)
{
    return FormatFloat(pattern, value, DecimalSeparator());
}

QString FormatFloat(QStringView pattern, long double value, QStringView decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (pattern.isEmpty())
        return generalFormat(value, decimalSeparator);

    const NumberPattern np = parsePattern(pattern);
    // Without placeholders or an exponent the value is not shown.
    if (np.intPlaces == 0 && np.decPlaces == 0 && !np.scientific)
        return np.prefix + np.suffix;

    // signbit also marks -0.0; the minus is added only when some shown digit is non-zero.
    const bool negative = std::signbit(value);
    DecimalDigits d;
    if (value != 0)
        d = toDecimal(negative ? -value : value);

    QString body;
    if (np.scientific) {
        body = scientificBody(d, np, decimalSeparator);
    } else {
        // The digits are rounded through the last decimal place. 0.125 with "0.00" is "125" with
        // exp10 0 and n = 2, giving "13", which is 0.13.
        roundDigits(d, d.exp10 + np.decPlaces);
        body = fixedBody(d, np, decimalSeparator);
    }
    bool anyNonZero = false;
    for (QChar c : body) {
        // Digits of the exponent are not counted.
        if (c == u'E')
            break;
        if (c >= u'1' && c <= u'9')
            anyNonZero = true;
    }
    QString out = np.prefix;
    if (negative && anyNonZero)
        out.append(u'-');
    out.append(body);
    out.append(np.suffix);
    return out;
}

QString FormatDateTime(QStringView pattern, const QDate &date, const QTime &time)
{
    return FormatDateTime(pattern, date, time, TimeSeparator());
}

QString FormatDateTime(QStringView pattern, const QDate &date, const QTime &time,
                       QStringView timeSeparator)
{
    enum class Field { None, Day, Month, Year, Hour, Minute, Second, Milli };
    Field last = Field::None;
    QString out;
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    auto run = [&](QChar c) {
        qsizetype r = 0;
        while (i + r < n && pattern[i + r] == c)
            ++r;
        return r;
    };
    while (i < n) {
        const QChar c = pattern[i];
        const qsizetype r = run(c);
        if (c == u'd') {
            // A run longer than the field is split. For example, "ddd" shows the padded day and
            // then the day again unpadded.
            const int w = r >= 2 ? 2 : 1;
            appendPadded(out, date.day(), w);
            i += w;
            last = Field::Day;
        } else if (c == u'y' && r >= 2) {
            if (r >= 4) {
                appendPadded(out, date.year(), 4);
                i += 4;
            } else {
                // Years are taken modulo 100, so 2007 gives "07".
                appendPadded(out, date.year() % 100, 2);
                i += 2;
            }
            last = Field::Year;
        } else if (c == u'm' && r >= 2) {
            // Literal characters such as ':' do not change last, so in "hh:mm" the "mm" still
            // follows an hour.
            if (last == Field::Hour) {
                appendPadded(out, time.minute(), 2);
                last = Field::Minute;
            } else {
                appendPadded(out, date.month(), 2);
                last = Field::Month;
            }
            i += 2;
        } else if (c == u'h') {
            const int w = r >= 2 ? 2 : 1;
            appendPadded(out, time.hour(), w);
            i += w;
            last = Field::Hour;
        } else if (c == u'n' && r >= 2) {
            appendPadded(out, time.minute(), 2);
            i += 2;
            last = Field::Minute;
        } else if (c == u's' && r >= 2) {
            appendPadded(out, time.second(), 2);
            i += 2;
            last = Field::Second;
        } else if (c == u'z' && r >= 3) {
            appendPadded(out, time.msec(), 3);
            i += 3;
            last = Field::Milli;
        } else if (c == u':') {
            out.append(timeSeparator);
            ++i;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out;
}

QString FormatDateTime(QStringView pattern, const QDateTime &dateTime)
{
    return FormatDateTime(pattern, dateTime.date(), dateTime.time());
}

QString FormatDateTime(QStringView pattern, const QDateTime &dateTime, QStringView timeSeparator)
{
    return FormatDateTime(pattern, dateTime.date(), dateTime.time(), timeSeparator);
}

} // namespace platform
