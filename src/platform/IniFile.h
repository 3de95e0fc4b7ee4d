#pragma once
// One INI file on disk, read and written key by key: the settings file, the
// comment file and the material and object table files all go through it.
//
// - Section and key names match without regard to case. Lines that are not
//   touched keep their place and their bytes; a changed key keeps its line
//   and the spelling of its name; a new key goes after the last key of its
//   section, a new section at the end of the file (after a blank line).
//   Lines end as they end in the file (CR LF, LF, or CR alone); changed and
//   new lines take the file's line end, CR LF in a new file (LineEndOf
//   tells it, for callers that add lines of their own).
// - A value is the text after the first '=', blanks around it trimmed and
//   one pair of enclosing quotes (" or ') removed (ReadRaw: the same bytes,
//   undecoded). A missing file, section or key gives the default of the
//   read. Text reads give at most 2047 characters. Integer reads accept
//   decimal text and hexadecimal text after "0x" or "$" (an optional sign
//   before either); any other text gives the default. Booleans are integer
//   reads (not 0 is true), written "1" or "0".
// - The cost is bounded by the file's size: the file's bytes are kept as
//   they were read, and besides them only a 4-byte mark per key line inside
//   a section and 8 bytes per section header (blank lines, remarks and
//   every other line cost nothing: they are written back from the kept
//   bytes). A lookup looks at the names of its section's keys in turn. A
//   file above MaxFileSize (16 MiB) is not read at all: it counts as
//   unreadable (reads give the defaults, writes throw), so it is never
//   replaced by a file of defaults. A write that would make the file
//   larger than that throws.
// - The parsed file is kept. Every read outside a batch first compares the
//   file on disk with the copy (device, inode, size, modification time and
//   change time to the nanosecond): a file that another program changed or
//   replaced is read and parsed again, an unchanged one is not. A copy
//   taken in the same clock tick as the file's last change is confirmed by
//   reading the bytes again, so that a change within that tick is not
//   missed either.
// - Every write outside a batch rewrites the file at once through
//   platform::AtomicFileWriter: a temporary file beside it, flushed to disk
//   and renamed over it. A symbolic link is written through (its target is
//   replaced, the link stays), a file with other names (hard links) is
//   written in place, a read-only file is refused, and a file whose folder
//   does not let us make a new file there, but which itself may be written,
//   is written in place. A write that fails throws IniError, leaves the old
//   file as it was and makes the object forget its copy. A file that exists
//   but cannot be read is never replaced by a write (the write throws).
// - Read, change and write hold an advisory lock on the file
//   (platform::FileLock::lockFile, taken again on the new file when a
//   writer replaced it meanwhile), so that two programs (two instances)
//   writing the same file never lose each other's changes: each change is
//   made to the file as the other left it. A missing file is made empty to
//   be locked, and removed again when nothing was written. The wait for the
//   lock is bounded (kFileLockedByOther).
// - Update(edits) writes several changes as one: the writes made inside
//   edits change the copy only, and the file is written once, atomically,
//   when edits returns (not at all when nothing changed). Reads inside
//   edits see the changes made so far. When edits throws, or the write
//   fails, nothing is written and the copy is forgotten. Nested calls join
//   the outer one.
// - Only a regular file is read: a named pipe, a device or a folder at the
//   path is never opened for reading (reads give the defaults, writes
//   throw), so a read never waits.
// - The text encoding of the file is chosen when the object is made: UTF-8
//   for the program's own settings, Windows-1251 for files that Windows-era
//   tools exchange with us. A file that starts with a UTF-8 byte order mark
//   (one an editor saved) is UTF-8 whatever was chosen: read as UTF-8, and
//   written back as it came, in UTF-8 after its mark.
// - InMemory: an INI text held in memory, no file at all (a table file
//   read or put together before it is written whole). Reads and writes
//   work on the bytes; Bytes() gives them as a file of them would hold
//   them; nothing touches the disk and nothing is locked.
// - One object may be used from several threads: every call holds one
//   internal (recursive) mutex for its whole read or read-modify-write, and
//   Update holds it for the whole batch.
// - IniError's text is the message to show, in the user's language
//   (platform::LangIndex when it was thrown): the file and the reason.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace platform {

class FileLock;

// A write that did not reach the disk, or a name or value that cannot be
// stored in an INI line (line breaks, '=' in a key, ']' in a section).
// what() is the message in the user's language when it was thrown; Text()
// gives it in either language.
class IniError : public std::runtime_error {
public:
    // A message of its own (English: names that cannot be stored).
    explicit IniError(const QString &message);
    enum class Step { Read, Write };
    // The file could not be read (it is left unchanged) or written.
    IniError(Step step, const QString &path, int error);

    // The errno value (or platform code, FileErrors.h) of the cause; 0 for
    // a name or value that cannot be stored.
    int Error() const { return error_; }
    // The message in a language (0 Russian, 1 English): the file and the
    // reason.
    QString Text(int lang) const;

private:
    QString message_;
    Step step_ = Step::Write;
    QString path_;
    int error_ = 0;
};

class IniFile {
public:
    enum class Encoding { Utf8, Windows1251 };

    // Longest text a read returns, in UTF-16 code units.
    static constexpr int MaxTextLength = 2047;
    // Largest file read or written, in bytes.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    explicit IniFile(QString path, Encoding encoding = Encoding::Utf8);

    // The line end that changed and new lines of a text get: the text's
    // first line end (CR LF or LF; CR alone when the text has no LF at
    // all), CR LF for a text without one.
    static QByteArray LineEndOf(QByteArrayView text);
    // The text of an INI file, in memory.
    struct InMemory {
        QByteArray bytes;
    };
    IniFile(InMemory text, Encoding encoding);
    ~IniFile();

    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    // Empty for an INI text in memory.
    const QString &FileName() const { return path_; }
    Encoding TextEncoding() const { return encoding_; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // The value's bytes as the text holds them, not decoded: after the
    // first '=', blanks (space, tab, CR, LF, VT, FF) trimmed at both ends
    // and one pair of enclosing quotes removed; no length limit. Empty for
    // a missing key. For a text whose encoding is still to be found from
    // what its values hold (a table file's names).
    QByteArray ReadRaw(const QString &section, const QString &key) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    // Several changes written as one: the Write*/DeleteKey/EraseSection calls
    // made on this object inside edits change the parsed copy only; when
    // edits returns the file is written once, atomically. Throws IniError
    // when that write fails (the file on disk is then as before and the
    // object forgets its copy). Nested calls join the outer one.
    void Update(const std::function<void()> &edits);

    // Several keys of one section in one rewrite of the file (a table row).
    void WriteSection(const QString &section, const QList<std::pair<QString, QString>> &keysAndValues);

    // Removes the key's line, and every other line of that key in the
    // section (a file made by hand may hold a key twice), so that reads
    // give the default afterwards; nothing happens (and nothing is written)
    // when the key is not there.
    void DeleteKey(const QString &section, const QString &key);
    // Removes the section's header and all its lines; nothing happens when
    // the section is not there.
    void EraseSection(const QString &section);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // Key names of a section, in file order, as they are spelt in the file.
    QStringList ReadSection(const QString &section) const;
    // Section names in file order, as they are spelt in the file.
    QStringList ReadSections() const;

    // The bytes of the text as they stand (inside a batch: with the
    // changes made so far): what a write stores, or what was read.
    QByteArray Bytes() const;

private:
    struct Document;

    // The copy, checked against the disk (outside a batch) and read again
    // when the file changed. Never null while the mutex is held.
    const Document &current() const;
    // The copy for a change: throws IniError when the file exists but
    // cannot be read.
    Document &forChange();
    // Applies change (true: the copy changed) and writes the file unless a
    // batch is open.
    template <typename Change> void edit(Change &&change);
    void store();
    // The advisory lock of a change on the file the path names (throws
    // IniError when another holder keeps it past the wait); the file, links
    // followed.
    QString lockForChange(FileLock &lock) const;

    QString path_;
    Encoding encoding_;
    bool inMemory_ = false;
    QByteArray memoryBytes_; // in memory: the text as last stored
    mutable std::recursive_mutex mutex_;
    mutable std::unique_ptr<Document> copy_;
    int batchDepth_ = 0;
    bool batchChanged_ = false;
    bool batchBroken_ = false;
};

// Parses an integer the way the integer reads do; false when the text is
// not a number.
bool ParseIniInteger(const QString &text, int &value);

} // namespace platform
