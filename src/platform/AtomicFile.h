#pragma once
// Writing a file whole or not at all. The bytes go into a new file in the
// target's folder; Commit() flushes it to disk and renames it over the
// target, so that the target holds either all its old bytes or all the new
// ones, never a part, whatever fails on the way (a full disk, a file-size
// limit, a removed folder, a crash).
//
//   platform::AtomicFileWriter out(path);
//   if (!out.Open())            -> the file cannot be made there
//   out.Write(a); out.Write(b); -> a failed write makes every later call fail
//   if (!out.Commit())          -> nothing was replaced
//
// The new file has no name while it is written (O_TMPFILE): a process that
// is killed on the way leaves nothing behind. Commit() gives it a short
// temporary name (".velor-<10 letters or digits>.tmp", whatever the
// target's name) for the instant before the rename. Where the file system
// has no unnamed files, the new file has that name from the start. The
// writer holds an advisory lock on its new file as long as it lives; a
// temporary of that pattern, ours (same user), that nobody holds locked was
// left by a killed process, and the next write in that folder removes it.
// A temporary of another running writer (another instance) is never
// touched.
//
// What is written is the file the path names:
// - A symbolic link is followed, link after link (a relative link from its
//   own folder), and the file it ends at is written: the new file is made
//   beside that file and renamed over it, the links stay links. A link
//   whose target does not exist makes that file (as a shell's ">" does);
//   a chain of more than 40 links, or a loop, fails with ELOOP.
// - A file with other names (hard links) is written in place, so that
//   every name keeps showing the same file: the new bytes are gathered in
//   memory, the room they need is reserved on the disk first (a full disk
//   or a size limit fails there, with the file untouched), then they are
//   written over the old ones and the file is cut to their length. Only a
//   crash or a failing disk in the middle of that leaves a mixed file.
// - A folder, a device, a pipe, and a file the user made read-only (no
//   write bit, or one we may not write: kWriteProtectedFile) are never
//   replaced.
// - LockedFolder::WriteInPlace: when no new file can be made in the folder
//   (its permissions) while the file itself may be written, the file is
//   written in place as for hard links instead of failing. Only for files
//   the program must keep at one place (its settings).
//
// Once the new file is in place the write has succeeded: the folder is
// then flushed to disk where it can be opened (a folder that may be
// written but not read, mode 0300, cannot), and nothing after the rename
// turns the write into a failure.
//
// A write that meets the file-size limit (ulimit -f) fails with EFBIG like
// one that meets a full disk, provided the process ignores SIGXFSZ
// (IgnoreFileSizeLimitSignal, called at start-up), which otherwise ends it.
//
// An object that is destroyed without a successful Commit() removes its
// temporary file. The new file takes the permission bits of the file it
// replaces (0666 less the umask for a new file). One object per write, on
// one thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>

#include <sys/stat.h>

namespace platform {

// Makes a write past the file-size limit (RLIMIT_FSIZE) fail with EFBIG
// instead of ending the process by SIGXFSZ. Called once, early, at start-up
// (before any thread starts).
void IgnoreFileSizeLimitSignal();

// For tests of the road taken where the file system has no unnamed files:
// true makes every later writer of the process make a named temporary file
// from the start.
void UseNamedTemporaryFiles(bool named);

// True when name is the name of one of our temporary files.
bool IsTemporaryFileName(QByteArrayView name);

// `count` random letters and digits (a-z, 0-9) for a name of our own beside
// a file.
QByteArray RandomNameLetters(int count);

// The file a path names once its symbolic links are followed (only the
// last part of the path: links among its folders are the system's to
// follow). A link whose target is missing gives that target. Empty, with
// error set to ELOOP, after 40 links; error 0 otherwise.
QByteArray ResolveFileLinks(const QByteArray &encodedPath, int &error);

class AtomicFileWriter {
public:
    enum class LockedFolder { Fail, WriteInPlace };

    explicit AtomicFileWriter(QString target, LockedFolder lockedFolder = LockedFolder::Fail);
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    // Gets the write ready: the temporary file beside the target, or the
    // buffer of a write in place. False when it cannot be made (missing or
    // read-only folder, a path through a file, ...) and when the target
    // exists but is not a file we may write (a folder, a read-only file):
    // those are never replaced.
    bool Open();

    // Writes every byte or fails; after a failure every later Write and
    // Commit fails too.
    bool Write(const void *data, std::size_t size);
    bool Write(QByteArrayView bytes) { return Write(bytes.data(), static_cast<std::size_t>(bytes.size())); }

    // Flushes the file to disk, renames it over the target and flushes the
    // folder where it can (or, in place, writes the bytes into the target
    // and flushes it). False when any step up to the rename, or any earlier
    // write, failed: the temporary file is then removed and the target is
    // as it was. True once the new file is in place.
    bool Commit();

    // Removes the temporary file; the target stays as it was.
    void Discard();

    const QString &Target() const { return target_; }
    // errno of the first failure (or kWriteProtectedFile), 0 while there
    // was none.
    int Error() const { return error_; }
    // After a successful Commit(): the written file as the system saw it
    // once it was in place (identity, size, times).
    const struct stat &Written() const { return written_; }

private:
    void fail(int error);
    bool openTemporary(const QByteArray &folder);
    bool nameTemporary();
    bool commitInPlace();

    QString target_;
    LockedFolder lockedFolder_;
    QByteArray resolved_; // the file written, links followed
    QByteArray temp_;   // the temporary file's name, while it has one
    QByteArray buffer_; // the bytes of a write in place
    int fd_ = -1;
    int error_ = 0;
    bool failed_ = false;
    bool open_ = false;
    bool inPlace_ = false;
    bool unnamed_ = false; // the new file has no name yet (O_TMPFILE)
    struct stat written_ {};
};

} // namespace platform
