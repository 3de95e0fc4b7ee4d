// Opening and saving the project file of a full archive: 1024 series in a
// wrapped ring, every slot filled, with a comment on every series (about
// 100 KB of comments), in a folder of the system's temporary folder.
//
// Open: the whole file read and checked into a new store, then applied to
// Archive as the window does. Save: the whole file written beside the
// target, flushed to disk and renamed over it.

#include <benchmark/benchmark.h>

#include "archive/ArchiveStore.h"
#include "archive/CommentFile.h"
#include "archive/ProjectFile.h"
#include "archive/support_records.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString project;
    QString commentPath;
    std::unique_ptr<archive::ArchiveStore> store = testsupport::NewStore();

    Fixture()
    {
        std::mt19937 rng(1024);
        auto bytes = archive::DataBytes(*store);
        for (std::byte &b : bytes)
            b = static_cast<std::byte>(rng() & 0xFF);
        std::vector<std::uint16_t> order;
        for (std::uint16_t i = 0; i < archive::kSlotCount; ++i)
            order.push_back(static_cast<std::uint16_t>((i + 517) % archive::kSlotCount));
        for (std::uint16_t i = 0; i < archive::kSlotCount; ++i) {
            store->Data[i].SeriesNumber = i;
            store->Data[i].RawImpactCount = 10;
        }
        testsupport::LinkSlots(*store, order, true);

        project = dir.filePath(QStringLiteral("full.velor"));
        commentPath = dir.filePath(QStringLiteral("Comment.ini"));
        QByteArray comments("[Comment]\r\n");
        for (int i = 1; i <= 1024; ++i)
            comments += QByteArray::number(i) + "=Column " + QByteArray::number(i) + ", floor 3\x01north face, "
                        "rebound checked\r\n";
        if (!archive::PlaceCommentFile(commentPath, comments) ||
            archive::SaveProjectFile(project, *store, commentPath) != archive::ProjectWriteStatus::Written)
            std::abort();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_OpenProject(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        archive::ProjectReadResult result = archive::ReadProjectFile(f.project);
        if (!result.ok())
            state.SkipWithError("not read");
        archive::Archive() = *result.Store;
        benchmark::DoNotOptimize(result.Comments.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(archive::kProjectFixedBytes));
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

void BM_SaveProject(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (archive::SaveProjectFile(f.project, *f.store, f.commentPath) != archive::ProjectWriteStatus::Written)
            state.SkipWithError("not saved");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(archive::kProjectFixedBytes));
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
