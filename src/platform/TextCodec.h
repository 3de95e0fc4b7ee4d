#pragma once
// Conversion between Unicode and the single-byte Windows-1251 code page that
// the instrument and the files of the Windows-era program use.

#include <QByteArray>
#include <QString>

namespace platform {

// Decodes Windows-1251 bytes. Never fails: bytes without a mapping become
// U+FFFD.
QString fromCp1251(QByteArrayView bytes);

// Encodes to Windows-1251. Characters without a mapping become '?'.
QByteArray toCp1251(QStringView text);

// True when Windows-1251 has a byte for the character (a code point), so
// that it comes back from toCp1251 and fromCp1251 as it was.
bool cp1251Holds(char32_t c);

// The characters of text that Windows-1251 has no byte for, as a message
// names them: each once, in the order they first appear, separated by
// blanks; one that shows nothing by itself (a blank, a combining mark, a
// control or format character) as "U+" and its code in hexadecimal. Empty
// when Windows-1251 holds every character.
QString cp1251Unheld(QStringView text);

} // namespace platform
