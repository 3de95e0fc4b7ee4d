#pragma once
// Number and date/time formatting with the fixed patterns that every table,
// clipboard copy, report and file name of the program uses.
//
// Public API (namespace platform):
//   FormatFloat(pattern, value)              number with the user's decimal separator
//   FormatFloat(pattern, value, separator)   the same with an explicit separator
//   FormatDateTime(pattern, date, time)      date/time with the user's time separator
//   FormatDateTime(pattern, date, time, sep) the same with an explicit time separator
//   FormatDateTime(pattern, dateTime[, sep]) shorthand taking date() and time()
//   DecimalSeparator(), TimeSeparator()      the separators of the user's locale
//
// Number patterns:
//   "0"    a digit that is always shown ("00" shows 5 as 05)
//   "#"    a digit shown only when it is not a leading or trailing zero
//   "."    the place of the decimal separator (left out when no decimal
//          digit remains, so "0.#" shows 12.0 as 12)
//   "E+00" / "E-00" (also "e+", "e-") scientific notation; "+" always
//          shows the exponent's sign, "-" only a minus; the zeros give the
//          least number of exponent digits
// Characters before the first digit placeholder and after the number are
// copied unchanged. The value is rounded to the shown digits half away from
// zero on its exact decimal value (0.125 with "0.00" gives 0.13, 2.5 with
// "0" gives 3). A result whose shown digits are all zero has no minus sign.
// Not-a-number gives "NAN", infinities "INF" and "-INF". An empty pattern
// gives the value with up to 15 significant digits.
//
// Date/time patterns: "d" day without, "dd" with a leading zero; "mm" the
// month as two digits, but the minutes when the nearest field before it is
// an hour field ("hh:mm", "yymmdd.hhmm"); "yy" and "yyyy" the year in two
// and four digits; "h" and "hh" the hour (0-23) without and with a leading
// zero; "nn" minutes and "ss" seconds in two digits; "zzz" milliseconds in
// three digits; ":" the time separator. Every other character is copied
// unchanged. Build stamps that are computed (a series' time plus an offset)
// as UTC date-times so that no daylight-saving gap shifts them.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

namespace platform {

// The decimal separator of the user's locale (QLocale::system()).
QString DecimalSeparator();

// The time separator of the user's locale, taken from its short time
// format; ":" when the format shows none.
QString TimeSeparator();

QString FormatFloat(QStringView pattern, long double value);
QString FormatFloat(QStringView pattern, long double value, QStringView decimalSeparator);

QString FormatDateTime(QStringView pattern, const QDate &date, const QTime &time);
QString FormatDateTime(QStringView pattern, const QDate &date, const QTime &time,
                       QStringView timeSeparator);
QString FormatDateTime(QStringView pattern, const QDateTime &dateTime);
QString FormatDateTime(QStringView pattern, const QDateTime &dateTime, QStringView timeSeparator);

} // namespace platform
