#pragma once
// Counts how often files of a folder are replaced by a rename (the way
// every file of the program is written: a temporary file beside it renamed
// over it), so that a test can tell one write from many.
//
//   velortest::ReplaceCounter writes(folder);
//   ... code under test ...
//   EXPECT_EQ(writes.Count(QStringLiteral("Comment.ini")), 1);

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace velortest {

class ReplaceCounter {
public:
    explicit ReplaceCounter(const QString &folder)
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The temporary names' moves are watched too: they stand between
        // the moves onto the file, which the kernel would otherwise merge
        // into one event while none has been read.
        if (fd_ >= 0 &&
            ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_FROM | IN_MOVED_TO) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~ReplaceCounter()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ReplaceCounter(const ReplaceCounter &) = delete;
    ReplaceCounter &operator=(const ReplaceCounter &) = delete;

    bool Watching() const { return fd_ >= 0; }

    // Renames onto the file name seen since the last call (the events of
    // other names are dropped).
    int Count(const QString &name)
    {
        const QByteArray wanted = QFile::encodeName(name);
        int count = 0;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return count;
            for (ssize_t at = 0; at < n;) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                const char *eventName = buffer + at + sizeof(inotify_event);
                if ((event.mask & IN_MOVED_TO) && event.len > 0 && wanted == eventName)
                    ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            }
        }
    }

private:
    int fd_ = -1;
};

} // namespace velortest
