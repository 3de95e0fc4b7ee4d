// Both editors against a real worker thread and the simulated instrument
// in this process: the first read fills the grid, a write sends exactly
// the table's frames (an unedited table exactly the bytes that were read),
// a save keeps the table exact, a transfer that fails ends in the warning
// as soon as the worker gave it up, a slow one whose rows keep coming is
// waited for to its end, and one whose instrument stops answering ends in
// the warning and the reset of the pending requests, while the transfer
// still running keeps the editor's device buttons off. A write that stops
// after rows of it went out says that the instrument's table is now partly
// written, once, in the user's language. A typed name is a
// change the close question asks about. The time-outs run on a clock of
// the test's own.

#include <gtest/gtest.h>

#include "reftables/support_editors.h"

#include "device/DeviceState.h"
#include "device/SimControl.h"
#include "device/UsbTextTable.h"
#include "device/Usbthread.h"
#include "mainwindow/Messages.h"
#include "platform/Language.h"
#include "platform/widgets/EditableGrid.h"
#include "reftables/Materials.h"
#include "reftables/Objects.h"
#include "reftables/TableRecords.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

#include <cstring>
#include <limits>
#include <numeric>

using namespace reftables;
using namespace reftest;
using device::SyncEvent;
using device::TableKind;

namespace {

class Transfer : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The worker's texts in the language of the editors' own.
        platform::LangIndex = lang;
        ASSERT_TRUE(sim.load()) << "the simulated libusb-0.1.so.4 is not first in LD_LIBRARY_PATH: "
                                << sim.error().toStdString();
        sim.reset();
        device::USBThread::Setup setup;
        setup.events = std::make_shared<device::SyncEvents>();
        setup.state = std::make_shared<device::DeviceState>();
        setup.timing.startDelay = std::chrono::milliseconds(0);
        setup.timing.drainPause = std::chrono::milliseconds(0);
        setup.timing.writePause = writePause;
        worker = std::make_unique<device::USBThread>(std::move(setup));
        worker->start();
        worker->requestDeviceCheck();
        // Found, named, idle.
        ASSERT_TRUE(pumpUntil([this] { return state().isConnected() && state().isIdle(); }));
        ASSERT_TRUE(pumpUntil([this] { return sim.stat("closes") >= 1 && state().isIdle(); }));
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        worker.reset();
        platform::LangIndex = 0;
    }

    device::DeviceState &state() { return *worker->state(); }
    EditorContext workerContext()
    {
        EditorContext c = context();
        c.device = worker.get();
        // The editors' time-out never passes by itself: a loaded machine
        // must not turn a slow transfer into a failed one. Tests of the
        // time-out give a clock that jumps.
        c.clockMs = [this] { return fakeNow; };
        return c;
    }
    // A clock for the editors' time-out that stands still until jump()
    // holds, then leaps past any limit.
    // The look that first finds jump() true still gives the time of before,
    // every later look a time past the limit: so the wait's own start, taken
    // however late the worker lets it be, always lies before the leap.
    std::function<qint64()> clockJumpingWhen(std::function<bool()> jump)
    {
        return [this, jump] {
            if (armed)
                jumped = true;
            else if (jump())
                armed = true;
            return jumped ? fakeNow + 60000 : fakeNow;
        };
    }

    // A material editor with the defaults in its grid, its first read not
    // made, whose time-out passes once the stall holds the worker -
    // whatever the editor's looks at the clock saw before.
    TfrmMaterials *editorGivingUpWhenHeld(const TransferStall &stall)
    {
        EditorContext c = workerContext();
        c.firstReadDelayMs = 60000;
        c.clockMs = clockJumpingWhen([&stall] { return stall.held.load(); });
        TfrmMaterials *w = ShowMaterialsEditor(nullptr, c);
        w->ButtonDefaultClick();
        return w;
    }

    // Puts a table into the instrument through the worker, then clears the
    // program's copy, so that only a read brings it back.
    void seedInstrument(TableKind kind, const std::vector<quint8> &table)
    {
        device::SharedTable &shared = kind == TableKind::Material ? state().MaterialTable : state().ObjectTable;
        const SyncEvent request = kind == TableKind::Material ? SyncEvent::MtrWrEvent : SyncEvent::ObjWrEvent;
        const SyncEvent done = kind == TableKind::Material ? SyncEvent::MtrWritedEvent : SyncEvent::ObjWritedEvent;
        ASSERT_TRUE(shared.assign(table));
        worker->events()->reset(done);
        worker->events()->set(request);
        ASSERT_TRUE(pumpUntil([&] { return worker->events()->wait(done, std::chrono::milliseconds(1)); }));
        ASSERT_TRUE(pumpUntil([this] { return state().isIdle(); }));
        shared.assign(std::vector<quint8>(table.size(), 0));
    }
    // The instrument's table as it holds it now, row after row.
    std::vector<QByteArray> instrumentRows(TableKind kind)
    {
        std::vector<QByteArray> rows;
        for (std::size_t r = 0; r < device::tableRows(kind); ++r)
            rows.push_back(sim.tableRow(kind == TableKind::Material ? 0 : 1, int(r)));
        return rows;
    }
    // The records of the last write of a whole table (every third frame).
    std::vector<QByteArray> writtenRecords(std::size_t firstFrame, TableKind kind)
    {
        const std::vector<QByteArray> frames = sentFrom(firstFrame);
        std::vector<QByteArray> records;
        for (std::size_t i = 2; i < frames.size(); i += 3)
            records.push_back(frames[i]);
        EXPECT_EQ(records.size(), device::tableRows(kind));
        return records;
    }

    // The frames written to the instrument from the given one on.
    std::vector<QByteArray> sentFrom(std::size_t first)
    {
        std::vector<QByteArray> all = sim.sent();
        return first < all.size() ? std::vector<QByteArray>(all.begin() + std::ptrdiff_t(first), all.end())
                                  : std::vector<QByteArray>{};
    }

    SimControl sim;
    std::unique_ptr<device::USBThread> worker;
    std::chrono::milliseconds writePause{10};
    qint64 fakeNow = 0;
    bool armed = false;
    bool jumped = false;
};

// The warning of a write that did not end written, in the given language,
// with what is known of the instrument's table: as it was (no row went
// out), partly written, or maybe partly written (a record was on its way).
enum WrittenRows { NoRow, Partly, MaybePartly };
QString CantWriteText(WrittenRows written, int lang = 1)
{
    QString text = UiText(TxtCantWrite, lang);
    if (written == Partly)
        text += u'\n' + device::usbText(device::TxtTablePartlyWritten, lang);
    else if (written == MaybePartly)
        text += u'\n' + device::usbText(device::TxtTableMaybePartlyWritten, lang);
    return text;
}

// Floats that no "0.000E+00" text gives back, a not-a-number with a
// payload, and a name with a byte that has no character.
std::vector<quint8> exactMaterials()
{
    std::vector<quint8> table(device::tableRows(TableKind::Material) * device::tableRecordSize(TableKind::Material));
    const float values[] = {-3.14159274f, 1.2345679e-4f, 12345.678f, 0.1f, 1.0f / 3.0f, 7e-40f, -0.0f,
                            std::numeric_limits<float>::max()};
    constexpr std::size_t n = std::size(values);
    for (std::size_t r = 0; r < device::kMaterialRows; ++r) {
        const std::span<quint8> record = TableRow(table, TableKind::Material, r);
        SetRecordName(record, NameField::Rus, QStringLiteral("Материал %1").arg(r + 1));
        SetRecordName(record, NameField::Eng, QStringLiteral("Material %1").arg(r + 1));
        for (int k = 0; k < 3; ++k)
            SetRecordCoefficient(record, k, values[(r + std::size_t(k)) % n]);
        SetRecordCoefficient(record, 3, 0.987654321f + float(r));
    }
    // Ks of row 5: a not-a-number with a payload.
    const quint32 nan = 0x7FC12345;
    std::memcpy(TableRow(table, TableKind::Material, 5).data() + 48, &nan, 4);
    // Byte 0x98 has no character in Windows-1251.
    TableRow(table, TableKind::Material, 7)[2] = 0x98;
    return table;
}

TEST_F(Transfer, TheFirstReadFillsEachGridFromTheInstrument)
{
    MaterialsChanged = true; // from an earlier window
    TfrmMaterials *materials = ShowMaterialsEditor(nullptr, workerContext());
    auto &m = materials->StringGridMaterialParam()->model();
    ASSERT_TRUE(pumpUntil([&] { return !m.cell(1, 1).isEmpty(); }));
    EXPECT_EQ(m.rowTexts(1), (QStringList{QStringLiteral("1"), QStringLiteral("Материал 1"),
                                          QStringLiteral("Material 1"), QStringLiteral("1.000E+00"),
                                          QStringLiteral("2.000E-02"), QStringLiteral("0.000E+00"),
                                          QStringLiteral("1.000E+00")}));
    EXPECT_EQ(m.cell(2, 25), QStringLiteral("Material 25"));
    EXPECT_EQ(m.cell(3, 25), QStringLiteral("3.400E+00"));
    EXPECT_FALSE(MaterialsEmpty);
    EXPECT_FALSE(MaterialsChanged);
    EXPECT_TRUE(messages.empty());

    TfrmObjects *objects = ShowObjectsEditor(nullptr, workerContext());
    auto &o = objects->StringGridObjects()->model();
    ASSERT_TRUE(pumpUntil([&] { return !o.cell(1, 29).isEmpty(); }));
    EXPECT_EQ(o.rowTexts(29), (QStringList{QStringLiteral("29"), QStringLiteral("Объект 29"),
                                           QStringLiteral("Object 29")}));
    EXPECT_FALSE(ObjectsEmpty);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(pumpUntil([this] { return state().isIdle(); }));
}

TEST_F(Transfer, AWriteSendsEveryRowOfTheGridOnceAndNothingElse)
{
    TfrmMaterials *w = ShowMaterialsEditor(nullptr, workerContext());
    auto &m = w->StringGridMaterialParam()->model();
    ASSERT_TRUE(pumpUntil([&] { return !m.cell(1, 1).isEmpty() && state().isIdle() && !w->busy(); }));
    w->ButtonDefaultClick();
    m.setCell(4, 3, QStringLiteral("abc")); // keeps the instrument's a1 of row 3
    m.setCell(2, 4, QStringLiteral("A name far longer than seventeen"));

    const std::size_t before = sim.sent().size();
    w->btnToDeviceClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, NotANumber(QStringLiteral("abc")));
    EXPECT_EQ(sim.stat("material_writes"), 25);

    const std::vector<QByteArray> frames = sentFrom(before);
    ASSERT_EQ(frames.size(), 75u);
    for (int row = 0; row < 25; ++row) {
        const QByteArray command = frames[std::size_t(3 * row)];
        EXPECT_EQ(command, QByteArray("\x06\xF9", 2) + char(row) + '\0') << row;
        EXPECT_EQ(frames[std::size_t(3 * row + 1)], QByteArray("\x38\x00\x00\x00", 4)) << row;
        const QByteArray record = frames[std::size_t(3 * row + 2)];
        ASSERT_EQ(record.size(), 56) << row;
        const std::span<const quint8> bytes(reinterpret_cast<const quint8 *>(record.constData()), 56);
        EXPECT_TRUE(device::recordChecksumValid(bytes)) << row;
        EXPECT_EQ(record, sim.tableRow(0, row)) << row;
        EXPECT_EQ(RecordName(bytes, NameField::Rus), m.cell(1, row + 1)) << row;
        if (row != 2) {
            EXPECT_EQ(FormatCoefficient(RecordCoefficient(bytes, 1), u"."), m.cell(4, row + 1)) << row;
        }
        EXPECT_FLOAT_EQ(RecordCoefficient(bytes, 3), 1.0f) << row;
    }
    const std::span<const quint8> row3(reinterpret_cast<const quint8 *>(frames[8].constData()), 56);
    EXPECT_FLOAT_EQ(RecordCoefficient(row3, 1), 0.022f); // the instrument's own
    const std::span<const quint8> row4(reinterpret_cast<const quint8 *>(frames[11].constData()), 56);
    EXPECT_EQ(RecordName(row4, NameField::Eng), QStringLiteral("A name far longer"));

    // A written table still counts as changed: closing asks, Yes writes again
    // (once the worker reads idle: it signals the completion just before).
    EXPECT_TRUE(MaterialsChanged);
    ASSERT_TRUE(pumpUntil([this] { return state().isIdle(); }));
    messages.clear();
    answers = {QMessageBox::Yes};
    QPointer<TfrmMaterials> alive(w);
    w->btnCloseClick();
    flushDeletes();
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(sim.stat("material_writes"), 50);
    EXPECT_FALSE(alive);
    EXPECT_FALSE(MaterialsWindowOpen);
}

TEST_F(Transfer, ATransferThatFailsEndsInTheWarningAsSoonAsTheWorkerGaveItUp)
{
    // The editors' clock stands still: no time-out ever passes here. The
    // worker's own outcome ends the wait, and its status texts say why.
    struct Case
    {
        const char *name;
        const char *fault;
        TableKind kind;
        bool write;
        QString warning;
        int status; // the worker's text in status panel 0
    };
    const Case cases[] = {
        {"read, time-out at its first transfer", "timeout_at=1", TableKind::Object, false, EnglishText(TxtCantRead),
         device::TxtUsbConnectionError},
        {"read, checksums never right", "bad_crc=always", TableKind::Object, false, EnglishText(TxtCantRead),
         device::TxtDataCheckFailed},
        // Six rows went out: the instrument's table is partly written.
        {"write, time-out in its seventh row", "timeout_at=20", TableKind::Material, true, CantWriteText(Partly),
         device::TxtUsbConnectionError},
        // No row went out: the table is as it was.
        {"write, time-out at its first transfer", "timeout_at=1", TableKind::Object, true, CantWriteText(NoRow),
         device::TxtUsbConnectionError},
        // A failed transfer of a record may still have delivered it: the
        // first row's, the table may be as it was or partly written; the
        // last row's, partly written or whole.
        {"write, time-out as its first record goes out", "timeout_at=3", TableKind::Object, true,
         CantWriteText(MaybePartly), device::TxtUsbConnectionError},
        {"write, time-out as its last record goes out", "timeout_at=75", TableKind::Material, true,
         CantWriteText(MaybePartly), device::TxtUsbConnectionError},
        // The seventh row's record: six rows are new, the last ones old.
        {"write, time-out as its seventh record goes out", "timeout_at=21", TableKind::Material, true,
         CantWriteText(Partly), device::TxtUsbConnectionError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        ASSERT_TRUE(pumpUntil([this] { return state().isIdle(); }));
        QStringList status;
        QObject receiver;
        QObject::connect(worker.get(), &device::USBThread::generalText, &receiver,
                         [&](const QString &text) { status << text; });
        ASSERT_EQ(sim.configure(c.fault), 0);
        EditorContext context = workerContext();
        context.firstReadDelayMs = 60000; // the transfer is asked for by the button here
        TableEditorWindow *w = c.kind == TableKind::Material
                                   ? static_cast<TableEditorWindow *>(ShowMaterialsEditor(nullptr, context))
                                   : ShowObjectsEditor(nullptr, context);
        w->ButtonDefaultClick();
        if (c.write)
            w->btnToDeviceClick();
        else
            w->btnFromDeviceClick();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.warning);
        EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
        EXPECT_EQ(messages[0].title, kAppTitle);
        // The grid keeps what it showed, the table still counts as changed.
        EXPECT_EQ(w->grid()->model().cell(2, 1),
                  c.kind == TableKind::Material ? QStringLiteral("Heavy concrete") : QStringLiteral("Balcony"));
        EXPECT_TRUE(c.kind == TableKind::Material ? MaterialsChanged : ObjectsChanged);
        // The worker is idle: the device buttons come back.
        EXPECT_TRUE(pumpUntil([w] { return w->btnFromDevice->isEnabled() && w->btnToDevice->isEnabled(); }));
        EXPECT_FALSE(w->waitingForIdle());
        EXPECT_TRUE(pumpUntil([&] { return status.contains(device::usbText(c.status)); }))
            << status.join(u'\n').toStdString();
        sim.reset();
        delete w;
    }
}

TEST_F(Transfer, ASlowWriteWhoseRowsKeepComingIsReportedAsWritten)
{
    // 70 ms a transfer on the editors' clock: the 75 transfers of the 25
    // rows take 5.25 s from the request, more than the time-out.
    EditorContext c = workerContext();
    c.firstReadDelayMs = 60000;
    c.clockMs = [this] { return qint64(sim.stat("transfers")) * 70; };
    QList<int> steps;
    QObject receiver;
    QObject::connect(worker.get(), &device::USBThread::progressStepped, &receiver, [&](int p) { steps << p; });
    TfrmMaterials *w = ShowMaterialsEditor(nullptr, c);
    w->ButtonDefaultClick();
    w->StringGridMaterialParam()->model().setCell(2, 7, QStringLiteral("Typed name"));
    const int transfersBefore = sim.stat("transfers");
    w->btnToDeviceClick();
    EXPECT_TRUE(messages.empty());
    EXPECT_GT((sim.stat("transfers") - transfersBefore) * 70, c.transferTimeoutMs);
    EXPECT_EQ(sim.stat("material_writes"), 25);
    // The instrument holds the editor's table, row by row.
    std::vector<quint8> grid = state().MaterialTable.snapshot();
    QPointer<TfrmMaterials> alive(w);
    ASSERT_TRUE(pumpUntil([this] { return state().isIdle(); }));
    const std::vector<QByteArray> instrument = instrumentRows(TableKind::Material);
    for (int r = 0; r < 25; ++r) {
        const QByteArray row = instrument[std::size_t(r)];
        ASSERT_EQ(row.size(), 56);
        const std::span<const quint8> bytes(reinterpret_cast<const quint8 *>(row.constData()), 56);
        EXPECT_EQ(RecordName(bytes, NameField::Rus), w->StringGridMaterialParam()->model().cell(1, r + 1)) << r;
        EXPECT_EQ(RecordName(bytes, NameField::Eng), w->StringGridMaterialParam()->model().cell(2, r + 1)) << r;
        EXPECT_EQ(row, QByteArray(reinterpret_cast<const char *>(grid.data()) + r * 56, 56)) << r;
    }
    // Its progress was shown, row by row.
    ASSERT_TRUE(pumpUntil([&] { return steps.size() >= 25; }));
    QList<int> expected(25);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(steps, expected);
    EXPECT_FALSE(w->waitingForIdle());
    EXPECT_TRUE(w->btnToDevice->isEnabled());
}

TEST_F(Transfer, AnInstrumentThatStopsAnsweringEndsInTheWarningAndTheDeviceButtonsWaitForTheRunningWrite)
{
    // The instrument stops answering as the fifth row goes out.
    TransferStall stall;
    sim.setTransferHook([&](long, int, bool) {
        if (sim.stat("material_writes") == 4)
            stall.hold();
    });
    TfrmMaterials *w = editorGivingUpWhenHeld(stall);

    // While the warning is up the write is still running; a request set
    // then is dropped by the reset that follows the warning. The device
    // buttons are already held off when the warning lets events run.
    quint32 linkAtWarning = 0;
    bool heldAtWarning = false;
    onMessage = [&](const MessageRequest &) {
        linkAtWarning = state().LinkState;
        heldAtWarning = w->waitingForIdle() && !w->btnToDevice->isEnabled();
        worker->events()->set(SyncEvent::ObjRdEvent);
    };
    w->btnToDeviceClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, CantWriteText(Partly));
    EXPECT_EQ(linkAtWarning, quint32(device::LinkWriteMaterials));
    EXPECT_TRUE(heldAtWarning);
    EXPECT_FALSE(worker->events()->isSet(SyncEvent::ObjRdEvent));

    // Until the worker is idle again the device buttons stay off and ask
    // for nothing; the file buttons work.
    EXPECT_TRUE(w->waitingForIdle());
    EXPECT_FALSE(w->btnToDevice->isEnabled());
    EXPECT_FALSE(w->btnFromDevice->isEnabled());
    EXPECT_TRUE(w->btnToFile->isEnabled());
    w->btnFromDeviceClick();
    w->btnToDeviceClick();
    EXPECT_FALSE(worker->events()->isSet(SyncEvent::MtrRdEvent));
    EXPECT_FALSE(worker->events()->isSet(SyncEvent::MtrWrEvent));
    EXPECT_EQ(messages.size(), 1u);
    stall.release();
    bool enabledWhileBusy = false;
    ASSERT_TRUE(pumpUntil([&] {
        enabledWhileBusy = enabledWhileBusy || (w->btnToDevice->isEnabled() && !state().isIdle());
        return w->btnToDevice->isEnabled();
    }));
    EXPECT_FALSE(enabledWhileBusy);
    EXPECT_TRUE(state().isIdle());
    EXPECT_TRUE(w->btnFromDevice->isEnabled());

    // Once the instrument answered again, the write given up did not go on
    // to an end that would say otherwise: the rows before the warning are
    // on the instrument, the rest as they were.
    EXPECT_EQ(sim.stat("material_writes"), 4);
    const QByteArray first = sim.tableRow(0, 0);
    ASSERT_EQ(first.size(), 56);
    EXPECT_EQ(RecordName(std::span<const quint8>(reinterpret_cast<const quint8 *>(first.constData()), 56),
                         NameField::Eng),
              QStringLiteral("Heavy concrete"));
    sim.setTransferHook({});
}

TEST_F(Transfer, ATransferGivenUpOnEndsAsItsWarningSaidNeverAsDone)
{
    // The instrument stops answering as a row goes out; the editor's limit
    // passes while it stands still, the warning is given, then the
    // instrument answers again and the worker finds the transfer given up.
    // A write given up on after rows of it went out says that the
    // instrument's table is now partly written, in the user's language;
    // one given up on while the record of its first or last row was on its
    // way (that row may or may not have arrived), that it may be partly
    // written; one whose row's record stood still in between, that it is
    // partly written either way.
    struct Case
    {
        const char *name;
        bool write;
        quint32 heldAtRow; // the rows done when the instrument stops answering
        bool atRecord;     // as the row's record goes out (else its command)
        int lang;
        QString warning;
        int doneText; // the worker's text for a transfer that ended done
    };
    const quint32 last = quint32(device::kMaterialRows) - 1;
    const Case cases[] = {
        {"read, fifth row", false, 4, false, 1, EnglishText(TxtCantRead), device::TxtMaterialsReaded},
        {"write, fifth row, English", true, 4, false, 1, CantWriteText(Partly, 1), device::TxtMaterialsWrited},
        {"write, fifth row, Russian", true, 4, false, 0, CantWriteText(Partly, 0), device::TxtMaterialsWrited},
        {"write, first row", true, 0, false, 1, CantWriteText(NoRow, 1), device::TxtMaterialsWrited},
        {"write, first record on its way, English", true, 0, true, 1, CantWriteText(MaybePartly, 1),
         device::TxtMaterialsWrited},
        {"write, first record on its way, Russian", true, 0, true, 0, CantWriteText(MaybePartly, 0),
         device::TxtMaterialsWrited},
        {"write, fifth record on its way", true, 4, true, 1, CantWriteText(Partly, 1), device::TxtMaterialsWrited},
        {"write, last record on its way, English", true, last, true, 1, CantWriteText(MaybePartly, 1),
         device::TxtMaterialsWrited},
        {"write, last record on its way, Russian", true, last, true, 0, CantWriteText(MaybePartly, 0),
         device::TxtMaterialsWrited},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        armed = jumped = false;
        lang = c.lang;
        platform::LangIndex = c.lang;
        ASSERT_TRUE(pumpUntil([this] { return state().isIdle(); }));
        QStringList texts;
        QObject receiver;
        for (const auto signal : {&device::USBThread::generalText, &device::USBThread::linkText})
            QObject::connect(worker.get(), signal, &receiver, [&](const QString &text) { texts << text; });
        TransferStall stall;
        const device::TableTransferTrack &track = state().tableTransfer(TableKind::Material, c.write);
        const quint64 begunBefore = track.Begun.load();
        const int writesBefore = sim.stat("material_writes");
        const std::vector<QByteArray> rowsBefore = instrumentRows(TableKind::Material);
        sim.setTransferHook([&](long, int, bool) {
            const bool recordOut = track.RecordsOut.load() > track.Rows.load();
            if (track.Begun.load() > begunBefore && track.Rows.load() == c.heldAtRow && recordOut == c.atRecord)
                stall.hold();
        });
        TfrmMaterials *w = editorGivingUpWhenHeld(stall);
        const std::vector<quint8> tableBefore = state().MaterialTable.snapshot();
        onMessage = [&](const MessageRequest &) { stall.release(); };
        if (c.write)
            w->btnToDeviceClick();
        else
            w->btnFromDeviceClick();
        onMessage = nullptr;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.warning);
        ASSERT_TRUE(pumpUntil([&] { return w->btnFromDevice->isEnabled() && state().isIdle(); }));

        // The worker's own end agrees: a link error, never "... readed" or
        // "... writed"; a read leaves the table as it was, a write stops
        // after the rows it had written (with the record on its way, which
        // the instrument took once it answered again). Nothing more is told.
        ASSERT_TRUE(pumpUntil([&] { return texts.contains(device::usbText(device::TxtUsbConnectionError)); }))
            << texts.join(u'\n').toStdString();
        EXPECT_FALSE(texts.contains(device::usbText(c.doneText)));
        EXPECT_EQ(messages.size(), 1u);
        if (c.write) {
            const quint32 arrived = c.heldAtRow + (c.atRecord ? 1 : 0);
            EXPECT_EQ(sim.stat("material_writes") - writesBefore, int(arrived));
            const std::vector<QByteArray> rows = instrumentRows(TableKind::Material);
            const std::vector<quint8> sent = state().MaterialTable.snapshot();
            for (std::size_t r = 0; r < rows.size(); ++r) {
                if (r < arrived)
                    EXPECT_EQ(rows[r].left(52), QByteArray(reinterpret_cast<const char *>(sent.data()) + r * 56, 52)) << r;
                else
                    EXPECT_EQ(rows[r], rowsBefore[r]) << r;
            }
        } else {
            EXPECT_EQ(state().MaterialTable.snapshot(), tableBefore);
            EXPECT_EQ(w->StringGridMaterialParam()->model().cell(2, 1), QStringLiteral("Heavy concrete"));
        }
        sim.setTransferHook({});
        delete w;
    }
}

TEST_F(Transfer, ARowWhoseTransfersTakeTwoSecondsEachIsReadAndWrittenWithoutAWarning)
{
    // Each of row 10's three transfers takes 2 s, inside the USB layer's
    // own time-out: the row takes 6 s, longer than the editors' limit. The
    // editors run on the real clock here; the outcome is waited for.
    ASSERT_EQ(sim.configure("slow_row=9; slow_row_ms=2000"), 0);
    QStringList texts;
    QObject receiver;
    for (const auto signal : {&device::USBThread::generalText, &device::USBThread::linkText})
        QObject::connect(worker.get(), signal, &receiver, [&](const QString &text) { texts << text; });
    EditorContext c = workerContext();
    c.firstReadDelayMs = 60000;
    c.clockMs = {};
    TfrmMaterials *w = ShowMaterialsEditor(nullptr, c);
    auto &m = w->StringGridMaterialParam()->model();

    for (const bool write : {true, false}) {
        SCOPED_TRACE(write ? "write" : "read");
        ASSERT_TRUE(pumpUntil([this] { return state().isIdle(); }));
        if (write) {
            w->ButtonDefaultClick();
            m.setCell(2, 10, QStringLiteral("Typed name"));
        } else {
            // The instrument holds another table than the grid shows.
            seedInstrument(TableKind::Material, exactMaterials());
        }
        QElapsedTimer took;
        took.start();
        if (write)
            w->btnToDeviceClick();
        else
            w->btnFromDeviceClick();
        EXPECT_GE(took.elapsed(), 6000); // the slow row was met
        EXPECT_TRUE(messages.empty());
        ASSERT_TRUE(pumpUntil([&] {
            return texts.contains(device::usbText(write ? device::TxtMaterialsWrited : device::TxtMaterialsReaded));
        }));
        EXPECT_FALSE(texts.contains(device::usbText(device::TxtUsbConnectionError)));

        // The instrument's table is the editor's, row by row.
        const std::vector<quint8> shared = state().MaterialTable.snapshot();
        const std::vector<QByteArray> instrument = instrumentRows(TableKind::Material);
        for (int r = 0; r < 25; ++r) {
            const QByteArray row = instrument[std::size_t(r)];
            ASSERT_EQ(row.size(), 56);
            const std::span<const quint8> bytes(reinterpret_cast<const quint8 *>(row.constData()), 56);
            EXPECT_EQ(RecordName(bytes, NameField::Rus), m.cell(1, r + 1)) << r;
            EXPECT_EQ(RecordName(bytes, NameField::Eng), m.cell(2, r + 1)) << r;
            EXPECT_EQ(row, QByteArray(reinterpret_cast<const char *>(shared.data()) + r * 56, 56)) << r;
        }
        EXPECT_EQ(m.cell(2, 10), write ? QStringLiteral("Typed name") : QStringLiteral("Material 10"));
    }
    delete w;
}

TEST_F(Transfer, ANameOnlyEditAsksOnClosingWhileTheInstrumentIsConnected)
{
    for (const TableKind kind : {TableKind::Material, TableKind::Object}) {
        SCOPED_TRACE(kind == TableKind::Material ? "materials" : "objects");
        messages.clear();
        TableEditorWindow *w = kind == TableKind::Material
                                   ? static_cast<TableEditorWindow *>(ShowMaterialsEditor(nullptr, workerContext()))
                                   : ShowObjectsEditor(nullptr, workerContext());
        QPointer<TableEditorWindow> alive(w);
        auto &m = w->grid()->model();
        ASSERT_TRUE(pumpUntil([&] { return !m.cell(1, 1).isEmpty() && state().isIdle() && !w->busy(); }));
        const bool &changed = kind == TableKind::Material ? MaterialsChanged : ObjectsChanged;
        EXPECT_FALSE(changed); // as read from the instrument
        m.setCurrentCell(2, 3);
        typeText(w->grid(), QStringLiteral("Bridge\r"));
        EXPECT_TRUE(changed);

        answers = {QMessageBox::Cancel};
        w->btnCloseClick();
        flushDeletes();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, EnglishText(TxtParametersChanged));
        ASSERT_TRUE(alive);
        EXPECT_EQ(m.cell(2, 3), QStringLiteral("Bridge"));

        answers = {QMessageBox::No};
        w->btnCloseClick();
        flushDeletes();
        EXPECT_EQ(messages.size(), 2u);
        EXPECT_FALSE(alive);
    }
}

TEST_F(Transfer, AWriteWhoseMessagesTakeLongerThanTheLimitStillSucceeds)
{
    // Answering each "not a number" message takes 3 s of the clock: 6 s
    // before the request is handed to the worker.
    EditorContext c = workerContext();
    c.firstReadDelayMs = 60000;
    c.clockMs = [this] { return fakeNow; };
    TfrmMaterials *w = ShowMaterialsEditor(nullptr, c);
    w->ButtonDefaultClick();
    auto &m = w->StringGridMaterialParam()->model();
    m.setCell(3, 4, QStringLiteral("x"));
    m.setCell(5, 9, QStringLiteral("1-2"));
    onMessage = [this](const MessageRequest &) { fakeNow += 3000; };
    const int writesBefore = sim.stat("material_writes");
    w->btnToDeviceClick();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, NotANumber(QStringLiteral("x")));
    EXPECT_EQ(messages[1].text, NotANumber(QStringLiteral("1-2")));
    EXPECT_EQ(sim.stat("material_writes") - writesBefore, 25);
    EXPECT_FALSE(w->waitingForIdle());
    EXPECT_TRUE(w->btnToDevice->isEnabled());
}

TEST_F(Transfer, AnUneditedTableGoesBackByteForByteAndAnEditChangesOnlyItsField)
{
    seedInstrument(TableKind::Material, exactMaterials());
    const std::vector<QByteArray> read = instrumentRows(TableKind::Material);
    TfrmMaterials *w = ShowMaterialsEditor(nullptr, workerContext());
    auto &m = w->StringGridMaterialParam()->model();
    ASSERT_TRUE(pumpUntil([&] { return !m.cell(1, 1).isEmpty() && state().isIdle() && !w->busy(); }));
    EXPECT_EQ(m.cell(3, 1), QStringLiteral("-3.142E+00"));
    EXPECT_EQ(m.cell(6, 6), QStringLiteral("NAN"));

    std::size_t before = sim.sent().size();
    w->btnToDeviceClick();
    EXPECT_TRUE(messages.empty()); // a cell as it was read is no "not a number"
    std::vector<QByteArray> written = writtenRecords(before, TableKind::Material);
    ASSERT_EQ(written.size(), read.size());
    for (std::size_t r = 0; r < read.size(); ++r)
        EXPECT_EQ(written[r].toHex(' '), read[r].toHex(' ')) << "row " << r + 1;

    // One coefficient typed: only that float (and the checksum) changes.
    ASSERT_TRUE(pumpUntil([&] { return state().isIdle() && !w->busy(); }));
    m.setCurrentCell(5, 4);
    typeText(w->StringGridMaterialParam(), QStringLiteral("2,5\r"));
    EXPECT_EQ(m.cell(5, 4), QStringLiteral("2.5"));
    before = sim.sent().size();
    w->btnToDeviceClick();
    written = writtenRecords(before, TableKind::Material);
    ASSERT_EQ(written.size(), read.size());
    for (std::size_t r = 0; r < read.size(); ++r) {
        QByteArray expected = read[r];
        if (r == 3) {
            const float a2 = 2.5f;
            std::memcpy(expected.data() + 44, &a2, 4);
            EXPECT_EQ(written[r].left(52).toHex(' '), expected.left(52).toHex(' '));
            EXPECT_TRUE(device::recordChecksumValid(
                std::span<const quint8>(reinterpret_cast<const quint8 *>(written[r].constData()), 56)));
        } else {
            EXPECT_EQ(written[r].toHex(' '), expected.toHex(' ')) << "row " << r + 1;
        }
    }
}

TEST_F(Transfer, AnUneditedNameListGoesBackByteForByte)
{
    std::vector<quint8> names(device::tableRows(TableKind::Object) * device::tableRecordSize(TableKind::Object));
    for (std::size_t r = 0; r < device::kObjectRows; ++r) {
        const std::span<quint8> record = TableRow(names, TableKind::Object, r);
        SetRecordName(record, NameField::Rus, QStringLiteral("Объект %1").arg(r + 1));
        SetRecordName(record, NameField::Eng, QStringLiteral("Object %1").arg(r + 1));
        record[17] = quint8(r); // after the name: whatever the instrument keeps there
    }
    TableRow(names, TableKind::Object, 2)[3] = 0x98; // no character in Windows-1251
    seedInstrument(TableKind::Object, names);
    const std::vector<QByteArray> read = instrumentRows(TableKind::Object);
    TfrmObjects *w = ShowObjectsEditor(nullptr, workerContext());
    auto &m = w->StringGridObjects()->model();
    ASSERT_TRUE(pumpUntil([&] { return !m.cell(1, 1).isEmpty() && state().isIdle() && !w->busy(); }));
    const std::size_t before = sim.sent().size();
    w->btnToDeviceClick();
    const std::vector<QByteArray> written = writtenRecords(before, TableKind::Object);
    ASSERT_EQ(written.size(), read.size());
    for (std::size_t r = 0; r < read.size(); ++r)
        EXPECT_EQ(written[r].toHex(' '), read[r].toHex(' ')) << "row " << r + 1;
}

TEST_F(Transfer, ToFileThenFromFileShowsTheSameTextsAndTheTableStaysExactUntilTheFileIsRead)
{
    // No not-a-number among a0 to a2: the file could not give it back.
    std::vector<quint8> seed = exactMaterials();
    seedInstrument(TableKind::Material, seed);
    const std::vector<QByteArray> read = instrumentRows(TableKind::Material);
    const QByteArray readWhole = std::accumulate(read.begin(), read.end(), QByteArray());
    TfrmMaterials *w = ShowMaterialsEditor(nullptr, workerContext());
    auto &m = w->StringGridMaterialParam()->model();
    ASSERT_TRUE(pumpUntil([&] { return !m.cell(1, 1).isEmpty() && state().isIdle() && !w->busy(); }));
    const auto texts = [&] {
        QStringList all;
        for (int r = 1; r <= 25; ++r)
            all += m.rowTexts(r);
        return all;
    };
    const auto shared = [this] {
        const std::vector<quint8> t = state().MaterialTable.snapshot();
        return QByteArray(reinterpret_cast<const char *>(t.data()), qsizetype(t.size()));
    };
    const QStringList shown = texts();
    ASSERT_EQ(shared().toHex(), readWhole.toHex());

    const QString file = dir->path() + QStringLiteral("/exact.mtvelor");
    saveAnswers = {file};
    w->btnToFileClick();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(texts(), shown);
    EXPECT_EQ(shared().toHex(), readWhole.toHex()); // not rounded by the save

    openAnswers = {file};
    w->btnFromFileClick();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(texts(), shown);
    // The file's values replace a0 to a2; Ks stays as read.
    const std::vector<quint8> now = state().MaterialTable.snapshot();
    const auto row0 = TableRow(std::span<const quint8>(now), TableKind::Material, 0);
    EXPECT_EQ(RecordCoefficient(row0, 0), -3.142f);
    EXPECT_EQ(RecordCoefficient(row0, 1), *ParseCoefficient(u"1.235E-04", u"."));
    EXPECT_EQ(std::memcmp(now.data() + 5 * 56 + 48, read[5].constData() + 48, 4), 0);
}

} // namespace
