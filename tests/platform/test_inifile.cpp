/*
 * Exercises platform::IniFile, which reads and writes sectioned key=value files, through files in
 * a temporary folder. The reading tests cover case-insensitive names, defaults, integer parsing,
 * raw bytes and encodings. The writing tests check that untouched lines keep their bytes and line
 * ends, that batches run through Update are written once, and that a failure throws IniError and
 * leaves the file as it was. The IniFileTest fixture gives each test its own folder, with Put and
 * Get helpers. Later tests use threads, child processes, a shell and a helper program to check
 * what other readers and writers see.
 */
#include <gtest/gtest.h>

#include "common/ChildProcess.h"
#include "common/PermissionBits.h"
#include "common/PipeGuard.h"
#include "platform/FileErrors.h"
#include "platform/IniFile.h"
#include "platform/Language.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <climits>
#include <functional>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::IniError;
using platform::IniFile;

namespace {

// One row for CheckWrites. An empty before means the row starts with no file. change runs on a
// fresh IniFile for the path, and after is the whole expected file content.
struct WriteCase {
    const char *what;
    QByteArray before;
    std::function<void(IniFile &)> change;
    QByteArray after;
};

class IniFileTest : public ::testing::Test {
protected:
    // Each case on a file of its own (none when before is empty): the
    // bytes after the change.
    template <std::size_t N> void CheckWrites(const WriteCase (&cases)[N])
    {
        // The file is removed first so that no row sees the file left by the row before it. Each
        // row gets a new object, so no cached copy carries over either.
        for (const WriteCase &c : cases) {
            SCOPED_TRACE(c.what);
            QFile::remove(Path());
            if (!c.before.isEmpty())
                Put(c.before);
            IniFile ini(Path());
            c.change(ini);
            EXPECT_EQ(Get(), c.after);
        }
    }

    // Every helper defaults to the same file name, so a test that passes no name works on one
    // shared file in its folder.
    QString Path(const QString &name = QStringLiteral("VELOR41TFT.ini")) const { return dir.filePath(name); }

    // Truncate makes a shorter content fully replace a longer one left by an earlier Put.
    void Put(const QByteArray &bytes, const QString &name = QStringLiteral("VELOR41TFT.ini")) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // "<missing>" stands for a file that cannot be opened, so a test can compare against it to
    // show that a failed write made no file.
    QByteArray Get(const QString &name = QStringLiteral("VELOR41TFT.ini")) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Each test gets its own fresh folder, which QTemporaryDir removes when the fixture is
    // destroyed.
    QTemporaryDir dir;
};

struct ReadCase {
    const char *what;
    // Only an empty file field means no file. An empty value is tested through "K=" instead.
    QByteArray file; // empty: no file at all
    const char *section;
    const char *key;
    const char *expected;
};

// Each row starts from its own file and passes "def" as the default, so "def" in expected marks a
// key that was not found.
TEST_F(IniFileTest, ReadsTextAsWritten)
{
    // Blanks are trimmed before quotes are removed, so text inside a pair of quotes keeps its
    // blanks. A pair counts only when the quotes match, as "\"x'" stays as it is. Among equal keys
    // the first one wins, even when the spelling differs.
    const ReadCase cases[] = {
        {"names match without regard to case", "[Config]\r\nLangId=Eng\r\n", "CONFIG", "langid", "Eng"},
        {"missing file gives the default", "", "Config", "LangId", "def"},
        {"missing section gives the default", "[Other]\r\nLangId=Eng\r\n", "Config", "LangId", "def"},
        {"missing key gives the default", "[Config]\r\nUses=1\r\n", "Config", "LangId", "def"},
        {"a key of the next section is not ours", "[Config]\r\n[Next]\r\nLangId=Eng\r\n", "Config", "LangId", "def"},
        {"blanks around names and value are trimmed", "[ Config ]\r\n  LangId =  Eng Rus  \r\n", "Config", "LangId",
         "Eng Rus"},
        {"one pair of double quotes is removed", "[C]\r\nK=\"  quoted  \"\r\n", "C", "K", "  quoted  "},
        {"one pair of single quotes is removed", "[C]\r\nK='x'\r\n", "C", "K", "x"},
        {"unpaired quotes stay", "[C]\r\nK=\"x'\r\n", "C", "K", "\"x'"},
        {"the value starts after the first =", "[C]\r\nK=a=b\r\n", "C", "K", "a=b"},
        {"an empty value is a value", "[C]\r\nK=\r\n", "C", "K", ""},
        {"line feeds alone end lines too", "[C]\nK=v\nL=w\n", "C", "L", "w"},
        {"a line beginning with ; is a remark", "[C]\r\n;K=1\r\n", "C", "K", "def"},
        {"the first of two equal keys counts", "[C]\r\nK=1\r\nk=2\r\n", "C", "K", "1"},
        {"a byte-order mark before the first section", "\xEF\xBB\xBF[C]\r\nK=1\r\n", "C", "K", "1"},
        {"keys and values in UTF-8", "[Комментарий]\r\nКлюч=Бетон\r\n", "комментарий", "КЛЮЧ", "Бетон"},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Path());
        if (!c.file.isEmpty())
            Put(c.file);
        const IniFile ini(Path());
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("def")),
                  QString::fromUtf8(c.expected));
    }
}

// Integers are decimal with an optional sign, or hexadecimal after 0x, 0X or $, and must fit 32
// bits. "$FFFFFFFF" gives -1, so hex is taken as a bit pattern. "2147483648" and "0x100000000" do
// not fit and give the default, as does any trailing junk. Outer blanks are trimmed as for text.
TEST_F(IniFileTest, ReadsIntegersAsTheWindowsEraProgramDid)
{
    const struct {
        const char *text;
        int expected; // with the default 77
    } cases[] = {
        {"42", 42},          {"-7", -7},          {"+5", 5},
        {"0x1F", 31},        {"0X1f", 31},        {"$FF", 255},
        {"$FFFFFFFF", -1},   {"-$10", -16},       {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},                 {"2147483648", 77},
        {"0x100000000", 77}, {"12abc", 77},       {"1.5", 77},
        {"Y", 77},           {"", 77},            {"0x", 77},
        {"$", 77},           {"-", 77},           {" 12 ", 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Each row overwrites the same file and reads it through a new object.
        Put(QByteArray("[C]\r\nK=") + c.text + "\r\n");
        EXPECT_EQ(IniFile(Path()).ReadInteger(QStringLiteral("C"), QStringLiteral("K"), 77), c.expected);
    }
}

// ReadBool goes through the integer rules: any nonzero number is true, 0 is false, and text that
// is not a number gives the default passed in. WriteBool writes 1 or 0 in the key's existing line.
TEST_F(IniFileTest, BooleansAreIntegers)
{
    Put("[C]\r\nOne=1\r\nZero=0\r\nTwo=2\r\nText=Y\r\n");
    const IniFile ini(Path());
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("C"), QStringLiteral("One"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("C"), QStringLiteral("Zero"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("C"), QStringLiteral("Two"), false));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("C"), QStringLiteral("Text"), true));   // not a number: default
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("C"), QStringLiteral("Text"), false)); // not a number: default
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("C"), QStringLiteral("Missing"), true));

    IniFile writer(Path());
    writer.WriteBool(QStringLiteral("C"), QStringLiteral("One"), false);
    writer.WriteBool(QStringLiteral("C"), QStringLiteral("Zero"), true);
    EXPECT_EQ(Get(), "[C]\r\nOne=0\r\nZero=1\r\nTwo=2\r\nText=Y\r\n");
}

// A 3000-character value is cut to its first 2047 characters; the file itself is left as it is.
TEST_F(IniFileTest, TextReadsStopAt2047Characters)
{
    const QByteArray longValue(3000, 'a');
    Put("[C]\r\nK=" + longValue + "\r\n");
    EXPECT_EQ(IniFile(Path()).ReadString(QStringLiteral("C"), QStringLiteral("K"), QString()).size(), 2047);
}


TEST_F(IniFileTest, WritesKeepEveryOtherLineInPlace)
{
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    // A changed line keeps the key's spelling and the blanks before '=', but not those after it: "
    // x = 1" becomes "  x =5". A ';' counts as a remark only at the start of a line. A new key
    // goes after the section's last key and before any blank line or remark that follows it. A new
    // section gets a blank line before it.
    const WriteCase cases[] = {
        {"a changed key keeps its line and spelling", "[Config]\r\nUses=1\r\nLangId=Eng\r\n",
         [](IniFile &i) { i.WriteInteger(QStringLiteral("CONFIG"), QStringLiteral("uses"), 2); },
         "[Config]\r\nUses=2\r\nLangId=Eng\r\n"},
        {"remarks, blank lines and odd spacing stay", "; kept\r\n[A]\r\n  x = 1\r\n\r\ny=2 ; not a remark\r\n",
         [&](IniFile &i) { i.WriteString(a, QStringLiteral("X"), QStringLiteral("5")); },
         "; kept\r\n[A]\r\n  x =5\r\n\r\ny=2 ; not a remark\r\n"},
        {"a new key follows the last key of its section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n",
         [&](IniFile &i) { i.WriteString(a, QStringLiteral("z"), QStringLiteral("3")); },
         "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"a new key in a section without keys follows its header", "[A]\r\n; note\r\n[B]\r\n",
         [&](IniFile &i) { i.WriteString(a, QStringLiteral("x"), QStringLiteral("1")); },
         "[A]\r\nx=1\r\n; note\r\n[B]\r\n"},
        {"a new section goes to the end", "[A]\r\nx=1\r\n",
         [&](IniFile &i) { i.WriteString(b, QStringLiteral("y"), QStringLiteral("2")); },
         "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        {"a missing file is made", "",
         [&](IniFile &i) { i.WriteInteger(a, QStringLiteral("x"), -5); }, "[A]\r\nx=-5\r\n"},
        {"line feeds stay line feeds", "[A]\nx=1\ny=2",
         [&](IniFile &i) { i.WriteString(a, QStringLiteral("y"), QStringLiteral("3")); }, "[A]\nx=1\ny=3\n"},
        {"several keys of a section in one write", "[A]\r\nx=1\r\n",
         [&](IniFile &i) { i.WriteSection(b, {{QStringLiteral("p"), QStringLiteral("1")}, {QStringLiteral("q"), QStringLiteral("2")}}); },
         "[A]\r\nx=1\r\n\r\n[B]\r\np=1\r\nq=2\r\n"},
        {"a key is deleted with its line", "[A]\r\nx=1\r\ny=2\r\n",
         [&](IniFile &i) { i.DeleteKey(QStringLiteral("a"), QStringLiteral("X")); }, "[A]\r\ny=2\r\n"},
        {"deleting a missing key changes nothing", "[A]\nx=1\n",
         [&](IniFile &i) { i.DeleteKey(a, QStringLiteral("nope")); }, "[A]\nx=1\n"},
        {"a section is erased with all its lines", "[A]\r\nx=1\r\n;r\r\n[B]\r\ny=2\r\n",
         [&](IniFile &i) { i.EraseSection(QStringLiteral("a")); }, "[B]\r\ny=2\r\n"},
        {"a key that stands twice goes with both its lines", "[A]\r\nx=1\r\ny=2\r\nX=3\r\n",
         [&](IniFile &i) {
             // Deleting x removes both the x and the X lines, and afterwards neither reading nor
             // ValueExists finds any of them.
             i.DeleteKey(a, QStringLiteral("x"));
             EXPECT_FALSE(i.ValueExists(a, QStringLiteral("x")));
             EXPECT_EQ(i.ReadString(a, QStringLiteral("x"), QStringLiteral("none")), QStringLiteral("none"));
         },
         "[A]\r\ny=2\r\n"},
        {"a doubled key changed and deleted in one batch", "[A]\nx=1\nx=2\n; end\n",
         [&](IniFile &i) {
             // The write changes the first of the two x lines; the delete then removes both of
             // them, all within one batch.
             i.Update([&] {
                 i.WriteString(a, QStringLiteral("x"), QStringLiteral("3"));
                 i.DeleteKey(a, QStringLiteral("x"));
                 EXPECT_EQ(i.ReadString(a, QStringLiteral("x"), QStringLiteral("none")), QStringLiteral("none"));
             });
         },
         "[A]\n; end\n"},
        {"the key of a later section of that name is never read and stays", "[A]\r\nx=1\r\n[a]\r\nx=2\r\n",
         [&](IniFile &i) {
             // Only the first section named a is used, so the delete leaves the x of [a] in place.
             i.DeleteKey(a, QStringLiteral("x"));
             EXPECT_FALSE(i.ValueExists(a, QStringLiteral("x")));
         },
         "[A]\r\n[a]\r\nx=2\r\n"},
        {"a deleted key leaves the remark after it", "[A]\r\nx=1\r\n; about y\r\ny=2\r\n",
         [&](IniFile &i) { i.DeleteKey(a, QStringLiteral("x")); }, "[A]\r\n; about y\r\ny=2\r\n"},
        {"keys before the first section are kept, never read", "x=1\r\n\r\n[A]\r\ny=2\r\n",
         [&](IniFile &i) {
             // Keys before the first section belong to no section, so even an empty section name
             // does not find them. The new x goes into [A] rather than changing the stray x.
             EXPECT_FALSE(i.ValueExists(QString(), QStringLiteral("x")));
             i.WriteString(a, QStringLiteral("x"), QStringLiteral("3"));
         },
         "x=1\r\n\r\n[A]\r\ny=2\r\nx=3\r\n"},
        {"a new key follows keys added before it, not a deleted last key", "[A]\r\nx=1\r\ny=2\r\n; end\r\n",
         [&](IniFile &i) {
             // The order shown: after y is deleted, p and q follow x in the order they were first
             // written, and the later write of p changes p in place.
             i.Update([&] {
                 i.DeleteKey(a, QStringLiteral("y"));
                 i.WriteString(a, QStringLiteral("p"), QStringLiteral("3"));
                 i.WriteString(a, QStringLiteral("q"), QStringLiteral("4"));
                 i.WriteString(a, QStringLiteral("p"), QStringLiteral("5"));
             });
         },
         "[A]\r\nx=1\r\np=5\r\nq=4\r\n; end\r\n"},
        {"an erased section written again goes to the end", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n",
         [&](IniFile &i) {
             // Erasing [A] removes its lines, so writing to A again starts a new section at the
             // end, after [B].
             i.Update([&] {
                 i.EraseSection(a);
                 i.WriteString(a, QStringLiteral("z"), QStringLiteral("1"));
             });
         },
         "[B]\r\ny=2\r\n\r\n[A]\r\nz=1\r\n"},
        {"the second of two equal sections counts once the first is erased", "[A]\r\nx=1\r\n[a]\r\nx=2\r\n",
         [&](IniFile &i) {
             // Once the first [A] is gone, the later [a] is the one found, and the write changes
             // it while keeping its lowercase header.
             i.EraseSection(a);
             EXPECT_EQ(i.ReadString(a, QStringLiteral("x"), QString()), QStringLiteral("2"));
             i.WriteString(a, QStringLiteral("x"), QStringLiteral("3"));
         },
         "[a]\r\nx=3\r\n"},
        {"a byte-order mark before the first section stays", "\xEF\xBB\xBF[A]\r\nx=1\r\n",
         [&](IniFile &i) { i.WriteString(a, QStringLiteral("x"), QStringLiteral("2")); },
         "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
        {"a key of a new section can be changed and deleted", "",
         [&](IniFile &i) {
             // Writing Y changes the y line added in the same batch and keeps its spelling, so
             // ReadSection lists "y".
             i.Update([&] {
                 i.WriteString(b, QStringLiteral("y"), QStringLiteral("1"));
                 i.WriteString(b, QStringLiteral("z"), QStringLiteral("2"));
                 i.WriteString(b, QStringLiteral("Y"), QStringLiteral("3"));
                 i.DeleteKey(b, QStringLiteral("z"));
                 EXPECT_EQ(i.ReadSection(b), QStringList{QStringLiteral("y")});
             });
         },
         "[B]\r\ny=3\r\n"},
    };
    // All rows run one by one on fresh files.
    CheckWrites(cases);
}

// Files edited by other programs: lines that end in LF or CR alone, or a
// mix, are read as lines, and keep their line ends when the file is
// written; a new line takes the file's (its first line end's), a new file
// gets CR LF.
TEST_F(IniFileTest, LineEndsAreTheFilesOwn)
{
    // A new section again gets a blank line before it, made with the file's own line end.
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    const WriteCase cases[] = {
        {"LF", "; remark\n[A]\nx=1\n\n[B]\ny=2\n",
         [&](IniFile &i) {
             i.WriteString(a, QStringLiteral("x"), QStringLiteral("3"));
             i.WriteString(a, QStringLiteral("z"), QStringLiteral("4"));
             i.WriteString(QStringLiteral("C"), QStringLiteral("w"), QStringLiteral("5"));
         },
         "; remark\n[A]\nx=3\nz=4\n\n[B]\ny=2\n\n[C]\nw=5\n"},
        {"CR alone", "[A]\rx=1\r; remark\r[B]\ry=2\r",
         [&](IniFile &i) {
             // With lone CR line ends the lines are still told apart: the value and both section
             // names are found.
             EXPECT_EQ(i.ReadString(b, QStringLiteral("y"), QString()), QStringLiteral("2"));
             EXPECT_EQ(i.ReadSections(), QStringList({a, b}));
             i.WriteString(a, QStringLiteral("z"), QStringLiteral("3"));
             i.DeleteKey(b, QStringLiteral("y"));
         },
         "[A]\rx=1\rz=3\r; remark\r[B]\r"},
        {"a mix keeps each line's end; new lines take the first one's", "[A]\r\nx=1\ny=2\r\n; r\n",
         [&](IniFile &i) {
             // y keeps its CR LF while x keeps its lone LF. The new z takes CR LF, the end of the
             // file's first line.
             EXPECT_EQ(i.ReadString(a, QStringLiteral("y"), QString()), QStringLiteral("2"));
             i.WriteString(a, QStringLiteral("y"), QStringLiteral("3"));
             i.WriteString(a, QStringLiteral("z"), QStringLiteral("4"));
         },
         "[A]\r\nx=1\ny=3\r\nz=4\r\n; r\n"},
        {"a last line without its end gets the file's", "[A]\nx=1\n; last",
         [&](IniFile &i) { i.WriteString(a, QStringLiteral("x"), QStringLiteral("2")); }, "[A]\nx=2\n; last\n"},
        {"the same, with a new section after it", "[A]\nx=1\n; last",
         [&](IniFile &i) { i.WriteString(b, QStringLiteral("y"), QStringLiteral("2")); },
         "[A]\nx=1\n; last\n\n[B]\ny=2\n"},
        {"a file of one line without an end", "[A]",
         [&](IniFile &i) { i.WriteString(a, QStringLiteral("x"), QStringLiteral("1")); }, "[A]\r\nx=1\r\n"},
        {"a new file", "",
         [&](IniFile &i) { i.WriteString(a, QStringLiteral("x"), QStringLiteral("1")); }, "[A]\r\nx=1\r\n"},
    };
    CheckWrites(cases);
}

// The line end the class gives its changed and new lines, as LineEndOf
// tells it for the same text (a caller that adds lines of its own takes
// it from there).
TEST_F(IniFileTest, LineEndOfTellsTheLineEndOfNewLines)
{
    // As the rows show, the end of the first line decides, except that a lone CR counts only when
    // no LF comes anywhere after it. "; r\r[A]\nx=1\r\n" gives LF because of the LF after [A].
    // Text with no line end at all gives CR LF.
    const struct {
        const char *what;
        QByteArray text;
        QByteArray lineEnd;
    } cases[] = {
        {"no line at all", "", "\r\n"},
        {"one line without an end", "[A]", "\r\n"},
        {"CR LF", "; r\r\n[A]\r\nx=1\r\n", "\r\n"},
        {"LF", "; r\n[A]\nx=1\n", "\n"},
        {"LF first", "\n[A]\r\nx=1\r\n", "\n"},
        {"CR alone", "; r\r[A]\rx=1\r", "\r"},
        {"CR alone, then LF", "; r\r[A]\nx=1\r\n", "\n"},
        {"the first line end decides", "[A]\nx=1\r\n", "\n"},
    };
    // Each row checks both the static LineEndOf and that a write on an object holding the same
    // text ends its new lines with that result.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IniFile::LineEndOf(c.text), c.lineEnd);
        // InMemory builds the object from bytes without a file, and Bytes returns the text after
        // the change. The check uses endsWith because of the blank line and the existing text
        // before the new section.
        IniFile ini(IniFile::InMemory{c.text}, IniFile::Encoding::Utf8);
        ini.WriteString(QStringLiteral("New"), QStringLiteral("y"), QStringLiteral("2"));
        EXPECT_TRUE(ini.Bytes().endsWith("[New]" + c.lineEnd + "y=2" + c.lineEnd)) << ini.Bytes().toStdString();
    }
}

// A value's bytes as the file holds them, whatever the encoding: trimmed
// and unquoted as a text read, not decoded.
TEST_F(IniFileTest, ReadRawGivesTheValuesBytes)
{
    // The same text is read as UTF-8 and as Windows-1251, and ReadRaw must return the same bytes
    // both times. It trims blanks and tabs and removes one matching pair of quotes, but never
    // decodes. Bytes that are not valid text and a zero byte come back unchanged.
    const QByteArray bridge = QStringLiteral("Мост 1").toUtf8();
    const QByteArray text = "[A]\r\n"
                            "plain= " + bridge + " \r\n"
                            "quoted=\" \x98\xD0\x98 \"\r\n"
                            "single='x'\r\n"
                            "half=\"x\r\n"
                            "tabs=\tv\t\r\n"
                            "zero=a" + QByteArray(1, '\0') + "b\r\n"
                            "empty=\r\n"
                            "twice=first\r\n"
                            "twice=second\r\n";
    const struct {
        const char *key;
        QByteArray raw;
    } cases[] = {
        {"plain", bridge},
        {"quoted", " \x98\xD0\x98 "},
        {"single", "x"},
        {"half", "\"x"},
        {"tabs", "v"},
        {"zero", QByteArray("a\0b", 3)},
        {"empty", ""},
        {"twice", "first"},
        {"missing", ""},
    };
    for (const IniFile::Encoding encoding : {IniFile::Encoding::Utf8, IniFile::Encoding::Windows1251}) {
        const IniFile ini(IniFile::InMemory{text}, encoding);
        for (const auto &c : cases)
            EXPECT_EQ(ini.ReadRaw(QStringLiteral("a"), QString::fromLatin1(c.key)), c.raw) << c.key;
        // A key of a section that is not there gives an empty array, like the missing key above.
        EXPECT_EQ(ini.ReadRaw(QStringLiteral("B"), QStringLiteral("plain")), QByteArray());
    }
}

// A Windows-1251 file (a comment file) that another editor saved in UTF-8
// with a byte order mark: its text is UTF-8, its first section is found,
// and it is written back as it came, UTF-8 after its mark.
TEST_F(IniFileTest, AFileWithAByteOrderMarkIsUtf8WhateverItWasTakenFor)
{
    // The byte order mark outweighs the Windows-1251 encoding the object is given: the text is
    // read as UTF-8, and the section name is found without the mark stuck to it.
    const QByteArray before = "\xEF\xBB\xBF" + QStringLiteral("[Comment]\r\n1=Мост Ø100, 2 м²\r\n").toUtf8();
    Put(before, QStringLiteral("Comment.ini"));
    IniFile ini(Path(QStringLiteral("Comment.ini")), IniFile::Encoding::Windows1251);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Comment"), QStringLiteral("1"), QString()),
              QStringLiteral("Мост Ø100, 2 м²"));
    EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("Comment")});
    ini.WriteString(QStringLiteral("Comment"), QStringLiteral("2"), QStringLiteral("Фундамент"));
    EXPECT_EQ(Get(QStringLiteral("Comment.ini")), before + QStringLiteral("2=Фундамент\r\n").toUtf8());
    // Erasing the only section and writing it again keeps the mark at the front and still writes
    // UTF-8.
    ini.EraseSection(QStringLiteral("Comment"));
    ini.WriteString(QStringLiteral("Comment"), QStringLiteral("3"), QStringLiteral("Труба"));
    EXPECT_EQ(Get(QStringLiteral("Comment.ini")), "\xEF\xBB\xBF" + QStringLiteral("[Comment]\r\n3=Труба\r\n").toUtf8());
    // A fresh object, again told Windows-1251, reads back what was written.
    EXPECT_EQ(IniFile(Path(QStringLiteral("Comment.ini")), IniFile::Encoding::Windows1251)
                  .ReadString(QStringLiteral("Comment"), QStringLiteral("3"), QString()),
              QStringLiteral("Труба"));
}

// Remark lines are not listed as keys. Names are listed as spelt in the file while lookups ignore
// case, so "a" finds [A] and "B" finds [b].
TEST_F(IniFileTest, SectionsAndTheirKeysAreListedAsSpelt)
{
    Put("[A]\r\nx=1\r\n;c=3\r\nY=2\r\n[b]\r\n");
    const IniFile ini(Path());
    EXPECT_EQ(ini.ReadSection(QStringLiteral("a")), QStringList({QStringLiteral("x"), QStringLiteral("Y")}));
    EXPECT_EQ(ini.ReadSections(), QStringList({QStringLiteral("A"), QStringLiteral("b")}));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("B")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("a"), QStringLiteral("y")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("b"), QStringLiteral("x")));
}

TEST_F(IniFileTest, Windows1251FilesAreReadAndWrittenInTheirCodePage)
{
    // A line with a byte that Windows-1251 does not map must come back
    // unchanged when another line is written.
    const QByteArray odd = "odd=\x98\xC0";
    // Lines that are not changed are written back as their original bytes, so the unmapped byte in
    // odd survives the write of key 2.
    Put(platform::toCp1251(u"[Comment]\r\n1=Бетон\r\n") + odd + "\r\n");
    IniFile ini(Path(), IniFile::Encoding::Windows1251);
    EXPECT_EQ(ini.ReadString(QStringLiteral("comment"), QStringLiteral("1"), QString()), QStringLiteral("Бетон"));
    ini.WriteString(QStringLiteral("Comment"), QStringLiteral("2"), QStringLiteral("Кирпич"));
    EXPECT_EQ(Get(), platform::toCp1251(u"[Comment]\r\n1=Бетон\r\n") + odd + "\r\n" +
                         platform::toCp1251(u"2=Кирпич\r\n"));
}

TEST_F(IniFileTest, AFailedWriteThrowsAndLeavesNothingBehind)
{
    // A path under a regular file cannot be written, not even by root.
    Put("not a folder", QStringLiteral("file.txt"));
    // The path lies under a regular file, so no file can ever be made there. The later read shows
    // that the failed write left no trace of its change in the object.
    IniFile impossible(Path(QStringLiteral("file.txt/VELOR.ini")));
    EXPECT_THROW(impossible.WriteString(QStringLiteral("Config"), QStringLiteral("Uses"), QStringLiteral("1")),
                 IniError);
    EXPECT_EQ(impossible.ReadString(QStringLiteral("Config"), QStringLiteral("Uses"), QStringLiteral("d")),
              QStringLiteral("d"));

    // A file that exists but cannot be read is never replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
    // A folder stands in for a file that exists but cannot be read; writing must throw rather than
    // replace it.
    IniFile unreadable(Path(QStringLiteral("folder.ini")));
    EXPECT_THROW(unreadable.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1")), IniError);

    // Names and values that would break the file are refused.
    IniFile ini(Path());
    // A line break in a value, '=' in a key and ']' in a section name would each change how the
    // file reads back, so they are refused before anything is written.
    EXPECT_THROW(ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("two\nlines")), IniError);
    EXPECT_THROW(ini.WriteString(QStringLiteral("A"), QStringLiteral("x=y"), QStringLiteral("1")), IniError);
    EXPECT_THROW(ini.WriteString(QStringLiteral("A]"), QStringLiteral("x"), QStringLiteral("1")), IniError);
    EXPECT_EQ(Get(), "<missing>");

    // Only the two files remain after a successful write, so nothing else is left in the folder.
    // folder.ini is a folder and is not listed with QDir::Files.
    ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, QStringList({QStringLiteral("VELOR41TFT.ini"), QStringLiteral("file.txt")}));
}

TEST_F(IniFileTest, ARewriteKeepsTheFilesPermissions)
{
    Put("[A]\r\nx=1\r\n");
    // 0640 differs from the usual default mode, so a rewrite that made a new file with default
    // permissions would fail the check below.
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0640), 0);
    IniFile(Path()).WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &st), 0);
    // Only the permission bits are compared; the file-type bits of st_mode are masked off.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// One object is shared by two threads: the reader keeps reading a key that never changes while
// this thread writes another key 100 times. Any other value means a read saw a file or copy in the
// middle of a write.
TEST_F(IniFileTest, AReaderNeverSeesAHalfWrittenFile)
{
    // The worker thread reads one key while the window thread writes others.
    IniFile ini(Path());
    ini.WriteString(QStringLiteral("Debug"), QStringLiteral("LogUSB"), QStringLiteral("Y"));
    std::atomic<bool> done{false};
    std::atomic<int> wrongReads{0};
    std::thread reader([&] {
        while (!done) {
            // Lowercase names are used on purpose, so the reader also goes through the
            // case-insensitive lookup.
            if (ini.ReadString(QStringLiteral("debug"), QStringLiteral("logusb"), QStringLiteral("N")) != u"Y")
                ++wrongReads;
        }
    });
    for (int i = 0; i < 100; ++i)
        ini.WriteInteger(QStringLiteral("FormMain"), QStringLiteral("Left"), i);
    done = true;
    reader.join();
    EXPECT_EQ(wrongReads, 0);
    // Another object on the same file (another program) sees the same.
    EXPECT_EQ(IniFile(Path()).ReadInteger(QStringLiteral("FormMain"), QStringLiteral("Left"), -1), 99);
}

// ---- Batches ----------------------------------------------------------------------------

TEST_F(IniFileTest, ABatchIsWrittenOnceWhenItEnds)
{
    // The batch below deletes key 1, adds 4, and in the nested batch deletes 3 and erases a
    // section that does not exist.
    Put("[Comment]\r\n1=a\r\n2=b\r\n3=c\r\n");
    const QByteArray before = Get();
    IniFile ini(Path(), IniFile::Encoding::Windows1251);
    const QString c = QStringLiteral("Comment");
    ini.Update([&] {
        ini.DeleteKey(c, QStringLiteral("1"));
        ini.WriteString(c, QStringLiteral("4"), QStringLiteral("d"));
        // Reads inside the batch see its changes; the file does not yet.
        EXPECT_EQ(ini.ReadString(c, QStringLiteral("1"), QStringLiteral("gone")), QStringLiteral("gone"));
        EXPECT_EQ(ini.ReadString(c, QStringLiteral("4"), QString()), QStringLiteral("d"));
        EXPECT_EQ(Get(), before);
        // A nested batch joins this one: nothing is written when it ends.
        ini.Update([&] { ini.EraseSection(QStringLiteral("Other")), ini.DeleteKey(c, QStringLiteral("3")); });
        EXPECT_EQ(Get(), before);
    });
    EXPECT_EQ(Get(), "[Comment]\r\n2=b\r\n4=d\r\n");
    // A separate object reads the disk, so this checks the file and not the first object's copy.
    EXPECT_EQ(IniFile(Path()).ReadSection(c), QStringList({QStringLiteral("2"), QStringLiteral("4")}));

    // A batch that changes nothing does not touch the file (its line ends
    // stay as they are).
    Put("[A]\nx=1\n");
    // The object first reads the new file that Put wrote behind its back.
    ini.Update([&] {
        ini.DeleteKey(QStringLiteral("A"), QStringLiteral("missing"));
        ini.EraseSection(QStringLiteral("B"));
    });
    EXPECT_EQ(Get(), "[A]\nx=1\n");
}

TEST_F(IniFileTest, AnAbandonedBatchWritesNothingAndForgetsItsChanges)
{
    // Three cases follow: the batch code throws, a nested batch throws and is caught, and a single
    // write inside a batch is refused. A fourth case, where the final write fails, uses a path
    // that cannot be written.
    Put("[A]\r\nx=1\r\n");
    IniFile ini(Path());
    const QString a = QStringLiteral("A"), x = QStringLiteral("x");

    // edits throws: nothing is written, and the changes made so far are gone
    // from the object too.
    EXPECT_THROW(ini.Update([&] {
        ini.WriteString(a, x, QStringLiteral("2"));
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(Get(), "[A]\r\nx=1\r\n");
    EXPECT_EQ(ini.ReadString(a, x, QString()), QStringLiteral("1"));

    // A nested batch that threw, caught by its caller: the whole batch is
    // abandoned.
    EXPECT_THROW(ini.Update([&] {
        ini.WriteString(a, QStringLiteral("y"), QStringLiteral("3"));
        try {
            ini.Update([&] {
                ini.WriteString(a, x, QStringLiteral("half"));
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error &) {
        }
    }),
                 IniError);
    EXPECT_EQ(Get(), "[A]\r\nx=1\r\n");
    EXPECT_FALSE(ini.ValueExists(a, QStringLiteral("y")));

    // A refused name inside a batch changes nothing; the batch goes on.
    ini.Update([&] {
        EXPECT_THROW(ini.WriteString(a, QStringLiteral("bad=key"), QStringLiteral("1")), IniError);
        ini.WriteString(a, x, QStringLiteral("4"));
    });
    EXPECT_EQ(Get(), "[A]\r\nx=4\r\n");

    // The write at the end fails: IniError, the file as before (here: none),
    // and the object reads the disk again instead of its changed copy.
    Put("not a folder", QStringLiteral("file.txt"));
    IniFile impossible(Path(QStringLiteral("file.txt/VELOR.ini")));
    // The batch fails only when it is written out at the end. The next read then gives the
    // default, since the object drops its changed copy and there is no file.
    EXPECT_THROW(impossible.Update([&] { impossible.WriteString(a, x, QStringLiteral("5")); }), IniError);
    EXPECT_EQ(impossible.ReadString(a, x, QStringLiteral("default")), QStringLiteral("default"));
}

// The writer always sets x and y together inside one batch. The reader reads both through the
// shared object inside a batch of its own, and again through a fresh object on the file.
TEST_F(IniFileTest, OtherThreadsSeeABatchWholeOrNotAtAll)
{
    // The pair x, y is always written together; a reader on another thread
    // (through the same object, and through the file) never sees them differ.
    IniFile ini(Path());
    const QString a = QStringLiteral("A");
    ini.Update([&] {
        ini.WriteInteger(a, QStringLiteral("x"), 0);
        ini.WriteInteger(a, QStringLiteral("y"), 0);
    });
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            int x = 0, y = 0;
            ini.Update([&] {
                x = ini.ReadInteger(a, QStringLiteral("x"), -1);
                y = ini.ReadInteger(a, QStringLiteral("y"), -2);
            });
            const IniFile other(Path());
            if (x != y || other.ReadInteger(a, QStringLiteral("x"), -1) > other.ReadInteger(a, QStringLiteral("y"), -2))
                ++torn;
        }
    });
    // Values 1 to 100 follow the initial 0, so each batch changes both keys.
    for (int i = 1; i <= 100; ++i)
        ini.Update([&] {
            ini.WriteInteger(a, QStringLiteral("x"), i);
            ini.WriteInteger(a, QStringLiteral("y"), i);
        });
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

// ---- The copy and the file on disk ---------------------------------------------------------

TEST_F(IniFileTest, ReadsSeeChangesThatAnotherProcessMade)
{
    // Each change is made by a separate process while the object holds its
    // copy of the file.
    struct Change {
        // One external change to the file, made by a shell command run in the file's folder.
        const char *what;
        const char *script; // run by /bin/sh in the folder of the file
        const char *expected;
    };
    // The rows cover a rewrite in place of equal and of greater length, a replacement by rename,
    // an append to another section, removal and recreation. After the append x is still 4; after
    // the removal the read gives the default.
    const Change changes[] = {
        {"rewritten in place, same length", "printf '[A]\\r\\nx=2\\r\\n' > f.ini", "2"},
        {"rewritten in place, longer", "printf '[A]\\r\\nx=300\\r\\n' > f.ini", "300"},
        {"replaced by another file", "printf '[A]\\r\\nx=4\\r\\n' > g.ini && mv g.ini f.ini", "4"},
        {"appended to", "printf '[B]\\r\\ny=1\\r\\n' >> f.ini", "4"},
        {"removed", "rm f.ini", "default"},
        {"made again", "printf '[A]\\r\\nx=5\\r\\n' > f.ini", "5"},
    };
    // The object reads the file once here and keeps its copy; each later read must notice the
    // change made by the shell.
    Put("[A]\r\nx=1\r\n", QStringLiteral("f.ini"));
    const IniFile ini(Path(QStringLiteral("f.ini")));
    ASSERT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), QString()), QStringLiteral("1"));
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        QProcess sh;
        sh.setWorkingDirectory(dir.path());
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(c.script)});
        // The shell command must finish within 60 seconds and succeed, or the row stops.
        ASSERT_TRUE(sh.waitForFinished(60000));
        ASSERT_EQ(sh.exitCode(), 0);
        EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("default")),
                  QLatin1String(c.expected));
    }
    // After the last row the file holds only [A], so the [B] appended earlier is gone.
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("A")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("B")));
}

TEST_F(IniFileTest, AChangeThatKeepsTheTimeStamp)
{
    // A file rewritten in place with the same length and the same
    // modification time (a file system that keeps whole seconds, a clock
    // that runs ahead of ours, two changes within one tick of the clock,
    // another program that sets the time back to what it was): its
    // modification time tells nothing, yet the next read sees the new
    // value, and our next write keeps it.
    const timespec future{::time(nullptr) + 3600, 0};
    const timespec past{::time(nullptr) - 3600, 0};
    const timespec stamps[] = {future, {future.tv_sec, 123456789}, past, {past.tv_sec, 987654321}};
    for (const timespec &stamp : stamps) {
        SCOPED_TRACE(stamp.tv_sec - ::time(nullptr));
        SCOPED_TRACE(stamp.tv_nsec);
        Put("[A]\r\nx=1\r\n");
        const QByteArray name = QFile::encodeName(Path());
        const timespec times[2] = {stamp, stamp};
        // The same stamp is set as both access time and modification time.
        ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
        IniFile ini(Path());
        ASSERT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), QString()), QStringLiteral("1"));

        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite)); // in place: the inode stays
        // The new content is exactly as long as the old: 3 bytes for [A], 3 for x=2 and 2 for each
        // CR LF, 10 in all. Together with the restored stamp and the same inode, neither size nor
        // time tells the files apart.
        ASSERT_EQ(f.write("[A]\r\nx=2\r\n"), 10);
        f.close();
        ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
        EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), QString()), QStringLiteral("2"));
        // The write starts from the new x=2 rather than the cached x=1.
        ini.WriteString(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("3"));
        EXPECT_EQ(Get(), "[A]\r\nx=2\r\ny=3\r\n");
    }
}

TEST_F(IniFileTest, OnlyRegularFilesAreRead)
{
    {
        // The object must treat the named pipe as no file at all: reads give defaults, and writes,
        // single or batched, throw instead of replacing it. The checks of Fired and StillAPipe
        // follow the writes.
        velortest::PipeGuard pipe(Path(QStringLiteral("pipe.ini")));
        ASSERT_TRUE(pipe.Made());
        IniFile ini(pipe.Path());
        EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
        EXPECT_FALSE(ini.SectionExists(QStringLiteral("A")));
        // Not a file we can read: never replaced.
        EXPECT_THROW(ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1")), IniError);
        EXPECT_THROW(ini.Update([&] { ini.DeleteKey(QStringLiteral("A"), QStringLiteral("x")); }), IniError);
        EXPECT_FALSE(pipe.Fired());
        EXPECT_TRUE(pipe.StillAPipe());
    }

    // Devices read as nothing at all, however much they would give.
    for (const char *device : {"/dev/zero", "/dev/null"}) {
        SCOPED_TRACE(device);
        const IniFile ini(QString::fromLatin1(device));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("x"), 7), 7);
    }
}

// ---- Bounds --------------------------------------------------------------------------------

TEST_F(IniFileTest, AFileAboveTheSizeLimitIsRefusedAndKept)
{
    // Remarks up to the limit, a section at the very end: read whole.
    const QByteArray tail = "[Config]\r\nLangId=Eng\r\n";
    // The file is filled to exactly MaxFileSize bytes with 1024-byte remarks ("; ", 1020 x's and
    // CR LF). A final remark of ';', some y's and CR LF, 3 bytes plus the y's, makes up the rest,
    // and the section sits at the very end.
    QByteArray bytes;
    bytes.reserve(IniFile::MaxFileSize + 1);
    const QByteArray remark = "; " + QByteArray(1020, 'x') + "\r\n";
    while (bytes.size() + remark.size() + tail.size() <= IniFile::MaxFileSize)
        bytes += remark;
    bytes += ';' + QByteArray(IniFile::MaxFileSize - bytes.size() - tail.size() - 3, 'y') + "\r\n" + tail;
    ASSERT_EQ(bytes.size(), IniFile::MaxFileSize);
    Put(bytes);
    {
        IniFile ini(Path());
        EXPECT_EQ(ini.ReadString(QStringLiteral("config"), QStringLiteral("langid"), QString()), QStringLiteral("Eng"));
        // A write that would take it past the limit is refused.
        try {
            // This write would grow the file beyond MaxFileSize, so it must fail with EFBIG and
            // leave the file at its size.
            ini.WriteString(QStringLiteral("Config"), QStringLiteral("Skin"), QStringLiteral("Acryl (internal)"));
            ADD_FAILURE() << "a file past the limit was written";
        } catch (const IniError &e) {
            EXPECT_EQ(e.Error(), EFBIG);
        }
        EXPECT_EQ(Get().size(), IniFile::MaxFileSize);
    }

    // One byte more: not read at all, like a damaged file; never replaced.
    bytes.prepend(' ');
    Put(bytes);
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("First")),
              QStringLiteral("First"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Config")));
    try {
        ini.WriteInteger(QStringLiteral("Config"), QStringLiteral("Uses"), 1);
        ADD_FAILURE() << "a file past the limit was replaced";
    } catch (const IniError &e) {
        EXPECT_EQ(e.Error(), EFBIG);
        // The error text is checked in both interface languages; for a file too big it is the
        // cannot-read text.
        for (const int lang : {0, 1})
            EXPECT_EQ(e.Text(lang), platform::CannotReadFileText(Path(), platform::FileErrorText(EFBIG, lang), lang));
    }
    EXPECT_EQ(Get(), bytes);
}

TEST_F(IniFileTest, AFullDiskLeavesTheFileAsItWas)
{
    // The file-size limit stands for a full disk (in a child, so that it
    // never reaches this process's files).
    const QByteArray before = "[Config]\r\nLangId=Eng\r\n";
    // The limit set in the child is 8 bytes above the current file size, too small for the longer
    // file the write needs.
    Put(before);
    const QString path = Path();
    // The child returns 0 when the write fails with EFBIG and the object then reads the file
    // rather than its changed copy, 2 when the error or the copy is wrong, and 1 when no exception
    // comes at all.
    const int result = velortest::InChild([&] {
        velortest::LimitFileSize(before.size() + 8);
        IniFile ini(path);
        try {
            ini.WriteString(QStringLiteral("Config"), QStringLiteral("Skin"), QStringLiteral("Vienna Ext (internal)"));
        } catch (const IniError &e) {
            // The object forgets its copy: what it reads is the file.
            const bool kept = ini.ReadString(QStringLiteral("Config"), QStringLiteral("Skin"), QStringLiteral("d")) == u"d";
            return e.Error() == EFBIG && kept ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(result, 0);
    // Neither the file nor the folder shows any trace of the failed write.
    EXPECT_EQ(Get(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("VELOR41TFT.ini")});
}

// ---- The file the path names ------------------------------------------------------------------

TEST_F(IniFileTest, AReadOnlyFileIsNotRewritten)
{
    // Mode 0444 makes the file read-only; the write must throw kWriteProtectedFile and leave both
    // the file and the object's reads as they were.
    const QByteArray before = "[Config]\r\nLangId=Eng\r\n";
    Put(before);
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0444), 0);
    IniFile ini(Path());
    // The global interface language is saved here and restored after the loop, because the loop
    // sets it to each language in turn.
    const int interfaceLanguage = platform::LangIndex;
    for (const int lang : {0, 1}) {
        platform::LangIndex = lang;
        try {
            ini.WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Rus"));
            ADD_FAILURE() << "a read-only file was rewritten";
        } catch (const IniError &e) {
            EXPECT_EQ(e.Error(), platform::kWriteProtectedFile);
            const QString text =
                platform::CannotWriteFileText(Path(), platform::FileErrorText(platform::kWriteProtectedFile, lang), lang);
            // what() gives the text in the language in effect when the error was raised, while
            // Text gives it in any language asked for, here the other one.
            EXPECT_EQ(QString::fromUtf8(e.what()), text);
            EXPECT_EQ(e.Text(1 - lang), platform::CannotWriteFileText(
                                            Path(), platform::FileErrorText(platform::kWriteProtectedFile, 1 - lang),
                                            1 - lang));
        }
    }
    platform::LangIndex = interfaceLanguage;
    EXPECT_EQ(Get(), before);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Config"), QStringLiteral("LangId"), QString()), QStringLiteral("Eng"));
}

TEST_F(IniFileTest, LinksAreWrittenThroughAndOtherNamesKeepTheFile)
{
    // link.ini is a symbolic link to real/settings.ini and other.ini is a hard link to it, so all
    // three names lead to one file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    Put("[A]\r\nx=1\r\n", QStringLiteral("real/settings.ini"));
    ASSERT_EQ(::symlink("real/settings.ini", QFile::encodeName(Path(QStringLiteral("link.ini"))).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(Path(QStringLiteral("real/settings.ini"))).constData(),
                     QFile::encodeName(Path(QStringLiteral("other.ini"))).constData()),
              0);

    IniFile ini(Path(QStringLiteral("link.ini")));
    ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
    // The write goes through the link to the file it names, and link.ini is still a link.
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("link.ini"))).isSymLink());
    EXPECT_EQ(Get(QStringLiteral("real/settings.ini")), "[A]\r\nx=2\r\n");
    // other.ini shares the file with real/settings.ini, so it shows x=2 only if the write kept
    // that file instead of putting a new one in its place.
    EXPECT_EQ(Get(QStringLiteral("other.ini")), "[A]\r\nx=2\r\n");
    // The copy stands for the file as written: a change through another
    // name is seen.
    IniFile(Path(QStringLiteral("other.ini"))).WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("3"));
    // The change written through other.ini is seen on the next read through the link.
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), QString()), QStringLiteral("3"));
}

TEST_F(IniFileTest, AFileInAFolderThatCannotBeWrittenIsWrittenInPlace)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("docs")));
    Put("[Config]\r\nUses=1\r\n", QStringLiteral("docs/VELOR41TFT.ini"));
    const QByteArray file = QFile::encodeName(Path(QStringLiteral("docs/VELOR41TFT.ini")));
    const QByteArray folder = QFile::encodeName(Path(QStringLiteral("docs")));
    // The folder at 0555 allows no new entries, so the write can only go into the existing file,
    // which at 0666 allows it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(file.constData(), 0666), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);

    const QString path = Path(QStringLiteral("docs/VELOR41TFT.ini"));
    const int result = velortest::InChild([&] {
        // Permission bits do not stop root, so the child tries to run as an ordinary user and
        // reports kChildCannotSetUp if it cannot.
        if (!velortest::BecomeOrdinaryUser())
            return velortest::kChildCannotSetUp;
        try {
            IniFile ini(path);
            for (int uses = 2; uses <= 4; ++uses)
                ini.WriteInteger(QStringLiteral("Config"), QStringLiteral("Uses"), uses);
        } catch (const IniError &) {
            return 1;
        }
        return 0;
    });
    ::chmod(folder.constData(), 0755);
    if (result == velortest::kChildCannotSetUp)
        GTEST_SKIP() << "running as root and cannot become an ordinary user";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Get(QStringLiteral("docs/VELOR41TFT.ini")), "[Config]\r\nUses=4\r\n");
}

// Names as long as the file system takes (250 bytes: 125 Cyrillic letters,
// or ASCII), and a folder that may be written and searched but not listed
// (mode 0300): the write is made, and once the new file is in place it is
// a write, whatever the flush of the folder after it.
TEST_F(IniFileTest, LongNamesAndAFolderThatCannotBeListedTakeTheWrite)
{
    // Each name is 250 bytes in the file system's encoding: 123 two-byte Cyrillic letters plus
    // ".ini", or 246 'n' plus ".ini".
    const QString names[] = {QString(123, QChar(0x0436)) + QStringLiteral(".ini"), QString(246, u'n') + QStringLiteral(".ini")};
    for (const QString &name : names) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        Put("[Config]\r\nUses=1\r\n", name);
        IniFile ini(Path(name));
        EXPECT_NO_THROW(ini.WriteInteger(QStringLiteral("Config"), QStringLiteral("Uses"), 2));
        EXPECT_EQ(Get(name), "[Config]\r\nUses=2\r\n");
    }

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("drop")));
    Put("[Config]\r\nUses=1\r\n", QStringLiteral("drop/VELOR41TFT.ini"));
    const QByteArray folder = QFile::encodeName(Path(QStringLiteral("drop")));
    // Mode 0300 lets the folder be written and searched but not listed.
    ASSERT_EQ(::chmod(folder.constData(), 0300), 0);
    QString failure;
    {
        velortest::PermissionBitsCount asUser;
        if (!asUser.Counting()) {
            ::chmod(folder.constData(), 0755);
            GTEST_SKIP() << "permission bits cannot be made to count for this process";
        }
        try {
            IniFile ini(Path(QStringLiteral("drop/VELOR41TFT.ini")));
            ini.WriteInteger(QStringLiteral("Config"), QStringLiteral("Uses"), 2);
            ini.WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Rus"));
        } catch (const IniError &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    ::chmod(folder.constData(), 0755);
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(Get(QStringLiteral("drop/VELOR41TFT.ini")), "[Config]\r\nUses=2\r\nLangId=Rus\r\n");
    // The listing includes hidden entries, so any extra file left in the folder after the write
    // would show up here.
    EXPECT_EQ(QDir(Path(QStringLiteral("drop"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("VELOR41TFT.ini")});
}

// ---- Two programs ----------------------------------------------------------------------------

TEST_F(IniFileTest, TwoProgramsWritingAtOnceLoseNothing)
{
    // This process and a second program write keys of their own into the
    // same file at the same moment, one write per key.
    constexpr int kKeys = 60;
    Put("[Keys]\r\n");
    QProcess helper;
    // The helper program gets the path, its own key prefix b and the key count, then receives one
    // byte on its input just before this process starts its own writes.
    helper.start(QStringLiteral(VELOR_INI_HELPER), {Path(), QStringLiteral("b"), QString::number(kKeys)});
    ASSERT_TRUE(helper.waitForStarted(60000));
    helper.write("g");
    ASSERT_TRUE(helper.waitForBytesWritten(60000));
    IniFile ini(Path());
    // Each key is its own write, so the two programs' writes to the file interleave.
    for (int i = 0; i < kKeys; ++i)
        ini.WriteInteger(QStringLiteral("Keys"), QStringLiteral("a%1").arg(i), i);
    ASSERT_TRUE(helper.waitForFinished(60000));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();

    const IniFile check(Path());
    QStringList missing;
    // Every key of both prefixes must read back with its own number, and the section must hold
    // exactly 120 keys, 60 from each program.
    for (const char *prefix : {"a", "b"})
        for (int i = 0; i < kKeys; ++i)
            if (check.ReadInteger(QStringLiteral("Keys"), QLatin1String(prefix) + QString::number(i), -1) != i)
                missing << QLatin1String(prefix) + QString::number(i);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
    EXPECT_EQ(check.ReadSection(QStringLiteral("Keys")).size(), 2 * kKeys);
}

} // namespace
