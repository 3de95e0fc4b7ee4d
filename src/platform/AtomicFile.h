#pragma once
// Writing a file whole or not at all. The bytes go into a new file beside
// the target; Commit() flushes it to disk and renames it over the target,
// so that the target holds either all its old bytes or all the new ones,
// never a part, whatever fails on the way (a full disk, a removed folder,
// a crash).
//
//   platform::AtomicFileWriter out(path);
//   if (!out.Open())            -> the file cannot be made there
//   out.Write(a); out.Write(b); -> a failed write makes every later call fail
//   if (!out.Commit())          -> nothing was replaced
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
    // folder (or, in place, writes the bytes into the target and flushes
    // it). False when any step or any earlier write failed: the temporary
    // file is then removed and the target is as it was, except after a
    // failed flush of the folder, when the new file is in place but may not
    // survive a power loss.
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
    bool commitInPlace();

    QString target_;
    LockedFolder lockedFolder_;
    QByteArray resolved_; // the file written, links followed
    QByteArray temp_;
    QByteArray buffer_; // the bytes of a write in place
    int fd_ = -1;
    int error_ = 0;
    bool failed_ = false;
    bool open_ = false;
    bool inPlace_ = false;
    struct stat written_ {};
};

} // namespace platform
