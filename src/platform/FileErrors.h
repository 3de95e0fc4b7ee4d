#pragma once
// Why a file operation failed, in the user's language.
//
// The usual causes (no permission, disk full, read-only file system, no
// such folder, file too large, ...) have a Russian and an English text of
// our own; anything else gets the system's own text, which is English.
//
//   platform::AtomicFileWriter out(path);
//   if (!out.Open() || ...)
//       show(text + "\n" + platform::FileErrorText(out.Error()));
//
// The language is LangIndex (0 Russian, 1 English) unless one is given.
//
// Our file layers give causes of their own, which no errno names, in place
// of an errno value (AtomicFileWriter::Error(), IniError::Error(),
// RuntimeDirFailure): a file the user made read-only, a file another
// program keeps locked, a path that is no file, and a private folder that
// is no folder or is another user's.

#include <QFileDevice>
#include <QString>

namespace platform {

// The file itself may not be changed: its permission bits allow no write
// (a file the user made read-only), or not to us. The folder may be fine.
inline constexpr int kWriteProtectedFile = 0x10001;
// Another program (another instance) held its lock on the file longer
// than we wait.
inline constexpr int kFileLockedByOther = 0x10002;
// Something at the path that is neither a file nor a folder (a pipe, a
// device, a socket).
inline constexpr int kNotRegularFile = 0x10003;
// Where a folder of ours should be, something else stands: a file, or a
// symbolic link (never followed).
inline constexpr int kNotAFolder = 0x10004;
// A folder that must be ours alone belongs to another user.
inline constexpr int kFolderOfOtherUser = 0x10005;

// The reason for an errno value; empty for 0.
QString FileErrorText(int errnoValue);
QString FileErrorText(int errnoValue, int lang);

// The reason for a failed QFile / QSaveFile operation. Qt keeps only its
// error class and a text (the system's, or Qt's own English one for four
// causes), so the text is matched against those texts of the usual causes;
// anything else keeps Qt's text. A short write is no error yet: the reason
// comes with the failed write of the rest.
QString FileErrorText(const QFileDevice &file);
QString FileErrorText(const QFileDevice &file, int lang);

// "text" followed by the reason on a line of its own ("text" alone when
// the reason is empty).
QString WithReason(const QString &text, const QString &reason);

// "Cannot write the file "<path>"" with the reason on a line of its own,
// in the user's language (the path in the system's separators).
QString CannotWriteFileText(const QString &path, const QString &reason);
QString CannotWriteFileText(const QString &path, const QString &reason, int lang);
// "Cannot read the file "<path>"; it is left unchanged" and the reason:
// a file that is kept as it is because it could not be read whole.
QString CannotReadFileText(const QString &path, const QString &reason, int lang);

} // namespace platform
