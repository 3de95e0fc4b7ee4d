// Linked into every test program: sanitizer defaults, the offscreen Qt
// platform and the program's own start-up setting for the file-size limit
// (a write past it fails with EFBIG), so the tests behave the same under
// ctest and when run by hand.
// LeakSanitizer is on; the leaks it leaves out (inside the system's
// libraries) are listed in tests/lsan.supp.

#include "platform/AtomicFile.h"

#include <cstdlib>

extern "C" {
const char *__asan_default_options() { return "detect_leaks=1:abort_on_error=0"; }
const char *__lsan_default_options() { return "suppressions=" VELOR_LSAN_SUPPRESSIONS ":print_suppressions=0"; }
const char *__ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}

namespace {
struct OffscreenByDefault {
    OffscreenByDefault()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        platform::IgnoreFileSizeLimitSignal();
    }
} offscreenByDefault;
} // namespace
