#include "platform/IniFile.h"

#include "platform/RegularFile.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

IniError::IniError(const QString &message, int error) : std::runtime_error(message.toStdString()), error_(error) {}

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a copy was taken from: the file's identity and last change.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp &o) const
    {
        return exists == o.exists && (!exists || (device == o.device && inode == o.inode && size == o.size &&
                                                  modified.tv_sec == o.modified.tv_sec &&
                                                  modified.tv_nsec == o.modified.tv_nsec));
    }
};

FileStamp stampOf(const struct stat &st)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    return stamp;
}

// The clock the kernel stamps file changes with.
timespec fileClockNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

// True when a file last changed at `modified` may change again without its
// stamp changing, as seen from `now` (taken before the file was read, or
// after it was written): within the same clock tick, or, on a file system
// that keeps whole seconds only, within two seconds.
bool mayChangeUnseen(const timespec &modified, const timespec &now)
{
    if (modified.tv_nsec == 0)
        return modified.tv_sec + 2 > now.tv_sec;
    return modified.tv_sec > now.tv_sec || (modified.tv_sec == now.tv_sec && modified.tv_nsec >= now.tv_nsec);
}

// The file's bytes as one snapshot.
struct Snapshot {
    enum State { Missing, Regular, Unreadable } state = Missing;
    QByteArray bytes;
    FileStamp stamp;  // Regular only
    bool racy = false; // Regular only: see mayChangeUnseen
};

Snapshot readSnapshot(const QString &path)
{
    Snapshot snap;
    const timespec before = fileClockNow();
    // A missing file (or a path through something that is not a folder)
    // reads as an empty file; anything else that is not a regular file we
    // can read is unreadable. A named pipe or a device is never opened.
    struct stat st {};
    RegularFileOpen opened = RegularFileOpen::Failed;
    const int fd = OpenRegularFileDescriptor(QFile::encodeName(path), st, opened);
    if (fd < 0) {
        snap.state = opened == RegularFileOpen::Missing ? Snapshot::Missing : Snapshot::Unreadable;
        return snap;
    }
    snap.state = Snapshot::Unreadable;
    QByteArray data;
    data.reserve(static_cast<qsizetype>(std::min<off_t>(st.st_size, off_t{64} << 20)) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return snap;
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<qsizetype>(n));
    }
    ::close(fd);
    snap.state = Snapshot::Regular;
    snap.bytes = std::move(data);
    snap.stamp = stampOf(st);
    snap.racy = mayChangeUnseen(st.st_mtim, before);
    return snap;
}

void throwWriteError(const QString &path, const char *step, int error)
{
    throw IniError(QStringLiteral("Cannot write %1 (%2): %3").arg(path, QString::fromLatin1(step), errnoText(error)),
                   error);
}

// Replaces the file with data: a new file beside it, written, flushed to
// disk and renamed over the old one, then the folder flushed too. Gives the
// stamp of the new file.
FileStamp writeAtomically(const QString &path, const QByteArray &data)
{
    static std::atomic<unsigned> counter{0};
    const QByteArray target = QFile::encodeName(path);

    struct stat existing {};
    const bool hadFile = ::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode);

    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp." + QByteArray::number(static_cast<qint64>(::getpid())) + '.' +
               QByteArray::number(counter.fetch_add(1));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            throwWriteError(path, "create", errno);
    }
    if (fd < 0)
        throwWriteError(path, "create", EEXIST);

    auto fail = [&](const char *step, int error) {
        ::close(fd);
        ::unlink(temp.constData());
        throwWriteError(path, step, error);
    };

    if (hadFile && ::fchmod(fd, existing.st_mode & 07777) != 0)
        fail("mode", errno);
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write", errno);
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0)
        fail("flush", errno);
    // The new file's identity, taken from the file itself: a rename keeps
    // its inode, size and modification time.
    struct stat written {};
    if (::fstat(fd, &written) != 0)
        fail("stat", errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        throwWriteError(path, "close", error);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        throwWriteError(path, "rename", error);
    }

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : target.left(slash));
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        throwWriteError(path, "open folder", errno);
    if (::fsync(dirFd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        const int error = errno;
        ::close(dirFd);
        throwWriteError(path, "flush folder", error);
    }
    ::close(dirFd);
    return stampOf(written);
}

// One line of the file: its raw bytes without the line end, byte for byte,
// so that lines nobody touches are written back unchanged, and what it is.
struct Line {
    enum Kind { Other, Section, Key } kind = Other;
    QByteArray raw;
    QString name;            // section or key name as spelt
    QString folded;          // the name case-folded, for matching
    qsizetype equalsAt = -1; // keys only: byte offset of '=' in raw
    bool removed = false;    // deleted from the copy, not written
};

QString decode(const QByteArray &raw, IniFile::Encoding encoding)
{
    return encoding == IniFile::Encoding::Utf8 ? QString::fromUtf8(raw) : fromCp1251(raw);
}

QByteArray encode(const QString &text, IniFile::Encoding encoding)
{
    return encoding == IniFile::Encoding::Utf8 ? text.toUtf8() : toCp1251(text);
}

Line parseLine(QByteArray raw, IniFile::Encoding encoding, bool first)
{
    Line result;
    result.raw = raw;
    qsizetype skipped = 0;
    if (first && encoding == IniFile::Encoding::Utf8 && raw.startsWith("\xEF\xBB\xBF")) {
        raw.remove(0, 3);
        skipped = 3;
    }
    const QByteArray trimmed = raw.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(';'))
        return result;
    if (trimmed.startsWith('[')) {
        qsizetype close = trimmed.indexOf(']');
        if (close < 0)
            close = trimmed.size();
        result.kind = Line::Section;
        result.name = decode(trimmed.mid(1, close - 1), encoding).trimmed();
        result.folded = result.name.toCaseFolded();
        return result;
    }
    // '=' is one byte in UTF-8 and in Windows-1251 and never part of a
    // longer sequence, so the split can be made on the bytes.
    const qsizetype equals = raw.indexOf('=');
    if (equals < 0)
        return result;
    QString key = decode(raw.left(equals), encoding).trimmed();
    if (key.isEmpty())
        return result;
    result.kind = Line::Key;
    result.folded = key.toCaseFolded();
    result.name = std::move(key);
    result.equalsAt = equals + skipped;
    return result;
}

// The value of a key line: trimmed, one pair of enclosing quotes removed.
QString valueOf(const Line &line, IniFile::Encoding encoding)
{
    QString value = decode(line.raw.mid(line.equalsAt + 1), encoding).trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

void checkSection(const QString &section)
{
    if (section.contains(u'\r') || section.contains(u'\n') || section.contains(u']') || section.trimmed() != section)
        throw IniError(QStringLiteral("Section name cannot be stored: \"%1\"").arg(section));
}

void checkKey(const QString &key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty() || trimmed != key || key.contains(u'=') || key.contains(u'\r') || key.contains(u'\n') ||
        key.startsWith(u'[') || key.startsWith(u';'))
        throw IniError(QStringLiteral("Key name cannot be stored: \"%1\"").arg(key));
}

void checkValue(const QString &value)
{
    if (value.contains(u'\r') || value.contains(u'\n'))
        throw IniError(QStringLiteral("A value with a line break cannot be stored"));
}

} // namespace

// The parsed file: the lines before the first section header, then one
// block per section header with the lines up to the next header. Deleted
// lines and sections stay in place, marked, so that the indexes stay valid.
struct IniFile::Document {
    struct Block {
        std::vector<Line> lines; // lines[0] is the header (except block 0)
        bool removed = false;
        // Key name (folded) to its live lines in file order; built when
        // first needed, dropped when a line is inserted.
        QHash<QString, std::vector<std::size_t>> keys;
        bool indexed = false;

        const QHash<QString, std::vector<std::size_t>> &keyIndex()
        {
            if (!indexed) {
                keys.clear();
                for (std::size_t i = 1; i < lines.size(); ++i)
                    if (!lines[i].removed && lines[i].kind == Line::Key)
                        keys[lines[i].folded].push_back(i);
                indexed = true;
            }
            return keys;
        }
    };

    Encoding encoding = Encoding::Utf8;
    bool readable = true;
    // Checked: the copy stands for the file with this stamp (unreadable
    // files are checked at every access).
    bool checked = false;
    FileStamp stamp;
    bool racy = false;
    QByteArray bytes; // the file as read or written, to confirm a racy copy

    std::vector<Block> blocks{1};
    QHash<QString, std::vector<std::size_t>> sections; // folded name to blocks

    void parse(const QByteArray &data)
    {
        blocks.assign(1, Block{});
        sections.clear();
        qsizetype start = 0;
        bool first = true;
        while (start < data.size()) {
            qsizetype end = data.indexOf('\n', start);
            if (end < 0)
                end = data.size();
            QByteArray raw = data.mid(start, end - start);
            if (raw.endsWith('\r'))
                raw.chop(1);
            Line line = parseLine(std::move(raw), encoding, first);
            first = false;
            if (line.kind == Line::Section) {
                sections[line.folded].push_back(blocks.size());
                blocks.emplace_back();
            }
            blocks.back().lines.push_back(std::move(line));
            start = end + 1;
        }
    }

    QByteArray serialize() const
    {
        QByteArray data;
        for (const Block &block : blocks) {
            if (block.removed)
                continue;
            for (const Line &line : block.lines) {
                if (line.removed)
                    continue;
                data += line.raw;
                data += "\r\n";
            }
        }
        return data;
    }

    // The first block of the section, or null.
    Block *findSection(const QString &section)
    {
        const auto it = sections.constFind(section.toCaseFolded());
        return it == sections.cend() || it->empty() ? nullptr : &blocks[it->front()];
    }
    const Block *findSection(const QString &section) const
    {
        return const_cast<Document *>(this)->findSection(section);
    }

    // The first line of the key in the first block of the section, or null.
    const Line *findKey(const QString &section, const QString &key) const
    {
        Block *block = const_cast<Document *>(this)->findSection(section);
        if (!block)
            return nullptr;
        const auto &index = block->keyIndex();
        const auto it = index.constFind(key.toCaseFolded());
        return it == index.cend() || it->empty() ? nullptr : &block->lines[it->front()];
    }

    Line newLine(const QString &text) const
    {
        return parseLine(encode(text, encoding), encoding, false);
    }

    void set(const QString &section, const QString &key, const QString &value)
    {
        Block *block = findSection(section);
        if (!block) {
            // A new section at the end, after a blank line.
            Block *lastBlock = nullptr;
            const Line *last = nullptr;
            for (auto b = blocks.rbegin(); b != blocks.rend() && !last; ++b) {
                if (b->removed)
                    continue;
                for (auto l = b->lines.crbegin(); l != b->lines.crend() && !last; ++l)
                    if (!l->removed) {
                        last = &*l;
                        lastBlock = &*b;
                    }
            }
            if (last && !last->raw.trimmed().isEmpty())
                lastBlock->lines.push_back(Line{});
            Block added;
            added.lines.push_back(newLine(QLatin1Char('[') + section + QLatin1Char(']')));
            added.lines.push_back(newLine(key + QLatin1Char('=') + value));
            sections[section.toCaseFolded()].push_back(blocks.size());
            blocks.push_back(std::move(added));
            return;
        }
        const auto &index = block->keyIndex();
        const auto it = index.constFind(key.toCaseFolded());
        if (it != index.cend() && !it->empty()) {
            Line &line = block->lines[it->front()];
            line.raw = line.raw.left(line.equalsAt + 1) + encode(value, encoding);
            return;
        }
        // A new key after the last key of the section (or its header).
        std::size_t insertAt = 1;
        for (std::size_t i = block->lines.size(); i-- > 1;) {
            if (!block->lines[i].removed && block->lines[i].kind == Line::Key) {
                insertAt = i + 1;
                break;
            }
        }
        block->lines.insert(block->lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                            newLine(key + QLatin1Char('=') + value));
        block->indexed = false;
    }

    bool remove(const QString &section, const QString &key)
    {
        Block *block = findSection(section);
        if (!block)
            return false;
        block->keyIndex();
        const auto it = block->keys.find(key.toCaseFolded());
        if (it == block->keys.end() || it->empty())
            return false;
        block->lines[it->front()].removed = true;
        it->erase(it->begin());
        return true;
    }

    bool erase(const QString &section)
    {
        const auto it = sections.find(section.toCaseFolded());
        if (it == sections.end() || it->empty())
            return false;
        blocks[it->front()].removed = true;
        it->erase(it->begin());
        return true;
    }
};

IniFile::IniFile(QString path, Encoding encoding) : path_(std::move(path)), encoding_(encoding) {}

IniFile::~IniFile() = default;

const IniFile::Document &IniFile::current() const
{
    // Inside a batch the copy is the file.
    if (copy_ && batchDepth_ > 0)
        return *copy_;
    if (copy_ && copy_->checked && !copy_->racy) {
        struct stat st {};
        const QByteArray name = QFile::encodeName(path_);
        if (::stat(name.constData(), &st) == 0) {
            if (S_ISREG(st.st_mode) && stampOf(st) == copy_->stamp)
                return *copy_;
        } else if ((errno == ENOENT || errno == ENOTDIR) && !copy_->stamp.exists) {
            return *copy_;
        }
    }
    Snapshot snap = readSnapshot(path_);
    // A racy copy whose bytes are still the same keeps its parse.
    if (copy_ && copy_->checked && snap.state == Snapshot::Regular && snap.stamp == copy_->stamp &&
        snap.bytes == copy_->bytes) {
        copy_->racy = snap.racy;
        return *copy_;
    }
    auto doc = std::make_unique<Document>();
    doc->encoding = encoding_;
    doc->readable = snap.state != Snapshot::Unreadable;
    doc->checked = snap.state != Snapshot::Unreadable;
    doc->stamp = snap.stamp;
    doc->racy = snap.racy;
    if (snap.state == Snapshot::Regular) {
        doc->parse(snap.bytes);
        doc->bytes = std::move(snap.bytes);
    }
    copy_ = std::move(doc);
    return *copy_;
}

IniFile::Document &IniFile::forChange()
{
    Document &doc = const_cast<Document &>(current());
    if (!doc.readable)
        throw IniError(QStringLiteral("Cannot read %1; it is left unchanged").arg(path_));
    return doc;
}

void IniFile::store()
{
    try {
        QByteArray data = copy_->serialize();
        copy_->stamp = writeAtomically(path_, data);
        copy_->racy = mayChangeUnseen(copy_->stamp.modified, fileClockNow());
        copy_->checked = true;
        copy_->bytes = std::move(data);
    } catch (...) {
        copy_.reset();
        throw;
    }
}

template <typename Change> void IniFile::edit(Change &&change)
{
    std::lock_guard lock(mutex_);
    if (batchDepth_ == 0) {
        Update([&] { edit(change); });
        return;
    }
    if (change(forChange()))
        batchChanged_ = true;
}

void IniFile::Update(const std::function<void()> &edits)
{
    std::lock_guard lock(mutex_);
    if (batchDepth_ == 0) {
        current(); // the file as it is now
        batchChanged_ = false;
        batchBroken_ = false;
    }
    ++batchDepth_;
    try {
        edits();
    } catch (...) {
        // Changes made before the throw are not written.
        batchBroken_ = true;
        if (--batchDepth_ == 0)
            copy_.reset();
        throw;
    }
    if (--batchDepth_ > 0)
        return;
    if (batchBroken_) {
        // A nested batch failed and its caller went on: its changes may be
        // half made.
        copy_.reset();
        throw IniError(QStringLiteral("Changes to %1 were abandoned; it is left unchanged").arg(path_));
    }
    if (batchChanged_)
        store();
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    std::lock_guard lock(mutex_);
    const Line *line = current().findKey(section, key);
    const QString text = line ? valueOf(*line, encoding_) : defaultValue;
    return text.size() > MaxTextLength ? text.left(MaxTextLength) : text;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    int value = 0;
    return ParseIniInteger(ReadString(section, key, QString()), value) ? value : defaultValue;
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    WriteSection(section, {{key, value}});
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteSection(const QString &section, const QList<std::pair<QString, QString>> &keysAndValues)
{
    checkSection(section);
    for (const auto &[key, value] : keysAndValues) {
        checkKey(key);
        checkValue(value);
    }
    edit([&](Document &doc) {
        for (const auto &[key, value] : keysAndValues)
            doc.set(section, key, value);
        return true;
    });
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    edit([&](Document &doc) { return doc.remove(section, key); });
}

void IniFile::EraseSection(const QString &section)
{
    edit([&](Document &doc) { return doc.erase(section); });
}

bool IniFile::SectionExists(const QString &section) const
{
    std::lock_guard lock(mutex_);
    return current().findSection(section) != nullptr;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    std::lock_guard lock(mutex_);
    return current().findKey(section, key) != nullptr;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    std::lock_guard lock(mutex_);
    QStringList keys;
    const Document::Block *block = current().findSection(section);
    if (!block)
        return keys;
    for (std::size_t i = 1; i < block->lines.size(); ++i)
        if (!block->lines[i].removed && block->lines[i].kind == Line::Key)
            keys << block->lines[i].name;
    return keys;
}

QStringList IniFile::ReadSections() const
{
    std::lock_guard lock(mutex_);
    QStringList sections;
    const Document &doc = current();
    for (std::size_t b = 1; b < doc.blocks.size(); ++b)
        if (!doc.blocks[b].removed)
            sections << doc.blocks[b].lines.front().name;
    return sections;
}

bool ParseIniInteger(const QString &text, int &value)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < s.size() && s[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= s.size())
        return false;

    std::uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    if (hex) {
        // Hexadecimal text names the 32 bits of the number: $FFFFFFFF is -1.
        const std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
        value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    if (negative ? magnitude > 0x80000000ull : magnitude > 0x7FFFFFFFull)
        return false;
    value = static_cast<std::int32_t>(negative ? 0u - static_cast<std::uint32_t>(magnitude)
                                               : static_cast<std::uint32_t>(magnitude));
    return true;
}

} // namespace platform
