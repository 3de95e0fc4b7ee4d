#include "reftables/TableEditor.h"

#include "device/DeviceState.h"
#include "device/UsbTextTable.h"
#include "device/Usbthread.h"
#include "platform/FileErrors.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "platform/widgets/EditableGrid.h"
#include "platform/widgets/ScreenRoom.h"
#include "reftables/EditorLayout.h"
#include "reftables/TableFiles.h"
#include "reftables/TableRecords.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <array>
#include <chrono>
#include <thread>
#include <utility>

namespace reftables {
namespace {

constexpr int kRowHeight = 18;
constexpr int kTextIndent = 2;
constexpr qreal kSmallestPointSize = 6.5;
// How often a window whose transfer timed out looks whether the worker is
// idle again, and how many looks in a row must find it idle.
constexpr int kIdlePollMs = 50;
constexpr int kIdleLooks = 2;

// Sets a window's flag for the length of a scope; a window that went away
// meanwhile is left alone.
class BusyScope
{
public:
    BusyScope(QObject *owner, bool &flag) : m_owner(owner), m_flag(&flag) { *m_flag = true; }
    ~BusyScope()
    {
        if (m_owner)
            *m_flag = false;
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    QPointer<QObject> m_owner;
    bool *m_flag;
};

} // namespace

// Disables the window's buttons for the length of a transfer.
class TableEditorWindow::ButtonsOff
{
public:
    explicit ButtonsOff(TableEditorWindow *window) : m_window(window) { m_window->setButtonsEnabled(false); }
    ~ButtonsOff()
    {
        if (m_window)
            m_window->setButtonsEnabled(true);
    }
    ButtonsOff(const ButtonsOff &) = delete;
    ButtonsOff &operator=(const ButtonsOff &) = delete;

private:
    QPointer<TableEditorWindow> m_window;
};

TableEditorWindow::TableEditorWindow(QWidget *owner, EditorContext context, Setup setup)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint)
    , m_context(std::move(context))
    , m_setup(std::move(setup))
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_context.device) {
        m_state = m_context.device->state();
        m_events = m_context.device->events();
    } else {
        m_state = device::ProgramDeviceState();
    }

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_grid = new platform::EditableGrid(Panel1);
    m_grid->setScrollBars(platform::StringGridView::ScrollBars::None);
    m_grid->setWheelScrolls(false);
    m_grid->setEditing(true);
    platform::StringGridModel &m = m_grid->model();
    m.setColCount(int(m_setup.headers.size()));
    m.setRowCount(int(device::tableRows(m_setup.kind)) + 1);
    m.setFixedCols(1);
    m.setFixedRows(1);
    m.setRowHeight(kRowHeight);
    m.setRangeSelect(true);
    for (std::size_t c = 0; c < m_setup.colWidths.size(); ++c)
        m.setColWidth(int(c), m_setup.colWidths[c]);
    // A name typed, pasted or deleted in a cell marks the table changed, so
    // that the close question protects it. A character the instrument
    // cannot hold is shown as it will be stored, and the user is told.
    connect(m_grid, &platform::EditableGrid::cellEdited, this, [this](int col, int row) {
        if (col != 1 && col != 2)
            return;
        *m_setup.flags.changed = true;
        holdNameCharacters(col, row);
    });

    btnFromDevice = new QPushButton(this);
    btnToDevice = new QPushButton(this);
    btnFromFile = new QPushButton(this);
    btnToFile = new QPushButton(this);
    ButtonDefault = new QPushButton(this);
    btnClose = new QPushButton(this);
    for (QPushButton *b : {btnFromDevice, btnToDevice, btnFromFile, btnToFile, ButtonDefault, btnClose})
        b->setAutoDefault(false);
    connect(btnFromDevice, &QPushButton::clicked, this, [this] { btnFromDeviceClick(); });
    connect(btnToDevice, &QPushButton::clicked, this, [this] { btnToDeviceClick(); });
    connect(btnFromFile, &QPushButton::clicked, this, [this] { btnFromFileClick(); });
    connect(btnToFile, &QPushButton::clicked, this, [this] { btnToFileClick(); });
    connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    m_clock.start();
    m_origins.resize(std::size_t(m.colCount()) * std::size_t(m.rowCount()));
    m_idleWatch = new QTimer(this);
    m_idleWatch->setInterval(kIdlePollMs);
    connect(m_idleWatch, &QTimer::timeout, this, [this] { watchForIdle(); });

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(m_context.firstReadDelayMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    FormCreate();
    Timer1->start();
}

TableEditorWindow::~TableEditorWindow()
{
    *m_setup.flags.windowOpen = false;
}

void TableEditorWindow::FormCreate()
{
    *m_setup.flags.windowOpen = true;

    // The texts first: the buttons are as wide as their texts need.
    FillCaptions();

    // Every column is its width plus two; the grid's frame takes two pixels
    // on each side of the rows.
    const int rowCount = m_grid->model().rowCount();
    EditorLayoutInput in;
    for (int width : m_setup.colWidths)
        in.gridWidth += width + 2;
    in.fixedHeight = m_grid->model().fixedRows() * (kRowHeight + 1) + 2 * platform::StringGridView::FrameWidth;
    in.rowStep = kRowHeight + 1;
    in.gridHeight = in.fixedHeight + (rowCount - m_grid->model().fixedRows()) * in.rowStep;
    in.windowWidthExtra = m_setup.windowWidthExtra;
    in.designButtonWidth = m_setup.buttonWidth;
    for (QPushButton *b : {btnFromDevice, btnToDevice, btnFromFile, btnToFile, ButtonDefault, btnClose})
        in.neededButtonWidth = std::max(in.neededButtonWidth, b->sizeHint().width());
    in.room = platform::ScreenRoom(this);
    in.scrollBarExtent = m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid);
    const EditorLayout l = ComputeEditorLayout(in);
    Panel1->setGeometry(l.Panel);
    m_grid->setGeometry(l.Grid);
    if (l.GridScrolls) {
        // Too low a screen for every row: the rows scroll.
        m_grid->setScrollBars(platform::StringGridView::ScrollBars::Vertical);
        m_grid->setWheelScrolls(true);
    }
    btnFromDevice->setGeometry(l.FromDevice);
    btnToDevice->setGeometry(l.ToDevice);
    btnFromFile->setGeometry(l.FromFile);
    btnToFile->setGeometry(l.ToFile);
    ButtonDefault->setGeometry(l.Default);
    btnClose->setGeometry(l.Close);
    setFixedSize(l.Client);

    // The columns have fixed widths: the grid's font is made small enough
    // for the numbers and the longest usual names to show whole.
    QFont font = m_grid->font();
    for (qreal size = font.pointSizeF(); size > kSmallestPointSize; size -= 0.5) {
        font.setPointSizeF(size);
        const QFontMetrics metrics(font);
        bool fits = metrics.height() <= kRowHeight;
        for (int c = 0; fits && c < m_setup.widestTexts.size() && c < int(m_setup.colWidths.size()); ++c)
            fits = metrics.horizontalAdvance(m_setup.widestTexts[c]) + 2 * kTextIndent <= m_setup.colWidths[std::size_t(c)];
        if (fits)
            break;
    }
    if (font.pointSizeF() > 0)
        m_grid->setFont(font);

    platform::StringGridModel &m = m_grid->model();
    for (int r = 1; r < rowCount; ++r)
        m.setCell(0, r, QString::number(r));
}

void TableEditorWindow::FillCaptions()
{
    setWindowTitle(text(m_setup.captionEntry));
    btnFromDevice->setText(text(TxtFromDevice));
    btnToDevice->setText(text(TxtToDevice));
    btnFromFile->setText(text(TxtFromFile));
    btnToFile->setText(text(TxtToFile));
    ButtonDefault->setText(text(TxtDefault));
    btnClose->setText(text(TxtClose));
    platform::StringGridModel &m = m_grid->model();
    for (int c = 0; c < m_setup.headers.size(); ++c)
        m.setCell(c, 0, m_setup.headers[c]);
}

void TableEditorWindow::ShowSeenTable()
{
    if (*m_setup.flags.empty)
        return;
    const std::vector<quint8> table = sharedTable().snapshot();
    if (TableHasName(table, m_setup.kind))
        BufferToGrid(table);
}

// ---- Helpers ---------------------------------------------------------------------------

QString TableEditorWindow::text(int entry) const
{
    return m_context.text ? m_context.text(entry) : QString();
}

TableTexts TableEditorWindow::texts() const
{
    return [this](int entry) { return text(entry); };
}

QString TableEditorWindow::decimalSeparator() const
{
    return m_context.decimalSeparator.isEmpty() ? platform::DecimalSeparator() : m_context.decimalSeparator;
}

int TableEditorWindow::message(QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons,
                               QMessageBox::StandardButton defaultButton) const
{
    MessageRequest request;
    request.icon = icon;
    request.title = m_context.applicationTitle ? m_context.applicationTitle() : QGuiApplication::applicationDisplayName();
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return m_context.messageBox ? m_context.messageBox(request) : ShowEditorMessage(request);
}

void TableEditorWindow::showError(const QString &reason) const
{
    message(QMessageBox::Critical, reason);
}

device::SharedTable &TableEditorWindow::sharedTable() const
{
    return m_setup.kind == device::TableKind::Material ? m_state->MaterialTable : m_state->ObjectTable;
}

int TableEditorWindow::rows() const
{
    return int(device::tableRows(m_setup.kind));
}

void TableEditorWindow::setButtonsEnabled(bool on)
{
    m_buttonsOn = on;
    for (QPushButton *b : {btnFromFile, btnToFile, ButtonDefault, btnClose})
        b->setEnabled(on);
    for (QPushButton *b : {btnFromDevice, btnToDevice})
        b->setEnabled(on && !m_deviceHeld);
}

qint64 TableEditorWindow::now() const
{
    return m_context.clockMs ? m_context.clockMs() : m_clock.elapsed();
}

// ---- Cells and the records they stand for ----------------------------------------------------

std::size_t TableEditorWindow::cellIndex(int col, int row) const
{
    const platform::StringGridModel &m = m_grid->model();
    if (col < 0 || row < 0 || col >= m.colCount() || row >= m.rowCount())
        return m_origins.size();
    return std::size_t(row) * std::size_t(m.colCount()) + std::size_t(col);
}

void TableEditorWindow::fillCell(int col, int row, const QString &text, std::span<const quint8> record,
                                 RecordField field)
{
    m_grid->model().setCell(col, row, text);
    const std::size_t i = cellIndex(col, row);
    if (i >= m_origins.size())
        return;
    const std::span<const quint8> bytes = FieldBytes(record, field);
    if (bytes.empty())
        m_origins[i].reset();
    else
        m_origins[i] = CellOrigin{m_grid->model().cell(col, row), std::vector<quint8>(bytes.begin(), bytes.end())};
}

void TableEditorWindow::fillNameCells(int row, std::span<const quint8> record)
{
    fillCell(1, row, RecordName(record, NameField::Rus), record, NameFieldOf(NameField::Rus));
    fillCell(2, row, RecordName(record, NameField::Eng), record, NameFieldOf(NameField::Eng));
}

void TableEditorWindow::storeNameCells(int row, std::span<quint8> record) const
{
    for (const NameField which : {NameField::Rus, NameField::Eng}) {
        const int col = which == NameField::Rus ? 1 : 2;
        if (!keepUnchangedCell(col, row, record, NameFieldOf(which)))
            SetRecordName(record, which, m_grid->model().cell(col, row));
    }
}

void TableEditorWindow::holdNameCharacters(int col, int row)
{
    const QString typed = m_grid->model().cell(col, row);
    const QString unheld = platform::cp1251Unheld(typed);
    if (unheld.isEmpty())
        return;
    // The cell, and the edit field that follows it, show what will be
    // stored; the cursor stays where it was in the text.
    QLineEdit *field = m_grid->editorMode() ? m_grid->inplaceEditor() : nullptr;
    const qsizetype cursor = field ? std::min<qsizetype>(field->cursorPosition(), typed.size()) : 0;
    const auto stored = [](QStringView text) { return platform::fromCp1251(platform::toCp1251(text)); };
    m_grid->model().setCell(col, row, stored(typed));
    if (field)
        field->setCursorPosition(int(stored(QStringView(typed).first(cursor)).size()));
    message(QMessageBox::Warning, text(TxtNameCharactersUnheld).arg(unheld));
}

bool TableEditorWindow::keepUnchangedCell(int col, int row, std::span<quint8> record, RecordField field) const
{
    const std::size_t i = cellIndex(col, row);
    if (i >= m_origins.size() || !m_origins[i] || m_origins[i]->text != m_grid->model().cell(col, row))
        return false;
    const std::span<quint8> target = FieldBytes(record, field);
    if (target.size() != m_origins[i]->bytes.size())
        return false;
    std::copy(m_origins[i]->bytes.begin(), m_origins[i]->bytes.end(), target.begin());
    return true;
}

// ---- The instrument ------------------------------------------------------------------------

void TableEditorWindow::Timer1Timer()
{
    Timer1->stop();
    btnFromDeviceClick();
}

void TableEditorWindow::btnFromDeviceClick()
{
    if (m_busy || m_deviceHeld)
        return;
    readFromDevice();
}

void TableEditorWindow::btnToDeviceClick()
{
    if (m_busy || m_deviceHeld)
        return;
    writeToDevice();
}

void TableEditorWindow::readFromDevice()
{
    if (!m_events || !m_state->isConnected() || !m_state->isIdle())
        return;
    QPointer<TableEditorWindow> self(this);
    BusyScope busy(this, m_busy);
    ButtonsOff off(this);
    const WaitEnd end = transfer(m_setup.readRequest, m_setup.readDone, nullptr);
    if (end == WaitEnd::Gone || !self)
        return;
    if (end == WaitEnd::Unsupported) {
        refused();
        return;
    }
    if (end != WaitEnd::Completed) {
        giveUp(text(TxtCantRead));
        return;
    }
    // The worker has replaced the table whole before it signalled.
    BufferToGrid(sharedTable().snapshot());
    *m_setup.flags.changed = false;
}

void TableEditorWindow::writeToDevice()
{
    if (*m_setup.flags.empty || !m_events || !m_state->isConnected() || !m_state->isIdle())
        return;
    QPointer<TableEditorWindow> self(this);
    BusyScope busy(this, m_busy);
    ButtonsOff off(this);
    std::vector<quint8> table = sharedTable().snapshot();
    if (!GridToBuffer(table) || !self)
        return; // the window went away under a message
    // No write of this press is numbered until it is asked for.
    m_awaitedWrite = 0;
    const WaitEnd end = transfer(m_setup.writeRequest, m_setup.writeDone, &table);
    if (!self)
        return;
    if (end == WaitEnd::Unsupported && !m_writeToldAtClose)
        refused();
    else if (end == WaitEnd::TimedOut || end == WaitEnd::Failed || end == WaitEnd::Unsupported)
        giveUp(cantWriteText());
}

// The instrument the worker opened is of the older generation (swapped in
// with no device notice): it does not know the table's commands, nothing
// was sent. The editor says so with the main window's own refusal.
void TableEditorWindow::refused()
{
    message(QMessageBox::Warning, text(m_setup.kind == device::TableKind::Material ? device::UiMaterialsUnsupported
                                                                                  : device::UiObjectsUnsupported));
}

// The program's close and a write under way: the editor that waits for the
// write, by table kind, and the number of the transfer it waits for.
class TableEditorWindow::WriteWaiter
{
public:
    WriteWaiter(TableEditorWindow *window, quint64 number)
        : m_window(window)
    {
        if (!window)
            return;
        window->m_awaitedWrite = number;
        writeWaiter(window->m_setup.kind) = window;
    }
    ~WriteWaiter()
    {
        if (m_window && writeWaiter(m_window->m_setup.kind) == m_window)
            writeWaiter(m_window->m_setup.kind) = nullptr;
    }
    WriteWaiter(const WriteWaiter &) = delete;
    WriteWaiter &operator=(const WriteWaiter &) = delete;

private:
    QPointer<TableEditorWindow> m_window;
};

QPointer<TableEditorWindow> &TableEditorWindow::writeWaiter(device::TableKind kind)
{
    static std::array<QPointer<TableEditorWindow>, 2> waiters;
    return waiters[kind == device::TableKind::Material ? 0 : 1];
}

void TableEditorWindow::TellUnfinishedWrites()
{
    for (const device::TableKind kind : {device::TableKind::Material, device::TableKind::Object}) {
        if (const QPointer<TableEditorWindow> window = writeWaiter(kind))
            window->tellUnfinishedWrite();
    }
}

// The write this window waits for, as the program closes: when it has not
// ended written (it failed, never began, or is still running and ends with
// the program), the user is told now, naming a table left partly written,
// so that it can be written again; the window's own wait then tells nothing
// more.
void TableEditorWindow::tellUnfinishedWrite()
{
    if (m_writeToldAtClose)
        return;
    const device::TableTransferTrack &track = m_state->tableTransfer(m_setup.kind, true);
    const bool ended = track.Begun.load() >= m_awaitedWrite && track.Ended.load() >= m_awaitedWrite;
    if (ended && track.lastEnd() == device::TableTransferEnd::Done)
        return;
    m_writeToldAtClose = true;
    message(QMessageBox::Warning, cantWriteText());
}

// "Can't write data to instrument", and what is known of the instrument's
// table, so that it is written again: when rows of the write waited for
// went out, it is now partly written; when a record was on its way as the
// write stopped, whether that row reached the instrument is not known - at
// the first row the table may still be as it was, at the last it may be
// whole, so it may be partly written; in between it is partly written
// either way. Rows and RecordsOut count the rows of the transfer begun
// last: they are the awaited write's when that is the one begun last. A
// write given up on ends at its next exchange, so no record goes out but
// those counted now.
QString TableEditorWindow::cantWriteText() const
{
    const device::TableTransferTrack &track = m_state->tableTransfer(m_setup.kind, true);
    QString warning = text(TxtCantWrite);
    if (m_awaitedWrite == 0 || track.Begun.load() != m_awaitedWrite)
        return warning;
    const quint32 done = track.Rows.load();
    const quint32 out = track.RecordsOut.load();
    const quint32 rows = static_cast<quint32>(device::tableRows(m_setup.kind));
    // Every row out (a write given up on just before it was delivered):
    // the table is whole as far as is known, but the write did not end.
    const bool unknown = done >= rows || (out > done && (done == 0 || done + 1 == rows));
    if (unknown)
        warning += QLatin1Char('\n') + device::usbText(device::TxtTableMaybePartlyWritten);
    else if (done > 0)
        warning += QLatin1Char('\n') + device::usbText(device::TxtTablePartlyWritten);
    return warning;
}

// Puts the table to send (when there is one) into the shared table while
// the worker is idle, resets the completion, sets the request and waits for
// the completion in 1 ms steps, keeping the window thread's events going.
// The wait ends with the worker's own outcome: the completion, or the end
// of the transfer without it (failed, or refused by an older instrument).
// Only a stuck worker ends it otherwise: when no transfer has moved data,
// nor the transfer begun, nor a row ended, for the time-out, counted from
// the request and from each such sign; a slow transfer that goes on is
// waited for to its end.
TableEditorWindow::WaitEnd TableEditorWindow::transfer(device::SyncEvent request, device::SyncEvent completion,
                                                       const std::vector<quint8> *send)
{
    using namespace std::chrono_literals;
    // Everything the wait uses is its own, should the window go away.
    const std::shared_ptr<device::SyncEvents> events = m_events;
    const std::shared_ptr<device::DeviceState> state = m_state;
    device::SharedTable &table = sharedTable();
    device::TableTransferTrack &track = state->tableTransfer(m_setup.kind, send != nullptr);
    const qint64 timeout = m_context.transferTimeoutMs;
    QPointer<TableEditorWindow> self(this);

    if (send) {
        // The messages of the grid may have let the worker start something;
        // the table is handed over only once it is idle again.
        device::LinkSilenceGuard busyGuard(*state, timeout, m_context.clockMs);
        while (!state->isIdle()) {
            if (busyGuard.passed())
                return WaitEnd::TimedOut;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (!self)
                return WaitEnd::Gone;
            std::this_thread::sleep_for(1ms);
        }
        table.assign(*send);
    }
    events->reset(completion);
    // Only this window asks for this kind of transfer: the next one the
    // worker begins is this request's.
    const quint64 begunBefore = track.Begun.load();
    const quint64 number = begunBefore + 1;
    // A give-up of this number whose request was dropped before the worker
    // took it (the worker has been idle since) is not this request's.
    track.withdrawGiveUp(number);
    // A write waited for is the program's close's concern too.
    const WriteWaiter waiter(send ? this : nullptr, number);
    events->set(request);
    // The transfer begun, and each row ended, are signs of life too.
    device::LinkSilenceGuard guard(*state, timeout, m_context.clockMs,
                                   [&track] { return (track.Begun.load() << 32) + track.Rows.load(); });
    for (;;) {
        if (events->wait(completion, 1ms))
            return WaitEnd::Completed;
        const quint64 begun = track.Begun.load();
        if (begun > begunBefore && track.Ended.load() >= begun) {
            // The worker sets the completion before it marks the end.
            if (events->wait(completion, 0ms))
                return WaitEnd::Completed;
            return track.lastEnd() == device::TableTransferEnd::Unsupported ? WaitEnd::Unsupported
                                                                           : WaitEnd::Failed;
        }
        // No sign of the worker for longer than one transfer may take: a
        // request it has not taken is taken back; one it has taken is
        // given up, so that it is never carried on to an end that says
        // otherwise - unless it has just been delivered, whose completion
        // then follows at once.
        if (guard.passed() && (events->wait(request, 0ms) || track.giveUp(number)))
            return WaitEnd::TimedOut;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!self)
            return WaitEnd::Gone;
    }
}

// The transfer failed or its instrument stopped answering: the warning,
// then every pending request is dropped. A transfer still running, given
// up, ends at its next exchange; until the worker is seen idle again the
// device buttons stay off, so no later request of ours meets it.
void TableEditorWindow::giveUp(const QString &warning)
{
    const QPointer<device::USBThread> worker = m_context.device;
    const std::shared_ptr<device::SyncEvents> events = m_events;
    QPointer<TableEditorWindow> self(this);
    // Held before the warning lets other events run.
    m_deviceHeld = true;
    m_idleSeen = 0;
    setButtonsEnabled(m_buttonsOn);
    // The program's close may have told it already, before it ended.
    const bool told = std::exchange(m_writeToldAtClose, false);
    if (!told)
        message(QMessageBox::Warning, warning);
    if (worker)
        worker->ResetSyncEvents();
    else if (events)
        events->resetRequestEvents();
    if (self)
        m_idleWatch->start();
}

// The worker must be found idle at consecutive looks after the requests
// were dropped: a request it had taken just before shows as its state by
// the second look.
void TableEditorWindow::watchForIdle()
{
    m_idleSeen = m_state->isIdle() ? m_idleSeen + 1 : 0;
    if (m_idleSeen < kIdleLooks)
        return;
    m_idleWatch->stop();
    m_deviceHeld = false;
    setButtonsEnabled(m_buttonsOn);
}

// ---- Files -----------------------------------------------------------------------------------

bool TableEditorWindow::rememberFolder(const QString &file)
{
    platform::IniFile *settings = m_context.settings ? m_context.settings() : nullptr;
    if (!settings)
        return true;
    try {
        settings->WriteString(QStringLiteral("Config"), QStringLiteral("LastReadPath"), FolderOf(file));
    } catch (const platform::IniError &e) {
        showError(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

void TableEditorWindow::btnFromFileClick()
{
    if (m_busy)
        return;
    QPointer<TableEditorWindow> self(this);
    BusyScope busy(this, m_busy);

    const platform::IniFile *settings = m_context.settings ? m_context.settings() : nullptr;
    FileDialogRequest request;
    request.parent = this;
    request.title = text(TxtOpenFile);
    request.path = TableFolder(settings, m_context.docDir) + TableOpenFileName(m_setup.kind);
    request.filter = TableFileFilter(m_setup.kind);
    const QString path = m_context.openDialog ? m_context.openDialog(request) : ShowEditorOpenDialog(request);
    if (!self || path.isEmpty())
        return;
    // The folder is remembered whatever the file proves to be.
    if (!rememberFolder(path) || !self)
        return;

    // The file is checked whole before it changes anything.
    std::vector<quint8> table = sharedTable().snapshot();
    QString unheld;
    QString reason;
    if (ReadTableFile(path, m_setup.kind, table, decimalSeparator(), texts(), &unheld, &reason)
        != TableFileRead::Loaded) {
        message(QMessageBox::Warning,
                platform::WithReason(text(TxtFileDamaged) + QStringLiteral(": ") + QFileInfo(path).fileName(), reason));
        return;
    }
    if (m_state->isIdle())
        sharedTable().assign(table);
    BufferToGrid(table);
    *m_setup.flags.changed = true;
    // The grid shows the names as stored; what they lost is named.
    if (!unheld.isEmpty())
        message(QMessageBox::Warning, text(TxtNameCharactersUnheld).arg(unheld));
}

void TableEditorWindow::btnToFileClick()
{
    if (m_busy || *m_setup.flags.empty)
        return;
    QPointer<TableEditorWindow> self(this);
    BusyScope busy(this, m_busy);

    std::vector<quint8> table = sharedTable().snapshot();
    if (!GridToBuffer(table) || !self)
        return;
    if (m_state->isIdle())
        sharedTable().assign(table);

    const platform::IniFile *settings = m_context.settings ? m_context.settings() : nullptr;
    const QString extension = TableFileExtension(m_setup.kind);
    FileDialogRequest request;
    request.parent = this;
    request.title = text(TxtSaveAs);
    request.path = TableFolder(settings, m_context.docDir)
                   + platform::FormatDateTime(u"yymmdd.hhmm", QDateTime::currentDateTime()) + extension;
    request.filter = TableFileFilter(m_setup.kind);
    for (;;) {
        const QString chosen = m_context.saveDialog ? m_context.saveDialog(request) : ShowEditorSaveDialog(request);
        if (!self || chosen.isEmpty())
            return;
        if (!rememberFolder(chosen) || !self)
            return;
        const SaveName name = TableSaveName(chosen, m_setup.kind);
        if (name.showAgain) {
            request.path = name.path;
            continue;
        }
        const QString error = WriteTableFile(name.path, m_setup.kind, table, decimalSeparator(), texts());
        if (!error.isEmpty())
            showError(error);
        return;
    }
}

// ---- Defaults and closing ------------------------------------------------------------------

void TableEditorWindow::ButtonDefaultClick()
{
    if (m_busy)
        return;
    FillDefaultRows();
    *m_setup.flags.empty = false;
    *m_setup.flags.changed = true;
}

void TableEditorWindow::btnCloseClick()
{
    close();
}

void TableEditorWindow::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    if (*m_setup.flags.changed && m_state->isConnected()) {
        QPointer<TableEditorWindow> self(this);
        int answer = QMessageBox::No;
        {
            BusyScope busy(this, m_busy);
            answer = message(QMessageBox::Warning, text(TxtParametersChanged),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
        }
        if (!self)
            return;
        if (answer == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            btnToDeviceClick();
            if (!self)
                return;
        }
    }
    *m_setup.flags.windowOpen = false;
    event->accept();
}

void ShowCentred(QWidget *window, QWidget *owner)
{
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else
        area = platform::AvailableScreenArea();
    if (area.isValid())
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    // Kept on the screen, frame included, its title bar first.
    const QRect screen = platform::AvailableScreenArea();
    if (!screen.isEmpty()) {
        const QSize outer = window->size() + (screen.size() - platform::ScreenRoom(window));
        const int x = std::max(screen.left(), std::min(window->x(), screen.left() + screen.width() - outer.width()));
        const int y = std::max(screen.top(), std::min(window->y(), screen.top() + screen.height() - outer.height()));
        window->move(x, y);
    }
    window->show();
}

} // namespace reftables
