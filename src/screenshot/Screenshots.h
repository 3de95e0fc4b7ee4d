#pragma once
// TfrmScreenshot: the window that shows the instrument's screen.
//
// It reads the screen through the device worker into a buffer of its own
// for every read (the worker holds that buffer until it is done with it),
// shows it in a blue and white frame at single or double size, saves it
// automatically in the documents folder (one fixed name, or the lowest free
// numbered name), copies it to the clipboard, saves it through a dialog and
// deletes the screenshots it saved. Its options live in section
// "Screenshot" of the settings file.
//
// One window at a time. The main window opens it with ShowScreenshotWindow
// (which, when the window is already open, brings it forward and reads a
// new picture). It frees itself when closed.
//
// A capture waits while the window thread's events go on, until the picture
// arrives or no transfer has moved data for 5000 ms (counted from the
// request and from each transfer since, so a slow capture that goes on is
// waited for to its end). Meanwhile a second capture is ignored and a
// close request is held until the wait is over. A picture is shown only
// when the whole screen arrived for that very request; after a time-out
// the read is dropped (the worker never delivers it, nor calls it read),
// the picture stays as it was and the capture button stays disabled until
// the worker has let go of that read's buffer and is idle (looked at every
// 100 ms); the main window's command meanwhile gets a status text that the
// instrument is still busy.
//
// "Write to file..." never replaces a file the user did not confirm: when
// the chosen type's extension turns the confirmed name into another
// existing file, the window asks before replacing it.
//
// Public API (namespace screenshot):
//   ScreenLink / LinkOf(USBThread *)   what the window needs of the worker
//   Context                            what the main window hands over
//   ShowScreenshotWindow(owner, ctx)   open, or bring forward and read
//   ScreenshotWindowOpen(), frmScreenshot()

#include "device/DeviceState.h"
#include "device/SyncEvents.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

namespace device {
class USBThread;
}
namespace platform {
class IniFile;
}

namespace screenshot {

// The device link as the window uses it.
struct ScreenLink {
    // DeviceConnected, ScreenTarget.
    std::shared_ptr<device::DeviceState> state;
    // "ScrReadedEvent".
    std::shared_ptr<device::SyncEvents> events;
    // Puts the buffer into ScreenTarget and sets "ScreenRdEvent".
    std::function<void(std::shared_ptr<device::ScreenImage>)> requestRead;

    bool usable() const { return state && events && requestRead; }
};

// The link through the worker thread; empty for a null thread. The thread
// must outlive the window.
ScreenLink LinkOf(device::USBThread *thread);

// What the save dialog is opened with.
struct SaveDialogSetup {
    QString Title;          // "Save as..."
    QString Folder;         // start folder, ending in "/"
    QString FileName;       // "Screenshot" + DefaultExt
    QString Filter;         // "description|mask"
    QString DefaultExt;     // ".png"
};

struct Context {
    ScreenLink Link;
    // The settings file; null (or an empty function) reads defaults and
    // writes nothing. Asked at every use, so the main window may release
    // the file at shutdown.
    std::function<platform::IniFile *()> Settings;
    // The documents folder, ending in "/".
    QString DocDir;
    // Status panel 0 and a history line.
    std::function<void(const QString &)> SetStatusBarGeneral;
    // The window text of an entry in the current language.
    std::function<QString(int)> Text;
    // Caption of the deletion question (the application's title).
    std::function<QString()> ApplicationTitle;
    // The longest wait for a capture without a transfer that moves data,
    // in ms.
    int CaptureTimeoutMs = 5000;

    // The platform's dialogs; empty: the standard ones.
    // The application's error report (a file or settings write failed).
    std::function<void(QWidget *window, const QString &message)> ShowError;
    // Yes/No with a warning icon, No the default; true for Yes.
    std::function<bool(const QString &caption, const QString &question)> AskWarningYesNo;
    // The chosen file name, or empty when the user cancelled.
    std::function<QString(QWidget *window, const SaveDialogSetup &setup)> ExecuteSaveDialog;
};

class TfrmScreenshot : public QWidget
{
    Q_OBJECT
public:
    TfrmScreenshot(QWidget *owner, Context context);
    ~TfrmScreenshot() override;

    // ---- Handlers -------------------------------------------------------------
    void Timer1Timer();
    void BtnGetPictureClick();
    void btnCopyClick();
    void btnSaveToFileClick();
    void cbFileTypeChange();
    void cbDoubleClick();
    void cbAutoIncClick();
    void cbAutoCopyClick();
    void cbAutoSaveClick();
    void BtnDeleteClick();
    void BtnCloseClick();

    // ---- Methods --------------------------------------------------------------
    void SetFormSize();
    // Draws ScreenData into the shown picture, then the automatic save and
    // copy.
    void ShowPicture();
    // Shows the name in lblFileName (shortened to the window's width, the
    // full name as its tool tip), centred.
    void FillFileName(const QString &name);
    // Writes the shown picture under the name with the chosen type's
    // extension; false (the error reported) when the write failed.
    bool SaveToFile(const QString &name);
    void DisableButtons();
    void EnableButtons();

    // ---- State ----------------------------------------------------------------
    // The last picture that arrived whole (all zero until the first).
    const device::ScreenImage &ScreenData() const { return *m_screenData; }
    // The shown picture, frame included.
    const QImage &CurrentImage() const { return m_currentImage; }
    bool Capturing() const { return m_capturing; }
    // A read that timed out is still with the worker: the capture button
    // stays disabled until the worker is idle.
    bool WorkerBusy() const { return m_workerBusy; }
    bool AutoSaved(int item, bool doubleSize) const;
    bool AutoCopied() const { return m_autoCopied; }
    QString DefaultExt() const { return m_defaultExt; }
    QString Filter() const { return m_filter; }

    // Name used by the last automatic save.
    QString FileName;
    // True while the constructor applies the settings.
    bool Loading = true;

    // ---- Components -----------------------------------------------------------
    QFrame *Bevel1 = nullptr;
    QLabel *Image320x240 = nullptr;
    QLabel *Image2x320x240 = nullptr;
    QCheckBox *cbDouble = nullptr;
    QCheckBox *cbAutoCopy = nullptr;
    QCheckBox *cbAutoSave = nullptr;
    QCheckBox *cbAutoInc = nullptr;
    QPushButton *BtnGetPicture = nullptr;
    QPushButton *BtnClose = nullptr;
    QPushButton *BtnCopy = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnDelete = nullptr;
    QComboBox *cbFileType = nullptr;
    QLabel *lblFileName = nullptr;
    QTimer *Timer1 = nullptr;
    QLabel *CurrentImageLabel = nullptr;
    // Holds the picture over the bevel; scrolls it only where the screen is
    // too small for it beside the controls.
    QScrollArea *PictureArea = nullptr;

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    class Busy;
    friend class Busy;

    void FormCreate();
    void FormActivate();
    void PlaceWindow();
    bool IsDouble() const;
    QString Text(int entry) const;
    platform::IniFile *Settings() const;
    QString ReadSetting(const QString &key, const QString &defaultValue) const;
    // Writes a key; a failed write is reported and the handler goes on.
    void WriteSetting(const QString &key, const QString &value);
    void WriteSetting(const QString &key, int value);
    void ReportError(const QString &message);
    void Status(const QString &text);
    void CopyToClipboard();
    // The wait for the read into target: true when it arrived.
    bool WaitForCapture(const std::shared_ptr<device::ScreenImage> &target);
    // True when the read that timed out last may still write into its
    // buffer.
    bool EarlierReadRunning();
    // After a time-out: gives the capture back once the worker has let go
    // of that read's buffer and is idle.
    void CheckWorkerIdle();

    Context m_ctx;
    std::unique_ptr<device::ScreenImage> m_screenData;
    std::shared_ptr<device::ScreenImage> m_timedOutRead;
    QImage m_currentImage;
    std::array<bool, 6> m_autoSaved{};
    bool m_autoCopied = false;
    QString m_defaultExt;
    QString m_filter;
    bool m_capturing = false;
    // A read timed out and the worker has not yet been seen idle since.
    bool m_workerBusy = false;
    QTimer *m_idleCheck = nullptr;
    int m_busy = 0;
    bool m_closePending = false;
    bool m_closing = false;
};

// Whether the window is open (set when it is made, cleared when it closes).
bool ScreenshotWindowOpen();
// The open window, or null.
TfrmScreenshot *frmScreenshot();

// The main window's screenshot command: an open window is brought forward
// and reads a new picture; otherwise the window is made and shown (its
// first read starts 100 ms later). Returns the window.
TfrmScreenshot *ShowScreenshotWindow(QWidget *owner, Context context);

} // namespace screenshot
