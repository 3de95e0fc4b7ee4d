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

#include <QFileDevice>
#include <QString>

namespace platform {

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

} // namespace platform
