#pragma once
// The fields of the instrument's material and object records as the
// editors see them, and the coefficients' text form.
//
// A material record (56 bytes): Russian name (PStr, 18 bytes), English name
// (PStr, 18 bytes), a0, a1, a2 and Ks (32-bit floats, little-endian), then
// the checksum. An object record (40 bytes): the two names, then the
// checksum. The editors touch only the names and the coefficients; the
// worker thread computes the checksum when it sends a record.
//
// Public API (namespace reftables):
//   NameField, kNameLimit           which name; the 17 characters a name holds
//   TableRow(table, kind, row)      one record of a whole table
//   RecordName / SetRecordName      PStrToString / StringToPStr with the limit 17
//   RecordCoefficient / SetRecordCoefficient   a0, a1, a2, Ks by number 0..3
//   NameFieldOf / CoefficientFieldOf / FieldBytes   a field's place and bytes
//   FormatCoefficient(value[, sep]) "0.000E+00"
//   ParseCoefficient(text[, sep])   the strict number reader of cells and files
//   TableHasName(table, kind)       some record carries a name

#include "device/DeviceProtocol.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace reftables {

enum class NameField { Rus, Eng };

// The characters a name field holds (its 18 bytes less the length byte).
constexpr int kNameLimit = 17;
constexpr int kCoefficientCount = 4; // a0, a1, a2, Ks

// One record of a whole table (rows x record size); empty when the table
// has another size or the row is out of range.
std::span<quint8> TableRow(std::span<quint8> table, device::TableKind kind, std::size_t row);
std::span<const quint8> TableRow(std::span<const quint8> table, device::TableKind kind, std::size_t row);
inline std::span<quint8> TableRow(std::vector<quint8> &table, device::TableKind kind, std::size_t row)
{
    return TableRow(std::span<quint8>(table), kind, row);
}
inline std::span<const quint8> TableRow(const std::vector<quint8> &table, device::TableKind kind, std::size_t row)
{
    return TableRow(std::span<const quint8>(table), kind, row);
}

QString RecordName(std::span<const quint8> record, NameField which);
// The bytes of the field after the written characters keep what they held.
void SetRecordName(std::span<quint8> record, NameField which, QStringView name);

// Where a field lies in a record: a name field (18 bytes) or a coefficient
// (4 bytes, material records only).
struct RecordField
{
    std::size_t offset = 0;
    std::size_t size = 0;
};
RecordField NameFieldOf(NameField which);
RecordField CoefficientFieldOf(int index);
// The field's bytes; empty when the record is too short for it.
std::span<const quint8> FieldBytes(std::span<const quint8> record, RecordField field);
std::span<quint8> FieldBytes(std::span<quint8> record, RecordField field);

// Material records only; index 0..3 is a0, a1, a2, Ks.
float RecordCoefficient(std::span<const quint8> record, int index);
void SetRecordCoefficient(std::span<quint8> record, int index, float value);

// "0.000E+00" with the given decimal separator (the user's by default).
QString FormatCoefficient(float value);
QString FormatCoefficient(float value, QStringView decimalSeparator);

// A number as the cells and the table files hold it: blanks around it,
// an optional sign, digits with at most one decimal separator (a full
// stop, a comma or the given one; digits on at least one side), an
// optional exponent of E or e, an optional sign and digits. Anything else
// is not a number, nor is a value beyond the range of a 32-bit float,
// except that what "0.000E+00" writes for the largest float (3.403E+38,
// which is a little above it) reads as the largest float.
std::optional<float> ParseCoefficient(QStringView text);
std::optional<float> ParseCoefficient(QStringView text, QStringView decimalSeparator);

// True when some record of the table has a non-empty Russian or English name.
bool TableHasName(std::span<const quint8> table, device::TableKind kind);

} // namespace reftables
