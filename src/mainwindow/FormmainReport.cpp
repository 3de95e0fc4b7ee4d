// The report and the about box of the main window.

#include "mainwindow/Formmain.h"

#include "archive/ArchiveStore.h"
#include "mainwindow/About.h"
#include "mainwindow/Messages.h"
#include "mainwindow/Report.h"
#include "platform/widgets/StringGridView.h"

#include "platform/IniFile.h"

#include <QAction>
#include <QMessageBox>

void TForm1::APrintExecute(QObject *sender)
{
    (void)sender;
    Guarded("APrintExecute", [&] {
        // An empty archive ends the action silently.
        if (archive::Archive().RecordCount == 0)
            return;
        // The question, the status text and the preview let events run: the
        // archive is held until the preview is closed.
        const ArchiveBusy busy = TakeArchive(ArchiveCommand::Report);
        if (!busy)
            return;
        const QString &project = Project.ProjectPath();
        report::ReportRun run;
        run.ProjectPath = project;
        run.RecordCount = archive::Archive().RecordCount;
        run.MPa = AMPa->isChecked();
        run.LanguageResource = ReportLanguageResource;
        // The exports start beside the project, else where the file dialogs
        // were last, else in the documents folder; the folder of an export
        // is remembered for the next file dialog.
        const QString lastRead =
            SettingsIni ? SettingsIni->ReadString(QStringLiteral("Config"), QStringLiteral("LastReadPath"), QString())
                        : QString();
        run.ExportFolder = report::ReportExportFolder(project, lastRead, DocDir);
        run.ExportFolderChosen = [this](const QString &folder) {
            if (!SettingsIni)
                return;
            // A settings file that cannot be written stops no export.
            try {
                SettingsIni->WriteString(QStringLiteral("Config"), QStringLiteral("LastReadPath"),
                                         folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
            } catch (...) {
            }
        };
        run.Caption = windowTitle();
        run.AskSelectedBlock = [this] { // "Report on the selected block?", no owner window
            return MessageBox(QMessageBox::Question, UiText(90), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::NoButton, false) == QMessageBox::Yes;
        };
        run.SetStatusBarGeneral = [this](const QString &text) { SetStatusBarGeneral(text); };
        report::RunReport(this, StringGrid1->model(), run);
    });
}

void TForm1::AAboutExecute(QObject *sender)
{
    (void)sender;
    Guarded("AAboutExecute", [this] { ShowAboutBox(this); });
}
