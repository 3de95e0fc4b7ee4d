#pragma once
// What the material editor and the object-name editor have in common: the
// window with its grid in Panel1 and its six buttons, the first read 100 ms
// after opening, reading and writing the table through the worker thread,
// the table files, the built-in defaults and the close question.
//
// A transfer is waited for until the worker's own outcome: the completion,
// or the end of the transfer without it, which gives the warning at once.
// The time-out guards only against a worker that is stuck: it passes when
// no transfer has moved data (nor the transfer begun, nor a row ended) for
// that long, counted from the request and from each such sign; every
// transfer ends within the USB layer's own time-out, shorter than the
// limit, so a slow transfer that goes on and succeeds is never reported as
// failed. When it passes, a request the worker has not taken is taken
// back, and one it has taken is given up (DeviceState's settling): the
// worker then ends it at its next exchange as a link error, never as done,
// so the user is never told two opposite things; only a transfer the worker
// delivered just before is still waited for. A write that failed or was
// given up on after rows of it went out has left the instrument's table
// partly new, partly old: its warning says so, and asks for it to be
// written again; where the record of its first or last row was on its way
// as it stopped, whether that row arrived cannot be known, and the warning
// says that the table may be partly written. A transfer refused by an
// instrument of the older generation (swapped in with no device notice)
// ends in the main window's text for the refusal.
//
// A write waited for when the program closes is the close's concern: when
// it did not end written, the close has this window tell the user
// (TableWriteWait), and its own wait then tells nothing more.
//
// The shared table (DeviceState::MaterialTable / ObjectTable) is written
// only while the worker is idle and read only after the completion event
// of a read (or when the window opens); between those, the window works on
// copies of the whole table. While a transfer is waited for, the device,
// file, default and close buttons are disabled and a request to close the
// window is ignored, so the window is never destroyed under its own wait;
// should its owner destroy it anyway, the wait stops touching it. The wait
// is counted from the moment the request is handed to the worker. After a
// transfer that failed or did not complete in time, the device buttons
// stay disabled until the worker is idle again, so that no table is handed
// over while the old transfer may still be using it.
//
// A name typed (pasted, deleted) into a name cell marks the table changed,
// as a typed coefficient does. A character typed into a name that the
// instrument cannot hold (names are Windows-1251) is replaced at once by
// the "?" it will be stored as, and a warning names it; so does loading a
// UTF-8 table file with such names.
//
// Every cell filled from a table remembers the text it was shown with and
// the record bytes it stands for: storing the grid into a table converts
// only the cells whose text differs from what they were filled with, so an
// unedited table goes back to the instrument (or into the table after a
// save) exactly as it came, not rounded to the cells' text.
//
// Each editor keeps three flags that outlive the window (see Materials.h
// and Objects.h): Empty (no usable table seen yet: no writing, no saving),
// Changed (the grid may hold what the instrument hasn't: the close
// question) and WindowOpen.

#include "device/DeviceProtocol.h"
#include "device/SyncEvents.h"
#include "reftables/EditorContext.h"
#include "reftables/TableFiles.h"
#include "reftables/TableRecords.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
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
    // A transfer that did not complete in time may still be running: the
    // device buttons are off until the worker has been seen idle.
    bool waitingForIdle() const { return m_deviceHeld; }

    // For the program's close, once the worker has ended (or been given up
    // on): an editor waiting for a write that did not end written tells
    // the user now, naming a table left partly written.
    static void TellUnfinishedWrites();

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

    // The two name cells of a grid row from / into its record (a name
    // cell that was typed into is cut to 17 characters).
    void fillNameCells(int row, std::span<const quint8> record);
    void storeNameCells(int row, std::span<quint8> record) const;
    // A name cell typed into: characters the instrument cannot hold are
    // replaced by what will be stored ("?"), and a warning names them.
    void holdNameCharacters(int col, int row);

    // A cell gets a text that stands for the given field of a record.
    void fillCell(int col, int row, const QString &text, std::span<const quint8> record, RecordField field);
    // When the cell still shows the text it was filled with: its field
    // bytes copied into the record, and true. Otherwise (typed into, set
    // otherwise, never filled) false and the record is untouched.
    bool keepUnchangedCell(int col, int row, std::span<quint8> record, RecordField field) const;

    // Sizes, row numbers, texts; sets WindowOpen (run by the constructor).
    void FormCreate();
    void FillCaptions();
    // A window opened after a table was seen shows the shared table, so
    // that it never starts with an empty grid that could be sent or saved.
    // Run by the derived class's constructor.
    void ShowSeenTable();

    QString text(int entry) const;
    // text() for the table files' reasons.
    TableTexts texts() const;
    QString decimalSeparator() const;
    int message(QMessageBox::Icon icon, const QString &text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) const;
    device::SharedTable &sharedTable() const;
    Flags flags() const { return m_setup.flags; }
    int rows() const;

    void closeEvent(QCloseEvent *event) override; // FormClose

private:
    // How a transfer's wait ended: completed; failed on the worker's side;
    // refused by an instrument of the older generation; no sign of the
    // worker for the time-out; the window went away.
    enum class WaitEnd { Completed, Failed, Unsupported, TimedOut, Gone };
    class ButtonsOff;
    class WriteWaiter;
    static QPointer<TableEditorWindow> &writeWaiter(device::TableKind kind);
    void tellUnfinishedWrite();
    struct CellOrigin
    {
        QString text;
        std::vector<quint8> bytes;
    };

    void readFromDevice();
    void writeToDevice();
    WaitEnd transfer(device::SyncEvent request, device::SyncEvent completion, const std::vector<quint8> *send);
    void giveUp(const QString &warning);
    QString cantWriteText() const;
    void refused();
    void watchForIdle();
    qint64 now() const;
    bool rememberFolder(const QString &file);
    void showError(const QString &reason) const;
    void setButtonsEnabled(bool on);
    std::size_t cellIndex(int col, int row) const;

    EditorContext m_context;
    Setup m_setup;
    std::shared_ptr<device::DeviceState> m_state;
    std::shared_ptr<device::SyncEvents> m_events;
    platform::EditableGrid *m_grid = nullptr;
    bool m_busy = false;
    bool m_buttonsOn = true;
    bool m_deviceHeld = false;
    // The number of the write transfer waited for, and whether the close
    // has told the user that it did not end written.
    quint64 m_awaitedWrite = 0;
    bool m_writeToldAtClose = false;
    int m_idleSeen = 0;
    QTimer *m_idleWatch = nullptr;
    QElapsedTimer m_clock;
    std::vector<std::optional<CellOrigin>> m_origins; // per cell, row by row
};

// Shows an editor window centred on its owner (on the screen without one).
void ShowCentred(QWidget *window, QWidget *owner);

} // namespace reftables
