/*
 * Runs the outside processes of the end-to-end tests: each child is forked into its own process
 * group with a rebuilt environment, watched with polling waits, and ended by signals to the whole
 * group. On top of that sit an Xvfb server whose display number comes back through -displayfd, the
 * program under test with both its output streams in a log file, queries to xdotool, xprop,
 * xwininfo, wmctrl and import whose text answers are parsed here, and an openbox window manager.
 * Every wait on state outside this process goes through WaitUntil, which looks again every 20 ms
 * until a deadline. The E2eTest fixture makes a home folder inside a temporary folder and starts
 * the server before each test.
 */
#include "support_e2e.h"

#include "support_menu.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's own environment, copied by buildEnvironment as the base of every child's
// environment.
extern char **environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, never negative, so the value can go to poll and zero means
// the deadline has passed.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::string nameOf(const std::string &entry)
{
    // The part before the first '='; an entry without one is its own name, because substr up to
    // npos takes the whole string. "DISPLAY=:5" gives "DISPLAY".
    return entry.substr(0, entry.find('='));
}

// The current environment with entries replaced or added; an entry "NAME"
// without '=' removes NAME.
std::vector<std::string> buildEnvironment(const std::vector<std::string> &changes)
{
    std::vector<std::string> result;
    // Inherited entries whose name matches any change are dropped; then only changes carrying '='
    // are added, so a bare name removes that variable. Changes {"DISPLAY=:7", "WAYLAND_DISPLAY"}
    // drop both old entries and add only DISPLAY=:7.
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        const bool changed = std::any_of(changes.begin(), changes.end(),
                                         [&](const std::string &c) { return nameOf(c) == nameOf(entry); });
        if (!changed)
            result.push_back(entry);
    }
    for (const std::string &c : changes)
        if (c.find('=') != std::string::npos)
            result.push_back(c);
    return result;
}

// The pointers point into the strings' own buffers, so the strings must live, unchanged, until
// execve; the final null ends the list as execve needs.
std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (std::string &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Forks a child in its own process group. stdoutFd/stderrFd: where its
// output goes (-1: /dev/null); keepFd stays open in the child.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> environment, int stdoutFd, int stderrFd,
            int keepFd = -1)
{
    // The pointer lists are built before the fork from the by-value copies, which live in the
    // child until execve.
    std::vector<char *> args = pointers(argv);
    std::vector<char *> env = pointers(environment);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // setpgid is called in both processes, so the group exists whichever runs first, and a kill of
    // -pid from the parent reaches the child even before the child's own call.
    if (pid > 0)
        ::setpgid(pid, pid); // also here, so that a kill of the group never misses it
    if (pid != 0)
        return pid;
    ::setpgid(0, 0);
    // Ends with the test, even when the test itself is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the test died between fork and prctl, no death signal would ever come; the parent pid has
    // then changed, so the child gives up at once.
    if (::getppid() != parent)
        ::_exit(127);
    // Standard input is always /dev/null, and an output given as -1 goes there too.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
    ::dup2(stderrFd >= 0 ? stderrFd : null, 2);
    // Descriptors 3 to 1023 inherited from the test are closed, except keepFd, so the child holds
    // no other pipe ends or files of the test.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            ::close(fd);
    // As a program started from a shell has it (the test process ignores
    // it): what the program does about a file-size limit is its own.
    ::signal(SIGXFSZ, SIG_DFL);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
}

// Waits for a child; -1 on time-out (the child's group is then killed).
int waitChild(pid_t pid, int timeoutMs, bool *timedOut = nullptr)
{
    // Polls every 10 ms without blocking. A normal exit gives its code; an end by a signal, a wait
    // error and a time-out all give -1, and only timedOut tells the time-out apart. On time-out
    // the group and the child are killed and then reaped with a blocking wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // For example a pid that is not a child of this process or has already been reaped.
        if (r < 0)
            return -1;
        if (Clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            if (timedOut)
                *timedOut = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void endChild(pid_t pid)
{
    // Asks the group to end with SIGTERM and gives it up to 3 seconds; on -1 SIGKILL follows and
    // the child is reaped if it has ended, without blocking. A pid of zero or less means no child.
    if (pid <= 0)
        return;
    ::kill(-pid, SIGTERM);
    ::kill(pid, SIGTERM);
    if (waitChild(pid, 3000) == -1) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, WNOHANG);
    }
}

std::string lookup(const char *name)
{
    // The first executable match along PATH, or along /usr/bin:/bin when PATH is unset; an empty
    // string when none is found, which callers treat as "not installed".
    const char *path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::vector<std::string> splitLines(const std::string &text)
{
    // Empty lines are dropped; a trailing '\r' would stay part of its line.
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

} // namespace

bool ScreenshotToolPresent()
{
    // ImageMagick's import, used by StillPicture to take the window's picture.
    return !lookup("import").empty();
}

bool ToolsPresent()
{
    // Both are needed by the fixture; E2eTest::SetUp skips the test otherwise.
    return !lookup("Xvfb").empty() && !lookup("xdotool").empty();
}

namespace {

// RunCommand; with errorsToo the standard error goes into the output too.
CommandResult runCommand(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                         int timeoutMs, bool errorsToo)
{
    // A bare program name is resolved through PATH; an empty argv or a name not found returns an
    // untouched result without running anything.
    CommandResult result;
    std::vector<std::string> args = argv;
    if (!args.empty() && args[0].find('/') == std::string::npos)
        args[0] = lookup(args[0].c_str());
    if (args.empty() || args[0].empty())
        return result;
    int out[2];
    // Both ends are close-on-exec; the child gets the write end only as its fd 1 (and 2), which
    // dup2 leaves open across exec. The parent closes its own copy so that read returns 0 once the
    // child and everything it started have closed theirs.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    const pid_t pid = spawn(args, buildEnvironment(environment), out[1], errorsToo ? out[1] : -1);
    ::close(out[1]);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        // Waits at least 1 ms per turn. Data is appended, an interrupted read is retried, end of
        // file or a read error ends the loop, and an empty poll with the deadline passed stops
        // reading.
        const int ready = ::poll(&p, 1, std::max(1, remainingMs(deadline)));
        if (ready > 0) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n > 0) {
                result.output.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break; // end of output
        }
        if (remainingMs(deadline) == 0)
            break;
    }
    ::close(out[0]);
    // The wait gets only what is left of the same deadline (at least 1 ms), so the whole command
    // takes about timeoutMs at most; a child still running then has its group killed and timedOut
    // set.
    result.exitCode = waitChild(pid, std::max(1, remainingMs(deadline)), &result.timedOut);
    return result;
}

} // namespace

CommandResult RunCommand(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                         int timeoutMs)
{
    // Here the child's standard error goes to /dev/null; only searchWindows asks for it in the
    // output.
    return runCommand(argv, environment, timeoutMs, false);
}

// ---- TempFolder ---------------------------------------------------------------

TempFolder::TempFolder()
{
    // mkdtemp fills in the X's in place; on failure path_ stays empty, which the fixture asserts
    // against and the destructor checks.
    char pattern[] = "/tmp/velor-e2e-XXXXXX";
    if (::mkdtemp(pattern))
        path_ = pattern;
}

TempFolder::~TempFolder()
{
    // FTW_DEPTH visits a folder's contents before the folder itself, so each remove finds its
    // folder empty; FTW_PHYS removes a symbolic link itself rather than following it. Up to 32
    // descriptors are used at once, and failures are ignored.
    if (path_.empty())
        return;
    ::nftw(
        path_.c_str(),
        [](const char *path, const struct stat *, int, FTW *) {
            ::remove(path);
            return 0;
        },
        32,
        FTW_DEPTH | FTW_PHYS);
}

// ---- Xvfb -------------------------------------------------------------------

Xvfb::~Xvfb()
{
    Stop();
}

// error must point to a string; it is filled only on failure.
bool Xvfb::Start(std::string *error, int width, int height)
{
    const std::string binary = lookup("Xvfb");
    if (binary.empty()) {
        *error = "Xvfb not found";
        return false;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        *error = "pipe failed";
        return false;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // -displayfd: the server takes the first free display number and writes
    // it to the descriptor once it accepts connections.
    pid_ = spawn({binary, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                  std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
                 buildEnvironment({}), -1, -1, fds[1]);
    ::close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    // Reads until a newline arrives or 15 seconds pass; the number may come in more than one read.
    while (number.find('\n') == std::string::npos && remainingMs(deadline) > 0) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, remainingMs(deadline)) <= 0)
            break;
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        *error = "Xvfb did not start";
        // The spawned server is ended, so a failed start leaves no process behind.
        Stop();
        return false;
    }
    // "5\n" becomes ":5", the value handed to children as DISPLAY.
    display_ = ":" + number.substr(0, number.find('\n'));
    width_ = width;
    height_ = height;
    return true;
}

void Xvfb::Stop()
{
    // endChild ignores a pid of zero or less, so Stop after a failed start or a second Stop from
    // the destructor does nothing.
    endChild(pid_);
    pid_ = -1;
}

// ---- Program ------------------------------------------------------------------

Program::~Program()
{
    Kill();
}

bool Program::Start(const Xvfb &xvfb, const std::string &home, const std::vector<std::string> &arguments,
                    const std::vector<std::string> &environment)
{
    // XDG_RUNTIME_DIR must be a folder only its owner can use, hence mode 0700 inside the test's
    // own work folder.
    const std::string runtime = work_.Path() + "/runtime";
    ::mkdir(runtime.c_str(), 0700);
    logPath_ = work_.Path() + "/program.log";
    // The log is emptied at each start; standard output and standard error both go into it, and
    // Output reads it back.
    const int log = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0)
        return false;
    std::vector<std::string> args{ProgramPath};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The bare names remove QT_QPA_PLATFORM, XDG_CONFIG_HOME and WAYLAND_DISPLAY, so the program's
    // windows go to the test's X display and its settings folder follows from HOME. The caller's
    // entries are added after these.
    std::vector<std::string> changes{"QT_QPA_PLATFORM",
                                     "XDG_CONFIG_HOME",
                                     "WAYLAND_DISPLAY",
                                     "DISPLAY=" + xvfb.Display(),
                                     "HOME=" + home,
                                     "XDG_RUNTIME_DIR=" + runtime,
                                     "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0",
                                     "LSAN_OPTIONS=suppressions=" VELOR_LSAN_SUPPRESSIONS ":print_suppressions=0",
                                     "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"};
    changes.insert(changes.end(), environment.begin(), environment.end());
    pid_ = spawn(args, buildEnvironment(changes), log, log);
    ::close(log);
    return pid_ > 0;
}

int Program::WaitExit(int timeoutMs)
{
    // A pid of zero or less means nothing was started, or the process is already waited for.
    if (pid_ <= 0)
        return -1;
    const int code = waitChild(pid_, timeoutMs);
    // The pid is forgotten in every case: after a time-out waitChild has killed and reaped the
    // group.
    pid_ = -1;
    return code;
}

bool Program::Running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    // An ended child is reaped here and its exit code is lost; later calls return false at once.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

bool Program::LimitFileSize(unsigned long bytes)
{
    rlimit limit{};
    // The current limits are read first so that only the soft limit changes and the hard limit
    // stays as it was.
    if (pid_ <= 0 || ::prlimit(pid_, RLIMIT_FSIZE, nullptr, &limit) != 0)
        return false;
    // Beyond this size a write raises SIGXFSZ in the program, whose default action spawn restored.
    limit.rlim_cur = bytes;
    return ::prlimit(pid_, RLIMIT_FSIZE, &limit, nullptr) == 0;
}

void Program::Kill()
{
    endChild(pid_);
    pid_ = -1;
}

std::string Program::Output() const
{
    // An empty string when the log cannot be read, as ReadFile gives for a missing file.
    return ReadFile(logPath_);
}

// ---- xdotool ------------------------------------------------------------------

CommandResult Xdotool(const Xvfb &xvfb, const std::vector<std::string> &arguments, int timeoutMs)
{
    // xdotool runs against the test's display, found through PATH; timeoutMs bounds the whole run.
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv, {"DISPLAY=" + xvfb.Display()}, timeoutMs);
}

namespace {

// The ids of the visible windows xdotool's search finds with these
// arguments. The search walks the window tree one window at a time, and a
// window that goes away meanwhile (a menu closed, a dialog replaced) ends it
// with an X error (BadWindow) instead of an answer: such a search tells
// nothing about the windows and is made again.
std::vector<std::string> searchWindows(const Xvfb &xvfb, const std::vector<std::string> &arguments)
{
    // Errors are taken into the output, because xdotool writes "X Error" to standard error. The
    // search is repeated while that text appears, for up to 20 seconds; the last answer is used
    // even if it still has the error.
    std::vector<std::string> argv{"xdotool", "search", "--onlyvisible"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    CommandResult r;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    do
        r = runCommand(argv, {"DISPLAY=" + xvfb.Display()}, 10000, true);
    while (r.output.find("X Error") != std::string::npos && remainingMs(deadline) > 0);
    std::vector<std::string> ids;
    // Only lines made purely of digits are window ids; any other text (such as the error report)
    // is skipped.
    for (const std::string &line : splitLines(r.output))
        if (line.find_first_not_of("0123456789") == std::string::npos)
            ids.push_back(line);
    return ids;
}

} // namespace

std::string WaitForWindow(const Xvfb &xvfb, const std::string &titleRegex, int timeoutMs)
{
    std::vector<std::string> ids;
    // The assignment inside the condition keeps the last search, so on success ids holds the
    // windows found; on time-out an empty string comes back.
    WaitUntil([&] { return !(ids = searchWindows(xvfb, {"--name", titleRegex})).empty(); }, timeoutMs);
    return ids.empty() ? std::string() : ids.front();
}

bool WindowExists(const Xvfb &xvfb, const std::string &titleRegex)
{
    return !searchWindows(xvfb, {"--name", titleRegex}).empty();
}

std::vector<std::string> ProgramWindows(const Xvfb &xvfb)
{
    // All visible windows of the program under test, matched by class name rather than by title.
    return searchWindows(xvfb, {"--classname", "VELOR41TFT"});
}

bool WindowGeometry(const Xvfb &xvfb, const std::string &window, Geometry *geometry)
{
    // --shell prints lines such as "WIDTH=800". Fields missing from the answer keep the values
    // geometry already had; the result is true whenever xdotool exited with 0.
    const CommandResult r = Xdotool(xvfb, {"getwindowgeometry", "--shell", window});
    if (r.exitCode != 0)
        return false;
    for (const std::string &line : splitLines(r.output)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (name == "X")
            geometry->x = value;
        else if (name == "Y")
            geometry->y = value;
        else if (name == "WIDTH")
            geometry->width = value;
        else if (name == "HEIGHT")
            geometry->height = value;
    }
    return true;
}

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    // When the deadline has passed, the condition gets one last look, so a state reached during
    // the final sleep still counts. A condition that is itself slow (a window search can take 20
    // seconds) can carry the call past timeoutMs.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (remainingMs(deadline) == 0)
            return condition();
        // The state is outside this process; look again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string WaitForNewWindow(const Xvfb &xvfb, const std::vector<std::string> &before, int timeoutMs)
{
    // The first program window whose id was not among before; an empty string on time-out.
    std::string found;
    WaitUntil(
        [&] {
            for (const std::string &w : ProgramWindows(xvfb))
                if (std::find(before.begin(), before.end(), w) == before.end()) {
                    found = w;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

bool WaitForWindowIdGone(const Xvfb &xvfb, const std::string &window, int timeoutMs)
{
    return WaitUntil(
        [&] {
            // Gone means absent from the visible program windows, so a window that is hidden also
            // counts as gone.
            const std::vector<std::string> now = ProgramWindows(xvfb);
            return std::find(now.begin(), now.end(), window) == now.end();
        },
        timeoutMs);
}

bool WaitForWindowCount(const Xvfb &xvfb, size_t count, int timeoutMs)
{
    return WaitUntil([&] { return ProgramWindows(xvfb).size() == count; }, timeoutMs);
}

bool WaitForWindowGone(const Xvfb &xvfb, const std::string &titleRegex, int timeoutMs)
{
    return WaitUntil([&] { return !WindowExists(xvfb, titleRegex); }, timeoutMs);
}

bool WaitForFocus(const Xvfb &xvfb, const std::string &window, int timeoutMs)
{
    return WaitUntil(
        [&] {
            // -f asks for the focused window as xdotool's own lookup finds it; the first line is
            // its decimal id, compared with the id given.
            const std::vector<std::string> focus = splitLines(Xdotool(xvfb, {"getwindowfocus", "-f"}).output);
            return !focus.empty() && focus.front() == window;
        },
        timeoutMs);
}

std::string StillPicture(const Xvfb &xvfb, const std::string &window, int timeoutMs)
{
    // Pictures are taken until two in a row are byte-for-byte the same, so at least two are always
    // taken. On time-out the last picture comes back, which may still be changing or empty.
    std::string before;
    std::string now;
    WaitUntil(
        [&] {
            before = std::move(now);
            now = RunCommand({"import", "-window", window, "png:-"}, {"DISPLAY=" + xvfb.Display()}, 20000).output;
            return !now.empty() && now == before;
        },
        timeoutMs);
    return now;
}

bool Click(const Xvfb &xvfb, const std::string &window, int x, int y)
{
    // The point is given relative to the window's corner as WindowGeometry reports it.
    Geometry g;
    if (!WindowGeometry(xvfb, window, &g))
        return false;
    // No --sync: it waits for a motion that never comes when the pointer is
    // already there. The server handles the click after the move anyway.
    return Xdotool(xvfb, {"mousemove", std::to_string(g.x + x), std::to_string(g.y + y), "click", "1"}).exitCode == 0;
}

bool Key(const Xvfb &xvfb, const std::vector<std::string> &keys)
{
    // 30 ms between keys, so that the program handles each before the next arrives.
    std::vector<std::string> args{"key", "--delay", "30"};
    args.insert(args.end(), keys.begin(), keys.end());
    return Xdotool(xvfb, args).exitCode == 0;
}

bool ChooseLastMenuItem(const Xvfb &xvfb, const std::string &window, int x, int y, int timeoutMs)
{
    // Up wraps to the last item.
    return ChooseMenuItem(xvfb, window, x, y, {"Up"}, 1, timeoutMs);
}

bool Screenshot(const Xvfb &xvfb, const std::string &window, const std::string &pngPath)
{
    // Nothing is written when no picture could be taken; the result is then false.
    const std::string picture = StillPicture(xvfb, window);
    return !picture.empty() && WriteFile(pngPath, picture);
}

// ---- files ----------------------------------------------------------------------

std::string ReadFile(const std::string &path)
{
    // A missing or unreadable file gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteFile(const std::string &path, const std::string &text)
{
    // An existing file is emptied first; the result is false when the file could not be opened or
    // the write failed.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

bool FileExists(const std::string &path)
{
    // True for anything that exists at the path, folders included.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool MakeFolders(const std::string &path)
{
    // Each prefix ending before a '/' is made, then the whole path: "/tmp/a/b" makes /tmp, /tmp/a
    // and /tmp/a/b. Errors such as an existing folder are ignored; only the final check decides
    // the result.
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0755);
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace e2e

// ---- fixture ----------------------------------------------------------------------

void E2eTest::SetUp()
{
    // Without the tools the test is skipped, not failed.
    if (!e2e::ToolsPresent())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ASSERT_FALSE(work.Path().empty());
    home = work.Path() + "/home";
    ASSERT_TRUE(e2e::MakeFolders(home));
    std::string error;
    // The server starts with the default screen size; a test whose window must fit checks against
    // xvfb.Width() and Height().
    ASSERT_TRUE(xvfb.Start(&error)) << error;
}

std::string E2eTest::ShotPath(const std::string &name) const
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string folder = VELOR_E2E_SHOTS;
    e2e::MakeFolders(folder);
    // A test of a table of cases is named Cases/Suite.Case/n: one file name.
    std::string file = std::string(info->test_suite_name()) + "." + info->name() + "-" + name + ".png";
    for (char &c : file)
        if (c == '/')
            c = '.';
    return folder + "/" + file;
}

void E2eTest::Screenshot(const std::string &name, const std::string &window)
{
    // A missing screenshot tool is only reported on standard error; the test goes on and does not
    // fail.
    if (!e2e::ScreenshotToolPresent()) {
        std::fprintf(stderr, "No screenshot %s: ImageMagick's import is not installed\n", name.c_str());
        return;
    }
    EXPECT_TRUE(e2e::Screenshot(xvfb, window, ShotPath(name))) << "screenshot " << name;
}

// ---- A window manager on the test's display ------------------------------------

namespace e2e {

namespace {

// The window ids after "# " in xprop's answer, decimal.
std::vector<std::string> windowIds(const std::string &xpropLine)
{
    std::vector<std::string> ids;
    // xprop answers like "NAME(WINDOW): window id # 0x200001, 0x400007". Each item is read as
    // hexadecimal, leading spaces and the 0x prefix allowed, and given back in decimal, as xdotool
    // prints ids: 0x200001 becomes 2097153. Items that read as zero are dropped.
    const size_t hash = xpropLine.find('#');
    if (hash == std::string::npos)
        return ids;
    std::stringstream in(xpropLine.substr(hash + 1));
    std::string item;
    while (std::getline(in, item, ',')) {
        const unsigned long id = std::strtoul(item.c_str(), nullptr, 16);
        if (id != 0)
            ids.push_back(std::to_string(id));
    }
    return ids;
}

// xprop's answer for a property of a window ("-root" for the root window).
std::string xpropLine(const Xvfb &xvfb, const std::string &window, const std::string &name)
{
    std::vector<std::string> argv{"xprop"};
    // "-root" asks for the root window's property; any other value is used as a window id.
    if (window == "-root")
        argv.push_back(window);
    else
        argv.insert(argv.end(), {"-id", window});
    argv.push_back(name);
    return RunCommand(argv, {"DISPLAY=" + xvfb.Display()}).output;
}

std::string rootProperty(const Xvfb &xvfb, const std::string &name)
{
    return xpropLine(xvfb, "-root", name);
}

} // namespace

bool WindowManagerPresent()
{
    // openbox is started by WindowManager::Start, xprop is used for its checks, and wmctrl for
    // SetMaximised.
    return !lookup("openbox").empty() && !lookup("xprop").empty() && !lookup("wmctrl").empty();
}

WindowManager::~WindowManager()
{
    Stop();
}

bool WindowManager::Start(const Xvfb &xvfb, std::string *error)
{
    const std::string binary = lookup("openbox");
    if (binary.empty() || home_.Path().empty()) {
        *error = "openbox not found";
        return false;
    }
    // openbox gets a HOME of its own, and XDG_CONFIG_HOME is removed, so it does not find the test
    // user's configuration through the environment.
    pid_ = spawn({binary}, buildEnvironment({"DISPLAY=" + xvfb.Display(), "HOME=" + home_.Path(), "XDG_CONFIG_HOME"}),
                 -1, -1);
    // The manager is running once the root's _NET_SUPPORTING_WM_CHECK names a window whose own
    // _NET_SUPPORTING_WM_CHECK names that same window, as the EWMH standard has a manager set it.
    const bool managing = WaitUntil([&] {
        const std::vector<std::string> check = windowIds(rootProperty(xvfb, "_NET_SUPPORTING_WM_CHECK"));
        if (check.empty())
            return false;
        const std::vector<std::string> self = windowIds(xpropLine(xvfb, check.front(), "_NET_SUPPORTING_WM_CHECK"));
        return !self.empty() && self.front() == check.front();
    });
    if (!managing) {
        *error = "openbox does not manage the display";
        Stop();
    }
    return managing;
}

void WindowManager::Stop()
{
    endChild(pid_);
    pid_ = -1;
}

bool WindowManager::Sync(const Xvfb &xvfb, int timeoutMs)
{
    const auto count = [&] {
        const std::string line = rootProperty(xvfb, "_NET_NUMBER_OF_DESKTOPS");
        const size_t eq = line.find('=');
        // -1 when the root has no such property yet.
        return eq == std::string::npos ? -1 : std::atoi(line.c_str() + eq + 1);
    };
    const int now = count();
    if (now < 1)
        return false;
    // 1 desktop becomes 2, 4 become 3; the count always changes, so its published value shows that
    // the manager has handled this request.
    const int wanted = now == 1 ? 2 : now - 1;
    if (Xdotool(xvfb, {"set_num_desktops", std::to_string(wanted)}).exitCode != 0)
        return false;
    // True once the manager has published the new count, within timeoutMs.
    return WaitUntil([&] { return count() == wanted; }, timeoutMs);
}

std::vector<std::string> StackingOrder(const Xvfb &xvfb)
{
    // Decimal ids of the managed windows, bottom to top as EWMH orders this list; empty when the
    // property is not set.
    return windowIds(rootProperty(xvfb, "_NET_CLIENT_LIST_STACKING"));
}

std::string WindowProperty(const Xvfb &xvfb, const std::string &window, const std::string &name)
{
    const std::string line = xpropLine(xvfb, window, name);
    // The text after " = " on the first line; an empty string when the answer has no " = ".
    const size_t eq = line.find(" = ");
    if (eq == std::string::npos)
        return std::string();
    return line.substr(eq + 3, line.find('\n', eq) - eq - 3);
}

bool SetMaximised(const Xvfb &xvfb, const std::string &window, bool maximised)
{
    // Both directions change together, matching IsMaximised's check.
    const std::string change = std::string(maximised ? "add" : "remove") + ",maximized_vert,maximized_horz";
    return RunCommand({"wmctrl", "-i", "-r", window, "-b", change}, {"DISPLAY=" + xvfb.Display()}).exitCode == 0;
}

bool IsMaximised(const Xvfb &xvfb, const std::string &window)
{
    const std::string state = WindowProperty(xvfb, window, "_NET_WM_STATE");
    // Both flags must be present; a window maximised in one direction only does not count.
    return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
           state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
}

bool ClientGeometry(const Xvfb &xvfb, const std::string &window, Geometry *geometry)
{
    // xwininfo's absolute upper-left corner is the client area's place on the screen, which
    // WindowGeometry does not give.
    const CommandResult r = RunCommand({"xwininfo", "-id", window}, {"DISPLAY=" + xvfb.Display()});
    if (r.exitCode != 0)
        return false;
    int found = 0;
    for (const std::string &line : splitLines(r.output)) {
        // The value follows the last colon; "  Width:" and "  Height:" keep their leading spaces
        // in the match. True only when all four fields were found.
        const size_t colon = line.rfind(':');
        if (colon == std::string::npos)
            continue;
        const int value = std::atoi(line.c_str() + colon + 1);
        if (line.find("Absolute upper-left X") != std::string::npos)
            geometry->x = value, ++found;
        else if (line.find("Absolute upper-left Y") != std::string::npos)
            geometry->y = value, ++found;
        else if (line.find("  Width:") != std::string::npos)
            geometry->width = value, ++found;
        else if (line.find("  Height:") != std::string::npos)
            geometry->height = value, ++found;
    }
    return found == 4;
}

bool ClickClient(const Xvfb &xvfb, const std::string &window, int x, int y)
{
    Geometry g;
    if (!ClientGeometry(xvfb, window, &g))
        return false;
    // The point is relative to the client area's corner rather than to the corner that
    // WindowGeometry gives, as Click uses.
    return Xdotool(xvfb, {"mousemove", std::to_string(g.x + x), std::to_string(g.y + y), "click", "1"}).exitCode == 0;
}

} // namespace e2e
