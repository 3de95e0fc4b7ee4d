#pragma once
// The editors' table files: the material table file (".mtvelor") and the
// object-name file (".objvelor"), INI files of the Windows-era program in
// Windows-1251, also saved by a Linux text editor in UTF-8 or UTF-16. How
// a file's bytes hold its text (its encoding, byte order mark, line end,
// our encoding remark) is found once, from the bytes, by TableFileForm,
// for reading and for writing alike; a file whose form cannot be found
// (damaged UTF-16, UTF-32, names in two encodings) is refused by both,
// with the reason.
//
// Material file: sections Mt000 to Mt024, one per row, each with the keys
// NameRus, NameEng, a0, a1 and a2 (the names cut to 17 characters, the
// coefficients as "0.000E+00" with the user's decimal separator); Ks is
// not kept. Object-name file: sections Name01 to Name29 with NameRus and
// NameEng.
//
// A file is read from one snapshot of at most kMaxTableFileSize bytes and
// checked whole before anything is handed back. A name is taken as a
// record keeps it: up to its first zero byte, a letter saved decomposed
// composed, a character the instrument cannot hold stored as "?" (the
// reader names such characters). The file is valid when some row carries
// a name (material file: NameRus or NameEng of any section; object-name
// file: NameRus of any section). An invalid, missing, unreadable or
// oversized file changes nothing. A coefficient is read with either a
// full stop or a comma as its decimal separator, whichever the writing
// locale used. A row whose three coefficients are not all numbers gets
// a0 = 0, a1 = 1, a2 = 0. Ks is not in the file: a record that never held
// anything (all zero, as the program starts) gets Ks = 1, any other keeps
// its Ks.
//
// A file is written whole or not at all: the new content (the existing
// file with our sections replaced, its other sections, keys and lines
// kept byte for byte, in its own form) is put together aside and then
// renamed over the file (through a symbolic link: its target is written).
// A new file is Windows-1251 with CR LF. Before the file is replaced the
// new content is read back in memory through the reader's own steps: a
// file the reader would refuse (a table without a name) or whose names
// would come back other than the records hold them is not written, and
// the message says why. A name is quoted when its blanks at the ends or
// enclosing quotes would otherwise be lost, so that every name written
// reads back unchanged; line breaks inside a name are written as blanks.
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

#include <functional>
#include <span>

namespace platform {
class IniFile;
}

namespace reftables {

// A genuine table file has a few kilobytes.
constexpr qint64 kMaxTableFileSize = 1024 * 1024;

enum class TableFileRead { Loaded, Invalid };

// The program's texts by entry (EditorContext::text): the reasons a file
// is refused come from there. May be empty: those reasons are left out.
using TableTexts = std::function<QString(int entry)>;

// Reads the file into the table (rows x record size of kind): the names of
// every row and, for materials, a0, a1 and a2; everything else in the table
// keeps its value. Invalid: the table is untouched, and reason (when given)
// says why when there is more to say than that the file is not a table
// file (its form cannot be found); else it is empty. unheld (when given)
// gets the characters of the names that a record cannot hold and that are
// stored as "?" (platform::cp1251Unheld's list; empty when there are none).
TableFileRead ReadTableFile(const QString &path, device::TableKind kind, std::span<quint8> table,
                            QStringView decimalSeparator, const TableTexts &texts, QString *unheld = nullptr,
                            QString *reason = nullptr);

// Writes every row of the table into the file. Empty on success, otherwise
// the message to show, with its reason, in the user's language
// (platform::LangIndex, and texts); the file is then as it was.
QString WriteTableFile(const QString &path, device::TableKind kind, std::span<const quint8> table,
                       QStringView decimalSeparator, const TableTexts &texts);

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
