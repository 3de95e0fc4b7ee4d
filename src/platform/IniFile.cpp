#include "platform/IniFile.h"

#include "platform/TextCodec.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

IniError::IniError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file as read: its raw lines without line ends, byte for byte, so that
// lines nobody touches are written back unchanged.
struct RawFile {
    std::vector<QByteArray> lines;
    bool readable = true; // false: the file exists but could not be read
};

RawFile readRaw(const QString &path)
{
    RawFile file;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file (or a path through something that is not a folder)
        // reads as an empty file; anything else is an unreadable file.
        if (errno != ENOENT && errno != ENOTDIR)
            file.readable = false;
        return file;
    }
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            file.readable = false;
            ::close(fd);
            return file;
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<qsizetype>(n));
    }
    ::close(fd);

    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        QByteArray line = data.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        file.lines.push_back(line);
        start = end + 1;
    }
    return file;
}

void throwWriteError(const QString &path, const char *step, int error)
{
    throw IniError(QStringLiteral("Cannot write %1 (%2): %3").arg(path, QString::fromLatin1(step), errnoText(error)));
}

// Replaces the file with data: a new file beside it, written, flushed to
// disk and renamed over the old one, then the folder flushed too.
void writeAtomically(const QString &path, const QByteArray &data)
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
}

struct Parsed {
    enum Kind { Other, Section, Key } kind = Other;
    QString name;
    QString value; // keys only: trimmed, quotes removed
    qsizetype equalsAt = -1; // keys only: byte offset of '=' in the raw line
};

QString decode(const QByteArray &raw, IniFile::Encoding encoding)
{
    return encoding == IniFile::Encoding::Utf8 ? QString::fromUtf8(raw) : fromCp1251(raw);
}

QByteArray encode(const QString &text, IniFile::Encoding encoding)
{
    return encoding == IniFile::Encoding::Utf8 ? text.toUtf8() : toCp1251(text);
}

Parsed parseLine(QByteArray raw, IniFile::Encoding encoding, bool first)
{
    Parsed result;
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
        result.kind = Parsed::Section;
        result.name = decode(trimmed.mid(1, close - 1), encoding).trimmed();
        return result;
    }
    // '=' is one byte in UTF-8 and in Windows-1251 and never part of a
    // longer sequence, so the split can be made on the bytes.
    const qsizetype equals = raw.indexOf('=');
    if (equals < 0)
        return result;
    const QString key = decode(raw.left(equals), encoding).trimmed();
    if (key.isEmpty())
        return result;
    QString value = decode(raw.mid(equals + 1), encoding).trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    result.kind = Parsed::Key;
    result.name = key;
    result.value = value;
    result.equalsAt = equals + skipped;
    return result;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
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

struct IniFile::Lines {
    std::vector<QByteArray> raw;
    bool readable = true;
    Encoding encoding = Encoding::Utf8;

    Parsed parse(size_t i) const { return parseLine(raw[i], encoding, i == 0); }

    // Index of the first header of the section and the end of its lines.
    std::optional<std::pair<size_t, size_t>> findSection(const QString &section) const
    {
        for (size_t i = 0; i < raw.size(); ++i) {
            const Parsed p = parse(i);
            if (p.kind != Parsed::Section || !sameName(p.name, section))
                continue;
            size_t end = i + 1;
            while (end < raw.size() && parse(end).kind != Parsed::Section)
                ++end;
            return std::make_pair(i, end);
        }
        return std::nullopt;
    }

    std::optional<std::pair<size_t, Parsed>> findKey(const QString &section, const QString &key) const
    {
        const auto range = findSection(section);
        if (!range)
            return std::nullopt;
        for (size_t i = range->first + 1; i < range->second; ++i) {
            Parsed p = parse(i);
            if (p.kind == Parsed::Key && sameName(p.name, key))
                return std::make_pair(i, std::move(p));
        }
        return std::nullopt;
    }

    void set(const QString &section, const QString &key, const QString &value)
    {
        const auto range = findSection(section);
        if (!range) {
            if (!raw.empty() && !raw.back().trimmed().isEmpty())
                raw.emplace_back();
            raw.push_back(encode(QLatin1Char('[') + section + QLatin1Char(']'), encoding));
            raw.push_back(encode(key + QLatin1Char('=') + value, encoding));
            return;
        }
        size_t insertAt = range->first + 1;
        for (size_t i = range->first + 1; i < range->second; ++i) {
            const Parsed p = parse(i);
            if (p.kind != Parsed::Key)
                continue;
            if (sameName(p.name, key)) {
                raw[i] = raw[i].left(p.equalsAt + 1) + encode(value, encoding);
                return;
            }
            insertAt = i + 1;
        }
        raw.insert(raw.begin() + static_cast<std::ptrdiff_t>(insertAt), encode(key + QLatin1Char('=') + value, encoding));
    }
};

IniFile::IniFile(QString path, Encoding encoding) : path_(std::move(path)), encoding_(encoding) {}

IniFile::Lines IniFile::load() const
{
    RawFile file = readRaw(path_);
    Lines lines;
    lines.raw = std::move(file.lines);
    lines.readable = file.readable;
    lines.encoding = encoding_;
    return lines;
}

IniFile::Lines IniFile::loadForWrite() const
{
    Lines lines = load();
    if (!lines.readable)
        throw IniError(QStringLiteral("Cannot read %1; it is left unchanged").arg(path_));
    return lines;
}

void IniFile::store(const Lines &lines) const
{
    QByteArray data;
    for (const QByteArray &line : lines.raw) {
        data += line;
        data += "\r\n";
    }
    writeAtomically(path_, data);
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    std::lock_guard lock(mutex_);
    const auto found = load().findKey(section, key);
    const QString &text = found ? found->second.value : defaultValue;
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
    std::lock_guard lock(mutex_);
    Lines lines = loadForWrite();
    for (const auto &[key, value] : keysAndValues)
        lines.set(section, key, value);
    store(lines);
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    std::lock_guard lock(mutex_);
    Lines lines = loadForWrite();
    const auto found = lines.findKey(section, key);
    if (!found)
        return;
    lines.raw.erase(lines.raw.begin() + static_cast<std::ptrdiff_t>(found->first));
    store(lines);
}

void IniFile::EraseSection(const QString &section)
{
    std::lock_guard lock(mutex_);
    Lines lines = loadForWrite();
    const auto range = lines.findSection(section);
    if (!range)
        return;
    lines.raw.erase(lines.raw.begin() + static_cast<std::ptrdiff_t>(range->first),
                    lines.raw.begin() + static_cast<std::ptrdiff_t>(range->second));
    store(lines);
}

bool IniFile::SectionExists(const QString &section) const
{
    std::lock_guard lock(mutex_);
    return load().findSection(section).has_value();
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    std::lock_guard lock(mutex_);
    return load().findKey(section, key).has_value();
}

QStringList IniFile::ReadSection(const QString &section) const
{
    std::lock_guard lock(mutex_);
    const Lines lines = load();
    QStringList keys;
    const auto range = lines.findSection(section);
    if (!range)
        return keys;
    for (size_t i = range->first + 1; i < range->second; ++i) {
        const Parsed p = lines.parse(i);
        if (p.kind == Parsed::Key)
            keys << p.name;
    }
    return keys;
}

QStringList IniFile::ReadSections() const
{
    std::lock_guard lock(mutex_);
    const Lines lines = load();
    QStringList sections;
    for (size_t i = 0; i < lines.raw.size(); ++i) {
        const Parsed p = lines.parse(i);
        if (p.kind == Parsed::Section)
            sections << p.name;
    }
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
