// Project files: opening (from the file dialog or the command line),
// saving and saving under a name, the question before unsaved changes are
// given up, the window title, and the file dialogs and message boxes these
// use.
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
    setWindowTitle(archive::ApplicationTitle(UiText(0), ProjectPath, DataChanged)); // "VELOR-3.9/4.1"
    return archive::ProjectShortName(ProjectPath);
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

bool TForm1::SaveRequest()
{
    const int answer = MessageBox(QMessageBox::Question, UiText(98), // "Data changed. Save to file?"
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, true);
    if (answer != QMessageBox::Yes)
        return true;
    return ASaveExecute(nullptr);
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
        if (ArchiveBusy())
            return;
        // A wanted save that did not happen keeps the archive on screen.
        if (sender && DataChanged && !SaveRequest())
            return;
        // An edit still waiting for its timer goes into the comments of the
        // archive it was typed in.
        FlushPendingComment();

        QString name;
        if (sender) {
            QString folder = ProjectPath.isEmpty() ? LastReadFolder() : folderOf(ProjectPath);
            if (!folderExists(folder))
                folder = DocDir;
            name = AskOpenFileName(ProjectPath, withSlash(folder), UiText(99)); // "Projects Files (*.velor)|..."
            if (name.isEmpty())
                return;
        } else {
            name = JoinCommandLine(CommandLine);
        }
        OpenProject(name, sender != nullptr);
    });
}

void TForm1::OpenProject(QString name, bool fromDialog)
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
    } else if (!CommentPath.isEmpty()) {
        // The comments of the earlier archive go with it.
        archive::RemoveCommentFile(CommentPath);
    }

    // From here on nothing can refuse the file.
    SetDeviceGeneration(2);
    ShowNewArchive(std::move(file.Store), name, commentPath, false);
    ResetSyncEvents();
    SetStatusBarGeneral(archive::ProjectStatusText(UiText(60), name, archive::Archive().RecordCount)); // "File readed \""
    LampOn(platform::StatusBar::lampOff());
}

// ---- A new archive on screen ---------------------------------------------------------

void TForm1::ShowNewArchive(std::shared_ptr<archive::ArchiveStore> store, const QString &projectPath,
                            const QString &commentPath, bool changed)
{
    // The window's state is whole before anything can let events run: the
    // store (moved into place, never copied), its project, its comment file
    // and the unsaved mark.
    archive::ReplaceArchive(std::move(store));
    ProjectPath = projectPath;
    CommentPath = commentPath;
    DataChanged = changed;
    NewApplicationTitle();
    // Table 1 once; its first series chosen once, as a click would: table
    // 2, the coefficients, the charts and the comment of series 0.
    DataTable1Fill();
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
        if (ArchiveBusy())
            return;
        if (archive::Archive().RecordCount == 0) {
            showNoData(*this);
            return;
        }
        FlushPendingComment();
        if (ProjectPath.isEmpty()) {
            saved = ASaveAsExecute(nullptr);
            return;
        }
        const QString target = archive::WithProjectExtension(ProjectPath);
        int error = 0;
        switch (archive::SaveProjectFile(target, archive::Archive(), CommentPath, &error)) {
        case archive::ProjectWriteStatus::Written:
            ProjectPath = target;
            DataChanged = false;
            NewApplicationTitle();
            SetStatusBarGeneral(archive::ProjectStatusText(UiText(61), target, archive::Archive().RecordCount)); // "File saved \""
            saved = true;
            break;
        case archive::ProjectWriteStatus::CannotCreate:
            saved = ASaveAsExecute(nullptr);
            break;
        case archive::ProjectWriteStatus::WriteFailed:
            // "Can't create data file...: <path>" and why; the data stay
            // unsaved.
            MessageBox(QMessageBox::Warning,
                       platform::WithReason(UiText(77) + QStringLiteral(": ") + target, platform::FileErrorText(error)),
                       QMessageBox::Ok, QMessageBox::Ok, true);
            break;
        }
    });
    return saved;
}

bool TForm1::ASaveAsExecute(QObject *)
{
    bool saved = false;
    Guarded("ASaveAsExecute", [&] {
        if (ArchiveBusy())
            return;
        if (archive::Archive().RecordCount == 0) {
            showNoData(*this);
            return;
        }
        FlushPendingComment();

        QString file;
        QString folder;
        if (!ProjectPath.isEmpty()) {
            file = ProjectPath;
            folder = folderOf(ProjectPath);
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
            switch (archive::SaveProjectFile(name, archive::Archive(), CommentPath, &error)) {
            case archive::ProjectWriteStatus::Written:
                ProjectPath = name;
                DataChanged = false;
                NewApplicationTitle();
                SetStatusBarGeneral(archive::ProjectStatusText(UiText(61), name, archive::Archive().RecordCount));
                saved = true;
                return;
            case archive::ProjectWriteStatus::CannotCreate:
                if (MessageBox(QMessageBox::Warning, platform::WithReason(UiText(77), platform::FileErrorText(error)),
                               QMessageBox::Abort | QMessageBox::Retry |
                                                                    QMessageBox::Ignore,
                               QMessageBox::Retry, true) == QMessageBox::Retry) {
                    file = name;
                    folder = folderOf(name);
                    continue;
                }
                return;
            case archive::ProjectWriteStatus::WriteFailed:
                MessageBox(QMessageBox::Warning,
                           platform::WithReason(UiText(77) + QStringLiteral(": ") + name, platform::FileErrorText(error)),
                           QMessageBox::Ok, QMessageBox::Ok, true);
                return;
            }
            return;
        }
    });
    return saved;
}
