// A second instance for the event-name tests: creates the sixteen events
// with the lock folder given as its argument, prints the number each name
// got (-1 for none) on one line, and keeps them until its standard input
// closes.

#include "device/SyncEvents.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    device::SyncEvents events(QString::fromLocal8Bit(argv[1]));
    events.CreateSyncEvents();
    for (int i = 0; i < device::kSyncEventCount; ++i)
        std::printf("%s%d", i > 0 ? " " : "", events.suffix(static_cast<device::SyncEvent>(i)));
    std::printf("\n");
    std::fflush(stdout);
    char buffer[64];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
