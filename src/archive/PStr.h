#pragma once
// Length-prefixed single-byte strings (PStr) of the instrument's records,
// and the device name built from the instrument's version text.
//
// Public API (namespace archive):
//   PStrToString(field, limit)          the text of a PStr field
//   StringToPStr(field, text, limit)    writes a text into a PStr field
//   DeviceNameFromVersion(version[, langIndex])  the name for the status bar
//
// A PStr field is a length byte L followed by L characters in Windows-1251
// (the instrument's code page) and whatever the field held before. Name
// fields are 18 bytes and are read and written with the limit 17
// (kNameLimit); the version text is read with the limit 64. Fields are
// passed as spans over exactly the bytes that may be read or written, so
// no call reaches beyond them.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>

namespace archive {

// Empty when L is 0, above the limit, or beyond the field; otherwise the L
// characters up to the first zero byte among them.
QString PStrToString(std::span<const std::uint8_t> field, std::uint8_t limit);

// Writes at most limit characters (and never more than the field holds
// after its length byte, nor 255) converted to Windows-1251; the length
// byte is the number of bytes actually written. Bytes after them keep what
// the field held. Characters without a Windows-1251 form take one byte
// each; a surrogate pair takes one.
void StringToPStr(std::span<std::uint8_t> field, QStringView text, std::uint32_t limit);

// The version text (limit 64). When its length byte is at least 5 and its
// bytes 1 to 4 are exactly "vlr ", the text from its fifth character on is
// prefixed with "ВЕЛОР-" (langIndex 0, Russian) or "VELOR-" (otherwise);
// any other text is given unchanged. The first form reads
// platform::LangIndex.
QString DeviceNameFromVersion(std::span<const std::uint8_t> version);
QString DeviceNameFromVersion(std::span<const std::uint8_t> version, int langIndex);

} // namespace archive
