/*
 * Maps the bytes of material and object records onto their names and coefficients: two 18-byte
 * name fields at offsets 0 and 18, then 32-bit little-endian floats from offset 36. Each accessor
 * checks the span's size first. When the span is short it returns an empty span, an empty string
 * or 0, or writes nothing, instead of touching bytes outside it. Names pass through the archive's
 * PStr conversion with the 17-character limit. Coefficients are copied byte by byte and bit-cast,
 * so neither alignment nor host byte order matters. ParseCoefficient rebuilds the cell or file
 * text as a plain C number and hands it to from_chars.
 */
#include "reftables/TableRecords.h"

#include "archive/PStr.h"
#include "platform/Format.h"

#include <QByteArray>
#include <QtEndian>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace reftables {
namespace {

constexpr std::size_t kNameFieldSize = 18;
// The coefficients follow both names: 2 * 18 = 36, so a0 is bytes 36..39, a1 40..43, a2 44..47 and
// Ks 48..51.
constexpr std::size_t kCoefficientOffset = 2 * kNameFieldSize;

std::size_t nameOffset(NameField which)
{
    return which == NameField::Rus ? 0 : kNameFieldSize;
}

// Index 3 (Ks) needs 36 + 12 + 4 = 52 bytes, which a 56-byte material record has.
bool holdsCoefficient(std::size_t recordSize, int index)
{
    return index >= 0 && index < kCoefficientCount
           && kCoefficientOffset + 4 * static_cast<std::size_t>(index) + 4 <= recordSize;
}

// Only space and tab are trimmed. Any other white space around the number makes the parse fail.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// ASCII digits only; other Unicode digits are not numbers here.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::span<quint8> TableRow(std::span<quint8> table, device::TableKind kind, std::size_t row)
{
    const std::size_t size = device::tableRecordSize(kind);
    // The table must be exactly rows x record size. A table of any other size gives an empty span
    // for every row, and the name and coefficient accessors then return empty or 0.
    if (table.size() != size * device::tableRows(kind) || row >= device::tableRows(kind))
        return {};
    return table.subspan(row * size, size);
}

std::span<const quint8> TableRow(std::span<const quint8> table, device::TableKind kind, std::size_t row)
{
    const std::size_t size = device::tableRecordSize(kind);
    if (table.size() != size * device::tableRows(kind) || row >= device::tableRows(kind))
        return {};
    return table.subspan(row * size, size);
}

QString RecordName(std::span<const quint8> record, NameField which)
{
    const std::size_t offset = nameOffset(which);
    if (record.size() < offset + kNameFieldSize)
        return {};
    // A too-short record, such as the empty span TableRow gives, reads as an empty name above.
    return archive::PStrToString(record.subspan(offset, kNameFieldSize), kNameLimit);
}

void SetRecordName(std::span<quint8> record, NameField which, QStringView name)
{
    const std::size_t offset = nameOffset(which);
    if (record.size() < offset + kNameFieldSize)
        return;
    archive::StringToPStr(record.subspan(offset, kNameFieldSize), name, kNameLimit);
}

RecordField NameFieldOf(NameField which)
{
    return {nameOffset(which), kNameFieldSize};
}

RecordField CoefficientFieldOf(int index)
{
    // An index outside 0..3 gives the default {0, 0}, which FieldBytes turns into an empty span
    // because of its zero size.
    if (index < 0 || index >= kCoefficientCount)
        return {};
    return {kCoefficientOffset + 4 * static_cast<std::size_t>(index), 4};
}

std::span<const quint8> FieldBytes(std::span<const quint8> record, RecordField field)
{
    if (field.size == 0 || field.offset + field.size > record.size())
        return {};
    return record.subspan(field.offset, field.size);
}

std::span<quint8> FieldBytes(std::span<quint8> record, RecordField field)
{
    if (field.size == 0 || field.offset + field.size > record.size())
        return {};
    return record.subspan(field.offset, field.size);
}

float RecordCoefficient(std::span<const quint8> record, int index)
{
    if (!holdsCoefficient(record.size(), index))
        return 0.0f;
    quint32 bits = 0;
    std::memcpy(&bits, record.data() + kCoefficientOffset + 4 * static_cast<std::size_t>(index), 4);
    // memcpy avoids an unaligned float read; qFromLittleEndian makes the stored order independent
    // of the host.
    return std::bit_cast<float>(qFromLittleEndian(bits));
}

void SetRecordCoefficient(std::span<quint8> record, int index, float value)
{
    if (!holdsCoefficient(record.size(), index))
        return;
    const quint32 bits = qToLittleEndian(std::bit_cast<quint32>(value));
    std::memcpy(record.data() + kCoefficientOffset + 4 * static_cast<std::size_t>(index), &bits, 4);
}

QString FormatCoefficient(float value)
{
    return FormatCoefficient(value, platform::DecimalSeparator());
}

QString FormatCoefficient(float value, QStringView decimalSeparator)
{
    // Widened to long double for the shared formatter, so the float's exact value is what gets
    // rounded to three decimals.
    return platform::FormatFloat(u"0.000E+00", static_cast<long double>(value), decimalSeparator);
}

std::optional<float> ParseCoefficient(QStringView text)
{
    return ParseCoefficient(text, platform::DecimalSeparator());
}

std::optional<float> ParseCoefficient(QStringView text, QStringView decimalSeparator)
{
    qsizetype i = 0;
    qsizetype end = text.size();
    // Trimming both ends first lets every later check treat end as the number's true end.
    while (i < end && isBlank(text[i]))
        ++i;
    while (end > i && isBlank(text[end - 1]))
        --end;

    // The number in the C form, checked character by character.
    QByteArray c;
    if (i < end && (text[i] == u'+' || text[i] == u'-'))
        c += static_cast<char>(text[i++].unicode());
    int digits = 0;
    while (i < end && isDigit(text[i])) {
        c += static_cast<char>(text[i++].unicode());
        ++digits;
    }
    // The number form has no group separator: a full stop and a comma are
    // both read as the decimal separator, whatever the locale writes.
    qsizetype separator = 0;
    // A full stop or a comma is tried first. The locale's separator is tried only when neither is
    // there, and it may be longer than one character; i advances by its length. For example "1,5"
    // becomes "1.5".
    if (i < end && (text[i] == u'.' || text[i] == u','))
        separator = 1;
    else if (!decimalSeparator.isEmpty() && text.sliced(i, end - i).startsWith(decimalSeparator))
        separator = decimalSeparator.size();
    if (separator > 0) {
        i += separator;
        c += '.';
        while (i < end && isDigit(text[i])) {
            c += static_cast<char>(text[i++].unicode());
            ++digits;
        }
    }
    // digits counts both sides of the separator: ".5" and "5." are numbers, "." and "+" alone are
    // not.
    if (digits == 0)
        return std::nullopt;
    if (i < end && (text[i] == u'E' || text[i] == u'e')) {
        c += 'e';
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-'))
            c += static_cast<char>(text[i++].unicode());
        int exponentDigits = 0;
        while (i < end && isDigit(text[i])) {
            c += static_cast<char>(text[i++].unicode());
            ++exponentDigits;
        }
        // An exponent mark needs digits: "1E" and "1E+" are refused.
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Any character left over, such as "1.5x" or a second separator in "1.2.3", refuses the whole
    // text.
    if (i != end)
        return std::nullopt;

    // from_chars takes no leading '+'.
    const char *first = c.constData();
    const char *last = first + c.size();
    bool negative = false;
    // The sign is taken off here and put back on the float at the end, so the clamp below works on
    // the magnitude only.
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    long double value = 0;
    const auto [ptr, error] = std::from_chars(first, last, value);
    if (error != std::errc() || ptr != last || !std::isfinite(value))
        return std::nullopt;
    // The largest float is written 3.403E+38, a little above it: what the
    // pattern writes for it reads back as it.
    constexpr long double kLargestWritten = 3.4035e38L;
    // The largest float is about 3.40282e38 and is written 3.403E+38. Values from there up to
    // 3.4035e38 clamp to it; 3.404E+38 is refused.
    if (value >= kLargestWritten)
        return std::nullopt;
    const float result = value > static_cast<long double>(std::numeric_limits<float>::max())
                             ? std::numeric_limits<float>::max()
                             : static_cast<float>(value);
    return negative ? -result : result;
}

bool TableHasName(std::span<const quint8> table, device::TableKind kind)
{
    // Stops at the first row whose Russian or English name is non-empty; a wrongly sized table has
    // only empty rows and gives false.
    for (std::size_t row = 0; row < device::tableRows(kind); ++row) {
        const std::span<const quint8> record = TableRow(table, kind, row);
        if (!RecordName(record, NameField::Rus).isEmpty() || !RecordName(record, NameField::Eng).isEmpty())
            return true;
    }
    return false;
}

} // namespace reftables
