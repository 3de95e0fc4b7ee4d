// Both editors against a real worker thread and the simulated instrument
// in this process: the first read fills the grid, a write sends exactly
// the table's frames, and a transfer that does not complete in time ends
// in the warning and the reset of the pending requests, while a transfer
// still running keeps every later request of the editor away.

#include <gtest/gtest.h>

#include "reftables/support_editors.h"

#include "device/DeviceState.h"
#include "device/SimControl.h"
#include "device/Usbthread.h"
#include "platform/widgets/EditableGrid.h"
#include "reftables/Materials.h"
#include "reftables/Objects.h"
#include "reftables/TableRecords.h"

#include <QElapsedTimer>
#include <QPushButton>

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
        ASSERT_TRUE(sim.load()) << "the simulated libusb-0.1.so.4 is not first in LD_LIBRARY_PATH: "
                                << sim.error().toStdString();
        sim.reset();
        device::USBThread::Setup setup;
        setup.events = std::make_shared<device::SyncEvents>();
        setup.state = std::make_shared<device::DeviceState>();
        setup.timing.startDelay = std::chrono::milliseconds(0);
        setup.timing.drainPause = std::chrono::milliseconds(0);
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
    }

    device::DeviceState &state() { return *worker->state(); }
    EditorContext workerContext()
    {
        EditorContext c = context();
        c.device = worker.get();
        return c;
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
};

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
    EXPECT_EQ(messages[0].text, QStringLiteral("\"abc\" is not a number"));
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

TEST_F(Transfer, AReadThatFailsEndsInTheWarningAfterTheTimeOut)
{
    ASSERT_EQ(sim.configure("timeout_at=1"), 0); // the first transfer of the read fails
    EditorContext c = workerContext();
    c.transferTimeoutMs = 300;
    c.firstReadDelayMs = 60000; // the read is asked for by the button here
    TfrmObjects *w = ShowObjectsEditor(nullptr, c);
    w->ButtonDefaultClick();
    QElapsedTimer timer;
    timer.start();
    w->btnFromDeviceClick();
    EXPECT_GE(timer.elapsed(), 300);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Can't read data into instrument"));
    EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(messages[0].title, kAppTitle);
    // The grid keeps what it showed, the list still counts as changed.
    EXPECT_EQ(w->StringGridObjects()->model().cell(1, 1), QStringLiteral("Балка"));
    EXPECT_TRUE(ObjectsChanged);
    EXPECT_TRUE(w->btnFromDevice->isEnabled());
}

TEST_F(Transfer, AfterTheTimeOutTheRequestsAreDroppedAndTheRunningWriteIsLeftAlone)
{
    EditorContext c = workerContext();
    c.transferTimeoutMs = 100; // far less than the pauses after the 25 records
    c.firstReadDelayMs = 60000;
    TfrmMaterials *w = ShowMaterialsEditor(nullptr, c);
    w->ButtonDefaultClick();

    // While the warning is up the write is still running; a request set
    // then is dropped by the reset that follows the warning.
    quint32 linkAtWarning = 0;
    bool buttonsOffAtWarning = false;
    onMessage = [&](const MessageRequest &) {
        linkAtWarning = state().LinkState;
        buttonsOffAtWarning = !w->btnToDevice->isEnabled();
        worker->events()->set(SyncEvent::ObjRdEvent);
    };
    w->btnToDeviceClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Can't write data to instrument"));
    EXPECT_EQ(linkAtWarning, quint32(device::LinkWriteMaterials));
    EXPECT_TRUE(buttonsOffAtWarning);
    EXPECT_FALSE(worker->events()->isSet(SyncEvent::ObjRdEvent));
    EXPECT_TRUE(w->btnToDevice->isEnabled());

    // The worker is not idle until the write has ended: the editor asks
    // for nothing meanwhile, and the write goes through whole.
    if (!state().isIdle()) {
        w->btnFromDeviceClick();
        EXPECT_FALSE(worker->events()->isSet(SyncEvent::MtrRdEvent));
        EXPECT_EQ(messages.size(), 1u);
    }
    ASSERT_TRUE(pumpUntil([this] { return state().isIdle(); }));
    EXPECT_EQ(sim.stat("material_writes"), 25);
    const QByteArray first = sim.tableRow(0, 0);
    ASSERT_EQ(first.size(), 56);
    EXPECT_EQ(RecordName(std::span<const quint8>(reinterpret_cast<const quint8 *>(first.constData()), 56),
                         NameField::Eng),
              QStringLiteral("Heavy concrete"));
}

} // namespace
