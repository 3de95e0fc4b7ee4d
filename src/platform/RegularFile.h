#pragma once
// Opening a file for reading only when it is a regular file. A named pipe,
// a device, a socket or a folder at the path is refused at once: it is
// checked before the open, the open itself never waits (for the writer of
// a pipe, for a device), and what was opened is checked again, so that a
// pipe put there in between is refused too.
//
//   QFile file;
//   switch (platform::OpenRegularFile(path, file)) { ... }

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace platform {

enum class RegularFileOpen {
    Opened,     // file is open for reading (unbuffered)
    Missing,    // nothing at the path, or a path through something that is not a folder
    Folder,     // a folder
    NotRegular, // a pipe, a device or a socket
    Failed,     // it exists but cannot be opened (errno tells why)
};

RegularFileOpen OpenRegularFile(const QString &path, QFile &file);

// The same for readers of their own: a descriptor open for reading (plain,
// waiting reads; the caller closes it) with what fstat says of it in st,
// or -1 with the reason in result and errno.
int OpenRegularFileDescriptor(const QByteArray &encodedPath, struct stat &st, RegularFileOpen &result);

} // namespace platform
