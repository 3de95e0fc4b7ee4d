#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileErrors.h"
#include "platform/FileLock.h"
#include "platform/Language.h"
#include "platform/RegularFile.h"
#include "platform/TextCodec.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <type_traits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString failureText(IniError::Step step, const QString &path, int error, int lang)
{
    const QString reason = FileErrorText(error, lang);
    if (path.isEmpty())
        return reason;
    return step == IniError::Step::Read ? CannotReadFileText(path, reason, lang)
                                        : CannotWriteFileText(path, reason, lang);
}

} // namespace

IniError::IniError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}

IniError::IniError(Step step, const QString &path, int error)
    : std::runtime_error(failureText(step, path, error, LangIndex.load()).toStdString()), step_(step), path_(path),
      error_(error)
{
}

QString IniError::Text(int lang) const
{
    return error_ == 0 ? message_ : failureText(step_, path_, error_, lang);
}

namespace {

// How long a change waits for another program's change of the same file.
constexpr int kLockWaitMs = 5000;

// What a copy was taken from: the file's identity and last change. The
// change time moves with every change of the file, also one that sets the
// modification time back.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp &o) const
    {
        const auto same = [](const timespec &a, const timespec &b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return exists == o.exists && (!exists || (device == o.device && inode == o.inode && size == o.size &&
                                                  same(modified, o.modified) && same(changed, o.changed)));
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
    stamp.changed = st.st_ctim;
    return stamp;
}

// The clock the kernel stamps file changes with.
timespec fileClockNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

// True when a file last changed at `time` may change again without its
// stamp changing, as seen from `now` (taken before the file was read, or
// after it was written): within the same clock tick, or, on a file system
// that keeps whole seconds only, within two seconds.
bool mayChangeUnseen(const timespec &time, const timespec &now)
{
    if (time.tv_nsec == 0)
        return time.tv_sec + 2 > now.tv_sec;
    return time.tv_sec > now.tv_sec || (time.tv_sec == now.tv_sec && time.tv_nsec >= now.tv_nsec);
}

bool mayChangeUnseen(const FileStamp &stamp, const timespec &now)
{
    return mayChangeUnseen(stamp.modified, now) || mayChangeUnseen(stamp.changed, now);
}

// The file's bytes as one snapshot.
struct Snapshot {
    enum State { Missing, Regular, Unreadable } state = Missing;
    int error = 0; // Unreadable: why
    QByteArray bytes;
    FileStamp stamp;   // Regular only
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
        snap.error = opened == RegularFileOpen::Folder       ? EISDIR
                     : opened == RegularFileOpen::NotRegular ? kNotRegularFile
                                                             : errno;
        return snap;
    }
    snap.state = Snapshot::Unreadable;
    snap.error = EFBIG;
    if (st.st_size > IniFile::MaxFileSize) {
        ::close(fd);
        return snap;
    }
    // Read to the end, whatever the size said: one byte more than the
    // limit tells a file that grew past it.
    QByteArray data(static_cast<qsizetype>(st.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == data.size()) {
            if (done > IniFile::MaxFileSize) {
                ::close(fd);
                return snap;
            }
            data.resize(std::min<qsizetype>(done * 2 + 4096, IniFile::MaxFileSize + 1));
        }
        const ssize_t n = ::read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            snap.error = errno;
            ::close(fd);
            return snap;
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    if (done > IniFile::MaxFileSize)
        return snap;
    data.truncate(done);
    snap.state = Snapshot::Regular;
    snap.error = 0;
    snap.bytes = std::move(data);
    snap.stamp = stampOf(st);
    snap.racy = mayChangeUnseen(snap.stamp, before);
    return snap;
}

QString decode(QByteArrayView raw, IniFile::Encoding encoding)
{
    return encoding == IniFile::Encoding::Utf8 ? QString::fromUtf8(raw) : fromCp1251(raw);
}

QByteArray encode(const QString &text, IniFile::Encoding encoding)
{
    return encoding == IniFile::Encoding::Utf8 ? text.toUtf8() : toCp1251(text);
}

// The blanks QByteArray::trimmed() removes.
bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

QByteArrayView trimmedView(QByteArrayView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

bool isAscii(QByteArrayView v)
{
    return std::all_of(v.begin(), v.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

// A name asked for, case-folded once.
struct Name {
    QString folded;
    bool ascii = true;

    explicit Name(const QString &name) : folded(name.toCaseFolded())
    {
        ascii = std::all_of(folded.cbegin(), folded.cend(), [](QChar c) { return c.unicode() < 0x80; });
    }
};

// True when the name's bytes in the file (blanks around them allowed)
// are the name asked for, without regard to case. ASCII names, the usual
// ones, are compared on their bytes.
bool matches(QByteArrayView raw, const Name &name, IniFile::Encoding encoding)
{
    const QByteArrayView t = trimmedView(raw);
    if (isAscii(t)) {
        if (!name.ascii || t.size() != name.folded.size())
            return false;
        const QChar *want = name.folded.constData();
        for (qsizetype k = 0; k < t.size(); ++k) {
            char c = t[k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + ('a' - 'A'));
            if (c != want[k].unicode())
                return false;
        }
        return true;
    }
    return decode(raw, encoding).trimmed().toCaseFolded() == name.folded;
}

// The name's text as the file spells it.
QString nameText(QByteArrayView raw, IniFile::Encoding encoding)
{
    return decode(raw, encoding).trimmed();
}

// The name part of a section header: after '[' up to the first ']' (or
// the end of the line).
QByteArrayView sectionPart(QByteArrayView line)
{
    QByteArrayView t = trimmedView(line).sliced(1);
    const qsizetype close = t.indexOf(']');
    return close < 0 ? t : t.first(close);
}

// The value of a key line: trimmed, one pair of enclosing quotes removed.
QString valueOf(QByteArrayView line, IniFile::Encoding encoding)
{
    QString value = decode(line.sliced(line.indexOf('=') + 1), encoding).trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

// The same, as bytes: trimmed of blanks, one pair of enclosing quotes
// removed.
QByteArray rawValueOf(QByteArrayView line)
{
    QByteArrayView value = trimmedView(line.sliced(line.indexOf('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.toByteArray();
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

// A UTF-8 byte order mark: the text after it is UTF-8, whatever the file
// is otherwise taken to be.
constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");

// A line: 30 bits of offset and two marks.
constexpr quint32 kRemoved = 0x80000000u;
constexpr quint32 kReplaced = 0x40000000u; // lines read from the file only
constexpr quint32 kOffset = 0x3FFFFFFFu;
static_assert(IniFile::MaxFileSize <= kOffset);

} // namespace

// The parsed file. The bytes as read stay as they are; `lines` marks the
// section headers and the key lines inside sections (the only lines a
// lookup needs) by their offset. Every other line (blank lines, remarks,
// keys before the first section, lines without '=') is not marked at all:
// it is written back from the bytes, in the gap after the marked line
// before it. Changes are kept beside the bytes: a changed line's new text,
// lines added after a line, sections added at the end; removed lines and
// sections are marked. Writing the file makes the written bytes the new
// bytes, parsed afresh.
//
// Lines end as the file's lines end: CR LF, LF or CR alone (the first line
// end of the file tells which; a lone CR inside a file of LF lines is part
// of its line). Lines that are not changed are written back with their own
// line ends, changed and new lines get the file's (so does a last line
// that had none); a new file gets CR LF.
struct IniFile::Document {
    // A section: one of the file (index into headers) or one added at the
    // end (index into tails).
    struct Block {
        bool tail = false;
        std::size_t index = 0;
    };
    // A key line: one of the file (line: index into lines), one added
    // after a line of the file (line: that index, pos: into its list), or
    // one of an added section (line: index into tails, pos: into its list).
    struct Key {
        enum Kind { File, Added, Tail } kind = File;
        std::size_t line = 0;
        std::size_t pos = 0;
    };
    struct TailSection {
        std::vector<quint32> lines; // offsets in added; lines[0] the header
        bool removed = false;
    };

    Encoding declared = Encoding::Utf8; // the object's encoding
    Encoding encoding = Encoding::Utf8; // the text's: UTF-8 after a byte order mark
    char brk = '\n';                    // the character that ends a line
    QByteArray eol = "\r\n";           // the line end of changed and new lines
    bool readable = true;
    int readError = 0; // !readable: why
    // Checked: the copy stands for the file with this stamp (unreadable
    // files are checked at every access).
    bool checked = false;
    FileStamp stamp;
    bool racy = false;

    QByteArray bytes;                  // the file as read or written
    QByteArray added;                  // text of changed and added lines, each ending in '\n'
    std::vector<quint32> lines;        // offsets in bytes, with kRemoved / kReplaced
    std::vector<quint32> headers;      // indexes in lines of the section headers
    std::map<quint32, quint32> replaced; // line index -> offset in added of its new text
    std::map<quint32, std::vector<quint32>> inserted; // line index -> lines added after it
    std::vector<TailSection> tails;

    // ---- Reading the bytes -------------------------------------------------------------

    void parse()
    {
        lines.clear();
        headers.clear();
        replaced.clear();
        inserted.clear();
        tails.clear();
        added.clear();
        const qsizetype n = bytes.size();
        encoding = bytes.startsWith(kUtf8Bom) ? Encoding::Utf8 : declared;
        eol = LineEndOf(bytes);
        brk = eol.back();
        // A marked line takes two bytes at least ("[" and its line end):
        // room for that many marks, so that they are never moved while they
        // grow. Pages never written to cost nothing, and a file of few
        // marks gives the rest back below.
        lines.reserve(static_cast<std::size_t>(n / 2 + 1));
        if (brk == '\n')
            mark(std::integral_constant<char, '\n'>());
        else
            mark(std::integral_constant<char, '\r'>());
        if (lines.capacity() > 4 * lines.size() + 1024)
            lines.shrink_to_fit();
    }

    // Marks the section headers and the key lines of sections; lines end
    // in LineEnd.
    template <typename LineEnd> void mark(LineEnd)
    {
        const char *p = bytes.constData();
        const qsizetype n = bytes.size();
        bool inSection = false;
        qsizetype start = 0;
        while (start < n) {
            const void *nl = std::memchr(p + start, LineEnd::value, static_cast<std::size_t>(n - start));
            const qsizetype end = nl ? static_cast<const char *>(nl) - p : n;
            qsizetype s = start == 0 ? contentStart(0) : start;
            while (s < end && isBlank(p[s]))
                ++s;
            if (s < end) {
                if (p[s] == '[') {
                    headers.push_back(static_cast<quint32>(lines.size()));
                    lines.push_back(static_cast<quint32>(start));
                    inSection = true;
                } else if (inSection && p[s] != ';') {
                    const void *eq = std::memchr(p + s, '=', static_cast<std::size_t>(end - s));
                    if (eq && hasName(QByteArrayView(p + s, static_cast<const char *>(eq) - (p + s))))
                        lines.push_back(static_cast<quint32>(start));
                }
            }
            start = end + 1;
        }
    }

    // Where the text of the line at offset begins: after a UTF-8 byte
    // order mark at the start of the file.
    qsizetype contentStart(qsizetype offset) const
    {
        return offset == 0 && bytes.startsWith(kUtf8Bom) ? kUtf8Bom.size() : offset;
    }

    bool hasName(QByteArrayView raw) const
    {
        return isAscii(raw) ? !trimmedView(raw).isEmpty() : !nameText(raw, encoding).isEmpty();
    }

    // ---- Lines ---------------------------------------------------------------------------

    // A line of buf from offset to its end, without the line end (brk, and
    // a CR before an LF).
    static QByteArrayView lineOf(const QByteArray &buf, qsizetype offset, char brk = '\n')
    {
        const void *nl = std::memchr(buf.constData() + offset, brk, static_cast<std::size_t>(buf.size() - offset));
        qsizetype end = nl ? static_cast<const char *>(nl) - buf.constData() : buf.size();
        if (end > offset && buf[end - 1] == '\r')
            --end;
        return QByteArrayView(buf.constData() + offset, end - offset);
    }

    // Where the line after the one at offset begins (the file's size after
    // the last line).
    qsizetype nextLine(qsizetype offset) const
    {
        const void *nl = std::memchr(bytes.constData() + offset, brk, static_cast<std::size_t>(bytes.size() - offset));
        return nl ? static_cast<const char *>(nl) - bytes.constData() + 1 : bytes.size();
    }

    // The line of the file as read (with a byte order mark), and its text.
    QByteArrayView fileLine(std::size_t i) const { return lineOf(bytes, lines[i] & kOffset, brk); }
    QByteArrayView fileText(std::size_t i) const
    {
        const qsizetype offset = lines[i] & kOffset;
        const qsizetype at = contentStart(offset);
        return fileLine(i).sliced(at - offset);
    }
    QByteArrayView addedLine(quint32 offset) const { return lineOf(added, offset & kOffset); }

    // The current line of a key, whole (what is written).
    QByteArrayView keyLine(const Key &key) const
    {
        switch (key.kind) {
        case Key::File:
            return lines[key.line] & kReplaced ? addedLine(replaced.at(static_cast<quint32>(key.line)))
                                               : fileLine(key.line);
        case Key::Added:
            return addedLine(inserted.at(static_cast<quint32>(key.line))[key.pos]);
        case Key::Tail:
            return addedLine(tails[key.line].lines[key.pos]);
        }
        return {};
    }

    quint32 add(QByteArrayView text)
    {
        if (added.size() + text.size() + 1 > kOffset)
            throw IniError(IniError::Step::Write, QString(), EFBIG);
        const quint32 offset = static_cast<quint32>(added.size());
        added.append(text);
        added.append('\n');
        return offset;
    }

    std::pair<std::size_t, std::size_t> blockRange(std::size_t k) const
    {
        return {headers[k], k + 1 < headers.size() ? headers[k + 1] : lines.size()};
    }

    // ---- Lookups -----------------------------------------------------------------------

    // The first live section of that name.
    std::optional<Block> findSection(const Name &name) const
    {
        for (std::size_t k = 0; k < headers.size(); ++k)
            if (!(lines[headers[k]] & kRemoved) && matches(sectionPart(fileText(headers[k])), name, encoding))
                return Block{false, k};
        for (std::size_t t = 0; t < tails.size(); ++t)
            if (!tails[t].removed && matches(sectionPart(addedLine(tails[t].lines[0])), name, encoding))
                return Block{true, t};
        return std::nullopt;
    }

    // The name part of the key line at offset in buf: the bytes before its
    // first '=' (which every key line has), the line's end not looked for.
    static QByteArrayView keyNameAt(const QByteArray &buf, quint32 offset)
    {
        const char *p = buf.constData() + (offset & kOffset);
        const void *eq = std::memchr(p, '=', static_cast<std::size_t>(buf.constData() + buf.size() - p));
        return QByteArrayView(p, static_cast<const char *>(eq) - p);
    }

    // Calls visit(name) with the name part of every live key of the block
    // in file order until it returns true; gives that key.
    template <typename Visit> std::optional<Key> forEachKey(const Block &block, Visit &&visit) const
    {
        if (block.tail) {
            const TailSection &tail = tails[block.index];
            for (std::size_t pos = 1; pos < tail.lines.size(); ++pos)
                if (!(tail.lines[pos] & kRemoved) && visit(keyNameAt(added, tail.lines[pos])))
                    return Key{Key::Tail, block.index, pos};
            return std::nullopt;
        }
        const auto [b, e] = blockRange(block.index);
        auto ins = inserted.lower_bound(static_cast<quint32>(b));
        for (std::size_t i = b; i < e; ++i) {
            // Only a key's name is looked at, and a change keeps the name.
            if (i != b && !(lines[i] & kRemoved) && visit(keyNameAt(bytes, lines[i])))
                return Key{Key::File, i, 0};
            if (ins != inserted.end() && ins->first == i) {
                for (std::size_t pos = 0; pos < ins->second.size(); ++pos)
                    if (!(ins->second[pos] & kRemoved) && visit(keyNameAt(added, ins->second[pos])))
                        return Key{Key::Added, i, pos};
                ++ins;
            }
        }
        return std::nullopt;
    }

    std::optional<Key> findKey(const Block &block, const Name &name) const
    {
        return forEachKey(block, [&](QByteArrayView raw) { return matches(raw, name, encoding); });
    }

    std::optional<Key> findKey(const QString &section, const QString &key) const
    {
        const std::optional<Block> block = findSection(Name(section));
        return block ? findKey(*block, Name(key)) : std::nullopt;
    }

    // ---- Changes -----------------------------------------------------------------------

    void set(const QString &section, const QString &key, const QString &value)
    {
        const std::optional<Block> block = findSection(Name(section));
        const QByteArray newLine = encode(key + QLatin1Char('=') + value, encoding);
        if (!block) {
            // A new section at the end.
            TailSection tail;
            tail.lines.push_back(add(encode(QLatin1Char('[') + section + QLatin1Char(']'), encoding)));
            tail.lines.push_back(add(newLine));
            tails.push_back(std::move(tail));
            return;
        }
        if (const std::optional<Key> found = findKey(*block, Name(key))) {
            // The line keeps everything up to its '=' (spelling, blanks).
            const QByteArrayView line = keyLine(*found);
            QByteArray text = line.first(line.indexOf('=') + 1).toByteArray() + encode(value, encoding);
            const quint32 offset = add(text);
            switch (found->kind) {
            case Key::File:
                replaced[static_cast<quint32>(found->line)] = offset;
                lines[found->line] |= kReplaced;
                break;
            case Key::Added:
                inserted[static_cast<quint32>(found->line)][found->pos] = offset;
                break;
            case Key::Tail:
                tails[found->line].lines[found->pos] = offset;
                break;
            }
            return;
        }
        if (block->tail) {
            tails[block->index].lines.push_back(add(newLine));
            return;
        }
        // A new key after the last live key of the section (or its header).
        const auto [b, e] = blockRange(block->index);
        std::size_t anchor = b;
        for (std::size_t i = e; i-- > b;) {
            const auto ins = inserted.find(static_cast<quint32>(i));
            const bool addedLive = ins != inserted.end() &&
                                   std::any_of(ins->second.begin(), ins->second.end(),
                                               [](quint32 l) { return !(l & kRemoved); });
            if (addedLive || i == b || !(lines[i] & kRemoved)) {
                anchor = i;
                break;
            }
        }
        inserted[static_cast<quint32>(anchor)].push_back(add(newLine));
    }

    // Removes every line of the key in the section that reads look in: a
    // hand-made file may hold a key twice, and the line after a removed one
    // would be read in its place.
    bool remove(const QString &section, const QString &key)
    {
        const std::optional<Block> block = findSection(Name(section));
        if (!block)
            return false;
        const Name name(key);
        bool removed = false;
        while (const std::optional<Key> found = findKey(*block, name)) {
            switch (found->kind) {
            case Key::File:
                lines[found->line] |= kRemoved;
                break;
            case Key::Added:
                inserted[static_cast<quint32>(found->line)][found->pos] |= kRemoved;
                break;
            case Key::Tail:
                tails[found->line].lines[found->pos] |= kRemoved;
                break;
            }
            removed = true;
        }
        return removed;
    }

    bool erase(const QString &section)
    {
        const std::optional<Block> block = findSection(Name(section));
        if (!block)
            return false;
        if (block->tail)
            tails[block->index].removed = true;
        else
            lines[headers[block->index]] |= kRemoved;
        return true;
    }

    // ---- Writing -----------------------------------------------------------------------

    QByteArray serialize() const
    {
        QByteArray out;
        out.reserve(bytes.size() + added.size() + 64);
        // Bytes of the file as they are, line ends included. Only the last
        // line of a file may end without one: it gets the file's, as every
        // line of a file we write ends in one.
        bool unterminated = false;
        const auto emitBytes = [&](qsizetype from, qsizetype to) {
            if (from >= to)
                return;
            if (unterminated)
                out.append(eol);
            out.append(bytes.constData() + from, to - from);
            unterminated = bytes[to - 1] != brk && to > contentStart(0); // a byte order mark is no line
        };
        // A changed or new line, with the file's line end.
        const auto emitLine = [&](QByteArrayView line) {
            if (unterminated)
                out.append(eol);
            out.append(line);
            out.append(eol);
            unterminated = false;
        };
        const auto offsetOf = [&](std::size_t i) -> qsizetype {
            return i < lines.size() ? static_cast<qsizetype>(lines[i] & kOffset) : bytes.size();
        };

        emitBytes(0, offsetOf(0));
        for (std::size_t k = 0; k < headers.size(); ++k) {
            const auto [b, e] = blockRange(k);
            if (lines[b] & kRemoved) {
                // An erased section goes with all its lines; a byte order
                // mark before it stays.
                if (offsetOf(b) == 0 && contentStart(0) > 0)
                    out.append(kUtf8Bom);
                continue;
            }
            auto ins = inserted.lower_bound(static_cast<quint32>(b));
            for (std::size_t i = b; i < e; ++i) {
                const qsizetype start = offsetOf(i);
                const qsizetype next = nextLine(start);
                // A removed line goes, also one changed before.
                if (!(lines[i] & kRemoved)) {
                    if (lines[i] & kReplaced)
                        emitLine(addedLine(replaced.at(static_cast<quint32>(i))));
                    else
                        emitBytes(start, next);
                }
                if (ins != inserted.end() && ins->first == i) {
                    for (const quint32 line : ins->second)
                        if (!(line & kRemoved))
                            emitLine(addedLine(line));
                    ++ins;
                }
                // The unmarked lines after it.
                emitBytes(next, offsetOf(i + 1));
            }
        }
        bool first = true;
        for (const TailSection &tail : tails) {
            if (tail.removed)
                continue;
            // A blank line before a new section, unless the last line is
            // blank or there is none.
            if (!first || !lastLineBlank(out, unterminated))
                emitLine({});
            first = false;
            for (const quint32 line : tail.lines)
                if (!(line & kRemoved))
                    emitLine(addedLine(line));
        }
        if (unterminated)
            out.append(eol);
        return out;
    }

    // True when the last line of out is blank, or out holds no line.
    bool lastLineBlank(const QByteArray &out, bool unterminated) const
    {
        qsizetype end = out.size();
        if (!unterminated && end > 0 && out[end - 1] == brk) {
            --end; // its line end
            if (brk == '\n' && end > 0 && out[end - 1] == '\r')
                --end;
        }
        qsizetype begin = end;
        while (begin > 0 && out[begin - 1] != brk)
            --begin;
        QByteArrayView last(out.constData() + begin, end - begin);
        if (begin == 0 && last.startsWith(kUtf8Bom))
            last = last.sliced(kUtf8Bom.size());
        return trimmedView(last).isEmpty();
    }
};

IniFile::IniFile(QString path, Encoding encoding) : path_(std::move(path)), encoding_(encoding) {}

QByteArray IniFile::LineEndOf(QByteArrayView text)
{
    const qsizetype lf = text.indexOf('\n');
    if (lf >= 0)
        return lf > 0 && text[lf - 1] == '\r' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    return text.contains('\r') ? QByteArrayLiteral("\r") : QByteArrayLiteral("\r\n");
}

IniFile::IniFile(InMemory text, Encoding encoding)
    : encoding_(encoding), inMemory_(true), memoryBytes_(std::move(text.bytes))
{
}

QByteArray IniFile::Bytes() const
{
    std::lock_guard lock(mutex_);
    if (inMemory_)
        return batchDepth_ > 0 ? current().serialize() : memoryBytes_;
    const Document &doc = current();
    return batchDepth_ > 0 ? doc.serialize() : doc.bytes;
}

IniFile::~IniFile() = default;

const IniFile::Document &IniFile::current() const
{
    // Inside a batch the copy is the file.
    if (copy_ && batchDepth_ > 0)
        return *copy_;
    if (inMemory_) {
        if (!copy_) {
            auto doc = std::make_unique<Document>();
            doc->declared = encoding_;
            doc->checked = true;
            if (memoryBytes_.size() > MaxFileSize) {
                doc->readable = false;
                doc->readError = EFBIG;
            } else {
                doc->bytes = memoryBytes_;
                doc->parse();
            }
            copy_ = std::move(doc);
        }
        return *copy_;
    }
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
    doc->declared = encoding_;
    doc->readable = snap.state != Snapshot::Unreadable;
    doc->readError = snap.error;
    doc->checked = snap.state != Snapshot::Unreadable;
    doc->stamp = snap.stamp;
    doc->racy = snap.racy;
    if (snap.state == Snapshot::Regular) {
        doc->bytes = std::move(snap.bytes);
        doc->parse();
    }
    copy_ = std::move(doc);
    return *copy_;
}

IniFile::Document &IniFile::forChange()
{
    Document &doc = const_cast<Document &>(current());
    if (!doc.readable)
        throw IniError(IniError::Step::Read, path_, doc.readError);
    return doc;
}

QString IniFile::lockForChange(FileLock &lock) const
{
    // The file the path names: every program that writes it, through
    // whatever link, locks the same file.
    int linkError = 0;
    const QString file = QFile::decodeName(ResolveFileLinks(QFile::encodeName(path_), linkError));
    if (file.isEmpty())
        return file; // the write fails with the reason
    if (!lock.lockFile(file, kLockWaitMs) && errno == EWOULDBLOCK)
        throw IniError(IniError::Step::Write, path_, kFileLockedByOther);
    // A file that cannot be opened or made: reading or writing it fails on
    // its own.
    return file;
}

void IniFile::store()
{
    try {
        QByteArray data = copy_->serialize();
        if (data.size() > MaxFileSize)
            throw IniError(IniError::Step::Write, path_, EFBIG);
        if (inMemory_) {
            memoryBytes_ = data;
            copy_->bytes = std::move(data);
            copy_->parse();
            return;
        }
        AtomicFileWriter out(path_, AtomicFileWriter::LockedFolder::WriteInPlace);
        if (!out.Open() || !out.Write(data) || !out.Commit())
            throw IniError(IniError::Step::Write, path_, out.Error());
        copy_->stamp = stampOf(out.Written());
        copy_->racy = mayChangeUnseen(copy_->stamp, fileClockNow());
        copy_->checked = true;
        copy_->bytes = std::move(data);
        copy_->parse();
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
    FileLock fileLock;
    QString lockedFile;
    if (batchDepth_ == 0) {
        if (!inMemory_)
            lockedFile = lockForChange(fileLock);
        current(); // the file as it is now
        batchChanged_ = false;
        batchBroken_ = false;
    }
    // A file made only to be locked goes again unless something was
    // written into it.
    const auto release = [&] {
        if (fileLock.isLocked())
            fileLock.unlockAndRemoveCreated(lockedFile);
    };
    ++batchDepth_;
    try {
        edits();
    } catch (...) {
        // Changes made before the throw are not written.
        batchBroken_ = true;
        if (--batchDepth_ == 0) {
            copy_.reset();
            release();
        }
        throw;
    }
    if (--batchDepth_ > 0)
        return;
    if (batchBroken_) {
        // A nested batch failed and its caller went on: its changes may be
        // half made.
        copy_.reset();
        release();
        throw IniError(QStringLiteral("Changes to %1 were abandoned; it is left unchanged").arg(path_));
    }
    if (batchChanged_) {
        try {
            store();
        } catch (...) {
            release();
            throw;
        }
    }
    release();
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    std::lock_guard lock(mutex_);
    const Document &doc = current();
    const std::optional<Document::Key> found = doc.findKey(section, key);
    const QString text = found ? valueOf(doc.keyLine(*found), doc.encoding) : defaultValue;
    return text.size() > MaxTextLength ? text.left(MaxTextLength) : text;
}

QByteArray IniFile::ReadRaw(const QString &section, const QString &key) const
{
    std::lock_guard lock(mutex_);
    const Document &doc = current();
    const std::optional<Document::Key> found = doc.findKey(section, key);
    return found ? rawValueOf(doc.keyLine(*found)) : QByteArray();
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
    return current().findSection(Name(section)).has_value();
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    std::lock_guard lock(mutex_);
    return current().findKey(section, key).has_value();
}

QStringList IniFile::ReadSection(const QString &section) const
{
    std::lock_guard lock(mutex_);
    QStringList keys;
    const Document &doc = current();
    if (const std::optional<Document::Block> block = doc.findSection(Name(section)))
        doc.forEachKey(*block, [&](QByteArrayView raw) {
            keys << nameText(raw, doc.encoding);
            return false;
        });
    return keys;
}

QStringList IniFile::ReadSections() const
{
    std::lock_guard lock(mutex_);
    QStringList sections;
    const Document &doc = current();
    for (std::size_t k = 0; k < doc.headers.size(); ++k)
        if (!(doc.lines[doc.headers[k]] & kRemoved))
            sections << nameText(sectionPart(doc.fileText(doc.headers[k])), doc.encoding);
    for (const Document::TailSection &tail : doc.tails)
        if (!tail.removed)
            sections << nameText(sectionPart(doc.addedLine(tail.lines[0])), doc.encoding);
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
