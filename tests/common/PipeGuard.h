#pragma once
// A named pipe for tests of code that must never wait on one. Made in a
// folder of the test's; if the code under test blocks opening or reading
// it, the guard releases it after a generous deadline (it opens the pipe
// for writing and closes it again), so that the test fails instead of
// hanging. The deadline is a failure guard only: `Fired()` tells the test.
//
//   velortest::PipeGuard pipe(dir.filePath("project.velor"));
//   ... code under test on pipe.Path() ...
//   EXPECT_FALSE(pipe.Fired());

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velortest {

class PipeGuard {
public:
    explicit PipeGuard(QString path) : path_(std::move(path)), name_(QFile::encodeName(path_))
    {
        made_ = ::mkfifo(name_.constData(), 0600) == 0;
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!wake_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) {
                fired_ = true;
                const int fd = ::open(name_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
        });
    }
    ~PipeGuard()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    PipeGuard(const PipeGuard &) = delete;
    PipeGuard &operator=(const PipeGuard &) = delete;

    const QString &Path() const { return path_; }
    bool Made() const { return made_; }
    // True when something waited on the pipe past the deadline.
    bool Fired() const { return fired_; }
    // True while a named pipe is still at the path (nobody replaced it).
    bool StillAPipe() const
    {
        struct stat st {};
        return ::lstat(name_.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

private:
    QString path_;
    QByteArray name_;
    bool made_ = false;
    std::atomic<bool> fired_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace velortest
