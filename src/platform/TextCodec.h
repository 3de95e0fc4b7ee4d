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

} // namespace platform
