#pragma once
// The comment file "Comment.ini": the users' free-text comments on series,
// kept beside the archive in the instance's temporary folder and carried
// byte for byte inside project files.
//
// Layout: an INI file in Windows-1251 (the files of the Windows-era program
// are read and written alike), section "Comment", one key per commented
// series number: the series' SeriesNumber plus 1 in decimal, the number the
// series table shows. Series with equal numbers share one key. The value is
// the text with every line feed stored as the byte 0x01 and every carriage
// return dropped, in a pair of double quotes when blanks at its ends or a
// pair of enclosing quotes would otherwise be lost (the INI readers drop
// them); an empty comment has no key. A character Windows-1251 cannot hold
// is stored as "?".
//
// Public API (namespace archive):
//   CommentFilePath(tempDir)        tempDir + "/Comment.ini"
//   EscapeComment, UnescapeComment  the text to the value and back
//   CommentKey(record), CommentKeyAt(store, ordinal)
//   GetComment(commentPath, store, ordinal)        the comment of a series
//   SetComment(commentPath, store, ordinal, text)  writes or removes it
//   DeleteComment(commentPath, key)                removes a key
//   UpdateComments(commentPath, edits)   several changes, one write
//   WriteComments(commentPath, edits)    comments by key, one write
//   RemoveCommentFile(commentPath)                 deletes the file
//   PlaceCommentFile(commentPath, bytes)           the comments of a project
//   ReadCommentFileBytes(commentPath)              the bytes for a project
//   CommentBytesWithEdits(commentPath, edits)
//                                   the bytes for a project, with comments
//                                   the file itself could not take
//   kMaxCommentLength, CommentFitLength(text)   the longest comment the
//                                   file gives back whole
//
// Reads and writes go through platform::IniFile, which keeps the file
// parsed between calls (and reads it again when it changed on disk),
// replaces the file atomically and throws platform::IniError when a write
// fails. Only a regular file is read: a pipe or a device at the path gives
// no comments and cannot be written or saved. Everything here runs on the
// GUI thread and reads the store given (normally the program's archive).

#include "archive/ArchiveStore.h"
#include "platform/IniFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

namespace archive {

inline constexpr QLatin1String kCommentFileName("Comment.ini");
inline constexpr QLatin1String kCommentSection("Comment");

// The comment file of a temporary folder: tempDir + "/Comment.ini".
QString CommentFilePath(const QString &tempDir);

// The longest value a read of the comment file gives back; a longer one
// comes back cut.
inline constexpr int kMaxCommentLength = platform::IniFile::MaxTextLength;

// Every line feed becomes the character 0x01, then every carriage return
// is removed.
QString EscapeComment(const QString &text);

// How much of the start of a typed comment the comment file gives back
// whole, in UTF-16 code units: the longest start whose stored value (line
// feeds one character, carriage returns dropped, and one byte of
// Windows-1251 for every character, a character outside the BMP included)
// is at most kMaxCommentLength long. A surrogate pair is never split.
// text.size() when all of it fits.
qsizetype CommentFitLength(QStringView text);

// Every 0x01 becomes a carriage return and a line feed.
QString UnescapeComment(const QString &text);

// The key of a series: its SeriesNumber plus 1 in decimal.
QString CommentKey(const ArchiveRecord &record);

// The key of the series at an ordinal; nullopt when there is no such
// series (an ordinal past the last series, a damaged chain).
std::optional<QString> CommentKeyAt(const ArchiveStore &store, std::uint32_t ordinal);

// The comment of the series at an ordinal, unescaped; empty for an empty
// commentPath, a missing file or key, and an ordinal without a series.
QString GetComment(const QString &commentPath, const ArchiveStore &store, std::uint32_t ordinal);

// Writes the comment of the series at an ordinal (escaped), or removes its
// key when the escaped text is empty. False, and nothing written, when
// there is no series at the ordinal. Throws platform::IniError when the
// file cannot be written.
bool SetComment(const QString &commentPath, const ArchiveStore &store, std::uint32_t ordinal,
                const QString &text);

// Removes a key from the section; nothing is written when it is not there.
// Throws platform::IniError when the file cannot be written.
void DeleteComment(const QString &commentPath, const QString &key);

// Runs edits (calls of SetComment and DeleteComment on this comment file)
// as one change of the file: it is written once, atomically, when edits
// returns. Throws platform::IniError when that write fails; the file is
// then as it was before. With an empty commentPath edits just runs.
void UpdateComments(const QString &commentPath, const std::function<void()> &edits);

// A change of the comment file: the key and the text as typed (escaped
// when it is written); an empty text removes the key.
struct CommentEdit {
    QString Key;
    QString Text;
};
using CommentEdits = QList<CommentEdit>;

// Makes the edits, in order, as one write of the file. Throws
// platform::IniError when it cannot be written (its Error() the errno);
// the file is then as it was.
void WriteComments(const QString &commentPath, const CommentEdits &edits);

// Deletes the comment file when it exists (a new archive starts without
// comments). True when no file is left at the path.
bool RemoveCommentFile(const QString &commentPath);

// Makes the comment file hold exactly these bytes (the comment part of a
// project file), replacing any file there atomically. False when it cannot
// be written; an existing file then stays as it was.
// error (if given) gets the errno of the failure.
bool PlaceCommentFile(const QString &commentPath, QByteArrayView bytes, int *error = nullptr);

// Why the bytes of a comment file cannot go into a project.
enum class CommentBytesProblem {
    None,
    TooLarge,   // longer than a project file carries (kMaxCommentBytes)
    Unreadable, // not a regular file, or not readable whole
};

// The bytes of the comment file for a project save: empty for an empty
// path or a missing file; nullopt when something is at the path that is
// not a regular file, or the file cannot be read whole, or is longer than a
// project file can carry (problem, if given, tells which).
std::optional<QByteArray> ReadCommentFileBytes(const QString &commentPath, CommentBytesProblem *problem = nullptr);

// The bytes of the comment file with the edits made in them, for a project
// save when the comment file itself cannot take them (its disk is full):
// the edits are made in memory; the comment file is not touched. nullopt
// when the comment file cannot be read, or the result is too large
// (problem tells), or the edits cannot be made (error gets the cause).
std::optional<QByteArray> CommentBytesWithEdits(const QString &commentPath, const CommentEdits &edits,
                                                CommentBytesProblem *problem, int *error);

} // namespace archive
