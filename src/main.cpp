#include "mainwindow/Formmain.h"
#include "mainwindow/QtTranslations.h"
#include "platform/AtomicFile.h"
#include "platform/Language.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

namespace {

// The platform's last line of defence: anything an event handler lets
// escape is shown here instead of crossing the event loop.
class VelorApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            ShowException(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            ShowException(QString());
        }
        return false;
    }

    static void ShowException(const QString &message) noexcept
    {
        try {
            QMessageBox::critical(nullptr, ApplicationTitle(), message);
        } catch (...) {
        }
    }
};

// Windows place themselves only under X11: where the user has not chosen a
// window system and an X display exists (also under Wayland, through
// XWayland), the program asks for X11.
void ChooseWindowSystem()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace

int main(int argc, char *argv[])
{
    // A file-size limit fails a write with its reason, as a full disk
    // does, instead of ending the program in the middle of a save.
    platform::IgnoreFileSizeLimitSignal();
    ChooseWindowSystem();

    // The arguments name a project file; Qt sees none of them, so none is
    // ever taken as a Qt option.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    static char programName[] = "VELOR41TFT";
    int qtArgc = 1;
    char *qtArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};

    VelorApplication app(qtArgc, qtArgv);
    // Only the shutdown sequence ends the program.
    app.setQuitOnLastWindowClosed(false);
    app.setApplicationVersion(QStringLiteral(VELOR_VERSION));
    // Qt's own texts (message box buttons, file dialogs) in the interface
    // language from the first box on; the stored language replaces it when
    // the settings are read.
    qttranslations::Apply(platform::LangIndex);
    try {
        TForm1 form;
        Form1 = &form;
        form.FormCreate();
        form.CreateStatusHistoryWindow();
        form.CommandLine = arguments;
        form.CommandString();
        form.show();
        app.exec();
        Form1 = nullptr;
    } catch (const std::exception &e) {
        Form1 = nullptr;
        VelorApplication::ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Form1 = nullptr;
        VelorApplication::ShowException(QString());
    }
    return 0;
}
