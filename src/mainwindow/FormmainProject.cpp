// Project files: opening (from the file dialog or the command line),
// saving and saving under a name, the question before unsaved changes are
// given up, the window title, and the file dialogs and message boxes these
// use.
//
// Each of these commands holds the archive (ArchiveBusy) from its first step
// to its last, and the steps it runs for itself (the save asked for before
// an open, the save falling back to Save As) run under that same scope.
//
// A file that is refused (missing, damaged, or whose comments cannot be
// put in place) changes nothing: the archive, the project name, the title
// and the unsaved mark stay as they were, so the refused name never
// becomes the target of the next save. A save writes a temporary file
// beside the target and renames it only when it is complete; a failed save
// keeps the unsaved mark and leaves the old file as it was.

#include "mainwindow/Formmain.h"

#include "archive/ArchiveStore.h"
#include "archive/CommentFile.h"
#include "archive/ProjectFile.h"
#include "archive/ProjectTitle.h"
#include "device/UsbTextTable.h"
#include "mainwindow/Messages.h"
#include "platform/FileErrors.h"
#include "platform/IniFile.h"
#include "platform/widgets/StatusBar.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

const QString kConfig = QStringLiteral("Config");
const QString kLastReadPath = QStringLiteral("LastReadPath");
// The filter of the dialog shown again after a file named on the command
// line could not be opened.
const QString kCommandLineFilter = QStringLiteral("DataFile (*.velor)|*.velor|All files (*.*)|*.*");

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString folderOf(const QString &file)
{
    return withSlash(QFileInfo(file).absolutePath());
}

bool folderExists(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

} // namespace

// ---- Window title --------------------------------------------------------------------

QString TForm1::NewApplicationTitle()
{
    // The caption is also the caption of every message box of the window.
    setWindowTitle(archive::ApplicationTitle(UiText(0), Project.ProjectPath(), Project.DataChanged())); // "VELOR-3.9/4.1"
    return archive::ProjectShortName(Project.ProjectPath());
}

int TForm1::MessageBox(int icon, const QString &text, int buttons, int defaultButton, bool owned)
{
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), windowTitle(), text,
                    QMessageBox::StandardButtons(buttons), owned && isVisible() ? this : nullptr);
    // File names are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
}

ArchiveBusy TForm1::TakeArchive(ArchiveCommand command)
{
    ArchiveBusy busy = Project.TryTake(command);
    if (!busy) {
        if (const std::optional<ArchiveCommand> holder = Project.Holder())
            ShowRefusal(*holder);
    }
    return busy;
}

void TForm1::ShowRefusal(ArchiveCommand holder)
{
    // "Wait for the end of ..." stands in panel 0 until that command ends.
    const QString text = UiText(BusyTextEntry(holder));
    standingRefusal_ = text;
    SetStatusBarGeneral(text);
}

void TForm1::RefusalLetGo()
{
    // The command a refusal named has ended: a refusal still in panel 0
    // would name what no longer runs. The history keeps its line.
    if (standingRefusal_.isEmpty())
        return;
    if (StatusBar1 && StatusBar1->panelText(0) == standingRefusal_)
        SetStatusPanel0(QString());
    standingRefusal_.clear();
}

void TForm1::AnnounceEnd(ArchiveBusy &held, ArchiveCommand command, const QString &text)
{
    // The status text lets events run: a key typed while the command was
    // ending starts its own command there, rather than meeting a refusal
    // that names one already over. A step run for another command (the
    // save asked for before an open or a read) says its text under that
    // command's scope.
    if (held && Project.Holder() == command)
        held.Release();
    SetStatusBarGeneral(text);
}

bool TForm1::SaveRequest(ArchiveBusy &held)
{
    const int answer = MessageBox(QMessageBox::Question, UiText(98), // "Data changed. Save to file?"
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, true);
    if (answer != QMessageBox::Yes)
        return true;
    if (!held) {
        // Asked by the close query while another command held the archive:
        // the save waits for it, and says so. Taken as the close's, which
        // goes on after the save.
        held = TakeArchive(ArchiveCommand::CloseQuery);
        if (!held)
            return false;
    }
    return SaveProject(held);
}

// ---- File dialogs ----------------------------------------------------------------------

QStringList TForm1::DialogNameFilters(const QString &vclFilter)
{
    const QStringList parts = vclFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i].trimmed();
        // The text names its patterns in parentheses; Qt reads them from there.
        const int open = text.lastIndexOf(QLatin1Char('('));
        if (open > 0 && text.endsWith(QLatin1Char(')')))
            text = text.left(open).trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*"); // every file, also those without an extension
        }
        filters << text + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

QString TForm1::AskOpenFileName(const QString &fileName, const QString &folder, const QString &vclFilter)
{
    QFileDialog dialog(isVisible() ? this : nullptr, UiText(58), folder); // "Open file..."
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(DialogNameFilters(vclFilter));
    dialog.setDefaultSuffix(QStringLiteral("velor"));
    if (!fileName.isEmpty())
        dialog.selectFile(QFileInfo(fileName).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString TForm1::AskSaveFileName(const QString &fileName, const QString &folder)
{
    QFileDialog dialog(isVisible() ? this : nullptr, UiText(4), folder); // "Save as..."
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(DialogNameFilters(UiText(99))); // "Projects Files (*.velor)|*.velor|..."
    dialog.setDefaultSuffix(QStringLiteral("velor"));
    if (!fileName.isEmpty())
        dialog.selectFile(QFileInfo(fileName).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// The dialog asks before it replaces the file it names; when ".velor" is
// appended afterwards, the file that will really be replaced is asked
// about in the same words.
bool TForm1::ConfirmReplace(const QString &path)
{
    const QString text =
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(QFileInfo(path).fileName());
    return MessageBox(QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, true) ==
           QMessageBox::Yes;
}

QString TForm1::LastReadFolder()
{
    if (!SettingsIni)
        return DocDir;
    return SettingsIni->ReadString(kConfig, kLastReadPath, DocDir);
}

// The folder of a chosen file, for the next dialog. Remembering it is a
// convenience: a settings file that cannot be written stops no open and
// no save.
void TForm1::StoreLastReadPath(const QString &file)
{
    if (!SettingsIni)
        return;
    try {
        SettingsIni->WriteString(kConfig, kLastReadPath, folderOf(file));
    } catch (...) {
    }
}

// ---- Opening ---------------------------------------------------------------------------

void TForm1::AOpenExecute(QObject *sender)
{
    Guarded("AOpenExecute", [&] {
        ArchiveBusy busy = TakeArchive(ArchiveCommand::Open);
        if (!busy)
            return;
        // A wanted save that did not happen keeps the archive on screen.
        if (sender && Project.DataChanged() && !SaveRequest(busy))
            return;
        // An edit still waiting for its timer goes into the comments of the
        // archive it was typed in.
        FlushPendingComment(busy);

        QString name;
        if (sender) {
            const QString &project = Project.ProjectPath();
            QString folder = project.isEmpty() ? LastReadFolder() : folderOf(project);
            if (!folderExists(folder))
                folder = DocDir;
            name = AskOpenFileName(project, withSlash(folder), UiText(99)); // "Projects Files (*.velor)|..."
            if (name.isEmpty())
                return;
        } else {
            name = JoinCommandLine(CommandLine);
        }
        OpenProject(busy, name, sender != nullptr);
    });
}

void TForm1::OpenProject(ArchiveBusy &held, QString name, bool fromDialog)
{
    archive::ProjectReadResult file;
    for (;;) {
        name = QFileInfo(name).absoluteFilePath();
        StoreLastReadPath(name);
        file = archive::ReadProjectFile(name);
        if (file.Status != archive::ProjectReadStatus::CannotOpen)
            break;
        // A file that cannot be opened: the dialog again.
        QString folder = folderOf(name);
        if (!folderExists(folder))
            folder = DocDir;
        name = AskOpenFileName(name, folder, fromDialog ? UiText(99) : kCommandLineFilter);
        if (name.isEmpty())
            return;
    }
    if (!file.ok()) {
        // "File is not readable or damaged: <name>"; nothing has changed.
        MessageBox(QMessageBox::Warning, UiText(59) + QStringLiteral(": ") + archive::ProjectFileName(name),
                   QMessageBox::Ok, QMessageBox::Ok, false);
        return;
    }

    // The comments go into place first: when they cannot, nothing changes.
    QString commentPath;
    if (!file.Comments.isEmpty()) {
        CreateTempDir();
        if (TempDir.isEmpty())
            return;
        commentPath = archive::CommentFilePath(TempDir);
        int error = 0;
        if (!archive::PlaceCommentFile(commentPath, file.Comments, &error)) {
            MessageBox(QMessageBox::Warning,
                       platform::WithReason(UiText(77) + QStringLiteral(": ") + commentPath,
                                            platform::FileErrorText(error)),
                       QMessageBox::Ok, QMessageBox::Ok, true);
            return;
        }
    } else if (!Project.CommentPath().isEmpty()) {
        // The comments of the earlier archive go with it.
        archive::RemoveCommentFile(Project.CommentPath());
    }

    // From here on nothing can refuse the file.
    SetDeviceGeneration(2);
    ShowNewArchive(held, std::move(file.Store), name, commentPath, false);
    ResetSyncEvents();
    // The lamp before the text: a read started inside the text keeps its own.
    LampOn(platform::StatusBar::lampOff());
    AnnounceEnd(held, ArchiveCommand::Open,
                archive::ProjectStatusText(UiText(60), name, archive::Archive().RecordCount)); // "File readed \""
}

// ---- A new archive on screen ---------------------------------------------------------

void TForm1::ShowNewArchive(const ArchiveBusy &held, std::shared_ptr<archive::ArchiveStore> store,
                            const QString &projectPath, const QString &commentPath, bool changed)
{
    // The callers have written an edit still waiting into the comments of
    // the archive that goes. The window's state is whole before anything
    // can let events run: the store (moved into place, never copied), its
    // project, its comment file and the unsaved mark; then the title, table
    // 1 once and its first series chosen once, as a click would: table 2,
    // the coefficients, the charts and the comment of series 0.
    Project.ShowNewArchive(held, std::move(store), projectPath, commentPath, changed);
}

// ---- Saving ------------------------------------------------------------------------------

namespace {

void showNoData(TForm1 &form)
{
    QMessageBox box(QMessageBox::NoIcon, form.windowTitle(), device::usbText(device::TxtNoData), QMessageBox::Ok,
                    form.isVisible() ? &form : nullptr);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

bool TForm1::ASaveExecute(QObject *)
{
    bool saved = false;
    Guarded("ASaveExecute", [&] {
        if (ArchiveBusy busy = TakeArchive(ArchiveCommand::Save))
            saved = SaveProject(busy);
    });
    return saved;
}

bool TForm1::ASaveAsExecute(QObject *)
{
    bool saved = false;
    Guarded("ASaveAsExecute", [&] {
        if (ArchiveBusy busy = TakeArchive(ArchiveCommand::Save))
            saved = SaveProjectAs(busy);
    });
    return saved;
}

void TForm1::ShowSaveFailure(archive::ProjectWriteStatus status, const QString &target, int error)
{
    // "Can't create data file...: <path>" and why; the data stay unsaved.
    const QString reason = status == archive::ProjectWriteStatus::CommentsTooLarge
                               ? UiText(128) // "The comments take more than 16 MB, ..."
                               : platform::FileErrorText(error);
    MessageBox(QMessageBox::Warning, platform::WithReason(UiText(77) + QStringLiteral(": ") + target, reason),
               QMessageBox::Ok, QMessageBox::Ok, true);
}

bool TForm1::SaveProject(ArchiveBusy &held)
{
    bool saved = false;
    Guarded("ASaveExecute", [&] {
        if (archive::Archive().RecordCount == 0) {
            showNoData(*this);
            return;
        }
        FlushPendingComment(held);
        if (Project.ProjectPath().isEmpty()) {
            saved = SaveProjectAs(held);
            return;
        }
        const QString target = archive::WithProjectExtension(Project.ProjectPath());
        int error = 0;
        // Comments the comment file could not take yet go into the project
        // all the same.
        const archive::ProjectWriteStatus status = archive::SaveProjectFile(
            target, archive::Archive(), Project.CommentPath(), Project.PendingComments(), &error);
        switch (status) {
        case archive::ProjectWriteStatus::Written:
            Project.SetSaved(target);
            saved = true;
            AnnounceEnd(held, ArchiveCommand::Save,
                        archive::ProjectStatusText(UiText(61), target, archive::Archive().RecordCount)); // "File saved \""
            break;
        case archive::ProjectWriteStatus::CannotCreate:
            saved = SaveProjectAs(held);
            break;
        case archive::ProjectWriteStatus::WriteFailed:
        case archive::ProjectWriteStatus::CommentsTooLarge:
            ShowSaveFailure(status, target, error);
            break;
        }
    });
    return saved;
}

bool TForm1::SaveProjectAs(ArchiveBusy &held)
{
    bool saved = false;
    Guarded("ASaveAsExecute", [&] {
        if (archive::Archive().RecordCount == 0) {
            showNoData(*this);
            return;
        }
        FlushPendingComment(held);

        QString file;
        QString folder;
        const QString &project = Project.ProjectPath();
        if (!project.isEmpty()) {
            file = project;
            folder = folderOf(project);
        } else {
            folder = LastReadFolder();
            file = archive::DefaultProjectFileName(QDateTime::currentDateTime()); // yymmdd.hhmm.velor
        }
        if (!folderExists(folder))
            folder = ExeDir;
        folder = withSlash(folder);

        for (;;) {
            QString name = AskSaveFileName(file, folder);
            if (name.isEmpty())
                return;
            if (archive::IsMaterialTableFile(name)) {
                // A material-table name: offered again as a project name.
                file = archive::ToProjectExtension(name);
                folder = folderOf(file);
                continue;
            }
            const QString chosen = name;
            name = archive::WithProjectExtension(name);
            if (name != chosen && QFileInfo::exists(name) && !ConfirmReplace(name)) {
                file = name;
                folder = folderOf(name);
                continue;
            }
            StoreLastReadPath(name);
            int error = 0;
            const archive::ProjectWriteStatus status = archive::SaveProjectFile(
                name, archive::Archive(), Project.CommentPath(), Project.PendingComments(), &error);
            switch (status) {
            case archive::ProjectWriteStatus::Written:
                Project.SetSaved(name);
                saved = true;
                AnnounceEnd(held, ArchiveCommand::Save,
                            archive::ProjectStatusText(UiText(61), name, archive::Archive().RecordCount));
                return;
            case archive::ProjectWriteStatus::CannotCreate:
                if (MessageBox(QMessageBox::Warning, platform::WithReason(UiText(77), platform::FileErrorText(error)),
                               QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry,
                               true) == QMessageBox::Retry) {
                    file = name;
                    folder = folderOf(name);
                    continue;
                }
                return;
            case archive::ProjectWriteStatus::WriteFailed:
            case archive::ProjectWriteStatus::CommentsTooLarge:
                ShowSaveFailure(status, name, error);
                return;
            }
            return;
        }
    });
    return saved;
}
