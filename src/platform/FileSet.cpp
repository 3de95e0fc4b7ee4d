#include "platform/FileSet.h"

#include <QFile>

#include <cerrno>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

FileSetFault &testFault()
{
    static FileSetFault fault;
    return fault;
}

int injected(FileSetStep step, const QString &target)
{
    const FileSetFault &fault = testFault();
    return fault ? fault(step, target) : 0;
}

// One file of the set.
struct Entry {
    AtomicFileWriter *writer = nullptr;
    QByteArray resolved; // the file the target names, links followed
    QByteArray kept;     // where its earlier file is kept; empty: it had none
    bool copied = false; // kept as a copy (a file the writer writes in place)
};

// A name beside the file that nothing has yet: "velor-old-" and ten
// letters or digits, short whatever the file's own name, so that a file
// whose name is as long as the file system takes can be kept aside too.
int freeKeptName(const QByteArray &file, QByteArray &name)
{
    const qsizetype slash = file.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : file.left(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "velor-old-" + RandomNameLetters(10);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0)
            return errno == ENOENT ? 0 : errno;
    }
    return EEXIST;
}

// The whole of a regular file; an errno on failure.
int readWhole(const QByteArray &path, QByteArray &out)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno;
    struct stat st {};
    int error = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EISDIR);
    if (error == 0) {
        out.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n = ::read(fd, out.data() + done, static_cast<size_t>(out.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : EIO; // shorter than it was a moment ago
                break;
            }
            done += n;
        }
    }
    ::close(fd);
    return error;
}

// Writes bytes to a file whole (in place when the file has other names).
int writeWhole(const QByteArray &path, const QByteArray &bytes)
{
    AtomicFileWriter out(QFile::decodeName(path));
    return out.Open() && out.Write(QByteArrayView(bytes)) && out.Commit() ? 0 : out.Error();
}

// The earlier file of the entry's target moved aside, or copied when the
// writer writes it in place. 0 also when there is none.
int keepAside(Entry &e)
{
    struct stat st {};
    if (::stat(e.resolved.constData(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(st.st_mode))
        return EISDIR; // the writer replaces files only
    if (const int fault = injected(FileSetStep::KeepAside, e.writer->Target()))
        return fault;
    QByteArray name;
    if (const int error = freeKeptName(e.resolved, name))
        return error;
    if (st.st_nlink > 1) {
        QByteArray bytes;
        if (const int error = readWhole(e.resolved, bytes))
            return error;
        if (const int error = writeWhole(name, bytes)) {
            ::unlink(name.constData());
            return error;
        }
        e.copied = true;
    } else if (::rename(e.resolved.constData(), name.constData()) != 0) {
        return errno;
    }
    e.kept = name;
    return 0;
}

int place(Entry &e)
{
    if (const int fault = injected(FileSetStep::Place, e.writer->Target())) {
        e.writer->Discard();
        return fault;
    }
    return e.writer->Commit() ? 0 : e.writer->Error();
}

// The entry's target as it was before the set: its earlier file back, or
// the new file removed. What cannot be taken back is named in result.
void takeBack(const Entry &e, FileSetResult &result)
{
    const QString target = e.writer->Target();
    const struct stat &written = e.writer->Written();
    // The new file went in place (also by a commit that failed only in
    // flushing the folder afterwards).
    const bool placed = written.st_ino != 0;
    if (!e.kept.isEmpty()) {
        int error = 0;
        if (e.copied) {
            // A file written in place: its bytes go back unless the writer
            // never got as far as writing them.
            if (placed && (error = injected(FileSetStep::TakeBack, target)) == 0) {
                QByteArray bytes;
                error = readWhole(e.kept, bytes);
                if (error == 0)
                    error = writeWhole(e.resolved, bytes);
            }
            if (error == 0)
                ::unlink(e.kept.constData());
        } else if ((error = injected(FileSetStep::TakeBack, target)) == 0 &&
                   ::rename(e.kept.constData(), e.resolved.constData()) != 0) {
            error = errno;
        }
        if (error != 0) {
            if (placed)
                result.newFiles.prepend(target);
            result.keptFiles.prepend(QFile::decodeName(e.kept));
        }
        return;
    }
    if (!placed)
        return;
    int error = injected(FileSetStep::Remove, target);
    if (error == 0) {
        // Only our own new file: not one another program put there since.
        struct stat now {};
        if (::lstat(e.resolved.constData(), &now) == 0 && now.st_dev == written.st_dev &&
            now.st_ino == written.st_ino && ::unlink(e.resolved.constData()) != 0)
            error = errno;
    }
    if (error != 0)
        result.newFiles.prepend(target);
}

// The folders' entries on disk, so that what was taken back stays so.
void syncFolders(const std::vector<Entry> &entries)
{
    std::set<QByteArray> folders;
    for (const Entry &e : entries) {
        if (e.resolved.isEmpty())
            continue; // never resolved, so never touched
        const qsizetype slash = e.resolved.lastIndexOf('/');
        folders.insert(slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : e.resolved.left(slash)));
    }
    for (const QByteArray &folder : folders) {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

} // namespace

void SetFileSetFaultForTests(FileSetFault fault)
{
    testFault() = std::move(fault);
}

FileSetResult CommitFileSet(const std::vector<AtomicFileWriter *> &writers)
{
    FileSetResult result;
    if (writers.size() == 1) {
        if (!writers.front()->Commit()) {
            result.error = writers.front()->Error();
            result.fileName = writers.front()->Target();
        }
        return result;
    }
    std::vector<Entry> entries;
    entries.reserve(writers.size());
    std::size_t failed = 0;
    for (AtomicFileWriter *writer : writers) {
        Entry e;
        e.writer = writer;
        int error = 0;
        e.resolved = ResolveFileLinks(QFile::encodeName(writer->Target()), error);
        if (error == 0)
            error = keepAside(e);
        entries.push_back(e);
        if (error == 0)
            error = place(entries.back());
        if (error != 0) {
            result.error = error;
            result.fileName = writer->Target();
            failed = entries.size() - 1;
            break;
        }
    }
    if (result.ok()) {
        for (const Entry &e : entries)
            if (!e.kept.isEmpty())
                ::unlink(e.kept.constData());
        return result;
    }
    for (std::size_t i = failed + 1; i-- > 0;)
        takeBack(entries[i], result);
    for (AtomicFileWriter *writer : writers)
        writer->Discard();
    syncFolders(entries);
    return result;
}

} // namespace platform
