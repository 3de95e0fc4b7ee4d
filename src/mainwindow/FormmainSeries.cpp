// Averaging and deleting series: the mean strength over the rows of table 1
// that are highlighted, the averages over the impacts of the series shown
// in table 2, and the deletion of the highlighted series with their
// comments. The averages are only shown in the status bar; a deletion
// changes the archive, which then counts as changed until it is saved.
// Each holds the archive (ArchiveBusy) for its whole length: its status
// text lets events run.

#include "mainwindow/Formmain.h"

#include "archive/ArchiveStore.h"
#include "archive/CommentFile.h"
#include "archive/SeriesOps.h"
#include "archive/SeriesStats.h"
#include "mainwindow/Messages.h"
#include "mainwindow/Tables.h"
#include "platform/widgets/StringGridView.h"

#include <QAction>

#include <algorithm>

namespace {

archive::RejectionBand bandOf(const QAction *rejection10)
{
    return rejection10->isChecked() ? archive::RejectionBand::Percent10 : archive::RejectionBand::Percent20;
}

} // namespace

bool TForm1::Table1Block(quint32 &first, quint32 &last)
{
    const platform::StringGridModel &t1 = StringGrid1->model();
    platform::GridRect block = t1.selection();
    if (block.isEmpty())
        block.top = block.bottom = t1.row();
    if (block.top < tables::Table1FixedRows || block.bottom < block.top)
        return false;
    first = static_cast<quint32>(block.top - tables::Table1FixedRows);
    last = static_cast<quint32>(block.bottom - tables::Table1FixedRows);
    return true;
}

void TForm1::AStringGrid1AveragingExecute(QObject *)
{
    Guarded("AStringGrid1AveragingExecute", [&] {
        quint32 first = 0;
        quint32 last = 0;
        if (!Table1Block(first, last))
            return;
        ArchiveBusy busy = TakeArchive(ArchiveCommand::Average);
        if (!busy)
            return;
        // "Series selected <bottom>...<top>, Rmid=<mean>"
        const QString text = archive::BlockAverageText(UiText(85), archive::Archive(), first, last, AMPa->isChecked(),
                                                       bandOf(ARejection10));
        if (!text.isEmpty())
            AnnounceEnd(busy, ArchiveCommand::Average, text);
    });
}

void TForm1::AStringGrid2AveragingExecute(QObject *)
{
    Guarded("AStringGrid2AveragingExecute", [&] {
        const int row = StringGrid1->model().row();
        if (row < tables::Table1FixedRows)
            return;
        ArchiveBusy busy = TakeArchive(ArchiveCommand::Average);
        if (!busy)
            return;
        // "Series average №<n>: U=..., R=... (<n> impacts); ..."
        const QString text = archive::SeriesAverageText(
            UiText(86), archive::ImpactCountTexts{UiText(87), UiText(88)}, archive::Archive(),
            static_cast<quint32>(row - tables::Table1FixedRows), AMPa->isChecked(), bandOf(ARejection10));
        if (!text.isEmpty())
            AnnounceEnd(busy, ArchiveCommand::Average, text);
    });
}

void TForm1::ADeleteResultsExecute(QObject *)
{
    Guarded("ADeleteResultsExecute", [&] {
        if (archive::Archive().RecordCount == 0)
            return;
        const ArchiveBusy busy = TakeArchive(ArchiveCommand::Delete);
        if (!busy)
            return;
        // An edit still waiting goes under its series before any goes.
        FlushPendingComment(busy);
        quint32 first = 0;
        quint32 last = 0;
        if (!Table1Block(first, last))
            return;
        // "Delete Result(s): <bottom>...<top>"
        const QString text = archive::DeletionText(UiText(76), archive::Archive(), first, last);
        if (text.isEmpty())
            return;
        // The status text lets events run before the series go: the archive
        // is held (nothing may replace or change it under the block just
        // named), and a comment typed then still lands under its series.
        SetStatusBarGeneral(text);
        FlushPendingComment(busy);
        QStringList keys;
        for (quint32 ordinal = first; ordinal <= last; ++ordinal)
            if (const std::optional<QString> key = archive::CommentKeyAt(archive::Archive(), ordinal))
                keys << *key;
        const archive::SeriesDeletion done =
            archive::DeleteSeriesRange(archive::Archive(), first, last, Project.CommentPath());
        // Their comments go too; a comment file that cannot lose them now
        // loses them at the next write, and no project carries them.
        Project.CommentsDeleted(keys, done.CommentsUpdated);

        // Both tables again; the row where the block began (or the new last
        // row) becomes current as a click on it: table 2, the charts and its
        // comment follow.
        Tables->DataTable1Fill();
        platform::StringGridModel &t1 = StringGrid1->model();
        t1.setRow(std::min(static_cast<int>(first) + tables::Table1FixedRows, t1.rowCount() - 1));
        if (!Project.DataChanged())
            Project.SetDataChanged(true);
    });
}
