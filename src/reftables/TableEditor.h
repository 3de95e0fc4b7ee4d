#pragma once
// What the material editor and the object-name editor have in common: the
// window with its grid in Panel1 and its six buttons, the first read 100 ms
// after opening, reading and writing the table through the worker thread
// with a time-out counted from the button press, the table files, the
// built-in defaults and the close question.
//
// The shared table (DeviceState::MaterialTable / ObjectTable) is written
// only while the worker is idle and read only after the completion event
// of a read (or when the window opens); between those, the window works on
// copies of the whole table. While a transfer is waited for, the device,
// file, default and close buttons are disabled and a request to close the
// window is ignored, so the window is never destroyed under its own wait;
// should its owner destroy it anyway, the wait stops touching it.
//
// Each editor keeps three flags that outlive the window (see Materials.h
// and Objects.h): Empty (no usable table seen yet: no writing, no saving),
// Changed (the grid may hold what the instrument hasn't: the close
// question) and WindowOpen.

#include "device/DeviceProtocol.h"
#include "device/SyncEvents.h"
#include "reftables/EditorContext.h"

#include <QElapsedTimer>
#include <QWidget>

#include <memory>
#include <span>
#include <vector>

class QFrame;
class QPushButton;
class QTimer;

namespace device {
class SharedTable;
}

namespace platform {
class EditableGrid;
}

namespace reftables {

class TableEditorWindow : public QWidget
{
    Q_OBJECT
public:
    ~TableEditorWindow() override;

    // The handlers of the window's controls.
    void Timer1Timer();
    void btnFromDeviceClick();
    void btnToDeviceClick();
    void btnFromFileClick();
    void btnToFileClick();
    void ButtonDefaultClick();
    void btnCloseClick();

    platform::EditableGrid *grid() const { return m_grid; }
    QFrame *Panel1 = nullptr;
    QPushButton *btnFromDevice = nullptr;
    QPushButton *btnToDevice = nullptr;
    QPushButton *btnFromFile = nullptr;
    QPushButton *btnToFile = nullptr;
    QPushButton *ButtonDefault = nullptr;
    QPushButton *btnClose = nullptr;
    QTimer *Timer1 = nullptr;

    // A transfer, a file dialog or the close question is under way.
    bool busy() const { return m_busy; }

protected:
    struct Flags
    {
        bool *empty;
        bool *changed;
        bool *windowOpen;
    };
    struct Setup
    {
        device::TableKind kind;
        int captionEntry;
        device::SyncEvent readRequest;
        device::SyncEvent readDone;
        device::SyncEvent writeRequest;
        device::SyncEvent writeDone;
        Flags flags;
        QStringList headers;
        std::vector<int> colWidths;
        QStringList widestTexts; // per column: a text the column should show whole
        int buttonWidth;
        int windowWidthExtra; // client width beyond Panel1
    };

    TableEditorWindow(QWidget *owner, EditorContext context, Setup setup);

    // The grid shown from a table (rows x record size); clears Empty when a
    // record carries a name.
    virtual void BufferToGrid(std::span<const quint8> table) = 0;
    // The grid written into a table. False when the window went away while
    // a message of it was shown.
    virtual bool GridToBuffer(std::span<quint8> table) = 0;
    // The built-in table into the grid.
    virtual void FillDefaultRows() = 0;

    // Sizes, row numbers, texts; sets WindowOpen (run by the constructor).
    void FormCreate();
    void FillCaptions();
    // A window opened after a table was seen shows the shared table, so
    // that it never starts with an empty grid that could be sent or saved.
    // Run by the derived class's constructor.
    void ShowSeenTable();

    QString text(int entry) const;
    QString decimalSeparator() const;
    int message(QMessageBox::Icon icon, const QString &text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) const;
    device::SharedTable &sharedTable() const;
    Flags flags() const { return m_setup.flags; }
    int rows() const;

    void closeEvent(QCloseEvent *event) override; // FormClose

private:
    enum class WaitEnd { Completed, TimedOut, Gone };
    class ButtonsOff;

    void readFromDevice(const QElapsedTimer &pressed);
    void writeToDevice(const QElapsedTimer &pressed);
    WaitEnd transfer(device::SyncEvent request, device::SyncEvent completion,
                     const std::vector<quint8> *send, const QElapsedTimer &pressed);
    void giveUp(int textEntry);
    bool rememberFolder(const QString &file);
    void showError(const QString &reason) const;
    void setButtonsEnabled(bool on);

    EditorContext m_context;
    Setup m_setup;
    std::shared_ptr<device::DeviceState> m_state;
    std::shared_ptr<device::SyncEvents> m_events;
    platform::EditableGrid *m_grid = nullptr;
    bool m_busy = false;
};

// Shows an editor window centred on its owner (on the screen without one).
void ShowCentred(QWidget *window, QWidget *owner);

} // namespace reftables
