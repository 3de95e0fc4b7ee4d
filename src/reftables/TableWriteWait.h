#pragma once
// The program's close and a table write under way: the rows of a table
// already on their way to the instrument are all written (the worker never
// cuts such a write between rows, also when it is told to stop), so the
// close waits for the write to end before it waits for the worker, and
// says so, instead of ending the process under it. The instrument's table
// is its calibration: the close never leaves it half old, half new. Only a
// write that fails, or that its editor gives up on, stops between rows,
// and the one warning that tells of it says so (here, or the editor's own).
//
// When the write that an editor waits for did not end written (it failed,
// or the worker was told to stop before it began, or it still runs as the
// program ends), the close has that editor tell the user before the
// program ends: "Can't write data to instrument", and, when rows of it
// went out, that the instrument's table is now partly written (or may be,
// where a record was on its way at its first or last row), so that it is
// written again.
//
// Public API (namespace reftables):
//   TableWriteRunning(state)               rows are being written now
//   WaitForTableWrite(worker, showStatus)  the close's wait
//   WaitingForTableWrite()                 that wait is running now
//   TellUnfinishedTableWrite()             the close's word on a write that
//                                          did not end written

#include <QString>

#include <functional>

namespace device {
class USBThread;
struct DeviceState;
} // namespace device

namespace reftables {

// A table is being written to the instrument.
bool TableWriteRunning(const device::DeviceState &state);

// For the close, once the worker has been told to stop (so that no new
// write begins): while a table write is under way, shows the waiting text
// through showStatus (status panel 0 and a history line) with the wait
// cursor, and runs the window thread's events except user input until the
// write has ended, the worker has ended, or no transfer has moved data for
// guardMs (a worker stuck beyond the USB layer's own time-outs, which end
// a dead link sooner). Called again from inside such a wait it returns at
// once.
void WaitForTableWrite(device::USBThread *worker, const std::function<void(const QString &)> &showStatus,
                       int guardMs = 10000);
// WaitForTableWrite is running.
bool WaitingForTableWrite();

// For the close, after the wait for the worker: an editor waiting for a
// write that did not end written tells the user (a message box in the
// user's language); its own wait then tells nothing more.
void TellUnfinishedTableWrite();

} // namespace reftables
