#pragma once
// The editors' table files: the material table file (".mtvelor") and the
// object-name file (".objvelor"), both INI files in Windows-1251. A file
// saved by a Linux text editor in UTF-8 is read as UTF-8: it begins with a
// byte order mark, or it is valid UTF-8 beyond ASCII that reads as text
// (no control characters but tab, CR and LF, and, where Windows-1251 text
// that happens to be UTF-8 would land, only the letters and signs of the
// languages names are written in) and does not carry our Windows-1251
// remark. Every other file is Windows-1251. A character of a UTF-8 name
// that the instrument cannot hold is stored as "?", and the reader names
// such characters. A UTF-8 file stays UTF-8 when we write into it: our
// sections in UTF-8, its byte order mark, its line ends and every line we
// do not write as they were; where a name of ours (a control character an
// instrument's name may hold) would make it read as Windows-1251, it gets
// a byte order mark. Any other file and a new one are written in
// Windows-1251.
//
// Material file: sections Mt000 to Mt024, one per row, each with the keys
// NameRus, NameEng, a0, a1 and a2 (the names cut to 17 characters, the
// coefficients as "0.000E+00" with the user's decimal separator); Ks is
// not kept. Object-name file: sections Name01 to Name29 with NameRus and
// NameEng.
//
// A file is read from one snapshot of at most kMaxTableFileSize bytes and
// checked whole before anything is handed back: it is valid when some row
// carries a name (material file: NameRus or NameEng of any section;
// object-name file: NameRus of any section). An invalid, missing,
// unreadable or oversized file changes nothing. A coefficient is read
// with either a full stop or a comma as its decimal separator, whichever
// the writing locale used. A row whose three coefficients are not all
// numbers gets a0 = 0, a1 = 1, a2 = 0. Ks is not in the file: a record
// that never held anything (all zero, as the program starts) gets Ks = 1,
// any other keeps its Ks.
//
// A file is written whole or not at all: the new content (the existing
// file with our sections replaced, its other sections and keys kept) is
// put together aside and then renamed over the file (through a symbolic
// link: its target is written). The rare file of ours whose Windows-1251
// bytes would read as UTF-8 (names like "Р°") gets a remark line that no
// UTF-8 text holds, so that every file we write reads back as written. A
// name is quoted when its blanks at the ends or enclosing quotes would
// otherwise be lost, so that every name written reads back unchanged; line
// breaks inside a name are written as blanks.
//
// Public API (namespace reftables):
//   ReadTableFile / WriteTableFile     the two formats
//   TableFileExtension, TableFileFilter, TableOpenFileName
//   TableSaveName(chosen, kind)        the extension rule of the save dialog
//   TableFolder(settings, docDir), FolderOf(file)   "Config"/"LastReadPath"

#include "device/DeviceProtocol.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <span>

namespace platform {
class IniFile;
}

namespace reftables {

// A genuine table file has a few kilobytes.
constexpr qint64 kMaxTableFileSize = 1024 * 1024;

enum class TableFileRead { Loaded, Invalid };

// Reads the file into the table (rows x record size of kind): the names of
// every row and, for materials, a0, a1 and a2; everything else in the table
// keeps its value. Invalid: the table is untouched. unheld (when given)
// gets the characters of the names that a record cannot hold and that are
// stored as "?" (platform::cp1251Unheld's list; empty when there are none).
TableFileRead ReadTableFile(const QString &path, device::TableKind kind, std::span<quint8> table,
                            QStringView decimalSeparator, QString *unheld = nullptr);

// Writes every row of the table into the file. Empty on success, otherwise
// the message to show, with its reason, in the user's language
// (platform::LangIndex); the file is then as it was.
QString WriteTableFile(const QString &path, device::TableKind kind, std::span<const quint8> table,
                       QStringView decimalSeparator);

// ".mtvelor" / ".objvelor".
QString TableFileExtension(device::TableKind kind);
// The dialogs' filter in the Qt form: the table files, then every file.
QString TableFileFilter(device::TableKind kind);
// "Materials.mtvelor" / "Objects.objvelor".
QString TableOpenFileName(device::TableKind kind);

// What the save dialog's chosen name becomes. The extension is the name's
// text from its last full stop (in the file name, not the folders), the
// stop included, compared case-sensitively:
//   the project file's or the other table's extension: the extension is
//     replaced and the dialog shown again with the new name (showAgain);
//   "." alone: replaced by the table's extension;
//   the table's extension: kept;
//   anything else, no extension included: the table's extension appended.
struct SaveName
{
    QString path;
    bool showAgain = false;
};
SaveName TableSaveName(const QString &chosen, device::TableKind kind);

// The dialogs' folder, ending in '/': "Config"/"LastReadPath" when it is a
// folder that exists, else docDir. settings may be null.
QString TableFolder(const platform::IniFile *settings, const QString &docDir);
// The folder of a file, absolute, ending in '/'.
QString FolderOf(const QString &file);

} // namespace reftables
