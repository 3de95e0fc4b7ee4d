// INI files at the size of a full project, in a folder of the system's
// temporary folder:
//
// DeleteAllSeries: a full archive of 1024 series, each with a comment of
//   about 330 characters (a comment file of about 340 KB); the whole block
//   is deleted with its comments, as the window's Delete command does.
//   Preparing the store and the comment file is not timed.
// CommentAfterClick: the comment of one series read from that comment
//   file, as a click in the series table does; a different series each
//   time.
// CommentAfterOpen: the same read right after the comment file was put in
//   place anew (opening a project), so the file is read and parsed first.
// ReadMaterialFile/Windows1251, /Utf8: a material table file of nearly
//   1 MiB (every section padded with remark keys before its own keys),
//   its Russian names in Windows-1251 or in UTF-8, read into a table.
// IniLargeFile/EmptyLines: an INI file of 16 MiB, all empty lines but
//   for one section with one key at the end, opened and that key read (the
//   whole file read and parsed).
// IniLargeFile/ShortKeys: an INI file of 16 MiB, one section of short
//   "a=b" lines, opened and a missing key read (every line looked at).
// OpenLargeProject: a valid project of 24 MB whose 16 MiB comment part is
//   all empty lines but for the first series' comment: the file read and
//   checked, the comment file put in place and the first series' comment
//   read, as opening a project does.

#include <benchmark/benchmark.h>

#include "archive/ArchiveStore.h"
#include "archive/CommentFile.h"
#include "archive/ProjectFile.h"
#include "archive/SeriesOps.h"
#include "archive/support_records.h"
#include "device/DeviceProtocol.h"
#include "platform/IniFile.h"
#include "reftables/TableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kSeries = 1024;

// About 330 characters in Windows-1251, two lines (0x01 between them).
QByteArray commentText(int series)
{
    QByteArray text = "Column " + QByteArray::number(series) + ", floor 3, north face\x01";
    // "Поверхность сухая, " in Windows-1251.
    const QByteArray russian("\xcf\xee\xe2\xe5\xf0\xf5\xed\xee\xf1\xf2\xfc \xf1\xf3\xf5\xe0\xff, ");
    while (text.size() < 330)
        text += russian;
    return text.left(330);
}

struct CommentFixture {
    QTemporaryDir dir;
    QString commentPath = dir.filePath(QStringLiteral("Comment.ini"));
    QByteArray commentBytes;
    std::unique_ptr<archive::ArchiveStore> store = testsupport::NewStore();

    CommentFixture()
    {
        std::vector<std::uint16_t> order;
        for (std::uint16_t i = 0; i < archive::kSlotCount; ++i) {
            order.push_back(static_cast<std::uint16_t>((i + 517) % archive::kSlotCount));
            store->Data[i] = testsupport::MakeSeries({20.0f, 21.0f, 22.0f});
            store->Data[i].SeriesNumber = i;
        }
        testsupport::LinkSlots(*store, order, true);
        commentBytes = "[Comment]\r\n";
        for (int i = 1; i <= kSeries; ++i)
            commentBytes += QByteArray::number(i) + '=' + commentText(i) + "\r\n";
        if (!archive::PlaceCommentFile(commentPath, commentBytes))
            std::abort();
    }
};

CommentFixture &commentFixture()
{
    static CommentFixture f;
    return f;
}

void BM_DeleteAllSeries(benchmark::State &state)
{
    CommentFixture &f = commentFixture();
    auto work = testsupport::NewStore();
    for (auto _ : state) {
        state.PauseTiming();
        *work = *f.store;
        if (!archive::PlaceCommentFile(f.commentPath, f.commentBytes))
            state.SkipWithError("comment file not placed");
        state.ResumeTiming();
        const archive::SeriesDeletion done = archive::DeleteSeriesRange(*work, 0, kSeries - 1, f.commentPath);
        if (done.Deleted != kSeries || !done.CommentsUpdated)
            state.SkipWithError("not deleted");
    }
}
BENCHMARK(BM_DeleteAllSeries)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CommentAfterClick(benchmark::State &state)
{
    CommentFixture &f = commentFixture();
    if (!archive::PlaceCommentFile(f.commentPath, f.commentBytes))
        state.SkipWithError("comment file not placed");
    std::uint32_t ordinal = 0;
    for (auto _ : state) {
        const QString text = archive::GetComment(f.commentPath, *f.store, ordinal);
        if (text.isEmpty())
            state.SkipWithError("no comment");
        benchmark::DoNotOptimize(text.constData());
        ordinal = (ordinal + 389) % kSeries;
    }
}
BENCHMARK(BM_CommentAfterClick)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CommentAfterOpen(benchmark::State &state)
{
    CommentFixture &f = commentFixture();
    std::uint32_t ordinal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!archive::PlaceCommentFile(f.commentPath, f.commentBytes))
            state.SkipWithError("comment file not placed");
        state.ResumeTiming();
        const QString text = archive::GetComment(f.commentPath, *f.store, ordinal);
        if (text.isEmpty())
            state.SkipWithError("no comment");
        benchmark::DoNotOptimize(text.constData());
        ordinal = (ordinal + 389) % kSeries;
    }
}
BENCHMARK(BM_CommentAfterOpen)->Unit(benchmark::kMicrosecond)->UseRealTime();

struct TableFixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("large.mtvelor"));

    // utf8: the Russian names in UTF-8 (a Linux editor's file), else in
    // Windows-1251.
    explicit TableFixture(bool utf8)
    {
        const int rows = static_cast<int>(device::tableRows(device::TableKind::Material));
        const qint64 budget = reftables::kMaxTableFileSize - 4096;
        const QByteArray remark = "=checked against the reference hammer, batch 2024-11, site B\r\n";
        const int remarksPerSection =
            static_cast<int>((budget / rows - 120) / (remark.size() + QByteArray("Remark0000").size()));
        QByteArray bytes;
        for (int row = 0; row < rows; ++row) {
            bytes += "[Mt" + QByteArray::number(row).rightJustified(3, '0') + "]\r\n";
            for (int i = 0; i < remarksPerSection; ++i)
                bytes += "Remark" + QByteArray::number(i).rightJustified(4, '0') + remark;
            bytes += (utf8 ? QStringLiteral("NameRus=Бетон ").toUtf8() : QByteArray("NameRus=\xc1\xe5\xf2\xee\xed "))
                     + QByteArray::number(row) + "\r\n"; // "Бетон n"
            bytes += "NameEng=Concrete " + QByteArray::number(row) + "\r\n";
            bytes += "a0=1.250E+00\r\na1=9.870E-01\r\na2=-3.400E-03\r\n";
        }
        QFile file(path);
        if (bytes.size() > reftables::kMaxTableFileSize || !file.open(QIODevice::WriteOnly) ||
            file.write(bytes) != bytes.size() || !file.flush())
            std::abort();
    }
};

void BM_ReadMaterialFile(benchmark::State &state, bool utf8)
{
    TableFixture f(utf8);
    std::vector<quint8> table(device::tableRows(device::TableKind::Material) *
                              device::tableRecordSize(device::TableKind::Material));
    for (auto _ : state) {
        if (reftables::ReadTableFile(f.path, device::TableKind::Material, table, u".", {}) !=
            reftables::TableFileRead::Loaded)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(table.data());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(f.path).size());
}
BENCHMARK_CAPTURE(BM_ReadMaterialFile, Windows1251, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReadMaterialFile, Utf8, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// A file of exactly 16 MiB: `head`, then `line` again and again, then
// `tail`.
void writeLargeFile(const QString &path, const QByteArray &head, const QByteArray &line, const QByteArray &tail)
{
    const qint64 size = platform::IniFile::MaxFileSize;
    QByteArray bytes = head;
    bytes.reserve(size);
    while (bytes.size() + line.size() + tail.size() <= size)
        bytes += line;
    bytes += tail;
    bytes += QByteArray(size - bytes.size(), '\n');
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        std::abort();
}

// A large INI file and the read made of it.
struct LargeIni {
    QByteArray head, line, tail;
    QString key;      // in section Config
    QString expected; // its value ("none": missing)
};

void BM_IniLargeFile(benchmark::State &state, const LargeIni &what)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.ini"));
    writeLargeFile(path, what.head, what.line, what.tail);
    for (auto _ : state) {
        const platform::IniFile ini(path);
        if (ini.ReadString(QStringLiteral("Config"), what.key, QStringLiteral("none")) != what.expected)
            state.SkipWithError("not read");
    }
    state.SetBytesProcessed(state.iterations() * platform::IniFile::MaxFileSize);
}
BENCHMARK_CAPTURE(BM_IniLargeFile, EmptyLines,
                  LargeIni{QByteArray(), "\r\n", "[Config]\r\nLangId=Eng\r\n", QStringLiteral("LangId"),
                           QStringLiteral("Eng")})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_IniLargeFile, ShortKeys,
                  LargeIni{"[Config]\r\n", "a=b\r\n", QByteArray(), QStringLiteral("LangId"), QStringLiteral("none")})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OpenLargeProject(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("large.velor"));
    const QString commentPath = dir.filePath(QStringLiteral("Comment.ini"));
    {
        auto store = testsupport::NewStore();
        store->Data[0] = testsupport::MakeSeries({20.0f, 21.0f, 22.0f});
        testsupport::LinkSlots(*store, {0}, true);
        QByteArray comments = "[Comment]\r\n1=North face, floor 3\r\n";
        comments += QByteArray(archive::kMaxCommentBytes - comments.size(), '\n');
        if (archive::WriteProjectFile(project, *store, comments) != archive::ProjectWriteStatus::Written)
            std::abort();
    }
    for (auto _ : state) {
        archive::ProjectReadResult result = archive::ReadProjectFile(project);
        if (!result.ok() || !archive::PlaceCommentFile(commentPath, result.Comments))
            state.SkipWithError("not read");
        result.Comments.clear();
        if (archive::GetComment(commentPath, *result.Store, 0) != u"North face, floor 3")
            state.SkipWithError("no comment");
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(archive::kProjectFixedBytes + archive::kMaxCommentBytes));
}
BENCHMARK(BM_OpenLargeProject)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
