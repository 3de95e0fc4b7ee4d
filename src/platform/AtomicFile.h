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
// An object that is destroyed without a successful Commit() removes its
// temporary file. The new file takes the permission bits of the file it
// replaces (0666 less the umask for a new file). One object per write, on
// one thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>

namespace platform {

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(QString target);
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    // Creates the temporary file beside the target. False when it cannot be
    // created (missing or read-only folder, a path through a file, ...) and
    // when the target exists but is not a file we may write (a folder, a
    // read-only file): those are never replaced.
    bool Open();

    // Writes every byte or fails; after a failure every later Write and
    // Commit fails too.
    bool Write(const void *data, std::size_t size);
    bool Write(QByteArrayView bytes) { return Write(bytes.data(), static_cast<std::size_t>(bytes.size())); }

    // Flushes the file to disk, closes it, renames it over the target and
    // flushes the folder. False when any step or any earlier write failed:
    // the temporary file is then removed and the target is as it was, except
    // after a failed flush of the folder, when the new file is in place but
    // may not survive a power loss.
    bool Commit();

    // Removes the temporary file; the target stays as it was.
    void Discard();

    const QString &Target() const { return target_; }
    // errno of the first failure, 0 while there was none.
    int Error() const { return error_; }

private:
    void fail(int error);

    QString target_;
    QByteArray encodedTarget_;
    QByteArray temp_;
    int fd_ = -1;
    int error_ = 0;
    bool failed_ = false;
};

} // namespace platform
