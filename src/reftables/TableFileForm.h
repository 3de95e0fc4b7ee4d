#pragma once
// The text form of a table file: how its bytes hold the INI text. Found
// once from the bytes, and used both ways, so that the reader and the
// writer never decide it apart:
//
// - The encoding. A byte order mark decides: UTF-8 (EF BB BF), UTF-16LE
//   (FF FE), UTF-16BE (FE FF); a UTF-32 mark (FF FE 00 00, 00 00 FE FF) is
//   a form the program does not read. Else our Windows-1251 remark makes
//   the file Windows-1251. Else the names decide, the one text of the
//   file the program reads: the NameRus and NameEng values of the table's
//   sections, their bytes as the file holds them up to a zero byte (where
//   a record ends a name). Names beyond ASCII that are all UTF-8 text make
//   the file UTF-8, names none of which is make it Windows-1251; names of
//   both kinds are in two encodings, and such a file cannot be read one
//   way. Names all ASCII, or none: the whole file is UTF-8 when it is
//   valid UTF-8 beyond ASCII that reads as text, else Windows-1251, so a
//   remark or a section of the user's decides then. "Text": no control
//   characters but tab, CR and LF, and, where Windows-1251 text that
//   happens to be UTF-8 would land, only the letters and signs of the
//   languages names are written in.
// - The line end, as the INI layer takes it (platform::IniFile::LineEndOf).
// - The text for the INI layer: Windows-1251 or UTF-8 bytes without a byte
//   order mark; a UTF-16 file's text transcoded to UTF-8, which loses
//   nothing. A UTF-16 text of an odd number of bytes or with a surrogate
//   that has no partner is damaged: its form is not found.
// - Back to the file (TableFileBytes): a UTF-16 file is UTF-16 again after
//   its mark; a UTF-8 file gets its mark back, or one where the names
//   written would not make it read as UTF-8 (a control character); a
//   Windows-1251 file gets our remark, in its own line end, where the
//   names written would not make it read as Windows-1251 ("Р°" is the
//   UTF-8 of "а").
//
// Public API (namespace reftables):
//   TableFileForm, TableFormFault, TableFileText
//   TableTextOf(bytes, kind)                 a file's form and INI text
//   TableFileBytes(ini, form, kind)          an INI text as that form's file
//   TableSectionName(kind, row), TableNameKey(field)

#include "device/DeviceProtocol.h"
#include "platform/IniFile.h"
#include "reftables/TableRecords.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

namespace reftables {

struct TableFileForm
{
    enum class Encoding { Windows1251, Utf8, Utf16LE, Utf16BE };
    Encoding encoding = Encoding::Windows1251;
    bool byteOrderMark = false;
    QByteArray lineEnd = "\r\n";
};

// Why a file's form cannot be found.
enum class TableFormFault {
    None,
    Utf16Damaged, // odd length, or a surrogate without its partner
    Utf32,        // a UTF-32 byte order mark
    TwoEncodings, // names in UTF-8 and names in Windows-1251
};

// A file's form and its text as the INI layer reads it. A new file's:
// Windows-1251, no mark, CR LF, no text.
struct TableFileText
{
    TableFormFault fault = TableFormFault::None; // not None: nothing else is set
    TableFileForm form;
    QByteArray ini;
    platform::IniFile::Encoding iniEncoding = platform::IniFile::Encoding::Windows1251;
    // The INI text read in iniEncoding where finding the form took that
    // step already (a Windows-1251 file's names); else null.
    std::shared_ptr<const platform::IniFile> parsed;
};

TableFileText TableTextOf(QByteArray bytes, device::TableKind kind);

// The INI text (in the form's INI encoding, as TableTextOf gave it and
// the INI layer changed it) as the file's bytes. nullopt when a UTF-16
// file's text is no longer valid UTF-8, which never happens to what the
// INI layer writes.
std::optional<QByteArray> TableFileBytes(QByteArray ini, const TableFileForm &form, device::TableKind kind);

// Mt000 .. Mt024, Name01 .. Name29.
QString TableSectionName(device::TableKind kind, std::size_t row);
// NameRus, NameEng.
QString TableNameKey(NameField field);

} // namespace reftables
