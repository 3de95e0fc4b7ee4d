#pragma once
// One INI file on disk, read and written key by key: the settings file, the
// comment file and the material and object table files all go through it.
//
// - Section and key names match without regard to case. Lines that are not
//   touched keep their place and their bytes; a changed key keeps its line
//   and the spelling of its name; a new key goes after the last key of its
//   section, a new section at the end of the file. Lines end in CR LF.
// - A value is the text after the first '=', blanks around it trimmed and
//   one pair of enclosing quotes (" or ') removed. A missing file, section or
//   key gives the default of the read. Text reads give at most 2047
//   characters. Integer reads accept decimal text and hexadecimal text after
//   "0x" or "$" (an optional sign before either); any other text gives the
//   default. Booleans are integer reads (not 0 is true), written "1" or "0".
// - Nothing is cached: every read reads the file, every write rewrites it at
//   once through a temporary file beside it that is flushed to disk and
//   renamed over the old one. A write that fails throws IniError and leaves
//   the old file as it was. A file that exists but cannot be read is never
//   replaced by a write (the write throws).
// - The text encoding of the file is chosen when the object is made: UTF-8
//   for the program's own settings, Windows-1251 for files that Windows-era
//   tools exchange with us.
// - One object may be used from several threads: every call holds an
//   internal mutex for its whole read or read-modify-write.

#include <QString>
#include <QStringList>

#include <mutex>
#include <stdexcept>
#include <utility>

namespace platform {

// A write that did not reach the disk, or a name or value that cannot be
// stored in an INI line (line breaks, '=' in a key, ']' in a section).
class IniError : public std::runtime_error {
public:
    explicit IniError(const QString &message);
};

class IniFile {
public:
    enum class Encoding { Utf8, Windows1251 };

    // Longest text a read returns, in UTF-16 code units.
    static constexpr int MaxTextLength = 2047;

    explicit IniFile(QString path, Encoding encoding = Encoding::Utf8);

    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &FileName() const { return path_; }
    Encoding TextEncoding() const { return encoding_; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    // Several keys of one section in one rewrite of the file (a table row).
    void WriteSection(const QString &section, const QList<std::pair<QString, QString>> &keysAndValues);

    // Removes the key's line; nothing happens (and nothing is written) when
    // the key is not there.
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

private:
    struct Lines;

    Lines load() const;
    Lines loadForWrite() const;
    void store(const Lines &lines) const;

    QString path_;
    Encoding encoding_;
    mutable std::mutex mutex_;
};

// Parses an integer the way the integer reads do; false when the text is
// not a number.
bool ParseIniInteger(const QString &text, int &value);

} // namespace platform
