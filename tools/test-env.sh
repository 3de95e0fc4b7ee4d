# The environment every test run uses (sourced by run-tests.sh and
# stress-tests.sh, or by hand from any folder): the offscreen Qt
# platform, AddressSanitizer with LeakSanitizer on and the suppression file
# of the system's libraries, UndefinedBehaviorSanitizer stopping at the
# first fault.
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
