#pragma once
// What the material and object-name editors need from the program: the
// device link, the settings file, the documents folder, the texts of the
// main window in the current language, and the application title. The main
// window fills one and hands it to ShowMaterialsEditor / ShowObjectsEditor.
//
// The message boxes and file dialogs go through replaceable functions so
// that the editors can be driven in tests; left empty, the real ones
// (ShowEditorMessage, ShowEditorOpenDialog, ShowEditorSaveDialog) are used.

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace device {
class USBThread;
struct DeviceState;
} // namespace device

namespace platform {
class IniFile;
}

class QWidget;

namespace reftables {

// Entries of the main window's text table that the editors show.
enum EditorText : int {
    TxtSaveAs = 4,              // "Save as..."
    TxtOpenFile = 58,           // "Open file..."
    TxtFileDamaged = 59,        // "File is not readable or damaged"
    TxtCantRead = 78,           // "Can't read data into instrument"
    TxtCantWrite = 79,          // "Can't write data to instrument"
    TxtFromDevice = 100,        // "From device"
    TxtToDevice = 101,          // "To device"
    TxtFromFile = 102,          // "From file"
    TxtToFile = 103,            // "To file"
    TxtClose = 112,             // "Close"
    TxtDefault = 118,           // "Default"
    TxtParametersChanged = 122, // "Parameters was changed. Save parameters to device?"
    TxtMaterialsCaption = 123,  // "Materials parameters"
    TxtObjectsCaption = 124,    // "Objects names"
    TxtNotANumber = 125,        // " is not a number"
    TxtNameCharactersUnheld = 136, // "The instrument cannot hold these characters; in names they are replaced by "?": %1"
    TxtUtf16Damaged = 138,         // "The file's UTF-16 text is damaged (...)"
    TxtUtf32 = 139,                // "The file is in UTF-32, which the program does not read"
    TxtTwoEncodings = 140,         // "The names in the file are in two encodings (UTF-8 and Windows-1251)"
    TxtTableWithoutName = 141,     // "The table has no name (objects: no Russian name); such a file cannot be read"
    TxtNamesWouldNotReadBack = 142, // "The names would not read back from the file as the table holds them"
};

// One message box: no owner window, the application title as caption.
struct MessageRequest
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// One file dialog: the chosen file's full path, or empty when cancelled.
struct FileDialogRequest
{
    QWidget *parent = nullptr;
    QString title;
    QString path;   // folder and proposed file name
    QString filter; // Qt form, e.g. "*.mtvelor (*.mtvelor);;*.* (*)"
};

struct EditorContext
{
    // The worker thread: its events, its shared state (LinkState,
    // DeviceConnected, the tables) and ResetSyncEvents. Null: no device
    // link; the editors then work with the program's shared tables and
    // files only.
    QPointer<device::USBThread> device;
    // The settings file for "Config"/"LastReadPath"; asked each time it is
    // needed, null once it has been released.
    std::function<platform::IniFile *()> settings;
    // The documents folder (with or without a trailing '/').
    QString docDir;
    // A text of the main window's table in the current language.
    std::function<QString(int entry)> text;
    // The caption of every message box.
    std::function<QString()> applicationTitle;
    // The decimal separator of numbers; empty: the user's locale's.
    QString decimalSeparator;

    // Replaceable for tests; empty: the real boxes and dialogs.
    std::function<int(const MessageRequest &)> messageBox;
    std::function<QString(const FileDialogRequest &)> openDialog;
    std::function<QString(const FileDialogRequest &)> saveDialog;

    // How long a transfer may go without a sign of the worker (a transfer
    // that moved data, counted from the request and from each such sign;
    // above the USB layer's 3000 ms for one transfer), and the delay of the
    // first read after the window opens.
    int transferTimeoutMs = 5000;
    int firstReadDelayMs = 100;
    // The clock the transfer time-out is measured with, in milliseconds;
    // empty: the system's monotonic clock. Replaceable for tests.
    std::function<qint64()> clockMs;
};

// The real message box (application-modal, no owner, plain text) and its
// answer; MakeEditorMessageBox builds it without showing it.
std::unique_ptr<QMessageBox> MakeEditorMessageBox(const MessageRequest &request);
int ShowEditorMessage(const MessageRequest &request);
// The real file dialogs; the save dialog asks before it replaces a file.
QString ShowEditorOpenDialog(const FileDialogRequest &request);
QString ShowEditorSaveDialog(const FileDialogRequest &request);

} // namespace reftables
