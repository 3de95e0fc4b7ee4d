// Several files put in place together, all or none, for every kind of
// target the atomic writer handles: a plain file, a name with no file yet,
// a symbolic link (its file is written, the link stays) and a file with
// another name (written in place, both names showing it).

#include <gtest/gtest.h>

#include "common/FileSetFaults.h"

#include "platform/AtomicFile.h"
#include "platform/FileSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <map>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// In the order they are put in place: the file written in place first, so
// that a later failure has to write its bytes back.
const char *const Targets[] = {"linked", "symlink", "missing", "plain"};

struct Folder {
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    Folder()
    {
        write(QStringLiteral("plain"), "old plain");
        write(QStringLiteral("real"), "old symlink");
        EXPECT_TRUE(QFile::link(QStringLiteral("real"), path(QStringLiteral("symlink"))));
        write(QStringLiteral("linked"), "old linked");
        EXPECT_EQ(::link(QFile::encodeName(path(QStringLiteral("linked"))).constData(),
                         QFile::encodeName(path(QStringLiteral("partner"))).constData()),
                  0);
    }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Every entry with its bytes (a link as "-> target").
    std::map<QString, QByteArray> contents() const
    {
        std::map<QString, QByteArray> out;
        for (const QFileInfo &info : QDir(dir.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                                     QDir::Hidden | QDir::System)) {
            if (info.isSymLink()) {
                out[info.fileName()] = "-> " + QFile::encodeName(info.symLinkTarget()).split('/').last();
                continue;
            }
            QFile f(info.filePath());
            out[info.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
        }
        return out;
    }

    bool sameFile(const QString &a, const QString &b) const
    {
        struct stat sa {}, sb {};
        return ::stat(QFile::encodeName(path(a)).constData(), &sa) == 0 &&
               ::stat(QFile::encodeName(path(b)).constData(), &sb) == 0 && sa.st_ino == sb.st_ino &&
               sa.st_dev == sb.st_dev;
    }
};

FileSetResult commitNewBytes(const Folder &folder)
{
    std::vector<std::unique_ptr<AtomicFileWriter>> writers;
    std::vector<AtomicFileWriter *> set;
    for (const char *name : Targets) {
        writers.push_back(std::make_unique<AtomicFileWriter>(folder.path(QString::fromLatin1(name))));
        EXPECT_TRUE(writers.back()->Open()) << name;
        EXPECT_TRUE(writers.back()->Write(QByteArrayView(QByteArray("new ") + name))) << name;
        set.push_back(writers.back().get());
    }
    return CommitFileSet(set);
}


} // namespace

TEST(FileSet, AllFilesGoInPlaceAndNothingIsLeftBeside)
{
    Folder folder;
    const FileSetResult result = commitNewBytes(folder);
    EXPECT_TRUE(result.ok());
    const std::map<QString, QByteArray> expected = {
        {"linked", "new linked"}, {"partner", "new linked"}, {"missing", "new missing"},
        {"plain", "new plain"},   {"real", "new symlink"},   {"symlink", "-> real"},
    };
    EXPECT_EQ(folder.contents(), expected);
    EXPECT_TRUE(folder.sameFile(QStringLiteral("linked"), QStringLiteral("partner")));
}

// A step that fails at any file takes back the files before it, the last
// first: each target as it was, the link a link to its old file, both
// names of the linked file showing it, and nothing new left.
TEST(FileSet, AFailureAtAnyFileLeavesEveryTargetAsItWas)
{
    for (const FileSetStep step : {FileSetStep::KeepAside, FileSetStep::Place}) {
        for (const char *at : Targets) {
            if (step == FileSetStep::KeepAside && QByteArray(at) == "missing")
                continue; // nothing to keep aside
            SCOPED_TRACE(std::string(step == FileSetStep::Place ? "place " : "keep aside ") + at);
            Folder folder;
            const auto before = folder.contents();
            FileSetResult result;
            {
                velortest::FileSetFaults fail({{step, QString::fromLatin1(at), EIO}});
                result = commitNewBytes(folder);
            }
            EXPECT_EQ(result.error, EIO);
            EXPECT_EQ(result.fileName, folder.path(QString::fromLatin1(at)));
            EXPECT_TRUE(result.newFiles.isEmpty());
            EXPECT_TRUE(result.keptFiles.isEmpty());
            EXPECT_EQ(folder.contents(), before);
            EXPECT_TRUE(folder.sameFile(QStringLiteral("linked"), QStringLiteral("partner")));
        }
    }
}

// Taking back that fails too leaves the new file and says so, with the
// name under which the earlier file is kept; a new file that cannot be
// removed again is named as well. The other targets are taken back.
TEST(FileSet, WhatCannotBeTakenBackIsNamed)
{
    struct Case {
        const char *target;
        FileSetStep step;
        bool kept;
    } cases[] = {
        {"linked", FileSetStep::TakeBack, true},
        {"symlink", FileSetStep::TakeBack, true},
        {"missing", FileSetStep::Remove, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        Folder folder;
        auto expected = folder.contents();
        FileSetResult result;
        {
            velortest::FileSetFaults faults({{FileSetStep::Place, QStringLiteral("plain"), ENOSPC},
                                             {c.step, QString::fromLatin1(c.target), EROFS}});
            result = commitNewBytes(folder);
        }
        EXPECT_EQ(result.error, ENOSPC);
        EXPECT_EQ(result.fileName, folder.path(QStringLiteral("plain")));
        EXPECT_EQ(result.newFiles, QStringList{folder.path(QString::fromLatin1(c.target))});
        ASSERT_EQ(result.keptFiles.size(), c.kept ? 1 : 0);
        auto after = folder.contents();
        if (c.kept) {
            // The earlier bytes under the kept name, beside the file.
            const QString kept = QFileInfo(result.keptFiles.front()).fileName();
            const QString file = QByteArray(c.target) == "symlink" ? QStringLiteral("real") : QString::fromLatin1(c.target);
            EXPECT_TRUE(kept.startsWith(QStringLiteral("velor-old-"))) << kept.toStdString();
            EXPECT_EQ(after[kept], expected[file]);
            after.erase(kept);
            expected[file] = QByteArray("new ") + c.target;
            if (file == QLatin1String("linked"))
                expected[QStringLiteral("partner")] = "new linked";
        } else {
            expected[QString::fromLatin1(c.target)] = QByteArray("new ") + c.target;
        }
        EXPECT_EQ(after, expected);
    }
}

// Pages whose names are as long as the file system takes (250 bytes, 125
// Cyrillic letters): their earlier files are kept aside under short names,
// so the set goes in place, and a failure at the last page takes the
// earlier ones back.
TEST(FileSet, PagesWithNamesAsLongAsTheFileSystemTakesAreReplacedAndTakenBack)
{
    const QString stem = QString(120, QChar(0x0416)); // "Ж", two bytes each
    const QString names[] = {stem + QStringLiteral("_1.bmp"), stem + QStringLiteral("_2.bmp")};
    ASSERT_EQ(QFile::encodeName(names[0]).size(), 246);
    for (const bool failAtLast : {false, true}) {
        SCOPED_TRACE(failAtLast ? "a failure at the last page" : "every page in place");
        QTemporaryDir dir;
        std::map<std::string, std::string> before;
        for (const QString &name : names) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old " + name.right(5).toLatin1());
            before[name.toStdString()] = "old " + name.right(5).toStdString();
        }
        std::vector<std::unique_ptr<AtomicFileWriter>> writers;
        std::vector<AtomicFileWriter *> set;
        std::map<std::string, std::string> after;
        for (const QString &name : names) {
            writers.push_back(std::make_unique<AtomicFileWriter>(dir.filePath(name)));
            ASSERT_TRUE(writers.back()->Open());
            ASSERT_TRUE(writers.back()->Write(QByteArrayView("new " + name.right(5).toLatin1())));
            set.push_back(writers.back().get());
            after[name.toStdString()] = "new " + name.right(5).toStdString();
        }
        FileSetResult result;
        {
            using Fault = velortest::FileSetFaults::Fault;
            velortest::FileSetFaults fail(failAtLast ? std::vector<Fault>{{FileSetStep::Place, names[1], EIO}}
                                                     : std::vector<Fault>{});
            result = CommitFileSet(set);
        }
        EXPECT_EQ(result.error, failAtLast ? EIO : 0) << qPrintable(result.fileName);
        std::map<std::string, std::string> found;
        for (const QFileInfo &info : QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile f(info.filePath());
            found[info.fileName().toStdString()] = f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "?";
        }
        EXPECT_EQ(found, failAtLast ? before : after);
    }
}
